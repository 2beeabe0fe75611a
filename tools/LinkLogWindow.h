// The link log window: a table of the frames the board link reported (LinkLog), oldest at the
// top, with the status poll's traffic and all registers but one to hide, Clear and Save. While
// it shows it takes in what is new four times a second: every refresh repaints the rows in view,
// and a reply that comes meanwhile waits for the paint, so fewer refreshes keep a RAM transfer
// at the line's pace while the log is open. It follows the newest row unless the user has
// scrolled away from the bottom.
#pragma once

#include <QWidget>

class LinkLog;
class LinkLogTableModel;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTableView;
class QTimer;

class LinkLogWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int RefreshMs = 250;

    // A top-level window over owner (the main window), which it lives and dies with; log must
    // outlive it.
    LinkLogWindow(LinkLog &log, QWidget *owner);

    // Takes in what the log holds now: rows the log no longer holds go, new ones come.
    void refresh();
    // Saves the rows the filters let through at path, as CSV when the name ends in ".csv" and
    // as aligned text otherwise; an error box gives the system's reason when that fails.
    void saveTo(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildControls();
    void filterChanged();
    void BtnLogClearClick();
    void BtnLogSaveClick();

    LinkLog &m_log;
    LinkLogTableModel *m_model;
    QTableView *m_table;
    QCheckBox *m_hidePoll;
    QComboBox *m_register;
    QPushButton *m_clear;
    QPushButton *m_save;
    QTimer *m_refreshTimer;
    QString m_folder; // where the last save went
};
