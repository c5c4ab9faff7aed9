// SPDX-License-Identifier: MIT
// The kit's run-time error handler: the report, the dialog's answers and the end of a run.
#include "error.h"
#include "error_support.h"
#include "window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

using kittest::ErrorTest;

// The two-string braces set description and operation and leave the error's other members at their
// defaults. The expected report is compared whole, line ends included.
struct ReportCase {
    kit::RuntimeError error;
    const char* report;
};
// GoogleTest finds this by argument-dependent lookup, so a failing row shows its description
// instead of a dump of raw bytes.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.error.description; }
class ErrorReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReport, DescriptionThenOperationLines)
{
    // The operation text brings its own leading line break. "\nClass: TWINDOW..." therefore starts
    // on the line below "Operation:", while an empty operation leaves "Operation:" followed
    // directly by the closing line break.
    EXPECT_EQ(kit::errorReport(GetParam().error), GetParam().report);
}
INSTANTIATE_TEST_SUITE_P(Errors, ErrorReport, ::testing::Values(
    ReportCase{{"Cannot create window or control", "\nClass: TWINDOW\nCaption: T\nSystem Error: gone"},
               "Error description: Cannot create window or control\nOperation:\nClass: TWINDOW\nCaption: T\n"
               "System Error: gone\n"},
    ReportCase{{"Not enough memory", ""}, "Error description: Not enough memory\nOperation:\n"}));

// One preset answer, and whether a message loop counts as running while the window is made.
struct CreationCase {
    kit::ErrorAnswer answer;
    bool loopRunning;
};
void PrintTo(const CreationCase& c, std::ostream* os) { *os << "answer " << int(c.answer) << (c.loopRunning ? " in loop" : ""); }
class CreationFailure : public ErrorTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(CreationFailure, ReportedAndBuildingGoesOn)
{
    const auto [answer, loopRunning] = GetParam();
    // One creation is set to fail, with this system text. The fixture's destructor clears the
    // setting, so it cannot leak into the next test.
    kit::testing::failWindowCreations(1, "Not enough memory resources are available.");
    kit::testing::answerErrors(answer);
    // The optional keeps the scope alive to the end of the test when the row asks for a loop. It
    // is declared before the window, so the window is destroyed first.
    std::optional<kit::MessageLoopScope> running;
    if (loopRunning)
        running.emplace();
    std::unique_ptr<kit::TWindow> window(kit::TWindow::New({.bottom = 35, .right = 50, .cTitle = "Title here"}));
    ASSERT_NE(window, nullptr);
    // The size is counted in text cells of 8 by 16 pixels plus one pixel each way: 50 * 8 + 1 =
    // 401 and 35 * 16 + 1 = 561. The failure must not change it.
    EXPECT_EQ(window->frameGeometry().size(), QSize(401, 561));
    EXPECT_EQ(log(), "Error description: Cannot create window or control\nOperation:\nClass: TWINDOW\n"
                     "Caption: Title here\nSystem Error: Not enough memory resources are available.\n");
}
// Retry appears here only with a loop running; without one it ends the process, which RunEnds
// covers.
INSTANTIATE_TEST_SUITE_P(Answers, CreationFailure, ::testing::Values(
    CreationCase{kit::ErrorAnswer::Default, false}, CreationCase{kit::ErrorAnswer::Default, true},
    CreationCase{kit::ErrorAnswer::Retry, true}));

TEST_F(ErrorTest, RetryRunsTheActionAgainAndDefaultDropsIt)
{
    kit::MessageLoopScope running;
    // Each answer is paired with the number of times the action should run: Retry gives the failed
    // call and a second one, Default just the failed call.
    for (const auto& [answer, runs] : {std::pair{kit::ErrorAnswer::Retry, 2}, std::pair{kit::ErrorAnswer::Default, 1}}) {
        kit::testing::answerErrors(answer);
        int calls = 0;
        kit::runAction([&] {
            // Only the first call throws, so a retried action finishes and runAction can return.
            if (++calls == 1)
                throw std::runtime_error("Bound variable is not a number");
        });
        EXPECT_EQ(calls, runs);
        // The exception's text becomes the description. Equality also holds on the second round,
        // so a new report replaces the old one instead of being appended.
        EXPECT_EQ(log(), "Error description: Bound variable is not a number\nOperation:\n");
    }
}

TEST_F(ErrorTest, UnwritableFolderStillAsks)
{
    // The relative name lands in the test's own folder because the fixture's constructor made that
    // folder current.
    std::filesystem::create_directory("Error.log");   // the report cannot replace a folder
    kit::testing::answerErrors(kit::ErrorAnswer::Default);
    EXPECT_EQ(kit::raiseError({.description = "x", .operation = "", .canRetry = false, .canDefault = true}),
              kit::ErrorAnswer::Default);
}

