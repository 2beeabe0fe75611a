// krv836ctl: the evaluation board from the command line, for scripts and bench tests. It needs
// no display: the core only, under a QCoreApplication.
#include "ctl/CommandLine.h"
#include "ctl/Console.h"
#include "link/EventDispatcher.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    HoldClosedStandardStreams();
    ChooseEventDispatcher();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("krv836ctl"));
    return RunCtl(QCoreApplication::arguments());
}
