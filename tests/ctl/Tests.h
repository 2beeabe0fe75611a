/*
 * Declares the QtTest classes for krv836ctl. Q_OBJECT lets moc list the private slots, and QtTest
 * runs each one as a test function. A slot ending in _data runs first and fills the rows for the
 * slot of the same name without the suffix. Each body reads those rows with QFETCH, so renaming
 * one slot of a pair without the other breaks the pairing.
 */
#pragma once

#include <QObject>

// krv836ctl run as a program against the simulated board on a pseudo-terminal.
class TestCtlCommands : public QObject {
    Q_OBJECT
private slots:
    // The rows added here are fetched by getAndSetRoundTrip, the slot below with the same name
    // minus _data.
    void getAndSetRoundTrip_data();
    void getAndSetRoundTrip();
    void badInputSendsNothing_data();
    void badInputSendsNothing();
    void boardFailures_data();
    void boardFailures();
    void lostDeviceEndsWatch();
    void interruptEndsWatchWithCompleteOutput();
    void watchCountGivesTheLines_data();
    void watchCountGivesTheLines();
    void ramWriteThenReadGivesTheSameFile_data();
    void ramWriteThenReadGivesTheSameFile();
    void ramCalcWritesTheCalculatorsTable_data();
    void ramCalcWritesTheCalculatorsTable();
    void dumpThenApplyRestores_data();
    void dumpThenApplyRestores();
    void unwritableStdoutFails_data();
    void unwritableStdoutFails();
    void outputTargets_data();
    void outputTargets();
    void interruptStopsRamTransfer_data();
    void interruptStopsRamTransfer();
    void binaryRegisterFileIsQuotedEscaped();
    void settingsFileThatIsNoFileIsPassedBy();
    void applyWritesMotionOnlyWhenAllowed_data();
    void applyWritesMotionOnlyWhenAllowed();
    void waitSeesTheConditionBecomeTrue_data();
    void waitSeesTheConditionBecomeTrue();
    void waitTimesOut();
    void setWaitsForTheTarget_data();
    void setWaitsForTheTarget();
    void portFromEnvironmentOrBoard_data();
    void portFromEnvironmentOrBoard();
    void programVersion();
    void everyCommandIsListedAndReachable_data();
    void everyCommandIsListedAndReachable();
    void jsonKeepsTheOrderAsked();
    void ramTransferOutlastsLostReplies_data();
    void ramTransferOutlastsLostReplies();
    void ramTransferEndsWhenTheBoardFallsSilent();
    void writeThatActsIsSentOnce_data();
    void writeThatActsIsSentOnce();
    void strayBytesThenReplyInPieces_data();
    void strayBytesThenReplyInPieces();
};

// The parts of krv836ctl that need no board.
class TestCtlParts : public QObject {
    Q_OBJECT
private slots:
    // Defined in TestCtlParts.cpp. Only harmonicsTerms and waitConditions take rows from a _data
    // slot; the other two run once.
    void watchLines();
    void harmonicsTerms_data();
    void harmonicsTerms();
    void irregularSettingsFilesArePassedBy();
    void waitConditions_data();
    void waitConditions();
};
