/*
 * Tests the link log from frame events through to what the user sees. The log keeps the status
 * poll's frames and the user's in separate rings yet hands them back in arrival order. LinkLogText
 * decodes each entry into column texts, LinkLogFilter and LinkLogRows pick and track the rows
 * shown, LinkLogCsv and LinkLogAlignedText export them, and LinkLogWindow shows, filters, saves
 * and remembers them. The helpers build LinkFrameEvents by hand, and feed stamps each reply or
 * given-up request with the last request sent, as the link does. One test drives a real BoardLink
 * against the simulated board on a pseudo-terminal.
 */
#include "LinkLogTests.h"

#include "ModalHelper.h"
#include "link/BoardLink.h"
#include "link/Comm32.h"
#include "link/MillisecondClock.h"
#include "registers/RegisterMap.h"
#include "sim/BoardModel.h"
#include "sim/PtyBoardServer.h"
#include "tools/LinkLog.h"
#include "tools/LinkLogRows.h"
#include "tools/LinkLogText.h"
#include "tools/ui/LinkLogWindow.h"
#include "widgets/KRVLMsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QAbstractItemModelTester>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using Kind = LinkFrameEvent::Kind;
using Events = QList<LinkFrameEvent>;
// Lets QTest data columns and QFETCH carry these two types by value.
Q_DECLARE_METATYPE(Events)
Q_DECLARE_METATYPE(LinkLogFilter)

namespace {

// Copies the FrameSize bytes of a built frame into the byte array the event carries.
QByteArray frameBytes(const std::array<uint8_t, FrameSize> &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), FrameSize);
}

// Builds a request event from the frame made of the address byte and data; no time stamp is set
// here. The poll flag marks the status poll's traffic, which the poll ring and the hide-poll
// filter act on.
LinkFrameEvent sent(uint8_t addressByte, uint32_t data, bool poll = false)
{
    LinkFrameEvent event;
    event.kind = Kind::Sent;
    event.bytes = frameBytes(MakeCommandFrame(MakePayload(addressByte, data)));
    event.poll = poll;
    return event;
}

// A reply as the board makes it: bytes 0 and 1 and the address byte as in the request.
LinkFrameEvent received(uint8_t status, uint8_t addressByte, uint32_t data, bool poll = false)
{
    CommandPayload payload = MakePayload(addressByte, data);
    // Only the status byte differs from the request: in decodesEntries_data the third byte of a
    // reply reads 64, that is 100, where the request has 00.
    payload[ReplyStatusIndex] = status;
    LinkFrameEvent event;
    event.kind = Kind::Received;
    event.bytes = frameBytes(MakeCommandFrame(payload));
    // Where the request is held, decodesEntries_data and exportsCsvAndText show the gap between
    // the request's and the reply's time stamps in the exchange column, not these 3 ms.
    event.exchangeMs = 3;
    event.poll = poll;
    return event;
}

// The reply as the link tells it when it carries a RAM entry: the board answers a RAM read with
// the reply to the next request.
LinkFrameEvent carrying(LinkFrameEvent reply, uint16_t ramEntry)
{
    // Sets the entry number that the value column then shows, whatever the reply's bits 31..16
    // hold.
    reply.ramEntry = ramEntry;
    return reply;
}

// exchangeMs is the link's own wait; the exchange column shows it, as 1001.000, only when no
// request is held before the event.
LinkFrameEvent noReply(int exchangeMs, bool poll = false)
{
    LinkFrameEvent event;
    event.kind = Kind::NoReply;
    event.exchangeMs = exchangeMs;
    event.poll = poll;
    return event;
}

// The count appears in the mark, as "4 bytes discarded" or "1 byte discarded".
LinkFrameEvent discarded(int count)
{
    LinkFrameEvent event;
    event.kind = Kind::Discarded;
    event.discarded = count;
    return event;
}

// As the link tells them: a reply, or a request given up, comes with the request sent last.
void feed(LinkLog &log, const Events &events)
{
    // The request stays zeroed until the first Sent; the row "request given up, not logged" shows
    // what an event fed before any request decodes to.
    CommandFrame request{};
    // Each event is taken by value, so stamping it with the request leaves the caller's list as it
    // was.
    for (LinkFrameEvent event : events) {
        if (event.kind == Kind::Sent) {
            std::copy_n(event.bytes.constData(), FrameSize, request.begin());
        } else if (event.kind != Kind::Discarded) {
            // Received and NoReply events get the address byte and data of the last request, while
            // Discarded ones get neither, so stray bytes belong to no register, as filters_data
            // expects.
            event.requestAddress = request[TelegramIndex];
            event.requestData = FrameData(request.data());
        }
        log.linkFrame(event);
    }
}

// The entries the log holds, in the order they came.
std::vector<const LinkLogEntry *> held(const LinkLog &log)
{
    std::vector<const LinkLogEntry *> entries;
    // The pointers point into the log itself, so the results of filters and LinkLogRows are
    // compared with them by address.
    log.forEachHeld([&entries](const LinkLogEntry &entry) { entries.push_back(&entry); });
    return entries;
}

QStringList rowTexts(const LinkLogEntry &entry)
{
    QStringList texts;
    // One text per column, taken in numeric order from 0 to LinkLogColumnCount - 1.
    for (int c = 0; c < LinkLogColumnCount; ++c)
        texts << LinkLogText(entry, LinkLogColumn(c));
    return texts;
}

