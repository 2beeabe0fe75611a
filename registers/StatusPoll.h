// The status poll: twenty registers read in turn, one request per timer tick whenever the link
// is free. Each good reply is announced with its word, for the window to show through its
// entry's decoder (PolledViewOf), and the poll moves on to the next entry in the cycle.
// ENC_STATUS and SWITCH_STATUS are read only on request (and SWITCH_STATUS continuously while
// asked to).
//
// The link proves each answer before the poll sees it: a reply that passes the board's checks at
// once, one taken without them (from a board that fills no checksum and no address byte) only
// when nothing else came while the link listened after it. A doubtful answer, or one that carries
// a RAM entry latched by an earlier RAM read, is not shown: the same register is asked again. A
// reply with a status other than 100 counts as none: the request is repeated once more than
// 1000 ms have passed since it was sent, with "Communication error!" shown.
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
    // When the poll's request last went out, by the link's clock.
    uint32_t LastPollSendTime() const { return m_lastPollSendTime; }

    // The poll timer's tick: the next request when the link is free.
    void TimerActionsTimer();

    void BtnCheckEncStatusClick();
    void BtnCheckSwitchStatusClick();
    void CheckSwitchStatusContinousClick(bool checked);

signals:
    // A good reply for entry index.
    void entryRead(int index, uint32_t word);
    // A poll request had no good reply within the board's time limit.
    void communicationError();

private:
    void ProcessPollReply(const CarriedOut &result);
    void show(uint32_t word);

    BoardLink &m_link;
    std::array<PollEntry, EntryCount> m_table;
    int m_pollIndex = 0;
    bool m_continuousSwitchCheck = false;
    bool m_inFlight = false;
    // A reply with another status came: the request counts as unanswered until its time is up.
    bool m_refused = false;
    uint32_t m_lastPollSendTime = 0;
};
