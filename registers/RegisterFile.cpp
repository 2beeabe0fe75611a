#include "registers/RegisterFile.h"

#include "registers/MotionRegisters.h"
#include "registers/RegisterText.h"
#include "text/Eval836Utils.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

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

// Why writing the value read would not set the register to it; empty when it would.
QString whyCommented(const RegisterInfo &reg, const QString &value)
{
    if (reg.address == Reg::STALL_VALUE)
        return QStringLiteral("read as STALL_VALUE, written as STALL_THRESH");
    if (reg.address == Reg::PID_ISUM)
        return QStringLiteral("cleared by any write");
    if (const QString why = WhyNotWritable(reg); !why.isEmpty())
        return QStringLiteral("read-only");
    if (IsMotionRegister(reg))
        return QStringLiteral("moves the motor: ") + MotionReason(reg);
    const RegisterValue checked = ReadRegisterValue(reg, value);
    return checked.value ? QString() : checked.error;
}

// A comment that holds a register as a dump comments it out: "NAME = VALUE", then the reason
// after a "#" (or in parentheses).
std::optional<RegisterFileComment> commentedRegister(int line, QStringView comment)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*([A-Za-z][A-Za-z0-9_]*)\\s*=\\s*([^#(]*[^#(\\s])\\s*(?:#\\s*(.*?)|\\(\\s*(.*?)\\))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(comment);
    if (!match.hasMatch())
        return std::nullopt;
    const RegisterInfo *reg = FindRegister(match.capturedView(1));
    if (!reg)
        return std::nullopt;
    const QString reason = match.hasCaptured(3) ? match.captured(3) : match.captured(4);
    return RegisterFileComment{line, reg, match.captured(2), reason};
}

} // namespace

QString RegisterFileValueText(const RegisterInfo &reg, uint32_t word)
{
    if (FieldMask(reg) != ~0u)
        return QStringLiteral("0x") + HexText(word, 1);
    return QString::number(int32_t(word));
}

std::vector<const RegisterInfo *> DumpRegisters()
{
    std::vector<const RegisterInfo *> registers;
    for (const RegisterInfo &reg : Registers())
        if (WhyNotReadable(reg).isEmpty())
            registers.push_back(&reg);
    return registers;
}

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
        const int line = int(i + 1);
        if (const qsizetype comment = text.indexOf(u'#'); comment >= 0) {
            if (text.first(comment).trimmed().isEmpty())
                if (const auto commented = commentedRegister(line, text.sliced(comment + 1)))
                    contents.commented.push_back(*commented);
            text = text.first(comment);
        }
        text = text.trimmed(); // also a CR before the LF
        if (text.isEmpty())
            continue;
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
    if (std::any_of(registers.begin(), registers.end(), [](const DumpedRegister &r) { return IsMotionRegister(*r.reg); }))
        text += QStringLiteral("# Registers that move the motor stand in comments. Uncommented, they are written only where\n"
                               "# motion is allowed (krv836ctl apply --allow-motion, \"Allow motion\" in the profile window),\n"
                               "# after all the others.\n");
    for (const auto &[reg, word] : registers) {
        const QString value = RegisterFileValueText(*reg, word);
        const QString why = whyCommented(*reg, value);
        if (why.isEmpty())
            text += QStringLiteral("%1 = %2\n").arg(QString::fromLatin1(reg->name), value);
        else
            text += QStringLiteral("# %1 = %2  # %3\n").arg(ReadName(*reg), value, why);
    }
    return text.toUtf8();
}
