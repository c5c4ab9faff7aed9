// SPDX-License-Identifier: MIT
// The real program on a virtual X server: title, outer geometry, colours on screen and a user's close.
#include "process_harness.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::string kTitle = "Filter HUE, Saturation and LIghtness";

class EndToEnd : public e2e::ScreenTest {
protected:
    EndToEnd() : ScreenTest({"Xvfb", HSL_XVFB}, {"xdotool", HSL_XDOTOOL}, {{"xwininfo", HSL_XWININFO}}) {}
};

TEST_F(EndToEnd, WindowOpensCentredShowsItsColoursAndClosesWithExitCodeZero)
{
    // A file named on the command line must not be opened.
    e2e::Child program({.argv = {HSL_PROGRAM, std::string(HSL_TESTDATA_DIR) + "/bmpsuite/g/rgb24.bmp"},
                        .env = m_env,
                        .readErrors = true});
    ASSERT_TRUE(program.started());

    const std::optional<std::string> id = findWindow(kTitle, 20s);
    ASSERT_TRUE(id.has_value()) << "no window";

    const e2e::Output name = xdotool({"getwindowname", *id}, 5s);
    EXPECT_EQ(name.text, kTitle + "\n");

    const e2e::Output info = tool({"xwininfo", HSL_XWININFO}, {"-id", *id}, 5s);
    ASSERT_EQ(info.code, 0) << info.text;
    // No window manager runs, so the outer size is the window's own.
    const int x = e2e::numberAfter(info.text, "Absolute upper-left X:");
    const int y = e2e::numberAfter(info.text, "Absolute upper-left Y:");
    EXPECT_EQ(e2e::numberAfter(info.text, "Width:"), 401);
    EXPECT_EQ(e2e::numberAfter(info.text, "Height:"), 561);
    EXPECT_EQ(x, kScreenWidth / 2 - 401 / 2);
    EXPECT_EQ(y, kScreenHeight / 2 - 561 / 2);

    const QRgb grey = qRgb(128, 128, 128);
    QImage shot;
    for (int i = 0; i < 100; ++i) {
        shot = grab(QRect(x, y, 401, 561));
        if (!shot.isNull() && shot.pixel(200, 20) == grey)
            break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixel(200, 20), grey) << "the bar";
    EXPECT_EQ(shot.pixel(200, 48), qRgb(0, 0, 0)) << "the bar's bottom border";
    const QRgb background = shot.pixel(350, 200);   // right of every control
    EXPECT_EQ(shot.pixel(150, 150), background) << "the empty picture control";
    EXPECT_EQ(shot.pixel(10, 60), background) << "the empty picture control";

    EXPECT_EQ(xdotool({"windowfocus", "--sync", *id}, 5s).code, 0);
    EXPECT_EQ(xdotool({"key", "--clearmodifiers", "alt+F4"}, 5s).code, 0);
    EXPECT_EQ(program.exitCode(10s), 0);
    EXPECT_EQ(program.errors(1s), "") << "a normal run prints nothing";
}

}   // namespace
