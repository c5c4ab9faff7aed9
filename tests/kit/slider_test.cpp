// SPDX-License-Identifier: MIT
// The slider: its scale, its window, and exactly when it runs its change action.
#include "slider.h"

#include "error.h"
#include "window.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

using kit::TSlider;

// Rows print as their names when a case fails.
template <class Row>
    requires requires(const Row& row) { row.name; }
// The constraint limits this to row types with a name member. ScaleCase and PosCase have none and
// fall back to GoogleTest's own printing.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// ---- Scale -------------------------------------------------------------------

struct ScaleCase {
    // A thumb position on a slider with a client width of 301, and the value it stands for.
    int nMin, nMax, pos, value;
};
class SliderScaleTable : public ::testing::TestWithParam<ScaleCase> {};

// The thumb travels from 17 to 284, 267 pixels. Position 150 in -180..180 gives 133 * 360 / 267 =
// 179.3, rounded to 179, so the value is -1. Position 151 gives 180.7, rounded to 181, so the
// value is 1. No pixel stands for 0 in that range.
TEST_P(SliderScaleTable, PositionGivesValue)
{
    const auto [nMin, nMax, pos, value] = GetParam();
    EXPECT_EQ(kit::sliderValOf(pos, nMin, nMax, kit::sliderScale(301)), value) << nMin << ".." << nMax << " at " << pos;
}
INSTANTIATE_TEST_SUITE_P(Ranges, SliderScaleTable, ::testing::Values(
    ScaleCase{-180, 180, 17, -180}, ScaleCase{-180, 180, 150, -1}, ScaleCase{-180, 180, 151, 1},
    ScaleCase{-180, 180, 284, 180}, ScaleCase{-100, 100, 17, -100}, ScaleCase{-100, 100, 150, 0},
    ScaleCase{-100, 100, 151, 0}, ScaleCase{-100, 100, 284, 100}));

// The reverse direction, with the client width as a column because the travel depends on it. The
// position is 64 bits wide to match the arithmetic: the whole int range times 267 does not fit in
// an int.
struct PosCase {
    int clientWidth, nMin, nMax, value;
    std::int64_t pos;
};
class SliderPosTable : public ::testing::TestWithParam<PosCase> {};

// Value 90 in -180..180 at width 301 gives 270 * 267 / 360 = 200.25, rounded to 200, and 17 + 200
// = 217. At width 20 the margins leave no room for a track, so even the maximum stays at 17.
TEST_P(SliderPosTable, ValueGivesPosition)
{
    const auto [clientWidth, nMin, nMax, value, pos] = GetParam();
    EXPECT_EQ(kit::sliderPosOf(value, nMin, nMax, kit::sliderScale(clientWidth)), pos) << value;
}
INSTANTIATE_TEST_SUITE_P(Ranges, SliderPosTable, ::testing::Values(
    PosCase{301, -180, 180, 0, 151},   // 133.5 rounds up
    PosCase{301, -100, 100, 0, 151}, PosCase{301, -180, 180, -180, 17}, PosCase{301, -180, 180, 180, 284},
    PosCase{301, -180, 180, 90, 217}, PosCase{401, -180, 180, 0, 201},
    PosCase{301, 10, -10, 0, 151},   // reversed range: nMin still at the left
    PosCase{301, 5, 5, 5, 17},       // empty range: division by zero yields 0
    PosCase{301, INT_MIN, INT_MAX, INT_MAX, 284}, PosCase{20, -180, 180, 180, 17}));

// The sign of the result follows both operands, so 3 / -2 rounds to -2 just as -3 / 2 does. A zero
// divisor yields 0, which the empty slider range relies on.
TEST(SliderRound, HalvesGoAwayFromZero)
{
    EXPECT_EQ(kit::roundDiv(3, 2), 2);
    EXPECT_EQ(kit::roundDiv(-3, 2), -2);
    EXPECT_EQ(kit::roundDiv(3, -2), -2);
    EXPECT_EQ(kit::roundDiv(5, 4), 1);
    EXPECT_EQ(kit::roundDiv(-7, 4), -2);
    EXPECT_EQ(kit::roundDiv(7, 0), 0);
}

