// SPDX-License-Identifier: MIT
// The real program started where no display can be opened: one line on
// standard error, exit code 1, no signal, nothing left behind.
#include "process_harness.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

using namespace std::chrono_literals;

const std::string kHint = "to try it on a virtual X server: bash scripts/install-deps.sh && "
                          "xvfb-run -s '-screen 0 1024x768x24' bash scripts/run.sh";

// Whether something accepts a connection at a local socket, as an X server on display n would.
bool answers(const sockaddr* address, socklen_t length, int family)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = connect(fd, address, length) == 0;
    close(fd);
    return connected;
}

bool serverOn(int n)
{
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    sockaddr_un file{};
    file.sun_family = AF_UNIX;
    std::memcpy(file.sun_path, path.c_str(), path.size() + 1);
    // The same name in the abstract namespace, where the X library looks first.
    sockaddr_un abstract{};
    abstract.sun_family = AF_UNIX;
    std::memcpy(abstract.sun_path + 1, path.data(), path.size());
    sockaddr_in tcp{};
    tcp.sin_family = AF_INET;
    tcp.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
    tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return answers(reinterpret_cast<const sockaddr*>(&file), sizeof file, AF_UNIX) ||
           answers(reinterpret_cast<const sockaddr*>(&abstract),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size()), AF_UNIX) ||
           answers(reinterpret_cast<const sockaddr*>(&tcp), sizeof tcp, AF_INET);
}

// A display that names no running server: numbers far above those a virtual
// server picks for itself, the first that nothing answers on.
std::string silentDisplay()
{
    for (int n = 7177; n < 7277; ++n) {
        if (!serverOn(n))
            return std::string(":").append(std::to_string(n));
    }
    return {};
}

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> env;   // besides the display-free environment every row gets
    bool silentServer;              // DISPLAY names a display without a server
    const char* cause;              // what the line says of DISPLAY; "" for the silent one
    bool runtimeFolderGiven = false;   // XDG_RUNTIME_DIR names a folder, as in a desktop session
    friend void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, OneLineOnStandardErrorAndExitCodeOne)
{
    const NoDisplayCase& c = GetParam();
    QTemporaryDir folder;   // its current folder, and where its temporary files go
    ASSERT_TRUE(folder.isValid());
    // The platform Qt picks by itself, no runtime folder given, no other window system.
    std::vector<std::string> env = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR",
                                    "TMPDIR=" + folder.path().toStdString()};
    env.insert(env.end(), c.env.begin(), c.env.end());
    QTemporaryDir runtimeFolder;
    ASSERT_TRUE(runtimeFolder.isValid());
    if (c.runtimeFolderGiven)
        env.push_back("XDG_RUNTIME_DIR=" + runtimeFolder.path().toStdString());
    std::string cause = c.cause;
    if (c.silentServer) {
        const std::string display = silentDisplay();
        ASSERT_FALSE(display.empty()) << "every display tried has a server";
        env.push_back("DISPLAY=" + display);
        cause = std::string("is \"").append(display).append("\"");
    }

    e2e::Child program({.argv = {HSL_PROGRAM},
                        .env = env,
                        .folder = folder.path().toStdString(),
                        .readOutput = true,
                        .readErrors = true});
    ASSERT_TRUE(program.started());
    const std::string errors = program.errors(20s);
    const e2e::Ending ending = program.wait(5s);

    ASSERT_TRUE(ending.ended);
    EXPECT_EQ(ending.signal, 0) << "ended by a signal";
    EXPECT_EQ(ending.exitCode, 1);
    EXPECT_EQ(errors, "hslfilter: no display could be opened (DISPLAY " + cause + "); " + kHint + "\n");
    EXPECT_EQ(program.output(1s), "");
    const QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.join(QStringLiteral(", ")).toStdString(), "") << "no error report and no runtime folder left behind";
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplay, ::testing::Values(
    NoDisplayCase{"NotSet", {"DISPLAY"}, false, "is not set"},
    NoDisplayCase{"Empty", {"DISPLAY="}, false, "is empty"},
    NoDisplayCase{"NoServer", {}, true, ""},
    NoDisplayCase{"NoServerWithTheXPlatformAskedFor", {"QT_QPA_PLATFORM=xcb"}, true, ""},
    NoDisplayCase{"NotSetInASessionWithARuntimeFolder", {"DISPLAY"}, false, "is not set", true}),
    [](const auto& row) { return std::string(row.param.name); });

}   // namespace
