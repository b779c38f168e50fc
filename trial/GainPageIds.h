#pragma once
// Template and control ids of the gain page of the trial run.

namespace gainpage {
constexpr int IDD_GAIN = 148;
constexpr int IDC_POS_GAIN = 1029;
constexpr int IDC_POS_FEEDFORWARD = 1030;
constexpr int IDC_GEAR_NUMERATOR = 1031;
constexpr int IDC_GEAR_DENOMINATOR = 1032;
constexpr int IDC_SPEED_FILTER = 1033;
constexpr int IDC_SPEED_FEEDFORWARD = 1034;
constexpr int IDC_SPEED_GAIN = 1035;
constexpr int IDC_SPEED_INTEGRAL = 1036;
constexpr int IDC_TORQUE_FILTER = 1039;
constexpr int IDC_CURRENT_GAIN = 1038;
constexpr int IDC_CURRENT_INTEGRAL = 1037;
} // namespace gainpage
