// The command line of krv836ctl: the options before the command, the overview, the dispatch to
// the commands of the command table, and what the commands share.
#pragma once

#include "ctl/BoardSession.h"
#include "files/CheckedSave.h"

#include <QStringList>
#include <optional>
#include <vector>

// The registers named, each one that a read telegram can read; throws a CtlFailure (exit status
// 1) for the first that is not, before anything is sent.
std::vector<const RegisterInfo *> ReadableRegisters(const QStringList &names);

// A file a command writes: "-" is stdout, any other path is saved with the checked save (a
// regular file whole or the old file stays, a character device or a FIFO written where it is,
// anything else refused). Made before the command sends anything, it checks that the file can be
// saved there, and holds a device or FIFO open till the save, so a FIFO that nobody reads is
// refused before the transfer; both throw a CtlFailure (exit status 3) naming the path and why.
class CommandFile {
public:
    explicit CommandFile(const QString &path);
    void save(const QByteArray &data);

private:
    QString m_path;
    std::optional<SaveTarget> m_target; // none for stdout
};
bool IsStdoutFile(const QString &path);
// The file in messages: its path, or "standard output".
QString CommandFileName(const QString &path);

// Runs krv836ctl with its arguments (the program name first); returns the exit status.
int RunCtl(const QStringList &arguments);
