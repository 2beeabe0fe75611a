/*
 * Declares the QtTest test classes for the simulator. Each private slot is run as a test function,
 * and a slot ending in _data fills the table of rows for the slot of the same name without the
 * suffix. QtTest calls TestPtyBoardServer's init and cleanup before and after each of its test
 * functions, and the class holds a server and a port as members.
 */
#pragma once

#include <QObject>

// Forward declarations are enough, since only pointers to these types are held.
class PtyBoardServer;
class SlavePort;

// Tests of the board model, from register reads and reply frames to motion, stop switches, stall
// and RAM access.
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
    void rampFollowsTheTrapezoid_data();
    void rampFollowsTheTrapezoid();
    void targetChangedMidMoveKeepsTheVelocity();
    void encoderFollowsThroughEncConst_data();
    void encoderFollowsThroughEncConst();
    void stopSwitchesStopTheMotor_data();
    void stopSwitchesStopTheMotor();
    void stallStopsTheMotorUntilCleared();
    void holdStopsWithDStop();
    void motorAtRestStandsStill_data();
    void motorAtRestStandsStill();
    void ramStartsAsSine();
    void ramWriteMasksValueAndWrapsIndex_data();
    void ramWriteMasksValueAndWrapsIndex();
    void ramReadSequenceReturnsWhatWasWritten();
    void anyNextTelegramCarriesTheDelayedRamAnswer();
};

// The ramp generator against moves worked out by hand.
class TestRampGenerator : public QObject {
    Q_OBJECT
private slots:
    void movesFromRest_data();
    void movesFromRest();
    void movesFromMotion_data();
    void movesFromMotion();
    void velocityRamps_data();
    void velocityRamps();
    void stops_data();
    void stops();
};

// Tests of PtyBoardServer, covering framing, injected faults, pacing and interval reports, plus
// the board sim tool's options and reports.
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
    void boardSimToolTellsItsVersion();
    void boardSimToolStartsWithFaults();

private:
    PtyBoardServer *m_server = nullptr;
    SlavePort *m_port = nullptr;
};
