// The capture worker against a simulated drive on a pseudo-terminal: it waits
// for register 9808, reads the capture memory back in blocks of 20 samples
// and leaves one word per sample and channel. The drive's capture memory is
// filled here with a known pattern, so every word can be checked at its place.
#include "CaptureProbe.h"
#include "TrialFixture.h"

#include "linkport/CLinkport.h"
#include "trial/CCaptureWorker.h"
#include "trial/CapturePlan.h"

#include "common/DriveCommands.h"

#include <QtTest>

#include <cmath>
#include <cstring>

using namespace std::chrono_literals;

namespace {
using Types = std::array<std::uint16_t, 4>;

// The word the pattern puts at sample i of the k-th recorded channel: both
// halves differ, so a swap of halves or bytes shows.
std::uint32_t pattern(int k, int i)
{
    return (std::uint32_t(0xA0 + k) << 24) | (std::uint32_t(i & 0xFF) << 16) |
           std::uint32_t((i * 7 + k) & 0xFFFF);
}

int recorded(const Types &t)
{
    int n = 0;
    for (auto c : t)
        n += c != 0;
    return n;
}

// Lays the pattern into the drive's capture memory as the drive keeps it:
// low half in the lower register.
void fillMemory(drivesim::DriveSim &sim, int channels, int points)
{
    std::uint32_t reg = 10000;
    for (int k = 0; k < channels; ++k)
        for (int i = 0; i < points; ++i, reg += 2) {
            sim.setRegister(std::uint16_t(reg), std::uint16_t(pattern(k, i) & 0xFFFF));
            sim.setRegister(std::uint16_t(reg + 1), std::uint16_t(pattern(k, i) >> 16));
        }
}

struct BlockRead {
    int address, count;
    bool operator==(const BlockRead &) const = default;
};
} // namespace

class TestCapture : public QObject {
    Q_OBJECT
private:
    TrialFixture m_fx;
    CaptureProbe *m_probe = nullptr;
    std::unique_ptr<CCaptureWorker> m_worker;

    // The drive records a capture whole as soon as it is armed and run, and
    // stops counting at stallAt (negative: never).
    bool startDrive(const drivesim::FaultOptions &faults = {}, int stallAt = -1)
    {
        drivesim::Timing timing;
        timing.captureSpeed = 0;
        timing.captureStallAt = stallAt;
        return m_fx.start(faults, timing);
    }
    // Sets up, arms and runs the drive's capture of these channels, waits
    // until its count reads `until`, then lays the pattern over what it
    // recorded so every word's place can be checked.
    void armDrive(const Types &types, int points, int until)
    {
        CLinkport *l = m_fx.link();
        CCaptureWorker::WriteSelectors(l, 1, std::uint16_t(recorded(types)), types, 100);
        l->WriteValue(1, 9807, DRIVE_CAPTURE_ARM_WORD);
        l->WriteValue(1, 53, 2);
        QTRY_COMPARE_WITH_TIMEOUT(int(l->ReadValue(1, 9808)), until, 20000);
        fillMemory(m_fx.sim(), recorded(types), points);
        m_fx.sim().clearRequests();
    }
    void startWorker(const Types &types, int points, std::chrono::milliseconds waitLimit = 20s)
    {
        CaptureSetup setup;
        setup.types = types;
        setup.points = points;
        setup.waitLimit = waitLimit;
        m_worker = std::make_unique<CCaptureWorker>(m_fx.link(), 1, setup, m_probe);
        m_probe->worker = m_worker.get();
        m_worker->start();
    }
    std::vector<BlockRead> blockReads() const
    {
        std::vector<BlockRead> out;
        for (const auto &r : m_fx.requests())
            if (r.function == 3 && r.address >= 10000)
                out.push_back({r.address, r.count});
        return out;
    }
    int countReads() const
    {
        int n = 0;
        for (const auto &r : m_fx.requests())
            n += r.function == 3 && r.address == 9808;
        return n;
    }

private slots:
    void init() { m_probe = new CaptureProbe; }
    void cleanup()
    {
        m_worker.reset();
        delete m_probe;
        m_probe = nullptr;
        m_fx.stop();
    }

    void readsEveryBlockOfEveryChannel_data();
    void readsEveryBlockOfEveryChannel();
    void waitingPostsTheDrivesCount();
    void driveNeverFillingEndsSilently();
    void stopWhileReadingEndsWithoutDone();
    void failedBlockKeepsItsPlace_data();
    void failedBlockKeepsItsPlace();
    void stopWhileAFailureIsOpenEnds();
    void lostPortEndsWithOneFailure_data();
    void lostPortEndsWithOneFailure();
    void destroyWhileWaitingEnds();
    void writeSelectorsOrder_data();
    void writeSelectorsOrder();
};

