// SPDX-License-Identifier: MIT
// Setting up the kit for one run of the tool.
#include "application.h"

#include "error.h"

#include <QApplication>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace kit {

namespace {

// What the message handler needs to turn a failed start into one plain line.
struct StartState {
    const char* programName = "";
    std::string noDisplayHint;
    QTemporaryDir* runtimeDir = nullptr;       // ours, removed when the start fails
    std::atomic<bool> displayRefused = false;   // Qt's X platform could not connect
};

StartState& start() noexcept
{
    static StartState s;
    return s;
}

// Qt's X platform reports a refused connection as a warning, then gives up
// with a fatal message that blames the installation.
bool isDisplayRefusal(const QMessageLogContext& context, const QString& message)
{
    return context.category != nullptr && std::strcmp(context.category, "qt.qpa.xcb") == 0 &&
           message.startsWith(QLatin1String("could not connect to display"));
}

[[noreturn]] void endWithoutDisplay()
{
    StartState& s = start();
    std::string line = std::string(s.programName) + ": no display could be opened (DISPLAY ";
    if (const char* display = std::getenv("DISPLAY"); display == nullptr)
        line += "is not set)";
    else if (*display == '\0')
        line += "is empty)";
    else
        line += "is \"" + std::string(display) + "\")";
    if (!s.noDisplayHint.empty())
        line += "; " + s.noDisplayHint;
    std::fprintf(stderr, "%s\n", line.c_str());
    if (s.runtimeDir != nullptr)
        s.runtimeDir->remove();
    endRun(1);   // as after Quit in the error dialog: no abort, no core dump
}

// Qt's diagnostics are for us, not for the user: only its fatal and critical
// messages reach the terminal.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && isDisplayRefusal(context, message))
        start().displayRefused = true;
    // Qt aborts once a fatal message has been handled; this one never returns.
    if (type == QtFatalMsg && start().displayRefused)
        endWithoutDisplay();
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

}   // namespace

Application::Application(std::string noDisplayHint)
{
    StartState& s = start();
    s.programName = m_name;
    s.noDisplayHint = std::move(noDisplayHint);
    qInstallMessageHandler(quietMessages);
    // Qt wants a private runtime folder and warns when the session gives none.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && m_runtimeDir.emplace().isValid()) {
        QFile::setPermissions(m_runtimeDir->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_runtimeDir->path().toLocal8Bit());
        s.runtimeDir = &*m_runtimeDir;
    }
    m_app = std::make_unique<QApplication>(m_argc, m_argv);
    // A platform later in a list (QT_QPA_PLATFORM="xcb;offscreen") may have
    // started after the X one failed; from here on a fatal message is Qt's own.
    s.displayRefused = false;
    s.runtimeDir = nullptr;
    // The main window's own loop decides when the run ends (TWindow::Activate).
    QApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() = default;

}   // namespace kit
