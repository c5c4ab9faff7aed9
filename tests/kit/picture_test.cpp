// SPDX-License-Identifier: MIT
// The kit's picture control: empty look, unstretched pictures, scroll bars, loading rules and ownership.
#include "picture.h"
#include "window.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the kit's bitmap control by loading generated BMP files and reading back its pixels,
// scroll bars and handles. bmp32 writes a picture whose colours come from patternAt, so a grabbed
// view can be compared with the same formula. The PictureTest fixture builds a window with an
// empty control in it, and the window owns the control. Each test must leave the count of live gdi
// objects as it found it, which TearDown checks once the window is gone.
QRgb rgbOf(gdi::COLORREF c) { return qRgb(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c)); }

// A pixel of the test pictures: every position has its own colour.
QRgb patternAt(int x, int y) { return qRgb(x & 0xFF, y & 0xFF, (x * 7 + y * 3) & 0xFF); }

// Low byte first, as BMP files store numbers: 310 (0x136) becomes 36 01 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A bottom-up 32-bit file of the pattern.
std::vector<std::uint8_t> bmp32(int width, int height)
{
    std::vector<std::uint8_t> out{'B', 'M'};
    // Four bytes a pixel keep each row a multiple of four, as the format requires, so no padding
    // is needed: 8 x 8 gives 256 bytes and a file of 54 + 256 = 310.
    const auto pixels = static_cast<std::uint32_t>(width * height * 4);
    put32(out, 54 + pixels);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    // A positive height marks the rows as stored bottom-up, which the loop below follows.
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, 32);
    // Six zero fields fill the info header up to its 40 bytes; the first of them says
    // uncompressed.
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = patternAt(x, y);
            out.insert(out.end(), {static_cast<std::uint8_t>(qBlue(c)), static_cast<std::uint8_t>(qGreen(c)),
                                   static_cast<std::uint8_t>(qRed(c)), 0});
        }
    }
    return out;
}

