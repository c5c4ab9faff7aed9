// SPDX-License-Identifier: MIT
// The harness of the tests that run the real program: child processes (the
// program, a virtual X server, the X tools), each ended by its own PID on every
// road out of a test, and a fixture that gives a test a screen of its own.
#pragma once

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a child is started with.
struct Launch {
    std::vector<std::string> argv;     // argv[0] is the program's path
    // "NAME=value" replaces the inherited variable, "NAME" alone removes it; a
    // name given both ways is set.
    std::vector<std::string> env{};
    std::string folder{};              // its current folder; empty: this process's
    bool readOutput = false;           // standard output into a pipe that this side reads
    bool readErrors = false;           // standard error likewise
};

// How a child ended.
struct Ending {
    bool ended = false;              // false: still running when the time was up
    std::optional<int> exitCode;     // set when it exited
    int signal = 0;                  // the signal that ended it; 0 for none
};

namespace detail {

// The inherited environment with the changes made.
inline std::vector<std::string> environment(const std::vector<std::string>& changes)
{
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const bool changed = std::any_of(changes.begin(), changes.end(),
                                         [&](const std::string& c) { return nameOf(c) == nameOf(entry); });
        if (!changed)
            env.push_back(entry);
    }
    for (const std::string& c : changes) {
        if (c.find('=') != std::string::npos)
            env.push_back(c);
    }
    return env;
}

}   // namespace detail

class Child {
public:
    explicit Child(const Launch& launch)
    {
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        const bool piped = (!launch.readOutput || pipe2(out, O_CLOEXEC) == 0) &&
                           (!launch.readErrors || pipe2(err, O_CLOEXEC) == 0);
        std::vector<std::string> env = detail::environment(launch.env);
        std::vector<char*> args;
        for (const std::string& a : launch.argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The pipes' ends are close-on-exec; the copies made here are not.
        if (launch.readOutput)
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (launch.readErrors)
            posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        if (!launch.folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, launch.folder.c_str());
        if (!piped || args.size() < 2 ||
            posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (const int fd : {out[1], err[1]}) {
            if (fd >= 0)
                close(fd);
        }
        m_out.fd = out[0];
        m_err.fd = err[0];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        stop();
        for (const int fd : {m_out.fd, m_err.fd}) {
            if (fd >= 0)
                close(fd);
        }
    }

    [[nodiscard]] bool started() const noexcept { return m_pid > 0; }

    // The next line on standard output without its line break; "" when none came in time.
    std::string line(std::chrono::milliseconds limit)
    {
        read(m_out, limit, true);
        const auto end = m_out.text.find('\n');
        std::string first = m_out.text.substr(0, end);
        m_out.text.erase(0, end == std::string::npos ? end : end + 1);
        return first;
    }

    // What standard output, or standard error, gives until it closes or the time is up.
    std::string output(std::chrono::milliseconds limit) { return drain(m_out, limit); }
    std::string errors(std::chrono::milliseconds limit) { return drain(m_err, limit); }

    Ending wait(std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        while (m_pid > 0) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_ending.ended = true;
                if (WIFEXITED(status))
                    m_ending.exitCode = WEXITSTATUS(status);
                if (WIFSIGNALED(status))
                    m_ending.signal = WTERMSIG(status);
                break;
            }
            if (Clock::now() > end)
                break;
            std::this_thread::sleep_for(20ms);
        }
        return m_ending;
    }

    // The exit code, or nullopt when it neither ended in time nor exited normally.
    std::optional<int> exitCode(std::chrono::milliseconds limit) { return wait(limit).exitCode; }

