// krv836-boardsim: serves the simulated evaluation board on a pseudo-terminal until SIGINT or
// SIGTERM, optionally with a stop switch pressed or the motor stalled from the start. The first
// line on stdout is the device to open. On SIGUSR1, and every --stats-every
// seconds, it prints how often requests came since the last such line:
//   requests N, interval median X ms, p99 Y ms
#include "sim/PtyBoardServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>

namespace {

// Enough for a minute of requests at the line's full rate.
constexpr size_t IntervalCapacity = 1 << 16;

void printIntervals(PtyBoardServer &server)
{
    const RequestIntervals stretch = server.takeIntervals();
    QTextStream out(stdout);
    out << "requests " << stretch.requests;
    if (stretch.intervals == 0)
        out << ", no intervals";
    else
        out << ", interval median " << QString::number(stretch.medianMs, 'f', 3) << " ms, p99 "
            << QString::number(stretch.p99Ms, 'f', 3) << " ms";
    out << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    // Blocked before any thread exists, so that every thread inherits the mask and the signals
    // reach sigtimedwait() below.
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("krv836-boardsim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KRV836_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulates the KRV836 evaluation board on a pseudo-terminal and prints its device. "
                       "SIGUSR1 prints the intervals between the requests received since the last report."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption paceOption(QStringLiteral("pace"),
                                        QStringLiteral("Pace the replies like a 115200-baud line."));
    const QCommandLineOption dropOption(QStringLiteral("drop-every"),
                                        QStringLiteral("Drop every <n>th reply."), QStringLiteral("n"));
    const QCommandLineOption statsOption(QStringLiteral("stats-every"),
                                         QStringLiteral("Print the request intervals every <seconds>."),
                                         QStringLiteral("seconds"));
    const QCommandLineOption unfilledOption(
        QStringLiteral("unfilled"),
        QStringLiteral("Leave the reply checksum, the address byte, the RAM entry index and the data of a write's reply 0, as a board that does not fill them."));
    const QCommandLineOption noEchoOption(
        QStringLiteral("no-echo"),
        QStringLiteral("Fill the reply checksum and address byte, but echo no RAM entry index and no data written."));
    // A stop switch stops the motor only where SWITCH_MODE enables it, as on the board.
    const QCommandLineOption stopLeftOption(QStringLiteral("stop-left"),
                                            QStringLiteral("Start with the left stop switch pressed."));
    const QCommandLineOption stopRightOption(QStringLiteral("stop-right"),
                                             QStringLiteral("Start with the right stop switch pressed."));
    const QCommandLineOption stallOption(
        QStringLiteral("stall"), QStringLiteral("Start with a stalled motor: it stands, STALL is set."));
    parser.addOption(paceOption);
    parser.addOption(unfilledOption);
    parser.addOption(noEchoOption);
    parser.addOption(stopLeftOption);
    parser.addOption(stopRightOption);
    parser.addOption(stallOption);
    parser.addOption(dropOption);
    parser.addOption(statsOption);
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
    double statsSeconds = 0;
    if (parser.isSet(statsOption)) {
        bool ok = false;
        statsSeconds = parser.value(statsOption).toDouble(&ok);
        if (!ok || !(statsSeconds >= 0.001 && statsSeconds <= 86400)) {
            err << "krv836-boardsim: --stats-every needs a number of seconds from 0.001 to 86400" << Qt::endl;
            return 2;
        }
    }

    PtyBoardServer server;
    server.setPaced(parser.isSet(paceOption));
    server.withModel([&](BoardModel &model) {
        if (parser.isSet(unfilledOption))
            model.setReplyFilling(BoardModel::Unfilled);
        else if (parser.isSet(noEchoOption))
            model.setReplyFilling(BoardModel::NoEcho);
        model.setStopSwitches(parser.isSet(stopLeftOption), parser.isSet(stopRightOption));
        model.setStalled(parser.isSet(stallOption));
    });
    server.dropEvery(dropEvery);
    server.recordIntervals(IntervalCapacity);
    if (!server.start()) {
        err << "krv836-boardsim: " << server.errorString() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << server.devicePath() << Qt::endl;

    double whole = 0;
    const double fraction = std::modf(statsSeconds, &whole);
    const timespec period{time_t(whole), long(fraction * 1e9)};
    for (;;) {
        const int received = sigtimedwait(&handled, nullptr, statsSeconds > 0 ? &period : nullptr);
        if (received == SIGUSR1 || (received < 0 && errno == EAGAIN))
            printIntervals(server);
        else if (received == SIGINT || received == SIGTERM)
            return 0;
    }
}
