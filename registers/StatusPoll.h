// The status poll: twenty registers read in turn, one request per timer tick whenever the link
// is free. Each good reply is announced with its word, for the window to show through its
// entry's decoder (PolledViewOf), and the poll moves on to the next entry in the cycle.
// ENC_STATUS and SWITCH_STATUS are read only on request (and SWITCH_STATUS continuously while
// asked to).
//
// A reply taken without checks (from a board that fills no checksum and no address byte) might
// be a late or doubled reply to another request: it is held until the next tick and shown only
// when no surplus frame came since its request, else the same register is asked again.
#pragma once

#include "link/BoardLink.h"

#include <QObject>
#include <array>
#include <optional>
#include <span>

// How a polled value is shown: as decimal text (None), or through a decoder (PollDecoders).
enum class PollDecoder { None, ModeBits, StatusLeds, SwitchMode, SwitchStatusLeds, SequencerMode,
                         DriverStatusLeds, ChipVersion, InterruptFlags };

struct PollEntry {
    uint8_t Address;
    int SignBit;
    int Group; // negative: out of the cycle
    PollDecoder Decoder;
};

// The poll's entries in cycle order, and the entry that reads address (none when the poll never
// reads it).
std::span<const PollEntry> PollTable();
const PollEntry *PollEntryOf(uint8_t address);

class StatusPoll : public QObject {
    Q_OBJECT
public:
    static constexpr int EntryCount = 20;
    static constexpr int EncStatusEntry = 6;
    static constexpr int SwitchStatusEntry = 14;

    explicit StatusPoll(BoardLink &link, QObject *parent = nullptr);

    const PollEntry &entry(int index) const { return m_table[index]; }
    int PollIndex() const { return m_pollIndex; }

    // The poll timer's tick: the next request when the link is free, else the watchdog.
    void TimerActionsTimer();
    void ProcessPollReply(const ReplyFrame &reply);

    void BtnCheckEncStatusClick();
    void BtnCheckSwitchStatusClick();
    void CheckSwitchStatusContinousClick(bool checked);

signals:
    // A good reply for entry index.
    void entryRead(int index, uint32_t word);
    // The watchdog freed a link whose reply did not come.
    void communicationError();

private:
    void show(const ReplyFrame &reply);
    // Shows a held reply when nothing came since its request that could have been the answer.
    void settleHeld();

    BoardLink &m_link;
    std::array<PollEntry, EntryCount> m_table;
    int m_pollIndex = 0;
    bool m_continuousSwitchCheck = false;
    std::optional<ReplyFrame> m_held;
    uint64_t m_surplusAtRequest = 0;
};
