/*
 * Declares the Qt Test classes for the link log. TestLinkLog covers the log's rings, entry
 * decoding, filters, row tracking, export and its window, while TestLinkLogRecording covers
 * recording to a file. QTest runs each private slot as a test, and a _data slot feeds rows to its
 * partner.
 */
#pragma once

#include <QObject>

class TestLinkLog : public QObject {
    Q_OBJECT
private slots:
    void pollKeptApartFromTheUsersFrames();
    void decodesEntries_data();
    void decodesEntries();
    void filters_data();
    void filters();
    void rowsFollowTheLog();
    void exportsCsvAndText();
    void logsRealLinkOverPseudoTerminal();
    void windowShowsAndFiltersRows();
    void windowSavesRowsShown();
    void windowKeepsItsFilters();
    void windowDropsPollRowsFromBetween();
};

// Recording the link log to a file, and the facts its header tells.
class TestLinkLogRecording : public QObject {
    Q_OBJECT
private slots:
    void headerTellsTheSession();
    void recordsEveryFramePastTheRings();
    void fullDiskKeepsWholeLines();
    void refusedTargets_data();
    void refusedTargets();
    void windowRecordsUntilStopped();
    void windowSaysWhenTheDiskIsFull();
    void factsFollowThePoll();
};
