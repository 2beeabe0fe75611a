// Program entry: the application with its title, the main window, the event loop.
#include "app/Eval836Main.h"
#include "widgets/Application.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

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
    if (!displayAvailable()) {
        std::fprintf(stderr, "krv836-eval: no display found; start it under a virtual one: xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
    QApplication app(argc, argv);
    SetApplicationTitle(QStringLiteral("KRV836 Evaluation Kit"));
    TFormEval836Main window;
    window.show();
    return app.exec();
}
