#pragma once
// Template and control ids of the parameter window; each control's object
// name is its id (idName), for the window and its tests alike.

namespace paramdlg {
constexpr int IDD_PARAMS = 143;
constexpr int IDC_READFILE = 1006;     // "读取"
constexpr int IDC_SAVEFILE = 1007;     // "另存"
constexpr int IDC_UPLOAD = 1008;       // "上传"
constexpr int IDC_DOWNLOAD = 1009;     // "下发"
constexpr int IDC_SAVE = 1010;         // "保存"
constexpr int IDC_LIST = 1011;         // the parameter list
constexpr int IDC_PROGRESS = 1012;
constexpr int IDC_SHOWALL = 1013;      // "全部参数"
constexpr int IDC_SHOWCOMMON = 1014;   // "常规参数"
constexpr int IDC_DOWNLOADEACH = 1015; // "逐个下发"
constexpr int IDC_FACTORY = 1016;      // "出厂比较": marks the values unlike the factory's
constexpr int IDC_FACTORYRESET = 1017; // "恢复出厂": the selected rows back to them
constexpr int IDC_GROUP = 1043;
constexpr int IDC_EDIT = 1111;         // the list's in-place editor
} // namespace paramdlg
