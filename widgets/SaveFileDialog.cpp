#include "widgets/SaveFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

SaveFileDialog::SaveFileDialog(QWidget *parent, const QString &caption, const QString &folder,
                               const QString &filter)
    : QFileDialog(parent, caption, folder, filter)
{
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    UsePlatformFileDialog(*this);
}

void UsePlatformFileDialog(QFileDialog &dialog)
{
#ifndef Q_OS_WIN
    // Qt's own dialog: a Linux desktop's native one needs GLib's event loop, and bypasses
    // accept(). Windows' own dialog refuses a folder that is not there by itself.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#else
    Q_UNUSED(dialog)
#endif
}

QString AskOpenPath(QWidget *parent, QString &folder, const QString &caption, const QString &filter)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    UsePlatformFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    folder = dialog.directory().absolutePath();
    return dialog.selectedFiles().first();
}

QString SaveFileDialog::askPath(QWidget *parent, QString &folder, const QString &caption, const QString &filter,
                                const QString &suffix)
{
    SaveFileDialog dialog(parent, caption, folder, filter);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    folder = dialog.directory().absolutePath();
    return dialog.selectedFiles().first();
}

void SaveFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QString folder = QFileInfo(files.first()).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            // Worded like the dialog's own message for a file that is not found.
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1\nFolder not found.\nPlease verify the correct folder name was given.")
                                     .arg(QDir::toNativeSeparators(folder)));
            return;
        }
    }
    QFileDialog::accept();
}