// The register, access and value columns of each entry, and the mark where there is one.
QStringList summaries(const LinkLog &log)
{
    QStringList lines;
    for (const LinkLogEntry *held : held(log)) {
        const LinkLogEntry &entry = *held;
        // Six fields joined by '|'. A sent write reads "sent|V_MAX|write|1000||", with the status
        // and mark left empty.
        QString line = LinkLogText(entry, LinkLogColumn::Direction);
        for (LinkLogColumn column : {LinkLogColumn::Register, LinkLogColumn::Access, LinkLogColumn::Value,
                                     LinkLogColumn::Status, LinkLogColumn::Mark})
            line += QLatin1Char('|') + LinkLogText(entry, column);
        lines << line;
    }
    return lines;
}

// Status poll traffic around a register send, a RAM read and write, a lost reply and stray bytes,
// stray bytes while the poll's request is in flight last.
Events mixedTraffic()
{
    // Fifteen events: 0, 1, 7, 8 and 13 are flagged as the poll's, and the log also counts the
    // stray bytes of 14 as the poll's, as the rows listed in filters_data show.
    return {
        sent(Reg::X_ACTUAL, 0, true),                                       // 0
        received(100, Reg::X_ACTUAL, 7, true),                              // 1
        sent(WriteAddressByte(Reg::V_MAX), 1000),                           // 2
        received(100, WriteAddressByte(Reg::V_MAX), 1000),                  // 3
        discarded(4),                                                       // 4
        sent(Reg::RAM_ACCESS, 9u << 16),                                    // 5
        received(100, Reg::RAM_ACCESS, 0),                                  // 6
        sent(Reg::STATUS, 0, true),                                         // 7: its reply carries entry 9
        carrying(received(100, Reg::STATUS, 9u << 16 | 0x321, true), 9),    // 8
        sent(WriteAddressByte(Reg::V_MAX), 2000),                           // 9
        noReply(1001),                                                      // 10
        sent(WriteAddressByte(Reg::RAM_ACCESS), 9u << 16 | 0x7FF),          // 11
        received(100, WriteAddressByte(Reg::RAM_ACCESS), 9u << 16 | 0x7FF), // 12
        sent(Reg::X_ACTUAL, 0, true),                                       // 13
        discarded(2),                                                       // 14: the poll's
    };
}

// Gives, in arrival order, the indices of the held entries the filter lets through; LinkLogRows is
// checked against this result.
QList<int> passing(const LinkLog &log, const LinkLogFilter &filter)
{
    QList<int> rows;
    const std::vector<const LinkLogEntry *> entries = held(log);
    for (size_t i = 0; i < entries.size(); ++i)
        if (filter.passes(*entries[i]))
            rows << int(i);
    return rows;
}

// A frame of the poll's or the user's, told apart by its time stamp.
LinkFrameEvent stamped(bool poll, uint64_t timeUs)
{
    LinkFrameEvent event = sent(Reg::X_ACTUAL, 0, poll);
    event.timeUs = timeUs;
    return event;
}

QList<uint64_t> times(const std::vector<const LinkLogEntry *> &entries)
{
    QList<uint64_t> list;
    for (const LinkLogEntry *entry : entries)
        list << (entry ? entry->timeUs : 0);
    return list;
}

QList<uint64_t> rowTimes(const LinkLogRows &rows)
{
    std::vector<const LinkLogEntry *> entries;
    for (int row = 0; row < rows.size(); ++row)
        entries.push_back(rows.entry(row));
    return times(entries);
}

} // namespace

void TestLinkLog::pollKeptApartFromTheUsersFrames()
{
    // Rings of 4 poll frames and 3 of the user's, and 20 poll frames around three Sends.
    LinkLog log(4, 3);
    for (uint64_t t = 1; t <= 20; ++t) {
        log.linkFrame(stamped(true, t));
        // The user's frames come at t = 5, 10, 15 and 20, stamped 105 to 120, each right after
        // that poll frame.
        if (t % 5 == 0)
            log.linkFrame(stamped(false, 100 + t));
    }
    // There are 20 poll frames plus 4 of the user's. The log's total counts every frame ever fed,
    // held or not, while the poll ring's total counts only its own.
    QCOMPARE(log.total(), 24u);
    QCOMPARE(log.ring(LinkLog::PollRing).size(), 4);
    QCOMPARE(log.ring(LinkLog::UserRing).size(), 3);
    QCOMPARE(log.ring(LinkLog::PollRing).total(), 20u);
    // The user's frames stay, however many the poll's; all in the order they came.
    QCOMPARE(times(held(log)), (QList<uint64_t>{110, 115, 17, 18, 19, 20, 120}));
    // Positions count from 0 in each ring. The poll frame stamped 17 is the 17th, at position 16,
    // so with 4 frames held the first held is 16 and position 15 is gone.
    QCOMPARE(log.ring(LinkLog::PollRing).firstHeld(), 16u);
    QVERIFY(!log.ring(LinkLog::PollRing).find(15));
    QCOMPARE(log.ring(LinkLog::PollRing).find(16)->timeUs, 17u);

    // The user's ring keeps its own newest.
    log.linkFrame(stamped(false, 200));
    QCOMPARE(times(held(log)), (QList<uint64_t>{115, 17, 18, 19, 20, 120, 200}));

    // Cleared, both count on: what comes next is new.
    log.clear();
    QCOMPARE(log.size(), 0);
    // Clearing empties both rings but keeps the total: 24 plus the frame stamped 200.
    QCOMPARE(log.total(), 25u);
    log.linkFrame(stamped(true, 7));
    QCOMPARE(times(held(log)), QList<uint64_t>{7});
    // The poll ring's own count also goes on: this is its 21st frame, at position 20.
    QCOMPARE(log.ring(LinkLog::PollRing).find(20)->timeUs, 7u);
    // seq comes from the log's total across both rings, 25 here, not from the ring's position.
    QCOMPARE(held(log).front()->seq, 25u);
}

