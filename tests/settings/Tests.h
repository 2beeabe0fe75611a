/*
 * Declares the settings tests; Qt Test runs each private slot, feeding it the rows of its _data
 * twin.
 */
#pragma once

#include <QObject>

class TestRememberedSettings : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void unreadableValuesAreDefaults_data();
    void unreadableValuesAreDefaults();
    void nothingWrittenWhenNothingChanged();
    void scopeChannelParts_data();
    void scopeChannelParts();
};
