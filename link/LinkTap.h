// The link's account of every frame, for whoever listens (the link log, a command-line log):
// what went out, what came back and how long it took, what never came, what was thrown away.
// The link calls its tap, when one is set, right where each of these happens.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

struct LinkFrameEvent {
    enum class Kind {
        Sent,      // a request's 9 bytes went out
        Received,  // the reply to the request in flight, taken
        NoReply,   // the request in flight was given up: its reply did not come in time
        Discarded, // bytes that answered nothing (late, doubled, broken, stray)
        NotSent,   // a request's 9 bytes that the port would not take: they never left
    };
    Kind kind = Kind::Sent;
    uint32_t timeMs = 0;     // since the port was opened, by the link's millisecond clock
    // Since the port was opened, by the system's monotonic clock: fine enough to tell the frames
    // of one 1.56 ms exchange apart, where whole milliseconds show 0 or 1.
    uint64_t timeUs = 0;
    QByteArray bytes;        // Sent, Received, NotSent: the frame
    int exchangeMs = -1;     // Received, NoReply: since the request was sent
    int discarded = 0;       // Discarded: how many bytes
    bool poll = false;       // the status poll's request, or the reply to it
    bool badChecksum = false; // Received: byte 8 is not the sum of bytes 0..7
    // Received, NoReply: the request the reply answers, or the one given up.
    uint8_t requestAddress = 0; // its address byte
    uint32_t requestData = 0;   // its data word
    // Received: the RAM entry whose value the reply carries in place of an answer of its own. The
    // board answers a RAM read one telegram late, with the reply to the next request, whatever
    // that is; none when the request before was no RAM read.
    std::optional<uint16_t> ramEntry;
};

class LinkTap {
public:
    virtual ~LinkTap() = default;
    virtual void linkFrame(const LinkFrameEvent &event) = 0;
};
