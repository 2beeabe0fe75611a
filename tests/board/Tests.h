#pragma once

#include <QObject>

// The board as the window and krv836ctl talk to it: one job at a time, the poll paused for it,
// every ending of a job leaving the board free.
class TestBoard : public QObject {
    Q_OBJECT
private slots:
    void everyEndingFreesTheBoard_data();
    void everyEndingFreesTheBoard();
    void pollRequestInFlightIsAnsweredFirst();
};
