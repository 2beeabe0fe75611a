// The main window with the program's own serial port, talking to the simulated board over a
// pseudo-terminal: started, shown and opened with "&Open".
#pragma once

#include "JobEnd.h"
#include "app/Eval836Main.h"
#include "link/Comm32.h"
#include "sim/PtyBoardServer.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

struct BoardRig {
    PtyBoardServer board;
    Comm32 port;
    std::unique_ptr<TFormEval836Main> form;

    // unfilled: a board that fills no reply checksum, address byte or RAM entry index.
    bool start(bool unfilled = false)
    {
        if (unfilled)
            board.withModel([](BoardModel &model) { model.setReplyFilling(BoardModel::Unfilled); });
        if (!board.start())
            return false;
        const QStringList ports{board.devicePath() + QStringLiteral(" Eval-836 sim")};
        form = std::make_unique<TFormEval836Main>(&port, nullptr, [ports] { return ports; });
        form->show();
        QTest::mouseClick(form->BtnOpen, Qt::LeftButton);
        return port.isOpen();
    }
    QString connection() const { return form->StaticConnection->text(); }
    // Waits until the exchange the last click started is over.
    bool jobEnds(int timeoutMs = 60000) { return JobEnds(form->board(), timeoutMs); }
};
