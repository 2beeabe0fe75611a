#include "ctl/WatchOutput.h"

#include "ctl/JsonText.h"
#include "registers/RegisterText.h"

#include <QStringList>

namespace {

const QString TimeColumn = QStringLiteral("time_ms");
constexpr int TableValueWidth = 12; // a signed 32-bit decimal and a blank

// Microseconds for scripts, a tenth of a millisecond for the eye.
QString timeText(double elapsedMs, int decimals)
{
    return QString::number(elapsedMs, 'f', decimals);
}

} // namespace

WatchOutput::WatchOutput(WatchFormat format, std::vector<const RegisterInfo *> registers)
    : m_format(format)
    , m_registers(std::move(registers))
{
    m_widths.push_back(int(TimeColumn.size()) + 2);
    for (const RegisterInfo *reg : m_registers)
        m_widths.push_back(std::max(int(ReadName(*reg).size()), TableValueWidth));
}

QString WatchOutput::header() const
{
    QStringList names;
    for (const RegisterInfo *reg : m_registers)
        names << ReadName(*reg);
    switch (m_format) {
    case WatchFormat::Json:
        return {};
    case WatchFormat::Csv:
        return (QStringList{TimeColumn} + names).join(QLatin1Char(','));
    case WatchFormat::Table:
        break;
    }
    QString text = TimeColumn.rightJustified(m_widths[0]);
    for (qsizetype i = 0; i < names.size(); ++i)
        text += QLatin1Char(' ') + names[i].rightJustified(m_widths[size_t(i) + 1]);
    return text;
}

QString WatchOutput::line(double elapsedMs, const std::vector<uint32_t> &words) const
{
    switch (m_format) {
    case WatchFormat::Json: {
        JsonMembers members{{TimeColumn, timeText(elapsedMs, 3).toDouble()}};
        for (size_t i = 0; i < m_registers.size(); ++i)
            members.emplace_back(ReadName(*m_registers[i]), qint64(RegisterNumber(*m_registers[i], words[i])));
        return JsonObjectText(members);
    }
    case WatchFormat::Csv: {
        QStringList fields{timeText(elapsedMs, 3)};
        for (size_t i = 0; i < m_registers.size(); ++i)
            fields << QString::number(RegisterNumber(*m_registers[i], words[i]));
        return fields.join(QLatin1Char(','));
    }
    case WatchFormat::Table:
        break;
    }
    QString text = timeText(elapsedMs, 1).rightJustified(m_widths[0]);
    for (size_t i = 0; i < m_registers.size(); ++i)
        text += QLatin1Char(' ') + RegisterValueText(*m_registers[i], words[i]).rightJustified(m_widths[i + 1]);
    return text;
}
