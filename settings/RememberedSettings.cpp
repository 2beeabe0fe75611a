/*
 * Keeps the program's remembered values in a QSettings handed in, each as a text under its own
 * key. Each reader turns a text back into a value with small parsers that give none for anything
 * they do not recognise, and the caller's default fills in. Each writer goes through store, which
 * skips the write when the key already holds the same text. PassByIrregularSettingsFiles runs
 * before any QSettings is made and, on Unix, points a scope's settings path at /dev/null when one
 * of its files is not a regular file.
 */
#include "settings/RememberedSettings.h"

#include "files/FileKind.h"
#include "text/FloatSpinText.h"
#include "text/IntegerText.h"

#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>
#include <limits>

namespace {

// A key with a slash falls in a QSettings group. CalculatorKey is a prefix that a field's name and
// number follow. ScopeChannelKey takes the channel's number, from 1, in %1.
const QString LastPortKey = QStringLiteral("connection/lastPort");
const QString ReopenKey = QStringLiteral("connection/reopenWithoutAsking");
const QString RamFolderKey = QStringLiteral("ram/folder");
const QString PositionKey = QStringLiteral("window/position");
const QString CalculatorKey = QStringLiteral("calculator/");
const QString ScopeChannelKey = QStringLiteral("scope/channel%1");
const QString CaptureSecondsKey = QStringLiteral("scope/captureSeconds");
const QString StepBandKey = QStringLiteral("scope/stepBand");
const QString HidePollKey = QStringLiteral("linkLog/hidePoll");
const QString LogRegisterKey = QStringLiteral("linkLog/register");
// More channels than registers are none the scope could have stored.
constexpr int MostScopeChannels = 256;

// Settings are kept as texts, so that what a user edits in the file reads the same way.
QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<bool> readFlag(const QString &text)
{
    // The match is exact and case-sensitive, so "1", "True" or " true" read as none, and the
    // caller's default applies.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are allowed. Infinite or not-a-number results read as none, just as text
    // that is no number does.
    const double number = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

QString shortestText(double number)
{
    // Gives the fewest digits that read back as the same double: 0.1 is written "0.1", not
    // "0.10000000000000001".
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

std::optional<bool> readChoice(const QString &text, const char *yes, const char *no)
{
    if (text == QLatin1String(yes))
        return true;
    if (text == QLatin1String(no))
        return false;
    return std::nullopt;
}

std::optional<uint32_t> readColour(const QString &text)
{
    // Only "#" and six hex digits pass: "#1f77b4" gives 0x1f77b4, while "#fff" or "1f77b4" read as
    // none.
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#')))
        return std::nullopt;
    bool ok = false;
    const uint32_t rgb = text.mid(1).toUInt(&ok, 16);
    return ok ? std::optional<uint32_t>(rgb) : std::nullopt;
}

// "X_ACTUAL, shown, #1f77b4, 1, left"; a part that is missing or unreadable is none.
std::optional<ScopeChannelSetting> readChannel(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // A part past the end is empty, so "X_ACTUAL" alone still reads as a channel with all its
    // other parts none.
    const auto part = [&parts](int i) { return i < parts.size() ? parts[i].trimmed() : QString(); };
    if (part(0).isEmpty())
        return std::nullopt;
    ScopeChannelSetting channel;
    channel.name = part(0);
    channel.shown = readChoice(part(1), "shown", "hidden");
    channel.rgb = readColour(part(2));
    // A scale of 0 is dropped like an unreadable one, so a stored scale is always a finite number
    // other than 0.
    if (const std::optional<double> scale = readNumber(part(3)); scale && *scale != 0)
        channel.scale = scale;
    channel.rightAxis = readChoice(part(4), "right", "left");
    return channel;
}

QString channelText(const ScopeChannelSetting &channel)
{
    // The colour is padded to six hex digits: 0xff is written "#0000ff". A part that is none is
    // written as hidden, #000000, 1 or left.
    return QStringLiteral("%1, %2, #%3, %4, %5")
        .arg(channel.name, channel.shown.value_or(false) ? QStringLiteral("shown") : QStringLiteral("hidden"))
        .arg(channel.rgb.value_or(0), 6, 16, QLatin1Char('0'))
        .arg(shortestText(channel.scale.value_or(1)),
             channel.rightAxis.value_or(false) ? QStringLiteral("right") : QStringLiteral("left"));
}

// A field's text when it reads as a number, else empty.
QString numberText(const QString &text)
{
    // The text is kept as written, not reformatted, so the field shows what was saved.
    return FloatSpinNumber(text) ? text : QString();
}

} // namespace

QStringList PassByIrregularSettingsFiles()
{
    // On other platforms no file is checked and the list stays empty.
    QStringList lines;
#ifdef Q_OS_UNIX
    // The files QSettings reads for the program, in its order: in the user's folder, then in
    // each of the system's, the program's file and the organisation's.
    const QString programFile = QStringLiteral("/%1/%2.conf").arg(QLatin1String(SettingsOrganisation),
                                                                 QLatin1String(SettingsApplication));
    const QString organisationFile = QStringLiteral("/%1.conf").arg(QLatin1String(SettingsOrganisation));
    // Index 0 is taken as the user's folder, the one the store writes to; the folders after it are
    // the system's.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const bool user = i == 0;
        QStringList files{folders[i] + programFile, folders[i] + organisationFile};
        if (user) // the user's file is written under a lock file, which a write reads first
            files << folders[i] + programFile + QStringLiteral(".lock");
        for (const QString &file : files) {
            const FileKind kind = KindOfFile(file);
            // A file that is missing or regular is left alone; any other kind gets a line and
            // redirects its scope.
            if (kind == FileKind::Missing || kind == FileKind::Regular)
                continue;
            lines << QStringLiteral("the settings file %1 is %2, not a regular file: it is ignored").arg(file, FileKindText(kind));
            // /dev/null is no folder: nothing is found under it, and nothing can be made there.
            const QSettings::Scope scope = user ? QSettings::UserScope : QSettings::SystemScope;
            // Both formats are redirected, so the scope is passed by whichever format the store
            // uses. Since the whole scope moves, the scope's other file is passed by as well. Only
            // QSettings objects made afterwards see the new path.
            QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral("/dev/null"));
            QSettings::setPath(QSettings::IniFormat, scope, QStringLiteral("/dev/null"));
        }
    }
#endif
    return lines;
}

