/*
 * Tests how the link log records frames to a CSV file. It checks the header text that opens a
 * recording. Frames fed to a LinkLog after startRecording must reach the file, even those its
 * rings drop or clear() forgets. It also covers a full disk, targets that are refused, the
 * window's Record button, and session facts that follow the status poll. Expected file bodies come
 * from writing the same events through a LinkLog that keeps everything, then cutting off its
 * column line.
 */
#include "FakeClock.h"
#include "FakePort.h"
#include "FullFile.h"
#include "LinkLogTests.h"
#include "ModalHelper.h"

#include "link/BoardLink.h"
#include "registers/RegisterMap.h"
#include "registers/StatusPoll.h"
#include "tools/LinkLog.h"
#include "tools/LinkLogRecording.h"
#include "tools/LinkLogText.h"
#include "tools/ui/LinkLogWindow.h"
#include "tools/ProgramVersion.h"
#include "tools/SessionFacts.h"
#include "widgets/KRVLMsgBox.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Frames of the poll's and the user's in turn, each told apart by its time stamp.
QList<LinkFrameEvent> frames(int count, uint64_t firstUs)
{
    QList<LinkFrameEvent> events;
    for (int i = 0; i < count; ++i) {
        LinkFrameEvent event;
        // Every frame carries the same bytes, FrameSize long, from a command frame built for
        // X_ACTUAL, so only poll and timeUs tell frames apart.
        event.bytes = QByteArray(reinterpret_cast<const char *>(MakeCommandFrame(MakePayload(Reg::X_ACTUAL, 0)).data()),
                                 FrameSize);
        // Even indices are the poll's and odd ones the user's: frames(4, 0) gives poll, user,
        // poll, user.
        event.poll = i % 2 == 0;
        // Stamps count up by one microsecond from firstUs, e.g. frames(3, 5000) stamps 5000, 5001
        // and 5002.
        event.timeUs = firstUs + uint64_t(i);
        events << event;
    }
    return events;
}

void feed(LinkLog &log, const QList<LinkFrameEvent> &events)
{
    for (const LinkFrameEvent &event : events)
        log.linkFrame(event);
}

// The CSV lines of events as a log that keeps everything writes them.
QByteArray linesOf(const QList<LinkFrameEvent> &events)
{
    LinkLog all;
    feed(all, events);
    // LinkLogCsv starts with the column line, and mid cuts exactly that many bytes, so what is
    // left compares with a recording's body after RecordingHeaderText.
    return LinkLogCsv(all, {}).mid(LinkLogCsvHeader().size());
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker text, so a comparison with an expected header
    // and lines fails instead of passing on empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

RecordingHeader someHeader()
{
    // The offset of 7200 s is two hours, which the header writes as +02:00 after
    // 2025-06-01T14:03:07.
    return {QDateTime(QDate(2025, 6, 1), QTime(14, 3, 7), Qt::OffsetFromUTC, 7200), QStringLiteral("ttyUSB0"),
            QStringLiteral("KRV836 V1.05"), QStringLiteral("1.05")};
}

// Fixed answers, so that the window's recording header can be compared line by line with ttyACM0
// and the chip version.
struct FixedFacts : SessionFacts {
    QString port() const override { return QStringLiteral("ttyACM0"); }
    QString chipVersion() const override { return QStringLiteral("KRV836 V1.05"); }
};

} // namespace

void TestLinkLogRecording::headerTellsTheSession()
{
    const QByteArray columns = LinkLogCsvHeader();
    // The header is five lines starting with '#' and then the same column line that the CSV export
    // starts with.
    QCOMPARE(RecordingHeaderText(someHeader()), QByteArray("# KRV836 link log recording\n"
                                                           "# started: 2025-06-01T14:03:07+02:00\n"
                                                           "# port: ttyUSB0\n"
                                                           "# chip version: KRV836 V1.05\n"
                                                           "# program: krv836-eval 1.05\n")
                                                    + columns);
    QCOMPARE(columns, QByteArray("time_ms,direction,bytes,register,access,value,status,exchange_ms,mark\n"));
    RecordingHeader closed = someHeader();
    // An empty port and chip version are not left blank: the header writes "none open" and "not
    // read yet" in their place.
    closed.port.clear();
    closed.chipVersion.clear();
    const QByteArray text = RecordingHeaderText(closed);
    QVERIFY(text.contains("# port: none open\n"));
    QVERIFY(text.contains("# chip version: not read yet\n"));
}

