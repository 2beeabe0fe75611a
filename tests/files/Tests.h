/*
 * Declares the Qt Test slots of TestCheckedSave; each slot ending in _data supplies the rows for
 * the slot of the same name without that suffix.
 */
#pragma once

#include <QObject>

class TestCheckedSave : public QObject {
    Q_OBJECT
private slots:
    void shortWritesAreCompleted_data();
    void shortWritesAreCompleted();
    void fullDeviceReportsItsError();
    void failedSaveKeepsOldFile();
    void targetKeepsItsKind_data();
    void targetKeepsItsKind();
    void checkBeforeSaving_data();
    void checkBeforeSaving();
    void fifoIsHeldFromCheckToSave();
};
