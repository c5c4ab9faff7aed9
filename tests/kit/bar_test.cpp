// SPDX-License-Identifier: MIT
// The kit's button bar and bar button: placement, look, refitting and the click rules.
#include "bar.h"
#include "window.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A kit window with one bar and one button is built for each test, and its geometry, drawn pixels,
// resizing and click handling are checked. The fixture binds the button's action to its own
// onClick, which counts the runs, so the click tests judge the result by that counter. The
// parameterised classes build on the same fixture and add only a row type. Pixel, resize and
// gesture tests show the window first, while the others work on it unshown.
QRgb rgbOf(gdi::COLORREF c) { return qRgb(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c)); }

class BarTest : public ::testing::Test {
protected:
    BarTest()
    {
        m_window.reset(kit::TWindow::New({.top = 0, .left = 0, .bottom = 35, .right = 50, .cTitle = "Bar"}));
        m_bar = kit::TBar::New({.oWnd = m_window.get(), .nBtnWidth = 48, .nBtnHeight = 48, .l3D = false,
                                .lGradient = false});
        m_button = kit::TBtnBmp::NewBar({.bAction = [this](kit::TBtnBmp& b) { onClick(b); }, .lGroup = false,
                                         .oBar = m_bar, .lAdjust = false, .lPressed = false,
                                         .cCaption = "File", .lTransparent = false});
    }
    // Kept out of the constructor because ASSERT_TRUE returns from the function it is in, which a
    // constructor does not allow.
    void show()
    {
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Runs as the button's action, so lProcessing must already be set here. With m_reenter it
    // clicks again from inside; if that click were not ignored, the two would call each other
    // without end.
    void onClick(kit::TBtnBmp& button)
    {
        ++m_clicks;
        EXPECT_EQ(&button, m_button);
        EXPECT_TRUE(button.lProcessing);
        if (m_reenter)
            button.Click();   // a click that comes while the action runs
    }

    // Owns the whole tree: the bar and the button are widgets inside this window and go with it,
    // so the raw pointers below are never deleted.
    std::unique_ptr<kit::TWindow> m_window;
    kit::TBar* m_bar = nullptr;
    kit::TBtnBmp* m_button = nullptr;
    int m_clicks = 0;
    bool m_reenter = false;
};

TEST_F(BarTest, BarAndButtonSitOnePixelOutsideTheirParents)
{
    // The bar is 48 high plus a border row above and below. Starting at -1 pushes its top, left
    // and right borders out of view, and only the bottom one shows, at row 48.
    EXPECT_EQ(m_bar->geometry(), QRect(-1, -1, m_window->width() + 2, 50));
    // The offset of 1 cancels the bar's -1, so positions in the client area equal positions in the
    // window.
    EXPECT_EQ(m_bar->client()->geometry(), QRect(1, 1, m_window->width(), 48));
    EXPECT_EQ(m_button->geometry(), QRect(0, -1, 49, 50));
    EXPECT_EQ(m_button->mapTo(m_window.get(), QPoint(0, 0)), QPoint(0, -1));
    EXPECT_EQ(m_window->topBar(), m_bar);
    EXPECT_EQ(m_bar->buttons(), std::vector<kit::TBtnBmp*>{m_button});
    EXPECT_TRUE(m_window->controls().empty()) << "the bar is not in the control list";
}

struct PixelCase {
    QPoint at;
    const char* what;
    int colour;   // -1 border, -2 bar grey, else a system colour index
};
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.what; }
// BarTest is already a test class, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class BarPixel : public BarTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(BarPixel, GreyStripWithBorderAndButtonFace)
{
    const auto [at, what, colour] = GetParam();
    show();
    const QImage image = m_window->grab().toImage();
    const QRgb expected = colour == -1 ? qRgb(0, 0, 0) : colour == -2 ? qRgb(128, 128, 128) : rgbOf(gdi::GetSysColor(colour));
    EXPECT_EQ(image.pixel(at), expected) << what;
}
// The button covers columns 0 to 48, so x = 49 is the first column of bare bar. Rows 0 to 47 are
// bar or button face, row 48 is the border and row 49 is already the window.
INSTANTIATE_TEST_SUITE_P(Client, BarPixel, ::testing::Values(
    PixelCase{{49, 0}, "bar, first row", -2},
    PixelCase{{200, 20}, "bar", -2},
    PixelCase{{400, 47}, "bar, last column", -2},
    PixelCase{{200, 48}, "bar's bottom border", -1},
    PixelCase{{200, 49}, "window background below the bar", gdi::COLOR_WINDOW},
    PixelCase{{0, 10}, "button's left border", -1},
    PixelCase{{48, 10}, "button's right border", -1},
    PixelCase{{3, 0}, "button face, top row", gdi::COLOR_BTNFACE},
    PixelCase{{3, 47}, "button face, bottom row", gdi::COLOR_BTNFACE},
    PixelCase{{10, 48}, "button's bottom border over the bar's", -1}));

