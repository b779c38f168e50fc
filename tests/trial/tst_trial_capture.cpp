// The capture worker against a simulated drive on a pseudo-terminal: it waits
// for register 9808, reads the capture memory back in blocks of 20 samples
// under the link's retry rule and leaves one word per sample and channel; a
// connection that ends or is reopened ends the run. The drive's capture memory is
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
    bool startDrive(const drivesim::FaultOptions &faults = {}, int stallAt = -1, bool viaLinkPath = false)
    {
        drivesim::Timing timing;
        timing.captureSpeed = 0;
        timing.captureStallAt = stallAt;
        return viaLinkPath ? m_fx.startViaLink(faults, timing) : m_fx.start(faults, timing);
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
    void startWorker(const Types &types, int points, std::chrono::milliseconds waitLimit = 20s,
                     std::chrono::milliseconds pollPeriod = 100ms)
    {
        CaptureSetup setup;
        setup.types = types;
        setup.points = points;
        setup.waitLimit = waitLimit;
        setup.pollPeriod = pollPeriod;
        m_worker = std::make_unique<CCaptureWorker>(m_fx.link(), 1, setup, m_probe);
        m_worker->start();
    }
    // Waits for the worker's one end notice.
    bool waitEnded()
    {
        if (!QTest::qWaitFor([this] { return m_probe->ended > 0; }, 60000))
            return false;
        QTest::qWait(20);
        return m_probe->ended == 1 && m_worker->join(10s);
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
    void driveNeverFillingTimesOut();
    void stopWhileReadingEndsWithoutDone();
    void failedBlockKeepsItsPlace_data();
    void failedBlockKeepsItsPlace();
    void lostPortEndsTheRun_data();
    void lostPortEndsTheRun();
    void driveBackOnTheSamePathIsNotRead_data();
    void driveBackOnTheSamePathIsNotRead();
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
    QVERIFY(waitEnded());
    QVERIFY(m_worker->completed());
    QCOMPARE(int(m_worker->outcome().end), int(CaptureOutcome::End::Whole));

    std::vector<BlockRead> expected;
    for (int start : channelStarts)
        for (int b = 0; b < blocks; ++b)
            expected.push_back({start + 40 * b, b == blocks - 1 ? lastRegisters : 40});
    QCOMPARE(blockReads(), expected);
    QCOMPARE(countReads(), 1);

    // Reading progress only, the second half of the run: one step per block.
    const int total = channels * blocks;
    QCOMPARE(m_probe->progress.size(), total);
    for (int i = 0; i < total; ++i)
        QCOMPARE(m_probe->progress[i], qMakePair(quint32(total + i + 1), qint32(2 * total)));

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
    // The recording is the first half of the run: 100 of 8192 samples.
    QCOMPARE(m_probe->progress.first(), qMakePair(quint32(100 * 410 / 8192), qint32(820)));
    QCOMPARE(blockReads().size(), std::size_t(0));
    drivesim::Timing free = m_fx.sim().timing();
    free.captureStallAt = -1;
    m_fx.sim().setTiming(free);
    QVERIFY(waitEnded());
    QCOMPARE(m_probe->progress.last(), qMakePair(quint32(820), qint32(820)));
    for (int i = 1; i < m_probe->progress.size(); ++i)
        QVERIFY(m_probe->progress[i].first >= m_probe->progress[i - 1].first);
}

// The drive stops counting at 5 samples: the wait ends at its limit with
// one end notice that says so and how far the drive came.
void TestCapture::driveNeverFillingTimesOut()
{
    QVERIFY(startDrive({}, 5));
    armDrive({0x0101, 0, 0, 0}, 8192, 5);
    startWorker({0x0101, 0, 0, 0}, 8192, 400ms);
    QVERIFY(waitEnded());
    QVERIFY(!m_worker->running());
    const CaptureOutcome o = m_worker->outcome();
    QCOMPARE(int(o.end), int(CaptureOutcome::End::TimedOut));
    QCOMPARE(o.counted, 5);
    QVERIFY(!o.readingBegan);
    QVERIFY(countReads() >= 2);
    QCOMPARE(blockReads().size(), std::size_t(0));
    for (const auto &p : m_probe->progress)
        QCOMPARE(p, qMakePair(quint32(5 * 410 / 8192), qint32(820)));
}

void TestCapture::lostPortEndsTheRun_data()
{
    QTest::addColumn<int>("stallAt");  // where the drive's count stops, -1: it fills
    QTest::addColumn<int>("hangUpAt"); // the register whose read the drive answers last
    QTest::addColumn<int>("kept");     // blocks read before the hang-up
    QTest::newRow("while waiting") << 5 << 9808 << 0;
    QTest::newRow("at the first block") << -1 << 10000 << 1;
    QTest::newRow("at block 7") << -1 << 10280 << 8;
}

// The port goes away during a capture: the run ends at once with one end
// notice (no poll to the wait limit, no failure per block); the blocks read
// before are kept, the rest stays missing.
void TestCapture::lostPortEndsTheRun()
{
    QFETCH(int, stallAt);
    QFETCH(int, hangUpAt);
    QFETCH(int, kept);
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
    QVERIFY(waitEnded());
    QVERIFY(!m_worker->running());
    const CaptureOutcome o = m_worker->outcome();
    QCOMPARE(int(o.end), int(CaptureOutcome::End::LinkEnded));
    QCOMPARE(o.readingBegan, stallAt < 0);
    QCOMPARE(o.blocksRead, kept);
    QCOMPARE(o.blocksFailed, 0);
    QCOMPARE(m_fx.link()->GetConnectStatus(), 0);
    const CaptureResult &r = m_worker->result();
    for (int i = 0; i < points; ++i) {
        const bool read = i < 20 * kept;
        QCOMPARE(bool(r.missing[0][i]), !read);
        if (read)
            QCOMPARE(r.words[0][i], pattern(0, i));
    }
}

void TestCapture::driveBackOnTheSamePathIsNotRead_data()
{
    QTest::addColumn<bool>("reading"); // else: between two reads of the count
    QTest::newRow("while waiting") << false;
    QTest::newRow("while reading back") << true;
}

// The drive hangs up and another one comes back behind the same path, and
// the link is opened again (as the link watch does). The capture belongs to
// the drive that recorded it: the run ends, what came from the first drive
// stays, and nothing is read from the new one, whose memory and count
// would otherwise pass for the capture's.
void TestCapture::driveBackOnTheSamePathIsNotRead()
{
    QFETCH(bool, reading);
    const int points = 2048;
    const Types types{0x0101, 0x0204, 0x0103, 0};
    drivesim::FaultOptions slow;
    slow.extraDelayMs = reading ? 3 : 0;
    QVERIFY(startDrive(slow, reading ? -1 : 5, true));
    armDrive(types, points, reading ? points : 5);
    // Slow polls: the whole swap of drives falls between two of them.
    startWorker(types, points, 60s, reading ? 100ms : 3s);
    if (reading)
        QTRY_VERIFY_WITH_TIMEOUT(m_worker->blocksRead() >= 50, 30000); // placed, not only asked for
    else
        QTRY_COMPARE_WITH_TIMEOUT(countReads(), 1, 10000);

    drivesim::Timing timing;
    timing.captureSpeed = 0;
    QVERIFY(m_fx.replaceDrive(timing));
    CLinkport *l = m_fx.link();
    l->CheckLink();
    QTRY_VERIFY_WITH_TIMEOUT(l->ReopenCom() == 1, 10000);
    QCOMPARE(l->LinkLost(), 0);
    // The new drive holds a full count and memory of its own.
    m_fx.sim().setRegister(9808, points);
    fillMemory(m_fx.sim(), 3, points);

    QVERIFY(waitEnded());
    const CaptureOutcome o = m_worker->outcome();
    QCOMPARE(int(o.end), int(CaptureOutcome::End::LinkEnded));
    QCOMPARE(o.readingBegan, reading);
    for (const auto &req : m_fx.sim().requests())
        QVERIFY2(req.function != 3 || (req.address != 9808 && req.address < 10000),
                 qPrintable(QStringLiteral("read %1 from the new drive").arg(req.address)));
    // What was read came from the first drive, block after block from the start.
    const CaptureResult &r = m_worker->result();
    int read = 0;
    int k = 0;
    for (int ch = 0; ch < 4; ++ch) {
        if (types[ch] == 0)
            continue;
        for (int i = 0; i < points; ++i) {
            if (r.missing[ch][i])
                continue;
            ++read;
            QCOMPARE(r.words[ch][i], pattern(k, i));
        }
        ++k;
    }
    QCOMPARE(read, 20 * o.blocksRead);
    QVERIFY(reading ? o.blocksRead >= 50 && o.blocksRead < 309 : o.blocksRead == 0);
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
    QCOMPARE(m_probe->ended, 0);
    QCOMPARE(int(m_worker->outcome().end), int(CaptureOutcome::End::Stopped));
    // Nothing is heard from a stopped worker.
    QVERIFY(m_probe->progress.size() <= int(reads));
}

void TestCapture::failedBlockKeepsItsPlace_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("always"); // else only the first read of the block
    QTest::addColumn<Types>("types");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("channel"); // CH index whose block fails
    QTest::addColumn<int>("first");   // first sample of the failed block in that channel
    using K = drivesim::NamedFault::Kind;
    // The read of 10400 is block 10 of the first channel.
    const Types one{0x0101, 0, 0, 0}, oneFloat{0x0204, 0, 0, 0};
    QTest::newRow("lost once: read again, whole") << int(K::LoseReply) << false << one << 8192 << 0 << 200;
    QTest::newRow("cut short once: whole") << int(K::ShortReply) << false << oneFloat << 8192 << 0 << 200;
    QTest::newRow("lost always, integer") << int(K::LoseReply) << true << one << 8192 << 0 << 200;
    QTest::newRow("lost always, float") << int(K::LoseReply) << true << oneFloat << 8192 << 0 << 200;
    QTest::newRow("one register short always") << int(K::WrongByteCount) << true << one << 8192 << 0 << 200;
    QTest::newRow("cut before its CRC always") << int(K::ShortReply) << true << oneFloat << 8192 << 0 << 200;
    QTest::newRow("refused always") << int(K::Exception) << true << one << 8192 << 0 << 200;
    // Block 10 of the second of three channels: the read of 10000 + 4096 + 400.
    QTest::newRow("second of three, always") << int(K::LoseReply) << true << Types{0x0101, 0x0204, 0x0103, 0}
                                             << 2048 << 1 << 200;
    // The last block of the last channel.
    QTest::newRow("last block, always") << int(K::LoseReply) << true << Types{0x0101, 0x0204, 0, 0} << 4096
                                        << 1 << 4080;
}

