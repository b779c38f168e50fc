#pragma once
// What a capture worker tells its owner, heard on the test's thread the way
// the trial run window hears it: the worker's calls are posted, and a read
// failure is answered from here (or left open, to see what a stop does).

#include "trial/CCaptureWorker.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class CaptureProbe : public QObject, public CaptureListener {
public:
    // A failure is answered as soon as it is heard, unless holdFailures.
    bool holdFailures = false;
    CCaptureWorker *worker = nullptr;

    QList<QPair<quint32, qint32>> progress; // (done, total) in order
    int done = 0;
    QStringList failures;

    void captureProgress(std::uint32_t n, std::int32_t total) override;
    void captureDone() override;
    void captureFailed(const QString &text) override;

protected:
    bool event(QEvent *e) override;
};
