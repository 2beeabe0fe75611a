// What the status poll shows for a register it has read: texts and LED colours computed from
// the 32-bit data word, without any widget.
#pragma once

#include "registers/RegisterMap.h"
#include "text/LedColor.h"

#include <QList>
#include <QString>

struct PollEntry;

// Signed decimal of the word read as a field whose sign bit is signBit (0: the whole word).
QString PollDecimalText(uint32_t word, int signBit);

QString ModeBitsText(uint32_t word);       // bits 9..0
QString SwitchModeText(uint32_t word);     // bits 13..0
QString InterruptFlagsText(uint32_t word); // bits 7..0

// One LED per captioned bit, cyan for a set bit and dark cyan for a clear one.
QList<TLedLittleColor> BitLeds(uint32_t word, std::span<const BitCaption> bits);
TLedLittleColor FlagLed(bool set);

struct SequencerModeView {
    TLedLittleColor stopLed; // bit 7
    QString divider;         // bits 3..0 in decimal
};
SequencerModeView SequencerMode(uint32_t word);

// "KRV" + chip number (bits 23..12, 3 hex digits) + " V" + major (bits 11..8) + "." + minor
// (bits 7..0, 2 hex digits).
QString ChipVersionText(uint32_t word);

// What the window shows of a polled word: the text of the register's display (empty for a
// register of LEDs only), and its LEDs' colours in the order of the register's bit captions
// (SEQ_MODE: the one "Sequencer stop" LED).
struct PolledView {
    QString text;
    QList<TLedLittleColor> leds;
};
PolledView PolledViewOf(const PollEntry &entry, uint32_t word);
