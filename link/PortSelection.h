// Which item of a fresh port list to select: the port selected before, where it is still
// listed; and the item of a board that was lost and has come back.
#pragma once

#include <QStringList>

// The item naming the same port as selectedItem (the text before the first blank), or the
// list's preselected item when that port is gone; -1 for an empty list.
int KeptSelection(const QStringList &ports, const QString &selectedItem);

// The index of lostItem in ports when it is listed again (the same port with the same label),
// else -1.
int ReturnedItem(const QStringList &ports, const QString &lostItem);
