// SPDX-License-Identifier: MIT
// Setting up the kit for one run of the tool.
#pragma once

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

class QApplication;

namespace kit {

// Makes the Qt application and puts the run-time error handler in place.
// The command line is not passed on: its words have no effect on the run.
//
// When the window system refuses the connection (no display, or none that
// answers), the run ends with exit code 1 after one line on standard error
// that names the cause and the value of DISPLAY, followed by `noDisplayHint`.
class Application {
public:
    explicit Application(std::string noDisplayHint = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    std::optional<QTemporaryDir> m_runtimeDir;   // made only when the session gives none
    int m_argc = 1;
    char m_name[10] = "hslfilter";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

}   // namespace kit
