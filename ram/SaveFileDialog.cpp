/*
 * A save dialog that stays open with a warning when the chosen file's folder does not exist, and
 * otherwise accepts as the plain file dialog does.
 */
#include "ram/SaveFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

SaveFileDialog::SaveFileDialog(QWidget *parent, const QString &caption, const QString &folder,
                               const QString &filter)
    : QFileDialog(parent, caption, folder, filter)
{
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

void SaveFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QString folder = QFileInfo(files.first()).absolutePath();
        // Returning before the base accept keeps the dialog open so the name can be corrected.
        if (!QFileInfo(folder).isDir()) {
            // Worded like the dialog's own message for a file that is not found.
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1\nFolder not found.\nPlease verify the correct folder name was given.")
                                     .arg(QDir::toNativeSeparators(folder)));
            return;
        }
    }
    // An empty selection is left to the base dialog.
    QFileDialog::accept();
}
