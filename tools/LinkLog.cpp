#include "tools/LinkLog.h"

#include "tools/LinkLogRecording.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>

namespace {

using Kind = LinkFrameEvent::Kind;

int32_t clampedUs(uint64_t us)
{
    return int32_t(std::min<uint64_t>(us, uint64_t(std::numeric_limits<int32_t>::max())));
}

} // namespace

LinkLog::LinkLog(int pollCapacity, int userCapacity)
    : m_rings{LinkLogRing(pollCapacity), LinkLogRing(userCapacity)}
{
}

LinkLog::~LinkLog()
{
    try {
        writeRecording();
    } catch (const std::runtime_error &) {
        // The program ends: the file keeps what was written before.
    }
}

void LinkLog::linkFrame(const LinkFrameEvent &event)
{
    LinkLogEntry entry;
    entry.seq = m_total;
    entry.kind = event.kind;
    entry.timeUs = event.timeUs;
    entry.poll = event.poll;
    const auto copyFrame = [&] {
        const qsizetype count = std::min<qsizetype>(event.bytes.size(), FrameSize);
        std::copy_n(event.bytes.constData(), count, entry.bytes.begin());
    };
    // The exchange's time by the same clock as the time stamps; the link's own count in whole
    // milliseconds where the request went out before the log listened.
    const auto exchangeUs = [&] {
        if (m_requestSentUs && event.timeUs >= *m_requestSentUs)
            return clampedUs(event.timeUs - *m_requestSentUs);
        return event.exchangeMs >= 0 ? clampedUs(uint64_t(event.exchangeMs) * 1000) : -1;
    };
    // A reply is read by the request it answers and the RAM entry it carries, as the link tells.
    const auto takeRequest = [&] {
        entry.requestAddress = event.requestAddress;
        entry.requestData = event.requestData;
    };
    switch (event.kind) {
    case Kind::Sent:
        copyFrame();
        entry.requestAddress = entry.bytes[TelegramIndex];
        entry.requestData = FrameData(entry.bytes.data());
        m_requestPoll = event.poll;
        m_requestSentUs = event.timeUs;
        break;
    case Kind::Received:
        copyFrame();
        takeRequest();
        entry.exchangeUs = exchangeUs();
        entry.badChecksum = event.badChecksum;
        entry.carriesRamEntry = event.ramEntry.has_value();
        entry.ramEntry = event.ramEntry.value_or(0);
        break;
    case Kind::NoReply:
        takeRequest();
        entry.exchangeUs = exchangeUs();
        break;
    case Kind::NotSent:
        copyFrame();
        entry.requestAddress = entry.bytes[TelegramIndex];
        entry.requestData = FrameData(entry.bytes.data());
        break;
    case Kind::Discarded:
        entry.discarded = event.discarded;
        // Late or stray bytes while the poll runs are the poll's: a noisy line must not push the
        // user's exchanges out either.
        entry.poll = m_requestPoll;
        break;
    }
    ++m_total;
    m_rings[entry.poll ? PollRing : UserRing].append(entry);
    if (m_recording)
        m_queued.push_back(entry);
}

int LinkLog::size() const
{
    return m_rings[PollRing].size() + m_rings[UserRing].size();
}

void LinkLog::forEachHeld(const std::function<void(const LinkLogEntry &)> &use) const
{
    const LinkLogRing &poll = m_rings[PollRing];
    const LinkLogRing &user = m_rings[UserRing];
    int p = 0;
    int u = 0;
    while (p < poll.size() || u < user.size()) {
        const bool takePoll = u == user.size() || (p < poll.size() && poll.at(p).seq < user.at(u).seq);
        use(takePoll ? poll.at(p++) : user.at(u++));
    }
}

void LinkLog::clear()
{
    for (LinkLogRing &ring : m_rings)
        ring.clear();
}

void LinkLog::startRecording(std::unique_ptr<LinkLogRecording> recording)
{
    // The recording running ends with what was queued for it written; where that fails, the new
    // one starts all the same and the failure passes on.
    std::exception_ptr failed;
    try {
        stopRecording();
    } catch (const std::runtime_error &) {
        failed = std::current_exception();
    }
    m_queued.clear();
    m_recording = std::move(recording);
    if (failed)
        std::rethrow_exception(failed);
}

void LinkLog::writeRecording()
{
    if (!m_recording)
        return;
    try {
        m_recording->write(m_queued);
        m_queued.clear();
    } catch (const std::runtime_error &) {
        m_queued.clear();
        m_recording.reset();
        throw;
    }
}

void LinkLog::stopRecording()
{
    writeRecording();
    m_recording.reset();
}
