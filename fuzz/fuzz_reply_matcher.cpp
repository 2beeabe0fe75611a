// The link's reply matcher under any sequence of requests, replies, late and doubled replies,
// stray bytes and new connections. After every step: it holds less than a frame while no request
// waits, and a few frames at most while one does; a reply it returns was sent for the request in
// flight, as nine bytes that arrived since that request, whatever was held from before it;
// where the board is known to fill checksum and address byte, the reply has a fitting checksum
// and the request's address byte; otherwise it passes those checks or looks unfilled (both
// bytes 0), and until the board is known it is a good one. A board known to fill its replies is
// known so until the next connection; one taken for unfilled is learnt anew only by a reply that
// passes the checks. The surplus counts never go down.
//
// Input: a script of operations, decoded with libFuzzer's FuzzedDataProvider.

#include "link/Frames.h"
#include "link/ReplyMatcher.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QLoggingCategory>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

using Bytes = std::vector<uint8_t>;

enum class Step {
    Request,
    Reply,         // a reply of a board that fills checksum and address
    UnfilledReply, // a reply of a board that leaves them 0
    EarlierReply,  // one of the replies sent before, again
    Noise,
    Reset,
    kMaxValue = Reset,
};

class Harness {
public:
    explicit Harness(FuzzedDataProvider &input)
        : m_input(input)
    {
    }

    void run()
    {
        while (m_input.remaining_bytes() > 0) {
            switch (m_input.ConsumeEnum<Step>()) {
            case Step::Request:
                request();
                break;
            case Step::Reply:
                deliver(reply());
                break;
            case Step::UnfilledReply:
                deliver(unfilledReply());
                break;
            case Step::EarlierReply:
                if (!m_replies.empty())
                    deliver(m_replies[m_input.ConsumeIntegralInRange<size_t>(0, m_replies.size() - 1)]);
                break;
            case Step::Noise:
                deliver(m_input.ConsumeBytes<uint8_t>(m_input.ConsumeIntegralInRange(1, 24)));
                break;
            case Step::Reset:
                m_matcher.reset();
                m_inFlight = false;
                m_framing = ReplyMatcher::Framing::Undecided;
                checkState();
                break;
            }
        }
    }

private:
    void request()
    {
        uint8_t address = 0;
        switch (m_input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            address = RamReadAddressByte;
            break;
        case 1:
            address = 0xFF; // a write of the RAM port
            break;
        default:
            address = m_input.ConsumeIntegral<uint8_t>();
        }
        // A RAM read carries the entry's index in bits 31..16.
        const uint32_t data = m_input.ConsumeBool() ? m_input.ConsumeIntegral<uint32_t>()
                                                    : uint32_t(m_input.ConsumeIntegral<uint16_t>()) << 16;
        m_matcher.requestSent(MakeCommandFrame(MakePayload(address, data)));
        m_inFlight = true;
        m_addressByte = address;
        m_sinceSent.clear();
        m_latchedRamIndex = m_ramIndex;
        m_ramIndex = address == RamReadAddressByte ? uint16_t(data >> 16) : 0;
        m_requestData = data;
        checkState();
    }

    // Data words a board may send back: the write's data, the latched RAM entry's index with
    // its value, anything.
    uint32_t replyData()
    {
        switch (m_input.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return m_requestData;
        case 1:
            return uint32_t(m_latchedRamIndex) << 16 | m_input.ConsumeIntegral<uint16_t>();
        default:
            return m_input.ConsumeIntegral<uint32_t>();
        }
    }

    Bytes reply()
    {
        const uint8_t status = m_input.ConsumeBool() ? ReplyStatusGood : m_input.ConsumeIntegral<uint8_t>();
        const uint8_t address = m_input.ConsumeBool() ? m_addressByte : m_input.ConsumeIntegral<uint8_t>();
        CommandPayload payload = MakePayload(address, replyData());
        payload[ReplyStatusIndex] = status;
        const CommandFrame frame = MakeCommandFrame(payload);
        Bytes bytes(frame.begin(), frame.end());
        if (m_input.ConsumeBool())
            bytes[PayloadSize] ^= m_input.ConsumeIntegralInRange<uint8_t>(1, 255); // corrupted on the line
        m_replies.push_back(bytes);
        return bytes;
    }

    Bytes unfilledReply()
    {
        CommandPayload payload = MakePayload(0, replyData());
        payload[ReplyStatusIndex] = ReplyStatusGood;
        Bytes bytes(payload.begin(), payload.end());
        bytes.push_back(0);
        m_replies.push_back(bytes);
        return bytes;
    }

    // The bytes arrive in chunks of any size, as the serial port delivers them.
    void deliver(const Bytes &bytes)
    {
        for (size_t at = 0; at < bytes.size();) {
            const size_t length = m_input.ConsumeIntegralInRange<size_t>(1, bytes.size() - at);
            take(std::span<const uint8_t>(bytes.data() + at, length));
            at += length;
        }
    }

    void take(std::span<const uint8_t> chunk)
    {
        if (m_inFlight)
            m_sinceSent.insert(m_sinceSent.end(), chunk.begin(), chunk.end());
        const ReplyMatcher::Framing before = m_matcher.framing();
        const std::optional<ReplyFrame> frame = m_matcher.take(chunk);
        if (frame) {
            check(m_inFlight);
            check(std::search(m_sinceSent.begin(), m_sinceSent.end(), frame->begin(), frame->end())
                  != m_sinceSent.end());
            const bool passes = Checksum(frame->data(), PayloadSize) == (*frame)[PayloadSize]
                                && (*frame)[ReplyAddressIndex] == m_addressByte;
            const bool unfilled = ReplyMatcher::looksUnfilled(frame->data());
            if (before == ReplyMatcher::Framing::Checked)
                check(passes);
            else
                check(passes || unfilled);
            if (before == ReplyMatcher::Framing::Undecided && !passes)
                check((*frame)[ReplyStatusIndex] == ReplyStatusGood);
            m_inFlight = false;
        }
        checkState();
    }

    void checkState()
    {
        check(m_matcher.heldBytes() >= 0);
        check(m_matcher.heldBytes() < (m_inFlight ? ReplyMatcher::HeldWhileWaiting + 1 : FrameSize));
        check(m_matcher.requestInFlight() == m_inFlight);
        // A board known to fill its replies stays known until a new connection.
        const ReplyMatcher::Framing framing = m_matcher.framing();
        check(m_framing != ReplyMatcher::Framing::Checked || framing == m_framing);
        m_framing = framing;
        for (const uint8_t address : {uint8_t(0), RamReadAddressByte, uint8_t(0xFF), m_addressByte}) {
            const uint64_t surplus = m_matcher.surplusFrames(address);
            check(surplus >= m_surplus[address]);
            m_surplus[address] = surplus;
        }
    }

    FuzzedDataProvider &m_input;
    ReplyMatcher m_matcher;
    bool m_inFlight = false;
    uint8_t m_addressByte = 0;
    uint32_t m_requestData = 0;
    uint16_t m_ramIndex = 0;        // the entry of the request in flight, when it reads the RAM
    uint16_t m_latchedRamIndex = 0; // the entry whose value the reply in flight carries
    Bytes m_sinceSent;
    ReplyMatcher::Framing m_framing = ReplyMatcher::Framing::Undecided;
    std::array<uint64_t, 256> m_surplus{};
    std::vector<Bytes> m_replies;
};

} // namespace

// The matcher logs what it learns of the board; millions of runs would drown the fuzzer's output.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("krv836.link.info=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    Harness(input).run();
    return 0;
}
