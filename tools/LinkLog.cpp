#include "tools/LinkLog.h"

#include "registers/RegisterMap.h"
#include "registers/RegisterText.h"
#include "widgets/Eval836Utils.h"

#include <QStringList>
#include <algorithm>

namespace {

using Kind = LinkFrameEvent::Kind;

struct ColumnNames {
    const char *title;
    const char *name;
};
constexpr std::array<ColumnNames, LinkLogColumnCount> Columns{{
    {"time ms", "time_ms"},
    {"direction", "direction"},
    {"bytes", "bytes"},
    {"register", "register"},
    {"access", "access"},
    {"value", "value"},
    {"status", "status"},
    {"exchange ms", "exchange_ms"},
    {"mark", "mark"},
}};

// The ring grows in steps up to its capacity, so that a short session holds little.
constexpr size_t FirstReservation = 1024;

const RegisterInfo *catalogued(uint8_t address)
{
    for (const RegisterInfo &reg : Registers())
        if (reg.address == address)
            return &reg;
    return nullptr;
}

bool isWrite(uint8_t addressByte)
{
    return (addressByte & WriteFlag) != 0;
}

uint8_t addressOf(uint8_t addressByte)
{
    return uint8_t(addressByte & ~WriteFlag);
}

bool hasRequest(const LinkLogEntry &entry)
{
    return entry.kind != Kind::Discarded;
}

QString frameText(const std::array<uint8_t, FrameSize> &bytes)
{
    QString text;
    text.reserve(FrameSize * 3 - 1);
    for (int i = 0; i < FrameSize; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += HexByte(bytes[size_t(i)]);
    }
    return text;
}

QString registerText(const LinkLogEntry &entry)
{
    const uint8_t address = addressOf(entry.requestAddress);
    const RegisterInfo *reg = catalogued(address);
    if (!reg)
        return QStringLiteral("0x") + HexByte(address);
    return isWrite(entry.requestAddress) ? QString::fromLatin1(reg->name) : ReadName(*reg);
}

QString ramEntryText(uint16_t entry)
{
    return QStringLiteral("entry ") + HexText(entry, 4);
}

QString ramValueText(uint16_t entry, uint16_t value)
{
    return ramEntryText(entry) + QStringLiteral(" = ") + HexText(value, 3);
}

QString wordText(uint8_t address, uint32_t word)
{
    const RegisterInfo *reg = catalogued(address);
    return reg ? RegisterValueText(*reg, word) : QString::number(int32_t(word));
}

QString requestValueText(const LinkLogEntry &entry)
{
    const uint8_t address = addressOf(entry.requestAddress);
    const bool write = isWrite(entry.requestAddress);
    const uint32_t data = entry.requestData;
    const auto ramEntry = uint16_t(data >> 16);
    if (address == Reg::RAM_ACCESS)
        return write ? ramValueText(ramEntry, uint16_t(data)) : ramEntryText(ramEntry);
    return write ? wordText(address, data) : QString();
}

// What a reply says: only a reply with status 100 carries a value.
QString replyValueText(const LinkLogEntry &entry)
{
    if (entry.bytes[ReplyStatusIndex] != ReplyStatusGood)
        return {};
    const uint32_t word = FrameData(entry.bytes.data());
    if (entry.carriesRamEntry)
        return ramValueText(entry.ramEntry, uint16_t(word));
    const uint8_t address = addressOf(entry.requestAddress);
    if (isWrite(entry.requestAddress) || address == Reg::RAM_ACCESS)
        return {};
    return wordText(address, word);
}

QString valueText(const LinkLogEntry &entry)
{
    switch (entry.kind) {
    case Kind::Sent:
    case Kind::NoReply:
        return requestValueText(entry);
    case Kind::Received:
        return replyValueText(entry);
    case Kind::Discarded:
        break;
    }
    return {};
}

QString markText(const LinkLogEntry &entry)
{
    switch (entry.kind) {
    case Kind::NoReply:
        return QStringLiteral("no reply");
    case Kind::Received:
        return entry.badChecksum ? QStringLiteral("bad checksum") : QString();
    case Kind::Discarded:
        return entry.discarded == 1 ? QStringLiteral("1 byte discarded")
                                    : QStringLiteral("%1 bytes discarded").arg(entry.discarded);
    case Kind::Sent:
        break;
    }
    return {};
}

QString csvField(const QString &text)
{
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n');
    });
    if (plain)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

LinkLogColumn columnAt(int index)
{
    return LinkLogColumn(index);
}

