// SPDX-License-Identifier: MIT
// The kit's slider: events, the binding and drawing.
#include "slider.h"

#include "error.h"
#include "window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kit {

namespace {

// The thumb's hit area and face across the long side, both ends included.
constexpr int kThumbTop = 5;
constexpr int kThumbBottom = 25;
// Along the long side the thumb spans centre - 5 to centre + 6.
constexpr int kThumbBefore = 5;
constexpr int kThumbAfter = 6;

QColor parentColour(const QWidget* parent, QPalette::ColorRole role, int sysColour)
{
    return parent != nullptr ? parent->palette().color(role) : qtColor(gdi::GetSysColor(sysColour));
}

// The value a slider keeps for itself when it is given no binding.
TSlider::Binding ownVariable(int start)
{
    return [value = start](std::optional<int> v) mutable {
        if (v)
            value = *v;
        return value;
    };
}

// Qt hands a release to the widget that was pressed; the platform hands it to
// the window under the pointer unless the one pressed holds the mouse. A press
// on the parent, or on a sibling that passes its mouse input on, ends with the
// release at the parent: over the slider, that release is the slider's.
class ReleaseOverSlider : public QObject {
public:
    explicit ReleaseOverSlider(TSlider* slider) : QObject(slider), m_slider(slider) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease || watched != m_slider->parentWidget())
            return false;
        const auto* release = static_cast<QMouseEvent*>(event);
        const QPoint at = release->position().toPoint();
        if (release->button() != Qt::LeftButton || !m_slider->isVisible() || !m_slider->geometry().contains(at))
            return false;
        QMouseEvent forwarded(QEvent::MouseButtonRelease, QPointF(at - m_slider->pos()), release->globalPosition(),
                              Qt::LeftButton, release->buttons(), release->modifiers());
        QCoreApplication::sendEvent(m_slider, &forwarded);
        return true;
    }

private:
    TSlider* m_slider;
};

}   // namespace

TSlider::TSlider(QWidget* parent, const Options& options)
    : QWidget(parent), bSetGet(options.bSetGet ? options.bSetGet : ownVariable(options.nMin)),
      bChange(options.bChange), bPos(options.bPos), nMin(options.nMin), nMax(options.nMax),
      nMarks(options.nMarks), lExact(options.lExact), m_horizontal(options.lHorizontal)
{
    lUpdate = options.lUpdate;
    setFocusPolicy(Qt::StrongFocus);
    m_fore = options.nClrFore ? qtColor(*options.nClrFore)
                              : parentColour(parent, QPalette::WindowText, gdi::COLOR_WINDOWTEXT);
    m_back = options.nClrBack ? qtColor(*options.nClrBack)
                              : parentColour(parent, QPalette::Window, gdi::COLOR_WINDOW);
    m_thumb = qtColor(options.nClrThumb ? *options.nClrThumb : gdi::GetSysColor(gdi::COLOR_BTNFACE));
    // paintEvent covers every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);

    const int scaleY = options.lPixel ? 1 : kCellHeight;
    const int scaleX = options.lPixel ? 1 : kCellWidth;
    // Right and bottom are left + width and top + height, and both edges belong to the window.
    setGeometry(options.left * scaleX, options.top * scaleY, options.width * scaleX + 1,
                options.height * scaleY + 1);
}

TSlider* TSlider::New(const Options& options)
{
    checkWindowCreation("TSLIDER", "");
    QWidget* parent = options.oWnd != nullptr ? options.oWnd : defaultParent();
    auto* slider = new TSlider(parent, options);
    attachControl(parent, slider);
    if (parent != nullptr)
        parent->installEventFilter(new ReleaseOverSlider(slider));
    runAction([slider] { slider->build(); });
    // Visible from the start: it appears together with its window.
    slider->show();
    return slider;
}