void TestLinkLog::decodesEntries_data()
{
    // Each 1563 us after the one before, the last at 1234.567 ms.
    QTest::addColumn<Events>("events");
    // time, direction, bytes, register, access, value, status, exchange ms, mark of the last one
    QTest::addColumn<QStringList>("texts");
    // marked tells whether LinkLogMarked flags the last entry. It is true only for rows with a
    // mark: bad checksum, no reply and bytes discarded.
    QTest::addColumn<bool>("marked");

    // In the rows below, a write address byte is the read one with bit 7 set: STALL_THRESH is 56
    // when read and D6 when written, and RAM_ACCESS is 7F and FF.
    const uint8_t writeVMax = WriteAddressByte(Reg::V_MAX);
    const uint8_t writeRam = WriteAddressByte(Reg::RAM_ACCESS);
    // The data goes big-endian into the four bytes after the address byte, so 1000 becomes 00 00
    // 03 E8.
    QTest::newRow("write V_MAX")
        << Events{sent(writeVMax, 1000)}
        << QStringList{"1234.567", "sent", "01 40 00 83 00 00 03 E8 AF", "V_MAX", "write", "1000", "", "", ""}
        << false;
    QTest::newRow("reply to a write")
        << Events{sent(writeVMax, 1000), received(100, writeVMax, 1000)}
        << QStringList{"1234.567", "received", "01 40 64 83 00 00 03 E8 13", "V_MAX", "write", "", "100", "1.563", ""}
        << false;
    QTest::newRow("read X_ACTUAL")
        << Events{sent(Reg::X_ACTUAL, 0)}
        << QStringList{"1234.567", "sent", "01 40 00 01 00 00 00 00 42", "X_ACTUAL", "read", "", "", "", ""}
        << false;
    // The value is shown as a signed number: FF FF FF 06 reads as -250.
    QTest::newRow("reply to X_ACTUAL")
        << Events{sent(Reg::X_ACTUAL, 0), received(100, Reg::X_ACTUAL, uint32_t(-250))}
        << QStringList{"1234.567", "received", "01 40 64 01 FF FF FF 06 A9", "X_ACTUAL", "read", "-250", "100", "1.563", ""}
        << false;
    QTest::newRow("status bits as captions")
        << Events{sent(Reg::STATUS, 0), received(100, Reg::STATUS, 5)}
        << QStringList{"1234.567", "received", "01 40 64 0B 00 00 00 05 B5", "STATUS", "read",
                       "Target pos. reached, Velocity is zero", "100", "1.563", ""}
        << false;
    // A status of 99 leaves the value column empty, even though the reply carries 5.
    QTest::newRow("status 99 carries no value")
        << Events{sent(Reg::X_ACTUAL, 0), received(99, Reg::X_ACTUAL, 5)}
        << QStringList{"1234.567", "received", "01 40 63 01 00 00 00 05 AA", "X_ACTUAL", "read", "", "99", "1.563", ""}
        << false;
    // The same address is named by its access: STALL_VALUE when read and STALL_THRESH when
    // written.
    QTest::newRow("STALL_VALUE as read")
        << Events{sent(Reg::STALL_THRESH, 0)}
        << QStringList{"1234.567", "sent", "01 40 00 56 00 00 00 00 97", "STALL_VALUE", "read", "", "", "", ""}
        << false;
    QTest::newRow("STALL_THRESH as written")
        << Events{sent(WriteAddressByte(Reg::STALL_THRESH), 3)}
        << QStringList{"1234.567", "sent", "01 40 00 D6 00 00 00 03 1A", "STALL_THRESH", "write", "3", "", "", ""}
        << false;
    // An address the catalogue lacks shows as hexadecimal.
    QTest::newRow("address out of the catalogue")
        << Events{sent(0x0E, 0)}
        << QStringList{"1234.567", "sent", "01 40 00 0E 00 00 00 00 4F", "0x0E", "read", "", "", "", ""}
        << false;
    // For RAM_ACCESS the data splits into an entry number in bits 31..16 and a value below it.
    // 0x4D2 << 16 | 0x7FF shows as "entry 04D2 = 7FF"; a read shows only the entry.
    QTest::newRow("RAM write")
        << Events{sent(writeRam, 0x4D2u << 16 | 0x7FF)}
        << QStringList{"1234.567", "sent", "01 40 00 FF 04 D2 07 FF 1C", "RAM_ACCESS", "write", "entry 04D2 = 7FF",
                       "", "", ""}
        << false;
    QTest::newRow("RAM read")
        << Events{sent(Reg::RAM_ACCESS, 0x4D2u << 16)}
        << QStringList{"1234.567", "sent", "01 40 00 7F 04 D2 00 00 96", "RAM_ACCESS", "read", "entry 04D2", "", "", ""}
        << false;
    // A RAM read's own reply carries no value; the reply to the next request carries the entry
    // read, taken from the event's ramEntry.
    QTest::newRow("first RAM read's reply carries nothing")
        << Events{sent(Reg::RAM_ACCESS, 5u << 16), received(100, Reg::RAM_ACCESS, 0x0ABC)}
        << QStringList{"1234.567", "received", "01 40 64 7F 00 00 0A BC EA", "RAM_ACCESS", "read", "", "100", "1.563", ""}
        << false;
    QTest::newRow("next reply carries the entry read")
        << Events{sent(Reg::RAM_ACCESS, 5u << 16), received(100, Reg::RAM_ACCESS, 0),
                  sent(Reg::RAM_ACCESS, 6u << 16), carrying(received(100, Reg::RAM_ACCESS, 5u << 16 | 0xABC), 5)}
        << QStringList{"1234.567", "received", "01 40 64 7F 00 05 0A BC EF", "RAM_ACCESS", "read", "entry 0005 = ABC",
                       "100", "1.563", ""}
        << false;
    // The carried entry shows under the register of the poll's request, X_ACTUAL here.
    QTest::newRow("poll reply after a RAM read carries its entry")
        << Events{sent(Reg::RAM_ACCESS, 0x1FFFu << 16), received(100, Reg::RAM_ACCESS, 0),
                  sent(Reg::X_ACTUAL, 0, true),
                  carrying(received(100, Reg::X_ACTUAL, 0x1FFFu << 16 | 0x123, true), 0x1FFF)}
        << QStringList{"1234.567", "received", "01 40 64 01 1F FF 01 23 E8", "X_ACTUAL", "read", "entry 1FFF = 123",
                       "100", "1.563", ""}
        << false;
    // The entry is the link's word for it, not the reply's bits 31..16 that a board may leave 0.
    QTest::newRow("reply of a board that echoes no RAM index")
        << Events{sent(Reg::RAM_ACCESS, 6u << 16), carrying(received(100, Reg::RAM_ACCESS, 0xABC), 5)}
        << QStringList{"1234.567", "received", "01 40 64 7F 00 00 0A BC EA", "RAM_ACCESS", "read", "entry 0005 = ABC",
                       "100", "1.563", ""}
        << false;
    // Raising the byte after the payload by one breaks the checksum. The value is still decoded as
    // 7, and the mark reports the bad checksum.
    LinkFrameEvent broken = received(100, Reg::X_ACTUAL, 7);
    broken.bytes[PayloadSize] = char(broken.bytes[PayloadSize] + 1);
    broken.badChecksum = true;
    QTest::newRow("bad checksum")
        << Events{sent(Reg::X_ACTUAL, 0), broken}
        << QStringList{"1234.567", "received", "01 40 64 01 00 00 00 07 AE", "X_ACTUAL", "read", "7", "100", "1.563",
                       "bad checksum"}
        << true;
    // This row has no direction or bytes. Its register, access and value come from the request fed
    // before it, and its exchange from the gap between the time stamps.
    QTest::newRow("no reply")
        << Events{sent(writeVMax, 1000), noReply(1001)}
        << QStringList{"1234.567", "", "", "V_MAX", "write", "1000", "", "1.563", "no reply"}
        << true;
    QTest::newRow("bytes discarded")
        << Events{sent(writeVMax, 1000), discarded(4)}
        << QStringList{"1234.567", "", "", "", "", "", "", "", "4 bytes discarded"}
        << true;
    // The request went out before the log listened: the link's own count, in whole milliseconds.
    QTest::newRow("request given up, not logged")
        << Events{noReply(1001)}
        << QStringList{"1234.567", "", "", "MODE", "read", "", "", "1001.000", "no reply"}
        << true;
    // The mark uses the singular for a single byte.
    QTest::newRow("one byte discarded")
        << Events{discarded(1)}
        << QStringList{"1234.567", "", "", "", "", "", "", "", "1 byte discarded"}
        << true;
}

