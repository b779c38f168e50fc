#pragma once
// Command words of the drive's command set, shared by the program and the
// drive simulator so both sides agree on them. Each is written as one 16-bit
// register value with CLinkport::WriteValue.

#include <cstdint>

// Written to register 500: the drive stores its parameters, then clears its
// save status register (500 for the KTA family, 200 for the others) to 0.
constexpr std::int16_t DRIVE_SAVE_WORD = 0x55AA;
// Written to register 501 (KTA family) or 201 (other models): the drive clears
// its active alarm codes (registers 160 and 202).
constexpr std::int16_t DRIVE_ALARM_CLEAR_WORD = 0x00AA;
// Written to register 9807: the drive starts recording the signals set up in
// registers 9801..9806; register 9808 counts the samples per channel.
constexpr std::int16_t DRIVE_CAPTURE_ARM_WORD = 0x00A5;
// Register 53 runs the trial move of registers 97/98/99 (and records an
// armed capture) while it holds the run word; the stop word ramps the motor
// down and ends the run.
constexpr std::uint16_t DRIVE_RUN_REGISTER = 53;
constexpr std::int16_t DRIVE_RUN_WORD = 2;
constexpr std::int16_t DRIVE_STOP_WORD = 0;