// Against the quotient rounded by std::round, which also takes halves away from
// zero: small numerators and ones as large as a slider's widest range times its longest track.
TEST(SliderRound, MatchesTheRoundedExactQuotient)
{
    // The widest int range is just under 2^32 and Qt limits a widget's side to 2^24 - 1, so their
    // product stays below 2^56. On x86-64 a long double has 64 significant bits and holds the
    // numerators around that value exactly.
    constexpr std::int64_t kLarge = std::int64_t{1} << 56;
    for (const std::int64_t base : {std::int64_t{0}, kLarge, -kLarge}) {
        for (std::int64_t n = base - 60; n <= base + 60; ++n) {
            // Divisors of both signs meet numerators of both signs, and the even ones produce
            // exact halves. Zero is part of the range and is handled before the reference
            // division.
            for (std::int64_t d = -9; d <= 9; ++d) {
                const auto want =
                    d == 0 ? 0 : static_cast<std::int64_t>(std::round(static_cast<long double>(n) / d));
                ASSERT_EQ(kit::roundDiv(n, d), want) << n << " / " << d;
            }
        }
    }
}

// ---- The control ---------------------------------------------------------------

constexpr QRgb kFore = 0xFF010203;
// Written as opaque 0xAARRGGBB, the form QImage::pixel returns. The tests hand the slider the same
// colours through gdi::RGB, channel by channel.
constexpr QRgb kBack = 0xFFF0E0D0;
constexpr QRgb kThumb = 0xFF808080;

// What a change action saw: the value handed to it and the variable at that moment.
struct ChangeRun {
    int passed;
    int variable;
};

// Gives each test a shown parent widget, a bound variable and a record of the change actions that
// ran. The count of live drawing objects is taken before the parent exists and compared after it
// is gone, so a slider that keeps such an object fails its test.
class SliderTest : public ::testing::Test {
protected:
    SliderTest()
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(500, 100);
        // Distinct parent colours, so that a slider made without colours of its own can be seen to
        // take them over.
        QPalette colours = m_host->palette();
        colours.setColor(QPalette::Window, QColor(10, 20, 30));
        colours.setColor(QPalette::WindowText, QColor(200, 100, 50));
        m_host->setPalette(colours);
        m_host->show();
    }
    void TearDown() override
    {
        // Destroying the parent deletes the sliders that are its children; the count is meaningful
        // only after that.
        m_host.reset();
        EXPECT_EQ(gdi::liveObjectCount(), m_liveAtStart);
    }

    // Fills in what a test leaves out and returns a slider owned by the parent widget. A zero top,
    // width or height counts as left out, so a test cannot ask for top 0 through this helper. The
    // range, the parent and pixel units are set here whatever the options say.
    TSlider* make(int nMin, int nMax, int start, TSlider::Options options = {})
    {
        m_variable = start;
        options.top = options.top == 0 ? 10 : options.top;
        options.width = options.width == 0 ? 300 : options.width;
        options.height = options.height == 0 ? 30 : options.height;
        options.lPixel = true;
        options.nMin = nMin;
        options.nMax = nMax;
        options.oWnd = m_host.get();
        if (!options.bSetGet) {
            // One function serves as reader and writer: an empty optional reads, a filled one
            // stores first. Testing for presence, not for the value, lets 0 be stored like any
            // other number.
            options.bSetGet = [this](std::optional<int> v) {
                if (v)
                    m_variable = *v;
                return m_variable;
            };
        }
        // Records the variable next to the value passed in, so a test can tell whether the
        // variable was stored before the action ran.
        if (!options.bChange)
            options.bChange = [this](int v) { m_runs.push_back({v, m_variable}); };
        return TSlider::New(options);
    }

    // Initialised before the constructor body creates the parent widget, so the parent's own
    // objects are not part of the baseline.
    const std::size_t m_liveAtStart = gdi::liveObjectCount();
    std::unique_ptr<QWidget> m_host;
    int m_variable = 0;
    std::vector<ChangeRun> m_runs;
};