// A block whose reply is lost or garbled once is read again and the capture
// is whole; one that never comes keeps its place as a gap, the read-back
// goes on at the next block without waiting for anyone, and the run ends
// with one notice.
void TestCapture::failedBlockKeepsItsPlace()
{
    QFETCH(int, kind);
    QFETCH(bool, always);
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
    f.nth = always ? 0 : 1;
    faults.named.push_back(f);
    QVERIFY(startDrive(faults));
    const int channels = recorded(types);
    armDrive(types, points, points);

    startWorker(types, points);
    QVERIFY(waitEnded());
    const int total = channels * capture::blocksFor(points);
    // The progress reaches the end of the run either way: every block was tried.
    QCOMPARE(m_probe->progress.size(), total);
    QCOMPARE(m_probe->progress.last(), qMakePair(quint32(2 * total), qint32(2 * total)));
    const CaptureOutcome o = m_worker->outcome();
    // A refusal is the drive's answer: not repeated.
    const bool repeated = kind != int(drivesim::NamedFault::Kind::Exception);
    QCOMPARE(int(blockReads().size()), total + (repeated ? 1 : 0));
    QCOMPARE(int(o.end), int(always ? CaptureOutcome::End::Gaps : CaptureOutcome::End::Whole));
    QCOMPARE(o.blocksFailed, always ? 1 : 0);
    QCOMPARE(o.blocksRead, total - o.blocksFailed);
    QCOMPARE(o.failed, always);

    const CaptureResult &r = m_worker->result();
    const int samples = std::min(20, points - first);
    int kk = 0;
    for (int ch = 0; ch < 4; ++ch) {
        if (types[ch] == 0)
            continue;
        const bool isFloat = (types[ch] >> 8) == 2;
        for (int i = 0; i < points; ++i) {
            const bool lost = always && ch == channel && i >= first && i < first + samples;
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
#include "tst_trial_capture.moc"