void TestLinkLog::decodesEntries()
{
    QFETCH(Events, events);
    QFETCH(QStringList, texts);
    QFETCH(bool, marked);
    // Each event is stamped 1563 us before the next and the last at 1234567 us, so the last time
    // shows as 1234.567 and any exchange as 1.563.
    for (qsizetype i = 0; i < events.size(); ++i)
        events[i].timeUs = 1234567 - 1563 * uint64_t(events.size() - 1 - i);
    LinkLog log;
    feed(log, events);
    // There is one entry per event, requests included; decoding is checked on the last entry only.
    QCOMPARE(log.size(), events.size());
    const LinkLogEntry &entry = *held(log).back();
    QCOMPARE(rowTexts(entry), texts);
    QCOMPARE(LinkLogMarked(entry), marked);
}

void TestLinkLog::filters_data()
{
    QTest::addColumn<LinkLogFilter>("filter");
    QTest::addColumn<QList<int>>("rows");

    // With no filter, every entry of mixedTraffic passes.
    QTest::newRow("none") << LinkLogFilter{} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // The first member hides the poll's frames; the second, when set, keeps only one register.
    QTest::newRow("poll hidden") << LinkLogFilter{true, std::nullopt}
                                 << QList<int>{2, 3, 4, 5, 6, 9, 10, 11, 12};
    // The request given up belongs to its register; discarded bytes belong to none.
    QTest::newRow("V_MAX") << LinkLogFilter{false, Reg::V_MAX} << QList<int>{2, 3, 9, 10};
    // The poll's reply that carries a RAM entry is the RAM port's traffic too.
    QTest::newRow("RAM_ACCESS") << LinkLogFilter{false, Reg::RAM_ACCESS} << QList<int>{5, 6, 8, 11, 12};
    QTest::newRow("RAM_ACCESS, poll hidden") << LinkLogFilter{true, Reg::RAM_ACCESS}
                                             << QList<int>{5, 6, 11, 12};
    // The poll reply 8 passes here for STATUS and also for RAM_ACCESS, since it carries a RAM
    // entry.
    QTest::newRow("STATUS") << LinkLogFilter{false, Reg::STATUS} << QList<int>{7, 8};
    QTest::newRow("X_ACTUAL") << LinkLogFilter{false, Reg::X_ACTUAL} << QList<int>{0, 1, 13};
    // All X_ACTUAL traffic is the poll's, so hiding the poll leaves none.
    QTest::newRow("X_ACTUAL, poll hidden") << LinkLogFilter{true, Reg::X_ACTUAL} << QList<int>{};
}

