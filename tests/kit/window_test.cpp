// SPDX-License-Identifier: MIT
// The kit's top-level window: size, look, control list, device context, closing and centring.
#include "center.h"
#include "error.h"
#include "window.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const char* const kTitle = "Filter HUE, Saturation and LIghtness";

// COLORREF carries no alpha; qRgb sets it to 255, the value an opaque picture pixel has, so the
// two compare directly.
QRgb rgbOf(gdi::COLORREF c) { return qRgb(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c)); }

// A control that counts its paints.
class CountingControl : public QWidget, public kit::Control {
public:
    // The parent owns the control, but being a child does not put it in the window's list; a test
    // calls addControl for that. Each y used below keeps the controls apart, so repainting one
    // does not touch another.
    CountingControl(QWidget* parent, bool update, int y) : QWidget(parent)
    {
        lUpdate = update;
        setGeometry(0, y, 50, 20);
    }
    QWidget* widget() noexcept override { return this; }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// m_window owns the window under test. A test that lets the window close and delete itself must
// release it first, or the unique_ptr would delete it a second time.
class WindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The window and its children must be gone before the count is compared with the one taken
        // at the start.
        m_window.reset();
        EXPECT_EQ(gdi::liveObjectCount(), m_liveAtStart);
    }
    kit::TWindow* make(const kit::TWindow::Options& options)
    {
        // The caller gets a plain pointer that is valid only until the next make or TearDown.
        m_window.reset(kit::TWindow::New(options));
        return m_window.get();
    }
    // 50 columns of 8 and 35 rows of 16, one pixel added each way, give the 401 by 561 that later
    // tests expect.
    kit::TWindow* makeMain() { return make({.top = 0, .left = 0, .bottom = 35, .right = 50, .cTitle = kTitle}); }
    void show()
    {
        m_window->show();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    std::size_t m_liveAtStart = gdi::liveObjectCount();
    std::unique_ptr<kit::TWindow> m_window;
};

struct RectCase {
    kit::TWindow::Options options;
    QRect outer;
};
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.outer.width() << "x" << c.outer.height(); }
class WindowRect : public WindowTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(WindowRect, OuterRectangleIncludesBothEdges)
{
    const auto& [options, outer] = GetParam();
    kit::TWindow* window = make(options);
    EXPECT_EQ(window->frameGeometry(), outer);
    EXPECT_TRUE(window->isHidden());
}
// In cells, columns count 8 pixels and rows 16, plus one pixel: columns 2 to 12 give 10 * 8 + 1 =
// 81, rows 1 to 10 give 9 * 16 + 1 = 145. In pixels both edges belong to the window, so 7 to 306
// is 300 wide.
INSTANTIATE_TEST_SUITE_P(Cells, WindowRect, ::testing::Values(
    RectCase{{.top = 0, .left = 0, .bottom = 35, .right = 50}, QRect(0, 0, 401, 561)},
    RectCase{{.top = 1, .left = 2, .bottom = 10, .right = 12}, QRect(16, 16, 81, 145)},
    RectCase{{.top = 5, .left = 7, .bottom = 104, .right = 306, .lPixel = true}, QRect(7, 5, 300, 100)}));

TEST_F(WindowTest, MainWindowHasCaptionBoxesTitleAndBecomesDefaultParent)
{
    kit::TWindow* window = makeMain();
    const Qt::WindowFlags flags = window->windowFlags();
    for (const Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(flags.testFlag(hint)) << hint;
    EXPECT_EQ(window->windowTitle().toStdString(), kTitle);
    EXPECT_EQ(kit::defaultParent(), window);
    // The handle must lead back to the same widget.
    EXPECT_EQ(kit::widgetOf(window->hWnd()), window);
}

TEST_F(WindowTest, WithoutCaptionNoSystemMenuOrBoxes)
{
    const Qt::WindowFlags flags = make({.bottom = 10, .right = 10, .lCaption = false})->windowFlags();
    for (const Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint})
        EXPECT_FALSE(flags.testFlag(hint)) << hint;
}

