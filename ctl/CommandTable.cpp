/*
 * Builds krv836ctl's command rows once, using designated initialisers, together with the list of
 * command groups. Both live in function-local statics, so each row, its QCommandLineOption list
 * and its help strings are made on first use and shared for the program's whole life. Options used
 * by several rows come from small factories so that those rows agree on the name and help. Row
 * order is the overview's order and also decides which row runCommand finds first for a word.
 */
#include "ctl/CommandTable.h"

#include "ctl/Commands.h"
#include "ctl/WaitCommand.h"
#include "registers/MotionRegisters.h"

#include <QStringList>

namespace {

// Each call makes a fresh option; watch's row builds its own "json" option with different help
// text instead of using this one.
QCommandLineOption jsonOption()
{
    return QCommandLineOption(QStringLiteral("json"), QStringLiteral("Prints JSON, for scripts."));
}

QCommandLineOption verifyOption()
{
    return QCommandLineOption(QStringLiteral("verify"),
                              QStringLiteral("Reads the RAM back after writing and compares every entry."));
}

// The motion registers' names, for the help.
QString motionNames()
{
    QStringList names;
    for (const RegisterInfo *reg : MotionRegisters())
        names << QString::fromLatin1(reg->name);
    return names.join(QStringLiteral(", "));
}

std::vector<CtlCommand> commands()
{
    // Shared by get (one or more REG) and watch (zero or more REG).
    const QString registerHelp = QStringLiteral("A register name or address.");
    // Exactly one positional FILE (min 1, max 1); all three ram rows take this same argument.
    const CtlArguments ramFile{QStringLiteral("FILE"), QStringLiteral("The RAM file to write."), 1, 1};
    // Fields a row leaves out keep their defaults: no synopsis means the overview shows the usage
    // (apply, dump, ram read, ram write), no arguments means 0..0, so RunCommandRow refuses any
    // positional for ports, wait and version, and no options means only --help is accepted.
    // Options given a value name (interval, count, duration, until, expr, harmonics, offset,
    // scale) expect a value; wait's --until can be repeated and is read back as a list.
    return {
        {.name = QStringLiteral("ports"),
         .synopsis = QStringLiteral("ports"),
         .summary = QStringLiteral("the serial ports, the preselected one marked"),
         .usage = QStringLiteral("ports [--json]"),
         .description = QStringLiteral("Lists the serial ports as the window does; * marks the one it preselects."),
         .options = {jsonOption()},
         .run = RunPorts},
        {.name = QStringLiteral("get"),
         .synopsis = QStringLiteral("get REG..."),
         .summary = QStringLiteral("read registers (name or address)"),
         .usage = QStringLiteral("get [--json] REG..."),
         .description = QStringLiteral("Reads registers, named as in the catalogue (X_ACTUAL, any letter case) or by "
                                       "address (0x21), and prints NAME = value as the window shows it, with the raw "
                                       "word."),
         .options = {jsonOption()},
         .arguments = {QStringLiteral("REG"), registerHelp, 1, -1},
         .run = RunGet},
        {.name = QStringLiteral("set"),
         .synopsis = QStringLiteral("set REG=VALUE... [--wait-target]"),
         .summary = QStringLiteral("write registers in the order given"),
         .usage = QStringLiteral("set [--wait-target [--timeout S]] REG=VALUE..."),
         .description = QStringLiteral("Writes registers in the order given. Values in decimal, 0x hex or 0b binary, "
                                       "within the register's range; every value is checked before the first is "
                                       "sent. With --wait-target it then waits until the move ends: STATUS \"Target "
                                       "pos. reached\" in position mode, \"Target vel. reached\" in velocity mode "
                                       "(exit status 4 when --timeout passes first)."),
         .options = {QCommandLineOption(QStringLiteral("wait-target"),
                                        QStringLiteral("Waits until the ramp has reached its target.")),
                     TimeoutOption()},
         .arguments = {QStringLiteral("REG=VALUE"), QStringLiteral("A register and its new value."), 1, -1},
         .run = RunSet},
        {.name = QStringLiteral("apply"),
         .summary = QStringLiteral("write a register file, checked whole first"),
         .usage = QStringLiteral("apply [--allow-motion] FILE"),
         .description = QStringLiteral("Writes a register file: one NAME = VALUE a line, # comments, blank lines. "
                                       "Every line is checked before anything is sent; the writes stop at the first "
                                       "failed exchange. A file with a register whose write moves the motor (%1) is "
                                       "refused unless --allow-motion, which writes those lines after all the others.")
                            .arg(motionNames()),
         .options = {QCommandLineOption(QStringLiteral("allow-motion"),
                                        QStringLiteral("Writes the registers that move the motor too, last."))},
         .arguments = {QStringLiteral("FILE"), QStringLiteral("The register file."), 1, 1},
         .run = RunApply},
        {.name = QStringLiteral("dump"),
         .summary = QStringLiteral("read the registers into a register file"),
         .usage = QStringLiteral("dump FILE"),
         .description = QStringLiteral("Reads every readable register into a register file that apply takes back (- "
                                       "for stdout); the registers whose write moves the motor and what a write "
                                       "cannot set back stand in comments, with the reason."),
         .arguments = {QStringLiteral("FILE"), QStringLiteral("The register file to write."), 1, 1},
         .run = RunDump},
        {.name = QStringLiteral("watch"),
         .synopsis = QStringLiteral("watch [REG...]"),
         .summary = QStringLiteral("poll registers, one line per pass"),
         .usage = QStringLiteral("watch [--interval MS] [--count N] [--duration S] [--csv | --json] [REG...]"),
         .description = QStringLiteral("Polls registers round-robin (by default those of the window's status poll) as "
                                       "fast as the link allows, or a pass every --interval ms, and prints one line "
                                       "per pass with its time in ms since the start. Ctrl+C ends it after the output "
                                       "of the last complete pass."),
         .options = {QCommandLineOption(QStringLiteral("interval"), QStringLiteral("Starts a pass every <ms>."),
                                        QStringLiteral("ms")),
                     QCommandLineOption(QStringLiteral("count"), QStringLiteral("Stops after <n> passes."),
                                        QStringLiteral("n")),
                     QCommandLineOption(QStringLiteral("duration"), QStringLiteral("Stops after <s> seconds."),
                                        QStringLiteral("s")),
                     QCommandLineOption(QStringLiteral("csv"),
                                        QStringLiteral("Prints CSV: the time and each register's number.")),
                     QCommandLineOption(QStringLiteral("json"), QStringLiteral("Prints a JSON object per pass."))},
         .arguments = {QStringLiteral("REG"), registerHelp, 0, -1},
         .run = RunWatch},
        {.name = QStringLiteral("wait"),
         .synopsis = QStringLiteral("wait --until CONDITION"),
         .summary = QStringLiteral("read registers until a condition holds"),
         .usage = QStringLiteral("wait --until CONDITION... [--timeout S] [--interval MS]"),
         .description = QStringLiteral("Reads registers until every condition holds (exit status 0) or the time-out "
                                       "passes (exit status 4).\nA CONDITION is REG:BIT, the bit of that caption set "
                                       "(\"STATUS:Target pos. reached\"), REG:!BIT, the bit clear, or REG OP VALUE "
                                       "with OP one of == != < <= > >=, VALUE a number (decimal, 0x hex or 0b binary) "
                                       "or a register name (\"X_ACTUAL==X_TARGET\"). Registers by name or address; "
                                       "numbers as get shows them."),
         .options = {QCommandLineOption(QStringLiteral("until"),
                                        QStringLiteral("A condition to wait for (repeatable: all must hold)."),
                                        QStringLiteral("condition")),
                     TimeoutOption(),
                     QCommandLineOption(QStringLiteral("interval"),
                                        QStringLiteral("Starts a pass every <ms> (default 10)."), QStringLiteral("ms"))},
         .run = RunWait},
        {.name = QStringLiteral("ram read"),
         .summary = QStringLiteral("the sine-wave RAM into a RAM file"),
         .usage = QStringLiteral("ram read FILE"),
         .description = QStringLiteral("Reads the whole sine-wave RAM into a RAM file (- for stdout), written only "
                                       "from a complete read; Ctrl+C stops the read and writes nothing."),
         .arguments = ramFile,
         .run = RunRamRead},
        {.name = QStringLiteral("ram write"),
         .summary = QStringLiteral("a RAM file into the sine-wave RAM"),
         .usage = QStringLiteral("ram write [--verify] FILE"),
         .description = QStringLiteral("Writes a RAM file into the sine-wave RAM; every entry is checked (a number in "
                                       "0..0xFFF) before anything is sent. Ctrl+C stops the write after the entry in "
                                       "flight."),
         .options = {verifyOption()},
         .arguments = ramFile,
         .run = RunRamWrite},
        // The synopsis ends in a space: the overview sets this summary a column further out than the others.
        {.name = QStringLiteral("ram calc"),
         .synopsis = QStringLiteral("ram calc (--expr E | --harmonics H) FILE "),
         .summary = QStringLiteral("compute a RAM file"),
         .usage = QStringLiteral("ram calc (--expr EXPR | --harmonics TERMS [--offset N] [--scale S]) [--write "
                                 "[--verify]] FILE"),
         .description = QStringLiteral("Computes a RAM table as the waveform calculator does and writes it as a RAM "
                                       "file (- for stdout); with --write, into the RAM too (Ctrl+C stops that write "
                                       "after the entry in flight). TERMS: up to three sin:AMPLITUDE:FREQUENCY or "
                                       "cos:AMPLITUDE:FREQUENCY, comma-separated. Without --scale the harmonics are "
                                       "autoscaled."),
         .options = {QCommandLineOption(QStringLiteral("expr"), QStringLiteral("f(x) over the entry index x."),
                                        QStringLiteral("EXPR")),
                     QCommandLineOption(QStringLiteral("harmonics"), QStringLiteral("The harmonics."),
                                        QStringLiteral("TERMS")),
                     QCommandLineOption(QStringLiteral("offset"), QStringLiteral("The offset (default 0)."),
                                        QStringLiteral("N")),
                     QCommandLineOption(QStringLiteral("scale"), QStringLiteral("A fixed scale instead of autoscale."),
                                        QStringLiteral("S")),
                     QCommandLineOption(QStringLiteral("write"), QStringLiteral("Writes the table into the RAM too.")),
                     verifyOption()},
         .arguments = ramFile,
         .run = RunRamCalc},
        {.name = QStringLiteral("version"),
         .synopsis = QStringLiteral("version"),
         .summary = QStringLiteral("the chip version"),
         .usage = QStringLiteral("version [--json]"),
         .description = QStringLiteral("Reads the chip version, as the window shows it."),
         .options = {jsonOption()},
         .run = RunVersion},
    };
}

} // namespace

// Initialised once on first call, thread-safe under C++11; because the vector never changes
// afterwards, runGroupCommand can safely keep pointers to its rows.
const std::vector<CtlCommand> &CtlCommands()
{
    static const std::vector<CtlCommand> table = commands();
    return table;
}

// Only "ram" is listed; which commands belong to a group comes from the rows' first words, and
// this entry supplies only the help text for "ram --help".
const std::vector<CtlCommandGroup> &CtlCommandGroups()
{
    static const std::vector<CtlCommandGroup> groups{
        {QStringLiteral("ram"), QStringLiteral("ram read FILE, ram write [--verify] FILE, ram calc ... FILE; krv836ctl "
                                               "ram SUBCOMMAND --help tells more.")},
    };
    return groups;
}
