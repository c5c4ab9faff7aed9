// SPDX-License-Identifier: MIT
// The kit's top-level window, and what every kit window shares: its handle and device context.
#pragma once

#include "control.h"
#include "gdi.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

namespace kit {

class TBar;

// Text cells, the kit's default unit for window rectangles.
inline constexpr int kCellHeight = 16;
inline constexpr int kCellWidth = 8;

// A colour of the GDI layer as Qt paints it.
[[nodiscard]] QColor qtColor(gdi::COLORREF c);

// The number the kit gives out for a widget (the same one for its whole life),
// and the live widget behind such a number (null when there is none).
[[nodiscard]] gdi::HWND hwndOf(QWidget* widget);
[[nodiscard]] QWidget* widgetOf(gdi::HWND hWnd) noexcept;

// The handle and the shared device context of a kit window.
class WindowCore {
public:
    [[nodiscard]] gdi::HWND hWnd() const { return hwndOf(&m_widget); }

    // Takes the window's device context on first use; every call counts one more user.
    // May throw std::bad_alloc: the window's handle number is made on first use.
    gdi::HDC GetDC();
    // Counts one user less; the last one gives the context back.
    void ReleaseDC() noexcept;
    // Invalidates the whole client area, background erase requested; paints nothing itself.
    void Refresh();

    gdi::HDC hDC = gdi::HDC::Null;
    int nPaintCount = 0;

protected:
    explicit WindowCore(QWidget& widget) noexcept : m_widget(widget) {}
    ~WindowCore();
    WindowCore(const WindowCore&) = delete;
    WindowCore& operator=(const WindowCore&) = delete;

private:
    QWidget& m_widget;
    gdi::HWND m_dcWindow = gdi::HWND::Null;   // the handle hDC was taken for, so giving it back needs no lookup
};

class TWindow : public QWidget, public WindowCore, public ControlHost {
public:
    struct Options {
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
        std::string cTitle{};
        bool lSysMenu = true;   // with lCaption only, as are the two boxes
        bool lCaption = true;
        bool lMin = true;
        bool lMax = true;
        bool lPixel = false;   // false: the rectangle is in text cells
    };

    // Made hidden at its rectangle; it becomes the default parent of controls.
    static TWindow* New(const Options& options);

    // Shows the window normally, makes it the main window and runs the message
    // loop until the window is destroyed.
    void Activate();

    // Repaints, background erased, every listed control whose lUpdate is set.
    void Update();

    void addControl(Control* control) override;
    [[nodiscard]] std::vector<Control*> controls() const;

    // The bar along the top, refitted to the width on every resize.
    void setTopBar(TBar* bar);
    [[nodiscard]] TBar* topBar() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit TWindow(const Options& options);
    void fitOuterSize();

    struct Entry {
        Control* control;
        QPointer<QWidget> widget;   // the control goes with its widget
    };
    std::vector<Entry> m_controls;
    QPointer<QWidget> m_bar;
    QSize m_outer;
    bool m_fitFrame = false;   // from Activate until the frame is known and the outer size kept
};

// The window that Activate ran last, while it lives.
[[nodiscard]] TWindow* mainWindow() noexcept;

}   // namespace kit
