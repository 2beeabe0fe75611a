#pragma once

#include "link/Frames.h"

#include <QObject>
#include <memory>

class BoardLink;
class FakeClock;
class FakePort;

Q_DECLARE_METATYPE(ReplyFrame)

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
    void tapHearsEveryFrame();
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
