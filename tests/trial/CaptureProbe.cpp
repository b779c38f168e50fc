/*
 * Turns the worker's two callbacks into messages posted to the probe itself, so that progress and
 * ended change only in event(), on the probe's own thread, and need no lock.
 */
#include "CaptureProbe.h"

#include "common/PostedMessage.h"

void CaptureProbe::captureProgress(std::uint32_t n, std::int32_t total)
{
    postMessage(this, WM_CAPTURE_PROGRESS, n, total);
}

void CaptureProbe::captureEnded() { postMessage(this, WM_CAPTURE_DONE); }

bool CaptureProbe::event(QEvent *e)
{
    switch (CPostedMessage::messageOf(e)) {
    case WM_CAPTURE_PROGRESS: {
        const auto *m = static_cast<const CPostedMessage *>(e);
        progress << qMakePair(quint32(m->wParam()), qint32(m->lParam()));
        return true;
    }
    case WM_CAPTURE_DONE:
        ++ended;
        return true;
    default:
        return QObject::event(e);
    }
}