void TestLinkLog::filters()
{
    QFETCH(LinkLogFilter, filter);
    QFETCH(QList<int>, rows);
    LinkLog log;
    feed(log, mixedTraffic());
    // The free-standing check and LinkLogRows must agree entry for entry, compared by address.
    QCOMPARE(passing(log, filter), rows);

    LinkLogRows shown(log);
    shown.setFilter(filter);
    QCOMPARE(shown.size(), rows.size());
    for (int row = 0; row < shown.size(); ++row)
        QCOMPARE(shown.entry(row), held(log)[size_t(rows[row])]);
}

void TestLinkLog::rowsFollowTheLog()
{
    // A poll ring of 6 holds exactly the six poll entries of mixedTraffic, so nothing is dropped
    // during the first feed.
    LinkLog log(6, 100);
    LinkLogRows rows(log);
    rows.setFilter({true, std::nullopt});
    QCOMPARE(rows.size(), 0);

    // New entries: only those the filter lets through become rows, each once.
    feed(log, mixedTraffic());
    // staleRuns lists the runs of rows whose entries the log has dropped; newRows counts the
    // passing entries that are not yet rows.
    QVERIFY(rows.staleRuns().empty());
    // These are the nine non-poll entries: 2, 3, 4, 5, 6, 9, 10, 11 and 12.
    QCOMPARE(rows.newRows(), 9);
    rows.appendNewRows();
    QCOMPARE(rows.size(), 9);
    QCOMPARE(rows.newRows(), 0);
    feed(log, {sent(WriteAddressByte(Reg::V_MAX), 5), noReply(1001), sent(Reg::X_ACTUAL, 0, true)});
    // The two new rows are the write and its lost reply. The poll request is hidden, and the old
    // poll entry it pushes out was never a row, so there is no stale run.
    QCOMPARE(rows.newRows(), 2);
    rows.appendNewRows();
    QCOMPARE(rows.size(), 11);
    QCOMPARE(int(rows.entry(10)->kind), int(Kind::NoReply));

    // Cleared: every row goes, and what comes after is new.
    log.clear();
    // A run is a first row and a count, here all 11 rows from row 0. A stale row's entry reads as
    // null until the row is dropped.
    QCOMPARE(rows.staleRuns(), (std::vector<LinkLogRowRun>{{0, 11}}));
    QVERIFY(!rows.entry(0));
    rows.dropRows({0, 11});
    QCOMPARE(rows.size(), 0);
    QCOMPARE(rows.newRows(), 0);

    // The poll's and the user's rows in the order they came; the poll's ring drops its oldest,
    // whose rows go from between the user's, each run announced, the last first.
    rows.setFilter({});
    // Each round adds one user frame and two poll frames; the 6-slot poll ring holds all six poll
    // frames of the three rounds.
    for (uint64_t t : {1, 2, 3}) {
        log.linkFrame(stamped(false, 100 + t));
        log.linkFrame(stamped(true, t));
        log.linkFrame(stamped(true, 10 + t));
    }
    rows.appendNewRows();
    QCOMPARE(rowTimes(rows), (QList<uint64_t>{101, 1, 11, 102, 2, 12, 103, 3, 13}));
    log.linkFrame(stamped(true, 4));
    log.linkFrame(stamped(true, 14));
    log.linkFrame(stamped(true, 5)); // the ring holds 12, 3, 13, 4, 14, 5
    // Frames 1, 11 and 2 have left the ring. Frames 1 and 11 are rows 1 and 2, and frame 2 is row
    // 4. The runs come last first, so dropping them in order keeps the row numbers of the runs
    // still to come valid.
    QCOMPARE(rows.staleRuns(), (std::vector<LinkLogRowRun>{{4, 1}, {1, 2}}));
    for (const LinkLogRowRun &run : rows.staleRuns())
        rows.dropRows(run);
    // The new rows are 4, 14 and 5.
    QCOMPARE(rows.newRows(), 3);
    rows.appendNewRows();
    QCOMPARE(rowTimes(rows), (QList<uint64_t>{101, 102, 12, 103, 3, 13, 4, 14, 5}));
    QVERIFY(rows.staleRuns().empty());

    // Away for longer than the poll's ring holds: its rows all go, the user's stay, and the new
    // ones are what the ring holds.
    for (uint64_t t = 20; t < 30; ++t)
        log.linkFrame(stamped(true, t));
    // The ring now holds 24 to 29, so every poll row goes: 12 at row 2, and 13, 4, 14 and 5 at
    // rows 4 to 8. Again the later run comes first.
    QCOMPARE(rows.staleRuns(), (std::vector<LinkLogRowRun>{{4, 5}, {2, 1}}));
    for (const LinkLogRowRun &run : rows.staleRuns())
        rows.dropRows(run);
    // Only the six frames the ring still holds become rows; frames 20 to 23 came and went without
    // ever being shown.
    QCOMPARE(rows.newRows(), 6);
    rows.appendNewRows();
    QCOMPARE(rowTimes(rows), (QList<uint64_t>{101, 102, 103, 24, 25, 26, 27, 28, 29}));
}