void TestCapture::readsEveryBlockOfEveryChannel_data()
{
    QTest::addColumn<Types>("types");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("blocks"); // per channel
    QTest::addColumn<int>("lastRegisters");
    QTest::addColumn<QList<int>>("channelStarts"); // first register of each recorded channel
    QTest::newRow("CH1, 8192 points") << Types{0x0101, 0, 0, 0} << 8192 << 410 << 24
                                      << QList<int>{10000};
    QTest::newRow("CH1 CH2, 4096 points") << Types{0x0101, 0x0204, 0, 0} << 4096 << 205 << 32
                                          << QList<int>{10000, 10000 + 2 * 4096};
    QTest::newRow("three, 2048 points") << Types{0x0103, 0x0205, 0x0206, 0} << 2048 << 103 << 16
                                        << QList<int>{10000, 10000 + 2 * 2048, 10000 + 4 * 2048};
    QTest::newRow("four, 2048 points")
        << Types{0x0101, 0x0102, 0x0103, 0x0204} << 2048 << 103 << 16
        << QList<int>{10000, 10000 + 2 * 2048, 10000 + 4 * 2048, 10000 + 6 * 2048};
    // CH1 not recorded: CH2's data start the memory.
    QTest::newRow("CH2..CH4") << Types{0, 0x0101, 0x0204, 0x020B} << 2048 << 103 << 16
                              << QList<int>{10000, 10000 + 2 * 2048, 10000 + 4 * 2048};
}

void TestCapture::readsEveryBlockOfEveryChannel()
{
    QFETCH(Types, types);
    QFETCH(int, points);
    QFETCH(int, blocks);
    QFETCH(int, lastRegisters);
    QFETCH(QList<int>, channelStarts);
    QVERIFY(startDrive());
    const int channels = recorded(types);
    armDrive(types, points, points); // complete at the first poll
    startWorker(types, points);
    QTRY_COMPARE_WITH_TIMEOUT(m_probe->done, 1, 60000);
    QVERIFY(m_worker->join(10s));

    std::vector<BlockRead> expected;
    for (int start : channelStarts)
        for (int b = 0; b < blocks; ++b)
            expected.push_back({start + 40 * b, b == blocks - 1 ? lastRegisters : 40});
    QCOMPARE(blockReads(), expected);
    QCOMPARE(countReads(), 1);

    // Reading progress only: blocks done of all channels' blocks, one per block.
    const int total = channels * blocks;
    QCOMPARE(m_probe->progress.size(), total);
    for (int i = 0; i < total; ++i)
        QCOMPARE(m_probe->progress[i], qMakePair(quint32(i + 1), qint32(total)));
    QVERIFY(m_probe->failures.isEmpty());

    const CaptureResult &r = m_worker->result();
    QCOMPARE(r.points, points);
    int k = 0;
    for (int ch = 0; ch < 4; ++ch) {
        if (types[ch] == 0) {
            QVERIFY(r.words[ch].empty());
            continue;
        }
        QCOMPARE(int(r.words[ch].size()), points);
        for (int i = 0; i < points; ++i) {
            if (r.words[ch][i] != pattern(k, i) || r.missing[ch][i])
                QFAIL(qPrintable(QStringLiteral("CH%1 sample %2: %3").arg(ch + 1).arg(i).arg(
                    r.words[ch][i], 8, 16, QLatin1Char('0'))));
        }
        ++k;
    }
}

void TestCapture::waitingPostsTheDrivesCount()
{
    QVERIFY(startDrive({}, 100));
    armDrive({0x0101, 0, 0, 0}, 8192, 100);
    startWorker({0x0101, 0, 0, 0}, 8192);
    QTRY_VERIFY_WITH_TIMEOUT(!m_probe->progress.isEmpty(), 10000);
    QCOMPARE(m_probe->progress.first(), qMakePair(quint32(100), qint32(8192)));
    QCOMPARE(blockReads().size(), std::size_t(0));
    drivesim::Timing free = m_fx.sim().timing();
    free.captureStallAt = -1;
    m_fx.sim().setTiming(free);
    QTRY_COMPARE_WITH_TIMEOUT(m_probe->done, 1, 60000);
    QCOMPARE(m_probe->progress.last(), qMakePair(quint32(410), qint32(410)));
}

