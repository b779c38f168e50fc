#pragma once
// The trial run window under a soak: one capture after another (start, wait
// for its end, stop the move), each checked against the capture memory of
// the drive that recorded it, and its end against a generous bound.

#include "SoakContext.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class CRunTestDlg;
class QPushButton;

class SoakTrial {
public:
    explicit SoakTrial(SoakContext &cx) : m_cx(cx) {}

    bool open();
    void capture();

private:
    // The gain and motion pages show what the drive holds.
    void checkPages();
    // The drive's capture set-up is the one the window shows.
    void checkSetup(const drivesim::DriveSim &recorder, const QString &name, bool whole);
    // The plotted samples of a capture against the recorder's memory.
    void checkSamples(const drivesim::DriveSim &recorder, const QString &name, bool whole);
    // Presses 停止 until the window shows 起动, three times at most.
    void pressStop(QPushButton *start);
    void stopMove(const std::shared_ptr<drivesim::DriveSim> &recorder, int generation, const QString &name);

    SoakContext &m_cx;
    QPointer<CRunTestDlg> m_dlg;
    int m_nextSetup = 0;
};
