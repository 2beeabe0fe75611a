// RAM files (".836"): 512 lines of 16 items "0x" + cell text + ", ", each line ending in CR LF.
// Reading accepts more: LF or CR LF line ends, decimal or prefixed hex numbers with signs and
// leading blanks, any number of items per line (RamFileReader has the rules).
#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

// The file for the 8192 cell texts in entry order, written unchanged.
QByteArray FormatRamFile(const QStringList &cells);

// A piece of a line read as a 32-bit integer (RamFilePiece has the rules).
std::optional<int32_t> RamFileNumber(const QByteArray &piece);

// Applies a whole file's contents to the cells (entry order), as RamFileReader reads it.
void ApplyRamFile(const QByteArray &file, QStringList &cells);