void TestLinkLog::exportsCsvAndText()
{
    LinkLog log;
    Events events{sent(Reg::STATUS, 0, true), received(100, Reg::STATUS, 5, true),
                  sent(WriteAddressByte(Reg::V_MAX), 1000), noReply(1001), discarded(4)};
    for (int i = 0; i < events.size(); ++i)
        events[i].timeUs = uint64_t(1250 * i);
    feed(log, events);

    // An empty filter writes every entry, and a value that holds a comma is quoted.
    const QByteArray csv = LinkLogCsv(log, {});
    QCOMPARE(csv, QByteArray("time_ms,direction,bytes,register,access,value,status,exchange_ms,mark\n"
                             "0.000,sent,01 40 00 0B 00 00 00 00 4C,STATUS,read,,,,\n"
                             "1.250,received,01 40 64 0B 00 00 00 05 B5,STATUS,read,"
                             "\"Target pos. reached, Velocity is zero\",100,1.250,\n"
                             "2.500,sent,01 40 00 83 00 00 03 E8 AF,V_MAX,write,1000,,,\n"
                             "3.750,,,V_MAX,write,1000,,1.250,no reply\n"
                             "5.000,,,,,,,,4 bytes discarded\n"));
    // Hiding the poll and keeping only V_MAX leaves the write and its lost reply; the discarded
    // bytes belong to no register.
    QCOMPARE(LinkLogCsv(log, {true, Reg::V_MAX}),
             QByteArray("time_ms,direction,bytes,register,access,value,status,exchange_ms,mark\n"
                        "2.500,sent,01 40 00 83 00 00 03 E8 AF,V_MAX,write,1000,,,\n"
                        "3.750,,,V_MAX,write,1000,,1.250,no reply\n"));

    // Columns are padded to the widest of their header and cells and set two blanks apart. Times
    // are right-aligned, and empty cells at the end of a line are cut off.
    const QByteArray text = LinkLogAlignedText(log, {true, std::nullopt});
    QCOMPARE(text, QByteArray("time_ms  direction  bytes                       register  access  value  status  exchange_ms  mark\n"
                              "  2.500  sent       01 40 00 83 00 00 03 E8 AF  V_MAX     write   1000\n"
                              "  3.750                                         V_MAX     write   1000                 1.250  no reply\n"
                              "  5.000                                                                                       4 bytes discarded\n"));

    // The suffix after the last dot decides the format: csv in any case gives CSV, and anything
    // else gives the aligned text, so .csv.txt gives text.
    QCOMPARE(LinkLogFileData(QStringLiteral("/tmp/log.CSV"), log, {}), csv);
    QCOMPARE(LinkLogFileData(QStringLiteral("/tmp/log.txt"), log, {true, std::nullopt}), text);
    QCOMPARE(LinkLogFileData(QStringLiteral("/tmp/log.csv.txt"), log, {true, std::nullopt}), text);
}

