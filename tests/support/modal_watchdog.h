// SPDX-License-Identifier: MIT
// Keeps a test that a stray modal dialog would stall from hanging the run: a
// dialog left open too long is reported and closed, so the test fails instead;
// and with HSL_TEST_LIFETIME set (seconds, as the test runner sets it for one
// test a process), a process that still runs after that long ends itself.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kittest {

inline void watchModalDialogs(std::chrono::seconds patience = std::chrono::seconds(10))
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [patience, since = QPointer<QWidget>(), ticks = 0]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != since.data()) {
            since = modal;
            ticks = 0;
            return;
        }
        if (modal == nullptr || ++ticks < patience.count())
            return;
        const auto* box = qobject_cast<QMessageBox*>(modal);
        ADD_FAILURE() << "a modal " << modal->metaObject()->className() << " (\""
                      << modal->windowTitle().toStdString() << "\") stayed open unanswered"
                      << (box != nullptr ? ": " + box->text().toStdString() : std::string());
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    timer->start(1000);
    const int lifetime = qEnvironmentVariableIntValue("HSL_TEST_LIFETIME");
    if (lifetime > 0) {
        std::thread([lifetime] {
            std::this_thread::sleep_for(std::chrono::seconds(lifetime));
            std::fprintf(stderr, "test process still running after %d s: ended\n", lifetime);
            std::_Exit(1);
        }).detach();
    }
}

}   // namespace kittest