TEST_F(SliderTest, WindowIsOnePixelLargerEachWay)
{
    const TSlider* slider = make(-180, 180, 0, {.top = 360, .left = 0, .width = 300, .height = 30});
    EXPECT_EQ(slider->geometry(), QRect(0, 360, 301, 31));
    // The track leaves 12 pixels free at both ends: 301 - 2 * 12 = 277. The thumb's centre stays 5
    // pixels inside the track, which gives its limits of 17 and 284.
    EXPECT_EQ(slider->scale().nCol, 12);
    EXPECT_EQ(slider->scale().nLong, 277);
    EXPECT_EQ(slider->thumbPos(), 151);
    EXPECT_EQ(slider->focusPolicy(), Qt::StrongFocus);
}

TEST_F(SliderTest, TextCellsScaleBeforeTheExtraPixel)
{
    // Without lPixel the numbers are text cells, 8 wide and 16 high: left 3 * 8 = 24, top 2 * 16 =
    // 32, width 10 * 8 + 1 = 81, height 16 + 1 = 17. Adding the pixel before scaling would give a
    // width of 88.
    const TSlider* slider = TSlider::New({.top = 2, .left = 3, .oWnd = m_host.get(), .width = 10, .height = 1});
    EXPECT_EQ(slider->geometry(), QRect(24, 32, 81, 17));
}

TEST_F(SliderTest, MadeWithoutParentJoinsTheLastWindowsControlList)
{
    // No parent is passed to the slider below, so it joins the window made last. This window has
    // to be created first.
    kit::TWindow* window = kit::TWindow::New({.bottom = 20, .right = 40, .cTitle = ""});
    TSlider* slider = TSlider::New({.width = 300, .height = 30, .lPixel = true, .lUpdate = true});
    EXPECT_EQ(slider->parentWidget(), window);
    const std::vector<kit::Control*> listed = window->controls();
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0], slider);
    EXPECT_TRUE(listed[0]->lUpdate);
    // The slider is a child of the window and goes with it; it must not be deleted separately.
    delete window;
}

// The width is the one asked for, and the client area is a pixel wider. The last two columns are
// the variable after construction and the thumb position.
struct BuildCase {
    const char* name;
    int nMin, nMax, start, width;
    int stored, thumb;
};
class SliderBuild : public SliderTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(SliderBuild, ClampsTheVariableAndPlacesTheThumb)
{
    const BuildCase& c = GetParam();
    const TSlider* slider = make(c.nMin, c.nMax, c.start, {.width = c.width});
    EXPECT_EQ(m_variable, c.stored);
    EXPECT_EQ(slider->thumbPos(), c.thumb);
    // Clamping writes to the variable but is not a change made by the user, so the action stays
    // silent.
    EXPECT_TRUE(m_runs.empty());
}
// A start of 50 in the reversed range 10..-10 is clamped to 10, the nearer end, which is nMin and
// so lies at 17. A width of 20 gives a client width of 21, less than the two margins of 12; the
// value 90 is kept, but the thumb cannot leave 17.
INSTANTIATE_TEST_SUITE_P(Cases, SliderBuild, ::testing::Values(
    BuildCase{"Hue", -180, 180, 0, 300, 0, 151}, BuildCase{"Saturation", -100, 100, 0, 300, 0, 151},
    BuildCase{"AboveRange", -180, 180, 500, 300, 180, 284}, BuildCase{"BelowRange", -180, 180, -500, 300, -180, 17},
    BuildCase{"ReversedRange", 10, -10, 50, 300, 10, 17}, BuildCase{"EmptyRange", 5, 5, 0, 300, 5, 17},
    BuildCase{"TooNarrowForATrack", -180, 180, 90, 20, 90, 17},
    BuildCase{"WholeIntRange", INT_MIN, INT_MAX, INT_MAX, 300, INT_MAX, 284}),
    [](const auto& row) { return std::string(row.param.name); });

// With no bSetGet the slider stores the value itself and starts at nMin, hence the thumb at 17. A
// click at 284, the far end of the travel, must report nMax.
TEST_F(SliderTest, WithoutBindingKeepsItsOwnValueFromTheMinimum)
{
    std::vector<int> seen;
    auto* slider = TSlider::New({.nMin = -100, .nMax = 100, .oWnd = m_host.get(),
                                 .bChange = [&](int v) { seen.push_back(v); }, .width = 300, .height = 30,
                                 .lPixel = true});
    EXPECT_EQ(slider->thumbPos(), 17);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(284, 15));
    EXPECT_EQ(seen, std::vector<int>{100});
}