RememberedSettings::RememberedSettings(QSettings &settings)
    : m_settings(settings)
{
}

QString RememberedSettings::text(const QString &key) const
{
    const QVariant value = m_settings.value(key);
    // A stored value that cannot become text reads as empty, and each reader treats empty as
    // unreadable.
    return value.canConvert<QString>() ? value.toString() : QString();
}

void RememberedSettings::store(const QString &key, const QString &value)
{
    // The contains check lets an empty value still be written to a missing key, because text() of
    // a missing key is also empty.
    if (m_settings.contains(key) && text(key) == value)
        return;
    m_settings.setValue(key, value);
}

QString RememberedSettings::lastPort() const
{
    return text(LastPortKey);
}

void RememberedSettings::setLastPort(const QString &port)
{
    store(LastPortKey, port);
}

QString RememberedSettings::ramFolder() const
{
    return text(RamFolderKey);
}

void RememberedSettings::setRamFolder(const QString &folder)
{
    // An empty folder is not stored, so the last real folder is kept.
    if (!folder.isEmpty())
        store(RamFolderKey, folder);
}

std::optional<QPoint> RememberedSettings::windowPosition() const
{
    const QStringList parts = text(PositionKey).split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    // Far is 1,048,576. "12, -30" gives (12, -30); "12", "1,2,3" or a coordinate past Far either
    // way reads as none.
    constexpr int64_t Far = 1 << 20; // beyond any desktop
    const std::optional<int64_t> x = ReadInteger(QStringView(parts[0]).trimmed(), -Far, Far);
    const std::optional<int64_t> y = ReadInteger(QStringView(parts[1]).trimmed(), -Far, Far);
    if (!x || !y)
        return std::nullopt;
    return QPoint(int(*x), int(*y));
}

void RememberedSettings::setWindowPosition(QPoint position)
{
    store(PositionKey, QStringLiteral("%1,%2").arg(position.x()).arg(position.y()));
}

bool RememberedSettings::reopenWithoutAsking() const
{
    // A missing or unreadable flag means the program asks.
    return readFlag(text(ReopenKey)).value_or(false);
}

