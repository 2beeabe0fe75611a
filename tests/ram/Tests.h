/*
 * Declares the Qt Test classes for the RAM table, the RAM file and its reader. Each private slot
 * is a test function the Qt Test framework runs. A slot ending in _data supplies the rows for the
 * slot of the same name.
 */
#pragma once

#include <QObject>

class TestRamTable : public QObject {
    Q_OBJECT
private slots:
    void entryCellMapping();
    void headers();
    void validCells_data();
    void validCells();
    void writeRefusesTableWithBadCell();
};

class TestRamFile : public QObject {
    Q_OBJECT
private slots:
    void savedFormat();
    void roundTripUsesTwoDigitMinimum();
    void emptyCellsSaveAndLoadAsZero();
    void pieces_data();
    void pieces();
    void lineRules();
    void shortFileFillsFirstColumn();
};

class TestRamFileReader : public QObject {
    Q_OBJECT
private slots:
    void chunkBoundariesDoNotMatter();
    void longPieces_data();
    void longPieces();
    void longLineSkipsPiecesPastSixteen();
    void readingEndsAfterLastRow();
    void unreadablePiecesAreCounted_data();
    void unreadablePiecesAreCounted();
    void loadReportsProgressAndCanBeCancelled();
};
