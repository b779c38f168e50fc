#pragma once
// Resource numbers of the program: commands, templates, controls, pictures.

#include "ui/ControlId.h"
#include "ui/Pictures.h"

namespace res {

// Commands (menu items and toolbar buttons).
constexpr int ID_CONNECT = 32771;
constexpr int ID_EXIT = 32772;
constexpr int ID_PARAMETERS = 32773;
constexpr int ID_TRIAL_RUN = 32774;
constexpr int ID_ALARMS = 32775;
constexpr int ID_WAVE_MONITOR = 32776;
constexpr int ID_APP_ABOUT = 57664;

constexpr int IDR_MAINFRAME = 128;     // menu, toolbar, document template
constexpr int ID_TOOLBAR = 0xE800;     // 59392
constexpr int ID_STATUSBAR = 0xE801;   // 59393

// Dialog templates.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_PARAMETERS = 143;
constexpr int IDD_ALARMS = 144;
constexpr int IDD_TRIAL_RUN = 145;
constexpr int IDD_WAVE_MONITOR = 159;

// Controls of the About box.
constexpr int IDC_LINK_README = 1041;
constexpr int IDC_LINK_DOCS = 1042;

} // namespace res
