#pragma once
// The drive's register map: every register the program, the command line and
// the drive simulator address, with what the drive does with it. Registers
// 0..199 are the parameter table of the drive's model (the drive database
// names them); the ones the program writes or reads by name are listed here.
// Command words (save, clear, arm, run, stop) are in common/DriveCommands.h.
//
// Header-only and free of Qt, so the simulator shares it.

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace drivereg {

using Address = std::uint16_t;

// ---- Parameters ------------------------------------------------------------

// Parameter slots of a model's table: addresses 0..kParameterSlots - 1.
constexpr int kParameterSlots = 200;

// A fixed value the master reads on connecting to see that the drive answers.
constexpr Address kConnectionTest = 2;
// 0: position control, 1: simulated run (the set-up below), 13: PC control.
constexpr Address kControlMode = 4;

// Gains of the trial run's gain page (and of the simulated servo).
constexpr Address kPositionGain = 5;        // 1/s
constexpr Address kPositionFeedForward = 6; // %
constexpr Address kGearNumerator = 9;       // electronic gear = numerator / denominator
constexpr Address kGearDenominator = 10;
constexpr Address kSpeedGain = 17;          // Hz
constexpr Address kSpeedIntegralTime = 18;  // 0.1 ms
constexpr Address kSpeedFilter = 19;        // 0.01 ms
constexpr Address kCurrentGain = 43;
constexpr Address kCurrentIntegralTime = 44; // 0.01 ms
constexpr Address kTorqueFilter = 50;        // 0.01 ms
constexpr Address kSpeedFeedForward = 80;    // %
// Further servo settings the drive's loops use.
constexpr Address kForwardTorqueLimit = 40; // % of rated torque
constexpr Address kReverseTorqueLimit = 41; // % of rated torque
constexpr Address kInertiaRatio = 58;       // load / rotor inertia, %
// The torque command's notch filters: frequency (Hz, 5000: off), width 0..20,
// depth 0..100 (% of the centre passed). Notch 1 has no width register (53 is
// the run word): it keeps the factory width of notch 2.
constexpr Address kNotch1Frequency = 52;
constexpr Address kNotch1Depth = 54;
constexpr Address kNotch2Frequency = 55;
constexpr Address kNotch2Width = 56;
constexpr Address kNotch2Depth = 57;
// The motor's type code: which motor the drive drives (its data is the drive
// database's MotorData row of that code).
constexpr Address kMotorCode = 1;

// The trial move: length kRevolutions x 10000 + kPulses pulses at kSpeed
// rpm, ramps of kAccelTime / kDecelTime ms per 1000 rpm.
constexpr Address kAccelTime = 29;
constexpr Address kDecelTime = 30;
constexpr Address kRevolutions = 97;
constexpr Address kPulses = 98;
constexpr Address kSpeed = 99;         // rpm, signed: the sign is the direction
constexpr Address kAcceleration = 109; // r/s^2
// Holding the run word the drive makes the trial move (and records an armed
// capture); the stop word ramps the motor down and ends the run.
constexpr Address kRun = 53;
// 1: the drive holds the motor enabled without an enable input.
constexpr Address kEnable = 95;
// ms of silence from the master after which the drive raises AL-21 and stops;
// 0: not watched.
constexpr Address kCommWatchdog = 86;

// Simulated run (control mode 1): the master writes the five set-up values.
constexpr Address kSimulatedRunFirst = 111;
constexpr int kSimulatedRunCount = 5;

// ---- Registers the drive fills itself ---------------------------------------

// The live monitor block, read in one go (common/MonitorMap.h: which signal
// sits where).
constexpr Address kMonitorFirst = 140;
constexpr int kMonitorCount = 16;
constexpr Address kBusVoltage = 153; // V

// The active alarm codes: every model reports one in kAlarm1; models outside
// the KTA family report a second one in kAlarm2.
constexpr Address kAlarm1 = 160;
constexpr Address kAlarm2 = 202;

// Registers the drive fills itself: it takes writes to them and ignores them
// (a download of the whole parameter table writes the monitor block back, so
// a download skips them, a parameter file need not hold them, and a
// comparison with the drive leaves them out).
constexpr bool isStatusRegister(long address)
{
    return (address >= kMonitorFirst && address < kMonitorFirst + kMonitorCount) || address == kAlarm1 ||
           address == kAlarm2;
}

// ---- Save and alarm clear, by model -----------------------------------------

// Takes the save word: the drive stores its parameters.
constexpr Address kSaveCommand = 500;
// Save status of models outside the KTA family: non-zero while a save is
// under way, 0 when it is done. The save poll reads it first on every model.
constexpr Address kSaveStatus = 200;
// Take the alarm clear word: the drive clears kAlarm1 and kAlarm2.
constexpr Address kAlarmClear = 201;    // models outside the KTA family
constexpr Address kAlarmClearKta = 501; // KTA family

// "KTA" and "KTA_X" keep their save status and alarm clear apart from the
// other models.
constexpr bool ktaFamily(std::string_view model) { return model == "KTA" || model == "KTA_X"; }
// The same for any other string type that compares with a C string (QString).
template <typename String>
    requires(!std::is_convertible_v<const String &, std::string_view>)
bool ktaFamily(const String &model)
{
    return model == "KTA" || model == "KTA_X";
}

// The KTA family's save status is the command register itself, busy until it
// falls to 0; the other models report in kSaveStatus.
constexpr Address saveStatusRegister(bool kta) { return kta ? kSaveCommand : kSaveStatus; }
template <typename String>
constexpr Address saveStatusRegister(const String &model)
{
    return saveStatusRegister(ktaFamily(model));
}

constexpr Address alarmClearRegister(bool kta) { return kta ? kAlarmClearKta : kAlarmClear; }
template <typename String>
constexpr Address alarmClearRegister(const String &model)
{
    return alarmClearRegister(ktaFamily(model));
}

// Whether the model reports a second alarm code in kAlarm2.
template <typename String>
constexpr bool hasSecondAlarm(const String &model)
{
    return !ktaFamily(model);
}

// ---- 32-bit settings --------------------------------------------------------

// A 32-bit value in two registers, the low half in the lower one.
// The trial run's position increment (pulses).
constexpr Address kPositionIncrement = 330;

// ---- Capture ----------------------------------------------------------------

// Set-up, written in this order before arming: the channel count, the signal
// numbers of channels 1..4, the sample interval (us, a multiple of 100).
constexpr Address kCaptureChannels = 9801;
constexpr Address captureSignalRegister(int channel) { return Address(kCaptureChannels + channel); } // 1..4
constexpr Address kCaptureInterval = 9806;
// Takes the arm word: the drive records from the start of the next run.
constexpr Address kCaptureArm = 9807;
// Samples per channel recorded so far (the drive's own).
constexpr Address kCaptureCount = 9808;

// The capture memory: the recorded channels one after the other, each of
// captureSamples(channels) samples, a sample in two registers (low half
// first); positions as int32, the other signals as IEEE-754 float bits.
// It belongs to the drive: writes to it and to kCaptureCount are refused.
constexpr Address kCaptureMemory = 10000;
constexpr int kCaptureMemoryRegisters = 2 * 8192;

// Samples per channel the drive records for 1..4 channels; 0 otherwise.
constexpr int captureSamples(int channels)
{
    switch (channels) {
    case 1: return 8192;
    case 2: return 4096;
    case 3:
    case 4: return 2048;
    default: return 0;
    }
}

// First register of sample `sample` of the k-th recorded channel (k = 0 for
// the first) when each channel holds `samples` samples.
constexpr Address captureAddress(int k, int samples, int sample)
{
    return Address(kCaptureMemory + 2 * samples * k + 2 * sample);
}

// ---- Agreement of the map with itself -----------------------------------------

static_assert(kMonitorFirst + kMonitorCount <= kAlarm1, "the monitor block ends before the alarm register");
static_assert(kAlarm1 < kParameterSlots && kAlarm2 >= kParameterSlots,
              "the first alarm register lies in the parameter table, the second beyond it");
static_assert(kCaptureMemory + kCaptureMemoryRegisters <= 0x10000, "the capture memory fits the address space");
static_assert(captureAddress(3, captureSamples(4), captureSamples(4)) == kCaptureMemory + kCaptureMemoryRegisters,
              "four channels fill the capture memory");
static_assert(!ktaFamily("KTB") && ktaFamily("KTA_X") && saveStatusRegister(std::string_view("KTA")) == 500 &&
              alarmClearRegister(std::string_view("KTE")) == 201);

} // namespace drivereg
