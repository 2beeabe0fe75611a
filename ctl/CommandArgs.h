// A command's arguments after the command's words, read by the parser its table row makes.
#pragma once

#include "ctl/BoardSession.h"
#include "ctl/CommandTable.h"
#include "ctl/CtlFailure.h"

#include <QCommandLineParser>
#include <QStringList>

class CommandArgs {
public:
    CommandArgs(const CtlCommand &command, const QCommandLineParser &parser);

    // An option of the command's row by its name ("json"); naming one the row lacks throws a
    // std::logic_error, so that a misspelt name fails loudly instead of reading as unset.
    bool isSet(const QString &option) const;
    QString value(const QString &option) const;
    QStringList values(const QString &option) const;
    QStringList positionals() const;
    // A whole number within min..max from the option's value, fallback where it is not given;
    // throws a CtlFailure (exit status 1) naming the option for a value that is none.
    int64_t number(const QString &option, int64_t min, int64_t max, int64_t fallback) const;

    // The line after "usage: krv836ctl " in its failures.
    const QString &usage() const { return m_command.usage; }
    // "usage: krv836ctl USAGE", exit status 1: the command's arguments do not fit it.
    CtlFailure usageFailure() const;

private:
    const QString &knownOption(const QString &option) const;

    const CtlCommand &m_command;
    const QCommandLineParser &m_parser;
};

// Runs a command with its arguments: prints its help for --help (exit status 0); throws a
// CtlFailure (exit status 1) for a bad option or the wrong number of positional arguments,
// before anything is sent; else returns what its function returns.
int RunCommandRow(const CtlCommand &command, BoardSession &board, const QStringList &args);
