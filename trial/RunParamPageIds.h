#pragma once
// Template and control ids of the motion settings page of the trial run.

namespace runparampage {
constexpr int IDD_RUN_PARAM = 147;
constexpr int IDC_REVOLUTIONS = 1035;
constexpr int IDC_PULSES = 1030;
constexpr int IDC_SPEED = 1031;
constexpr int IDC_ACCELERATION = 1032;
constexpr int IDC_ACCEL_TIME = 1033;
constexpr int IDC_DECEL_TIME = 1034;
constexpr int IDC_INCREMENT = 1045;
constexpr int IDC_CONTROL_MODE = 1047;
constexpr int IDC_FORCE_ENABLE = 1048;
constexpr int IDC_SIMULATE = 1018;
constexpr int IDC_MOTOR_ENABLE = 1019;
} // namespace runparampage