void RememberedSettings::setReopenWithoutAsking(bool reopen)
{
    store(ReopenKey, flag(reopen));
}

std::optional<CalculatorFields> RememberedSettings::calculator() const
{
    // The expression's key marks that the fields were stored once. The other keys are still read
    // one by one, and any that are missing come back empty.
    if (!m_settings.contains(CalculatorKey + QStringLiteral("expression")))
        return std::nullopt;
    CalculatorFields fields;
    for (int k = 0; k < 3; ++k) {
        const QString n = QString::number(k + 1);
        // Any text other than "cos", including none, means sine.
        fields.cosine[size_t(k)] = text(CalculatorKey + QStringLiteral("kind") + n) == QLatin1String("cos");
        fields.amplitude[size_t(k)] = numberText(text(CalculatorKey + QStringLiteral("a") + n));
        fields.frequency[size_t(k)] = numberText(text(CalculatorKey + QStringLiteral("f") + n));
    }
    fields.autoscale = readFlag(text(CalculatorKey + QStringLiteral("autoscale"))).value_or(true);
    fields.scale = numberText(text(CalculatorKey + QStringLiteral("scale")));
    const QString offset = text(CalculatorKey + QStringLiteral("offset"));
    constexpr int64_t Lowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t Highest = std::numeric_limits<int32_t>::max();
    // The offset must be an integer in int32 range: "-5" is kept, while "2.5" or "3000000000"
    // comes back empty. A kept offset keeps its text as written.
    fields.offset = ReadInteger(QStringView(offset).trimmed(), Lowest, Highest) ? offset : QString();
    fields.expression = text(CalculatorKey + QStringLiteral("expression"));
    return fields;
}

void RememberedSettings::setCalculator(const CalculatorFields &fields)
{
    for (int k = 0; k < 3; ++k) {
        const QString n = QString::number(k + 1);
        store(CalculatorKey + QStringLiteral("kind") + n, fields.cosine[size_t(k)] ? QStringLiteral("cos") : QStringLiteral("sin"));
        store(CalculatorKey + QStringLiteral("a") + n, fields.amplitude[size_t(k)]);
        store(CalculatorKey + QStringLiteral("f") + n, fields.frequency[size_t(k)]);
    }
    store(CalculatorKey + QStringLiteral("autoscale"), flag(fields.autoscale));
    store(CalculatorKey + QStringLiteral("scale"), fields.scale);
    store(CalculatorKey + QStringLiteral("offset"), fields.offset);
    store(CalculatorKey + QStringLiteral("expression"), fields.expression);
}

ScopeSettings RememberedSettings::scope() const
{
    ScopeSettings scope;
    // Channels are read from channel1 up, stopping at the first number that is missing or after
    // 256. If channel1 and channel3 are stored, only channel1 is read. An entry that is present
    // but has no name is skipped, and later ones still read.
    for (int k = 1; k <= MostScopeChannels && m_settings.contains(ScopeChannelKey.arg(k)); ++k)
        if (const std::optional<ScopeChannelSetting> channel = readChannel(text(ScopeChannelKey.arg(k))))
            scope.channels.push_back(*channel);
    scope.captureSeconds = readNumber(text(CaptureSecondsKey));
    scope.stepBandPercent = readNumber(text(StepBandKey));
    return scope;
}

void RememberedSettings::setScope(const ScopeSettings &scope)
{
    // The channel at index k is stored under number k+1.
    for (size_t k = 0; k < scope.channels.size(); ++k)
        store(ScopeChannelKey.arg(k + 1), channelText(scope.channels[k]));
    // A capture value or step band that is none leaves whatever is stored.
    if (scope.captureSeconds)
        store(CaptureSecondsKey, shortestText(*scope.captureSeconds));
    if (scope.stepBandPercent)
        store(StepBandKey, shortestText(*scope.stepBandPercent));
}

LinkLogSettings RememberedSettings::linkLog() const
{
    // A missing flag shows poll telegrams. The register name is trimmed, and empty means all.
    return {readFlag(text(HidePollKey)).value_or(false), text(LogRegisterKey).trimmed()};
}

void RememberedSettings::setLinkLog(const LinkLogSettings &log)
{
    store(HidePollKey, flag(log.hidePoll));
    store(LogRegisterKey, log.registerName);
}
