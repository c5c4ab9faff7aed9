// SPDX-License-Identifier: MIT
// The kit's run-time error handler.
#include "error.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <new>
#include <utility>

namespace kit {

namespace {

// The state shared by the functions below. MessageLoopScope moves loopDepth, which decides whether
// Retry is possible; the testing functions set the other fields, which checkWindowCreation and
// askUser read. Nothing locks it, so it must stay on one thread.
struct HandlerState {
    int loopDepth = 0;
    int failingCreations = 0;
    std::string systemError;
    std::optional<ErrorAnswer> answer;
};

HandlerState& state() noexcept
{
    static HandlerState s;
    return s;
}

// Each report replaces the last one, so the file holds only the latest error. The stream closes on
// return, which completes the file before the dialog opens.
void writeReport(const RuntimeError& error)
{
    // The report is a courtesy: a folder we cannot write to must not stop the dialog.
    std::ofstream out("Error.log", std::ios::binary | std::ios::trunc);
    if (out)
        out << errorReport(error);
}

ErrorAnswer askUser(const RuntimeError& error)
{
    // A preset answer returns before any widget is built. It may be one this error does not
    // permit, so raiseError checks it again.
    if (state().answer)
        return *state().answer;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                    QString::fromStdString(error.description),
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setInformativeText(QString::fromStdString(error.operation).trimmed());
    QPushButton* quit = box.addButton(QStringLiteral("&Quit"), QMessageBox::RejectRole);
    QPushButton* retry = error.canRetry ? box.addButton(QStringLiteral("&Retry"), QMessageBox::AcceptRole) : nullptr;
    QPushButton* fallBack = error.canDefault ? box.addButton(QStringLiteral("&Default"), QMessageBox::ApplyRole) : nullptr;
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    box.exec();
    // A button that was not offered is null, and clickedButton() can be null too. Without the null
    // tests, no click at all would match a missing Retry button.
    const auto* clicked = box.clickedButton();
    if (clicked != nullptr && clicked == retry)
        return ErrorAnswer::Retry;
    if (clicked != nullptr && clicked == fallBack)
        return ErrorAnswer::Default;
    return ErrorAnswer::Quit;
}

// What the dialog says about an exception.
std::string describe(const std::exception_ptr& failure)
{
    // Rethrowing is the way to learn the type of a stored exception. bad_alloc derives from
    // std::exception, so its handler must come first.
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "Not enough memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}   // namespace

std::string errorReport(const RuntimeError& error)
{
    return "Error description: " + error.description + "\nOperation:" + error.operation + "\n";
}

ErrorAnswer raiseError(const RuntimeError& error)
{
    writeReport(error);
    ErrorAnswer answer = askUser(error);
    if ((answer == ErrorAnswer::Retry && !error.canRetry) || (answer == ErrorAnswer::Default && !error.canDefault))
        answer = ErrorAnswer::Quit;
    // With loopDepth 0, as before the main loop starts, even an error with canRetry set ends the
    // run on Retry.
    if (answer == ErrorAnswer::Retry && !messageLoopRunning())
        answer = ErrorAnswer::Quit;
    if (answer == ErrorAnswer::Quit)
        endRun(1);
    return answer;
}

void runAction(const std::function<void()>& action) noexcept
{
    if (!action)
        return;
    // Only Retry comes round again: Default returns, and Quit does not come back from raiseError.
    for (;;) {
        std::exception_ptr failure;
        try {
            action();
            return;
        } catch (...) {
            failure = std::current_exception();   // holds the exception without allocating
        }
        // The description is made here, not in a handler above: out of memory
        // it may fail too, and that must end the run, not the noexcept promise.
        try {
            const RuntimeError error{
                .description = describe(failure), .operation = {}, .canRetry = true, .canDefault = true};
            if (raiseError(error) == ErrorAnswer::Default)
                return;
        } catch (...) {
            endRun(1);   // the handler itself failed: nothing sound is left to go back to
        }
    }
}

void endRun(int exitCode) noexcept
{
    // _Exit runs no destructors or atexit handlers and need not flush C streams, so this must come
    // first.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

bool messageLoopRunning() noexcept { return state().loopDepth > 0; }

// A count rather than a flag, so the end of a nested scope leaves the outer loop marked as
// running.
MessageLoopScope::MessageLoopScope() noexcept { ++state().loopDepth; }
MessageLoopScope::~MessageLoopScope() { --state().loopDepth; }

void checkWindowCreation(std::string_view kitClass, std::string_view caption)
{
    HandlerState& s = state();
    // Each pass uses up one failure. With a count of 2 and a running loop, Retry twice reports two
    // errors and then returns; Default at the first leaves 1 for the next window made.
    while (s.failingCreations > 0) {
        --s.failingCreations;
        const RuntimeError error{
            .description = "Cannot create window or control",
            .operation = "\nClass: " + std::string(kitClass) + "\nCaption: " + std::string(caption) +
                         "\nSystem Error: " + s.systemError,
            .canRetry = true,
            .canDefault = true,
        };
        if (raiseError(error) == ErrorAnswer::Default)
            return;
    }
}

namespace testing {

void failWindowCreations(int count, std::string systemError)
{
    state().failingCreations = count;
    state().systemError = std::move(systemError);
}

void answerErrors(std::optional<ErrorAnswer> answer) { state().answer = answer; }

}   // namespace testing

}   // namespace kit
