// Program entry: the application with its title, the main window, the event loop.
//   --simulate       serve a simulated evaluation board on a pseudo-terminal and list it
//   --port DEVICE    list a serial device that discovery does not find (repeatable)
//   --version        the program's version
#include "app/Eval836Main.h"
#include "link/EventDispatcher.h"
#include "link/PlatformPorts.h"
#include "link/PortNames.h"
#include "tools/ProgramVersion.h"
#include "widgets/Application.h"
#include "settings/RememberedSettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(KRV836_HAS_SIMULATOR)
#include "sim/PtyBoardServer.h"
#endif

namespace {

// Without a display Qt would abort with a plugin error; say plainly what is missing instead.
bool displayAvailable()
{
#if defined(Q_OS_LINUX)
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before a display is looked for: scripts and packaging tools ask without one.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("krv836-eval %s\n", ProgramVersion);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    if (!displayAvailable()) {
        std::fprintf(stderr, "krv836-eval: no display found; start it under a virtual one: xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
    ChooseEventDispatcher();
    QApplication app(argc, argv);
    SetApplicationTitle(QStringLiteral("KRV836 Evaluation Kit"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion));
    parser.addVersionOption();
    const QCommandLineOption simulateOption(
        QStringLiteral("simulate"), QStringLiteral("Serve a simulated evaluation board and list it as a port."));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("List <device> as a port (repeatable)."),
                                        QStringLiteral("device"));
    parser.addOption(simulateOption);
    parser.addOption(portOption);
    parser.process(app);

    // The settings are read from the first port discovery on; a file of them that would hang or
    // flood the program is passed by, and said so.
    for (const QString &line : PassByIrregularSettingsFiles())
        std::fprintf(stderr, "krv836-eval: %s\n", qPrintable(line));

    QStringList extraPorts = parser.values(portOption);
#if defined(KRV836_HAS_SIMULATOR)
    std::unique_ptr<PtyBoardServer> simulator;
    if (parser.isSet(simulateOption)) {
        simulator = std::make_unique<PtyBoardServer>();
        if (!simulator->start()) {
            std::fprintf(stderr, "krv836-eval: the board simulator could not start: %s\n",
                         qPrintable(simulator->errorString()));
            return 1;
        }
        extraPorts << SimulatorPortItem(simulator->devicePath());
    }
#else
    if (parser.isSet(simulateOption)) {
        std::fprintf(stderr, "krv836-eval: the board simulator needs pseudo-terminals, which this system lacks\n");
        return 1;
    }
#endif

    // The platform's usual place: on Linux ~/.config/krv836/krv836-eval.conf. Made before the
    // window that remembers in it, so that it goes after it.
    QSettings settings(QString::fromLatin1(SettingsOrganisation), QString::fromLatin1(SettingsApplication));
    TFormEval836Main window(nullptr, nullptr, [extraPorts] { return DiscoverPlatformPorts(extraPorts); });
    window.rememberIn(settings);
#if defined(Q_OS_LINUX)
    window.watchDevices(QStringLiteral("/dev"));
#else
    window.watchDevices(QString());
#endif
    window.show();
    return app.exec();
}
