// krv836-boardsim: serves the simulated evaluation board on a pseudo-terminal until SIGINT or
// SIGTERM. The first line on stdout is the device to open.
#include "sim/PtyBoardServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("krv836-boardsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulates the KRV836 evaluation board on a pseudo-terminal and prints its device."));
    parser.addHelpOption();
    const QCommandLineOption paceOption(QStringLiteral("pace"),
                                        QStringLiteral("Pace the replies like a 115200-baud line."));
    const QCommandLineOption dropOption(QStringLiteral("drop-every"),
                                        QStringLiteral("Drop every <n>th reply."), QStringLiteral("n"));
    parser.addOption(paceOption);
    parser.addOption(dropOption);
    parser.process(app);

    QTextStream err(stderr);
    int dropEvery = 0;
    if (parser.isSet(dropOption)) {
        bool ok = false;
        dropEvery = parser.value(dropOption).toInt(&ok);
        if (!ok || dropEvery < 1) {
            err << "krv836-boardsim: --drop-every needs a whole number of at least 1" << Qt::endl;
            return 2;
        }
    }

    // Blocked before the serving thread exists, so that it inherits the mask and the signals
    // reach sigwait() below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    PtyBoardServer server;
    server.setPaced(parser.isSet(paceOption));
    server.dropEvery(dropEvery);
    if (!server.start()) {
        err << "krv836-boardsim: " << server.errorString() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << server.devicePath() << Qt::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
