#pragma once
// The parameter window under a soak: uploads (上传) and edits in place, each
// followed by a look at every value cell against the drive's registers.

#include "SoakContext.h"

#include <QPointer>

class CParamDlg;

class SoakParams {
public:
    explicit SoakParams(SoakContext &cx) : m_cx(cx) {}

    bool open(); // false when the window did not open
    void upload();
    // Edits the next of a few harmless parameters to a new value in range.
    void edit();

private:
    // Every value cell against the drive: a cell shows what the drive holds,
    // or is marked as not known.
    void checkCells(const char *after);
    void checkButtons();
    int rowOf(int address) const;

    SoakContext &m_cx;
    QPointer<CParamDlg> m_dlg;
    int m_nextEdit = 0;
};
