// The link's debug log category, krv836.link: how the board fills its replies, and transfers
// that had to read or write a block again. Off unless asked for, e.g. with
// QT_LOGGING_RULES="krv836.link.info=true".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLink)
