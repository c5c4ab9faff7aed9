// SPDX-License-Identifier: MIT
// The real program on a virtual X server: title, outer geometry, colours on screen and a user's close.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
const std::string kTitle = "Filter HUE, Saturation and LIghtness";

// A child process that is stopped by its PID when the test lets go of it.
class Child {
public:
    Child() = default;
    // Descriptors not marked close-on-exec are inherited as they are.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int stdoutFd = -1,
          int stderrFd = -1)
    {
        // The inherited environment, with the variables given here replaced.
        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) { return x.starts_with(name); }))
                env.push_back(entry);
        }
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
        if (stderrFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)) {}
    Child& operator=(Child&& other) noexcept
    {
        stop();
        m_pid = std::exchange(other.m_pid, -1);
        return *this;
    }
    ~Child() { stop(); }

    [[nodiscard]] bool started() const noexcept { return m_pid > 0; }

    // The exit code, or nullopt when the process neither ended in time nor exited normally.
    std::optional<int> wait(std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        while (m_pid > 0) {
            int status = 0;
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
            }
            if (Clock::now() > end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        if (!wait(std::chrono::milliseconds(3000)) && m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// Reads what a pipe gives until it closes or the time is up.
std::string readAll(int fd, std::chrono::milliseconds limit, bool lineIsEnough = false)
{
    std::string text;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (lineIsEnough && text.find('\n') != std::string::npos)
            break;
    }
    return text;
}

struct Output {
    std::optional<int> code;
    std::string text;
};

// Runs a tool to its end within the time given.
Output run(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::chrono::milliseconds limit)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    Child child(argv, env, fds[1]);
    close(fds[1]);
    Output out;
    out.text = readAll(fds[0], limit);
    close(fds[0]);
    out.code = child.wait(limit);
    return out;
}

int field(const std::string& text, const std::string& name)
{
    const auto at = text.find(name);
    return at == std::string::npos ? -1000000 : std::atoi(text.c_str() + at + name.size());
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(HSL_XVFB).empty() || std::string(HSL_XDOTOOL).empty() || std::string(HSL_XWININFO).empty()) {
            // Under CI every check runs: a missing program fails the test.
            if (std::getenv("CI") != nullptr)
                FAIL() << "Xvfb, xdotool or xwininfo is missing";
            GTEST_SKIP() << "Xvfb, xdotool or xwininfo is missing";
        }
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::ostringstream screen;
        screen << kScreenWidth << 'x' << kScreenHeight << "x24";
        m_server = Child({HSL_XVFB, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen.str(), "-nolisten", "tcp"},
                         {});
        close(fds[1]);
        const std::string number = readAll(fds[0], std::chrono::milliseconds(10000), true);
        close(fds[0]);
        ASSERT_TRUE(m_server.started());
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
        std::ostringstream display;   // GCC 12 warns falsely (-Wrestrict) on ":" + text
        display << ':' << std::atoi(number.c_str());
        m_display = display.str();
        m_env = {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb"};
    }

    std::string m_display;
    std::vector<std::string> m_env;
    Child m_server;
};

TEST_F(EndToEnd, WindowOpensCentredShowsItsColoursAndClosesWithExitCodeZero)
{
    // A file named on the command line must not be opened.
    int errors[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    Child program({HSL_PROGRAM, std::string(HSL_TESTDATA_DIR) + "/bmpsuite/g/rgb24.bmp"}, m_env, -1, errors[1]);
    close(errors[1]);
    ASSERT_TRUE(program.started());

    const Output found = run({HSL_XDOTOOL, "search", "--sync", "--onlyvisible", "--name", "^" + kTitle + "$"}, m_env,
                             std::chrono::milliseconds(20000));
    ASSERT_EQ(found.code, 0) << found.text;
    const std::string id = found.text.substr(0, found.text.find('\n'));

    const Output name = run({HSL_XDOTOOL, "getwindowname", id}, m_env, std::chrono::milliseconds(5000));
    EXPECT_EQ(name.text, kTitle + "\n");

    const Output info = run({HSL_XWININFO, "-id", id}, m_env, std::chrono::milliseconds(5000));
    ASSERT_EQ(info.code, 0) << info.text;
    // No window manager runs, so the outer size is the window's own.
    const int x = field(info.text, "Absolute upper-left X:");
    const int y = field(info.text, "Absolute upper-left Y:");
    EXPECT_EQ(field(info.text, "Width:"), 401);
    EXPECT_EQ(field(info.text, "Height:"), 561);
    EXPECT_EQ(x, kScreenWidth / 2 - 401 / 2);
    EXPECT_EQ(y, kScreenHeight / 2 - 561 / 2);

    // Look at the screen from here, as a second client of the same display.
    qputenv("DISPLAY", m_display.c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir runtimeDir;   // Qt warns without a private runtime folder
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
        QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }
    int argc = 1;
    char name0[] = "app_e2e";
    char* argv[] = {name0, nullptr};
    QGuiApplication viewer(argc, argv);
    const QRgb grey = qRgb(128, 128, 128);
    QImage shot;
    for (int i = 0; i < 100; ++i) {
        shot = QGuiApplication::primaryScreen()->grabWindow(0, x, y, 401, 561).toImage();
        if (!shot.isNull() && shot.pixel(200, 20) == grey)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixel(200, 20), grey) << "the bar";
    EXPECT_EQ(shot.pixel(200, 48), qRgb(0, 0, 0)) << "the bar's bottom border";
    const QRgb background = shot.pixel(350, 200);   // right of every control
    EXPECT_EQ(shot.pixel(150, 150), background) << "the empty picture control";
    EXPECT_EQ(shot.pixel(10, 60), background) << "the empty picture control";

    const Output focus = run({HSL_XDOTOOL, "windowfocus", "--sync", id}, m_env, std::chrono::milliseconds(5000));
    EXPECT_EQ(focus.code, 0);
    const Output key = run({HSL_XDOTOOL, "key", "--clearmodifiers", "alt+F4"}, m_env, std::chrono::milliseconds(5000));
    EXPECT_EQ(key.code, 0);
    EXPECT_EQ(program.wait(std::chrono::milliseconds(10000)), 0);
    EXPECT_EQ(readAll(errors[0], std::chrono::milliseconds(1000)), "") << "a normal run prints nothing";
    close(errors[0]);
}

}   // namespace
