/*
 * Sets QT_NO_GLIB to 1 only when it is unset, keeping any value already there.
 */
#include "link/EventDispatcher.h"

#include <QByteArray>
#include <QtGlobal>

void ChooseEventDispatcher()
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
}
