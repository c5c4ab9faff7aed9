// SPDX-License-Identifier: MIT
// Setting up the kit for one run of the tool.
#pragma once

#include <QTemporaryDir>

#include <memory>

class QApplication;

namespace kit {

// Makes the Qt application and puts the run-time error handler in place.
// The command line is not passed on: its words have no effect on the run.
class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    QTemporaryDir m_runtimeDir;
    int m_argc = 1;
    char m_name[10] = "hslfilter";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

}   // namespace kit
