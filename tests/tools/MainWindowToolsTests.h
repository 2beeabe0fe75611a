#pragma once

#include <QObject>

// The " Tools " group of the main window against the simulated board on a pseudo-terminal.
class TestMainWindowTools : public QObject {
    Q_OBJECT
private slots:
    void captureOnSendRecordsTheMove();
    void failedCaptureSaysCommunicationError();
    void linkLogRecordsFromItsFirstOpening();
    void toolsRememberTheirSettings();
};
