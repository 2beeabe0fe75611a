// krv836ctl's commands, a row each: its words, its line in the overview, its help, the options
// and arguments it takes and the function that runs it. The overview, each command's parser and
// help, and the dispatch are all made from these rows.
#pragma once

#include "ctl/BoardSession.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <vector>

class CommandArgs;

// The positional arguments a command takes: their name and what one is, in the help ("FILE",
// "The RAM file to write."), and how many.
struct CtlArguments {
    QString name{}; // empty for none
    QString help{};
    int min = 0;
    int max = 0; // -1: any number
};

struct CtlCommand {
    QString name{};         // the command's words: "get", or "ram read" for a command of the group "ram"
    QString synopsis{};     // its line in the overview ("get REG..."); empty where that is its usage
    QString summary{};      // what it does, beside the synopsis in the overview
    QString usage{};        // its help's line after "Usage: krv836ctl ", and the usage its failures name
    QString description{};  // its help's first paragraph
    QList<QCommandLineOption> options{};
    CtlArguments arguments{};
    int (*run)(BoardSession &board, const CommandArgs &args) = nullptr;

    const QString &overviewLine() const { return synopsis.isEmpty() ? usage : synopsis; }
};

// Commands whose first word is the same ("ram read", "ram write"): the group's name and its help
// after the usage line.
struct CtlCommandGroup {
    QString name;
    QString help;
};

// Every command, in the overview's order.
const std::vector<CtlCommand> &CtlCommands();
const std::vector<CtlCommandGroup> &CtlCommandGroups();
