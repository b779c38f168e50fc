#pragma once
// What a capture worker tells its owner, heard on the test's thread the way
// the trial run window hears it: the worker's calls are posted here.

#include "trial/CCaptureWorker.h"

#include <QList>
#include <QObject>
#include <QPair>

class CaptureProbe : public QObject, public CaptureListener {
public:
    QList<QPair<quint32, qint32>> progress; // (done, total) in order
    int ended = 0;                          // end notices heard

    void captureProgress(std::uint32_t n, std::int32_t total) override;
    void captureEnded() override;

protected:
    bool event(QEvent *e) override;
};