// The button texts are listed in sorted order and, like the text to press, include the ampersand
// that marks the shortcut key.
struct DialogCase {
    bool canRetry, canDefault;
    QStringList buttons;
    const char* press;
    kit::ErrorAnswer answer;
};
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.press; }
class ErrorDialog : public ErrorTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ErrorDialog, OffersQuitAndWhatTheErrorAllows)
{
    const DialogCase& row = GetParam();
    kit::MessageLoopScope running;
    QStringList seen;
    // Queued before raiseError, which blocks until the dialog is answered; the timer fires inside
    // the dialog's own event loop. The captured locals outlive it for the same reason.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Texts are gathered before any click, since a click closes the box.
        for (QAbstractButton* button : box->buttons())
            seen << button->text();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == row.press)
                button->click();
        }
    });
    EXPECT_EQ(kit::raiseError({.description = "Division error", .operation = "\nLine: 1",
                               .canRetry = row.canRetry, .canDefault = row.canDefault}),
              row.answer);
    // Button order follows the platform's dialog layout, so both lists are compared sorted.
    seen.sort();
    EXPECT_EQ(seen, row.buttons);
}
// Quit is offered in every row but pressed in none, because it would end the test process itself;
// RunEnds presses it in a child.
INSTANTIATE_TEST_SUITE_P(Choices, ErrorDialog, ::testing::Values(
    DialogCase{true, true, {"&Default", "&Quit", "&Retry"}, "&Retry", kit::ErrorAnswer::Retry},
    DialogCase{true, true, {"&Default", "&Quit", "&Retry"}, "&Default", kit::ErrorAnswer::Default},
    DialogCase{false, true, {"&Default", "&Quit"}, "&Default", kit::ErrorAnswer::Default}));

// Each row ends the run in a child process: exit code 1, and what follows the error never runs.
enum class Ending : std::uint8_t { Quit, RetryWithoutLoop, DialogEscape, DialogQuit };
class RunEnds : public ErrorTest, public ::testing::WithParamInterface<Ending> {};

// Runs in the child process and must not return to the test: either the error handler ends the run
// with code 1, or the last line ends it with code 0 and the parent's check fails.
void failAndContinue(Ending ending)
{
    // The child's own fixture has moved it into a fresh folder. Going back to the parent's folder
    // puts "Error.log" where the parent reads it.
    std::filesystem::current_path(qEnvironmentVariable("KIT_TEST_REPORT_DIR").toStdString());
    if (ending == Ending::DialogEscape || ending == Ending::DialogQuit) {
        QTimer::singleShot(0, [ending] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr)
                return;
            if (ending == Ending::DialogEscape) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                for (auto* button : box->findChildren<QAbstractButton*>())
                    if (button->text() == "&Quit")
                        button->click();
            }
        });
    } else {
        kit::testing::answerErrors(ending == Ending::Quit ? kit::ErrorAnswer::Quit : kit::ErrorAnswer::Retry);
    }
    kit::testing::failWindowCreations(1, "no memory");
    kit::TWindow* window = kit::TWindow::New({.bottom = 35, .right = 50, .cTitle = "Doomed"});
    delete window;
    std::exit(0);   // reached only when the run was not ended
}

TEST_P(RunEnds, WithExitCodeOne)
{
    // The child runs this test afresh (Qt runs threads, so no bare fork) and
    // keeps the folder it inherits for its report.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is empty in the parent and inherited by the child, which tells the two apart.
    const bool child = !qEnvironmentVariableIsEmpty("KIT_TEST_REPORT_DIR");
    if (!child)
        qputenv("KIT_TEST_REPORT_DIR", m_dir.path().toLocal8Bit());
    // The child never gets past this statement, so the lines below run in the parent alone.
    EXPECT_EXIT(failAndContinue(GetParam()), ::testing::ExitedWithCode(1), "");
    // Left set, the variable would make the next row's parent take itself for a child and keep
    // this row's folder.
    qunsetenv("KIT_TEST_REPORT_DIR");

    EXPECT_NE(log().find("Class: TWINDOW\nCaption: Doomed\nSystem Error: no memory"), std::string::npos);
}
INSTANTIATE_TEST_SUITE_P(Answers, RunEnds, ::testing::Values(
    Ending::Quit, Ending::RetryWithoutLoop, Ending::DialogEscape, Ending::DialogQuit));

struct DivideCase {
    double a, b, quotient;
};
void PrintTo(const DivideCase& c, std::ostream* os) { *os << c.a << "/" << c.b; }
class Division : public ::testing::TestWithParam<DivideCase> {};

// Plain floating-point division would give an infinity for 7/0 and a NaN for 0/0, and integer
// division by zero is undefined, so both overloads are checked. The rows hold whole numbers, which
// makes the casts exact.
TEST_P(Division, ByZeroYieldsZero)
{
    const auto [a, b, quotient] = GetParam();
    EXPECT_EQ(kit::divide(a, b), quotient);
    EXPECT_EQ(kit::divide(static_cast<long long>(a), static_cast<long long>(b)), static_cast<long long>(quotient));
}
INSTANTIATE_TEST_SUITE_P(Values, Division, ::testing::Values(
    DivideCase{7, 0, 0}, DivideCase{-7, 0, 0}, DivideCase{0, 0, 0}, DivideCase{8, 2, 4}, DivideCase{-9, 3, -3}));

}   // namespace
