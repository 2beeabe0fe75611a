#pragma once

#include "link/BoardIdentity.h"
#include "link/Frames.h"
#include "link/ReplyMatcher.h"

#include <QObject>
#include <memory>

class BoardLink;
class FakeClock;
class FakePort;

Q_DECLARE_METATYPE(ReplyFrame)
Q_DECLARE_METATYPE(BoardIdentity)
Q_DECLARE_METATYPE(ReplyMatcher::Framing)

class TestBoardLink : public QObject {
    Q_OBJECT
private slots:
    void init();
    void checksums_data();
    void checksums();
    void sendWritesFrameAndClearsReady();
    void replyWaitsForNineBytes();
    void captureTakesAnyStatus();
    void badStatusLeavesLinkBusyUntilWatchdog();
    void watchdogEdges_data();
    void watchdogEdges();
    void onlyTheRequestsReplyIsTaken_data();
    void onlyTheRequestsReplyIsTaken();
    void framingIsLearntPerConnection_data();
    void framingIsLearntPerConnection();
    void sameAddressRepliesAreToldApartByTheirEcho();
    void unaskedReplyIsIgnored();
    void staleBytesAreClearedBeforeSending();
    void stuckOutputQueueFailsTheSend();
    void waitReturnsAfterOnePassWhenReady();
    void waitEndsJustAfterTheLimit();
    void waitEndsWhenReplyArrives();
    void abortEndsTheWait();
    void oneOperationAtATime();
    void carriedOutOutcomes_data();
    void carriedOutOutcomes();
    void confirmedExchangeOutwaitsHeldBackReplies_data();
    void confirmedExchangeOutwaitsHeldBackReplies();
    void confirmedBatchAsksAgainOnlyWhatIsInDoubt();
    void tapHearsEveryFrame();
    void tapTellsWhatEachReplyAnswers_data();
    void tapTellsWhatEachReplyAnswers();
    void portNames();

private:
    void learnFraming();

    FakePort *m_port = nullptr;
    FakeClock *m_clock = nullptr;
    BoardLink *m_link = nullptr;
    std::unique_ptr<QObject> m_owner;
};

class TestPortDiscovery : public QObject {
    Q_OBJECT
private slots:
    void portMapSortedAndFiltered();
    void probingOnlyWithoutMap();
    void boardDevices_data();
    void boardDevices();
    void labels();
    void preselection_data();
    void preselection();
    void sysfsTree();
};

// The Linux port list from a fake sysfs tree: serial hardware only, the board by the identity in
// force, ports the user may not open marked.
class TestSysfsPorts : public QObject {
    Q_OBJECT
private slots:
    void listsSerialHardwareByIdentity_data();
    void listsSerialHardwareByIdentity();
    void refusedPortsAreMarked();
    void probingFindsNoPlaceholder();
    void posixAccessCheck();
};

// The board's USB IDs from a settings file, falling back to the build's.
class TestBoardIdentity : public QObject {
    Q_OBJECT
private slots:
    void readsTheSetting_data();
    void readsTheSetting();
    void roundTrip_data();
    void roundTrip();
    void inForceIsTheProgramsStore();
};

// Why a port would not open: QSerialPort's reports sorted and worded, and the real failures over
// a pseudo-terminal, in this process and in krv836ctl.
class TestPortOpenFailure : public QObject {
    Q_OBJECT
private slots:
    void classification_data();
    void classification();
    void texts_data();
    void texts();
    void secondPortIsRefusedAsBusy();
    void missingDeviceIsGone_data();
    void missingDeviceIsGone();
    void anotherProgramIsTold_data();
    void anotherProgramIsTold();
};
