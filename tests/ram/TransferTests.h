// The RAM transfer against the simulated board: built apart from the RAM file tests, which need
// no simulator (and so run on Windows too).
#pragma once

#include <QObject>

class TestRamTransfer : public QObject {
    Q_OBJECT
private slots:
    void readTakesEachEntryOnceWhenClean_data();
    void readTakesEachEntryOnceWhenClean();
    void readKeepsOnlyCertainEntries_data();
    void readKeepsOnlyCertainEntries();
    void readEndsWhereNothingIsCertain_data();
    void readEndsWhereNothingIsCertain();
    void writeIsKnownWrittenToItsEnd_data();
    void writeIsKnownWrittenToItsEnd();
    void writeFailureNamesFirstEntryNotWritten_data();
    void writeFailureNamesFirstEntryNotWritten();
    void stopCheckEndsTheTransfer();
    void writeFrames_data();
    void writeFrames();
    void readFrames_data();
    void readFrames();
};
