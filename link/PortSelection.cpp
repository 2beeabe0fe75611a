#include "link/PortSelection.h"

#include "link/PortDiscovery.h"
#include "link/PortNames.h"

int KeptSelection(const QStringList &ports, const QString &selectedItem)
{
    const QString selected = PortOfListedItem(selectedItem);
    if (!selected.isEmpty())
        for (qsizetype i = 0; i < ports.size(); ++i)
            if (PortOfListedItem(ports[i]) == selected)
                return int(i);
    return PreselectedPort(ports);
}

int ReturnedItem(const QStringList &ports, const QString &lostItem)
{
    return lostItem.isEmpty() ? -1 : int(ports.indexOf(lostItem));
}
