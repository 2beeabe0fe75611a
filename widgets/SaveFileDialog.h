// The program's file dialogs: Windows' own on Windows, Qt's own elsewhere. A save dialog that
// takes only a file in a folder that exists: a name typed with a missing folder is refused in
// the dialog, which stays open, instead of failing after it closed.
#pragma once

#include <QFileDialog>

class SaveFileDialog : public QFileDialog {
    Q_OBJECT
public:
    SaveFileDialog(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);

    void accept() override;

    // Asks for a file to save, the dialog opening in folder; the file chosen, or empty when the
    // user cancelled. folder becomes the one the dialog was left in.
    static QString askPath(QWidget *parent, QString &folder, const QString &caption, const QString &filter,
                           const QString &suffix = {});
};

// Makes dialog the platform's: Windows' own on Windows, Qt's own elsewhere.
void UsePlatformFileDialog(QFileDialog &dialog);

// Asks for an existing file to open, the dialog opening in folder; the file chosen, or empty
// when the user cancelled. folder becomes the one the dialog was left in.
QString AskOpenPath(QWidget *parent, QString &folder, const QString &caption, const QString &filter);
