#pragma once
// Template and control ids of the alarm window; each control's object name is
// its id (idName), for the window and its tests alike.

namespace alarmdlg {
constexpr int IDD_ALARMS = 144;
constexpr int IDC_ALARM_LIST = 1014;
constexpr int IDC_CLEAR_ALARMS = 1039;
} // namespace alarmdlg
