// The board behind a fake port, in the test's own time: a BoardModel answers each request, its
// reply arriving latencyMs later by the test's clock, unless the faults set for that request (by
// its number, from 0) say otherwise. step() moves the clock one millisecond, delivers what is due
// and lets the link look at its clock, so a test decides to the millisecond when what arrives.
#pragma once

#include "FakeClock.h"
#include "FakePort.h"

#include "link/BoardLink.h"
#include "link/LinkTask.h"
#include "sim/BoardModel.h"

#include <QCoreApplication>
#include <QMap>
#include <QTest>

#include <map>
#include <vector>
#include <optional>

struct FakeBoard {
    // Faults of a request's reply, as letters:
    // 'L' lost; 'R' refused (status 99; a RAM write is then not carried out); 'D' it comes twice,
    // the copy dupMs later;
    // 'S' the reply to the request before comes again just ahead of it; 'T' late by lateMs, after
    // the replies to the requests that follow; 'P' in three pieces pieceMs apart; 'N' stray bytes
    // just ahead of it; 'A' stray bytes just after it.
    QMap<int, QByteArray> faults;
    int latencyMs = 1;
    int dupMs = 0;
    int lateMs = 40;
    int pieceMs = 1;

    FakePort port;
    FakeClock clock;
    BoardModel model;
    BoardLink *link = nullptr; // whose clock is looked at on every step
    QList<QByteArray> requests; // as received, in order
    std::multimap<uint32_t, QByteArray> due; // bytes on their way, by when they arrive

    explicit FakeBoard(BoardModel::ReplyFilling filling = {})
    {
        model.setReplyFilling(filling);
        port.opened = true;
        port.responder = [this](const QByteArray &request) {
            answer(request);
            return QByteArray();
        };
    }

    static QByteArray bytesOf(const ReplyFrame &frame)
    {
        return QByteArray(reinterpret_cast<const char *>(frame.data()), FrameSize);
    }

    // Bytes on the line ms from now; a frame never comes between the pieces of another, as on a
    // serial line, but waits for their end.
    void arriveIn(int ms, const QByteArray &bytes)
    {
        uint32_t at = clock.t + uint32_t(ms);
        for (const auto &[from, to] : m_pieces)
            if (at >= from && at < to)
                at = to;
        due.emplace(at, bytes);
    }

    void step()
    {
        ++clock.t;
        while (!due.empty() && due.begin()->first <= clock.t) {
            const QByteArray bytes = due.begin()->second;
            due.erase(due.begin());
            port.arrive(bytes);
        }
        QCoreApplication::processEvents();
        if (link)
            link->CheckWatchdog();
    }

    // Runs a job to its end, a millisecond a step.
    template <typename T>
    T run(LinkTask<T> job, int maxMs = 1000000)
    {
        bool over = false;
        job.start([&over] { over = true; });
        while (!over && maxMs-- > 0)
            step();
        if (!over)
            qFatal("a job on the fake board did not end");
        return job.result();
    }

    // One request carried out on link, to its end.
    CarriedOut carryOut(BoardLink &on, const LinkRequest &request)
    {
        std::optional<CarriedOut> result;
        on.start(request, [&result](const CarriedOut &r) { result = r; });
        for (int ms = 0; !result && ms < 100000; ++ms)
            step();
        if (!result)
            qFatal("a request on the fake board was never decided");
        return *result;
    }

private:
    void answer(const QByteArray &bytes)
    {
        const int number = int(requests.size());
        requests << bytes;
        CommandFrame frame{};
        std::copy_n(bytes.constData(), FrameSize, frame.begin());
        const QByteArray fault = faults.value(number);
        // A refused RAM write leaves the entry as it was.
        const bool refusedRamWrite = fault.contains('R') && frame[TelegramIndex] == RamWriteAddressByte;
        const int entry = RamEntryOf(FrameData(frame.data())) % BoardModel::RamSize;
        const uint16_t before = model.ram(entry);
        ReplyFrame reply = model.answer(frame, clock.t);
        if (refusedRamWrite)
            model.setRam(entry, before);
        if (fault.contains('R')) {
            reply[ReplyStatusIndex] = 99;
            if (model.replyFilling().checksumAndAddress)
                reply[PayloadSize] = Checksum(reply.data(), PayloadSize);
        }
        const QByteArray out = bytesOf(reply);
        if (fault.contains('S') && !m_last.isEmpty())
            arriveIn(latencyMs, m_last);
        if (fault.contains('N'))
            arriveIn(latencyMs, QByteArray("\x55\x01\x40", 3));
        m_last = out;
        if (fault.contains('L'))
            return;
        const int at = fault.contains('T') ? lateMs : latencyMs;
        if (fault.contains('P')) {
            // The pieces start after a frame already on its way within their span.
            int start = at;
            for (bool moved = true; moved;) {
                moved = false;
                for (const auto &[when, bytes] : due)
                    if (when > clock.t + uint32_t(start) && when <= clock.t + uint32_t(start + 2 * pieceMs)) {
                        start = int(when - clock.t);
                        moved = true;
                    }
            }
            arriveIn(start, out.left(2));
            arriveIn(start + pieceMs, out.mid(2, 3));
            arriveIn(start + 2 * pieceMs, out.mid(5));
            m_pieces.emplace_back(clock.t + uint32_t(start), clock.t + uint32_t(start + 2 * pieceMs));
        } else {
            arriveIn(at, out);
        }
        if (fault.contains('A'))
            arriveIn(at, QByteArray("\x55\x01\x40\x64", 4));
        if (fault.contains('D'))
            arriveIn(at + dupMs, out);
    }

    QByteArray m_last;
    std::vector<std::pair<uint32_t, uint32_t>> m_pieces; // when a reply in pieces holds the line
};
