/*
 * Describes each register page as static data: editable rows in radio order, read-only registers
 * shown as numbers, and read-only registers shown as LED groups, all bound to widgets by object
 * name. The tables are collected in kPages, one layout per RegisterPageId, and
 * RegisterPageLayoutOf indexes kPages by the enum's value. DisplayIndex decides from the
 * catalogue's actual source which row displays carry an index, consulting the catalogue at each
 * call.
 */
#include "registers/RegisterPageTable.h"

namespace {

using K = RowKind;

// Row order equals catalogue radio position (MODE 0 through AMAX_DMAX 11), so a row's index is its
// position. MODE starts with ten zeros, as many as its binary digits in the catalogue.
const RegisterRow kRampRows[] = {
    {Reg::MODE, K::Mode, {"CbRampGenMode1", "CbRampGenMode2"}, {"StaticMode"}, "0000000000", 8},
    {Reg::X_ACTUAL, K::Spin, {"EditXActual"}, {"StaticXActual"}},
    {Reg::V_MAX, K::Spin, {"EditVMax"}, {"StaticVMax"}},
    {Reg::V_TARGET, K::Spin, {"EditVTarget"}, {"StaticVTarget"}},
    {Reg::A_MAX, K::Spin, {"EditAMax"}, {"StaticAMax"}},
    {Reg::D_MAX, K::Spin, {"EditDMax"}, {"StaticDMax"}},
    {Reg::D_STOP, K::Spin, {"EditDStop"}, {"StaticDStop"}},
    {Reg::BOW_MAX, K::Spin, {"EditBowMax"}, {"StaticBowMax"}},
    {Reg::X_TARGET, K::Spin, {"EditXTarget"}, {"StaticXTarget"}},
    {Reg::X_COMPARE, K::Spin, {"EditXCompare"}, {"StaticXCompare"}},
    {Reg::SD_SCALE, K::Spin, {"EditSDScale"}, {"StaticSDScale"}},
    {Reg::AMAX_DMAX, K::Spin, {"EditAMaxDMax"}, {"StaticAMaxDMax"}},
};
// These two start blank, unlike the other read-only values, until a poll fills them.
const ReadOnlyValue kRampValues[] = {
    {Reg::V_ACTUAL, "StaticVActual", ""},
    {Reg::A_ACTUAL, "StaticAActual", ""},
};
// One name per entry of Bits::Status, in the same order, so the fourth LED goes with the caption
// for bit 4, not bit 3.
const char *const kStatusLeds[] = {"LedStatusTargPos", "LedStatusTargVel", "LedStatusVelZero",
                                   "LedStatusEncWarndist"};
const ReadOnlyLeds kRampLeds[] = {{Reg::STATUS, kStatusLeds, lcBlack}};

// ENC_CONST spells out the default initial text, drop-down lines and display label to reach its
// suffix label, whose " /65536 " text Send writes. ENC_MODE's fourteen zeros match its fourteen
// binary digits.
const RegisterRow kEncoderRows[] = {
    {Reg::ENC_CONST, K::Spin, {"EditEncConst"}, {"StaticEncConst"}, "0", 0, nullptr, "StaticEncDiv", " /65536 "},
    {Reg::X_ENC, K::Spin, {"EditXEnc"}, {"StaticXEnc"}},
    {Reg::ENC_MODE, K::BitCombo, {"CbEncClrMode"}, {"StaticEncClrMode"}, "00000000000000", 9},
    {Reg::ENC_WARN_DIST, K::Spin, {"EditEncWarnDist"}, {"StaticEncWarnDist"}},
    {Reg::VENC_US_CONST, K::Spin, {"EditVEncUsConst"}, {"StaticVEncUsConst"}},
    {Reg::VENC_US_POS, K::Spin, {"EditVEncUSPos"}, {"StaticVEncUSPos"}},
    {Reg::VENC_US_SEL, K::VencUsSel, {"CbVEncUsSelAngle", "CbVEncUsSelMStep"}, {"StaticVEncUsSel"}, "0000000000"},
};
// The Encoder page's values start at "0", unlike the RampGen values.
const ReadOnlyValue kEncoderValues[] = {
    {Reg::ENC_LATCH, "StaticEncLatch", "0"},
    {Reg::X_LATCH, "StaticXLatch", "0"},
    {Reg::ENC_STATUS, "StaticEncStatus", "0"},
};

// PID_ISUM's editor slot names a label, as it has no editor and is always written as 0.
const RegisterRow kPidRows[] = {
    {Reg::PID_P, K::Spin, {"EditPidP"}, {"StaticPidP"}},
    {Reg::PID_I, K::Spin, {"EditPidI"}, {"StaticPidI"}},
    {Reg::PID_D, K::Spin, {"EditPidD"}, {"StaticPidD"}},
    {Reg::PID_ICLIP, K::Spin, {"EditPidIClip"}, {"StaticPidIClip"}},
    {Reg::PID_ISUM, K::Cleared, {"LblPidISum"}, {"StaticPidISum"}},
    {Reg::PID_D_CLKDIV, K::Spin, {"EditPidDClkdiv"}, {"StaticPidDClkdiv"}},
    {Reg::PID_DV_CLIP, K::Spin, {"EditPidDvClip"}, {"StaticPidDvClip"}},
    {Reg::PID_TOLERANCE, K::Spin, {"EditPidTolerance"}, {"StaticPidTolerance"}},
};
const ReadOnlyValue kPidValues[] = {
    {Reg::PID_E, "StaticPidE", "0"},
    {Reg::PID_V_ACTUAL, "StaticPidVActual", "0"},
};

// PULSE_XSTEP_DIV shows "16" before any value arrives. STEP_DIR_MODE shows a single digit,
// matching its one binary digit.
const RegisterRow kStepDirRows[] = {
    {Reg::PULSE_MAX, K::Spin, {"EditPulseMax"}, {"StaticPulseMax"}},
    {Reg::PULSE_XSTEP_DIV, K::Spin, {"EditPulseXStepDiv"}, {"StaticPulseXStepDiv"}, "16"},
    {Reg::STEP_DIR_MODE, K::BitCombo, {"CbStepDirMode"}, {"StaticStepDirMode"}, "0", 2},
    {Reg::MICROSTEP_ADDR, K::Spin, {"EditMicrostepAddr"}, {"StaticMicrostepAddr"}},
    {Reg::STANDBY_DELAY, K::Spin, {"EditStandbyDelay"}, {"StaticStandbyDelay"}},
    {Reg::PULSE_LENGTH, K::Spin, {"EditPulseLength"}, {"StaticPulseLength"}},
};

const RegisterRow kRefSwitchRows[] = {
    // Thirteen zeros until the first poll writes the fourteen digits of the register.
    {Reg::SWITCH_MODE, K::BitCombo, {"CbSwitchMode"}, {"StaticSwitchMode"}, "0000000000000", 10},
    {Reg::POS_LIMIT_L, K::Spin, {"EditPosLimitLeft"}, {"StaticPosLimitLeft"}},
    {Reg::POS_LIMIT_R, K::Spin, {"EditPosLimitRight"}, {"StaticPosLimitRight"}},
};
// Seven names, one per entry of Bits::SwitchStatus, in bit order.
const char *const kSwitchStatusLeds[] = {"LedStopSwitchLeft",  "LedStopSwitchRight", "LedLatchLeftReady",
                                         "LedLatchRightReady", "LedStopLeftEvent",   "LedStopRightEvent",
                                         "LedStopLoadSentry"};
const ReadOnlyLeds kRefSwitchLeds[] = {{Reg::SWITCH_STATUS, kSwitchStatusLeds, lcDarkGray}};

// SEQ_MODE and CURRENT_CTRL have LEDs among their displays for their flags. STALL_THRESH's display
// carries the caption "STALL_VALUE:".
const RegisterRow kSequencerRows[] = {
    {Reg::SEQ_MODE, K::SeqMode, {"EditSeqMode", "CheckSeqMode"}, {"StaticSeqMode", "LedSeqMode"}},
    {Reg::CURRENT_CTRL,
     K::CurrentCtrl,
     {"EditCurrentCtrlOp", "CheckCurrentCtrlOpMD", "EditCurrentCtrlStdby", "CheckCurrentCtrlStdbyMD"},
     {"StaticCurrentCtrlOp", "LedCurrentCtrlOpMD", "StaticCurrentCtrlStdby", "LedCurrentCtrlStdbyMD"}},
    {Reg::STALL_THRESH, K::Spin, {"EditStallThreshold"}, {"StaticStallThreshold"}, "0", 0, "STALL_VALUE:"},
    {Reg::CHOP_CLOCK_DIV, K::Spin, {"EditChopClkDiv"}, {"StaticChopClkDiv"}},
};
// Three names, one per entry of Bits::DriverStatus.
const char *const kDriverStatusLeds[] = {"LedDriverStatusError", "LedDriverStatusOTPW", "LedDriverStatusStall"};
const ReadOnlyLeds kSequencerLeds[] = {{Reg::DRIVER_STATUS_FLAGS, kDriverStatusLeds, lcDarkGray}};

// Eight zeros each, matching the eight binary digits of both interrupt registers.
const RegisterRow kInterruptRows[] = {
    {Reg::INTERRUPT_MASK, K::BitCombo, {"CbInterruptMask"}, {"StaticInterruptMask"}, "00000000", 8},
    {Reg::INTERRUPT_FLAG, K::BitCombo, {"CbInterruptFlags"}, {"StaticInterruptFlags"}, "00000000", 8},
};

using P = RegisterPageId;
// Must list the pages in RegisterPageId order, seven in all, because RegisterPageLayoutOf indexes
// this array by the enum's value. {} leaves a span empty. Only Encoder and RefSwitch name a check
// button, and only RefSwitch names a continuous check.
const RegisterPageLayout kPages[] = {
    {P::RampGen, "RGRampRegisters", "BtnRGCopy", kRampRows, kRampValues, kRampLeds},
    {P::Encoder, "RGEncoderRegisters", "BtnEncoderCopy", kEncoderRows, kEncoderValues, {}, "BtnCheckEncStatus"},
    {P::PID, "RGPIDRegisters", "BtnPidCopy", kPidRows, kPidValues, {}},
    {P::StepDir, "RGStepDirRegisters", "BtnStepDirCopy", kStepDirRows, {}, {}},
    {P::RefSwitch, "RGRefSwitchRegisters", "BtnRefSwitchCopy", kRefSwitchRows, {}, kRefSwitchLeds,
     "BtnCheckSwitchStatus", "CheckSwitchStatusContinous"},
    {P::Sequencer, "RGSequencerRegisters", "BtnSequencerCopy", kSequencerRows, {}, kSequencerLeds},
    {P::Interrupt, "RGInterruptRegisters", "BtnInterruptCopy", kInterruptRows, {}, {}},
};

} // namespace

std::span<const RegisterPageLayout> RegisterPageLayouts()
{
    return kPages;
}

// Indexes directly without a bounds check, so id must be one of the seven enumerators.
const RegisterPageLayout &RegisterPageLayoutOf(RegisterPageId id)
{
    return kPages[int(id)];
}

// Only Send-sourced registers get an index. V_MAX gets its position 2, while polled X_ACTUAL and
// PID_ISUM, whose source is None, get -1. An address missing from the catalogue throws through
// RegisterAt.
int DisplayIndex(const RegisterRow &row)
{
    const RegisterInfo &reg = RegisterAt(row.address);
    return reg.actual == ActualSource::Send ? reg.position : -1;
}
