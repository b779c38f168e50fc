// The worker helper every thread of the program runs on: a stop reaches the
// body and cuts its pause short, the bounded join tells a busy body from an
// ended one, the destructor waits for the body (never detaches), and a new
// start waits for the previous run and begins with a fresh stop.
#include "common/WorkerThread.h"

#include <QtTest>

#include <atomic>
#include <latch>
#include <thread>

using namespace std::chrono_literals;

class TestWorkerThread : public QObject {
    Q_OBJECT
private slots:
    // A body pausing for a minute: a stop before or during the pause ends it
    // at once (the join's bound is far shorter than the pause); without a
    // stop the pause runs out and says so.
    void pauseEndsOnStop_data()
    {
        QTest::addColumn<int>("when"); // 0 no stop, 1 before the pause, 2 during it
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<bool>("pausedThrough");
        QTest::newRow("no stop: the pause runs out") << 0 << 30 << true;
        QTest::newRow("stop before the pause") << 1 << 60000 << false;
        QTest::newRow("stop during the pause") << 2 << 60000 << false;
    }
    void pauseEndsOnStop()
    {
        QFETCH(int, when);
        QFETCH(int, pauseMs);
        QFETCH(bool, pausedThrough);
        std::latch go(1), entered(1);
        std::atomic<int> result{-1};
        std::atomic<bool> seenBefore{false};
        WorkerThread w;
        QVERIFY(w.start([&](WorkerThread::Stop stop) {
            go.wait();
            seenBefore = stop.requested();
            entered.count_down();
            result = stop.pause(std::chrono::milliseconds(pauseMs)) ? 1 : 0;
        }));
        if (when == 1)
            w.requestStop();
        go.count_down();
        entered.wait();
        if (when == 2) {
            std::this_thread::sleep_for(20ms); // most likely inside the pause by now
            w.requestStop();
        }
        QVERIFY(w.join(10s));
        QCOMPARE(result.load(), pausedThrough ? 1 : 0);
        QCOMPARE(seenBefore.load(), when == 1);
        QCOMPARE(w.stopRequested(), when != 0);
    }

    // The bounded join gives up on a body that is busy, leaves it running,
    // and collects it once it has returned.
    void boundedJoinWhileBusy()
    {
        std::latch release(1);
        WorkerThread w;
        QVERIFY(!w.running());
        QVERIFY(w.join(0ms)); // nothing started: nothing to wait for
        QVERIFY(w.start([&](WorkerThread::Stop) { release.wait(); }));
        QVERIFY(w.running()); // at once, before the body has run
        QVERIFY(!w.join(50ms));
        QVERIFY(w.running());
        QVERIFY(!w.finished());
        w.requestStop(); // the body ignores the stop: still busy
        QVERIFY(!w.join(20ms));
        release.count_down();
        QVERIFY(w.join(10s));
        QVERIFY(!w.running());
        QVERIFY(w.finished());
    }

    // A body that does not look at the stop is still waited for: what it
    // writes after a while is there when the destructor returns, where a
    // detached thread would write into a gone frame.
    void destructorWaitsForBody()
    {
        std::atomic<bool> wrote{false};
        std::latch begun(1);
        {
            WorkerThread w;
            QVERIFY(w.start([&](WorkerThread::Stop) {
                begun.count_down();
                std::this_thread::sleep_for(100ms);
                wrote = true;
            }));
            begun.wait();
        }
        QVERIFY(wrote.load());
    }

    // A start while the body runs is refused and runs nothing; once it has
    // returned the next start runs, with a stop of its own.
    void restartAfterEnd()
    {
        std::atomic<int> runs{0};
        std::atomic<bool> stopSeenSecond{true};
        std::latch release(1);
        WorkerThread w;
        QVERIFY(w.start([&](WorkerThread::Stop stop) {
            ++runs;
            release.wait();
            stop.pause(60s);
        }));
        QVERIFY(!w.start([&](WorkerThread::Stop) { runs += 100; }));
        w.requestStop();
        release.count_down();
        QVERIFY(w.join(10s));
        QCOMPARE(runs.load(), 1);
        QVERIFY(w.start([&](WorkerThread::Stop stop) {
            ++runs;
            stopSeenSecond = stop.requested();
        }));
        QVERIFY(w.join(10s));
        QCOMPARE(runs.load(), 2);
        QVERIFY(!stopSeenSecond.load());
        QVERIFY(!w.stopRequested());
    }

    // A body waiting on a condition of its own wakes on the stop through the
    // token it is handed.
    void tokenWakesOwnWait()
    {
        std::mutex m;
        std::condition_variable_any cv;
        std::atomic<bool> woke{false};
        std::latch entered(1);
        WorkerThread w;
        QVERIFY(w.start([&](WorkerThread::Stop stop) {
            std::unique_lock lock(m);
            entered.count_down();
            cv.wait(lock, stop.token(), [] { return false; });
            woke = stop.requested();
        }));
        entered.wait();
        w.requestStop();
        QVERIFY(w.join(10s));
        QVERIFY(woke.load());
    }
};

QTEST_GUILESS_MAIN(TestWorkerThread)
#include "tst_common_workerthread.moc"