// One row per way of handling the slider; hue range, variable starting at 0, thumb at 151.
struct EventCase {
    // The runs column counts change actions; thumb and variable are the state after the events.
    const char* name;
    int start;
    std::function<void(TSlider&)> drive;
    int runs;
    int thumb;
    int variable;
};
class SliderEvents : public SliderTest, public ::testing::WithParamInterface<EventCase> {};

// The default y of 15 is the middle row of a slider 31 pixels high, and so lies on both track and
// thumb.
void press(TSlider& s, int x, int y = 15) { QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(x, y)); }
void release(TSlider& s, int x, int y = 15) { QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(x, y)); }
void moveTo(TSlider& s, int x, int y = 15) { QTest::mouseMove(&s, QPoint(x, y)); }
void key(TSlider& s, Qt::Key k) { QTest::keyClick(&s, k); }
// The event is built by hand to set its last argument, the auto-repeat flag. sendEvent delivers it
// before returning, so an event on the stack is enough.
void repeatedKey(TSlider& s, Qt::Key k)
{
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&s, &event);
}

TEST_P(SliderEvents, RunsTheChangeActionOnReleasesAndArrowKeysOnly)
{
    const EventCase& c = GetParam();
    TSlider* slider = make(-180, 180, c.start);
    c.drive(*slider);
    EXPECT_EQ(static_cast<int>(m_runs.size()), c.runs);
    for (const ChangeRun& run : m_runs) {
        // An action may read the bound variable instead of its argument, so both have to agree by
        // the time it runs.
        EXPECT_EQ(run.passed, run.variable) << "the variable holds the value before the action runs";
    }
    if (!m_runs.empty()) {
        EXPECT_EQ(m_runs.back().passed, c.variable);
    }
    EXPECT_EQ(slider->thumbPos(), c.thumb);
    EXPECT_EQ(m_variable, c.variable);
    // Every row must end without a drag in progress, including those that press on the track and
    // never release.
    EXPECT_FALSE(slider->dragging());
}
// Releases read the value back from the thumb's pixel. A click at 40 gives 23 * 360 / 267 = 31, so
// -149. A click on the resting thumb turns 0 into 1, because 0 was rounded to pixel 151 and that
// pixel reads as 1. Grabbing the thumb at 156, 5 pixels off centre, and moving to 100 puts the
// centre at 95. A press beside the thumb moves it but starts no drag, and the variable waits for
// the release.
INSTANTIATE_TEST_SUITE_P(Cases, SliderEvents, ::testing::Values(
    EventCase{"ClickOnTrack", 0, [](TSlider& s) { press(s, 40); release(s, 40); }, 1, 40, -149},
    EventCase{"PressOnTrackMovesAtOnceRunsNothing", 0, [](TSlider& s) { press(s, 40); }, 0, 40, 0},
    EventCase{"ClickOnThumbMovesNothing", 0, [](TSlider& s) { press(s, 151); release(s, 151); }, 1, 151, 1},
    EventCase{"ClickOnThumbEdge", 0, [](TSlider& s) { press(s, 157, 25); release(s, 157, 25); }, 1, 151, 1},
    EventCase{"ClickJustPastThumb", 0, [](TSlider& s) { press(s, 158); release(s, 158); }, 1, 158, 10},
    EventCase{"DragEndsAtRelease", 0,
              [](TSlider& s) { press(s, 151); moveTo(s, 200); moveTo(s, 250); release(s, 250); }, 1, 250, 134},
    EventCase{"DragReleasedOutside", 0,
              [](TSlider& s) { press(s, 151); moveTo(s, 400, 60); release(s, 400, 60); }, 1, 284, 180},
    EventCase{"DragKeepsGrabOffset", 0,
              [](TSlider& s) { press(s, 156); moveTo(s, 100); release(s, 100); }, 1, 95, -75},
    EventCase{"ReleaseAfterPressElsewhere", 0, [](TSlider& s) { release(s, 40); }, 1, 151, 1},
    EventCase{"DoubleClickRunsTwice", 0,
              [](TSlider& s) {
                  // The sequence holds two releases and therefore two runs, both with the same
                  // value since the thumb is already at 40.
                  press(s, 40);
                  release(s, 40);
                  QTest::mouseDClick(&s, Qt::LeftButton, {}, QPoint(40, 15));
                  release(s, 40);
              },
              2, 40, -149},
    EventCase{"RightButtonRunsNothing", 0,
              [](TSlider& s) {
                  QTest::mouseClick(&s, Qt::RightButton, {}, QPoint(40, 15));
              },
              0, 151, 0},
    EventCase{"MoveWithoutDragMovesNothing", 0, [](TSlider& s) { press(s, 40); moveTo(s, 100); }, 0, 40, 0},
    EventCase{"Left", 0, [](TSlider& s) { key(s, Qt::Key_Left); }, 1, 150, -1},
    EventCase{"Up", 0, [](TSlider& s) { key(s, Qt::Key_Up); }, 1, 150, -1},
    EventCase{"Right", 0, [](TSlider& s) { key(s, Qt::Key_Right); }, 1, 152, 2},
    EventCase{"Down", 0, [](TSlider& s) { key(s, Qt::Key_Down); }, 1, 152, 2},
    EventCase{"AutoRepeatCountsEach", 0,
              [](TSlider& s) {
                  // Arrow keys move the thumb by one pixel, not by one unit. Three presses take it
                  // from 151 to 154, which reads as 137 * 360 / 267 = 184.7, rounded to 185, so 5.
                  // At either end the action still runs although nothing moves.
                  QTest::keyPress(&s, Qt::Key_Right);
                  repeatedKey(s, Qt::Key_Right);
                  repeatedKey(s, Qt::Key_Right);
              },
              3, 154, 5},
    EventCase{"LeftAtMinimum", -180, [](TSlider& s) { key(s, Qt::Key_Left); }, 1, 17, -180},
    EventCase{"UpAtMinimum", -180, [](TSlider& s) { key(s, Qt::Key_Up); }, 1, 17, -180},
    EventCase{"RightAtMaximum", 180, [](TSlider& s) { key(s, Qt::Key_Right); }, 1, 284, 180},
    EventCase{"DownAtMaximum", 180, [](TSlider& s) { key(s, Qt::Key_Down); }, 1, 284, 180},
    EventCase{"OtherKeysRunNothing", 0,
              [](TSlider& s) {
                  for (Qt::Key k : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_Space, Qt::Key_A, Qt::Key_Return})
                      key(s, k);
                  // Arrow keys act on the press, so a release by itself must run nothing.
                  QTest::keyRelease(&s, Qt::Key_Left);
              },
              0, 151, 0},
    EventCase{"SetRunsNothing", 0, [](TSlider& s) { s.Set(90); }, 0, 217, 90},
    EventCase{"SetOutsideRangeStoresItAndPinsTheThumb", 0, [](TSlider& s) { s.Set(500); }, 0, 284, 500},
    EventCase{"ResizeRebuildsRunsNothing", 0, [](TSlider& s) { s.resize(401, 31); }, 0, 201, 0},
    EventCase{"PaintRunsNothing", 0, [](TSlider& s) { (void)s.grab(); }, 0, 151, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// Through the window, as the platform delivers it: Qt's implicit grab sends the
// release to the slider although the pointer is over another part of the window.
TEST_F(SliderTest, DragReleasedElsewhereInTheWindowStillCounts)
{
    TSlider* slider = make(-180, 180, 0);
    // The events below go to the native window, which has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    QWindow* window = m_host->windowHandle();
    // Window coordinates: the slider starts at y 10, so y 25 is its middle row and x is unchanged.
    // The press hits the resting thumb and starts a drag.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(151, 25));
    QTest::mouseMove(window, QPoint(200, 25));
    // Beyond the slider's right end and below its bottom edge at the same time. The thumb is held
    // at 284, and the action still waits for the release.
    QTest::mouseMove(window, QPoint(450, 80));
    EXPECT_TRUE(m_runs.empty());
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(450, 80));
    ASSERT_EQ(m_runs.size(), 1U);
    EXPECT_EQ(m_runs[0].passed, 180);
    EXPECT_EQ(slider->thumbPos(), 284);
    EXPECT_TRUE(slider->hasFocus());
}

TEST_F(SliderTest, VerticalRunsDownFromTheMinimum)
{
    // With width and height swapped, positions are measured along y on the same 301-pixel scale,
    // so the numbers match the horizontal slider's. Up moves towards nMin at the top, from 40 to
    // 39.
    TSlider* slider = make(-180, 180, 0, {.lHorizontal = false, .width = 30, .height = 300,
                                          .nClrThumb = gdi::RGB(128, 128, 128)});
    EXPECT_EQ(slider->size(), QSize(31, 301));
    EXPECT_EQ(slider->thumbPos(), 151);
    EXPECT_EQ(slider->grab().toImage().pixel(15, 151), kThumb);
    press(*slider, 15, 40);
    release(*slider, 15, 40);
    key(*slider, Qt::Key_Up);
    ASSERT_EQ(m_runs.size(), 2U);
    EXPECT_EQ(m_runs[0].passed, -149);
    EXPECT_EQ(slider->thumbPos(), 39);
}

TEST_F(SliderTest, ResizeClampsTheVariableAgain)
{
    TSlider* slider = make(-100, 100, 0);
    // Changed behind the slider's back. Resizing reads the variable again and clamps it as
    // construction does, while a call to Set stores a value out of range as it is.
    m_variable = 250;
    slider->resize(201, 31);
    EXPECT_EQ(m_variable, 100);
    // A client width of 201 leaves a track of 201 - 24 = 177, so the thumb ends at 12 + 177 - 5 =
    // 184.
    EXPECT_EQ(slider->thumbPos(), 184);
    EXPECT_TRUE(m_runs.empty());
}

// The first press moves the thumb to 40 without dragging, so bPos stays silent. The second press
// lands on the thumb and starts a drag, and the move to 200 reports 183 * 360 / 267 = 246.7,
// rounded to 247, so 67. Both releases run bChange and neither runs bPos.
TEST_F(SliderTest, BPosRunsWhileDraggingOnly)
{
    std::vector<int> dragged;
    TSlider* slider = make(-180, 180, 0, {.bPos = [&](int v) { dragged.push_back(v); }});
    press(*slider, 40);
    release(*slider, 40);
    press(*slider, 40);
    moveTo(*slider, 200);
    release(*slider, 200);
    EXPECT_EQ(dragged, std::vector<int>{67});
    EXPECT_EQ(m_runs.size(), 2U);
}

TEST_F(SliderTest, ActionErrorStaysInsideTheKit)
{
    // This fixture does not change folders or reset the preset answer as ErrorTest does, so the
    // test does both itself.
    QTemporaryDir folder;   // the error handler writes its report into the current folder
    ASSERT_TRUE(folder.isValid());
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder.path());
    kit::testing::answerErrors(kit::ErrorAnswer::Default);
    TSlider* slider = make(-180, 180, 0, {.bChange = [](int) { throw std::runtime_error("boom"); }});
    // The key press reaches the action through Qt's event delivery, and an exception must not
    // travel back through it.
    EXPECT_NO_THROW(QTest::keyClick(slider, Qt::Key_Right));
    kit::testing::answerErrors(std::nullopt);
    QDir::setCurrent(before);
    // The value was stored before the action threw and stays: one key press to the right moves the
    // thumb to 152, which reads as 2.
    EXPECT_EQ(m_variable, 2);
}

