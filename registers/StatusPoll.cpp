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

StatusPoll::StatusPoll(BoardLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_table(kPollTable)
{
    connect(&m_link, &BoardLink::pollReplyReceived, this, &StatusPoll::ProcessPollReply);
    connect(&m_link, &BoardLink::connectionStarted, this, [this] { m_held.reset(); });
}

void StatusPoll::TimerActionsTimer()
{
    if (m_link.LinkReady()) {
        settleHeld();
        const uint8_t address = m_table[m_pollIndex].Address;
        m_surplusAtRequest = m_link.surplusFrames(address);
        if (m_link.SendCommandFrame(MakePayload(address, 0)))
            m_link.setLastPollSendTime(m_link.now());
        return;
    }
    if (m_link.CheckWatchdog())
        emit communicationError();
}

void StatusPoll::ProcessPollReply(const ReplyFrame &reply)
{
    if (m_link.replyMatcher().lastReplyChecked())
        show(reply);
    else
        m_held = reply; // a tick later, when a reply too many would have come meanwhile
    m_link.setLinkReady(true);
}

void StatusPoll::settleHeld()
{
    if (!m_held)
        return;
    if (m_link.surplusFrames(m_table[m_pollIndex].Address) == m_surplusAtRequest)
        show(*m_held);
    m_held.reset();
}

void StatusPoll::show(const ReplyFrame &reply)
{
    emit entryRead(m_pollIndex, ReplyData(reply));
    if (m_pollIndex == EncStatusEntry)
        m_table[EncStatusEntry].Group = -1; // one read per "Chec&k"
    if (m_pollIndex == SwitchStatusEntry && !m_continuousSwitchCheck)
        m_table[SwitchStatusEntry].Group = -1;
    do
        m_pollIndex = m_pollIndex == EntryCount - 1 ? 0 : m_pollIndex + 1;
    while (m_table[m_pollIndex].Group < 0);
}

void StatusPoll::BtnCheckEncStatusClick()
{
    m_table[EncStatusEntry].Group = 1;
}

void StatusPoll::BtnCheckSwitchStatusClick()
{
    m_table[SwitchStatusEntry].Group = 4;
}

void StatusPoll::CheckSwitchStatusContinousClick(bool checked)
{
    m_continuousSwitchCheck = checked;
    if (checked)
        m_table[SwitchStatusEntry].Group = 4;
}
