/*
 * Declares the test classes QTest runs; each private slot is a test function that moc can list
 * because of Q_OBJECT, and a slot named X_data supplies the rows for slot X.
 */
#pragma once

#include <QObject>

class TestRegisterMap : public QObject {
    Q_OBJECT
private slots:
    /* QTest finds a table by the test slot's exact name plus _data, so renaming one without the
       other runs that test with no rows. */
    void writeTelegrams_data();
    void writeTelegrams();
    void readTelegramAndReplyValue();
    void compositeInversesRoundTrip();
    void catalogueIsConsistent();
    void pageTablesFollowCatalogue();
};

class TestRegisterPages : public QObject {
    Q_OBJECT
private slots:
    void startsWithModeSelected();
    void selectEnablesExactlyItsEditors_data();
    void selectEnablesExactlyItsEditors();
    void displaysCarryTheirIndex();
    void readOnlyGroupsStartState();
    void typedValuesCompose_data();
    void typedValuesCompose();
    void comboAndDropDownCompose();
    void copyRampMode();
    void copyEncoderMode();
    void copySequencerClampsAndComposesSelected();
    void copyKeepsSelectedRegister();
    void copySwitchModeBeforeFirstPoll();
    void pageChangeReselects();
    void eachPolledRegisterHasOnePage();
};

class TestStatusPoll : public QObject {
    Q_OBJECT
private slots:
    /* QTest runs private slots in their declaration order, so these tests run in the order listed. */
    void cycleSkipsOnRequestEntries();
    void checkReadsEncoderStatusOnce();
    void continuousSwitchCheck();
    void badStatusRepeatsAfterWatchdog();
    void ramAnswerIsNotShown();
    /* The _data slot is declared before its test slot, which QTest calls once for each row it
       adds. */
    void uncheckedReplyIsShownOnlyWhenNothingCameBesideIt_data();
    void uncheckedReplyIsShownOnlyWhenNothingCameBesideIt();
    void decoders();
};

class TestRegisterCatalogue : public QObject {
    Q_OBJECT
private slots:
    void catalogueMatchesTheDocumentation_data();
    void catalogueMatchesTheDocumentation();
    void catalogueHoldsNoOtherRegister();
    void pageControlsCarryTheCaptions_data();
    void pageControlsCarryTheCaptions();
    void compositeTelegrams_data();
    void compositeTelegrams();
    void compositeCopies_data();
    void compositeCopies();
};

class TestRegisterText : public QObject {
    Q_OBJECT
private slots:
    /* These slots must match the definitions in TestRegisterText.cpp exactly; any slot declared
       here but never defined fails at link time. */
    void namesAndAddresses_data();
    void namesAndAddresses();
    void newValues_data();
    void newValues();
    void readValuesAsTheWindowShowsThem_data();
    void readValuesAsTheWindowShowsThem();
    void registerFileIsCheckedWhole();
    void dumpIsTakenBackByApply();
    void dumpWritesNoMotionLine();
    void motionLinesRefusedOrWrittenLast_data();
    void motionLinesRefusedOrWrittenLast();
};
