#pragma once
// The windows that watch the drive during a soak: the wave monitor polling
// the monitor block (its readings change by themselves and are not
// checked; a poll that stopped is started again), and the alarm window
// reading the drive's alarms, its list checked against the drive's alarm
// registers.

#include "SoakContext.h"

#include <QPointer>

class CAlarmDlg;
class CWaveDlg;

class SoakWave {
public:
    explicit SoakWave(SoakContext &cx) : m_cx(cx) {}
    bool open();
    // Starts the poll again when a failure stopped it.
    void keepPolling();

private:
    SoakContext &m_cx;
    QPointer<CWaveDlg> m_dlg;
};

class SoakAlarms {
public:
    explicit SoakAlarms(SoakContext &cx) : m_cx(cx) {}
    bool open();
    void read();

private:
    void checkList();

    SoakContext &m_cx;
    QPointer<CAlarmDlg> m_dlg;
};
