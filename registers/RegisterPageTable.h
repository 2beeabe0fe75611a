// What each register page holds: the registers in radio order with the names of their editors
// and displays, and the read-only registers shown below them. The page widget is built from
// this data; addresses, ranges and captions come from the register catalogue.
#pragma once

#include "registers/RegisterMap.h"
#include "text/LedColor.h"

#include <span>

// How a register is edited and how its value is composed from its editors.
enum class RowKind {
    Spin,        // one spin edit: value as typed
    BitCombo,    // one bit-field combo: the number of its binary text
    Mode,        // MODE: ramp-mode drop-down + bit combo for bits 2..9
    VencUsSel,   // VENC_US_SEL: angle and microstep drop-downs
    SeqMode,     // SEQ_MODE: divider spin + "Sequencer stop" check box
    CurrentCtrl, // CURRENT_CTRL: two currents with their MD check boxes
    Cleared,     // PID_ISUM: no editor, always written as 0
};

// Object names of a row's editors, in this order per kind:
//   Spin {spin}; BitCombo {combo}; Mode {drop-down, combo}; VencUsSel {angle, microstep};
//   SeqMode {spin, check}; CurrentCtrl {operation spin, its MD check, standby spin, its MD check};
//   Cleared {label}.
// Object names of its displays: {static} for most kinds; SeqMode {static, LED};
//   CurrentCtrl {operation static, its MD LED, standby static, its MD LED}.
struct RegisterRow {
    uint8_t address;
    RowKind kind;
    std::array<const char *, 4> editors;
    std::array<const char *, 4> displays;
    const char *initialText = "0";    // of the (first) display
    int dropDownLines = 0;            // bit combos
    const char *displayLabel = nullptr; // a caption before the display
    const char *suffixName = nullptr;   // a label after the display, written by Send
    const char *suffixText = nullptr;
};

// A read-only register shown as a number.
struct ReadOnlyValue {
    uint8_t address;
    const char *display;
    const char *initialText;
};

// A read-only register shown as one LED per bit; captions come from the catalogue.
struct ReadOnlyLeds {
    uint8_t address;
    std::span<const char *const> leds;
    TLedLittleColor initial;
};

struct RegisterPageLayout {
    RegisterPageId id;
    const char *radioGroup;
    const char *copyButton;
    std::span<const RegisterRow> rows; // in radio order
    std::span<const ReadOnlyValue> values;
    std::span<const ReadOnlyLeds> leds;
    const char *checkButton = nullptr;      // "Chec&k": one poll read on request
    const char *continuousCheck = nullptr;  // "C&ontinous check"
};

std::span<const RegisterPageLayout> RegisterPageLayouts();
const RegisterPageLayout &RegisterPageLayoutOf(RegisterPageId id);

// The index a display carries: its register's radio position when Send refreshes it, else -1.
int DisplayIndex(const RegisterRow &row);
