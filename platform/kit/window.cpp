// SPDX-License-Identifier: MIT
// The kit's top-level window and the handles of kit windows.
#include "window.h"

#include <QAbstractScrollArea>

#include "bar.h"
#include "error.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeySequence>
#include <QShortcut>

#include <type_traits>
#include <unordered_map>

namespace kit {

namespace {

struct HandleTable {
    std::uint32_t next = 0x10010;
    std::unordered_map<std::uint32_t, QPointer<QWidget>> widgets;
};

// handles() promises not to throw: the empty table must come without allocating.
static_assert(std::is_nothrow_default_constructible_v<HandleTable>);

HandleTable& handles() noexcept
{
    static HandleTable table;
    return table;
}

constexpr const char* kHandleProperty = "kitHwnd";

QPointer<TWindow>& mainWindowSlot() noexcept
{
    static QPointer<TWindow> window;
    return window;
}

}   // namespace

QColor qtColor(gdi::COLORREF c) { return QColor(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c)); }

gdi::HWND hwndOf(QWidget* widget)
{
    if (widget == nullptr)
        return gdi::HWND::Null;
    const QVariant known = widget->property(kHandleProperty);
    if (known.isValid())
        return static_cast<gdi::HWND>(known.toUInt());
    HandleTable& table = handles();
    // Drop the numbers of widgets that are gone, so the table does not grow.
    std::erase_if(table.widgets, [](const auto& entry) { return entry.second.isNull(); });
    const std::uint32_t number = table.next;
    table.next += 4;
    table.widgets.emplace(number, widget);
    widget->setProperty(kHandleProperty, QVariant::fromValue(number));
    return static_cast<gdi::HWND>(number);
}

QWidget* widgetOf(gdi::HWND hWnd) noexcept
{
    const auto found = handles().widgets.find(static_cast<std::uint32_t>(hWnd));
    return found == handles().widgets.end() ? nullptr : found->second.data();
}

gdi::HDC WindowCore::GetDC()
{
    if (hDC == gdi::HDC::Null) {
        m_dcWindow = hWnd();
        hDC = gdi::GetDC(m_dcWindow);
    }
    ++nPaintCount;
    return hDC;
}

void WindowCore::ReleaseDC() noexcept
{
    // An unmatched release would leave the count below zero and the next
    // GetDC/ReleaseDC pair would then never give the context back.
    if (nPaintCount == 0)
        return;
    if (--nPaintCount == 0 && gdi::ReleaseDC(m_dcWindow, hDC) == 1)
        hDC = gdi::HDC::Null;
}

void WindowCore::Refresh()
{
    // A scroll area paints in its viewport; updating the frame alone would leave the old picture shown.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(&m_widget))
        area->viewport()->update();
    else
        m_widget.update();
}

WindowCore::~WindowCore()
{
    if (hDC != gdi::HDC::Null)
        gdi::ReleaseDC(m_dcWindow, hDC);
}

TWindow::TWindow(const Options& options) : QWidget(nullptr), WindowCore(static_cast<QWidget&>(*this))
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    // System menu (with its close box) and the two boxes come only with a caption.
    if (options.lCaption) {
        flags |= Qt::WindowTitleHint;
        if (options.lSysMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (options.lMin)
            flags |= Qt::WindowMinimizeButtonHint;
        if (options.lMax)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(options.cTitle));

    QPalette colours = palette();
    colours.setColor(QPalette::Window, qtColor(gdi::GetSysColor(gdi::COLOR_WINDOW)));
    colours.setColor(QPalette::WindowText, qtColor(gdi::GetSysColor(gdi::COLOR_WINDOWTEXT)));
    setPalette(colours);
    setAutoFillBackground(true);

    const int scaleY = options.lPixel ? 1 : kCellHeight;
    const int scaleX = options.lPixel ? 1 : kCellWidth;
    const int top = options.top * scaleY;
    const int left = options.left * scaleX;
    m_outer = QSize(options.right * scaleX - left + 1, options.bottom * scaleY - top + 1);
    // Before the window is shown it has no frame: the outer size is the widget's.
    move(left, top);
    resize(m_outer);

    // Alt+F4 closes also where no window manager takes it first.
    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    closeKey->setContext(Qt::WindowShortcut);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
}

TWindow* TWindow::New(const Options& options)
{
    checkWindowCreation("TWINDOW", options.cTitle);
    auto* window = new TWindow(options);
    setDefaultParent(window);
    return window;
}

void TWindow::fitOuterSize()
{
    // A window manager adds its frame outside the widget, often only some time
    // after the window is shown; the outer size stays as asked, once.
    if (!m_fitFrame || !isVisible())
        return;
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() > 0 || frame.height() > 0) {
        m_fitFrame = false;
        resize(m_outer - frame);
    }
}

void TWindow::Activate()
{
    mainWindowSlot() = this;
    m_fitFrame = true;
    showNormal();
    fitOuterSize();
    raise();
    activateWindow();
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    MessageLoopScope running;
    loop.exec();
}

void TWindow::Update()
{
    for (const Entry& entry : m_controls) {
        if (entry.widget && entry.control->lUpdate)
            entry.widget->update();
    }
}

void TWindow::addControl(Control* control)
{
    if (control != nullptr)
        m_controls.push_back({control, control->widget()});
}

std::vector<Control*> TWindow::controls() const
{
    std::vector<Control*> live;
    for (const Entry& entry : m_controls) {
        if (entry.widget)
            live.push_back(entry.control);
    }
    return live;
}

void TWindow::setTopBar(TBar* bar) { m_bar = bar; }

TBar* TWindow::topBar() const { return static_cast<TBar*>(m_bar.data()); }

void TWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    fitOuterSize();
}

void TWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitOuterSize();
    if (TBar* bar = topBar())
        bar->fitToWindow();
}

void TWindow::closeEvent(QCloseEvent* event)
{
    // Closing is never refused and never asks.
    event->accept();
}

TWindow* mainWindow() noexcept { return mainWindowSlot().data(); }

}   // namespace kit
