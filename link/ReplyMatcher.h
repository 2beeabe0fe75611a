// Finds the reply that belongs to the request in flight in the bytes the board sends back.
//
// A board that fills the reply's checksum (the 8-bit sum of bytes 0..7, as in a command frame)
// and echoes the request's address byte in byte 3 lets a late, doubled or corrupted reply be told
// from the right one: only a frame that passes both checks, found anywhere in the received bytes,
// answers the request. Whether the board fills them is decided per connection from the first
// good-status replies; a board that never does is served as the frames come, nine bytes a reply.
//
// Requests to one address follow each other (the RAM port, a register sent again), so the address
// byte alone cannot tell a doubled reply from the next one. Where the board echoes more, that is
// checked too, learnt per connection like the framing:
// - a read of the RAM port is answered one telegram late: the reply to the next telegram,
//   whatever it is, carries the entry's value in bits 15..0 and, on a board that echoes it, the
//   entry's index in bits 31..16;
// - the reply to a write carries, on a board that echoes it, the data word written.
#pragma once

#include "link/Frames.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class ReplyMatcher {
public:
    enum class Framing {
        Undecided, // too few good replies yet to know how the board fills its replies
        Checked,   // the board fills checksum and address byte: replies are matched
        Unchecked, // it does not: nine bytes that come together are the reply
    };

    // Good-status replies that pass the checks before the board counts as filling them, and
    // good-status replies with a wrong checksum (none passing) before it counts as not filling.
    static constexpr int MatchesToDecide = 2;
    static constexpr int MismatchesToDecide = 2;

    // A new connection: nothing in flight, nothing received, the framing undecided. What the
    // board latched for a RAM read stays, for the board outlives the connection.
    void reset();

    // The request in flight is given up: its reply, should it still come, answers nothing.
    void cancelRequest() { m_inFlight = false; }
    // frame has just been written; any bytes received before it answer something else.
    void requestSent(const CommandFrame &frame);
    bool requestInFlight() const { return m_inFlight; }
    // Bytes received for the request in flight that do not make a reply yet.
    qint64 heldBytes() const { return qint64(m_received.size()); }

    // Bytes received; the reply to the request in flight once it is complete, then nothing is
    // in flight any more. Holds at most a frame's worth of bytes between calls.
    std::optional<ReplyFrame> take(std::span<const uint8_t> bytes);

    // The reply of the request in flight carries the value of a RAM read sent before it, not
    // an answer of its own.
    bool carriesRamAnswer() const { return m_expected.kind == Echo::RamIndex && !m_requestIsRamRead; }

    // What a board may echo in a reply's data word.
    enum class Echo {
        None,
        RamIndex,  // bits 31..16: the index of the RAM entry whose value the reply carries
        WriteData, // the whole word: the data written
    };
    Framing framing() const { return m_framing; }
    // The board was seen to echo this.
    bool echoes(Echo kind) const { return kind != Echo::None && m_echoes[int(kind)]; }

private:
    struct Expectation {
        Echo kind = Echo::None;
        uint32_t value = 0;
    };
    static uint32_t echoedPart(Echo kind, const uint8_t *frame);
    bool echoFits(const uint8_t *frame) const;

    bool passesChecks(const uint8_t *frame) const;
    std::optional<ReplyFrame> takeChecked();
    std::optional<ReplyFrame> takeUndecided();
    std::optional<ReplyFrame> takeUnchecked();
    std::optional<ReplyFrame> accept(const uint8_t *frame);
    void decide(Framing framing);

    std::vector<uint8_t> m_received;
    bool m_inFlight = false;
    uint8_t m_addressByte = 0;
    Framing m_framing = Framing::Undecided;
    int m_matches = 0;
    int m_mismatches = 0;

    // The entry the board has latched for the next reply after a RAM read.
    std::optional<uint16_t> m_latchedRamIndex;
    bool m_requestIsRamRead = false;
    // What the reply in flight echoes, on a board that echoes it; of each kind, what the reply
    // before it echoed; and which kinds the board was seen to echo.
    Expectation m_expected;
    uint32_t m_previous[3] = {};
    bool m_echoes[3] = {};
};
