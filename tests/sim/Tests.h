#pragma once

#include <QObject>

class PtyBoardServer;
class SlavePort;

class TestBoardModel : public QObject {
    Q_OBJECT
private slots:
    void registerWriteThenRead_data();
    void registerWriteThenRead();
    void replyFrames_data();
    void replyFrames();
    void amaxDmaxSetsAccelerationAndDeceleration();
    void stallThresholdAndStallValue();
    void pidErrorIs25BitTwosComplement_data();
    void pidErrorIs25BitTwosComplement();
    void motion_data();
    void motion();
    void slowSpeedsKeepStepFractions();
    void earlierTickMovesNothing();
    void ramStartsAsSine();
    void ramWriteMasksValueAndWrapsIndex_data();
    void ramWriteMasksValueAndWrapsIndex();
    void ramReadSequenceReturnsWhatWasWritten();
    void anyNextTelegramCarriesTheDelayedRamAnswer();
};

class TestPtyBoardServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answersFrameSentInPieces();
    void skipsBytesThatCannotStartAFrame_data();
    void skipsBytesThatCannotStartAFrame();
    void survivesThePortBeingClosedAndReopened();
    void dropNextLosesOnlyThoseReplies();
    void dropEveryNthReply();
    void delayNextHoldsTheReply();
    void badStatusNextKeepsChecksumRight();
    void splitNextArrivesInTwoParts();
    void duplicateNextSendsTheReplyTwice();
    void corruptedRepliesLookAsOnTheLine();
    void randomFaultsAreRecordedAndRepeatable();
    void strayBytesArriveUnaskedAheadOfReplies();
    void hangUpMakesTheDeviceVanish();
    void stopSilencesTheBoardButKeepsTheDevice();
    void pacingHoldsExchangesToTheLineRate();
    void pacingSwitchedOnLaterStartsAtTheRequest();
    void summarizeIntervals_data();
    void summarizeIntervals();
    void intervalsAreKeptInABoundedRing();
    void boardSimToolReportsIntervalsOnSignal();
    void boardSimToolReportsIntervalsPeriodically();
    void boardSimToolRefusesABadPeriod_data();
    void boardSimToolRefusesABadPeriod();

private:
    PtyBoardServer *m_server = nullptr;
    SlavePort *m_port = nullptr;
};