void TestCapture::driveNeverFillingEndsSilently()
{
    QVERIFY(startDrive({}, 5));
    armDrive({0x0101, 0, 0, 0}, 8192, 5);
    startWorker({0x0101, 0, 0, 0}, 8192, 400ms);
    QTRY_VERIFY_WITH_TIMEOUT(m_worker->finished(), 20000);
    QVERIFY(!m_worker->running());
    QVERIFY(countReads() >= 1);
    QCOMPARE(blockReads().size(), std::size_t(0));
    QCoreApplication::processEvents();
    QCOMPARE(m_probe->done, 0);
    QVERIFY(m_probe->failures.isEmpty());
    for (const auto &p : m_probe->progress)
        QCOMPARE(p, qMakePair(quint32(5), qint32(8192)));
}

void TestCapture::lostPortEndsWithOneFailure_data()
{
    QTest::addColumn<int>("stallAt"); // where the drive's count stops, -1: it fills
    QTest::addColumn<int>("hangUpAt"); // the register whose read the drive answers last
    QTest::newRow("while waiting") << 5 << 9808;
    QTest::newRow("while reading back") << -1 << 10000;
}

// The port goes away during a capture: the worker tells of it once and
// ends, instead of polling on until its wait limit or failing every block.
void TestCapture::lostPortEndsWithOneFailure()
{
    QFETCH(int, stallAt);
    QFETCH(int, hangUpAt);
    const int points = 8192;
    const Types types{0x0101, 0, 0, 0};
    QVERIFY(startDrive({}, stallAt));
    armDrive(types, points, stallAt < 0 ? points : stallAt);
    drivesim::NamedFault hangUp;
    hangUp.kind = drivesim::NamedFault::Kind::HangUp;
    hangUp.reg = hangUpAt;
    hangUp.access = drivesim::NamedFault::Access::Read;
    hangUp.nth = 1;
    drivesim::FaultOptions faults;
    faults.named = {hangUp};
    m_fx.sim().setFaults(faults);

    startWorker(types, points, 120s);
    QTRY_VERIFY_WITH_TIMEOUT(m_worker->finished(), 60000);
    QVERIFY(!m_worker->running());
    QCoreApplication::processEvents();
    QCOMPARE(m_probe->failures,
             QStringList{QStringLiteral("读取波形数据过程中出错!可能是数据丢失或通信出现故障!")});
    QCOMPARE(m_probe->done, 0);
    QCOMPARE(m_fx.link()->GetConnectStatus(), 0);
}

void TestCapture::stopWhileReadingEndsWithoutDone()
{
    // Each reply a few milliseconds late, so the read-back lasts a while.
    drivesim::FaultOptions slow;
    slow.extraDelayMs = 4;
    QVERIFY(startDrive(slow));
    armDrive({0x0101, 0, 0, 0}, 8192, 8192);
    startWorker({0x0101, 0, 0, 0}, 8192);
    QTRY_VERIFY_WITH_TIMEOUT(m_probe->progress.size() >= 3, 20000);
    m_worker->stop();
    QVERIFY(m_worker->join(10s));
    const std::size_t reads = blockReads().size();
    QVERIFY2(reads < 410, "the read-back ran on after the stop");
    QTest::qWait(100);
    QCOMPARE(blockReads().size(), reads);
    QCOMPARE(m_probe->done, 0);
    // Nothing is heard from a stopped worker.
    QVERIFY(m_probe->progress.size() <= int(reads));
}

void TestCapture::failedBlockKeepsItsPlace_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Types>("types");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("channel"); // CH index whose block fails
    QTest::addColumn<int>("first");   // first sample of the failed block in that channel
    using K = drivesim::NamedFault::Kind;
    // The read of 10400 is block 10 of the first channel.
    QTest::newRow("lost reply, integer") << int(K::LoseReply) << Types{0x0101, 0, 0, 0} << 8192
                                         << 0 << 200;
    QTest::newRow("lost reply, float") << int(K::LoseReply) << Types{0x0204, 0, 0, 0} << 8192 << 0
                                       << 200;
    QTest::newRow("one register short") << int(K::WrongByteCount) << Types{0x0101, 0, 0, 0}
                                        << 8192 << 0 << 200;
    QTest::newRow("reply cut before its CRC") << int(K::ShortReply) << Types{0x0204, 0, 0, 0}
                                              << 8192 << 0 << 200;
    // Block 10 of the second of three channels: the read of 10000 + 4096 + 400.
    QTest::newRow("second of three") << int(K::LoseReply) << Types{0x0101, 0x0204, 0x0103, 0}
                                     << 2048 << 1 << 200;
}

