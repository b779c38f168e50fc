#pragma once
// Template and control ids of the alarm window; each control's object name is
// its id (idName), for the window and its tests alike.

namespace alarmdlg {
constexpr int IDD_ALARMS = 144;
constexpr int IDC_ALARM_LIST = 1014;
constexpr int IDC_CLEAR_ALARMS = 1039;
constexpr int IDC_ALARM_TABS = 1040;     // "当前报警", "报警历史"
constexpr int IDC_ALARM_HISTORY = 1041;  // the history list, newest first
constexpr int IDC_HISTORY_NOTE = 1042;   // what could not be read or written

} // namespace alarmdlg
