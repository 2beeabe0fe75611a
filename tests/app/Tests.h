#pragma once

#include <QObject>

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

private:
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
};

class TestBoardIntegration : public QObject {
    Q_OBJECT
private slots:
    void pollAndSendOverPseudoTerminal();
    void droppedReplyRecovers();
    void hangUpClosesPortOnce();
    void ramWriteThenRead();
    void droppedReplyStopsRamRead();
    void lateReplyIsNotShownForAnotherRegister();
    void doubledRamReplyShiftsNoCell();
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
    void longTextsShowInToolTip();
};

class TestCalculatorWindow : public QObject {
    Q_OBJECT
private slots:
    void opensOnceAndHidesOnClose();
    void defaultHarmonicsHandOver();
    void overflowHandsNothingOver();
    void negativeValuesAsEightDigits();
    void expressionMessages();
    void helpText();
};
