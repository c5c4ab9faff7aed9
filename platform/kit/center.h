// SPDX-License-Identifier: MIT
// Centring a window over the desktop or over another window.
#pragma once

#include "gdi.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kit {

// Where a window of outer size `window` goes to sit in the middle of `area`:
// whole-number halves, remainders dropped, not clamped to the area.
[[nodiscard]] constexpr QPoint centredOrigin(QRect area, QSize window) noexcept
{
    return {area.left() + area.width() / 2 - window.width() / 2,
            area.top() + area.height() / 2 - window.height() / 2};
}

// Moves the window to the middle of the primary screen, or of `hWndParent`
// when one is given; its size stays. False when `hWnd` names no window.
bool WNDCENTER(gdi::HWND hWnd, gdi::HWND hWndParent = gdi::HWND::Null);

}   // namespace kit
