// SPDX-License-Identifier: MIT
// cGetFile on Qt's own file dialog, the same on every platform.
#include "file_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace kit {

namespace {

const QString kTitle = QStringLiteral("Select the file");

// The folder must exist, the file need not: Qt's "any file" mode alone would
// also take a name in a folder that does not exist, or a pattern as a name.
class OpenFileDialog : public QFileDialog {
public:
    OpenFileDialog(QWidget* parent, const QString& mask) : QFileDialog(parent, kTitle)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::AnyFile);
        setAcceptMode(QFileDialog::AcceptOpen);
        setNameFilter(mask);
        selectFile(mask);
        setModal(true);
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1) {
            const QFileInfo file(chosen.first());
            if (!file.isDir() && !file.absoluteDir().exists()) {
                QMessageBox::warning(this, kTitle,
                                     QStringLiteral("%1\nThe folder does not exist.\nCheck the path and try again.")
                                         .arg(QDir::toNativeSeparators(file.absolutePath())));
                return;
            }
            // A pattern typed into the file box (the "*.bmp" it starts with)
            // filters the list, as in any open-file dialog; it names no file.
            if (!file.isDir() && file.fileName().contains(QRegularExpression(QStringLiteral("[*?]")))) {
                setDirectory(file.absolutePath());
                setNameFilter(file.fileName());
                return;
            }
        }
        QFileDialog::accept();
    }
};

}   // namespace

std::string cGetFile(const std::string& mask)
{
    OpenFileDialog dialog(QApplication::activeWindow(), QString::fromLocal8Bit(mask));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    return QFile::encodeName(QFileInfo(chosen.first()).absoluteFilePath()).toStdString();
}

}   // namespace kit
