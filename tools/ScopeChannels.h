// The scope's channels: each a readable register with its name as read, whether its graph is
// shown, its colour, the factor its numbers are scaled by on the chart and the value axis it is
// drawn against. The default set is what the status poll reads as plain numbers, X_ACTUAL and
// V_ACTUAL shown, V_ACTUAL on the right axis (a velocity is a thousand to a million times smaller
// than a position). Also the rules for a typed scale factor and the cursor read-out's text.
#pragma once

#include "settings/RememberedSettings.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

struct ScopeChannel {
    uint8_t address = 0;
    QString name;
    bool shown = false;
    uint32_t rgb = 0; // 0xRRGGBB
    double scale = 1; // the chart shows the register's number times this
    bool rightAxis = false;
};

// The colour the channel at index gets, from a palette that repeats after a dozen.
uint32_t ChannelColour(int index);

class ScopeChannels {
public:
    // The status poll's registers in its cycle that it shows as decimal numbers, in cycle order.
    ScopeChannels();
    // The channels remembered, in their order, each part that is none at its default; channels
    // of registers that are not (or no longer) readable are left out, and default channels not
    // remembered follow at the end.
    explicit ScopeChannels(const std::vector<ScopeChannelSetting> &remembered);

    int count() const { return int(m_channels.size()); }
    const ScopeChannel &at(int index) const { return m_channels[size_t(index)]; }
    // The channel of the register at address, or -1.
    int indexOf(uint8_t address) const;

    void setShown(int index, bool shown) { m_channels[size_t(index)].shown = shown; }
    void setColour(int index, uint32_t rgb) { m_channels[size_t(index)].rgb = rgb; }
    void setScale(int index, double scale) { m_channels[size_t(index)].scale = scale; }
    void setRightAxis(int index, bool right) { m_channels[size_t(index)].rightAxis = right; }

    // Adds the register named by text (a name in any letter case, or an address) as a shown
    // channel at the end. Returns why it cannot be added, or nothing when it was.
    QString add(QStringView text);
    // The names of the readable registers that are not channels yet, in address order.
    QStringList addableNames() const;

    // The shown channels' addresses, in channel order.
    std::vector<uint8_t> shownAddresses() const;
    // Every channel with all its parts, for the settings.
    std::vector<ScopeChannelSetting> settings() const;

private:
    std::vector<ScopeChannel> m_channels;
};

// A scale factor as typed: a finite number other than 0, with "." as the decimal point.
std::optional<double> ReadScaleFactor(QStringView text);
// A scale factor as the channel list shows it: the shortest text that reads back as it.
QString ScaleFactorText(double scale);

// The cursor read-out: the time in seconds and each named channel's number at that time ("–"
// for a channel with no sample yet).
struct ReadoutValue {
    QString name;
    std::optional<int64_t> value;
};
QString CursorReadout(double timeMs, const std::vector<ReadoutValue> &values);
