// SPDX-License-Identifier: MIT
// Centring a window over the desktop or over another window.
#include "center.h"

#include "window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kit {

bool WNDCENTER(gdi::HWND hWnd, gdi::HWND hWndParent)
{
    QWidget* window = widgetOf(hWnd);
    if (window == nullptr)
        return false;
    QRect area;
    if (QWidget* over = widgetOf(hWndParent))
        area = over->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    else
        return false;
    // For a top-level window move() places the outer corner, frame included.
    window->move(centredOrigin(area, window->frameGeometry().size()));
    return true;
}

}   // namespace kit
