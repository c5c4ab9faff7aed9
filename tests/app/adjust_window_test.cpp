// SPDX-License-Identifier: MIT
// The adjustment window as MAIN builds it, driven with real events: layout, loading and re-rendering.
#include "adjust_window.h"

#include "bar.h"
#include "bitmap_functions.h"
#include "center.h"
#include "gdi_support.h"
#include "owned.h"
#include "picture.h"
#include "set_filter.h"
#include "slider.h"
#include "window.h"
#include "window_support.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The dialog hands back full paths without "..".
const std::string kPicture =
    std::filesystem::weakly_canonical(std::string(HSL_TESTDATA_DIR) + "/bmpsuite/g/rgb24.bmp").string();

// COLORREF keeps red in its lowest byte while QRgb keeps blue there, so the channels are taken
// apart and repacked: 0x000000FF, pure red, becomes 0xFFFF0000. qRgb also sets the alpha to 255,
// which is what QImage::pixel returns for an opaque pixel.
QRgb rgbOf(gdi::COLORREF c) { return qRgb(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c)); }

std::vector<std::uint32_t> pixelsOf(gdi::HBITMAP bitmap) { return gdi::readPixels(bitmap).rgb; }

class AdjustWindowTest : public ::testing::Test {
protected:
    AdjustWindowTest() { app::buildWindow(m_v); }
    ~AdjustWindowTest() override
    {
        // What MAIN does once the window has closed.
        delete m_v.oWnd;
        // The untouched copy belongs to the variables and not to the window, so it needs its own
        // release before the count. Tests that loaded nothing arrive here with Null.
        gdi::DeleteObject(m_v.hBmpOrg);
        EXPECT_EQ(gdi::liveObjectCount(), m_liveAtStart);
    }
    void show()
    {
        m_v.oWnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_v.oWnd));
    }
    // Clicks "File" and answers its dialog as a user does: types `path` and
    // presses Enter, or presses Escape when `path` is "".
    void useFile(const std::string& path)
    {
        apptest::DialogReport report;
        // The answer has to be arranged before the click, because the click does not return until
        // the modal dialog is closed. For the same reason the lambda can hold report by reference.
        apptest::whenModalOpens([&report, path](QWidget* modal) {
            apptest::answerFileDialog(modal, path.empty() ? apptest::Answer::Escape : apptest::Answer::Type, path,
                                      report);
        });
        QTest::mouseClick(m_v.oBar->buttons().at(0), Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_TRUE(report.opened);
    }
    // What the control should show: the untouched copy through the filter once.
    std::vector<std::uint32_t> expected(int nSat, int nLig, int nHue)
    {
        // The filter writes into the bitmap it is given, hence a duplicate and not hBmpOrg itself.
        // OwnedBitmap frees it on return, so a live count taken afterwards is not raised by it.
        const gdi::OwnedBitmap copy(kit::DuplicateBitmap(m_v.hBmpOrg));
        const gdi::HDC dc = gdi::GetDC(m_v.oBmp->hWnd());
        // Adding 360 keeps the hue argument positive over the slider's whole range: -180 goes in
        // as 180, 0 as 360 and 180 as 540.
        filter::SETFILTER(gdi::raw(dc), gdi::raw(copy.get()), nSat, nLig, nHue + 360);
        gdi::ReleaseDC(m_v.oBmp->hWnd(), dc);
        return pixelsOf(copy.get());
    }

    // Initialised before the constructor body runs, so the count is taken before buildWindow makes
    // anything.
    std::size_t m_liveAtStart = gdi::liveObjectCount();
    app::MainVariables m_v;
};

// Widget and expected rectangle are functions of the variables, because the rows are made when the
// suite is registered, before a fixture has built any window.
struct PieceCase {
    const char* piece;
    std::function<QWidget*(const app::MainVariables&)> widget;
    std::function<QRect(const app::MainVariables&)> geometry;
};
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.piece; }
class Layout : public AdjustWindowTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(Layout, EveryPieceWhereItBelongs)
{
    EXPECT_EQ(GetParam().widget(m_v)->geometry(), GetParam().geometry(m_v)) << GetParam().piece;
}
INSTANTIATE_TEST_SUITE_P(Pieces, Layout, ::testing::Values(
    PieceCase{"main window", [](const auto& v) { return v.oWnd; },
              [](const auto&) {
                  const QSize outer(401, 561);
                  return QRect(kit::centredOrigin(QGuiApplication::primaryScreen()->geometry(), outer), outer);
              }},
    PieceCase{"bar", [](const auto& v) { return v.oBar; },
              [](const auto& v) { return QRect(-1, -1, v.oWnd->width() + 2, 50); }},
    PieceCase{"File button", [](const auto& v) { return v.oBar->buttons().at(0); },
              [](const auto&) { return QRect(0, -1, 49, 50); }},
    PieceCase{"picture", [](const auto& v) { return v.oBmp; }, [](const auto&) { return QRect(0, 50, 300, 300); }},
    PieceCase{"hue", [](const auto& v) { return v.oSHue; }, [](const auto&) { return QRect(0, 360, 301, 31); }},
    PieceCase{"saturation", [](const auto& v) { return v.oSSat; }, [](const auto&) { return QRect(0, 400, 301, 31); }},
    PieceCase{"lightness", [](const auto& v) { return v.oSLig; }, [](const auto&) { return QRect(0, 440, 301, 31); }}));