void TestCapture::failedBlockKeepsItsPlace()
{
    QFETCH(int, kind);
    QFETCH(Types, types);
    QFETCH(int, points);
    QFETCH(int, channel);
    QFETCH(int, first);
    int k = 0; // recorded channels before the failing one
    for (int c = 0; c < channel; ++c)
        k += types[c] != 0;
    const int failedAt = 10000 + 2 * points * k + 2 * first;
    drivesim::FaultOptions faults;
    drivesim::NamedFault f;
    f.kind = drivesim::NamedFault::Kind(kind);
    f.reg = failedAt;
    f.access = drivesim::NamedFault::Access::Read;
    f.nth = 1;
    faults.named.push_back(f);
    QVERIFY(startDrive(faults));
    const int channels = recorded(types);
    armDrive(types, points, points);

    startWorker(types, points);
    QTRY_COMPARE_WITH_TIMEOUT(m_probe->done, 1, 60000);
    QCOMPARE(m_probe->failures,
             QStringList{QStringLiteral("读取波形数据过程中出错!可能是数据丢失或通信出现故障!")});
    const int total = channels * capture::blocksFor(points);
    QCOMPARE(m_probe->progress.size(), total - 1);
    QCOMPARE(m_probe->progress.last(), qMakePair(quint32(total - 1), qint32(total)));
    // The block after the failed one was read at its own address.
    const auto reads = blockReads();
    QCOMPARE(int(reads.size()), total);

    const CaptureResult &r = m_worker->result();
    int kk = 0;
    for (int ch = 0; ch < 4; ++ch) {
        if (types[ch] == 0)
            continue;
        const bool isFloat = (types[ch] >> 8) == 2;
        for (int i = 0; i < points; ++i) {
            const bool lost = ch == channel && i >= first && i < first + 20;
            QCOMPARE(bool(r.missing[ch][i]), lost);
            if (!lost) {
                if (r.words[ch][i] != pattern(kk, i))
                    QFAIL(qPrintable(QStringLiteral("CH%1 sample %2 misplaced").arg(ch + 1).arg(i)));
            } else if (isFloat) {
                QVERIFY(std::isnan(capture::asFloat(r.words[ch][i])));
            }
        }
        ++kk;
    }
}

void TestCapture::stopWhileAFailureIsOpenEnds()
{
    drivesim::FaultOptions faults;
    drivesim::NamedFault f;
    f.reg = 10400;
    f.access = drivesim::NamedFault::Access::Read;
    faults.named.push_back(f);
    QVERIFY(startDrive(faults));
    armDrive({0x0101, 0, 0, 0}, 8192, 8192);
    m_probe->holdFailures = true;
    startWorker({0x0101, 0, 0, 0}, 8192);
    QTRY_COMPARE_WITH_TIMEOUT(m_probe->failures.size(), 1, 20000);
    // The worker waits for the answer and reads nothing meanwhile.
    const std::size_t reads = blockReads().size();
    QTest::qWait(100);
    QCOMPARE(blockReads().size(), reads);
    QVERIFY(!m_worker->finished());
    m_worker->stop();
    QVERIFY(m_worker->join(10s));
    QCOMPARE(blockReads().size(), reads);
    QCOMPARE(m_probe->done, 0);
}

void TestCapture::destroyWhileWaitingEnds()
{
    QVERIFY(startDrive());
    startWorker({0x0101, 0, 0, 0}, 8192);
    QTRY_VERIFY_WITH_TIMEOUT(countReads() >= 2, 10000);
    m_worker.reset(); // stops and joins
    const int reads = countReads();
    QTest::qWait(300);
    QCOMPARE(countReads(), reads);
}

void TestCapture::writeSelectorsOrder_data()
{
    QTest::addColumn<Types>("types");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QList<int>>("values"); // 9801..9806
    QTest::newRow("CH1 CH2") << Types{0x0101, 0x0204, 0, 0} << 2 << QList<int>{2, 1, 4, 0, 0, 300};
    QTest::newRow("CH2..CH4") << Types{0, 0x0103, 0x0205, 0x020B} << 3
                              << QList<int>{3, 0, 3, 5, 11, 300};
}

void TestCapture::writeSelectorsOrder()
{
    QFETCH(Types, types);
    QFETCH(int, channels);
    QFETCH(QList<int>, values);
    QVERIFY(startDrive());
    QVERIFY(!CCaptureWorker::WriteSelectors(m_fx.link(), 1, std::uint16_t(channels), types, 300));
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 6; ++i)
        expected.emplace_back(9801 + i, values[i]);
    QCOMPARE(m_fx.writes(), expected);
}

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
