// The program itself, for the link comparison: the real main window (offscreen unless a
// platform is set), its port opened with "&Open" on DEVICE, the RAM page shown. Then either
//   - the RAM page's "&Read" clicked, timed from the click to its return: the grid, the progress
//     bar, the poll's pause and restart included; or, with --idle,
//   - the window left alone with the port open for SECONDS, the poll running.
// Prints the line of ClientRun; with --idle, "idle-start" first, the moment the measured
// stretch begins.
//
//   krv836-bench-program-ram DEVICE [--idle SECONDS]
#include "link/EventDispatcher.h"
#include "ClientRun.h"

#include "app/Eval836Main.h"
#include "ram/RamPage.h"
#include "ram/RamTable.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"

#include <QApplication>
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ChooseEventDispatcher(); // as the program does
    QApplication app(argc, argv);
    SetApplicationTitle(QStringLiteral("KRV836 Evaluation Kit"));
    const QStringList args = app.arguments();
    const bool idle = args.size() == 4 && args[2] == QStringLiteral("--idle");
    if (args.size() != 2 && !idle) {
        std::fprintf(stderr, "usage: %s DEVICE [--idle SECONDS]\n", argv[0]);
        return 2;
    }

    const QStringList ports{args[1] + QStringLiteral(" Eval-836 board")};
    TFormEval836Main form(nullptr, nullptr, [ports] { return ports; });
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
        std::fprintf(stderr, "the board did not answer on %s: %s\n", argv[1], qPrintable(message));
        return 1;
    }

    ClientRun run;
    if (idle) {
        std::printf("idle-start\n");
        std::fflush(stdout);
        run.start();
        runEventLoop(int(args[3].toDouble() * 1000));
        return run.finish(0, form.BtnClose->isEnabled() && message.isEmpty() ? 0 : 1);
    }
    run.start();
    form.BtnRAMReadClick();
    const int unread = int(form.TabRAMPage->cellTexts().count(QString()));
    const int failed = unread + (message.isEmpty() ? 0 : 1);
    const int status = run.finish(RamEntries + 1, failed);
    if (!message.isEmpty())
        std::fprintf(stderr, "the program said: %s\n", qPrintable(message));
    return status;
}
