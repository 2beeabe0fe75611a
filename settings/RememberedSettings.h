// What the program remembers between runs: the last port opened, the folder of the last RAM
// file, the waveform calculator's fields, the main window's position, whether a board that
// comes back is reopened without asking, the scope's channels and capture, and the link log's
// filters. Kept in a QSettings store (the platform's usual place
// for the program; tests hand in a file of their own). A value that cannot be read is the
// default, silently; a value is written only when it differs from what is stored.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QSettings;

// The program's settings store, one for the window and krv836ctl: on Linux
// ~/.config/krv836/krv836-eval.conf.
inline constexpr const char *SettingsOrganisation = "krv836";
inline constexpr const char *SettingsApplication = "krv836-eval";

// Sees that the store reads regular files only. A file of it that is something else (a FIFO
// would hold the first read for ever, a device never end it) is passed by for this run with the
// rest of its scope, the user's or the system's: their settings are the defaults, and nothing is
// written there. Returns a line for stderr naming each such file. Call it before the first
// QSettings of the store is made.
QStringList PassByIrregularSettingsFiles();

// The calculator's fields as texts, the way the fields show them.
struct CalculatorFields {
    std::array<bool, 3> cosine{};
    std::array<QString, 3> amplitude;
    std::array<QString, 3> frequency;
    bool autoscale = true;
    QString scale;
    QString offset;
    QString expression;

    bool operator==(const CalculatorFields &) const = default;
};

// A scope channel as remembered: the register's name as read, and each part that could be read
// (none: the channel's default).
struct ScopeChannelSetting {
    QString name;
    std::optional<bool> shown;
    std::optional<uint32_t> rgb; // 0xRRGGBB
    std::optional<double> scale; // a finite number other than 0
    std::optional<bool> rightAxis;

    bool operator==(const ScopeChannelSetting &) const = default;
};

struct ScopeSettings {
    std::vector<ScopeChannelSetting> channels; // in the channel list's order; none: the defaults
    std::optional<double> captureSeconds;      // a finite number; the scope judges its range
    std::optional<double> stepBandPercent;     // likewise

    bool operator==(const ScopeSettings &) const = default;
};

struct LinkLogSettings {
    bool hidePoll = false;
    QString registerName; // the one register shown; empty: all

    bool operator==(const LinkLogSettings &) const = default;
};

class RememberedSettings {
public:
    explicit RememberedSettings(QSettings &settings);

    QString lastPort() const; // the port name, as the list names it; empty: none
    void setLastPort(const QString &port);
    QString ramFolder() const;
    void setRamFolder(const QString &folder);
    std::optional<QPoint> windowPosition() const;
    void setWindowPosition(QPoint position);
    bool reopenWithoutAsking() const;
    void setReopenWithoutAsking(bool reopen);
    // None until the calculator's fields were stored once; a field whose text is not a number
    // comes back empty, for the field's default.
    std::optional<CalculatorFields> calculator() const;
    void setCalculator(const CalculatorFields &fields);
    // The scope's channels, as "scope/channel1" = "X_ACTUAL, shown, #1f77b4, 1, left" and on, and
    // its capture; what was never stored is none.
    ScopeSettings scope() const;
    // A channel's part that is none is written as its default (hidden, black, 1, left).
    void setScope(const ScopeSettings &scope);
    LinkLogSettings linkLog() const;
    void setLinkLog(const LinkLogSettings &log);

private:
    void store(const QString &key, const QString &value);
    QString text(const QString &key) const;

    QSettings &m_settings;
};
