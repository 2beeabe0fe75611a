#include "link/PortSelection.h"

#include "link/PortDiscovery.h"
#include "link/PortNames.h"

namespace {

QString portName(const QString &item)
{
    return ExtractField(item, QStringLiteral(" "), 1);
}

} // namespace

int KeptSelection(const QStringList &ports, const QString &selectedItem)
{
    const QString selected = portName(selectedItem);
    if (!selected.isEmpty())
        for (qsizetype i = 0; i < ports.size(); ++i)
            if (portName(ports[i]) == selected)
                return int(i);
    return PreselectedPort(ports);
}

int ReturnedItem(const QStringList &ports, const QString &lostItem)
{
    return lostItem.isEmpty() ? -1 : int(ports.indexOf(lostItem));
}
