#pragma once
// Template and control ids of the wave monitor; each control's object name
// is its id (idName), for the window and its tests alike.

namespace wavedlg {
constexpr int IDD_WAVE = 159;
constexpr int IDC_LOAD = 1016;      // " 读取"
constexpr int IDC_SAVE = 1017;      // "另存"
constexpr int IDC_SIGNAL1 = 1019;   // signal lists CH1..CH4
constexpr int IDC_SIGNAL2 = 1021;
constexpr int IDC_SIGNAL3 = 1023;
constexpr int IDC_SIGNAL4 = 1025;
constexpr int IDC_SHOW1 = 1020;     // check boxes "CH1".."CH4"
constexpr int IDC_SHOW2 = 1022;
constexpr int IDC_SHOW3 = 1024;
constexpr int IDC_SHOW4 = 1026;
constexpr int IDC_STARTSTOP = 1028; // "开始采集" / "停止"
constexpr int IDC_INTERVAL = 1036;  // sample interval in ms
constexpr int IDC_PLOT = 1038;      // the plot

constexpr int kSignalIds[4] = {IDC_SIGNAL1, IDC_SIGNAL2, IDC_SIGNAL3, IDC_SIGNAL4};
constexpr int kShowIds[4] = {IDC_SHOW1, IDC_SHOW2, IDC_SHOW3, IDC_SHOW4};
} // namespace wavedlg
