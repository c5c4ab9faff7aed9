// SPDX-License-Identifier: MIT
// Re-rendering on slider changes, driven with real mouse and key events on the real sliders:
// the picture shown is always the untouched copy through the filter once with the current amounts.
#include "window_support.h"

#include "bar.h"
#include "picture.h"
#include "slider.h"
#include "window.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using apptest::Answer;

const apptest::Picture kPicture = apptest::patterned(37, 23, 5);

// The control's view as painted now, compared with `pixels` seen from `offset`.
void expectPainted(kit::TBitmap* control, const std::vector<std::uint32_t>& pixels, int width, int height,
                   QPoint offset = {})
{
    const QImage view = apptest::onScreen(control->viewport());
    ASSERT_EQ(view.size(), control->viewport()->size());
    const int shownWidth = std::min(width - offset.x(), view.width());
    const int shownHeight = std::min(height - offset.y(), view.height());
    int wrong = 0;
    for (int y = 0; y < shownHeight; ++y) {
        for (int x = 0; x < shownWidth; ++x) {
            const std::uint32_t want =
                pixels[static_cast<std::size_t>((y + offset.y()) * width + x + offset.x())] | 0xFF000000U;
            wrong += view.pixel(x, y) != want ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels painted otherwise than the bitmap holds";
}

class ReRenderTest : public apptest::AppWindowTest {
protected:
    void SetUp() override
    {
        AppWindowTest::SetUp();
        writeBmp("picture.bmp", apptest::bmp24(kPicture));
    }
    // Loads the picture and forgets the change actions run so far.
    void loadPicture()
    {
        load("picture.bmp");
        ASSERT_EQ(untouched().rgb, kPicture.rgb);
        m_changes = 0;
    }
    [[nodiscard]] std::tuple<int, int, int> amounts() const { return {m_v.nHue, m_v.nSat, m_v.nLig}; }
    // Right after a re-render: a fresh bitmap shown, two picture-sized bitmaps, no device context held.
    void expectReRendered(gdi::HBITMAP before)
    {
        EXPECT_EQ(gdi::GetObjectType(gdi::raw(before)), 0U) << "the bitmap shown before is deleted";
        EXPECT_EQ(shown().rgb, expectedNow());
        EXPECT_EQ(bitmapsAlive(), 2U) << "the untouched copy and the bitmap shown";
        EXPECT_EQ(m_v.oBmp->nPaintCount, 0);
        EXPECT_EQ(m_v.oBmp->hDC, gdi::HDC::Null);
    }
};

// One thing the user does to a slider.
struct Step {
    enum Kind { Drag, DragOut, PressOnWindow, PressOnPicture, Click, Key, Set } kind;
    int slider;    // 0 hue, 1 saturation, 2 lightness
    int value;     // x along the slider, a key, or the value Set
    int times = 1;
};

struct RoadCase {
    const char* name;
    std::vector<Step> steps;
    int runs;                          // change actions run
    std::tuple<int, int, int> amounts; // hue, saturation, lightness afterwards
    friend void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }
};

class ReRenderRoad : public ReRenderTest, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(ReRenderRoad, ShowsTheUntouchedCopyFilteredOnceWithTheCurrentAmounts)
{
    loadPicture();
    const gdi::HBITMAP loaded = m_v.oBmp->hBitmap;
    const gdi::HBITMAP copy = m_v.hBmpOrg;
    for (const Step& step : GetParam().steps) {
        kit::TSlider* slider = sliders().at(static_cast<std::size_t>(step.slider));
        switch (step.kind) {
        case Step::Drag:
            drag(slider, step.value);
            break;
        case Step::DragOut:
            // Let go well below the slider, still at the same x.
            press(slider, slider->thumbPos());
            moveTo(onSlider(slider, step.value));
            moveTo(onSlider(slider, step.value) + QPoint(0, 130));
            releaseAt(onSlider(slider, step.value) + QPoint(0, 130));
            break;
        case Step::PressOnWindow:
        case Step::PressOnPicture:
            // Pressed right of every control or on the picture, let go over the slider.
            QTest::mousePress(m_v.oWnd->windowHandle(), Qt::LeftButton, {},
                              step.kind == Step::PressOnWindow ? QPoint(350, 200) : QPoint(100, 150));
            moveTo(onSlider(slider, step.value));
            releaseAt(onSlider(slider, step.value));
            break;
        case Step::Click:
            click(slider, step.value);
            break;
        case Step::Key:
            keys(slider, step.value, step.times);
            break;
        case Step::Set:
            slider->Set(step.value);
            break;
        }
    }
    EXPECT_EQ(m_changes, GetParam().runs);
    EXPECT_EQ(amounts(), GetParam().amounts);
    EXPECT_EQ(m_v.hBmpOrg, copy);
    EXPECT_EQ(untouched().rgb, kPicture.rgb) << "the untouched copy stays untouched";
    if (GetParam().runs == 0) {
        EXPECT_EQ(m_v.oBmp->hBitmap, loaded);
        EXPECT_EQ(shown().rgb, kPicture.rgb);
    } else {
        expectReRendered(loaded);
    }
    expectPainted(m_v.oBmp, shown().rgb, kPicture.width, kPicture.height);
}

// Positions: hue 217 is 90, 173 is 30, 151 is 1 and 150 is -1 (no position is 0);
// saturation and lightness 151 is 0, 217 is 50, 124 is -20, 30 is -90.
INSTANTIATE_TEST_SUITE_P(Events, ReRenderRoad, ::testing::Values(
    RoadCase{"ReleaseThatMovedNothing", {{Step::Click, 1, 151}}, 1, {0, 0, 0}},
    RoadCase{"DragHueTo90", {{Step::Drag, 0, 217}}, 1, {90, 0, 0}},
    RoadCase{"DragReleasedOutsideTheSlider", {{Step::DragOut, 0, 250}}, 1, {134, 0, 0}},
    RoadCase{"Hue90AndBack", {{Step::Drag, 0, 217}, {Step::Drag, 0, 151}}, 2, {1, 0, 0}},
    RoadCase{"SaturationThereAndBackToZero", {{Step::Drag, 1, 260}, {Step::Drag, 1, 151}}, 2, {0, 0, 0}},
    RoadCase{"OthersAsLastStored", {{Step::Drag, 0, 173}, {Step::Drag, 1, 217}, {Step::Drag, 2, 124}}, 3,
             {30, 50, -20}},
    RoadCase{"ReleaseOverTheSliderAfterAPressOnTheWindow", {{Step::PressOnWindow, 1, 200}}, 1, {0, 0, 0}},
    RoadCase{"ReleaseOverTheSliderAfterAPressOnThePicture", {{Step::PressOnPicture, 2, 20}}, 1, {0, 0, 0}},
    RoadCase{"ClickOnTheTrack", {{Step::Click, 2, 30}}, 1, {0, 0, -90}},
    RoadCase{"ArrowsAtTheMinimum", {{Step::Drag, 0, 5}, {Step::Key, 0, Qt::Key_Left}, {Step::Key, 0, Qt::Key_Up}},
             3, {-180, 0, 0}},
    RoadCase{"ArrowsAtTheMaximum",
             {{Step::Drag, 2, 299}, {Step::Key, 2, Qt::Key_Right}, {Step::Key, 2, Qt::Key_Down}}, 3, {0, 0, 100}},
    RoadCase{"ArrowSteps", {{Step::Key, 0, Qt::Key_Up}, {Step::Key, 1, Qt::Key_Right, 5}}, 6, {-1, 4, 0}},
    RoadCase{"SetRunsNothing", {{Step::Set, 0, 50}}, 0, {50, 0, 0}},
    RoadCase{"SetValueUsedByTheNextChange", {{Step::Set, 0, 50}, {Step::Key, 2, Qt::Key_Right}}, 1, {50, 0, 1}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReRenderTest, NothingRunsWhileTheThumbIsDragged)
{
    loadPicture();
    const gdi::HBITMAP loaded = m_v.oBmp->hBitmap;
    press(m_v.oSHue, 151);
    for (const int x : {170, 230, 280, 120}) {
        moveTo(onSlider(m_v.oSHue, x));
        EXPECT_EQ(m_v.oSHue->thumbPos(), x);
    }
    moveTo(QPoint(380, 540));   // off the slider, the thumb follows along the track
    EXPECT_EQ(m_v.oSHue->thumbPos(), 284);
    EXPECT_EQ(m_changes, 0);
    EXPECT_EQ(m_v.nHue, 0);
    EXPECT_EQ(m_v.oBmp->hBitmap, loaded);
    releaseAt(QPoint(380, 540));
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(m_v.nHue, 180);
    expectReRendered(loaded);
}

TEST_F(ReRenderTest, SliderUsedBeforeAnyPictureChangesNothing)
{
    const std::size_t live = gdi::liveObjectCount();
    click(m_v.oSHue, 40);
    drag(m_v.oSSat, 200);
    keys(m_v.oSLig, Qt::Key_Left, 2);
    EXPECT_EQ(m_changes, 4) << "the actions run and return at once";
    EXPECT_EQ(m_v.oBmp->hBitmap, gdi::HBITMAP::Null);
    EXPECT_EQ(m_v.hBmpOrg, gdi::HBITMAP::Null);
    EXPECT_EQ(m_v.oBmp->nPaintCount, 0);
    EXPECT_EQ(gdi::liveObjectCount(), live);
    const QImage view = m_v.oBmp->viewport()->grab().toImage();
    EXPECT_EQ(view.pixel(0, 0), m_v.oBmp->palette().color(QPalette::Window).rgb());
}

// A cancelled dialog makes the picture as shown, adjustments included, the new untouched copy.
TEST_F(ReRenderTest, ChangeAfterACancelBuildsOnTheAdjustedPicture)
{
    loadPicture();
    drag(m_v.oSHue, 217);
    const std::vector<std::uint32_t> adjusted = shown().rgb;
    ASSERT_NE(adjusted, kPicture.rgb);
    useFile(Answer::Escape);
    EXPECT_EQ(untouched().rgb, adjusted);
    EXPECT_EQ(amounts(), std::tuple(0, 0, 0));
    keys(m_v.oSSat, Qt::Key_Right);
    EXPECT_EQ(amounts(), std::tuple(0, 1, 0));
    EXPECT_EQ(shown().rgb, apptest::filtered(adjusted, 1, 0, 0));
}

TEST_F(ReRenderTest, ScrolledPictureKeepsItsScrollPositionUntilTheNextLoad)
{
    const apptest::Picture big = apptest::patterned(420, 380, 6);
    writeBmp("big.bmp", apptest::bmp24(big));
    load("big.bmp");
    scrollPicture({70, 40});
    ASSERT_EQ(scrollPosition(), QPoint(70, 40));
    const gdi::HBITMAP loaded = m_v.oBmp->hBitmap;
    keys(m_v.oSLig, Qt::Key_Right, 3);
    drag(m_v.oSHue, 100);
    EXPECT_EQ(scrollPosition(), QPoint(70, 40));
    expectReRendered(loaded);
    expectPainted(m_v.oBmp, shown().rgb, big.width, big.height, QPoint(70, 40));
    load("big.bmp");
    EXPECT_EQ(scrollPosition(), QPoint(0, 0));
    EXPECT_EQ(shown().rgb, big.rgb);
    expectPainted(m_v.oBmp, big.rgb, big.width, big.height);
}

TEST_F(ReRenderTest, DuplicateThatCannotBeMadeShowsTheFileAgainOnTheNextPaint)
{
    loadPicture();
    keys(m_v.oSSat, Qt::Key_Right);
    const gdi::HBITMAP adjustedShown = m_v.oBmp->hBitmap;
    {
        // Straight to the slider, so that no paint, and no read of the file
        // that a paint asks for, runs before the limit is lifted.
        const apptest::BitmapByteLimit tooSmall(100);   // the picture needs 37 x 23 x 4 bytes
        QTest::keyClick(m_v.oSSat, Qt::Key_Right);
    }
    EXPECT_EQ(m_changes, 2);
    EXPECT_EQ(gdi::GetObjectType(gdi::raw(adjustedShown)), 0U);
    EXPECT_EQ(m_v.oBmp->hBitmap, gdi::HBITMAP::Null);
    EXPECT_EQ(m_v.oBmp->nPaintCount, 0);
    EXPECT_EQ(bitmapsAlive(), 1U) << "only the untouched copy";

    m_v.oBmp->viewport()->repaint();
    QApplication::processEvents();
    ASSERT_NE(m_v.oBmp->hBitmap, gdi::HBITMAP::Null) << "the file is read again";
    EXPECT_EQ(shown().rgb, kPicture.rgb) << "unadjusted";
    EXPECT_EQ(bitmapsAlive(), 2U);
    EXPECT_EQ(amounts(), std::tuple(0, 2, 0));
    EXPECT_EQ(m_changes, 2) << "the read is no re-render";

    const gdi::HBITMAP reread = m_v.oBmp->hBitmap;
    keys(m_v.oSLig, Qt::Key_Left);
    expectReRendered(reread);
}

// The real start function: once its window has been closed, none of the tool's objects is alive.
TEST(MainRun, ClosingTheWindowLeavesNoneOfTheToolsObjectsAlive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("picture.bmp")).toStdString();
    ASSERT_TRUE(apptest::writeFile(path, apptest::bmp24(kPicture)));
    const std::size_t liveAtStart = gdi::liveObjectCount();
    const std::size_t bitmapsAtStart = gdi::liveObjectCount(gdi::OBJ_BITMAP);
    std::size_t bitmapsWhileOpen = 0;
    std::vector<std::uint32_t> shownWhileOpen;
    // Should a step fail, the window still closes and MAIN returns.
    QTimer::singleShot(20000, [] {
        if (kit::TWindow* window = kit::mainWindow())
            window->close();
    });
    QTimer::singleShot(0, [&] {
        kit::TWindow* window = kit::mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        apptest::DialogReport report;
        const QPointer<QTimer> watcher = apptest::whenModalOpens(
            [&](QWidget* modal) { apptest::answerFileDialog(modal, Answer::Type, path, report); });
        QTest::mouseClick(window->topBar()->buttons().at(0), Qt::LeftButton, {}, QPoint(20, 20));
        delete watcher.data();
        // The kit's classes carry no meta-object, so Qt's own lookup cannot tell them apart.
        kit::TSlider* hue = nullptr;
        kit::TBitmap* picture = nullptr;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (auto* slider = dynamic_cast<kit::TSlider*>(child); slider != nullptr && slider->y() == 360)
                hue = slider;
            if (auto* control = dynamic_cast<kit::TBitmap*>(child))
                picture = control;
        }
        ASSERT_NE(hue, nullptr);
        ASSERT_NE(picture, nullptr);
        hue->setFocus();
        QTest::keyClick(window->windowHandle(), Qt::Key_Right);
        bitmapsWhileOpen = gdi::liveObjectCount(gdi::OBJ_BITMAP);
        shownWhileOpen = gdi::readPixels(picture->hBitmap).rgb;
        window->close();
    });
    app::MAIN();
    EXPECT_EQ(shownWhileOpen, apptest::filtered(kPicture.rgb, 0, 0, 2)) << "hue 152 is 2";
    EXPECT_EQ(bitmapsWhileOpen - bitmapsAtStart, 2U) << "the untouched copy and the bitmap shown";
    EXPECT_EQ(gdi::liveObjectCount(), liveAtStart);
}

}   // namespace
