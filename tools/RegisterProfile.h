// Register profiles as the profile window saves and loads them, in the register file format of
// krv836ctl: a save reads the board as `dump` does, a load writes a file as `apply` does, with
// the same refusal of the registers that move the motor unless motion is allowed, and then those
// last. Each tells, register by register, what it did. No widgets.
#pragma once

#include "link/LinkTask.h"
#include "registers/MotionRegisters.h"
#include "registers/RegisterFile.h"

#include <QByteArray>
#include <QString>
#include <vector>

class BoardLink;

// One register of a profile and what became of it.
struct ProfileRow {
    int line = 0; // in the file
    QString name;
    QString value;
    QString result; // "saved", "written", "in a comment: read-only", "refused: moves the motor: …"
    bool trouble = false; // refused or not written
};

struct ProfileReport {
    std::vector<ProfileRow> rows;
    QString summary;
};

// The board's registers as a profile file, read in one confirmed batch; the failure of the first
// read that failed, when one did (and then no file).
struct ProfileRead {
    QByteArray file;
    QString failure;
};
LinkTask<ProfileRead> ReadProfile(BoardLink &link, QString heading);

// What a save of file to path holds: each register line "saved", each commented register "in a
// comment" with its reason, in file order.
ProfileReport SavedProfileReport(const QByteArray &file, const QString &path);

// A profile file checked before anything is sent: its bad lines and, without allowMotion, its
// lines that move the motor refuse it whole.
struct ProfileCheck {
    RegisterFileContents contents;
    ProfileWrites plan;
    bool accepted() const { return contents.errors.isEmpty() && plan.allowed(); }
    // For a file not accepted: each bad line, each line refused, the others not written.
    ProfileReport refusal(const QString &path) const;
};
ProfileCheck CheckProfile(const QByteArray &file, bool allowMotion);

// Writes an accepted profile in its plan's order with one confirmed write each, stopping at the
// first that fails: the rows written; the one that failed, "not written" where the board refused
// it or the port would not send it, "not confirmed" where its reply was lost or in doubt (the
// chip most likely carried it out); those after it not written; then the registers the file
// holds only in comments, skipped.
struct ProfileWrite {
    ProfileReport report;
    bool failed = false;
};
LinkTask<ProfileWrite> WriteProfile(BoardLink &link, ProfileCheck check, QString path);