template <typename Use>
void forEachPassing(const LinkLog &log, const LinkLogFilter &filter, Use use)
{
    for (int i = 0; i < log.size(); ++i)
        if (filter.passes(log.at(i)))
            use(log.at(i));
}

} // namespace

// ---- LinkLog ------------------------------------------------------------------------------

void LinkLog::linkFrame(const LinkFrameEvent &event)
{
    LinkLogEntry entry;
    entry.kind = event.kind;
    entry.timeMs = event.timeMs;
    entry.poll = event.poll;
    const auto copyFrame = [&] {
        const qsizetype count = std::min<qsizetype>(event.bytes.size(), FrameSize);
        std::copy_n(event.bytes.constData(), count, entry.bytes.begin());
    };
    switch (event.kind) {
    case Kind::Sent:
        copyFrame();
        m_requestAddress = entry.bytes[TelegramIndex];
        m_requestData = FrameData(entry.bytes.data());
        // The board answers a RAM read with the reply to the next telegram, whatever that is.
        m_ramEntryCarried = m_ramEntryLatched;
        m_ramEntryLatched.reset();
        if (m_requestAddress == RamReadAddressByte)
            m_ramEntryLatched = uint16_t(m_requestData >> 16);
        break;
    case Kind::Received:
        copyFrame();
        entry.exchangeMs = event.exchangeMs;
        entry.badChecksum = event.badChecksum;
        entry.carriesRamEntry = m_ramEntryCarried.has_value();
        entry.ramEntry = m_ramEntryCarried.value_or(0);
        break;
    case Kind::NoReply:
        entry.exchangeMs = event.exchangeMs;
        break;
    case Kind::Discarded:
        entry.discarded = event.discarded;
        break;
    }
    if (hasRequest(entry)) {
        entry.requestAddress = m_requestAddress;
        entry.requestData = m_requestData;
    }
    append(entry);
}

void LinkLog::append(const LinkLogEntry &entry)
{
    ++m_total;
    if (m_ring.size() < size_t(Capacity)) {
        if (m_ring.size() == m_ring.capacity())
            m_ring.reserve(std::min(std::max(2 * m_ring.capacity(), FirstReservation), size_t(Capacity)));
        m_ring.push_back(entry);
        return;
    }
    m_ring[size_t(m_oldest)] = entry;
    m_oldest = (m_oldest + 1) % Capacity;
}

const LinkLogEntry &LinkLog::at(int i) const
{
    return m_ring[(size_t(m_oldest) + size_t(i)) % m_ring.size()];
}

const LinkLogEntry *LinkLog::find(uint64_t n) const
{
    if (n < firstHeld() || n >= m_total)
        return nullptr;
    return &at(int(n - firstHeld()));
}

void LinkLog::clear()
{
    m_ring.clear();
    m_oldest = 0;
}

// ---- Texts --------------------------------------------------------------------------------

QString LinkLogColumnTitle(LinkLogColumn column)
{
    return QString::fromLatin1(Columns[size_t(column)].title);
}

QString LinkLogColumnName(LinkLogColumn column)
{
    return QString::fromLatin1(Columns[size_t(column)].name);
}

bool LinkLogColumnIsNumeric(LinkLogColumn column)
{
    return column == LinkLogColumn::Time || column == LinkLogColumn::Status
           || column == LinkLogColumn::ExchangeMs;
}

QString LinkLogText(const LinkLogEntry &entry, LinkLogColumn column)
{
    const bool frame = entry.kind == Kind::Sent || entry.kind == Kind::Received;
    switch (column) {
    case LinkLogColumn::Time:
        return QString::number(entry.timeMs);
    case LinkLogColumn::Direction:
        if (!frame)
            return {};
        return entry.kind == Kind::Sent ? QStringLiteral("sent") : QStringLiteral("received");
    case LinkLogColumn::Bytes:
        return frame ? frameText(entry.bytes) : QString();
    case LinkLogColumn::Register:
        return hasRequest(entry) ? registerText(entry) : QString();
    case LinkLogColumn::Access:
        if (!hasRequest(entry))
            return {};
        return isWrite(entry.requestAddress) ? QStringLiteral("write") : QStringLiteral("read");
    case LinkLogColumn::Value:
        return valueText(entry);
    case LinkLogColumn::Status:
        return entry.kind == Kind::Received ? QString::number(entry.bytes[ReplyStatusIndex]) : QString();
    case LinkLogColumn::ExchangeMs:
        if ((entry.kind == Kind::Received || entry.kind == Kind::NoReply) && entry.exchangeMs >= 0)
            return QString::number(entry.exchangeMs);
        return {};
    case LinkLogColumn::Mark:
        return markText(entry);
    }
    return {};
}

