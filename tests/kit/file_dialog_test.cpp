// SPDX-License-Identifier: MIT
// cGetFile through the real dialog: typed names, cancel, a missing folder, the current folder.
#include "file_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs `step` once a modal widget other than `after` is open: the dialog is
// modal, so cGetFile only returns after the step has answered it. Deleting the
// watcher it returns drops a step that is no longer wanted.
QTimer* onNextModal(std::function<void(QWidget*)> step, QWidget* after = nullptr)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step), after] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == after)
            return;
        timer->stop();
        timer->deleteLater();
        step(modal);
    });
    timer->start();
    return timer;
}

// Offscreen does not activate a new dialog; typing into an inactive file box
// would go through its completer into another name.
QLineEdit* fileBox(QWidget* dialog)
{
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    EXPECT_NE(box, nullptr);
    if (box != nullptr)
        box->setFocus();
    return box;
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(path("picture.bmp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void TearDown() override { EXPECT_EQ(QDir::currentPath(), m_startFolder); }

    [[nodiscard]] QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_startFolder = QDir::currentPath();
};

TEST_F(FileDialogTest, OpensAsTheSelectFileDialog)
{
    QWidget owner;
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    onNextModal([&owner](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select the file"));
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.bmp")});
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
        if (QLineEdit* box = fileBox(dialog)) {
            EXPECT_EQ(box->text(), QStringLiteral("*.bmp"));
        }
        dialog->reject();
    });
    EXPECT_EQ(kit::cGetFile("*.bmp"), "");
}

struct TypedCase {
    std::string name;
    QString typed;      // below the test's folder
    QString returned;   // below the test's folder; empty for ""
};

class FileDialogTyped : public FileDialogTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(FileDialogTyped, ReturnsTheFullPath)
{
    const TypedCase& c = GetParam();
    QDir().mkpath(path(QStringLiteral("a").repeated(200) + "/" + QStringLiteral("b").repeated(200)));
    QFile(path(QStringLiteral("a").repeated(200) + "/" + QStringLiteral("b").repeated(200) + "/deep.bmp"))
        .open(QIODevice::WriteOnly);
    const QString typed = path(c.typed);
    onNextModal([typed](QWidget* dialog) {
        if (QLineEdit* box = fileBox(dialog)) {
            box->setText(typed);
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    const std::string expected = c.returned.isEmpty() ? "" : QFile::encodeName(path(c.returned)).toStdString();
    EXPECT_EQ(kit::cGetFile("*.bmp"), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, FileDialogTyped, ::testing::Values(
    TypedCase{"ExistingFile", "picture.bmp", "picture.bmp"},
    TypedCase{"MissingFileInExistingFolder", "missing.bmp", "missing.bmp"},
    TypedCase{"NoExtensionAdded", "picture", "picture"},
    // Longer than the 256 bytes of the platform's name buffer, and still a file.
    TypedCase{"LongPath", QStringLiteral("a").repeated(200) + "/" + QStringLiteral("b").repeated(200) + "/deep.bmp",
              QStringLiteral("a").repeated(200) + "/" + QStringLiteral("b").repeated(200) + "/deep.bmp"}),
    [](const auto& row) { return row.param.name; });

TEST_F(FileDialogTest, CancelReturnsEmpty)
{
    onNextModal([](QWidget* dialog) {
        if (QLineEdit* box = fileBox(dialog))
            QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(kit::cGetFile("*.bmp"), "");
}

struct StayOpenCase {
    std::string name;
    QString typed;    // below the test's folder
    bool warns;       // a warning box comes up first
    QString folder;   // the dialog's folder afterwards, below the test's folder
    QString filter;   // its name filter afterwards
};

class FileDialogStaysOpen : public FileDialogTest, public ::testing::WithParamInterface<StayOpenCase> {};

TEST_P(FileDialogStaysOpen, UntilCancelled)
{
    const StayOpenCase& c = GetParam();
    QDir().mkpath(path("other"));
    QString warning;
    bool stayedOpen = false;
    QString folder;
    QStringList filters;
    const QString typed = path(c.typed);
    onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QLineEdit* box = fileBox(modal);
        if (dialog == nullptr || box == nullptr)
            return;
        const QPointer<QTimer> watcher = onNextModal(
            [&warning](QWidget* next) {
                if (auto* message = qobject_cast<QMessageBox*>(next)) {
                    warning = message->text();
                    message->accept();
                }
            },
            dialog);
        box->setText(typed);
        QTest::keyClick(box, Qt::Key_Return);   // returns once a warning is answered
        stayedOpen = dialog->isVisible();
        folder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        delete watcher.data();   // still waiting when no warning came
        dialog->reject();
    });
    EXPECT_EQ(kit::cGetFile("*.bmp"), "");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(warning.contains(path("no such folder")), c.warns) << warning.toStdString();
    if (!c.folder.isNull()) {
        EXPECT_EQ(folder, QDir(path(c.folder)).absolutePath());
    }
    EXPECT_EQ(filters, QStringList{c.filter});
}

INSTANTIATE_TEST_SUITE_P(Names, FileDialogStaysOpen, ::testing::Values(
    StayOpenCase{"MissingFolder", "no such folder/picture.bmp", true, QString(), "*.bmp"},
    StayOpenCase{"Pattern", "other/*.bmp", false, "other", "*.bmp"},
    StayOpenCase{"OtherPattern", "pic*", false, ".", "pic*"}),
    [](const auto& row) { return row.param.name; });

}   // namespace
