// The one decode of a capture's words, which the trial run window plots and
// figures and the command line writes to its wave file: integer and float
// signals, samples the drive did not deliver, channels that carry nothing,
// and the file lines it gives.
#include "trial/CCaptureWorker.h"
#include "trial/CaptureDecode.h"
#include "trial/CapturePlan.h"
#include "wave/WaveFile.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

CaptureResult oneChannel(std::uint16_t type, const QList<uint> &words, const QList<int> &missing, int points)
{
    CaptureResult r;
    r.points = points;
    r.types = {type, 0, 0, 0};
    for (uint w : words)
        r.words[0].push_back(w);
    for (int m : missing)
        r.missing[0].push_back(std::uint8_t(m));
    return r;
}
} // namespace

class TestCaptureDecode : public QObject {
    Q_OBJECT
private slots:
    void channel_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<uint>>("words");
        QTest::addColumn<QList<int>>("missing");
        QTest::addColumn<int>("points");
        QTest::addColumn<QList<double>>("expected"); // NaN: a gap
        // Motor position (class 1): signed 32 bits, exact beyond a float's 24 bits.
        QTest::newRow("integer: sign and every bit kept")
            << 0x0101 << QList<uint>{0xFFFFFFFFu, 16777217u, 0x80000000u} << QList<int>{0, 0, 0} << 3
            << QList<double>{-1, 16777217, -2147483648.0};
        QTest::newRow("float")
            << 0x020B << QList<uint>{0x3FC00000u, 0xC0100000u} << QList<int>{0, 0} << 2
            << QList<double>{1.5, -2.25};
        QTest::newRow("integer sample not delivered is a gap, not 0")
            << 0x0101 << QList<uint>{5u, 0u, 7u} << QList<int>{0, 1, 0} << 3 << QList<double>{5, kGap, 7};
        QTest::newRow("float sample not delivered is a gap")
            << 0x020B << QList<uint>{capture::kMissingFloatWord, 0x3F800000u} << QList<int>{1, 0} << 2
            << QList<double>{kGap, 1.0};
        QTest::newRow("no signal") << 0 << QList<uint>{1u} << QList<int>{0} << 1 << QList<double>{};
        QTest::newRow("unknown class") << 0x0301 << QList<uint>{1u} << QList<int>{0} << 1 << QList<double>{};
        QTest::newRow("words short of the points")
            << 0x0101 << QList<uint>{1u, 2u} << QList<int>{0, 0} << 3 << QList<double>{};
        QTest::newRow("marks short of the words")
            << 0x0101 << QList<uint>{1u, 2u} << QList<int>{0} << 2 << QList<double>{};
    }
    void channel()
    {
        QFETCH(int, type);
        QFETCH(QList<uint>, words);
        QFETCH(QList<int>, missing);
        QFETCH(int, points);
        QFETCH(QList<double>, expected);
        const std::vector<double> s =
            capturedecode::channel(oneChannel(std::uint16_t(type), words, missing, points), 0);
        QCOMPARE(qsizetype(s.size()), expected.size());
        for (qsizetype k = 0; k < expected.size(); ++k) {
            if (std::isnan(expected[k]))
                QVERIFY2(std::isnan(s[std::size_t(k)]), qPrintable(QString::number(k)));
            else
                QCOMPARE(s[std::size_t(k)], expected[k]);
        }
    }

    // The wave file of a capture: times in steps of the interval, a channel
    // that recorded nothing all 0, a sample not delivered an empty field.
    void toWave()
    {
        CaptureResult r;
        r.points = 3;
        r.types = {0x0101, 0, 0x020B, 0};
        r.words[0] = {0xFFFFFFFEu, 3u, 4u};
        r.missing[0] = {0, 0, 0};
        r.words[2] = {0x3FC00000u, capture::kMissingFloatWord, 0x40000000u};
        r.missing[2] = {0, 1, 0};
        const QDateTime at(QDate(2026, 12, 24), QTime(9, 5, 7));
        const std::array<QString, 4> names = {QStringLiteral("电机位置"), QStringLiteral("<==不选==>"),
                                              QStringLiteral("瞬时转速"), QStringLiteral("<==不选==>")};
        const wavefile::Content c = capturedecode::toWave(r, names, 50, at);
        QCOMPARE(c.interval, 50);
        QCOMPARE(c.screenPoints, 3);
        QCOMPARE(c.names, names);
        QCOMPARE(c.savedAt, at);
        const QList<QByteArray> lines = wavefile::format(c).split('\n');
        QCOMPARE(lines.size(), wavefile::kHeaderLines + 3 + 1);
        QCOMPARE(lines[wavefile::kHeaderLines + 0], QByteArray("0,-2.000000,0.000000,1.500000,0.000000,\r"));
        QCOMPARE(lines[wavefile::kHeaderLines + 1], QByteArray("50,3.000000,0.000000,,0.000000,\r"));
        QCOMPARE(lines[wavefile::kHeaderLines + 2], QByteArray("100,4.000000,0.000000,2.000000,0.000000,\r"));
    }
};

QTEST_GUILESS_MAIN(TestCaptureDecode)
#include "tst_trial_capturedecode.moc"
