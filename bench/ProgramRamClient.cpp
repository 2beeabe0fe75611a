// The program itself, for the link comparison: the real main window (offscreen unless a
// platform is set), its port opened with "&Open" on DEVICE, the RAM page shown. Then either
//   - the RAM page's "&Read" clicked, timed from the click to the end of the read's job: the
//     grid, the progress bar, the poll's pause and restart included; or, with --idle,
//   - the window left alone with the port open for SECONDS, the poll running.
// Prints the line of ClientRun, with the request frames the read wrote as its exchanges; with
// --idle, "idle-start" first, the moment the measured stretch begins. With --tools the link log
// and the scope (showing the status poll) are opened before the read and stay open through it.
// With --capture SECONDS, instead of the read, the scope captures four channels for SECONDS: the
// CPU of that stretch is what the line reports.
//
//   krv836-bench-program-ram DEVICE [--idle SECONDS | --tools | --capture SECONDS]
#include "link/EventDispatcher.h"
#include "ClientRun.h"
#include "CountingPort.h"

#include "app/Eval836Main.h"
#include "board/Board.h"
#include "ram/ui/RamPage.h"
#include "ram/RamTable.h"
#include "tools/ui/ScopeWindow.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTableWidget>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the window's job has ended; false when none was running.
bool waitForJobEnd(TFormEval836Main &form)
{
    if (!form.board().jobRunning())
        return false;
    QEventLoop loop;
    QObject::connect(&form.board(), &Board::jobRunningChanged, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    loop.exec();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ChooseEventDispatcher(); // as the program does
    QApplication app(argc, argv);
    SetApplicationTitle(QStringLiteral("KRV836 Evaluation Kit"));
    // DEVICE and the options in any order.
    const QStringList args = app.arguments();
    QString device;
    double idleSeconds = -1;
    double captureSeconds = -1;
    bool tools = false;
    bool usage = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const bool idling = args[i] == QStringLiteral("--idle");
        if ((idling || args[i] == QStringLiteral("--capture")) && i + 1 < args.size())
            (idling ? idleSeconds : captureSeconds) = args[++i].toDouble();
        else if (args[i] == QStringLiteral("--tools"))
            tools = true;
        else if (!args[i].startsWith(QStringLiteral("--")) && device.isEmpty())
            device = args[i];
        else
            usage = true;
    }
    const bool idle = idleSeconds >= 0;
    const bool capture = captureSeconds > 0;
    if (usage || device.isEmpty() || int(idle) + int(tools) + int(capture) > 1) {
        std::fprintf(stderr, "usage: %s DEVICE [--idle SECONDS | --tools | --capture SECONDS]\n", argv[0]);
        return 2;
    }

    const QStringList ports{device + QStringLiteral(" Eval-836 board")};
    CountingPort port;
    TFormEval836Main form(&port, nullptr, [ports] { return ports; });
    form.show();
    // A message box would wait for a click no one gives: it is noted and closed.
    QString message;
    QTimer dialogs;
    QObject::connect(&dialogs, &QTimer::timeout, [&message] {
        if (auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget())) {
            message = box->Message->text();
            box->done(1);
        }
    });
    dialogs.start(50);

    form.PageControl->setCurrentIndex(PageRAM);
    form.BtnOpen->click();
    // The poll has read the chip's version once the connection line shows it.
    const QDeadlineTimer settle(5000);
    while (form.StaticConnection->text().isEmpty() && !settle.hasExpired())
        runEventLoop(20);
    runEventLoop(200);
    if (!form.BtnClose->isEnabled() || form.StaticConnection->text().isEmpty()) {
        std::fprintf(stderr, "the board did not answer on %s: %s\n", qPrintable(device), qPrintable(message));
        return 1;
    }

    if (tools || capture) {
        form.BtnScope->click();
        if (tools)
            form.BtnLinkLog->click();
        runEventLoop(500); // the scope draws the poll
    }
    ClientRun run;
    if (capture) {
        ScopeWindow *scope = form.scope();
        // Four channels: X_ACTUAL and V_ACTUAL are shown from the start, two more ticked.
        for (int row = 2; row < 4; ++row)
            scope->ScopeChannelList->item(row, 0)->setCheckState(Qt::Checked);
        scope->EditCaptureSeconds->setValue(captureSeconds);
        run.start();
        scope->BtnCapture->click();
        const bool captured = waitForJobEnd(form);
        const ClientRun::Stop stop = run.stop();
        runEventLoop(200); // a failure is reported after the job's end
        return run.finish(stop, 0, captured && message.isEmpty() ? 0 : 1);
    }
    if (idle) {
        std::printf("idle-start\n");
        std::fflush(stdout);
        run.start();
        runEventLoop(int(idleSeconds * 1000));
        return run.finish(0, form.BtnClose->isEnabled() && message.isEmpty() ? 0 : 1);
    }
    const uint64_t framesBefore = port.frames();
    run.start();
    form.BtnRAMReadClick();
    const bool started = waitForJobEnd(form);
    const uint64_t frames = port.frames() - framesBefore;
    const ClientRun::Stop stop = run.stop();
    runEventLoop(200); // a failure is reported after the job's end
    const int unread = int(form.TabRAMPage->cellTexts().count(QString()));
    const int failed = unread + (started && message.isEmpty() ? 0 : 1);
    const int status = run.finish(stop, int(frames), failed);
    if (!message.isEmpty())
        std::fprintf(stderr, "the program said: %s\n", qPrintable(message));
    return status;
}
