// SPDX-License-Identifier: MIT
// The kit's slider: a thumb on a track, drawn by us, bound to a whole-number variable.
#pragma once

#include "control.h"
#include "error.h"
#include "gdi.h"

#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

namespace kit {

// ---- The scale, as pure arithmetic ----------------------------------------

// n / d rounded to the nearest whole number, halves away from zero: half the
// divisor is added away from zero before the division, which truncates. A zero
// divisor yields 0 by the kit's rule for a division by zero.
[[nodiscard]] constexpr std::int64_t roundDiv(std::int64_t n, std::int64_t d) noexcept
{
    const std::int64_t half = d < 0 ? -d : d;
    return divide<std::int64_t>(2 * n + (n < 0 ? -half : half), 2 * d);
}

// Where the track lies along the slider's long side, for a client length.
struct SliderScale {
    int nCol = 12;     // first pixel of the track
    int nLong = 0;     // the track's length

    [[nodiscard]] constexpr int lowest() const noexcept { return nCol + 5; }
    // Thumb steps from one end to the other; none when the slider is too short for a track.
    [[nodiscard]] constexpr int steps() const noexcept { return std::max(0, nLong - 10); }
    [[nodiscard]] constexpr int highest() const noexcept { return lowest() + steps(); }
    [[nodiscard]] constexpr int clampPos(std::int64_t p) const noexcept
    {
        return static_cast<int>(std::clamp<std::int64_t>(p, lowest(), highest()));
    }
};

[[nodiscard]] constexpr SliderScale sliderScale(int clientLength) noexcept
{
    return SliderScale{.nCol = 12, .nLong = clientLength - 24};
}

// Thumb centre of a value; outside the thumb's span when v is outside the range.
// 64 bits: the range of two ints times a pixel count overflows 32.
[[nodiscard]] constexpr std::int64_t sliderPosOf(int v, int nMin, int nMax, SliderScale scale) noexcept
{
    return roundDiv(std::int64_t{scale.steps()} * (std::int64_t{v} - nMin), std::int64_t{nMax} - nMin) +
           scale.lowest();
}

// Value of a thumb centre; within [nMin, nMax] for every centre in the thumb's span.
[[nodiscard]] constexpr std::int64_t sliderValOf(int p, int nMin, int nMax, SliderScale scale) noexcept
{
    return roundDiv((std::int64_t{nMax} - nMin) * (std::int64_t{p} - scale.lowest()), scale.steps()) + nMin;
}

// ---- The control -----------------------------------------------------------

class TSlider : public QWidget, public Control {
public:
    // Called with no value it returns the variable; with a value it stores and returns it.
    using Binding = std::function<int(std::optional<int>)>;
    using Action = std::function<void(int)>;

    struct Options {
        int top = 0;
        int left = 0;
        Binding bSetGet = {};          // empty: the slider keeps the value itself, starting at nMin
        bool lHorizontal = true;       // false: the long side runs down, nMin at the top
        int nMin = 0;
        int nMax = 100;
        int nMarks = 0;                // tick marks drawn along the track; below 2: none
        bool lExact = false;           // FIXME: accepted, no effect: the thumb stops on every pixel, not on the marks
        QWidget* oWnd = nullptr;       // null: the default parent
        Action bChange = {};           // after every left-button release and arrow key
        Action bPos = {};              // on every mouse move while the thumb is dragged
        int width = 0;
        int height = 0;
        bool lPixel = false;           // false: position and size in text cells
        std::optional<gdi::COLORREF> nClrFore = std::nullopt;    // default: the parent's text colour
        std::optional<gdi::COLORREF> nClrBack = std::nullopt;    // default: the parent's background
        std::optional<gdi::COLORREF> nClrThumb = std::nullopt;   // default: the button face
        bool lUpdate = false;
    };

    // The window covers left to left + width and top to top + height, both
    // ends included, so it is one pixel larger each way than the size given.
    static TSlider* New(const Options& options);

    // Stores v through the binding and moves the thumb to it; runs no action.
    void Set(int v);

    // Stores the value the thumb stands for through the binding, then runs
    // the change action with the value read back through the binding.
    void Change();

    // Position and value conversions on the current scale; positions are
    // clamped to the thumb's span.
    [[nodiscard]] int nGetPos(int v) const noexcept;
    [[nodiscard]] int nGetVal(int p) const noexcept;

    // The thumb's centre along the long side.
    [[nodiscard]] int thumbPos() const noexcept { return m_pos; }
    [[nodiscard]] SliderScale scale() const noexcept { return m_scale; }
    [[nodiscard]] bool dragging() const noexcept { return m_dragging; }

    [[nodiscard]] QWidget* widget() noexcept override { return this; }

    Binding bSetGet;
    Action bChange;
    Action bPos;
    int nMin;
    int nMax;
    int nMarks;
    bool lExact;   // no effect, see Options

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Named after the messages they stand for; both run Change.
    void LButtonUp();
    void KeyDown(int key);

private:
    TSlider(QWidget* parent, const Options& options);

    // Reads the variable, clamps it into the range, stores it back, and sets
    // up the scale and the thumb for the current size.
    void build();
    void moveThumb(std::int64_t p);
    [[nodiscard]] int along(QPoint point) const noexcept;
    [[nodiscard]] int across(QPoint point) const noexcept;
    [[nodiscard]] bool onThumb(QPoint point) const noexcept;

    bool m_horizontal;
    SliderScale m_scale;
    int m_pos = 0;
    bool m_dragging = false;
    int m_grabOffset = 0;      // press point minus thumb centre, kept through a drag
    QSize m_builtSize;
    QColor m_fore;
    QColor m_back;
    QColor m_thumb;
};

}   // namespace kit
