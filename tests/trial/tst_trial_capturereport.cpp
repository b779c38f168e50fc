// What the trial run window says about a capture that is not whole: the
// missing stretches found in the samples' marks, and the one message's text
// for blocks not read, a connection that ended, and the waiting's time-out.
#include "trial/CaptureReport.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
using Missing = QList<QPair<int, int>>; // (first, count) of CH1's missing samples

// Builds a result in which CH1 alone is recorded, with every word 0 and the given stretches marked
// missing. The ranges are not checked, so first + count must not exceed points, or the marks are
// written past their end.
CaptureResult channelWith(int points, const Missing &missing)
{
    CaptureResult r;
    r.points = points;
    r.types = {0x0101, 0, 0, 0};
    r.words[0].assign(std::size_t(points), 0u);
    r.missing[0].assign(std::size_t(points), 0);
    for (const auto &[first, count] : missing)
        for (int k = first; k < first + count; ++k)
            r.missing[0][std::size_t(k)] = 1;
    return r;
}
} // namespace

class TestCaptureReport : public QObject {
    Q_OBJECT
private slots:
    void readBackText_data()
    {
        QTest::addColumn<Missing>("missing");
        QTest::addColumn<int>("end"); // CaptureOutcome::End
        QTest::addColumn<int>("failed"); // blocks tried and not read; the rest of 10 read
        QTest::addColumn<QString>("text");
        const int gaps = int(CaptureOutcome::End::Gaps), ended = int(CaptureOutcome::End::LinkEnded);
        // A stretch runs from its first to its last missing sample, each index times the 100 us
        // interval: samples 20 to 39 give 2000~3900us. The two blocks at 100 and 120 touch, so
        // they read as one stretch, 10000~13900us, though they count as two of the 3 blocks.
        QTest::newRow("one block, two blocks side by side")
            << Missing{{20, 20}, {100, 40}} << gaps << 3
            << QStringLiteral("3块未读到(共10块)。\n缺失时段:CH1 2000~3900us、CH1 10000~13900us\n最后一次原因:无应答");
        // The last block holds only samples 180 to 187, so its stretch ends at 18700us, not at the
        // 19900us of a full block.
        QTest::newRow("the first and the short last block")
            << Missing{{0, 20}, {180, 8}} << gaps << 2
            << QStringLiteral("2块未读到(共10块)。\n缺失时段:CH1 0~1900us、CH1 18000~18700us\n最后一次原因:无应答");
        QTest::newRow("seven stretches: five named, the count of all")
            << Missing{{0, 20}, {40, 20}, {80, 20}, {120, 20}, {160, 2}, {170, 2}, {180, 8}} << gaps << 7
            << QStringLiteral("7块未读到(共10块)。\n缺失时段:CH1 0~1900us、CH1 4000~5900us、CH1 8000~9900us、"
                              "CH1 12000~13900us、CH1 16000~16100us 等共7段\n最后一次原因:无应答");
        // Three blocks read make 60 samples, so the gap starts at sample 60 and its 128 samples
        // reach the end at 187. No block counts as failed, because the rest were not tried.
        QTest::newRow("connection ended: the rest is one stretch")
            << Missing{{60, 128}} << ended << 0
            << QStringLiteral("通信连接已中断(串口断开、关闭或重新打开),读取到此结束:已读到3块(共10块),其余不再读取。\n"
                              "缺失时段:CH1 6000~18700us\n最后一次原因:无应答");
    }
    void readBackText()
    {
        QFETCH(Missing, missing);
        QFETCH(int, end);
        QFETCH(int, failed);
        QFETCH(QString, text);
        const CaptureResult r = channelWith(188, missing); // 10 blocks, the last of 8 samples
        CaptureOutcome o;
        o.end = CaptureOutcome::End(end);
        o.readingBegan = true;
        o.blocksTotal = 10;
        o.blocksFailed = failed;
        o.blocksRead = end == int(CaptureOutcome::End::LinkEnded) ? 3 : 10 - failed;
        QCOMPARE(capturereport::readBackText(o, r, 100, QStringLiteral("无应答")), text);
    }

    // The second channel has type 0 and no marks, and the third has all its samples, so neither
    // gives a gap. The fourth lost all 40 samples, which is one gap and not one per block of 20.
    // Channel numbers in a gap count from 0.
    void gapsOfEveryChannel()
    {
        CaptureResult r = channelWith(40, {{0, 20}});
        r.types = {0x0101, 0, 0x0204, 0x0103};
        r.missing[2].assign(40, 0);
        r.missing[3].assign(40, 1);
        r.words[2].assign(40, 0u);
        r.words[3].assign(40, 0u);
        const std::vector<capturereport::Gap> g = capturereport::gaps(r);
        QCOMPARE(int(g.size()), 2);
        QCOMPARE(g[0].channel, 0);
        QCOMPARE(g[0].first, 0);
        QCOMPARE(g[0].count, 20);
        QCOMPARE(g[1].channel, 3);
        QCOMPARE(g[1].first, 0);
        QCOMPARE(g[1].count, 40);
    }

    void timeOutAndFinalState()
    {
        CaptureOutcome o;
        o.end = CaptureOutcome::End::TimedOut;
        o.counted = 10;
        QCOMPARE(capturereport::timeOutText(o, 8192, 120000ms, QString()),
                 QStringLiteral("采集超时:驱动器在120秒内只采集了10个点(共需8192个)!"));
        // With -1 the text names no number of points but says the count could not be read, and
        // adds the reason passed in.
        o.counted = -1;
        QCOMPARE(capturereport::timeOutText(o, 8192, 300ms, QStringLiteral("驱动器无应答")),
                 QStringLiteral("采集超时:0.3秒内读不到驱动器的采样点数(驱动器无应答)!"));
        QCOMPARE(capturereport::finalState(o, 0), QStringLiteral("完成:0%(不完整)"));
        // The end decides the incomplete mark, not the percentage: 100% with gaps still carries
        // it.
        o.end = CaptureOutcome::End::Gaps;
        QCOMPARE(capturereport::finalState(o, 100), QStringLiteral("完成:100%(不完整)"));
        o.end = CaptureOutcome::End::Whole;
        QCOMPARE(capturereport::finalState(o, 100), QStringLiteral("完成:100%"));
    }
};

QTEST_GUILESS_MAIN(TestCaptureReport)
#include "tst_trial_capturereport.moc"