class PictureTest : public ::testing::Test {
protected:
    PictureTest()
    {
        m_window.reset(kit::TWindow::New({.top = 0, .left = 0, .bottom = 35, .right = 50, .cTitle = "Picture"}));
        m_picture = kit::TBitmap::New({.top = 50, .left = 0, .width = 300, .height = 300, .cFile = "",
                                       .lNoBorder = true, .oWnd = m_window.get(), .lScroll = true,
                                       .lStretch = false, .lUpdate = false, .lPixel = true});
    }
    // A test that has destroyed the window already leaves an empty pointer, and resetting that
    // does nothing.
    void TearDown() override
    {
        m_window.reset();
        EXPECT_EQ(gdi::liveObjectCount(), m_liveAtStart);
    }
    std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = m_dir.filePath(QString::fromStdString(name)).toStdString();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when its path is returned. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void show()
    {
        m_window->show();
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    QImage view() { return m_picture->viewport()->grab().toImage(); }
    QSize viewSize() { return m_picture->viewport()->size(); }

    // Declared before the window so that it is read before any of the fixture's objects exist.
    std::size_t m_liveAtStart = gdi::liveObjectCount();
    QTemporaryDir m_dir;
    std::unique_ptr<kit::TWindow> m_window;
    kit::TBitmap* m_picture = nullptr;
};

TEST_F(PictureTest, EmptyControlShowsBackgroundAndBothScrollBars)
{
    show();
    EXPECT_EQ(m_picture->geometry(), QRect(0, 50, 300, 300));
    EXPECT_EQ(m_picture->hBitmap, gdi::HBITMAP::Null);
    // An empty control shows both bars, unlike one that holds a small picture (20 x 10 in
    // PictureFit).
    EXPECT_TRUE(m_picture->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(m_picture->verticalScrollBar()->isVisible());
    EXPECT_FALSE(m_picture->lUpdate);
    EXPECT_EQ(m_window->controls(), std::vector<kit::Control*>{m_picture});
    const QImage image = view();
    const QRgb background = rgbOf(gdi::GetSysColor(gdi::COLOR_WINDOW));
    for (const QPoint p : {QPoint(0, 0), QPoint(100, 100), QPoint(image.width() - 1, image.height() - 1)})
        EXPECT_EQ(image.pixel(p), background) << p.x() << "," << p.y();
}

struct FitCase {
    int width, height;
    bool horizontal, vertical;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }
class PictureFit : public PictureTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(PictureFit, UnstretchedFromTheTopLeftWithScrollBarsOnlyWhereItDoesNotFit)
{
    const auto [width, height, horizontal, vertical] = GetParam();
    show();
    m_picture->LoadBMP(writeFile("p.bmp", bmp32(width, height)));
    ASSERT_NE(m_picture->hBitmap, gdi::HBITMAP::Null);
    QApplication::processEvents();
    EXPECT_EQ(m_picture->horizontalScrollBar()->isVisible(), horizontal);
    EXPECT_EQ(m_picture->verticalScrollBar()->isVisible(), vertical);
    const QImage image = view();
    const QRgb background = rgbOf(gdi::GetSysColor(gdi::COLOR_WINDOW));
    // Counted rather than expected pixel by pixel, so a wrong picture gives one failure and not
    // thousands.
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only the viewport is walked, so a large picture is checked as far as it shows;
            // beyond a small one there must be background.
            const QRgb expected = x < width && y < height ? patternAt(x, y) : background;
            wrong += image.pixel(x, y) != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}
// 300 x 300 just fits and 301 is one pixel too wide. At 301 x 295 the height alone would fit, but
// the horizontal bar takes some of the 300 pixels, so the vertical bar comes up too.
INSTANTIATE_TEST_SUITE_P(Sizes, PictureFit, ::testing::Values(
    FitCase{20, 10, false, false}, FitCase{300, 300, false, false}, FitCase{301, 200, true, false},
    FitCase{200, 420, false, true}, FitCase{640, 480, true, true}, FitCase{301, 295, true, true}));

TEST_F(PictureTest, ScrollBarsMoveThePictureAndALoadGoesBackToTheTopLeft)
{
    show();
    const std::string path = writeFile("big.bmp", bmp32(640, 480));
    m_picture->LoadBMP(path);
    // A scroll bar clamps setValue to its current range, so the range must be up to date first.
    QApplication::processEvents();
    m_picture->horizontalScrollBar()->setValue(100);
    m_picture->verticalScrollBar()->setValue(40);
    // The top left now shows picture pixel (100, 40): red 100, green 40, blue (700 + 120) & 0xFF =
    // 52.
    EXPECT_EQ(view().pixel(0, 0), patternAt(100, 40));
    m_picture->LoadBMP(path);
    EXPECT_EQ(m_picture->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(m_picture->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view().pixel(0, 0), patternAt(0, 0));
}

struct NameCase {
    const char* text;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
class LoadNothing : public PictureTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LoadNothing, EmptyOrMissingNameChangesNothing)
{
    const std::string path = writeFile("p.bmp", bmp32(4, 4));
    m_picture->LoadBMP(path);
    const gdi::HBITMAP before = m_picture->hBitmap;
    ASSERT_NE(before, gdi::HBITMAP::Null);
    // "DIR" stands for the test's folder, whose path is not known when the rows are written; it
    // exists but is no regular file.
    const std::string text = std::string(GetParam().text) == "DIR" ? m_dir.path().toStdString() : GetParam().text;
    m_picture->LoadBMP(text);
    EXPECT_EQ(m_picture->hBitmap, before);
    EXPECT_EQ(m_picture->file(), path);
}
INSTANTIATE_TEST_SUITE_P(Names, LoadNothing, ::testing::Values(
    NameCase{""}, NameCase{"   "}, NameCase{"\t"}, NameCase{"no-such-file.bmp"}, NameCase{"DIR"}));

TEST_F(PictureTest, NameIsTrimmedAndThePreviousBitmapAndPaletteAreDeleted)
{
    const std::string path = writeFile("p.bmp", bmp32(8, 8));
    m_picture->LoadBMP("  " + path + " ");
    const gdi::HBITMAP first = m_picture->hBitmap;
    ASSERT_NE(first, gdi::HBITMAP::Null);
    EXPECT_EQ(m_picture->file(), path);
    // Counted with one picture loaded; a second load must free as much as it creates.
    const std::size_t live = gdi::liveObjectCount();
    m_picture->LoadBMP(path);
    EXPECT_NE(m_picture->hBitmap, first);
    EXPECT_EQ(gdi::GetObjectType(gdi::raw(first)), 0U);
    EXPECT_EQ(gdi::liveObjectCount(), live);
}

TEST_F(PictureTest, FileWithoutABitmapEmptiesTheControlAndIsNotReadAgainOnPaint)
{
    show();
    const std::string good = writeFile("p.bmp", bmp32(8, 8));
    m_picture->LoadBMP(good);
    // This file exists but holds no bitmap, so unlike a missing name it drops the picture already
    // shown.
    const std::string bad = writeFile("text.bmp", {'h', 'e', 'l', 'l', 'o'});
    m_picture->LoadBMP(bad);
    EXPECT_EQ(m_picture->hBitmap, gdi::HBITMAP::Null);
    EXPECT_EQ(m_picture->hPalette, gdi::HPALETTE::Null);
    EXPECT_FALSE(m_picture->horizontalScrollBar()->isVisible());
    // The file becomes readable, but only the next load may read it.
    writeFile("text.bmp", bmp32(8, 8));
    m_picture->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_EQ(m_picture->hBitmap, gdi::HBITMAP::Null);
    EXPECT_EQ(view().pixel(0, 0), rgbOf(gdi::GetSysColor(gdi::COLOR_WINDOW)));
}

TEST_F(PictureTest, PaintWithoutABitmapReadsTheLastFileAgain)
{
    show();
    m_picture->LoadBMP(writeFile("p.bmp", bmp32(8, 8)));
    // What a re-render leaves when its copy cannot be made.
    EXPECT_TRUE(gdi::DeleteObject(m_picture->hBitmap));
    m_picture->hBitmap = gdi::HBITMAP::Null;
    m_picture->Refresh();
    m_picture->viewport()->repaint();
    QApplication::processEvents();
    // The paint has loaded the last file again by itself; no LoadBMP call came in between.
    EXPECT_NE(m_picture->hBitmap, gdi::HBITMAP::Null);
    EXPECT_EQ(view().pixel(7, 7), patternAt(7, 7));
}

TEST_F(PictureTest, AssigningHBitmapStoresOnly)
{
    m_picture->LoadBMP(writeFile("p.bmp", bmp32(8, 8)));
    const gdi::HBITMAP held = m_picture->hBitmap;
    m_picture->hBitmap = gdi::HBITMAP::Null;
    EXPECT_EQ(gdi::GetObjectType(gdi::raw(held)), gdi::OBJ_BITMAP) << "nothing deleted";
    // Put back so that the control deletes it with the window; otherwise TearDown would count one
    // object too many.
    m_picture->hBitmap = held;
}

TEST_F(PictureTest, DestroyedControlDeletesItsBitmap)
{
    m_picture->LoadBMP(writeFile("p.bmp", bmp32(8, 8)));
    const gdi::HBITMAP held = m_picture->hBitmap;
    m_window.reset();
    EXPECT_EQ(gdi::GetObjectType(gdi::raw(held)), 0U);
}

TEST_F(PictureTest, ControlDeviceContextIsItsOwn)
{
    const gdi::HDC dc = m_picture->GetDC();
    EXPECT_NE(dc, gdi::HDC::Null);
    EXPECT_EQ(m_picture->nPaintCount, 1);
    EXPECT_EQ(m_window->nPaintCount, 0);
    m_picture->ReleaseDC();
    EXPECT_EQ(m_picture->hDC, gdi::HDC::Null);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints.
        return false;
    }
};

// A grab paints afresh whatever is pending, so only the events show whether the picture itself repaints.
TEST_F(PictureTest, RefreshRepaintsThePicture)
{
    m_picture->LoadBMP(writeFile("p.bmp", bmp32(8, 8)));
    show();
    // Lets the paints caused by showing the window pass before counting starts, or they could be
    // taken for those of Refresh.
    QTest::qWait(50);
    PaintCounter counter;
    m_picture->viewport()->installEventFilter(&counter);
    m_picture->Refresh();
    // Waits up to about 100 x 20 ms = 2 s and stops at the first paint.
    for (int i = 0; i < 100 && counter.paints == 0; ++i)
        QTest::qWait(20);
    m_picture->viewport()->removeEventFilter(&counter);
    EXPECT_GT(counter.paints, 0);
}

TEST_F(PictureTest, StartsWithTheFileItIsGiven)
{
    const std::string path = writeFile("p.bmp", bmp32(8, 8));
    // The window owns this control too, so the test does not delete it and TearDown covers its
    // bitmap.
    auto* second = kit::TBitmap::New({.top = 0, .left = 0, .width = 10, .height = 10, .cFile = path,
                                      .lNoBorder = true, .oWnd = m_window.get(), .lPixel = true});
    EXPECT_NE(second->hBitmap, gdi::HBITMAP::Null);
    EXPECT_EQ(second->geometry(), QRect(0, 0, 10, 10));
}

}   // namespace
