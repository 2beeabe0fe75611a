/*
 * Declares the test classes that main passes to runTestClasses. QtTest runs each private slot as a
 * test in declaration order. A slot ending in _data supplies the rows for the slot of the same
 * name without the suffix, so each pair must keep matching names.
 */
#pragma once

#include <QObject>

/* Order matters here: captionWidthMeasuredOnce expects no Continue caption measured yet, and none
   of the slots before it builds one. */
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
    void everyLineBreakBreaksTheLine_data();
    void everyLineBreakBreaksTheLine();
    void captionWidthMeasuredOnce();
    void centredOverMainWindow();
};

/* Both slots arm a modal watch before running code that throws. */
class TestErrorReport : public QObject {
    Q_OBJECT
private slots:
    void uncaughtErrorIsReportedAndHandlerEnds();
    void connectedHandlerErrorLeavesProgramRunning();
};

/* Seven of its tests take rows from the _data slot declared just before them; the other five run
   once. */
class TestControls : public QObject {
    Q_OBJECT
private slots:
    void acceptsChar_data();
    void acceptsChar();
    void textValue_data();
    void textValue();
    void clamp_data();
    void clamp();
    void typing_data();
    void typing();
    void focusLossClamps_data();
    void focusLossClamps();
    void setValueClamps_data();
    void setValueClamps();
    void keySteps_data();
    void keySteps();
    void buttonsStep();
    void sizeHintFitsRange();
    void ledDarkVariantsDarker();
    void ledPaintsColourAndClickColour();
    void ledRepaintsOnColourChange();
};

/* Five of its tests take rows from a _data slot; the other fourteen run once. */
class TestCheckComboBin : public QObject {
    Q_OBJECT
private slots:
    void itemsShowZerosQuietly();
    void checksShowAsDigits();
    void setItemCheckedRaisesForEveryValidIndex();
    void menuSelectsAndDeselectsAll();
    void menuCaptionsChangeAtNextOpening();
    void userTogglesUpdateText();
    void dropDownLinesRange_data();
    void dropDownLinesRange();
    void columnsSetLinesOnOpening_data();
    void columnsSetLinesOnOpening();
    void columnsArrangeTheList();
    void dropDownSizeFollowsLongestCaption();
    void opensBelowOrAbove_data();
    void opensBelowOrAbove();
    void pressOnButtonClosesForGood();
    void pressElsewhereClosesAndPassesOn_data();
    void pressElsewhereClosesAndPassesOn();
    void deactivationTakesGuardFromCursor_data();
    void deactivationTakesGuardFromCursor();
    void escapeClosesAndChecksPersist();
    void sortedReordersAndClears();
    void focusPaintsTextField();
    void layoutFollowsFont();
    void dropButtonPicture();
};
