#pragma once

#include <QObject>

class TestEval836Utils : public QObject {
    Q_OBJECT
private slots:
    void signExtend_data();
    void signExtend();
    void intToBin_data();
    void intToBin();
    void binToInt_data();
    void binToInt();
    void binToIntRejectsForeignCharacter();
    void roundTripsEveryWidth();
    void selectByFlag();
};

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void dialogUnitRounding_data();
    void dialogUnitRounding();
    void spacingFromDialogUnits();
    void layoutWithIconAndOneButton();
    void shortTextTakesButtonRowWidth();
    void rightToLeftMirrorsMessage();
    void defaultAndCancelButtons_data();
    void defaultAndCancelButtons();
    void errorDialogOutline();
    void okDialogResults_data();
    void okDialogResults();
    void yesNoKeys_data();
    void yesNoKeys();
    void escapeWithoutCancelButtonDoesNothing();
    void helpDoesNotClose();
    void ctrlCCopiesDialogText();
    void longTextWrapsAtHalfScreen();
    void captionWidthMeasuredOnce();
    void centredOverMainWindow();
};

class TestErrorReport : public QObject {
    Q_OBJECT
private slots:
    void uncaughtErrorIsReportedAndHandlerEnds();
    void connectedHandlerErrorLeavesProgramRunning();
};
