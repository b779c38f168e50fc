// A deliberate data race that the ThreadSanitizer run must report, so the race
// check cannot go blind again: a thread writes one int, and the test's thread
// writes it again from inside a Qt slot called through QMetaMethod::invoke,
// with nothing ordering the two writes. Both writing stacks have Qt Core
// frames (the test function itself runs under QMetaMethod::invoke), which is
// what a "race:libQt6Core.so" suppression matched and hid. Built only with
// AXTUNE_TSAN; its CTest run passes only when TSan reported this race
// (tests/tsan/ExpectRace.cmake).
#include <QtTest>

#include <atomic>
#include <thread>

class RaceTarget : public QObject {
    Q_OBJECT
public:
    int value = 0;
public slots:
    void write(int v) { value = v; }
};

class TestSeesRace : public QObject {
    Q_OBJECT
private slots:
    void slotWriteRacesWithThread()
    {
        RaceTarget target;
        // Relaxed: tells the test's thread the other write is done without
        // ordering the two for TSan, so the race is there on every run.
        std::atomic<bool> written{false};
        std::thread writer([&] {
            target.value = 1;
            written.store(true, std::memory_order_relaxed);
        });
        while (!written.load(std::memory_order_relaxed))
            std::this_thread::yield();
        QVERIFY(QMetaObject::invokeMethod(&target, "write", Qt::DirectConnection, Q_ARG(int, 2)));
        writer.join();
        QCOMPARE(target.value, 2);
    }
};

QTEST_GUILESS_MAIN(TestSeesRace)
#include "tst_tsan_seesrace.moc"