bool LinkLogMarked(const LinkLogEntry &entry)
{
    return entry.kind == Kind::NoReply || entry.kind == Kind::Discarded
           || (entry.kind == Kind::Received && entry.badChecksum);
}

// ---- Filters and rows ---------------------------------------------------------------------

bool LinkLogFilter::passes(const LinkLogEntry &entry) const
{
    if (hidePoll && entry.poll)
        return false;
    if (!address)
        return true;
    if (!hasRequest(entry))
        return false;
    // A reply that carries a RAM entry shows the RAM port's traffic, whatever its request.
    return addressOf(entry.requestAddress) == *address
           || (entry.carriesRamEntry && *address == Reg::RAM_ACCESS);
}

LinkLogRows::LinkLogRows(const LinkLog &log)
    : m_log(log)
{
    setFilter({});
}

void LinkLogRows::setFilter(const LinkLogFilter &filter)
{
    m_filter = filter;
    m_rows.clear();
    m_seen = m_log.firstHeld();
    appendNewRows();
}

uint64_t LinkLogRows::firstUnseen() const
{
    return std::max(m_seen, m_log.firstHeld());
}

int LinkLogRows::staleRows() const
{
    const auto firstKept = std::lower_bound(m_rows.begin(), m_rows.end(), m_log.firstHeld());
    return int(firstKept - m_rows.begin());
}

void LinkLogRows::dropStaleRows()
{
    m_rows.erase(m_rows.begin(), m_rows.begin() + staleRows());
}

int LinkLogRows::newRows() const
{
    int count = 0;
    for (uint64_t n = firstUnseen(); n < m_log.total(); ++n)
        count += m_filter.passes(*m_log.find(n)) ? 1 : 0;
    return count;
}

void LinkLogRows::appendNewRows()
{
    for (uint64_t n = firstUnseen(); n < m_log.total(); ++n)
        if (m_filter.passes(*m_log.find(n)))
            m_rows.push_back(n);
    m_seen = m_log.total();
}

// ---- Export -------------------------------------------------------------------------------

QByteArray LinkLogCsv(const LinkLog &log, const LinkLogFilter &filter)
{
    QStringList fields;
    for (int c = 0; c < LinkLogColumnCount; ++c)
        fields << LinkLogColumnName(columnAt(c));
    QString text = fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    forEachPassing(log, filter, [&text](const LinkLogEntry &entry) {
        for (int c = 0; c < LinkLogColumnCount; ++c) {
            if (c > 0)
                text += QLatin1Char(',');
            text += csvField(LinkLogText(entry, columnAt(c)));
        }
        text += QLatin1Char('\n');
    });
    return text.toUtf8();
}

QByteArray LinkLogAlignedText(const LinkLog &log, const LinkLogFilter &filter)
{
    std::array<qsizetype, LinkLogColumnCount> widths{};
    for (int c = 0; c < LinkLogColumnCount; ++c)
        widths[size_t(c)] = LinkLogColumnName(columnAt(c)).size();
    forEachPassing(log, filter, [&widths](const LinkLogEntry &entry) {
        for (int c = 0; c < LinkLogColumnCount; ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], LinkLogText(entry, columnAt(c)).size());
    });
    QString text;
    const auto addLine = [&text, &widths](const auto &cell) {
        QString line;
        for (int c = 0; c < LinkLogColumnCount; ++c) {
            if (c > 0)
                line += QStringLiteral("  ");
            const QString field = cell(columnAt(c));
            const qsizetype width = widths[size_t(c)];
            const bool numeric = LinkLogColumnIsNumeric(columnAt(c));
            line += numeric ? field.rightJustified(width) : field.leftJustified(width);
        }
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        text += line + QLatin1Char('\n');
    };
    addLine(LinkLogColumnName);
    forEachPassing(log, filter, [&addLine](const LinkLogEntry &entry) {
        addLine([&entry](LinkLogColumn column) { return LinkLogText(entry, column); });
    });
    return text.toUtf8();
}

QByteArray LinkLogFileData(const QString &path, const LinkLog &log, const LinkLogFilter &filter)
{
    return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? LinkLogCsv(log, filter)
                                                                      : LinkLogAlignedText(log, filter);
}