    // SIGTERM to this PID, SIGKILL when that has not ended it within 3 s.
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        if (!wait(3s).ended && m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    struct Stream {
        int fd = -1;
        std::string text;   // read and not yet handed out
    };

    static void read(Stream& stream, std::chrono::milliseconds limit, bool lineIsEnough)
    {
        const auto end = Clock::now() + limit;
        while (stream.fd >= 0 && Clock::now() < end) {
            if (lineIsEnough && stream.text.find('\n') != std::string::npos)
                return;
            pollfd p{stream.fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(stream.fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(stream.fd);
                stream.fd = -1;
                return;
            }
            stream.text.append(buffer, static_cast<std::size_t>(n));
        }
    }

    static std::string drain(Stream& stream, std::chrono::milliseconds limit)
    {
        read(stream, limit, false);
        return std::exchange(stream.text, {});
    }

    pid_t m_pid = -1;
    Ending m_ending;
    Stream m_out;
    Stream m_err;
};

// A tool run to its end.
struct Output {
    std::optional<int> code;   // the exit code of a normal exit
    std::string text;          // its standard output
    [[nodiscard]] bool ok() const noexcept { return code == 0; }
};

inline Output run(Launch launch, std::chrono::milliseconds limit)
{
    launch.readOutput = true;
    Child child(launch);
    Output out;
    out.text = child.output(limit);
    out.code = child.exitCode(limit);
    return out;
}

// The whole number that follows `label` in a tool's report; -1000000 when there is none.
inline int numberAfter(const std::string& text, const std::string& label)
{
    const auto at = text.find(label);
    return at == std::string::npos ? -1000000 : std::atoi(text.c_str() + at + label.size());
}

// A program that a test needs, and where the build found it ("" for nowhere).
struct Tool {
    const char* name;
    const char* path;
};

// A virtual X server of 1024 x 768 pixels for the test alone, with this process
// as a second client that looks at its screen.
class ScreenTest : public ::testing::Test {
protected:
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;

    ScreenTest(Tool xvfb, Tool xdotool, std::vector<Tool> others = {})
        : m_xvfb(xvfb), m_xdotool(xdotool), m_others(std::move(others))
    {
    }

    // Derived fixtures return at once when this has skipped or failed the test.
    void SetUp() override
    {
        std::vector<Tool> needed = m_others;
        needed.insert(needed.begin(), {m_xvfb, m_xdotool});
        std::string missing;
        for (const Tool& tool : needed) {
            if (std::string(tool.path).empty())
                missing += std::string(missing.empty() ? "" : ", ") + tool.name;
        }
        if (!missing.empty()) {
            // Under CI every check runs: a missing program fails the test.
            if (std::getenv("CI") != nullptr)
                FAIL() << "missing: " << missing;
            GTEST_SKIP() << "missing: " << missing;
        }
        // -displayfd: the server picks a free display and writes its number there.
        m_server = std::make_unique<Child>(Launch{.argv = {m_xvfb.path, "-displayfd", "1", "-screen", "0",
                                                           std::to_string(kScreenWidth) + "x" +
                                                               std::to_string(kScreenHeight) + "x24",
                                                           "-nolisten", "tcp"},
                                                  .readOutput = true});
        ASSERT_TRUE(m_server->started());
        const std::string number = m_server->line(10s);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
        m_display = std::string(":").append(std::to_string(std::atoi(number.c_str())));   // GCC 12 warns falsely (-Wrestrict) on ":" + text
        m_env = {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb"};
        // Without a runtime folder of its own, the program makes one; the viewer's is not for it.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            m_env.emplace_back("XDG_RUNTIME_DIR");

        qputenv("DISPLAY", m_display.c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Qt warns without a private runtime folder.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && m_viewerRuntime.isValid()) {
            QFile::setPermissions(m_viewerRuntime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", m_viewerRuntime.path().toLocal8Bit());
        }
        m_viewer = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }

    void TearDown() override
    {
        m_viewer.reset();   // before the server goes
    }

    // Runs a tool on this screen to its end.
    Output tool(const Tool& which, std::vector<std::string> args, std::chrono::milliseconds limit = 10s) const
    {
        args.insert(args.begin(), which.path);
        return run(Launch{.argv = std::move(args), .env = m_env}, limit);
    }
    Output xdotool(std::vector<std::string> args, std::chrono::milliseconds limit = 10s) const
    {
        return tool(m_xdotool, std::move(args), limit);
    }

    // The id of the visible window titled exactly `title`, once there is one.
    std::optional<std::string> findWindow(const std::string& title, std::chrono::milliseconds limit) const
    {
        const Output found = xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, limit);
        if (!found.ok() || found.text.empty())
            return std::nullopt;
        return found.text.substr(0, found.text.find('\n'));
    }

    // What the screen shows in `area`.
    static QImage grab(const QRect& area)
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    std::string m_display;
    std::vector<std::string> m_env;   // what a child needs to use this screen

private:
    Tool m_xvfb;
    Tool m_xdotool;
    std::vector<Tool> m_others;
    std::unique_ptr<Child> m_server;
    QTemporaryDir m_viewerRuntime;
    int m_argc = 1;
    char m_name[8] = "viewer";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_viewer;
};

}   // namespace e2e
