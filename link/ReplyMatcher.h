// Finds the reply that belongs to the request in flight in the bytes the board sends back, and
// counts the frames that came besides it.
//
// A board that fills the reply's checksum (the 8-bit sum of bytes 0..7, as in a command frame)
// and echoes the request's address byte in byte 3 lets a late, doubled or corrupted reply be told
// from the right one: only a frame that passes both checks, found anywhere in the received bytes,
// answers the request. A board may also leave both bytes 0: such a reply "looks unfilled", and
// nine bytes that look unfilled are the reply, as the board sends them. Which kind of board this
// is, is learnt per connection from the first good-status replies: until it is known, a frame
// that passes the checks or a lone one that looks unfilled is the answer; a corrupted reply of a
// board that fills them is neither and is dropped, so it never switches the checks off, and a
// reply that passes them on a board taken for unfilled brings the checks back.
//
// Requests to one address follow each other (the RAM port, a register sent again), so the address
// byte alone cannot tell a doubled reply from the next one. Where the board echoes more, that is
// checked too, learnt per connection like the framing:
// - a read of the RAM port is answered one telegram late: the reply to the next telegram,
//   whatever it is, carries the entry's value in bits 15..0 and, on a board that echoes it, the
//   entry's index in bits 31..16;
// - the reply to a write carries, on a board that echoes it, the data word written.
// Where nothing tells them apart, a frame that comes besides the answer is the sign that one of
// them was not what it seemed: every such surplus frame is counted, by the address byte it
// carries, so that callers can doubt what they took since.
#pragma once

#include "link/Frames.h"

#include <QtGlobal>

#include <array>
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
        Unchecked, // it leaves them 0: nine bytes that look unfilled are the reply
    };

    // Good-status replies in a row that pass the checks before the board counts as filling them,
    // and good-status replies in a row that look unfilled before it counts as leaving them 0.
    static constexpr int MatchesToDecide = 2;
    static constexpr int UnfilledToDecide = 2;
    // Bytes held while an answer is awaited: a few frames' worth, for a reply in pieces among
    // stray bytes.
    static constexpr std::ptrdiff_t HeldWhileWaiting = 4 * FrameSize;

    // A new connection: nothing in flight, nothing received, the framing undecided. What the
    // board latched for a RAM read stays, for the board outlives the connection.
    void reset();

    // The request in flight is given up: its reply, should it still come, answers nothing.
    void cancelRequest() { m_inFlight = false; }
    // frame has just been written; any bytes received before it answer something else.
    void requestSent(const CommandFrame &frame);
    bool requestInFlight() const { return m_inFlight; }
    // Bytes received that do not make a frame yet.
    qint64 heldBytes() const { return qint64(m_received.size()); }

    // Bytes received; the reply to the request in flight once it is complete, then nothing is
    // in flight any more. Bytes that come while nothing is in flight answer nothing; the frames
    // among them are counted as surplus. Holds at most a frame's worth of bytes between calls.
    std::optional<ReplyFrame> take(std::span<const uint8_t> bytes);

    // The RAM entry whose value the reply to the request last sent carries: that of the RAM read
    // sent just before it, whatever the request itself; none when that was no RAM read.
    std::optional<uint16_t> carriedRamEntry() const
    {
        return m_expected.kind == Echo::RamIndex ? std::optional(uint16_t(m_expected.value)) : std::nullopt;
    }
    // The reply of the request in flight carries the value of a RAM read sent before it, not
    // an answer of its own.
    bool carriesRamAnswer() const { return carriedRamEntry().has_value() && !m_requestIsRamRead; }
    // The last reply taken passed the checks; false for one taken because it looked unfilled.
    bool lastReplyChecked() const { return m_lastChecked; }

    // Frames that were not taken as an answer but could have been one: frames with a fitting
    // checksum, counted by the address byte they carry, and frames that look unfilled, which
    // carry none and so count for every address. Only ever grows.
    uint64_t surplusFrames(uint8_t addressByte) const { return m_surplus[addressByte] + m_unaddressedSurplus; }
    // Those of them whose status was not 100: a refusal that came late, behind another frame
    // taken in its place.
    uint64_t surplusRefusals(uint8_t addressByte) const { return m_refusals[addressByte] + m_unaddressedRefusals; }

    // What a board may echo in a reply's data word.
    enum class Echo {
        None,
        RamIndex,  // bits 31..16: the index of the RAM entry whose value the reply carries
        WriteData, // the whole word: the data written
    };
    Framing framing() const { return m_framing; }
    // The board was seen to echo this.
    bool echoes(Echo kind) const { return kind != Echo::None && m_echoes[int(kind)]; }

    // Byte 3 and byte 8 are both 0: the reply of a board that fills neither.
    static bool looksUnfilled(const uint8_t *frame) { return frame[ReplyAddressIndex] == 0 && frame[PayloadSize] == 0; }

private:
    struct Expectation {
        Echo kind = Echo::None;
        uint32_t value = 0;
    };
    static uint32_t echoedPart(Echo kind, const uint8_t *frame);
    bool echoFits(const uint8_t *frame) const;
    bool passesChecks(const uint8_t *frame) const;
    bool takesUnfilled(const uint8_t *frame) const;

    // The newest frame of m_received that answers the request, or -1.
    std::ptrdiff_t newestAnswer() const;
    // The answer, at the start of m_received.
    std::optional<ReplyFrame> accept();
    // Counts the frames in m_received before `end` as surplus; where the count stopped.
    std::ptrdiff_t countSurplus(std::ptrdiff_t end);
    // Drops the bytes before `from` and all but the last frame's worth less one.
    void keepTail(std::ptrdiff_t from);
    // A reply taken: how the board fills its replies, as far as it shows.
    void learn(const uint8_t *frame, bool checked);
    void decide(Framing framing);

    std::vector<uint8_t> m_received;
    // Where the bytes received since the request in flight was sent begin in m_received.
    std::ptrdiff_t m_boundary = 0;
    bool m_inFlight = false;
    uint8_t m_addressByte = 0;
    Framing m_framing = Framing::Undecided;
    int m_matches = 0;  // good replies in a row that passed the checks
    int m_unfilled = 0; // good replies in a row that looked unfilled
    // Bytes 0 and 1 of an unfilled board's replies, once it is known to leave the checks unfilled
    // and its replies so far began alike; and what those so far began with.
    std::optional<std::array<uint8_t, 2>> m_header;
    std::optional<std::array<uint8_t, 2>> m_unfilledHeader;
    bool m_lastChecked = false;

    std::array<uint64_t, 256> m_surplus{};
    uint64_t m_unaddressedSurplus = 0;
    std::array<uint64_t, 256> m_refusals{};
    uint64_t m_unaddressedRefusals = 0;

    // The entry the board has latched for the next reply after a RAM read.
    std::optional<uint16_t> m_latchedRamIndex;
    bool m_requestIsRamRead = false;
    // What the reply in flight echoes, on a board that echoes it; of each kind, what the reply
    // before it echoed; and which kinds the board was seen to echo.
    Expectation m_expected;
    uint32_t m_previous[3] = {};
    bool m_echoes[3] = {};
};
