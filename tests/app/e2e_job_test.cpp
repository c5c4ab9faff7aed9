// SPDX-License-Identifier: MIT
// The tool's whole job on a virtual X server, driven from outside as a person would:
// "File", a typed path, a slider dragged and arrow keys, checked on screen to the byte.
#include "picture_support.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QString kTitle = QStringLiteral("Filter HUE, Saturation and LIghtness");
// The picture control's top-left corner in the window.
constexpr int kPictureX = 0;
constexpr int kPictureY = 50;

// A child process that is ended by its own PID on every road out of the test.
class Spawned {
public:
    Spawned(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            const QString& folder = {})
    {
        m_process.setProgram(program);
        m_process.setArguments(args);
        m_process.setProcessEnvironment(env);
        if (!folder.isEmpty())
            m_process.setWorkingDirectory(folder);
        m_process.start();
        m_process.waitForStarted(5000);
    }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    ~Spawned()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();   // SIGTERM to this PID only
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    [[nodiscard]] bool running() const { return m_process.state() == QProcess::Running; }

    // The first line it writes, within the time given.
    std::string firstLine(std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        while (!m_process.canReadLine() && Clock::now() < end && running())
            m_process.waitForReadyRead(100);
        return m_process.readLine().trimmed().toStdString();
    }

    // The exit code once it has ended normally within the time given.
    std::optional<int> exitCode(std::chrono::milliseconds limit)
    {
        if (!m_process.waitForFinished(static_cast<int>(limit.count())) ||
            m_process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return m_process.exitCode();
    }

private:
    QProcess m_process;
};

class JobEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(HSL_XVFB).empty() || std::string(HSL_XDOTOOL).empty()) {
            // Under CI every check runs: a missing program fails the test.
            if (std::getenv("CI") != nullptr)
                FAIL() << "Xvfb or xdotool is missing";
            GTEST_SKIP() << "Xvfb or xdotool is missing";
        }
        ASSERT_TRUE(m_dir.isValid());
        // -displayfd 1: the server picks a free display and writes its number to stdout.
        m_server = std::make_unique<Spawned>(
            QStringLiteral(HSL_XVFB),
            QStringList{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
            QProcessEnvironment::systemEnvironment());
        const std::string number = m_server->firstLine(10s);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
        m_display = QStringLiteral(":") + QString::fromStdString(number);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), m_display);
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // This process looks at the same screen as a second client.
        qputenv("DISPLAY", m_display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
        m_viewer = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    void TearDown() override
    {
        m_viewer.reset();   // before the server goes
    }

    // Runs xdotool to its end; its output, or nullopt when it failed.
    std::optional<std::string> xdotool(const QStringList& args, std::chrono::milliseconds limit = 10s)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_env);
        tool.start(QStringLiteral(HSL_XDOTOOL), args);
        if (!tool.waitForFinished(static_cast<int>(limit.count()))) {
            tool.kill();
            tool.waitForFinished(1000);
            return std::nullopt;
        }
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return tool.readAllStandardOutput().toStdString();
    }

    // The picture control's pixels on screen, once they are `want` (or when time is up).
    std::vector<std::uint32_t> pictureOnScreen(const QPoint& window, int width, int height,
                                               const std::vector<std::uint32_t>& want)
    {
        std::vector<std::uint32_t> seen;
        const auto end = Clock::now() + 5s;
        do {
            const QImage shot = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, window.x() + kPictureX, window.y() + kPictureY, width, height)
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
            seen.clear();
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
    std::unique_ptr<Spawned> m_server;
    QString m_display;
    QProcessEnvironment m_env;
    int m_argc = 1;
    char m_name[13] = "app_e2e_job";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_viewer;
};

// "key=value" lines of xdotool's --shell output.
int shellValue(const std::string& text, const std::string& key)
{
    const auto at = text.find(key + "=");
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + key.size() + 1));
}

TEST_F(JobEndToEnd, LoadsAPictureAndReRendersItOnSliderChanges)
{
    const apptest::Picture picture = apptest::patterned(64, 48, 7);
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("picture.bmp"));
    ASSERT_TRUE(apptest::writeFile(path.toStdString(), apptest::bmp24(picture)));

    Spawned program(QStringLiteral(HSL_PROGRAM), {}, m_env, m_dir.path());
    ASSERT_TRUE(program.running());
    const auto found = xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + kTitle + "$"}, 20s);
    ASSERT_TRUE(found.has_value()) << "no window";
    const QString id = QString::fromStdString(found->substr(0, found->find('\n')));
    const auto geometry = xdotool({"getwindowgeometry", "--shell", id});
    ASSERT_TRUE(geometry.has_value());
    const QPoint window(shellValue(*geometry, "X"), shellValue(*geometry, "Y"));

    // "File", then the path typed over the mask in the file box, then Enter.
    ASSERT_TRUE(xdotool({"mousemove", "--window", id, "20", "24", "click", "1"}));
    const auto dialog = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Select the file$"}, 10s);
    ASSERT_TRUE(dialog.has_value()) << "no dialog";
    const QString dialogId = QString::fromStdString(dialog->substr(0, dialog->find('\n')));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", dialogId}));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+a"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "5", path}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_EQ(pictureOnScreen(window, picture.width, picture.height, picture.rgb), picture.rgb)
        << "the file's picture, unadjusted, from the control's top-left corner";

    // Hue thumb dragged from 151 to 217 (90), two Right keys (92); lightness
    // track clicked at 80 (-53), one Left key (-54).
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
    ASSERT_TRUE(xdotool({"mousemove", "--window", id, "151", "375", "mousedown", "1", "mousemove", "--window", id,
                         "190", "377", "mousemove", "--window", id, "217", "375", "mouseup", "1"}));
    ASSERT_TRUE(xdotool({"key", "Right", "Right"}));
    const std::vector<std::uint32_t> hueOnly = apptest::filtered(picture.rgb, 0, 0, 92);
    EXPECT_EQ(pictureOnScreen(window, picture.width, picture.height, hueOnly), hueOnly);
    ASSERT_TRUE(xdotool({"mousemove", "--window", id, "80", "455", "click", "1"}));
    ASSERT_TRUE(xdotool({"key", "Left"}));
    const std::vector<std::uint32_t> both = apptest::filtered(picture.rgb, 0, -54, 92);
    EXPECT_EQ(pictureOnScreen(window, picture.width, picture.height, both), both)
        << "the untouched picture through the filter once, with hue 92 and lightness -54";

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "alt+F4"}));
    EXPECT_EQ(program.exitCode(10s), 0);
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("Error.log")))) << "no run-time error";
}

}   // namespace
