// The trial run window's capture as it comes in: the worker's progress, the
// end of its run, the curves of what it read back and the one box that
// tells why a capture is not whole.
#include "trial/CRunTestDlg.h"

#include "ui/DialogSeam.h"
#include "ui/LinkFailureText.h"
#include "linkport/CLinkport.h"
#include "plot/Plotix.h"
#include "trial/CCaptureWorker.h"
#include "trial/CStepPanel.h"
#include "trial/CaptureReport.h"
#include "trial/CaptureDecode.h"
#include "trial/RunFigures.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <vector>

void CRunTestDlg::OnCaptureProgress(std::uintptr_t wParam, std::intptr_t lParam)
{
    const double total = static_cast<double>(static_cast<std::int32_t>(lParam));
    const double ratio = total != 0 ? static_cast<double>(static_cast<std::uint32_t>(wParam)) / total : 0;
    const double pct = std::trunc(ratio * 100);
    const int percent = std::isfinite(pct) ? static_cast<int>(std::clamp(pct, -1e9, 1e9)) : 0;
    m_lblProgress->setText(tr("完成:%1%").arg(percent));
    m_progress->setValue(std::clamp(percent, 0, 100));
}

void CRunTestDlg::OnCaptureDone()
{
    // Only the latest worker's own capture, once it has read back what it
    // could: the samples it did not get stay gaps.
    if (!m_worker)
        return;
    const CaptureOutcome o = m_worker->outcome();
    if (!o.readingBegan || o.end == CaptureOutcome::End::Running || o.end == CaptureOutcome::End::Stopped)
        return;
    const CaptureResult &r = m_worker->result();
    using Add = void (Plotix::*)(int, float);
    constexpr Add add[4] = {&Plotix::AddValueToArraryCHN1, &Plotix::AddValueToArraryCHN2,
                            &Plotix::AddValueToArraryCHN3, &Plotix::AddValueToArraryCHN4};
    for (int ch = 0; ch < 4; ++ch) {
        // The signals of the capture, whatever a wave file load set meanwhile;
        // a sample the drive did not deliver goes in as a gap, never data.
        const std::vector<double> s = capturedecode::channel(r, ch);
        for (std::size_t k = 0; k < s.size(); ++k)
            (m_plot->*add[ch])(int(k), float(s[k]));
    }
    m_plot->FitReference(); // a kept run stays on the scales, to compare with
    m_plot->RefreshDisplay();
    showStepFigures();
}

void CRunTestDlg::showStepFigures()
{
    const CaptureResult &r = m_worker->result();
    const tuning::MovePlan plan = tuning::planMove(m_runMove);
    m_stepPanel->ShowFigures(runfigures::compute(r, m_runInterval * 1e-6, plan), m_runNames);
}
void CRunTestDlg::OnCaptureEnded()
{
    using End = CaptureOutcome::End;
    // Only the latest worker's own end; one stopped meanwhile tells nothing.
    if (!m_worker)
        return;
    const CaptureOutcome o = m_worker->outcome();
    if (o.end == End::Running || o.end == End::Stopped)
        return;
    OnCaptureDone();
    m_lblProgress->setText(capturereport::finalState(o, m_progress->value()));
    if (o.end == End::Whole)
        return;

    CLinkport *l = link();
    const QString cause =
        o.failed ? linkfailure::causeText(CLinkError(o.lastKind, std::string(), o.lastExceptionCode), l)
                 : QString();
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if (o.end == End::TimedOut) {
        // Nothing will come of this run: the move it started is ended here,
        // and the button is back at 起动 once the stop word landed.
        text = capturereport::timeOutText(o, m_worker->result().points, m_waitLimit, cause);
        icon = QMessageBox::Warning;
        QString untold;
        if (stopMove(&untold)) {
            m_btnStart->setText(tr("起动"));
            updateMotionButtons();
        } else
            text += u'\n' + untold;
    } else {
        text = CCaptureWorker::readFailedText() + u'\n'
               + capturereport::readBackText(o, m_worker->result(), m_runInterval, cause);
        // The port went away during the move: nothing can reach the drive, so
        // the motor keeps what it was told until the link is back.
        const bool lost = m_bMoveMayRun && l && l->LinkLost();
        m_bLossTold = m_bLossTold || lost;
        if (lost)
            text += u'\n' + linkLostText();
    }
    m_bBoxOpen = true; // the view keeps this window until the box is answered
    const QPointer<CRunTestDlg> self(this);
    AxMessageBox(this, text, QString(), QMessageBox::Ok, icon);
    if (self)
        m_bBoxOpen = false;
}
