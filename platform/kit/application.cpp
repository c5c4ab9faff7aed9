// SPDX-License-Identifier: MIT
// Setting up the kit for one run of the tool.
#include "application.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace kit {

namespace {

// Qt's diagnostics are for us, not for the user: only its fatal and critical
// messages reach the terminal.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

}   // namespace

Application::Application()
{
    qInstallMessageHandler(quietMessages);
    // Qt wants a private runtime folder and warns when the session gives none.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && m_runtimeDir.isValid()) {
        QFile::setPermissions(m_runtimeDir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_runtimeDir.path().toLocal8Bit());
    }
    m_app = std::make_unique<QApplication>(m_argc, m_argv);
    // The main window's own loop decides when the run ends (TWindow::Activate).
    QApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() = default;

}   // namespace kit
