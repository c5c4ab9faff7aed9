// SPDX-License-Identifier: MIT
// The kit's button bar and its buttons.
#include "bar.h"

#include "error.h"
#include "window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace kit {

namespace {

// A window border line (the frame colour of a bordered child window).
const QColor kBorderColour(0, 0, 0);
const QColor kFlatBarColour(128, 128, 128);

bool isPressKey(int key) noexcept
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

}   // namespace

TBar::TBar(TWindow& window, const Options& options)
    : QWidget(&window), m_btnWidth(options.nBtnWidth), m_btnHeight(options.nBtnHeight),
      m_client(new QWidget(this))
{
    m_client->setAutoFillBackground(true);
    QPalette colours = m_client->palette();
    colours.setColor(QPalette::Window, kFlatBarColour);
    m_client->setPalette(colours);
    window.setTopBar(this);
    fitToWindow();
}

TBar* TBar::New(const Options& options)
{
    checkWindowCreation("TBAR", "");
    if (options.oWnd == nullptr)
        return nullptr;
    return new TBar(*options.oWnd, options);
}

void TBar::fitToWindow()
{
    // The border lines at the top, left and right fall just outside the client area.
    if (QWidget* window = parentWidget())
        setGeometry(-1, -1, window->width() + 2, m_btnHeight + 2);
    m_client->setGeometry(rect().adjusted(1, 1, -1, -1));
}

void TBar::addButton(TBtnBmp* button) { m_buttons.push_back(button); }

void TBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBorderColour);
}


TBtnBmp::TBtnBmp(TBar& bar, const Options& options)
    : QWidget(bar.client()), bAction(options.bAction), bWhen(options.bWhen), lPressed(options.lPressed),
      m_caption(options.cCaption), m_border(options.lBorder)
{
    setFocusPolicy(Qt::StrongFocus);
    QPalette colours = palette();
    colours.setColor(QPalette::Button, qtColor(gdi::GetSysColor(gdi::COLOR_BTNFACE)));
    colours.setColor(QPalette::ButtonText, qtColor(gdi::GetSysColor(gdi::COLOR_WINDOWTEXT)));
    setPalette(colours);
    int x = 0;
    for (const TBtnBmp* before : bar.buttons())
        x = std::max(x, before->geometry().right() + 1);
    // A flat top bar puts its buttons one pixel up, so their top and bottom
    // border lines fall outside the bar's client area.
    setGeometry(x, -1, bar.nBtnWidth() + 1, bar.nBtnHeight() + 2);
    bar.addButton(this);
}

TBtnBmp* TBtnBmp::NewBar(const Options& options)
{
    checkWindowCreation("TBTNBMP", options.cCaption);
    if (options.oBar == nullptr)
        return nullptr;
    return new TBtnBmp(*options.oBar, options);
}

void TBtnBmp::Click()
{
    if (lProcessing)
        return;
    QPointer<TBtnBmp> alive(this);
    bool enabled = true;
    if (bWhen)
        runAction([&] { enabled = bWhen(); });
    if (!enabled) {
        QApplication::beep();
        return;
    }
    lProcessing = true;
    runAction([&] {
        if (bAction)
            bAction(*this);
    });
    // The action may have closed the window and this button with it.
    if (alive)
        lProcessing = false;
}

void TBtnBmp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect face = rect();
    if (m_border) {
        painter.fillRect(face, kBorderColour);
        face.adjust(1, 1, -1, -1);
    }
    painter.fillRect(face, palette().color(QPalette::Button));
    const bool down = lPressed || m_mouseDown || m_keyDown != 0;
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(face.translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter,
                     QString::fromStdString(m_caption));
}

void TBtnBmp::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Qt keeps the mouse with the pressed widget until the release.
    setFocus(Qt::MouseFocusReason);
    m_mouseDown = true;
    update();
}

void TBtnBmp::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_mouseDown)
        return QWidget::mouseReleaseEvent(event);
    m_mouseDown = false;
    update();
    if (rect().contains(event->position().toPoint()))
        Click();
}

void TBtnBmp::keyPressEvent(QKeyEvent* event)
{
    if (!isPressKey(event->key()))
        return QWidget::keyPressEvent(event);
    if (!event->isAutoRepeat()) {
        m_keyDown = event->key();
        update();
    }
}

void TBtnBmp::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat() || event->key() != m_keyDown || m_keyDown == 0)
        return QWidget::keyReleaseEvent(event);
    m_keyDown = 0;
    update();
    Click();
}

}   // namespace kit
