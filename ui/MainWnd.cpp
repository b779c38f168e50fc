/*
 * Keeps the pointer to the registered main frame and finds the program directory for the windows.
 */
#include "ui/MainWnd.h"

#include "ui/ProgramDir.h"

namespace {
CMainWnd *s_pInstance = nullptr;
}

CMainWnd::CMainWnd() { s_pInstance = this; }

CMainWnd::~CMainWnd()
{
    // A frame that a newer one has replaced must not clear the newer registration.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

CMainWnd *CMainWnd::instance() { return s_pInstance; }

QString CMainWnd::GetExeDir() const { return programdir::GetExeDir(); }
