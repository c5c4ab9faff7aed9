// SPDX-License-Identifier: MIT
// The tool's whole job on a virtual X server, driven from outside as a person would:
// "File", a typed path, a slider dragged and arrow keys, checked on screen to the byte.
#include "picture_support.h"
#include "process_harness.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using e2e::Clock;

const std::string kTitle = "Filter HUE, Saturation and LIghtness";
// The picture control's top-left corner in the window.
constexpr int kPictureX = 0;
constexpr int kPictureY = 50;

class JobEndToEnd : public e2e::ScreenTest {
protected:
    JobEndToEnd() : ScreenTest({"Xvfb", HSL_XVFB}, {"xdotool", HSL_XDOTOOL}) {}

    void SetUp() override
    {
        ScreenTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function only, so it
        // has to be asked about here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        // XDG_RUNTIME_DIR is expected to be accessible to its owner alone (mode 0700), and Qt
        // warns about a folder that is not. It goes into m_env before the program is started with
        // it.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env.push_back("XDG_RUNTIME_DIR=" + m_dir.path().toStdString());
    }

    [[nodiscard]] std::string inDir(const char* name) const { return QDir(m_dir.path()).filePath(name).toStdString(); }

    // The picture control's pixels on screen, once they are `want` (or when time is up).
    static std::vector<std::uint32_t> pictureOnScreen(const QPoint& window, int width, int height,
                                                      const std::vector<std::uint32_t>& want)
    {
        std::vector<std::uint32_t> seen;
        // The program paints in its own process at its own pace, so the screen is grabbed about
        // every 50 ms for up to five seconds. On a timeout the last pixels seen are returned, and
        // the caller's comparison then shows how they differ.
        const auto end = Clock::now() + 5s;
        do {
            const QImage shot = grab(QRect(window.x() + kPictureX, window.y() + kPictureY, width, height));
            seen.clear();
            // The alpha byte is masked off because the wanted values are 0x00RRGGBB. A null grab
            // has no rows, leaves the list empty and counts as one more miss.
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    seen.push_back(shot.pixel(x, y) & 0x00FFFFFFU);
            if (seen == want)
                break;
            std::this_thread::sleep_for(50ms);
        } while (Clock::now() < end);
        return seen;
    }

    QTemporaryDir m_dir;
};

TEST_F(JobEndToEnd, LoadsAPictureAndReRendersItOnSliderChanges)
{
    const apptest::Picture picture = apptest::patterned(64, 48, 7);
    const std::string path = inDir("picture.bmp");
    ASSERT_TRUE(apptest::writeFile(path, apptest::bmp24(picture)));

    e2e::Child program({.argv = {HSL_PROGRAM}, .env = m_env, .folder = m_dir.path().toStdString()});
    ASSERT_TRUE(program.started());
    const std::optional<std::string> found = findWindow(kTitle, 20s);
    ASSERT_TRUE(found.has_value()) << "no window";
    const std::string& id = *found;
    const e2e::Output geometry = xdotool({"getwindowgeometry", "--shell", id});
    ASSERT_TRUE(geometry.ok());
    // Clicks are given relative to the window but grab() works in screen coordinates, so the
    // window's origin is needed to find the picture.
    const QPoint window(e2e::numberAfter(geometry.text, "X="), e2e::numberAfter(geometry.text, "Y="));

    // "File", then the path typed over the mask in the file box, then Enter.
    ASSERT_TRUE(xdotool({"mousemove", "--window", id, "20", "24", "click", "1"}).ok());
    const std::optional<std::string> dialog = findWindow("Select the file", 10s);
    ASSERT_TRUE(dialog.has_value()) << "no dialog";
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", *dialog}).ok());
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+a"}).ok());
    ASSERT_TRUE(xdotool({"type", "--delay", "5", path}).ok());
    ASSERT_TRUE(xdotool({"key", "Return"}).ok());
    EXPECT_EQ(pictureOnScreen(window, picture.width, picture.height, picture.rgb), picture.rgb)
        << "the file's picture, unadjusted, from the control's top-left corner";

    // Hue thumb dragged from 151 to 217 (90), two Right keys (92); lightness
    // track clicked at 80 (-53), one Left key (-54).
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}).ok());
    // Row 375 is the middle of the hue slider, which covers 360 to 390. The 66 pixels from 151 to
    // 217 make 90 of the range's 360 units, so a full range spans 264 pixels.
    ASSERT_TRUE(xdotool({"mousemove", "--window", id, "151", "375", "mousedown", "1", "mousemove", "--window", id,
                         "190", "377", "mousemove", "--window", id, "217", "375", "mouseup", "1"})
                    .ok());
    ASSERT_TRUE(xdotool({"key", "Right", "Right"}).ok());
    const std::vector<std::uint32_t> hueOnly = apptest::filtered(picture.rgb, 0, 0, 92);
    EXPECT_EQ(pictureOnScreen(window, picture.width, picture.height, hueOnly), hueOnly);
    // Row 455 is the middle of the lightness slider. The click puts the thumb 71 pixels left of
    // 151; at 264 pixels for 200 units that is 53.8, cut to 53. The slider also takes the focus,
    // which is why the Left key reaches it.
    ASSERT_TRUE(xdotool({"mousemove", "--window", id, "80", "455", "click", "1"}).ok());
    ASSERT_TRUE(xdotool({"key", "Left"}).ok());
    const std::vector<std::uint32_t> both = apptest::filtered(picture.rgb, 0, -54, 92);
    EXPECT_EQ(pictureOnScreen(window, picture.width, picture.height, both), both)
        << "the untouched picture through the filter once, with hue 92 and lightness -54";

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}).ok());
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "alt+F4"}).ok());
    EXPECT_EQ(program.exitCode(10s), 0);
    // The program was started with m_dir as its folder, so a log written to its current folder
    // would be found there.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(inDir("Error.log")))) << "no run-time error";
}

}   // namespace