struct SizeCase {
    QSize client;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.client.width() << "x" << c.client.height(); }
class BarResize : public BarTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BarResize, BarFollowsTheWidthAndNothingElseMoves)
{
    // A plain widget right below the bar, at row 50; it has to keep its place and size when the
    // bar is refitted. The window owns it as its parent.
    auto* other = new QWidget(m_window.get());
    other->setGeometry(0, 50, 300, 300);
    show();
    m_window->resize(GetParam().client);
    EXPECT_EQ(m_bar->geometry(), QRect(-1, -1, GetParam().client.width() + 2, 50));
    EXPECT_EQ(m_button->geometry(), QRect(0, -1, 49, 50));
    EXPECT_EQ(other->geometry(), QRect(0, 50, 300, 300));
}
// The bar is always two pixels wider than the client area: a width of 401 gives 403. The sizes
// cover both growing and shrinking.
INSTANTIATE_TEST_SUITE_P(Sizes, BarResize, ::testing::Values(
    SizeCase{{800, 700}}, SizeCase{{100, 60}}, SizeCase{{401, 561}}));

enum class Gesture : std::uint8_t { ReleaseInside, ReleaseOutside, Space, Enter, Return, OtherKey, RightButton };
struct ClickCase {
    Gesture gesture;
    int clicks;
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << "gesture " << int(c.gesture); }
class ButtonClick : public BarTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ButtonClick, ActionRunsOnceForAClickOrKeyRelease)
{
    show();
    switch (GetParam().gesture) {
    case Gesture::ReleaseInside:
        QTest::mousePress(m_button, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_TRUE(m_button->hasFocus());
        EXPECT_EQ(m_clicks, 0) << "the press alone runs nothing";
        // Still inside the 49 x 50 button though not where the press was, so the action runs. The
        // release at x = 120 in the next case is past the right edge and runs nothing.
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, QPoint(30, 25));
        break;
    case Gesture::ReleaseOutside:
        QTest::mousePress(m_button, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, QPoint(120, 25));
        break;
    case Gesture::Space:
    case Gesture::Enter:
    case Gesture::Return:
    case Gesture::OtherKey: {
        const Qt::Key key = GetParam().gesture == Gesture::Space   ? Qt::Key_Space
                            : GetParam().gesture == Gesture::Enter ? Qt::Key_Enter
                            : GetParam().gesture == Gesture::Return ? Qt::Key_Return
                                                                     : Qt::Key_A;
        // The keys are tried without a mouse press, so the button is given the focus here.
        m_button->setFocus();
        QTest::keyPress(m_button, key);
        EXPECT_EQ(m_clicks, 0) << "the key-down alone runs nothing";
        QTest::keyRelease(m_button, key);
        break;
    }
    case Gesture::RightButton:
        QTest::mouseClick(m_button, Qt::RightButton, {}, QPoint(20, 20));
        break;
    }
    EXPECT_EQ(m_clicks, GetParam().clicks);
    // The flag must be down again after every gesture, or the next click would be ignored.
    EXPECT_FALSE(m_button->lProcessing);
}
INSTANTIATE_TEST_SUITE_P(Gestures, ButtonClick, ::testing::Values(
    ClickCase{Gesture::ReleaseInside, 1}, ClickCase{Gesture::ReleaseOutside, 0}, ClickCase{Gesture::Space, 1},
    ClickCase{Gesture::Enter, 1}, ClickCase{Gesture::Return, 1}, ClickCase{Gesture::OtherKey, 0},
    ClickCase{Gesture::RightButton, 0}));

TEST_F(BarTest, ClickWhileTheActionRunsIsIgnored)
{
    // The first Click runs the action, and the nested one from onClick is dropped, so the count is
    // 1. Setting lProcessing by hand then shows that the flag alone blocks a click.
    m_reenter = true;
    m_button->Click();
    EXPECT_EQ(m_clicks, 1);
    m_button->lProcessing = true;
    m_button->Click();
    EXPECT_EQ(m_clicks, 1);
}

TEST_F(BarTest, FalseEnablingConditionRunsNothing)
{
    int asked = 0;
    // False on the first call and true from the second on. The final count of 2 shows that the
    // condition is asked once for each click and not remembered.
    m_button->bWhen = [&] { return ++asked > 1; };
    m_button->Click();
    EXPECT_EQ(m_clicks, 0);
    m_button->Click();
    EXPECT_EQ(m_clicks, 1);
    EXPECT_EQ(asked, 2);
}

TEST_F(BarTest, SecondButtonFollowsTheFirst)
{
    auto* second = kit::TBtnBmp::NewBar({.oBar = m_bar, .cCaption = "Two"});
    // The first button covers columns 0 to 48, so the second starts at 49 with no gap or overlap.
    EXPECT_EQ(second->geometry(), QRect(49, -1, 49, 50));
    EXPECT_EQ(m_bar->buttons(), (std::vector<kit::TBtnBmp*>{m_button, second}));
}

}   // namespace
