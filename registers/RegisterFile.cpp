#include "registers/RegisterFile.h"

#include "registers/RegisterText.h"
#include "widgets/Eval836Utils.h"

RegisterFileContents ReadRegisterFile(const QByteArray &file)
{
    RegisterFileContents contents;
    const QStringList lines = QString::fromUtf8(file).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView text = lines[i];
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
            contents.errors << QStringLiteral("line %1: %2").arg(line).arg(assignment.error);
    }
    return contents;
}

namespace {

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
