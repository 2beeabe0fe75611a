/*
 * Holds the fixed poll table and runs a poll with at most one request out at a time. Each timer
 * tick starts a read of the current entry when nothing is in flight. The reply callback clears
 * that flag, then either shows the word and advances the index or leaves the index, so the same
 * register is asked on a later tick. A refused reply blocks new requests until the reply limit has
 * passed since the last send. ENC_STATUS and SWITCH_STATUS join the cycle when their group is set
 * non-negative and leave it after a read.
 */
#include "registers/StatusPoll.h"

#include "registers/RegisterMap.h"

namespace {

using D = PollDecoder;

// The fixed cycle; groups only ever matter by their sign.
constexpr std::array<PollEntry, StatusPoll::EntryCount> kPollTable{{
    {Reg::MODE, 0, 0, D::ModeBits},
    {Reg::X_ACTUAL, 0, 0, D::None},
    {Reg::V_ACTUAL, 0, 0, D::None},
    {Reg::STATUS, 0, 0, D::StatusLeds},
    {Reg::A_ACTUAL, 0, 0, D::None},
    {Reg::X_ENC, 0, 1, D::None},
    {Reg::ENC_STATUS, 0, -1, D::None},
    {Reg::ENC_LATCH, 0, 1, D::None},
    {Reg::X_LATCH, 0, 1, D::None},
    {Reg::VENC_US_POS, 0, 1, D::None},
    {Reg::PID_E, 24, 2, D::None},
    {Reg::PID_V_ACTUAL, 0, 2, D::None},
    {Reg::MICROSTEP_ADDR, 0, 3, D::None},
    {Reg::SWITCH_MODE, 0, 4, D::SwitchMode},
    {Reg::SWITCH_STATUS, 0, -1, D::SwitchStatusLeds},
    {Reg::SEQ_MODE, 0, 5, D::SequencerMode},
    {Reg::STALL_VALUE, 0, 5, D::None},
    {Reg::DRIVER_STATUS_FLAGS, 0, 5, D::DriverStatusLeds},
    {Reg::CHIP_VERSION, 0, 0, D::ChipVersion},
    {Reg::INTERRUPT_FLAG, 0, 5, D::InterruptFlags},
}};

} // namespace

std::span<const PollEntry> PollTable()
{
    return kPollTable;
}

const PollEntry *PollEntryOf(uint8_t address)
{
    for (const PollEntry &entry : kPollTable)
        if (entry.Address == address)
            return &entry;
    return nullptr;
}

// The poll keeps its own copy of the table in m_table, so the buttons change groups only in this
// instance.
StatusPoll::StatusPoll(BoardLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_table(kPollTable)
{
    // A new connection drops a pending refusal, so polling resumes at once instead of waiting out
    // the limit.
    connect(&m_link, &BoardLink::connectionStarted, this, [this] { m_refused = false; });
}

void StatusPoll::TimerActionsTimer()
{
    if (m_refused) {
        // A refused request waits until ReplyLimitMs has passed since it was sent; only then is
        // the error signalled.
        if (ElapsedMs(m_link.now(), m_lastPollSendTime) <= BoardLink::ReplyLimitMs)
            return;
        m_refused = false;
        emit communicationError(); // the request goes out again on the next tick
        return;
    }
    // Ticks that come while a reply is pending do nothing, which keeps at most one poll request
    // outstanding.
    if (m_inFlight || !m_link.LinkReady() || !m_link.connected())
        return;
    m_inFlight = true;
    m_lastPollSendTime = m_link.now();
    m_link.start(LinkRequest::pollRead(m_table[m_pollIndex].Address),
                 [this](const CarriedOut &result) { ProcessPollReply(result); });
}

void StatusPoll::ProcessPollReply(const CarriedOut &result)
{
    m_inFlight = false;
    switch (result.outcome) {
    case CarriedOut::Outcome::Done:
        // A reply that carries a RAM entry holds no value of the polled register.
        if (!result.ramEntry)
            show(ReplyData(result.reply));
        break;
    case CarriedOut::Outcome::Refused:
        m_refused = true;
        break;
    // No reply keeps the index as well, so the same register is asked again after the error is
    // shown.
    case CarriedOut::Outcome::NoReply:
        emit communicationError();
        break;
    case CarriedOut::Outcome::Doubtful: // asked again
    case CarriedOut::Outcome::Aborted:
    case CarriedOut::Outcome::NotSent:
        break;
    }
}

void StatusPoll::show(uint32_t word)
{
    emit entryRead(m_pollIndex, word);
    if (m_pollIndex == EncStatusEntry)
        m_table[EncStatusEntry].Group = -1; // one read per "Chec&k"
    if (m_pollIndex == SwitchStatusEntry && !m_continuousSwitchCheck)
        m_table[SwitchStatusEntry].Group = -1;
    // Entries with a negative group are skipped. With ENC_STATUS (entry 6) out of the cycle, entry
    // 5 is followed by entry 7. Entry 0 has group 0 and is never removed, so the loop always ends.
    do
        m_pollIndex = m_pollIndex == EntryCount - 1 ? 0 : m_pollIndex + 1;
    while (m_table[m_pollIndex].Group < 0);
}

void StatusPoll::BtnCheckEncStatusClick()
{
    // Group 1 puts ENC_STATUS back into the cycle until its next read takes it out again.
    m_table[EncStatusEntry].Group = 1;
}

void StatusPoll::BtnCheckSwitchStatusClick()
{
    m_table[SwitchStatusEntry].Group = 4;
}

void StatusPoll::CheckSwitchStatusContinousClick(bool checked)
{
    // Unchecking does not remove SWITCH_STATUS at once; it drops out after its next read.
    m_continuousSwitchCheck = checked;
    if (checked)
        m_table[SwitchStatusEntry].Group = 4;
}