TEST_F(AdjustWindowTest, WindowTitleControlListAndStartingValues)
{
    EXPECT_EQ(m_v.oWnd->windowTitle().toStdString(), "Filter HUE, Saturation and LIghtness");
    EXPECT_TRUE(m_v.oWnd->isHidden());
    EXPECT_EQ(m_v.oWnd->controls(), (std::vector<kit::Control*>{m_v.oBmp, m_v.oSHue, m_v.oSSat, m_v.oSLig}));
    // TWindow::Update repaints just the listed controls with lUpdate set, so it redraws the three
    // sliders and passes the picture by.
    EXPECT_FALSE(m_v.oBmp->lUpdate);
    for (const kit::TSlider* slider : {m_v.oSHue, m_v.oSSat, m_v.oSLig}) {
        EXPECT_TRUE(slider->lUpdate);
        // Both ranges are symmetrical about 0, so the same thumb position stands for 0 on all
        // three sliders.
        EXPECT_EQ(slider->thumbPos(), 151);
    }
    EXPECT_EQ(std::pair(m_v.oSHue->nMin, m_v.oSHue->nMax), std::pair(-180, 180));
    EXPECT_EQ(std::pair(m_v.oSSat->nMin, m_v.oSSat->nMax), std::pair(-100, 100));
    EXPECT_EQ(std::pair(m_v.oSLig->nMin, m_v.oSLig->nMax), std::pair(-100, 100));
    EXPECT_EQ(m_v.oBmp->hBitmap, gdi::HBITMAP::Null);
    EXPECT_EQ(m_v.hBmpOrg, gdi::HBITMAP::Null);
    EXPECT_EQ(m_v.cFile, "");
}

TEST_F(AdjustWindowTest, ColoursOnScreen)
{
    show();
    const QImage image = m_v.oWnd->grab().toImage();
    const QRgb background = rgbOf(gdi::GetSysColor(gdi::COLOR_WINDOW));
    EXPECT_EQ(image.pixel(200, 20), qRgb(128, 128, 128)) << "bar";
    EXPECT_EQ(image.pixel(10, 20), rgbOf(gdi::GetSysColor(gdi::COLOR_BTNFACE))) << "File button";
    // The bar is 50 high from y -1 and so ends at row 48; the picture starts at row 50, which
    // leaves row 49 to the window.
    EXPECT_EQ(image.pixel(200, 49), background) << "row between bar and picture";
    EXPECT_EQ(image.pixel(150, 150), background) << "empty picture control";
    EXPECT_EQ(image.pixel(350, 300), background) << "right of the controls";
}

TEST_F(AdjustWindowTest, CancelledFirstUseLeavesNoCopy)
{
    show();
    const std::size_t live = gdi::liveObjectCount();
    useFile("");
    EXPECT_EQ(m_v.cFile, "");
    EXPECT_EQ(m_v.hBmpOrg, gdi::HBITMAP::Null);
    EXPECT_EQ(m_v.oBmp->hBitmap, gdi::HBITMAP::Null);
    EXPECT_EQ(gdi::liveObjectCount(), live);
}

TEST_F(AdjustWindowTest, LoadMakesASeparateUntouchedCopyAndZeroesTheSliders)
{
    show();
    m_v.oSHue->setFocus();
    // Gives the load something to reset; without a non-zero hue the zero check below would pass
    // even if loading never touched the sliders.
    QTest::keyClick(m_v.oSHue, Qt::Key_Right);
    EXPECT_NE(m_v.nHue, 0);
    useFile(kPicture);
    EXPECT_EQ(m_v.cFile, kPicture);
    ASSERT_NE(m_v.oBmp->hBitmap, gdi::HBITMAP::Null);
    ASSERT_EQ(gdi::GetObjectType(gdi::raw(m_v.hBmpOrg)), gdi::OBJ_BITMAP);
    EXPECT_NE(m_v.hBmpOrg, m_v.oBmp->hBitmap);
    EXPECT_EQ(pixelsOf(m_v.hBmpOrg), pixelsOf(m_v.oBmp->hBitmap));
    EXPECT_EQ(std::tuple(m_v.nHue, m_v.nSat, m_v.nLig), std::tuple(0, 0, 0));
    EXPECT_EQ(m_v.oSHue->thumbPos(), 151);
    // Using "File" again replaces the copy; nothing piles up.
    const std::size_t live = gdi::liveObjectCount();
    const gdi::HBITMAP firstCopy = m_v.hBmpOrg;
    useFile(kPicture);
    // A type of 0 means the handle names no live object, so the first copy was deleted and not
    // just dropped.
    EXPECT_EQ(gdi::GetObjectType(gdi::raw(firstCopy)), 0U);
    EXPECT_EQ(gdi::liveObjectCount(), live);
}