// ---- Drawing ------------------------------------------------------------------

struct PixelCase {
    // A point in the slider's own coordinates and the colour expected there.
    const char* name;
    int x, y;
    QRgb colour;
};
class SliderPixels : public SliderTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(SliderPixels, DrawsTrackAndThumbInItsColours)
{
    const PixelCase& c = GetParam();
    TSlider* slider = make(-180, 180, 0, {.nClrFore = gdi::RGB(1, 2, 3), .nClrBack = gdi::RGB(0xF0, 0xE0, 0xD0),
                                          .nClrThumb = gdi::RGB(128, 128, 128)});
    // grab paints the widget into a picture, so nothing has to be visible on screen.
    const QImage picture = slider->grab().toImage();
    EXPECT_EQ(picture.size(), QSize(301, 31));
    EXPECT_EQ(picture.pixel(c.x, c.y), c.colour) << std::hex << picture.pixel(c.x, c.y);
}
// Rows come in pairs on either side of an edge. The track covers x 12 to 288, that is 277 pixels.
// The thumb at 151 is outlined in the foreground colour from x 146 to 157 with its top at y 5, and
// y 26 is already background.
INSTANTIATE_TEST_SUITE_P(Cases, SliderPixels, ::testing::Values(
    PixelCase{"Corner", 0, 0, kBack}, PixelCase{"FarCorner", 300, 30, kBack},
    PixelCase{"BeforeTrack", 11, 15, kBack}, PixelCase{"TrackStart", 12, 15, kFore},
    PixelCase{"TrackEnd", 288, 15, kFore}, PixelCase{"AfterTrack", 289, 15, kBack},
    PixelCase{"ThumbFace", 151, 15, kThumb}, PixelCase{"ThumbLeftEdge", 146, 15, kFore},
    PixelCase{"ThumbRightEdge", 157, 15, kFore}, PixelCase{"ThumbTop", 151, 5, kFore},
    PixelCase{"AboveThumb", 151, 4, kBack}, PixelCase{"BelowThumb", 151, 26, kBack}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SliderTest, DefaultColoursComeFromParentAndButtonFace)
{
    TSlider* slider = make(-180, 180, 0);
    const QImage picture = slider->grab().toImage();
    EXPECT_EQ(picture.pixel(0, 0), QColor(10, 20, 30).rgb());
    // The thumb's outline uses the foreground, which here comes from the parent's WindowText.
    EXPECT_EQ(picture.pixel(146, 15), QColor(200, 100, 50).rgb());
    const gdi::COLORREF face = gdi::GetSysColor(gdi::COLOR_BTNFACE);
    // COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the colour is rebuilt
    // channel by channel.
    EXPECT_EQ(picture.pixel(151, 15), qRgb(gdi::GetRValue(face), gdi::GetGValue(face), gdi::GetBValue(face)));
}

TEST_F(SliderTest, FocusIsMarked)
{
    TSlider* slider = make(-180, 180, 0, {.nClrFore = gdi::RGB(1, 2, 3), .nClrBack = gdi::RGB(0xF0, 0xE0, 0xD0)});
    EXPECT_EQ(slider->grab().toImage().pixel(1, 1), kBack);
    // A widget has the keyboard focus only while its window is active, so activation comes before
    // setFocus.
    m_host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    slider->setFocus();
    ASSERT_TRUE(slider->hasFocus());
    EXPECT_EQ(slider->grab().toImage().pixel(1, 1), kFore);
}

TEST_F(SliderTest, MarksStandAtEvenSteps)
{
    // Three marks split the travel of 267 into two steps of 133.5, and the middle one rounds up to
    // 17 + 134 = 151. Row 28 lies below the thumb, so the thumb resting at 17 cannot hide the
    // first mark.
    TSlider* slider = make(-180, 180, -180, {.nMarks = 3, .nClrFore = gdi::RGB(1, 2, 3),
                                              .nClrBack = gdi::RGB(0xF0, 0xE0, 0xD0)});
    const QImage picture = slider->grab().toImage();
    for (const int x : {17, 151, 284})
        EXPECT_EQ(picture.pixel(x, 28), kFore) << x;
    EXPECT_EQ(picture.pixel(150, 28), kBack);
}

TEST_F(SliderTest, ThumbIsRedrawnWhereItMoved)
{
    TSlider* slider = make(-180, 180, 0, {.nClrFore = gdi::RGB(1, 2, 3), .nClrBack = gdi::RGB(0xF0, 0xE0, 0xD0),
                                          .nClrThumb = gdi::RGB(128, 128, 128)});
    slider->Set(180);
    const QImage picture = slider->grab().toImage();
    EXPECT_EQ(picture.pixel(284, 15), kThumb);
    // This point was inside the thumb before the move. Row 10 is above the track line, so
    // background must show there once the thumb has gone.
    EXPECT_EQ(picture.pixel(151, 10), kBack);
}

}   // namespace
