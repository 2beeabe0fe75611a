/*
 * Declares the Qt Test class for the Eval836 text helpers; each _data slot supplies its partner's
 * rows.
 */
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
