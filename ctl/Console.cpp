#include "ctl/Console.h"

#include "ctl/CtlFailure.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onInterrupt(int)
{
    g_stop = 1;
}

[[noreturn]] void outFailed(int error)
{
    throw CtlFailure{ExitFile, QStringLiteral("cannot write to standard output: %1").arg(qt_error_string(error))};
}

} // namespace

void HoldClosedStandardStreams()
{
#ifndef Q_OS_WIN
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // open() takes the lowest free number: the one just found closed, as those below it are open.
        open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    }
#endif
}

void WriteOut(const QByteArray &bytes)
{
    // Flushed at once: a script reads a watch's lines as they come, and a full disk or a closed
    // stdout is told by the write that meets it.
    const size_t size = size_t(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        outFailed(errno);
}

void PrintOut(const QString &line)
{
    WriteOut(line.toUtf8() + '\n');
}

void CloseOut()
{
    // The close is the last place a file system (NFS, a quota) reports that data was not kept.
    if (std::fclose(stdout) != 0)
        outFailed(errno);
}

void PrintErr(const QString &line)
{
    // Nothing is left to tell when stderr cannot be written.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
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

void RestUntil(const QDeadlineTimer &deadline)
{
    constexpr qint64 SliceMs = 50;
    while (!deadline.hasExpired() && !StopRequested()) {
        QEventLoop loop;
        QTimer::singleShot(std::min(deadline.remainingTime(), SliceMs), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
