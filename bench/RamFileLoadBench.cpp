// Loading a large RAM file through LoadRamFile, the function the RAM page loads with: the time
// and the process's peak resident memory before and after the load. Without a file argument it
// generates one in a temporary folder, deleted afterwards: short lines "1" (the default) or a
// single line that is one piece of zeros (--one-piece), which has to be read to its end.
#include "ram/RamFileIo.h"
#include "ram/RamTable.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qsizetype BlockSize = 64 * 1024;

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

bool generate(const QString &path, qint64 size, bool onePiece)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Small blocks, so that generating does not raise the peak the load is measured against.
    const QByteArray block =
        onePiece ? QByteArray(BlockSize, '0') : QByteArray("1\n").repeated(BlockSize / 2);
    for (qint64 written = 0; written < size; written += block.size())
        if (file.write(block.constData(), qMin<qint64>(block.size(), size - written)) < 0)
            return false;
    return file.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loads a large RAM file; prints time and peak memory."));
    parser.addHelpOption();
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Size of the generated file."),
                                        QStringLiteral("MiB"), QStringLiteral("1024"));
    const QCommandLineOption onePieceOption(
        QStringLiteral("one-piece"), QStringLiteral("Generate one line of zeros instead of short lines."));
    parser.addOption(sizeOption);
    parser.addOption(onePieceOption);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A file to load instead of a generated one."));
    parser.process(app);

    QTemporaryDir folder;
    QString path = parser.positionalArguments().value(0);
    if (path.isEmpty()) {
        path = folder.filePath(QStringLiteral("large.836"));
        const bool onePiece = parser.isSet(onePieceOption);
        if (!generate(path, parser.value(sizeOption).toLongLong() * MiB, onePiece)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("generated %s: %s\n", qPrintable(path), onePiece ? "one piece of zeros" : "lines \"1\"");
    }
    std::printf("file size          %10.1f MiB\n", QFile(path).size() / double(MiB));

    QStringList cells(RamEntries);
    const double idle = peakRssMiB();
    QElapsedTimer timer;
    timer.start();
    bool read = false;
    try {
        read = LoadRamFile(path, cells);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    const double peak = peakRssMiB();
    std::printf("load               %10.1f ms%s\n", ms, read ? "" : " (read error)");
    std::printf("peak RSS idle      %10.1f MiB\n", idle);
    std::printf("peak RSS after     %10.1f MiB\n", peak);
    std::printf("above idle         %10.1f MiB\n", peak - idle);
    std::printf("cells (1,1) %s  (1,512) %s\n", qPrintable(cells[0]),
                qPrintable(cells[RamEntries - RamColumns]));
    return read ? 0 : 1;
}
