// SPDX-License-Identifier: MIT
// The kit's picture control.
#include "picture.h"

#include "bmp_file.h"
#include "error.h"
#include "pixels.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kit {

namespace {

// Both ends are inclusive, hence the + 1: in "  a.bmp " the first kept character is at 2 and the
// last at 6, so 5 characters are copied. Blanks inside the name stay.
std::string trimmed(const std::string& text)
{
    constexpr const char* kBlanks = " \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    // An all-blank text has no first position, and substr would throw on npos, so it leaves here.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool fileExists(const std::string& name)
{
    std::error_code error;
    // The error_code overload reports a path that cannot be examined through error instead of
    // throwing, so such a name simply counts as no file.
    const auto status = std::filesystem::status(name, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}   // namespace

TBitmap::TBitmap(QWidget* parent, const Options& options)
    : QAbstractScrollArea(parent), WindowCore(static_cast<QWidget&>(*this)), m_lScroll(options.lScroll)
{
    lUpdate = options.lUpdate;
    const int scaleY = options.lPixel ? 1 : kCellHeight;
    const int scaleX = options.lPixel ? 1 : kCellWidth;
    setGeometry(options.left * scaleX, options.top * scaleY, options.width * scaleX, options.height * scaleY);
    if (options.lNoBorder) {
        setFrameStyle(QFrame::NoFrame);
    } else {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }
    // We paint every pixel of the view ourselves, so Qt erases nothing first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    const Qt::ScrollBarPolicy policy = m_lScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    // A nominal range until there is a picture to scroll over.
    horizontalScrollBar()->setRange(1, 2);
    // The lower end of 1 also lifts the bars' value to 1, which is why scrollOffset ignores them
    // until the first fit.
    verticalScrollBar()->setRange(1, 2);
}

TBitmap* TBitmap::New(const Options& options)
{
    checkWindowCreation("TBITMAP", options.cFile);
    QWidget* parent = options.oWnd != nullptr ? options.oWnd : defaultParent();
    auto* control = new TBitmap(parent, options);
    attachControl(parent, control);
    // Loading comes after attaching, and a name that LoadBMP turns down still leaves a usable,
    // empty control to return.
    if (!options.cFile.empty())
        control->LoadBMP(options.cFile);
    return control;
}

TBitmap::~TBitmap()
{
    gdi::DeleteObject(hBitmap);
    gdi::DeleteObject(hPalette);
}

void TBitmap::LoadBMP(const std::string& text)
{
    // The copy matters: paintEvent's reread passes m_file itself as text, and readFile assigns to
    // m_file.
    const std::string name = trimmed(text);
    if (name.empty() || !fileExists(name))
        return;
    readFile(name);
}

void TBitmap::readFile(const std::string& name)
{
    const gdi::HDC dc = GetDC();
    bmp::LoadResult result = bmp::loadFile(name, dc);
    ReleaseDC();
    // The old handles go only after the load has returned, and they go even when it yielded no
    // bitmap.
    gdi::DeleteObject(hBitmap);
    gdi::DeleteObject(hPalette);
    hBitmap = result.bitmap.release();   // the control owns both now
    hPalette = result.palette.release();
    m_file = name;
    // A read without a bitmap clears this, so paintEvent does not queue the same failing file
    // again on every paint.
    m_rereadAllowed = hBitmap != gdi::HBITMAP::Null;
    fitScrollBars();
    viewport()->update();
}

QSize TBitmap::pictureSize() const noexcept
{
    gdi::BITMAP info;
    if (gdi::GetObjectA(hBitmap, static_cast<int>(sizeof info), &info) == 0)
        return {0, 0};
    // The height can be negative, with the sign giving only the row order: -200 counts as 200
    // rows.
    return {info.bmWidth, std::abs(info.bmHeight)};
}

void TBitmap::fitScrollBars()
{
    // Must be set before updateRanges, which does nothing until then.
    m_hasFitted = true;
    if (m_lScroll) {
        // Showing one scroll bar narrows the view and can make the other one needed.
        const QSize picture = pictureSize();
        const QSize area = contentsRect().size();
        const int hExtent = horizontalScrollBar()->sizeHint().height();
        const int vExtent = verticalScrollBar()->sizeHint().width();
        bool needH = picture.width() > area.width();
        bool needV = picture.height() > area.height();
        if (needH && !needV)
            needV = picture.height() > area.height() - hExtent;
        // For a 195 x 120 picture in a 200 x 100 area with bars 15 thick, the height needs a
        // vertical bar. That leaves 185 columns for 195, so the horizontal bar is needed too.
        if (needV && !needH)
            needH = picture.width() > area.width() - vExtent;
        setHorizontalScrollBarPolicy(needH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(needV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    updateRanges();
    // The ranges are new by now, so the minimum is 0 and the picture starts at its top-left
    // corner.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void TBitmap::updateRanges()
{
    if (!m_hasFitted)
        return;
    const QSize picture = pictureSize();
    QSize view = contentsRect().size();
    // The view is worked out from the policies just set, not from the viewport's current size.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        view.rwidth() -= verticalScrollBar()->sizeHint().width();
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        view.rheight() -= horizontalScrollBar()->sizeHint().height();
    QScrollBar* h = horizontalScrollBar();
    // The maximum is the offset that brings the last column to the view's edge: a picture 300 wide
    // in a view of 185 scrolls to 115. A picture that fits gets the range 0 to 0.
    h->setRange(0, std::max(0, picture.width() - view.width()));
    h->setPageStep(std::max(1, view.width()));
    h->setSingleStep(16);
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, picture.height() - view.height()));
    v->setPageStep(std::max(1, view.height()));
    v->setSingleStep(16);
}

void TBitmap::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Only the ranges follow a resize; which bars are shown is decided when a file is read.
    updateRanges();
}

// The distances are not needed, because each paint takes its offset from the bars.
void TBitmap::scrollContentsBy(int, int) { viewport()->update(); }

QPoint TBitmap::scrollOffset() const
{
    if (!m_hasFitted)
        return {0, 0};
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QImage TBitmap::visiblePart(QPoint offset, QSize view) const
{
    // Empty also while another device context holds the bitmap: it cannot be read now.
    const gdi::Pixels part = gdi::readPixels(hBitmap, offset.x(), offset.y(), view.width(), view.height());
    if (part.rgb.empty())
        return {};
    QImage image(part.width, part.height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Qt's RGB32 wants the top byte 0xFF.
    for (int y = 0; y < part.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Rows lie packed one after another: with a width of 185, row 2 starts at element 370. The
        // product is formed in size_t so that it cannot overflow an int.
        const std::uint32_t* from = part.rgb.data() + std::size_t(y) * std::size_t(part.width);
        for (int x = 0; x < part.width; ++x)
            row[x] = from[x] | 0xFF000000U;
    }
    return image;
}

void TBitmap::paintEvent(QPaintEvent*)
{
    // This is the case where hBitmap was set to Null from outside after a good read. The queued
    // flag keeps several paints in a row from asking for more than one read.
    if (hBitmap == gdi::HBITMAP::Null && m_rereadAllowed && !m_rereadQueued) {
        // Reading inside a paint would change the scroll bars mid-paint; read right after it.
        m_rereadQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_rereadQueued = false;
                // Checked again because a bitmap may have been assigned between the paint and this
                // call.
                if (hBitmap == gdi::HBITMAP::Null && m_rereadAllowed)
                    runAction([this] { LoadBMP(m_file); });
            },
            Qt::QueuedConnection);
    }
    QPainter painter(viewport());
    const QRect view = viewport()->rect();
    const QImage part = hBitmap == gdi::HBITMAP::Null ? QImage() : visiblePart(scrollOffset(), view.size());
    if (!part.isNull())
        painter.drawImage(0, 0, part);
    const QColor background = palette().color(QPalette::Window);
    // Without a picture the part is 0 x 0 and the whole view is filled. A part 120 wide in a view
    // of 185 leaves a strip of 65 columns on the right, which would otherwise keep stale pixels.
    const QRegion uncovered = QRegion(view).subtracted(QRegion(0, 0, part.width(), part.height()));
    for (const QRect& r : uncovered)
        painter.fillRect(r, background);
}

}   // namespace kit
