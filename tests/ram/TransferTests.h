// The RAM transfer against the simulated board: built apart from the RAM file tests, which need
// no simulator (and so run on Windows too).
#pragma once

#include <QObject>

class TestRamTransfer : public QObject {
    Q_OBJECT
private slots:
    void readKeepsOnlyCertainEntries_data();
    void readKeepsOnlyCertainEntries();
    void writeThenReadGivesValuesBack();
    void writeRepeatsABlockWhoseRepliesAreInDoubt_data();
    void writeRepeatsABlockWhoseRepliesAreInDoubt();
    void stopCheckEndsTheTransfer();
    void writeFrames_data();
    void writeFrames();
    void readFrames_data();
    void readFrames();
};
