/*
 * Declares the Qt Test class for the scope tool: its sample ring, channels, scale factors,
 * cursors, captures, CSV rows, step figures and the window that draws, captures, exports and
 * remembers settings. QTest runs each private slot as a test, and a slot ending in _data supplies
 * its partner's rows.
 */
#pragma once

#include <QObject>

class TestScope : public QObject {
    Q_OBJECT
private slots:
    void ringKeepsNewestInOrder_data();
    void ringKeepsNewestInOrder();
    void ringFindsSampleAtTime();
    void defaultChannelsAreThePollsNumbers();
    void addChannel_data();
    void addChannel();
    void scaleFactors_data();
    void scaleFactors();
    void cursorReadout();
    void captureReadsRoundRobinUntilItsLength();
    void captureEnds_data();
    void captureEnds();
    void captureLeavesOutDoubtfulSamples();
    void csvRowsPerTimeStamp();
    void stepFigures_data();
    void stepFigures();
    void stepFiguresEdges();
    void cursorPair();
    void channelsRemembered();
    void windowDrawsFedSamples();
    void windowCaptureAndExport();
    void windowBreaksLinesWherePollStoodStill();
    void windowCursorsShowDifferences();
    void windowStepOfCaptureOnSend();
    void windowRemembersItsSettings();
};
