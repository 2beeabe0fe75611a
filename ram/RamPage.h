// The "RAM (Sine Wave)" page: the grid of the 8192 RAM entries as hex texts with its headers,
// the progress bar, and the buttons to read, write, calculate, load and save the table.
#pragma once

#include <QWidget>

class QGroupBox;
class QProgressBar;
class QPushButton;
class QTableWidget;

class RamPage : public QWidget {
    Q_OBJECT
public:
    explicit RamPage(QWidget *parent = nullptr);

    QGroupBox *GrpRAM;
    QTableWidget *StringGridRAM;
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

    // The two file buttons: a dialog, then the file.
    void BtnRAMLoadClick();
    void BtnRAMSaveClick();
    // Loading and saving a chosen file. A file that cannot be opened or written throws with the
    // system's text; a read error after opening shows "File load error!".
    void loadFile(const QString &path);
    void saveFile(const QString &path);

protected:
    void changeEvent(QEvent *event) override;

private:
    QString m_folder; // where the file dialogs open: the folder used last in this run
};
