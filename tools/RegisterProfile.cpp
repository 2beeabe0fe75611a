/*
 * Builds the per-register reports behind saving and loading a profile, and drives the board reads
 * and writes they need. ReadProfile reads every dump register in one batch and formats the dump,
 * and SavedProfileReport parses the saved bytes back to list what the file holds. CheckProfile
 * parses a file to be loaded and plans its writes; a check that is not accepted goes to refusal,
 * and an accepted one goes to WriteProfile, which sends the plan one register at a time. Rows from
 * lineRow and commentRow carry their file line, so a report can follow the file's order.
 */
#include "tools/RegisterProfile.h"

#include "link/BoardLink.h"
#include "registers/RegisterReads.h"
#include "registers/RegisterWrites.h"
#include "registers/RegisterText.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// A row for a register line: the value is cast to uint32_t and rendered as the register file
// writes it; trouble marks the row for attention.
ProfileRow lineRow(const RegisterFileLine &line, const QString &result, bool trouble = false)
{
    return {line.line, QString::fromLatin1(line.reg->name), RegisterFileValueText(*line.reg, uint32_t(line.value)),
            result, trouble};
}

// A row for a register that appears only in a comment, with its value as the comment text holds
// it; a non-empty reason follows how, so "skipped" with "read-only" gives "skipped: read-only".
ProfileRow commentRow(const RegisterFileComment &comment, const QString &how)
{
    return {comment.line, ReadName(*comment.reg), comment.value,
            comment.reason.isEmpty() ? how : QStringLiteral("%1: %2").arg(how, comment.reason)};
}

// Summaries name only the last path component, without the folder.
QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

LinkTask<ProfileRead> ReadProfile(BoardLink &link, QString heading)
{
    const std::vector<const RegisterInfo *> registers = DumpRegisters();
    // One batched read; on failure the result has no file and only the failure text.
    const RegisterReads reads = co_await ReadRegisters(link, registers);
    if (reads.failed)
        co_return ProfileRead{{}, reads.failureText(CarriedOutFailureText(reads.failure))};
    std::vector<DumpedRegister> dumped;
    // reads.words is indexed in parallel with registers, so words[i] belongs to registers[i].
    for (size_t i = 0; i < registers.size(); ++i)
        dumped.push_back({registers[i], reads.words[i]});
    co_return ProfileRead{FormatRegisterDump(dumped, heading), {}};
}

ProfileReport SavedProfileReport(const QByteArray &file, const QString &path)
{
    // The report comes from parsing the saved bytes, so it lists exactly what the file holds.
    const RegisterFileContents contents = ReadRegisterFile(file);
    ProfileReport report;
    for (const RegisterFileLine &line : contents.writes)
        report.rows.push_back(lineRow(line, QStringLiteral("saved")));
    for (const RegisterFileComment &comment : contents.commented)
        report.rows.push_back(commentRow(comment, QStringLiteral("in a comment")));
    // Writes and comments are appended as two groups; the stable sort by line merges them into
    // file order and keeps rows that share a line in their appended order.
    std::stable_sort(report.rows.begin(), report.rows.end(),
                     [](const ProfileRow &a, const ProfileRow &b) { return a.line < b.line; });
    // For example, 40 writes and 3 comments saved to a path ending in p.txt give "Saved 40
    // registers to p.txt; 3 stand in comments…".
    report.summary = QStringLiteral("Saved %1 registers to %2; %3 stand in comments, not written back by a load.")
                         .arg(contents.writes.size())
                         .arg(fileName(path))
                         .arg(contents.commented.size());
    return report;
}

ProfileCheck CheckProfile(const QByteArray &file, bool allowMotion)
{
    // plan starts default-constructed and is then filled from the parsed writes.
    ProfileCheck check{ReadRegisterFile(file), {}};
    check.plan = PlanProfileWrites(check.contents.writes, allowMotion);
    return check;
}

ProfileReport ProfileCheck::refusal(const QString &path) const
{
    ProfileReport report;
    for (const QString &error : contents.errors)
        report.rows.push_back({0, {}, {}, error, true}); // the error names its line
    for (const RegisterFileLine &line : contents.writes) {
        // A motion register is marked refused only while the plan disallows motion; when the plan
        // allows motion, a file refused for parse errors shows every line as "not written".
        if (IsMotionRegister(*line.reg) && !plan.allowed())
            report.rows.push_back(lineRow(line, QStringLiteral("refused: moves the motor: ") + MotionReason(*line.reg), true));
        else
            report.rows.push_back(lineRow(line, QStringLiteral("not written")));
    }
    // With no parse errors a refused file can only be failing on motion, so the message offers
    // "Allow motion"; any parse error decides the message even if motion lines were refused too.
    report.summary = contents.errors.isEmpty()
                         ? QStringLiteral("%1 sets registers that move the motor; nothing was written. "
                                          "With \"Allow motion\" they are written after all the others.")
                               .arg(fileName(path))
                         : QStringLiteral("%1 has lines that are not register values; nothing was written.").arg(fileName(path));
    return report;
}

LinkTask<ProfileWrite> WriteProfile(BoardLink &link, ProfileCheck check, QString path)
{
    ProfileWrite write;
    ProfileReport &report = write.report;
    QString failure;
    int written = 0;
    // Writes follow the plan's order, not the file's.
    for (const RegisterFileLine &line : check.plan.writes) {
        // After the first failure nothing more is sent; each remaining line is only reported.
        if (write.failed) {
            report.rows.push_back(lineRow(line, QStringLiteral("not written"), true));
            continue;
        }
        const CarriedOut result = co_await WriteRegister(link, *line.reg, uint32_t(line.value));
        write.failed = !result.done();
        if (!write.failed) {
            report.rows.push_back(lineRow(line, QStringLiteral("written")));
            ++written;
            continue;
        }
        // failure keeps the text of the one failing write for the summary.
        failure = WriteFailureText(*line.reg, result);
        // A write whose reply was lost or in doubt most likely reached the chip.
        const bool unconfirmed = result.outcome == CarriedOut::Outcome::NoReply
                                 || result.outcome == CarriedOut::Outcome::Doubtful
                                 || result.outcome == CarriedOut::Outcome::Aborted;
        // A lost, doubtful or aborted reply is reported as "not confirmed", any other failure as
        // "not written"; both rows are marked trouble.
        report.rows.push_back(lineRow(line,
                                      (unconfirmed ? QStringLiteral("not confirmed: ") : QStringLiteral("not written: "))
                                          + CarriedOutFailureText(result),
                                      true));
    }
    // Commented registers are never sent and are appended after every write row, not in file
    // order.
    for (const RegisterFileComment &comment : check.contents.commented)
        report.rows.push_back(commentRow(comment, QStringLiteral("skipped")));
    // written counts only confirmed writes: failing at the fourth of ten gives "Writing p.txt
    // stopped: … 3 registers were written before."
    report.summary = write.failed ? QStringLiteral("Writing %1 stopped: %2. %3 registers were written before.")
                                        .arg(fileName(path), failure)
                                        .arg(written)
                                  : QStringLiteral("Wrote %1 registers from %2; %3 in comments were skipped.")
                                        .arg(written)
                                        .arg(fileName(path))
                                        .arg(check.contents.commented.size());
    co_return write;
}