TEST_F(AdjustWindowTest, SliderBeforeAnyPictureChangesNothing)
{
    show();
    const std::size_t live = gdi::liveObjectCount();
    m_v.oSLig->setFocus();
    QTest::keyClick(m_v.oSLig, Qt::Key_Left);
    EXPECT_EQ(m_v.oBmp->hBitmap, gdi::HBITMAP::Null);
    // nPaintCount counts the users of the control's device context, so 0 says every GetDC was
    // matched by a ReleaseDC, even with no picture to render.
    EXPECT_EQ(m_v.oBmp->nPaintCount, 0);
    EXPECT_EQ(gdi::liveObjectCount(), live);
}

// Each row: keys pressed on the sliders in turn; the picture must equal the
// untouched copy filtered once with the amounts that result.
struct RenderCase {
    const char* what;
    std::vector<std::pair<int, Qt::Key>> keys;   // slider 0 hue, 1 saturation, 2 lightness
};
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.what; }
class ReRender : public AdjustWindowTest, public ::testing::WithParamInterface<RenderCase> {};

// Filtering the shown bitmap again instead of the copy would pile up changes over the 20 presses
// of each key. Hue up and back shows it best: the thumb returns, but colours rounded at every step
// would not.
TEST_P(ReRender, PictureIsTheUntouchedCopyFilteredOnceWithTheCurrentAmounts)
{
    show();
    useFile(kPicture);
    const std::size_t live = gdi::liveObjectCount();
    const std::vector<std::uint32_t> untouched = pixelsOf(m_v.hBmpOrg);
    kit::TSlider* sliders[] = {m_v.oSHue, m_v.oSSat, m_v.oSLig};
    for (const auto& [index, key] : GetParam().keys) {
        sliders[index]->setFocus();
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(sliders[index], key);
    }
    // The amounts are three ints in the order saturation, lightness, hue, unlike the hue-first
    // order of the sliders; a swap would still compile.
    EXPECT_EQ(pixelsOf(m_v.oBmp->hBitmap), expected(m_v.nSat, m_v.nLig, m_v.nHue)) << GetParam().what;
    EXPECT_EQ(pixelsOf(m_v.hBmpOrg), untouched) << "the untouched copy stays untouched";
    EXPECT_EQ(gdi::liveObjectCount(), live) << "the old shown bitmap is gone";
    EXPECT_EQ(m_v.oBmp->nPaintCount, 0);
    EXPECT_EQ(m_v.oBmp->hDC, gdi::HDC::Null);
}
INSTANTIATE_TEST_SUITE_P(Keys, ReRender, ::testing::Values(
    RenderCase{"hue up", {{0, Qt::Key_Right}}},
    RenderCase{"hue up and back", {{0, Qt::Key_Right}, {0, Qt::Key_Left}}},
    RenderCase{"all three", {{0, Qt::Key_Left}, {1, Qt::Key_Right}, {2, Qt::Key_Down}}}));

TEST_F(AdjustWindowTest, ReRenderedPictureIsPainted)
{
    show();
    useFile(kPicture);
    m_v.oSLig->setFocus();
    for (int i = 0; i < 60; ++i)
        QTest::keyClick(m_v.oSLig, Qt::Key_Right);
    QApplication::processEvents();
    const std::vector<std::uint32_t> shown = pixelsOf(m_v.oBmp->hBitmap);
    const QImage image = m_v.oBmp->viewport()->grab().toImage();
    EXPECT_EQ(image.pixel(0, 0), shown.at(0) | 0xFF000000U);
    // Row 63, column 126 in rows of 127 pixels is index 63 * 127 + 126 = 8127 of the row-by-row
    // list; a wrong row length or a flipped image would show here.
    EXPECT_EQ(image.pixel(126, 63), shown.at(63 * 127 + 126) | 0xFF000000U);
}

TEST(Main, RunsUntilTheWindowIsClosedAndLeavesNoBitmapBehind)
{
    const std::size_t liveAtStart = gdi::liveObjectCount();
    bool closed = false;
    std::size_t liveWithPicture = 0;
    // Queued before MAIN is called and run once its message loop starts. The lambda may capture
    // locals by reference because MAIN returns only after the window is gone, while this scope is
    // still alive.
    QTimer::singleShot(0, [&] {
        kit::TWindow* window = kit::mainWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        apptest::DialogReport report;
        apptest::whenModalOpens([&report](QWidget* modal) {
            apptest::answerFileDialog(modal, apptest::Answer::Type, kPicture, report);
        });
        auto* bar = window->topBar();
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar->buttons().at(0), Qt::LeftButton, {}, QPoint(20, 20));
        // Read while the window is still open, because both bitmaps are gone by the time MAIN
        // returns.
        liveWithPicture = gdi::liveObjectCount();
        closed = window->close();
    });
    app::MAIN();
    EXPECT_TRUE(closed);
    EXPECT_EQ(liveWithPicture, liveAtStart + 2) << "the shown bitmap and the untouched copy";
    EXPECT_EQ(kit::mainWindow(), nullptr);
    EXPECT_EQ(gdi::liveObjectCount(), liveAtStart);
}

}   // namespace
