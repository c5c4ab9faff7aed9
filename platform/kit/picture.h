// SPDX-License-Identifier: MIT
// The kit's picture control: shows a bitmap unstretched from its top-left corner, with scroll bars.
#pragma once

#include "control.h"
#include "gdi.h"
#include "window.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <string>

namespace kit {

class TBitmap : public QAbstractScrollArea, public Control, public WindowCore {
public:
    struct Options {
        int top = 0;
        int left = 0;
        int width = 0;
        int height = 0;
        std::string cFile{};   // shown from the start; empty: no picture
        bool lNoBorder = false;
        QWidget* oWnd = nullptr;   // null: the default parent
        bool lScroll = false;
        bool lStretch = false;   // FIXME: accepted, not drawn: pictures are shown at their own size
        bool lUpdate = false;
        bool lPixel = false;   // false: position and size in text cells
    };

    static TBitmap* New(const Options& options);
    ~TBitmap() override;

    // Trims the name; an empty name or one that names no file changes nothing.
    // Otherwise reads the file, deletes the previous bitmap and palette, and
    // shows the new picture (none when the file yields none) from its top-left corner.
    void LoadBMP(const std::string& text);

    // The file last read (trimmed).
    [[nodiscard]] const std::string& file() const noexcept { return m_file; }

    [[nodiscard]] QWidget* widget() noexcept override { return this; }

    // Plain data: assigning it stores the handle and nothing else. The control
    // owns what it holds here when it is destroyed or reads another file.
    gdi::HBITMAP hBitmap = gdi::HBITMAP::Null;
    gdi::HPALETTE hPalette = gdi::HPALETTE::Null;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    TBitmap(QWidget* parent, const Options& options);

    void readFile(const std::string& name);
    void fitScrollBars();
    void updateRanges();
    [[nodiscard]] QSize pictureSize() const noexcept;
    [[nodiscard]] QPoint scrollOffset() const;
    [[nodiscard]] QImage visiblePart(QPoint offset, QSize view) const;

    std::string m_file;
    bool m_lScroll;
    bool m_rereadAllowed = false;   // the last read of m_file yielded a bitmap
    bool m_rereadQueued = false;
    bool m_hasFitted = false;       // scroll bars have been fitted to a picture
};

}   // namespace kit