TEST_F(WindowTest, BackgroundIsTheSystemWindowColour)
{
    makeMain();
    show();
    const QImage image = m_window->grab().toImage();
    // The first pixel, one inside and the last of 401 by 561. The outer size includes the frame,
    // so the last one exists only where the platform's frame takes no space.
    for (const QPoint p : {QPoint(0, 0), QPoint(200, 300), QPoint(400, 560)})
        EXPECT_EQ(image.pixel(p), rgbOf(gdi::GetSysColor(gdi::COLOR_WINDOW))) << p.x() << "," << p.y();
    EXPECT_EQ(m_window->palette().color(QPalette::WindowText).rgb(), rgbOf(gdi::GetSysColor(gdi::COLOR_WINDOWTEXT)));
}

TEST_F(WindowTest, UpdateRepaintsOnlyListedControlsWithLUpdate)
{
    kit::TWindow* window = makeMain();
    auto* listedOn = new CountingControl(window, true, 0);
    auto* listedOff = new CountingControl(window, false, 100);
    // The other two each miss one condition: listedOff is in the list with lUpdate off, and this
    // one has lUpdate set but is not added.
    auto* unlisted = new CountingControl(window, true, 200);
    window->addControl(listedOn);
    window->addControl(listedOff);
    show();
    // Paints caused by showing the window must be finished before the counters are cleared, or
    // they would be counted as the update's.
    QApplication::processEvents();
    listedOn->paints = listedOff->paints = unlisted->paints = 0;
    window->Update();
    QApplication::processEvents();
    EXPECT_EQ(listedOn->paints, 1);
    EXPECT_EQ(listedOff->paints, 0);
    EXPECT_EQ(unlisted->paints, 0);
    EXPECT_EQ(window->controls(), (std::vector<kit::Control*>{listedOn, listedOff}));
}

TEST_F(WindowTest, ControlGoneFromTheWindowDropsOutOfTheList)
{
    kit::TWindow* window = makeMain();
    auto* control = new CountingControl(window, true, 0);
    window->addControl(control);
    // The test makes no removal call, so the list itself has to drop the control; otherwise Update
    // would reach a deleted object.
    delete control;
    window->Update();
    EXPECT_TRUE(window->controls().empty());
}

// One row: a sequence of GetDC (+) and ReleaseDC (-) calls and the count after it.
struct DcCase {
    const char* calls;
    int count;
};
void PrintTo(const DcCase& c, std::ostream* os) { *os << '"' << c.calls << '"'; }
class DeviceContextCount : public WindowTest, public ::testing::WithParamInterface<DcCase> {};

TEST_P(DeviceContextCount, SharedContextIsGivenBackByTheLastUser)
{
    const auto [calls, count] = GetParam();
    kit::TWindow* window = makeMain();
    gdi::HDC first = gdi::HDC::Null;
    for (const char* c = calls; *c != '\0'; ++c) {
        if (*c == '+') {
            const gdi::HDC dc = window->GetDC();
            EXPECT_NE(dc, gdi::HDC::Null);
            if (first == gdi::HDC::Null)
                first = dc;
            EXPECT_EQ(dc, first) << "one context while it is in use";
        } else {
            window->ReleaseDC();
        }
        // With no user left the context is given back, and the next GetDC may return a different
        // handle, so the comparison starts afresh.
        if (window->nPaintCount == 0)
            first = gdi::HDC::Null;
    }
    EXPECT_EQ(window->nPaintCount, count) << calls;
    EXPECT_EQ(window->hDC == gdi::HDC::Null, count == 0) << calls;
    // Sequences such as "++" end with the context still in use. It is given back here so that
    // TearDown finds the starting object count.
    while (window->nPaintCount > 0)
        window->ReleaseDC();
}
// A release with nothing held leaves the count at 0 and not at -1; otherwise "+--+" would end at 0
// instead of 1.
INSTANTIATE_TEST_SUITE_P(Sequences, DeviceContextCount, ::testing::Values(
    DcCase{"", 0}, DcCase{"+", 1}, DcCase{"+-", 0}, DcCase{"++", 2}, DcCase{"++-", 1},
    DcCase{"++--", 0}, DcCase{"-", 0}, DcCase{"+--+", 1}, DcCase{"+-+-", 0}));

