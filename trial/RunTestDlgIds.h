#pragma once
// Template and control ids of the trial run window; each control's object
// name is its id (idName), for the window and its tests alike.

namespace runtestdlg {
constexpr int IDD_RUN_TEST = 145;
constexpr int IDC_LOAD = 1016;     // " 读取"
constexpr int IDC_SAVE = 1017;     // "另存"
constexpr int IDC_CH1_LIST = 1019; // CH n: list 1019 + 2(n-1), check box 1020 + 2(n-1)
constexpr int IDC_CH1 = 1020;
constexpr int IDC_CH2_LIST = 1021;
constexpr int IDC_CH2 = 1022;
constexpr int IDC_CH3_LIST = 1023;
constexpr int IDC_CH3 = 1024;
constexpr int IDC_CH4_LIST = 1025;
constexpr int IDC_CH4 = 1026;
constexpr int IDC_TAB = 1027;
constexpr int IDC_START = 1028;    // "起动" / "停止"
constexpr int IDC_INTERVAL = 1036; // sample interval in microseconds
constexpr int IDC_PLOT = 1038;
constexpr int IDC_PROGRESS_TEXT = 1044;
constexpr int IDC_PROGRESS = 1012;
constexpr int IDC_STEP_FIGURES = 1049; // the step-response figures under the plot
constexpr int IDC_JOG_FORWARD = 1050; // "正转点动": turns while held
constexpr int IDC_JOG_REVERSE = 1051; // "反转点动"
} // namespace runtestdlg
