// krv836ctl: the evaluation board from the command line, for scripts and bench tests. It needs
// no display: the core only, under a QCoreApplication.
#include "ctl/CommandLine.h"
#include "ctl/Console.h"
#include "link/EventDispatcher.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char *argv[])
{
    HoldClosedStandardStreams();
#ifdef Q_OS_WIN
    // The bytes written are the bytes out, as on Linux: the C runtime's text mode would turn every
    // LF into CR LF, so that a RAM file on stdout (FILE "-") had CR CR LF line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    ChooseEventDispatcher();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("krv836ctl"));
    return RunCtl(QCoreApplication::arguments());
}
