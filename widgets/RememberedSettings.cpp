#include "widgets/RememberedSettings.h"

#include "files/FileKind.h"
#include "widgets/FloatSpinText.h"
#include "widgets/IntegerText.h"

#include <QSettings>
#include <QStandardPaths>
#include <limits>

namespace {

const QString LastPortKey = QStringLiteral("connection/lastPort");
const QString ReopenKey = QStringLiteral("connection/reopenWithoutAsking");
const QString RamFolderKey = QStringLiteral("ram/folder");
const QString PositionKey = QStringLiteral("window/position");
const QString CalculatorKey = QStringLiteral("calculator/");

// Settings are kept as texts, so that what a user edits in the file reads the same way.
QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<bool> readFlag(const QString &text)
{
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// A field's text when it reads as a number, else empty.
QString numberText(const QString &text)
{
    return FloatSpinNumber(text) ? text : QString();
}

} // namespace

QStringList PassByIrregularSettingsFiles()
{
    QStringList lines;
#ifdef Q_OS_UNIX
    // The files QSettings reads for the program, in its order: in the user's folder, then in
    // each of the system's, the program's file and the organisation's.
    const QString programFile = QStringLiteral("/%1/%2.conf").arg(QLatin1String(SettingsOrganisation),
                                                                 QLatin1String(SettingsApplication));
    const QString organisationFile = QStringLiteral("/%1.conf").arg(QLatin1String(SettingsOrganisation));
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const bool user = i == 0;
        QStringList files{folders[i] + programFile, folders[i] + organisationFile};
        if (user) // the user's file is written under a lock file, which a write reads first
            files << folders[i] + programFile + QStringLiteral(".lock");
        for (const QString &file : files) {
            const FileKind kind = KindOfFile(file);
            if (kind == FileKind::Missing || kind == FileKind::Regular)
                continue;
            lines << QStringLiteral("the settings file %1 is %2, not a regular file: it is ignored").arg(file, FileKindText(kind));
            // /dev/null is no folder: nothing is found under it, and nothing can be made there.
            const QSettings::Scope scope = user ? QSettings::UserScope : QSettings::SystemScope;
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
    return value.canConvert<QString>() ? value.toString() : QString();
}

void RememberedSettings::store(const QString &key, const QString &value)
{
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
    if (!folder.isEmpty())
        store(RamFolderKey, folder);
}

std::optional<QPoint> RememberedSettings::windowPosition() const
{
    const QStringList parts = text(PositionKey).split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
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
    return readFlag(text(ReopenKey)).value_or(false);
}

void RememberedSettings::setReopenWithoutAsking(bool reopen)
{
    store(ReopenKey, flag(reopen));
}

std::optional<CalculatorFields> RememberedSettings::calculator() const
{
    if (!m_settings.contains(CalculatorKey + QStringLiteral("expression")))
        return std::nullopt;
    CalculatorFields fields;
    for (int k = 0; k < 3; ++k) {
        const QString n = QString::number(k + 1);
        fields.cosine[size_t(k)] = text(CalculatorKey + QStringLiteral("kind") + n) == QLatin1String("cos");
        fields.amplitude[size_t(k)] = numberText(text(CalculatorKey + QStringLiteral("a") + n));
        fields.frequency[size_t(k)] = numberText(text(CalculatorKey + QStringLiteral("f") + n));
    }
    fields.autoscale = readFlag(text(CalculatorKey + QStringLiteral("autoscale"))).value_or(true);
    fields.scale = numberText(text(CalculatorKey + QStringLiteral("scale")));
    const QString offset = text(CalculatorKey + QStringLiteral("offset"));
    constexpr int64_t Lowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t Highest = std::numeric_limits<int32_t>::max();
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
