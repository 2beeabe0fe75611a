#include "ctl/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

// A JSON value as text: the one element of a compact array, without its brackets.
QString valueText(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QString JsonObjectText(const JsonMembers &members)
{
    QStringList parts;
    for (const auto &[name, value] : members)
        parts << valueText(name) + QLatin1Char(':') + valueText(value);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString JsonArrayText(const QStringList &objects)
{
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}
