#include "ctl/Console.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onInterrupt(int)
{
    g_stop = 1;
}

void print(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream); // a line at a time, for a script reading while a watch runs
}

} // namespace

void PrintOut(const QString &line)
{
    print(stdout, line);
}

void PrintErr(const QString &line)
{
    print(stderr, line);
}

bool ErrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr));
#else
    return isatty(STDERR_FILENO);
#endif
}

void CatchInterrupt()
{
    std::signal(SIGINT, onInterrupt);
}

bool StopRequested()
{
    return g_stop != 0;
}
