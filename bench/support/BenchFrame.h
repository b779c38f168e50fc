#pragma once
// The main frame as a window sees it in a benchmark: the link object,
// nothing else.

#include "ui/MainWnd.h"
#include "linkport/CLinkport.h"

class BenchFrame : public CMainWnd {
public:
    BenchFrame() { m_pLinkport = new CLinkport; }
    ~BenchFrame() override { delete m_pLinkport; }
    void EnableDriveCommands() override { m_bLinkActive = 1; }
    void DisableDriveCommands() override { m_bLinkActive = 0; }
    void SetWindowText(const QString &) override {}
    QWidget *mainWindow() override { return nullptr; }
};