TEST_F(WindowTest, CloseNeverAsksAndDestroysTheWindowAndItsControls)
{
    kit::TWindow* window = makeMain();
    QPointer<QWidget> control = new CountingControl(window, true, 0);
    // The window deletes itself after closing, so the fixture gives up ownership; the QPointer
    // turns null when that happens.
    QPointer<QWidget> alive = m_window.release();
    window->show();
    EXPECT_TRUE(window->close());
    // The deletion is deferred, and with no event loop running it has to be flushed by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(control.isNull());
}

TEST_F(WindowTest, AltF4Closes)
{
    kit::TWindow* window = makeMain();
    QPointer<QWidget> alive = m_window.release();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(WindowTest, ActivateShowsRunsTheLoopAndReturnsOnceTheWindowIsGone)
{
    kit::TWindow* window = makeMain();
    QPointer<QWidget> alive = m_window.release();
    bool visible = false;
    bool running = false;
    QSize outer;
    // The timer fires once Activate runs the loop, and its close is what lets Activate return. The
    // captured references stay valid because Activate blocks until then.
    QTimer::singleShot(0, window, [&] {
        visible = window->isVisible() && !window->isMinimized() && !window->isMaximized();
        outer = window->frameGeometry().size();
        running = kit::messageLoopRunning();
        window->close();
    });
    window->Activate();
    EXPECT_TRUE(visible);
    EXPECT_EQ(outer, QSize(401, 561)) << "frame included";
    EXPECT_TRUE(running);
    EXPECT_FALSE(kit::messageLoopRunning());
    // Nothing is flushed here, unlike in the close tests: Activate itself must return only after
    // the deferred deletion.
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(kit::mainWindow(), nullptr);
}

struct CentreCase {
    QRect screen;
    QSize window;
    QPoint origin;
};
void PrintTo(const CentreCase& c, std::ostream* os) { *os << c.screen.width() << "x" << c.screen.height(); }
class CentredOrigin : public ::testing::TestWithParam<CentreCase> {};

TEST_P(CentredOrigin, HalvesDropTheirRemainderAndNothingIsClamped)
{
    const auto [screen, window, origin] = GetParam();
    EXPECT_EQ(kit::centredOrigin(screen, window), origin);
}
// Screen and window are halved separately: 1024 / 2 - 401 / 2 = 512 - 200 = 312, where half the
// difference of 623 would give 311. The screen's own origin is added, so -1280 + 640 - 200 = -840.
// A window taller than the screen starts above it: 240 - 280 = -40.
INSTANTIATE_TEST_SUITE_P(Screens, CentredOrigin, ::testing::Values(
    CentreCase{QRect(0, 0, 1024, 768), QSize(401, 561), QPoint(312, 104)},
    CentreCase{QRect(0, 0, 800, 600), QSize(401, 561), QPoint(200, 20)},
    CentreCase{QRect(0, 0, 640, 480), QSize(401, 561), QPoint(120, -40)},
    CentreCase{QRect(100, 50, 1001, 701), QSize(401, 561), QPoint(400, 120)},
    CentreCase{QRect(-1280, 0, 1280, 1024), QSize(401, 561), QPoint(-840, 232)}));

TEST_F(WindowTest, WndCenterMovesTheWindowOverThePrimaryScreen)
{
    kit::TWindow* window = makeMain();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(kit::WNDCENTER(window->hWnd()));
    // The screen depends on the machine, so the expected place is computed from it; the outer size
    // must stay unchanged by the move.
    EXPECT_EQ(window->frameGeometry(), QRect(kit::centredOrigin(screen, QSize(401, 561)), QSize(401, 561)));
    EXPECT_FALSE(kit::WNDCENTER(gdi::HWND::Null));
}

}   // namespace
