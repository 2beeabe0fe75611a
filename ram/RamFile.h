// RAM files (".836"): 512 lines of 16 items "0x" + cell text + ", ", each line ending in CR LF.
// Reading accepts more: LF or CR LF line ends, decimal or prefixed hex numbers with signs and
// leading blanks, any number of items per line.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

// The file for the 8192 cell texts in entry order, written unchanged.
QByteArray FormatRamFile(const QStringList &cells);

// A piece of a line read as a 32-bit integer: leading blanks, an optional sign, then decimal
// digits or hex digits after "$", "x", "X", "0x" or "0X"; nothing may follow.
std::optional<int32_t> RamFileNumber(const QByteArray &piece);

// Applies a file's contents to the cells (entry order): row by row, each piece that is a number
// as hex with at least two digits, "00" for one that is not; at most 16 pieces and at least one
// per row; rows past the end of the file read as empty lines.
void ApplyRamFile(const QByteArray &file, QStringList &cells);
