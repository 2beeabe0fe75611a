/*
 * Turns log entries into column texts and exports. LinkLogText is the one source for a cell: the
 * window's model, the CSV lines of recordings and saves, and the aligned text all go through it,
 * so a column reads the same everywhere. Request-side columns come from requestAddress and
 * requestData, which replies carry as well. Reply values are decoded from the frame bytes. The
 * exports walk only the entries the filter passes.
 */
#include "tools/LinkLogText.h"

#include "registers/RegisterMap.h"
#include "registers/RegisterText.h"
#include "text/Eval836Utils.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace {

using Kind = LinkFrameEvent::Kind;

struct ColumnNames {
    const char *title;
    const char *name;
};
// Indexed by LinkLogColumn, so the order here must follow the enum's order.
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

// A linear search of the register catalogue. It returns null for an address the catalogue does not
// list.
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
    // Two hex digits per byte plus a space between bytes gives FrameSize*3-1 characters.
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
    // An address outside the catalogue is shown in hex, for example 0x0E.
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
    // Without a catalogue entry the word is shown as signed decimal, so 0xFFFFFFFF reads -1.
    return reg ? RegisterValueText(*reg, word) : QString::number(int32_t(word));
}

QString requestValueText(const LinkLogEntry &entry)
{
    const uint8_t address = addressOf(entry.requestAddress);
    const bool write = isWrite(entry.requestAddress);
    const uint32_t data = entry.requestData;
    const auto ramEntry = uint16_t(RamEntryOf(data));
    // A RAM write carries both entry and value in its data word, while a RAM read sends only the
    // entry it asks for. A read of any other register has no value to show until its reply
    // arrives.
    if (address == Reg::RAM_ACCESS)
        return write ? ramValueText(ramEntry, RamValueOf(data)) : ramEntryText(ramEntry);
    return write ? wordText(address, data) : QString();
}

// What a reply says: only a reply with status 100 carries a value.
QString replyValueText(const LinkLogEntry &entry)
{
    if (entry.bytes[ReplyStatusIndex] != ReplyStatusGood)
        return {};
    const uint32_t word = FrameData(entry.bytes.data());
    // A carried RAM entry takes precedence over the request's register, since the reply's word is
    // that entry's value.
    if (entry.carriesRamEntry)
        return ramValueText(entry.ramEntry, uint16_t(word));
    const uint8_t address = addressOf(entry.requestAddress);
    // A reply to a write, or to a RAM read the link did not tie to an entry, has no value of its
    // own to show.
    if (isWrite(entry.requestAddress) || address == Reg::RAM_ACCESS)
        return {};
    return wordText(address, word);
}

QString valueText(const LinkLogEntry &entry)
{
    switch (entry.kind) {
    case Kind::Sent:
    case Kind::NoReply:
    case Kind::NotSent:
        // NotSent shows what its request would have written, the same as Sent and NoReply.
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
        // Example: 1 gives "1 byte discarded" and 9 gives "9 bytes discarded".
        return entry.discarded == 1 ? QStringLiteral("1 byte discarded")
                                    : QStringLiteral("%1 bytes discarded").arg(entry.discarded);
    case Kind::NotSent:
        return QStringLiteral("the port would not take it");
    case Kind::Sent:
        break;
    }
    return {};
}

QString csvField(const QString &text)
{
    // Only fields containing a comma, a double quote or a newline are quoted, with inner quotes
    // doubled: a"b becomes "a""b".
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
    // Valid only for 0..LinkLogColumnCount-1, the range every loop here uses.
    return LinkLogColumn(index);
}

template <typename Use>
void forEachPassing(const LinkLog &log, const LinkLogFilter &filter, Use use)
{
    log.forEachHeld([&filter, &use](const LinkLogEntry &entry) {
        if (filter.passes(entry))
            use(entry);
    });
}