void TestLinkLog::logsRealLinkOverPseudoTerminal()
{
    PtyBoardServer board;
    QVERIFY2(board.start(), qPrintable(board.errorString()));
    Comm32 port;
    QVERIFY2(port.open(board.devicePath()), qPrintable(port.errorString()));
    SteadyMillisecondClock clock;
    BoardLink link(port, clock);
    link.connectionOpened();
    LinkLog log;
    link.setTap(&log);

    // Starts the request and runs the event loop for up to 5 s until its callback fires; if none
    // comes, the result is Aborted.
    const auto carryOut = [&link](const LinkRequest &request) {
        std::optional<CarriedOut> result;
        link.start(request, [&result](const CarriedOut &r) { result = r; });
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, 5000))
            qWarning("an exchange was never decided");
        return result.value_or(CarriedOut::Outcome::Aborted);
    };
    const auto read = [](uint8_t address) { return LinkRequest::registerRead(address); };
    const auto write = [](uint8_t address, uint32_t data) { return LinkRequest::registerWrite(address, data, true); };
    QVERIFY(carryOut(write(Reg::V_MAX, 1000)).done());
    QVERIFY(carryOut(read(Reg::CHIP_VERSION)).done());
    QVERIFY(carryOut(LinkRequest::ramWrite(3, 0xABC, 1000)).done());
    QVERIFY(carryOut(LinkRequest::ramRead(3, 1000)).done());
    QVERIFY(carryOut(read(Reg::CHIP_VERSION)).done()); // its reply carries entry 3
    // The board leaves the next request unanswered, so the link gives up on the X_TARGET write.
    board.dropNext(1);
    QCOMPARE(carryOut(write(Reg::X_TARGET, 50)).outcome, CarriedOut::Outcome::NoReply);
    QVERIFY(carryOut(read(Reg::CHIP_VERSION)).done());
    QVERIFY(carryOut(LinkRequest::pollRead(Reg::STATUS)).done()); // a request of the status poll

    // A RAM read's own reply shows no value. The CHIP_VERSION reply after it carries entry 3 =
    // ABC, and the next CHIP_VERSION reply shows the version text again.
    QCOMPARE(summaries(log), (QStringList{
                                 "sent|V_MAX|write|1000||",
                                 "received|V_MAX|write||100|",
                                 "sent|CHIP_VERSION|read|||",
                                 "received|CHIP_VERSION|read|KRV836 V1.05|100|",
                                 "sent|RAM_ACCESS|write|entry 0003 = ABC||",
                                 "received|RAM_ACCESS|write||100|",
                                 "sent|RAM_ACCESS|read|entry 0003||",
                                 "received|RAM_ACCESS|read||100|",
                                 "sent|CHIP_VERSION|read|||",
                                 "received|CHIP_VERSION|read|entry 0003 = ABC|100|",
                                 "sent|X_TARGET|write|50||",
                                 "|X_TARGET|write|50||no reply",
                                 "sent|CHIP_VERSION|read|||",
                                 "received|CHIP_VERSION|read|KRV836 V1.05|100|",
                                 "sent|STATUS|read|||",
                                 "received|STATUS|read|Target pos. reached, Velocity is zero|100|",
                             }));
    const std::vector<const LinkLogEntry *> entries = held(log);
    QCOMPARE(LinkLogText(*entries[0], LinkLogColumn::Bytes), QStringLiteral("01 40 00 83 00 00 03 E8 AF"));
    // Stamped to the microsecond by the monotonic clock: in order, a reply after its request
    // by the exchange's time, and not only in whole milliseconds.
    uint64_t before = 0;
    bool finerThanMs = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const LinkLogEntry &entry = *entries[i];
        QVERIFY(entry.timeUs >= before);
        finerThanMs = finerThanMs || entry.timeUs % 1000 != 0;
        // Only the last request and its reply, from the pollRead, are the poll's.
        QCOMPARE(entry.poll, i >= 14);
        if (entry.kind == Kind::Received) {
            QVERIFY2(entry.exchangeUs > 0 && entry.exchangeUs < int(BoardLink::ReplyLimitMs) * 1000,
                     qPrintable(QString::number(i)));
            // before holds the request's time stamp, so a reply's exchange must equal the gap
            // between the two.
            QCOMPARE(uint64_t(entry.exchangeUs), entry.timeUs - before);
        }
        before = entry.timeUs;
        QVERIFY(!entry.badChecksum);
    }
    QVERIFY(finerThanMs);
    // Entry 11, the no-reply row, waited longer than the reply limit.
    QVERIFY(entries[11]->exchangeUs > int(BoardLink::ReplyLimitMs) * 1000);
    // log is declared after link, so it is destroyed first; clearing the tap leaves the link no
    // pointer to it.
    link.setTap(nullptr);
    port.close();
    board.stop();
}

void TestLinkLog::windowShowsAndFiltersRows()
{
    LinkLog log;
    feed(log, mixedTraffic());
    LinkLogWindow window(log, nullptr);
    // Built without a parent, the window is top-level.
    QVERIFY(window.windowFlags() & Qt::Window);
    QCOMPARE(window.windowTitle(), QStringLiteral("Link log"));
    auto *table = window.findChild<QTableView *>(QStringLiteral("LogTable"));
    auto *hidePoll = window.findChild<QCheckBox *>(QStringLiteral("CheckHidePoll"));
    auto *registers = window.findChild<QComboBox *>(QStringLiteral("CbLogRegister"));
    auto *clear = window.findChild<QPushButton *>(QStringLiteral("BtnLogClear"));
    QVERIFY(table && hidePoll && registers && clear);
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("BtnLogSave")));
    const QAbstractItemModel *model = table->model();
    window.resize(900, 200);
    window.show();
    // There is one row per entry of mixedTraffic, none filtered out.
    QCOMPARE(model->rowCount(), 15);
    QCOMPARE(model->columnCount(), LinkLogColumnCount);
    const auto text = [model](int row, LinkLogColumn column) {
        return model->index(row, int(column)).data().toString();
    };
    QCOMPARE(model->headerData(int(LinkLogColumn::ExchangeMs), Qt::Horizontal).toString(),
             QStringLiteral("exchange ms"));
    QCOMPARE(text(2, LinkLogColumn::Bytes), QStringLiteral("01 40 00 83 00 00 03 E8 AF"));
    QCOMPARE(text(10, LinkLogColumn::Mark), QStringLiteral("no reply"));
    const QColor red(Qt::red);
    // Marked rows, such as the no-reply row 10 and the discarded row 4, are red; other rows have
    // no foreground set at all.
    QCOMPARE(model->index(10, 0).data(Qt::ForegroundRole).value<QBrush>().color(), red);
    QCOMPARE(model->index(4, 0).data(Qt::ForegroundRole).value<QBrush>().color(), red);
    QVERIFY(!model->index(3, 0).data(Qt::ForegroundRole).isValid());

    // New frames come in by the window's timer.
    feed(log, {sent(Reg::X_ACTUAL, 0, true), received(100, Reg::X_ACTUAL, 1, true)});
    // The rows appear only when the window's timer refreshes, hence the retrying compare.
    QTRY_COMPARE(model->rowCount(), 17);

    hidePoll->setChecked(true);
    // Hiding the poll leaves the nine rows of mixedTraffic, since both new frames are the poll's.
    QCOMPARE(model->rowCount(), 9);
    for (int row = 0; row < model->rowCount(); ++row)
        QVERIFY(text(row, LinkLogColumn::Register) != QStringLiteral("X_ACTUAL"));
    QCOMPARE(registers->itemText(0), QStringLiteral("All registers"));
    registers->setCurrentIndex(registers->findText(QStringLiteral("V_MAX")));
    // V_MAX keeps entries 2, 3, 9 and 10. Row 3 is the lost reply, which shows the 2000 of its
    // request.
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(text(3, LinkLogColumn::Value), QStringLiteral("2000"));
    registers->setCurrentIndex(0);
    hidePoll->setChecked(false);
    QCOMPARE(model->rowCount(), 17);

    // It follows the newest row, unless the user scrolled up.
    for (int n = 0; n < 100; ++n)
        log.linkFrame(discarded(1));
    // refresh appends the new rows now, without waiting for the timer.
    window.refresh();
    const QScrollBar *bar = table->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    table->verticalScrollBar()->setValue(0);
    feed(log, {discarded(2)});
    window.refresh();
    QCOMPARE(model->rowCount(), 118);
    // Once scrolled away from the bottom, the view stays where it is as rows arrive.
    QCOMPARE(bar->value(), 0);

    clear->click();
    // Clear empties the log itself, not only the view.
    QCOMPARE(log.size(), 0);
    QCOMPARE(model->rowCount(), 0);
    feed(log, {discarded(3)});
    QTRY_COMPARE(model->rowCount(), 1);
}

