#include "CaptureProbe.h"

#include "common/PostedMessage.h"

namespace {
constexpr unsigned kFailed = WM_USER + 900; // the probe's own notice of a failure
}

void CaptureProbe::captureProgress(std::uint32_t n, std::int32_t total)
{
    postMessage(this, WM_CAPTURE_PROGRESS, n, total);
}

void CaptureProbe::captureDone() { postMessage(this, WM_CAPTURE_DONE); }

void CaptureProbe::captureFailed(const QString &text)
{
    // The text travels in a queued lambda; the message only marks the turn.
    QMetaObject::invokeMethod(this, [this, text] { failures << text; }, Qt::QueuedConnection);
    postMessage(this, kFailed);
}

bool CaptureProbe::event(QEvent *e)
{
    switch (CPostedMessage::messageOf(e)) {
    case WM_CAPTURE_PROGRESS: {
        const auto *m = static_cast<const CPostedMessage *>(e);
        progress << qMakePair(quint32(m->wParam()), qint32(m->lParam()));
        return true;
    }
    case WM_CAPTURE_DONE:
        ++done;
        return true;
    case kFailed:
        if (!holdFailures && worker)
            worker->answerFailure();
        return true;
    default:
        return QObject::event(e);
    }
}
