// The posted-message hand-over as ThreadSanitizer must see it: a worker fills
// a plain buffer and posts a message; the window thread reads the buffer when
// the message arrives, with an application-wide event filter looking at every
// event's type first (as the parameter window's Enter filter does). The queue
// orders all of it, but the queue's lock is inside Qt, out of TSan's sight:
// without the hand-over told to TSan (common/PostedMessage.h) this run ends
// with data-race reports and fails. In the other builds it checks the
// delivery: every message arrives, in order, with what was written before it.
#include "common/PostedMessage.h"

#include <QtTest>

#include <thread>
#include <vector>

namespace {
constexpr unsigned kFilled = WM_USER + 200;
constexpr unsigned kEnded = WM_USER + 201;
constexpr int kRounds = 200;

// Receives on the test's thread and copies out what the worker wrote.
class Receiver : public QObject {
public:
    std::vector<int> *buffer = nullptr; // written by the worker before each post
    std::vector<int> seen;              // buffer's last value at each message
    bool ended = false;

protected:
    bool event(QEvent *e) override
    {
        switch (CPostedMessage::messageOf(e)) {
        case kFilled: {
            const auto *m = static_cast<const CPostedMessage *>(e);
            const auto k = m->wParam();
            seen.push_back(k < buffer->size() ? (*buffer)[k] : -1);
            return true;
        }
        case kEnded:
            ended = true;
            return true;
        default:
            return QObject::event(e);
        }
    }
};

// Looks at the type of every event the application delivers.
class TypeFilter : public QObject {
public:
    int posted = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == CPostedMessage::kType)
            ++posted;
        return QObject::eventFilter(watched, e);
    }
};
} // namespace

class TestHandover : public QObject {
    Q_OBJECT
private slots:
    void workerResultsReachTheReceiver()
    {
        TypeFilter filter;
        qApp->installEventFilter(&filter);
        std::vector<int> buffer(kRounds, 0);
        Receiver r;
        r.buffer = &buffer;
        std::thread worker([&] {
            for (int k = 0; k < kRounds; ++k) {
                buffer[std::size_t(k)] = 1000 + k; // plain writes, no lock: the post hands them over
                postMessage(&r, kFilled, std::uintptr_t(k));
            }
            postMessage(&r, kEnded);
        });
        QTRY_VERIFY_WITH_TIMEOUT(r.ended, 30000);
        worker.join();
        qApp->removeEventFilter(&filter);
        QCOMPARE(int(r.seen.size()), kRounds);
        for (int k = 0; k < kRounds; ++k)
            QCOMPARE(r.seen[std::size_t(k)], 1000 + k);
        QCOMPARE(filter.posted, kRounds + 1);
    }
};

QTEST_GUILESS_MAIN(TestHandover)
#include "tst_tsan_handover.moc"
