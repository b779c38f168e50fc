#pragma once
// Command words of the drive's command set, shared by the program and the
// drive simulator so both sides agree on them. Each is written as one 16-bit
// register value with CLinkport::WriteValue to the register named beside it
// (common/DriveRegisters.h).

#include "common/DriveRegisters.h"

#include <cstdint>

// Written to drivereg::kSaveCommand: the drive stores its parameters, then
// clears its save status (drivereg::saveStatusRegister) to 0.
constexpr std::int16_t DRIVE_SAVE_WORD = 0x55AA;
// Written to drivereg::alarmClearRegister of the model: the drive clears its
// active alarm codes (drivereg::kAlarm1, kAlarm2).
constexpr std::int16_t DRIVE_ALARM_CLEAR_WORD = 0x00AA;
// Written to drivereg::kCaptureArm: the drive records the signals set up in
// 9801..9806 on the next run; drivereg::kCaptureCount counts the samples.
constexpr std::int16_t DRIVE_CAPTURE_ARM_WORD = 0x00A5;
// drivereg::kRun runs the trial move (and records an armed capture) while it
// holds the run word; the stop word ramps the motor down and ends the run.
constexpr std::uint16_t DRIVE_RUN_REGISTER = drivereg::kRun;
constexpr std::int16_t DRIVE_RUN_WORD = 2;
constexpr std::int16_t DRIVE_STOP_WORD = 0;
