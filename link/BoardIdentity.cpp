#include "link/BoardIdentity.h"

#include "link/BoardUsbIds.h"

#include "settings/RememberedSettings.h"

#include <QSettings>
#include <QStringList>
#include <optional>

namespace {

// Four hex digits in either letter case, blanks around them ignored; nothing else ("0x1209",
// "209", "12G9" are no IDs).
std::optional<uint16_t> parseId(const QString &text)
{
    const QString digits = text.trimmed();
    if (digits.size() != 4)
        return std::nullopt;
    uint16_t id = 0;
    for (const QChar c : digits) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return std::nullopt;
        id = uint16_t(id * 16 + digit);
    }
    return id;
}

// QSettings reads an unquoted "8360,8361" of an INI file as a list, a quoted one as one text.
QStringList listItems(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    return value.toString().split(QLatin1Char(','));
}

} // namespace

BoardIdentity DefaultBoardIdentity()
{
    return {DefaultBoardVendorId, QList<uint16_t>(DefaultBoardProductIds.begin(), DefaultBoardProductIds.end())};
}

BoardIdentity ReadBoardIdentity(const QSettings &settings)
{
    BoardIdentity identity = DefaultBoardIdentity();
    if (const auto vendor = parseId(settings.value(QStringLiteral("board/usbVendorId")).toString()))
        identity.vendorId = *vendor;

    QList<uint16_t> products;
    for (const QString &item : listItems(settings.value(QStringLiteral("board/usbProductIds")))) {
        const auto product = parseId(item);
        if (!product)
            return identity;
        products << *product;
    }
    identity.productIds = products;
    return identity;
}

BoardIdentity BoardIdentityInForce()
{
    const QSettings settings(QString::fromLatin1(SettingsOrganisation), QString::fromLatin1(SettingsApplication));
    return ReadBoardIdentity(settings);
}