void TestLinkLogRecording::recordsEveryFramePastTheRings()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("session.csv"));
    const QList<LinkFrameEvent> first = frames(10, 1000);
    const QList<LinkFrameEvent> second = frames(3, 5000);
    {
        // Rings of two entries each: the recording keeps what they drop, and what clear() forgets.
        LinkLog log(2, 2);
        feed(log, frames(4, 0)); // before the recording: not in it
        log.startRecording(std::make_unique<LinkLogRecording>(path, someHeader()));
        feed(log, first);
        // Writes out what the recording has queued, so the file can be read while the recording
        // still runs.
        log.writeRecording();
        // Ten frames, not fourteen: the four fed before startRecording are not counted.
        QCOMPARE(log.recording()->frames(), 10u);
        QCOMPARE(contents(path), RecordingHeaderText(someHeader()) + linesOf(first));
        feed(log, second);
        // clear() between feeding and stopping: the file below still holds second, so what the
        // recording has queued is not what clear() empties.
        log.clear();
        log.stopRecording();
        // After stopRecording, recording() gives nothing.
        QVERIFY(!log.recording());
        QCOMPARE(contents(path), RecordingHeaderText(someHeader()) + linesOf(first + second));

        // A recording started while one runs: the one running gets what was queued for it first.
        const QString next = folder.filePath(QStringLiteral("next.csv"));
        // The same path again: the expected contents below hold only second, so a new recording
        // starts the file afresh.
        log.startRecording(std::make_unique<LinkLogRecording>(path, someHeader()));
        feed(log, second);
        // Starting another recording writes the running one's queue to its file before the new one
        // takes over.
        log.startRecording(std::make_unique<LinkLogRecording>(next, someHeader()));
        QCOMPARE(contents(path), RecordingHeaderText(someHeader()) + linesOf(second));

        // A recording still running when the log goes gets what was queued.
        feed(log, first);
    }
    // Checked after the block, once the log is gone: its running recording got first on the way
    // out.
    QCOMPARE(contents(folder.filePath(QStringLiteral("next.csv"))), RecordingHeaderText(someHeader()) + linesOf(first));
}

void TestLinkLogRecording::fullDiskKeepsWholeLines()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("full.csv"));
    const QByteArray header = RecordingHeaderText(someHeader());
    const QByteArray oneLine = linesOf(frames(1, 0));
    // Room for the header, a line and half of the next.
    LinkLog log;
    log.startRecording(std::make_unique<LinkLogRecording>(
        std::make_unique<FullFile>(path, header.size() + oneLine.size() * 3 / 2), someHeader()));
    feed(log, frames(1, 0));
    // The header and the first line fit.
    log.writeRecording();
    feed(log, frames(3, 100));
    try {
        // Three more lines do not fit; the write throws a runtime_error whose text is the system's
        // message for ENOSPC.
        log.writeRecording();
        QFAIL("the full disk was not noticed");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), qt_error_string(ENOSPC));
    }
    // A failed write ends the recording.
    QVERIFY(!log.recording());
    // No half line is left behind: the file ends after the last whole line.
    QCOMPARE(contents(path), header + oneLine);
}

void TestLinkLogRecording::refusedTargets_data()
{
    QTest::addColumn<QString>("name"); // in a fresh folder; "/dev/full" as it is
    QTest::addColumn<QString>("error");
    // Each row names a target and the exact text of the runtime_error the recording's constructor
    // throws.
    QTest::newRow("a folder") << "folder" << "Cannot record to a directory";
    QTest::newRow("folder missing") << "missing/log.csv" << qt_error_string(ENOENT);
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO") << "fifo" << "Cannot record to a FIFO";
    // Starts with '/', so it is taken as it is rather than inside the fresh folder.
    QTest::newRow("full device") << "/dev/full" << qt_error_string(ENOSPC);
#endif
}

void TestLinkLogRecording::refusedTargets()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    QTemporaryDir folder;
    // A real folder and FIFO are made in each run so that the "folder" and "fifo" rows have
    // something to refuse.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
#ifdef Q_OS_UNIX
    QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
#endif
    const QString path = name.startsWith(QLatin1Char('/')) ? name : folder.filePath(name);
    try {
        // The constructor itself refuses; reaching the next line is a failure.
        LinkLogRecording recording(path, someHeader());
        QFAIL("the recording started");
    } catch (const std::runtime_error &refused) {
        QCOMPARE(QString::fromUtf8(refused.what()), error);
    }
}

