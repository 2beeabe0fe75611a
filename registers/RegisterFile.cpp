#include "registers/RegisterFile.h"

#include "registers/RegisterText.h"
#include "widgets/Eval836Utils.h"

namespace {

// A message quoting a line of the file, with what a terminal would act on instead of showing
// (control and format characters) escaped, "\x1b", "\u202e"; a line that is not UTF-8 has its
// bytes from 0x80 up escaped too, as the bytes they are.
QString printableMessage(const QString &message, bool utf8)
{
    QString text;
    for (const char32_t c : message.toUcs4()) {
        if (QChar::isPrint(c) && (utf8 || c < 0x80)) {
            text += QString::fromUcs4(&c, 1);
            continue;
        }
        if (c < 0x100)
            text += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else if (c < 0x10000)
            text += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            text += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
    }
    return text;
}

// The value as apply reads it: hex digits for a register of bit fields, else signed decimal.
QString valueText(const RegisterInfo &reg, uint32_t word)
{
    if (FieldMask(reg) != ~0u)
        return QStringLiteral("0x") + HexText(word, 1);
    return QString::number(int32_t(word));
}

// Why writing the value read would not set the register to it; empty when it would.
QString whyCommented(const RegisterInfo &reg, const QString &value)
{
    if (reg.address == Reg::STALL_VALUE)
        return QStringLiteral("read as STALL_VALUE, written as STALL_THRESH");
    if (reg.address == Reg::PID_ISUM)
        return QStringLiteral("cleared by any write");
    if (const QString why = WhyNotWritable(reg); !why.isEmpty())
        return QStringLiteral("read-only");
    const RegisterValue checked = ReadRegisterValue(reg, value);
    return checked.value ? QString() : checked.error;
}

} // namespace

RegisterFileContents ReadRegisterFile(const QByteArray &file)
{
    RegisterFileContents contents;
    const QList<QByteArray> lines = file.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A line that is not UTF-8 (a binary file, a Latin-1 comment) is read byte for byte: its
        // comment still ends it, and a message shows its bytes.
        const bool utf8 = QUtf8StringView(lines[i]).isValidUtf8();
        const QString decoded = utf8 ? QString::fromUtf8(lines[i]) : QString::fromLatin1(lines[i]);
        QStringView text = decoded;
        if (const qsizetype comment = text.indexOf(u'#'); comment >= 0)
            text = text.first(comment);
        text = text.trimmed(); // also a CR before the LF
        if (text.isEmpty())
            continue;
        const int line = int(i + 1);
        const RegisterAssignment assignment = ReadAssignment(text);
        if (assignment.reg)
            contents.writes.push_back({line, assignment.reg, assignment.value});
        else
            contents.errors << QStringLiteral("line %1: %2").arg(line).arg(printableMessage(assignment.error, utf8));
    }
    return contents;
}

QByteArray FormatRegisterDump(const std::vector<DumpedRegister> &registers, const QString &heading)
{
    QString text = QStringLiteral("# ") + heading + QLatin1Char('\n');
    for (const auto &[reg, word] : registers) {
        const QString value = valueText(*reg, word);
        const QString why = whyCommented(*reg, value);
        if (why.isEmpty())
            text += QStringLiteral("%1 = %2\n").arg(QString::fromLatin1(reg->name), value);
        else
            text += QStringLiteral("# %1 = %2  (%3)\n").arg(ReadName(*reg), value, why);
    }
    return text.toUtf8();
}