void addCsvLine(QString &text, const LinkLogEntry &entry)
{
    for (int c = 0; c < LinkLogColumnCount; ++c) {
        if (c > 0)
            text += QLatin1Char(',');
        text += csvField(LinkLogText(entry, columnAt(c)));
    }
    text += QLatin1Char('\n');
}

} // namespace

// ---- Texts --------------------------------------------------------------------------------

QString MicrosecondsText(uint64_t us)
{
    // Example: 1234567 gives "1234.567", and 5 gives "0.005" because the remainder is padded to
    // three digits.
    return QStringLiteral("%1.%2").arg(us / 1000).arg(us % 1000, 3, 10, QLatin1Char('0'));
}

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
    // NotSent rows show their bytes and the direction "not sent". Only NoReply and Discarded rows
    // have neither.
    const bool frame = entry.kind == Kind::Sent || entry.kind == Kind::Received || entry.kind == Kind::NotSent;
    switch (column) {
    case LinkLogColumn::Time:
        return MicrosecondsText(entry.timeUs);
    case LinkLogColumn::Direction:
        if (!frame)
            return {};
        return entry.kind == Kind::Received ? QStringLiteral("received")
               : entry.kind == Kind::Sent   ? QStringLiteral("sent")
                                            : QStringLiteral("not sent");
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
        // exchangeUs keeps its default of -1 when no time was taken, and the cell is then empty.
        if ((entry.kind == Kind::Received || entry.kind == Kind::NoReply) && entry.exchangeUs >= 0)
            return MicrosecondsText(uint64_t(entry.exchangeUs));
        return {};
    case LinkLogColumn::Mark:
        return markText(entry);
    }
    return {};
}

bool LinkLogMarked(const LinkLogEntry &entry)
{
    // These are the same kinds markText gives a text for, so every red row also has a mark.
    return entry.kind == Kind::NoReply || entry.kind == Kind::Discarded || entry.kind == Kind::NotSent
           || (entry.kind == Kind::Received && entry.badChecksum);
}

// ---- Export -------------------------------------------------------------------------------

QByteArray LinkLogCsvHeader()
{
    QStringList fields;
    for (int c = 0; c < LinkLogColumnCount; ++c)
        fields << LinkLogColumnName(columnAt(c));
    return (fields.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8();
}

QByteArray LinkLogCsvLines(std::span<const LinkLogEntry> entries)
{
    QString text;
    for (const LinkLogEntry &entry : entries)
        addCsvLine(text, entry);
    return text.toUtf8();
}

QByteArray LinkLogCsv(const LinkLog &log, const LinkLogFilter &filter)
{
    QString text;
    forEachPassing(log, filter, [&text](const LinkLogEntry &entry) { addCsvLine(text, entry); });
    // The header is added even when no entry passes, so an empty export still names its columns.
    return LinkLogCsvHeader() + text.toUtf8();
}

QByteArray LinkLogAlignedText(const LinkLog &log, const LinkLogFilter &filter)
{
    std::array<qsizetype, LinkLogColumnCount> widths{};
    // Makes two passes over the log: first the widths, from the column names and every passing
    // entry's texts, then the lines themselves.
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
        // Left-aligned cells, especially in the last column, are padded to full width, and the
        // trailing blanks this leaves are chopped here.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        text += line + QLatin1Char('\n');
    };
    // The head line uses the CSV names, not the window's titles. cell can be any callable that
    // maps a column to its text.
    addLine(LinkLogColumnName);
    forEachPassing(log, filter, [&addLine](const LinkLogEntry &entry) {
        addLine([&entry](LinkLogColumn column) { return LinkLogText(entry, column); });
    });
    return text.toUtf8();
}

QByteArray LinkLogFileData(const QString &path, const LinkLog &log, const LinkLogFilter &filter)
{
    // Example: log.CSV is saved as CSV, while log.txt or a name without an extension is saved as
    // aligned text.
    return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? LinkLogCsv(log, filter)
                                                                      : LinkLogAlignedText(log, filter);
}