void TestLinkLogRecording::windowRecordsUntilStopped()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rec.csv"));
    LinkLog log;
    const FixedFacts facts;
    // The facts given here supply the header's port and chip version.
    LinkLogWindow window(log, nullptr, {}, &facts);
    window.show();
    auto *record = window.findChild<QPushButton *>(QStringLiteral("BtnLogRecord"));
    auto *state = window.findChild<QLabel *>(QStringLiteral("LblRecording"));
    QVERIFY(record && state);
    QCOMPARE(record->text(), QStringLiteral("Record..."));

    // Answers the file dialog that Record opens by typing the path into its name field and
    // accepting.
    const auto watch = onNextModal([&path](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        qobject_cast<QDialog *>(modal)->accept();
    });
    record->click();
    QVERIFY(window.recording());
    QCOMPARE(record->text(), QStringLiteral("Stop recording"));
    const QList<LinkFrameEvent> shown = frames(3, 0);
    feed(log, shown);
    // QTRY_COMPARE retries until the label shows the count, as it need not update at once.
    QTRY_COMPARE(state->text(), QStringLiteral("Recording to rec.csv: 3 frames"));
    // Closed, the window records on.
    window.hide();
    const QList<LinkFrameEvent> hidden = frames(2, 100);
    feed(log, hidden);
    record->click();
    QVERIFY(!window.recording());
    QCOMPARE(record->text(), QStringLiteral("Record..."));
    // The count takes in the frames fed while hidden: 3 + 2 = 5.
    QCOMPARE(state->text(), QStringLiteral("5 frames recorded to rec.csv"));

    // After splitting: [0] is the title, [1] the start time, [2] to [4] port, chip version and
    // program.
    const QList<QByteArray> lines = contents(path).split('\n');
    QCOMPARE(lines.mid(2, 3), (QList<QByteArray>{"# port: ttyACM0", "# chip version: KRV836 V1.05",
                                                 "# program: krv836-eval " + QByteArray(ProgramVersion)}));
    // When it began, with the offset from UTC that makes the time unambiguous.
    QVERIFY(lines[1].startsWith("# started: "));
    // mid(11) skips "# started: ", which is 11 characters.
    const QDateTime started = QDateTime::fromString(QString::fromUtf8(lines[1].mid(11)), Qt::ISODate);
    QVERIFY2(started.isValid() && started.timeSpec() != Qt::LocalTime, lines[1].constData());
    // Within a minute of now, so the start time is the clock's and not a fixed one.
    QVERIFY(qAbs(started.secsTo(QDateTime::currentDateTime())) < 60);
    // From the column line on, the file holds all five frames, shown and hidden alike.
    QCOMPARE(contents(path).mid(contents(path).indexOf("time_ms")), LinkLogCsvHeader() + linesOf(shown + hidden));
}

void TestLinkLogRecording::windowSaysWhenTheDiskIsFull()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("full.csv"));
    const QByteArray header = RecordingHeaderText(someHeader());
    LinkLog log;
    // Room for the header and 10 bytes: the expected contents below show that neither frame's line
    // fits.
    log.startRecording(std::make_unique<LinkLogRecording>(std::make_unique<FullFile>(path, header.size() + 10),
                                                          someHeader()));
    LinkLogWindow window(log, nullptr);
    feed(log, frames(2, 0));
    QString message;
    // Keeps the message box's text and closes it with done(0) so the test goes on.
    const auto watch = onNextModal([&message](QWidget *modal) {
        auto *form = qobject_cast<TMessageForm *>(modal);
        message = form ? form->Message->text() : QString();
        qobject_cast<QDialog *>(modal)->done(0);
    });
    // The window's writeRecording reports the failure in a message box, showing the path with
    // native separators, rather than letting the exception out.
    window.writeRecording();
    QCOMPARE(message, QStringLiteral("The recording to \"%1\" stopped: %2.\nThe file keeps the frames recorded until then.")
                          .arg(QDir::toNativeSeparators(path), qt_error_string(ENOSPC)));
    QVERIFY(!window.recording());
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("BtnLogRecord"))->text(), QStringLiteral("Record..."));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("LblRecording"))->text(),
             QStringLiteral("Recording stopped: %1").arg(qt_error_string(ENOSPC)));
    // Only the header: no part of a line.
    QCOMPARE(contents(path), header);
}

void TestLinkLogRecording::factsFollowThePoll()
{
    FakePort port;
    // The port must count as open for the link to run over it.
    port.opened = true;
    FakeClock clock;
    BoardLink link(port, clock);
    StatusPoll poll(link);
    // The port name comes straight from the function given, so it is known at once; the chip
    // version is not.
    const PolledSessionFacts facts(poll, link, [] { return QStringLiteral("ttyUSB3"); });
    QCOMPARE(facts.port(), QStringLiteral("ttyUSB3"));
    QVERIFY(facts.chipVersion().isEmpty());

    // Finds which poll entry decodes the chip version instead of assuming its index.
    int versionEntry = -1;
    for (int i = 0; i < StatusPoll::EntryCount; ++i)
        if (poll.entry(i).Decoder == PollDecoder::ChipVersion)
            versionEntry = i;
    QVERIFY(versionEntry >= 0);
    // Emitting entryRead stands in for the poll reading that entry.
    emit poll.entryRead(versionEntry, 0x836105);
    // Entry 1 when the version is entry 0, otherwise entry 0: always a different entry, whose
    // value leaves the version as it is.
    emit poll.entryRead(versionEntry == 0 ? 1 : 0, 0x12345678); // another register: no version
    QCOMPARE(facts.chipVersion(), QStringLiteral("KRV836 V1.05"));
    // Another port opened, maybe another board: not known until the poll reads it again.
    link.connectionOpened();
    QVERIFY(facts.chipVersion().isEmpty());
}