void TestLinkLog::windowSavesRowsShown()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    LinkLog log;
    feed(log, mixedTraffic());
    LinkLogWindow window(log, nullptr);
    window.show();
    window.findChild<QCheckBox *>(QStringLiteral("CheckHidePoll"))->setChecked(true);

    // Through the dialog: CSV for a name ending in .csv.
    const QString path = folder.filePath(QStringLiteral("log.csv"));
    // onNextModal runs this on the next modal dialog, here the file dialog the Save button opens:
    // it types the path into the name field and accepts.
    const auto watch = onNextModal([&path](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        qobject_cast<QDialog *>(modal)->accept();
    });
    window.findChild<QPushButton *>(QStringLiteral("BtnLogSave"))->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds what the CSV export gives for the window's own filter, with the poll hidden.
    QCOMPARE(file.readAll(), LinkLogCsv(log, {true, std::nullopt}));

    // A file that cannot be written: the error box gives the system's reason.
    QString message;
    // Catches the error box, keeps its text and closes it.
    const auto watchError = onNextModal([&message](QWidget *modal) {
        auto *form = qobject_cast<TMessageForm *>(modal);
        message = form ? form->Message->text() : QString();
        qobject_cast<QDialog *>(modal)->done(0);
    });
    // The folder "missing" does not exist, so the file cannot be created there.
    const QString unwritable = folder.filePath(QStringLiteral("missing/log.txt"));
    window.saveTo(unwritable);
    QFile probe(unwritable);
    // Opening the same path directly yields the reason the box must show.
    QVERIFY(!probe.open(QIODevice::WriteOnly));
    QCOMPARE(message, probe.errorString());
}

void TestLinkLog::windowKeepsItsFilters()
{
    LinkLog log;
    feed(log, mixedTraffic());
    // The settings given at construction set the check box and the register box before any row is
    // shown.
    LinkLogWindow window(log, nullptr, {true, QStringLiteral("V_MAX")});
    const QAbstractItemModel *model = window.findChild<QTableView *>(QStringLiteral("LogTable"))->model();
    QVERIFY(window.findChild<QCheckBox *>(QStringLiteral("CheckHidePoll"))->isChecked());
    QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("CbLogRegister"))->currentText(), QStringLiteral("V_MAX"));
    QCOMPARE(model->rowCount(), 4);
    // settings gives back the state of both controls.
    QCOMPARE(window.settings(), (LinkLogSettings{true, QStringLiteral("V_MAX")}));

    // A register the catalogue does not know (any more): all registers.
    LinkLogWindow unknown(log, nullptr, {false, QStringLiteral("V_NONE")});
    QCOMPARE(unknown.findChild<QComboBox *>(QStringLiteral("CbLogRegister"))->currentIndex(), 0);
    // An unknown name sets the register box to all registers, so the settings come back as the
    // defaults.
    QCOMPARE(unknown.settings(), LinkLogSettings{});
}

void TestLinkLog::windowDropsPollRowsFromBetween()
{
    // A poll ring of 3: the user's rows stay while the poll's oldest go from between them, each
    // run announced to the view as the model tester checks.
    LinkLog log(3, 100);
    LinkLogWindow window(log, nullptr);
    QAbstractItemModel *model = window.findChild<QTableView *>(QStringLiteral("LogTable"))->model();
    // The tester watches every row change the model signals and fails the test on a wrong one.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (uint64_t t : {1, 2, 3}) {
        log.linkFrame(stamped(false, 100 + t));
        log.linkFrame(stamped(true, t));
    }
    // The six rows alternate between the user's frames and the poll's.
    window.refresh();
    QCOMPARE(model->rowCount(), 6);
    log.linkFrame(stamped(true, 4));
    // The poll ring of 3 drops frames 1 and 2, rows 1 and 3, from between the user's rows.
    log.linkFrame(stamped(true, 5));
    window.refresh();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, int(LinkLogColumn::Time)).data().toString();
    // Times show in milliseconds, so 101 us appears as 0.101.
    QCOMPARE(shown, (QStringList{"0.101", "0.102", "0.103", "0.003", "0.004", "0.005"}));
}