void TSlider::build()
{
    m_builtSize = size();
    m_scale = sliderScale(m_horizontal ? width() : height());
    m_pos = m_scale.clampPos(m_pos);   // somewhere sound should the binding fail
    const int low = std::min(nMin, nMax);
    const int high = std::max(nMin, nMax);
    const int v = std::clamp(bSetGet(std::nullopt), low, high);
    bSetGet(v);
    moveThumb(sliderPosOf(v, nMin, nMax, m_scale));
    update();
}

int TSlider::nGetPos(int v) const noexcept { return m_scale.clampPos(sliderPosOf(v, nMin, nMax, m_scale)); }

int TSlider::nGetVal(int p) const noexcept
{
    // Within [nMin, nMax] for positions in the thumb's span, so it fits an int.
    return static_cast<int>(sliderValOf(m_scale.clampPos(p), nMin, nMax, m_scale));
}

void TSlider::Set(int v)
{
    bSetGet(v);
    moveThumb(sliderPosOf(v, nMin, nMax, m_scale));
    update();
}

void TSlider::Change()
{
    runAction([this] {
        bSetGet(nGetVal(m_pos));
        const int stored = bSetGet(std::nullopt);
        if (bChange)
            bChange(stored);
    });
}

void TSlider::moveThumb(std::int64_t p)
{
    const int clamped = m_scale.clampPos(p);
    if (clamped == m_pos)
        return;
    m_pos = clamped;
    update();
}

int TSlider::along(QPoint point) const noexcept { return m_horizontal ? point.x() : point.y(); }

int TSlider::across(QPoint point) const noexcept { return m_horizontal ? point.y() : point.x(); }

bool TSlider::onThumb(QPoint point) const noexcept
{
    const int a = along(point);
    const int c = across(point);
    return a >= m_pos - kThumbBefore && a <= m_pos + kThumbAfter && c >= kThumbTop && c <= kThumbBottom;
}

void TSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Qt also sends the size a hidden widget was given when it is first shown; that is no change.
    if (size() != m_builtSize)
        runAction([this] { build(); });
}

void TSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // Qt grabs the mouse for the pressed widget, so the release comes here wherever it happens.
    m_dragging = onThumb(point);
    if (m_dragging)
        m_grabOffset = along(point) - m_pos;
    else
        moveThumb(along(point));
}

// Qt sends press, release, double-click, release: the double-click stands in
// for the second press, and its release comes to mouseReleaseEvent as usual.
void TSlider::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    moveThumb(std::int64_t{along(event->position().toPoint())} - m_grabOffset);
    if (bPos) {
        const int value = nGetVal(m_pos);
        runAction([this, value] { bPos(value); });
    }
}

void TSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    LButtonUp();
}

void TSlider::LButtonUp()
{
    m_dragging = false;
    Change();
}

void TSlider::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        KeyDown(event->key());
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TSlider::KeyDown(int key)
{
    const bool towardMin = key == Qt::Key_Left || key == Qt::Key_Up;
    moveThumb(std::int64_t{m_pos} + (towardMin ? -1 : 1));
    Change();
}

void TSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_back);
    // Drawn lying down; a standing slider is the same picture mirrored on the diagonal.
    if (!m_horizontal)
        painter.setTransform(QTransform(0, 1, 1, 0, 0, 0));

    const int trackLong = std::max(0, m_scale.nLong);
    painter.fillRect(QRect(m_scale.nCol, 14, trackLong, 3), m_fore);

    if (nMarks > 1) {
        for (int i = 0; i < nMarks; ++i) {
            const auto x = static_cast<int>(roundDiv(std::int64_t{m_scale.steps()} * i, nMarks - 1)) + m_scale.lowest();
            painter.fillRect(QRect(x, kThumbBottom + 2, 1, 3), m_fore);
        }
    }

    const QRect thumb(QPoint(m_pos - kThumbBefore, kThumbTop), QPoint(m_pos + kThumbAfter, kThumbBottom));
    painter.fillRect(thumb, m_fore);
    painter.fillRect(thumb.adjusted(1, 1, -1, -1), m_thumb);

    if (hasFocus()) {
        painter.resetTransform();
        QPen dotted(m_fore, 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

}   // namespace kit
