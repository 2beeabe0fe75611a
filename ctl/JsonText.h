// JSON objects whose members keep the order given, as a script reading krv836ctl's output sees
// the registers it asked for in the order it asked (QJsonObject sorts its keys).
#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

using JsonMembers = std::vector<std::pair<QString, QJsonValue>>;

// The members as one compact JSON object, in their order.
QString JsonObjectText(const JsonMembers &members);
// Objects as one compact JSON array.
QString JsonArrayText(const QStringList &objects);
