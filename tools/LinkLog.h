// The link log: every frame the board link reports (through its tap), a reply with the request
// it answers and the RAM entry it carries as the link tells them, kept in two rings of their own
// bounds: the status poll's traffic and the rest (the user's Sends, RAM transfers and captures).
// The poll fills its ring in minutes; kept apart, it can no longer push the user's exchanges of
// the session out.
//
// An entry takes 48 bytes, so the full rings hold 100,000 x 48 = 4.8 MB of the poll's and
// 500,000 x 48 = 24 MB of the rest (27.5 MiB together); they grow with use. Taking a frame
// copies an entry into its ring and makes no text: texts are made only for the rows shown,
// exported or recorded.
//
// The log also keeps a recording while one runs: every entry from its start is queued for it
// (neither the rings nor clear() drop what is queued) and written out in batches when asked. The
// log owns the recording, so that what is queued is written when the log goes, whoever goes
// first.
#pragma once

#include "tools/LinkLogEntry.h"
#include "tools/LinkLogRing.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LinkLogRecording;

class LinkLog : public LinkTap {
public:
    static constexpr int PollCapacity = 100000;
    static constexpr int UserCapacity = 500000;
    enum RingIndex { PollRing, UserRing, RingCount };

    explicit LinkLog(int pollCapacity = PollCapacity, int userCapacity = UserCapacity);
    // Writes what is queued for a recording; a failure then is told to no one.
    ~LinkLog() override;
    LinkLog(const LinkLog &) = delete;
    LinkLog &operator=(const LinkLog &) = delete;

    void linkFrame(const LinkFrameEvent &event) override;

    const LinkLogRing &ring(int index) const { return m_rings[size_t(index)]; }
    // Entries held in both rings.
    int size() const;
    // Entries ever taken; clear() does not reset it.
    uint64_t total() const { return m_total; }
    // Every entry held, in the order they came.
    void forEachHeld(const std::function<void(const LinkLogEntry &)> &use) const;
    // Forgets the entries; when the request in flight went out is still known, so the next
    // reply's exchange time is right.
    void clear();

    // Records every entry from now on into recording, in place of one running, which is written
    // to its end first (a failure to write it is thrown, as writeRecording does, once the new one runs).
    void startRecording(std::unique_ptr<LinkLogRecording> recording);
    // The recording running, or none.
    const LinkLogRecording *recording() const { return m_recording.get(); }
    // Writes the entries queued since the last write. When that fails the recording ends, and
    // the exception (std::runtime_error, the system's reason) passes on.
    void writeRecording();
    // Writes what is queued and ends the recording; throws as writeRecording does, ended all the
    // same.
    void stopRecording();

private:
    std::array<LinkLogRing, RingCount> m_rings;
    uint64_t m_total = 0;
    std::unique_ptr<LinkLogRecording> m_recording;
    std::vector<LinkLogEntry> m_queued;

    // The request in flight: whose the bytes discarded meanwhile are, and when it went out.
    bool m_requestPoll = false;
    std::optional<uint64_t> m_requestSentUs;
};
