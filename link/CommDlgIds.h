#pragma once
// Template and control ids of the connection dialog; each control's object
// name is its id (idName), for the dialog and its tests alike.

namespace commdlg {
constexpr int IDD_COMM = 140;
constexpr int IDC_CONNECT = 1000;
constexpr int IDC_PORT = 1001;
constexpr int IDC_BAUD = 1002;
constexpr int IDC_DEVICE = 1003;
constexpr int IDC_OFFLINE = 1004;
constexpr int IDC_MODEL = 1015;
} // namespace commdlg
