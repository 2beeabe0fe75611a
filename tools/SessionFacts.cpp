/*
 * Keeps the chip version as ChipVersionText renders the last poll entry whose decoder is
 * ChipVersion, and forgets it when the link starts a connection; the port comes from the function
 * given.
 */
#include "tools/SessionFacts.h"

#include "registers/PollDecoders.h"
#include "registers/StatusPoll.h"

PolledSessionFacts::PolledSessionFacts(const StatusPoll &poll, const BoardLink &link,
                                       std::function<QString()> port, QObject *parent)
    : QObject(parent)
    , m_port(std::move(port))
{
    connect(&poll, &StatusPoll::entryRead, this, [this, &poll](int index, uint32_t word) {
        if (poll.entry(index).Decoder == PollDecoder::ChipVersion)
            m_chipVersion = ChipVersionText(word);
    });
    connect(&link, &BoardLink::connectionStarted, this, [this] { m_chipVersion.clear(); });
}
