// The link log window: a table of the frames the board link reported (LinkLog), in the order
// they came, with the status poll's traffic and all registers but one to hide, Clear, Save and
// Record. While it shows it takes in what is new four times a second: every refresh repaints the
// rows in view, and a reply that comes meanwhile waits for the paint, so fewer refreshes keep a
// RAM transfer at the line's pace while the log is open. It follows the newest row unless the
// user has scrolled away from the bottom. A recording goes on while the window is closed.
#pragma once

#include "settings/RememberedSettings.h"

#include <QWidget>

class LinkLog;
class LinkLogTableModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class SessionFacts;

class LinkLogWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int RefreshMs = 250;
    static constexpr int RecordMs = 250; // how often a recording's batch is written

    // A top-level window over owner (the main window), which it lives and dies with; log must
    // outlive it. The filters start as remembered; facts, when given, tell a recording's header
    // the port and the chip version.
    LinkLogWindow(LinkLog &log, QWidget *owner, const LinkLogSettings &remembered = {},
                  const SessionFacts *facts = nullptr);

    // Takes in what the log holds now: rows the log no longer holds go, new ones come.
    void refresh();
    // Saves the rows the filters let through at path, as CSV when the name ends in ".csv" and
    // as aligned text otherwise; an error box gives the system's reason when that fails.
    void saveTo(const QString &path);
    // Records every frame into path from now on; an error box says why when it cannot start.
    void recordTo(const QString &path);
    // Writes what came since the last batch; a write that fails ends the recording with a message
    // that says why and that the file keeps what was recorded.
    void writeRecording();
    void stopRecording();
    bool recording() const;

    // The filters, for the settings.
    LinkLogSettings settings() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildControls();
    void filterChanged();
    void recordingChanged();
    void recordingFailed(const QString &path, const QString &reason);
    void BtnLogClearClick();
    void BtnLogSaveClick();
    void BtnLogRecordClick();

    LinkLog &m_log;
    const SessionFacts *m_facts;
    LinkLogTableModel *m_model;
    QTableView *m_table;
    QCheckBox *m_hidePoll;
    QComboBox *m_register;
    QPushButton *m_clear;
    QPushButton *m_save;
    QPushButton *m_record;
    QLabel *m_recordState;
    QTimer *m_refreshTimer;
    QTimer *m_recordTimer;
    QString m_folder; // where the last save or recording went
};
