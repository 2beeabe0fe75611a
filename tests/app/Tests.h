/*
 * Declares the QtTest classes of the application test program. Each private slot is one test
 * function, and the slots run in the order they are declared. A slot ending in _data fills the
 * table of rows that the slot of the same name then runs once per row. initTestCase and
 * cleanupTestCase run once, before the first test function of their class and after the last.
 * TestPollDisplays keeps one rig for all rows of its tables, held through a pointer to a type that
 * is only declared here.
 */
#pragma once

#include <QObject>
#include <memory>

// Only declared, because showTab takes the window by reference and needs no full class here.
class TFormEval836Main;

class TestEval836Main : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void numberFormatIgnoresDesktopLocale();
    void frameAndOutline();
    void startState();
    void pagesInOrder();
    void ramPageDisablesSendAndBlanksTelegram();
    void sendFollowsPortOnPageChange();
    void ownedObjectsGoBeforeWhatTheyReferTo();

private:
    // Static, so it reads no state of the test object.
    static void showTab(TFormEval836Main &window, int index);
};

class TestMainWindowLink : public QObject {
    Q_OBJECT
private slots:
    void openFailureReports();
    void openAndCloseFollowStateTable();
    void labelledEntryOpensItsPort();
    void pollFillsDisplays();
    void sendShowsValue_data();
    void sendShowsValue();
    void sendRulesForSpecialRegisters();
    void sendFailureReports_data();
    void sendFailureReports();
    void secondExchangeCannotStartWhileOneWaits();
    void stuckPortIsClosedAsLost();
    void transferEndsWithTheDeviceOrTheWindow_data();
    void transferEndsWithTheDeviceOrTheWindow();
    void closeDuringSendEndsIt();
    void lostDeviceClosesPort();
    void currentCtrlShowsWhatWasSent();
};

class TestBoardIntegration : public QObject {
    Q_OBJECT
private slots:
    void pollAndSendOverPseudoTerminal_data();
    void pollAndSendOverPseudoTerminal();
    void droppedReplyRecovers_data();
    void droppedReplyRecovers();
    void hangUpClosesPortOnce();
    void ramWriteThenRead_data();
    void ramWriteThenRead();
    void droppedReplyIsAskedAgain_data();
    void droppedReplyIsAskedAgain();
    void lateReplyIsNotShownForAnotherRegister_data();
    void lateReplyIsNotShownForAnotherRegister();
    void doubledRamReplyShiftsNoCell_data();
    void doubledRamReplyShiftsNoCell();
    void closeEndsAWaitOnTheRealPort();
    void inputDuringTransferChangesNoTable_data();
    void inputDuringTransferChangesNoTable();
    void everyEndingFreesTheRamPage_data();
    void everyEndingFreesTheRamPage();
    void transferGoesOnBehindAMessage();
};

class TestRamPage : public QObject {
    Q_OBJECT
private slots:
    void outline();
    void saveAndLoadFiles();
    void fileErrorsAreReported();
    void invalidCellStopsWriteBeforeSending();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void loadRefusesSpecialFiles_data();
    void loadRefusesSpecialFiles();
    void typedTextIsTaken();
    void fileDialogs();
    void threeDigitTextsShowWhole();
    void toolTipExactlyWhereTextIsCut();
    void loadWarnsOfUnreadablePieces();
    void longLoadShowsProgressAndCancels();
};

class TestCalculatorWindow : public QObject {
    Q_OBJECT
private slots:
    void opensOnceAndHidesOnClose();
    void defaultHarmonicsHandOver();
    void overflowHandsNothingOver();
    void negativeValuesAsEightDigits();
    void tinyAmplitudesScaleLikeOrdinaryOnes();
    void expressionMessages();
    void helpText();
};

// Only declared; its full type is known where the test functions are defined.
struct PollDisplayRig;

class TestPollDisplays : public QObject {
    Q_OBJECT
public:
    // The constructor and destructor are defined out of line, because destroying a std::unique_ptr
    // needs the complete PollDisplayRig, which this header does not have.
    TestPollDisplays();
    ~TestPollDisplays() override;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyPolledRegisterReachesItsControls_data();
    void everyPolledRegisterReachesItsControls();
    void checkControlsArmOnRequestReads_data();
    void checkControlsArmOnRequestReads();

private:
    // One window whose every polled register has been read, shared by the table's rows.
    std::unique_ptr<PollDisplayRig> m_rig;
};

class TestSerialSettings : public QObject {
    Q_OBJECT
private slots:
    // A pseudo-terminal is left at 9600 baud with two stop bits and both kinds of flow control.
    // After the window's Open button is clicked, it must read 115200 baud, one stop bit and no
    // flow control.
    void openSetsTheBoardsLine();
};

// The main window as a desktop program: its port list follows the devices, a lost board is
// offered back, and what the user set is remembered between runs.
class TestDesktopBehaviour : public QObject {
    Q_OBJECT
private slots:
    void portListFollowsDevices();
    void lostBoardIsOfferedBack();
    void settingsCarryOverToTheNextRun();
    void simulatorWinsOverTheRememberedPort();
};

// The register profile window opened from " Tools ", against the simulated board; and the
// program's --version.
class TestProfileWindow : public QObject {
    Q_OBJECT
private slots:
    void saveReadsTheBoardIntoAProfile();
    void loadRefusesMotionUnlessAllowed_data();
    void loadRefusesMotionUnlessAllowed();
    void programVersionNeedsNoDisplay();
    void lostReplyIsNotConfirmed();
};
