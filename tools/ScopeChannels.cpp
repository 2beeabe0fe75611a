/*
 * Builds the scope's channel list from the status poll's table or from remembered settings. The
 * remembered constructor and add both check indexOf before taking a register, so an address never
 * appears twice, and addableNames skips addresses already present. A channel's colour comes from
 * the palette by its position when it is created, and settings() writes back every part so the
 * remembered constructor can restore the same list.
 */
#include "tools/ScopeChannels.h"

#include "registers/RegisterText.h"
#include "registers/StatusPoll.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// Distinct on the chart's white background, strongest first.
constexpr std::array<uint32_t, 12> kPalette{0x1F77B4, 0xD62728, 0x2CA02C, 0xFF7F0E, 0x9467BD, 0x8C564B,
                                            0xE377C2, 0x7F7F7F, 0xBCBD22, 0x17BECF, 0x000080, 0x800000};

// A register that the poll shows as a plain number, not as bits, LEDs or texts.
bool isPolledNumber(const PollEntry &entry)
{
    // An entry with a negative Group or any decoder is not a plain number, and neither is a
    // register with binary digits or named bits.
    if (entry.Group < 0 || entry.Decoder != PollDecoder::None)
        return false;
    const RegisterInfo &reg = RegisterAt(entry.Address);
    return reg.binaryDigits == 0 && reg.bits.empty();
}

} // namespace

uint32_t ChannelColour(int index)
{
    // The index wraps: index 12 gets the first colour again, 13 the second.
    return kPalette[size_t(index) % kPalette.size()];
}

ScopeChannels::ScopeChannels()
{
    for (const PollEntry &entry : PollTable()) {
        if (!isPolledNumber(entry))
            continue;
        // Only X_ACTUAL and V_ACTUAL start shown, and only V_ACTUAL on the right axis; the rest
        // start hidden at scale 1.
        const bool shown = entry.Address == Reg::X_ACTUAL || entry.Address == Reg::V_ACTUAL;
        const bool right = entry.Address == Reg::V_ACTUAL;
        m_channels.push_back(
            {entry.Address, ReadName(RegisterAt(entry.Address)), shown, ChannelColour(count()), 1, right});
    }
}

ScopeChannels::ScopeChannels(const std::vector<ScopeChannelSetting> &remembered)
    : ScopeChannels()
{
    // Reuses the default constructor for the default set, then moves it out so m_channels can be
    // rebuilt in remembered order.
    std::vector<ScopeChannel> defaults = std::exchange(m_channels, {});
    for (const ScopeChannelSetting &setting : remembered) {
        const RegisterInfo *reg = FindRegister(setting.name);
        // Unknown or unreadable names are dropped, and so is a repeat of an address already taken,
        // so a register remembered twice keeps only its first setting.
        if (!reg || !WhyNotReadable(*reg).isEmpty() || indexOf(reg->address) >= 0)
            continue;
        const auto byDefault = std::find_if(defaults.begin(), defaults.end(),
                                            [reg](const ScopeChannel &c) { return c.address == reg->address; });
        const ScopeChannel added{reg->address, ReadName(*reg), true, ChannelColour(count()), 1, false};
        // A remembered default channel starts from its default parts, so V_ACTUAL stays on the
        // right axis unless the setting says otherwise; any other register starts shown on the
        // left axis.
        ScopeChannel channel = byDefault != defaults.end() ? *byDefault : added;
        // Each part the setting lacks falls back to that starting value.
        channel.shown = setting.shown.value_or(channel.shown);
        channel.rgb = setting.rgb.value_or(channel.rgb);
        channel.scale = setting.scale.value_or(channel.scale);
        channel.rightAxis = setting.rightAxis.value_or(channel.rightAxis);
        m_channels.push_back(channel);
    }
    // Defaults not remembered follow in poll order and keep the colours they got in the default
    // list.
    for (const ScopeChannel &channel : defaults)
        if (indexOf(channel.address) < 0)
            m_channels.push_back(channel);
}

int ScopeChannels::indexOf(uint8_t address) const
{
    for (int i = 0; i < count(); ++i)
        if (m_channels[size_t(i)].address == address)
            return i;
    return -1;
}

QString ScopeChannels::add(QStringView text)
{
    // The checks run in order (unknown, unreadable, already present), and the first that applies
    // is the reason returned.
    const RegisterInfo *reg = FindRegister(text.trimmed());
    if (!reg)
        return QStringLiteral("%1 is no register").arg(text.trimmed());
    if (const QString why = WhyNotReadable(*reg); !why.isEmpty())
        return why;
    if (indexOf(reg->address) >= 0)
        return QStringLiteral("%1 is already a channel").arg(ReadName(*reg));
    // A new channel is shown at scale 1 on the left axis, coloured by its new position.
    m_channels.push_back({reg->address, ReadName(*reg), true, ChannelColour(count()), 1, false});
    return {};
}

QStringList ScopeChannels::addableNames() const
{
    QStringList names;
    for (const RegisterInfo &reg : Registers()) {
        // STALL_THRESH and STALL_VALUE share an address and are read as STALL_VALUE.
        if (WhyNotReadable(reg).isEmpty() && indexOf(reg.address) < 0 && !names.contains(ReadName(reg)))
            names << ReadName(reg);
    }
    return names;
}

std::vector<uint8_t> ScopeChannels::shownAddresses() const
{
    std::vector<uint8_t> addresses;
    for (const ScopeChannel &channel : m_channels)
        if (channel.shown)
            addresses.push_back(channel.address);
    return addresses;
}

std::vector<ScopeChannelSetting> ScopeChannels::settings() const
{
    std::vector<ScopeChannelSetting> settings;
    // Hidden channels are recorded too, so their order and parts survive a restart.
    for (const ScopeChannel &channel : m_channels)
        settings.push_back({channel.name, channel.shown, channel.rgb, channel.scale, channel.rightAxis});
    return settings;
}

std::optional<double> ReadScaleFactor(QStringView text)
{
    bool ok = false;
    const double scale = text.trimmed().toDouble(&ok);
    // Rejects unparsed text, infinities, NaN and 0: "0.5" gives 0.5, while "0" and "abc" give
    // none.
    if (!ok || !std::isfinite(scale) || scale == 0)
        return std::nullopt;
    return scale;
}

QString ScaleFactorText(double scale)
{
    // Uses the shortest text that reads back as the same double, so 2 shows as "2" and 0.1 as
    // "0.1".
    return QString::number(scale, 'g', QLocale::FloatingPointShortest);
}

QString CursorReadout(double timeMs, const std::vector<ReadoutValue> &values)
{
    // The time is shown in seconds with three decimals (1500 ms gives "t = 1.500 s"); a channel
    // with no value shows an en dash.
    QString text = QStringLiteral("t = %1 s").arg(QString::number(timeMs / 1000, 'f', 3));
    for (const ReadoutValue &value : values)
        text += QStringLiteral("   %1 = %2").arg(value.name, value.value ? QString::number(*value.value)
                                                                         : QStringLiteral("\u2013"));
    return text;
}
