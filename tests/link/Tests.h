#pragma once

#include "link/BoardIdentity.h"
#include "link/BoardLink.h"
#include "link/Frames.h"
#include "link/ReplyMatcher.h"
#include "sim/BoardModel.h"

#include <QObject>
#include <memory>
#include <optional>

class FakeClock;
class FakePort;

Q_DECLARE_METATYPE(ReplyFrame)
Q_DECLARE_METATYPE(BoardIdentity)
Q_DECLARE_METATYPE(ReplyMatcher::Framing)
Q_DECLARE_METATYPE(BoardModel::ReplyFilling)

class TestBoardLink : public QObject {
    Q_OBJECT
private slots:
    void init();
    void checksums_data();
    void checksums();
    void sendWritesTheFrame();
    void replyIsFoundOnAnyByteBoundary_data();
    void replyIsFoundOnAnyByteBoundary();
    void strayBytesThenReplyInPieces_data();
    void strayBytesThenReplyInPieces();
    void framingIsLearntPerConnection_data();
    void framingIsLearntPerConnection();
    void sameAddressRepliesAreToldApartByTheirEcho();
    void unaskedReplyIsCountedNotTaken();
    void outcomes_data();
    void outcomes();
    void stuckOutputQueueFailsTheSend();
    void watchdogEdges_data();
    void watchdogEdges();
    void answerIsListenedAfterByItsKind_data();
    void answerIsListenedAfterByItsKind();
    void frameStillArrivingIsWaitedFor_data();
    void frameStillArrivingIsWaitedFor();
    void confirmedBatchAsksAgainOnlyWhatIsInDoubt();
    void writeThatActsIsNeverSentTwice_data();
    void writeThatActsIsNeverSentTwice();
    void oneRequestWaitsBehindTheOneInFlight();
    void closingEndsWhatWaits();
    void tapHearsEveryFrame();
    void tapTellsWhatEachReplyAnswers_data();
    void tapTellsWhatEachReplyAnswers();
    void portNames();

private:
    // Starts request and hands the link the pieces (split at '|'); what became of it, if decided.
    std::optional<CarriedOut> startAndFeed(const LinkRequest &request, const QByteArray &pieces);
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
    void messageNamesThePortAsItsUserDoes();
    void secondPortIsRefusedAsBusy();
    void missingDeviceIsGone_data();
    void missingDeviceIsGone();
    void anotherProgramIsTold_data();
    void anotherProgramIsTold();
};
