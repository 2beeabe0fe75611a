// The "RAM (Sine Wave)" page: the grid of the 8192 RAM entries as hex texts with its headers,
// the progress bar, and the buttons to read, write, calculate, load and save the table.
#pragma once

#include "ram/ui/RamGrid.h"
#include "widgets/DisplayRate.h"

#include <QList>
#include <utility>

#include <QWidget>

class QGroupBox;
class QProgressBar;
class QPushButton;

class RamPage : public QWidget {
    Q_OBJECT
public:
    explicit RamPage(QWidget *parent = nullptr);

    QGroupBox *GrpRAM;
    RamGrid *StringGridRAM;
    QProgressBar *ProgressBarRAM;
    QPushButton *BtnRAMRead;
    QPushButton *BtnRAMWrite;
    QPushButton *BtnRAMCalculate;
    QPushButton *BtnRAMLoad;
    QPushButton *BtnRAMSave;

    // The grid with its headers: column 0 and row 0 are the header cells.
    QString cellText(int column, int row) const;
    // The data cells in entry order, and one of them by entry.
    QStringList cellTexts() const;
    void setCellTexts(const QStringList &texts);
    void setEntryText(int entry, const QString &text);
    // A cell still being edited takes what was typed; called before the table is used.
    void commitEdit();

    // While the board link carries out an operation of the user's (Send, a RAM transfer, a
    // capture): the grid takes no edits, and Load, Save and Calculate are off, so that nothing
    // replaces the table under a transfer or saves one half read. A cell being edited takes what
    // was typed first.
    void setLinkBusy(bool busy);
    bool linkBusy() const { return m_linkBusy; }

    // A transfer's progress: entries read and the progress bar are brought on screen about as
    // often as a screen can show them, and completely by transferEnded().
    void transferStarted();
    void entryRead(int entry, uint16_t value);
    void transferProgress(int n);
    void transferEnded();

    // The two file buttons: a dialog, then the file.
    void BtnRAMLoadClick();
    void BtnRAMSaveClick();
    // Loading and saving a chosen file. A file that cannot be opened or written, or a path that
    // is not a regular file, throws with the system's text or saying so; a read error after
    // opening shows "File load error!". A failed save leaves the old file unchanged.
    // A load that takes longer than a moment shows its progress in a dialog whose Esc cancels
    // it; the grid changes only when the whole file has been read, and a warning then names the
    // pieces that were no number.
    void loadFile(const QString &path);
    void saveFile(const QString &path);

    // Where the file dialogs open: the folder used last.
    const QString &folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void showTransfer();

    QString m_folder;
    DisplayRate m_transferRate;
    QList<std::pair<int, uint16_t>> m_entriesRead; // not shown yet
    int m_progress = 0;
    bool m_showQueued = false;
    bool m_linkBusy = false;
};
