// What axtune-cli tune prints, on made-up results: a figure a run did not
// give and a proposal a run did not reach are "-" in a line and null in
// JSON, never a number; and its command line, its limits and their ranges.
#include "cli/TuneReport.h"
#include "cli/TuneRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>


using namespace cli::tunereport;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Two runs and two registers, the same for each end; only end and partial differ. The proposals
// are filled in even for a run that broke off, so a "-" in the output comes from the report and
// not from a missing value here.
tune::TuneResult result(tune::TuneResult::End end)
{
    tune::TuneResult r;
    r.end = end;
    r.partial = end != tune::TuneResult::End::Done;
    // The gains left unset are expected as 0 in the line, but the unset peak figures as "-".
    tune::TuneRun inertia;
    inertia.kind = tune::TuneRun::Kind::Inertia;
    inertia.index = 1;
    inertia.speedGainHz = 150;
    inertia.overshootPct = kNaN; // no step figures from this move
    inertia.settling2 = kNaN;
    inertia.peakErrorCounts = 231;
    tune::TuneRun search;
    search.index = 2;
    search.speedGainHz = 195;
    search.integralTime = 62;
    search.positionGain = 49;
    search.overshootPct = 3.25;
    // In seconds; the report gives milliseconds, 42.50 in the line and 42.5 in JSON.
    search.settling2 = 0.0425;
    search.peakErrorCounts = 40;
    search.peakHz = 874.4;
    // 18.25 is exact in binary, so one decimal is a true tie: 18.3 is expected, and a formatter
    // that rounds ties to even would print 18.2.
    search.peakDb = 18.25;
    search.verdict = tune::Verdict::Resonance;
    r.runs = {inertia, search};
    r.registers = {{17, QStringLiteral("速度比例增益"), 150, 420}, {52, QStringLiteral("陷波器1频率"), 5000, 700}};
    return r;
}
} // namespace

class TestTuneReport : public QObject
{
    Q_OBJECT
private slots:
    void unknownsStayUnknown_data();
    void unknownsStayUnknown();
    void requestRead_data();
    void requestRead();
};

void TestTuneReport::unknownsStayUnknown_data()
{
    QTest::addColumn<tune::TuneResult>("r");
    // DriveHolds travels as an int and is cast back in the test.
    QTest::addColumn<int>("holds");
    // Its second and third fields also serve as the expected "end" and "drive" of the JSON.
    QTest::addColumn<QString>("endLine");
    QTest::newRow("done, originals back") << result(tune::TuneResult::End::Done) << int(DriveHolds::Original)
                                          << "end\tdone\toriginal";
    QTest::newRow("cancelled") << result(tune::TuneResult::End::Cancelled) << int(DriveHolds::Original)
                               << "end\tcancelled\toriginal";
    QTest::newRow("link lost, not restored") << result(tune::TuneResult::End::LinkLost)
                                             << int(DriveHolds::NotRestored) << "end\tlink-lost\tnot-restored";
}

void TestTuneReport::unknownsStayUnknown()
{
    QFETCH(tune::TuneResult, r);
    QFETCH(int, holds);
    QFETCH(QString, endLine);
    const bool done = r.end == tune::TuneResult::End::Done;
    const QStringList l = lines(r, DriveHolds(holds));
    // Two runs, two registers and the end line; a result without inertia or notch adds no line for
    // them.
    QCOMPARE(l.size(), 5);
    QCOMPARE(l[0], QStringLiteral("run\t1\tinertia\t150\t0\t0\t-\t-\t231\t-\t-\tsound"));
    QCOMPARE(l[1], QStringLiteral("run\t2\tsearch\t195\t62\t49\t3.25\t42.50\t40\t874.4\t18.3\tresonance"));
    // The result holds 420 in both cases; it is shown only when the run is done.
    QCOMPARE(l[2], done ? QStringLiteral("register\t17\t速度比例增益\t150\t420")
                        : QStringLiteral("register\t17\t速度比例增益\t150\t-"));
    QCOMPARE(l[4], endLine);

    const QJsonObject o = QJsonDocument::fromJson(json(r, DriveHolds(holds))).object();
    const QJsonArray runs = o.value(QStringLiteral("runs")).toArray();
    QCOMPARE(runs.size(), 2);
    // A missing key reads as undefined, not null, so this also proves that the key is there.
    QVERIFY(runs[0].toObject().value(QStringLiteral("overshoot_pct")).isNull());
    QVERIFY(runs[0].toObject().value(QStringLiteral("peak_hz")).isNull());
    QCOMPARE(runs[1].toObject().value(QStringLiteral("settling2_ms")).toDouble(), 42.5);
    const QJsonObject reg = o.value(QStringLiteral("registers")).toArray()[1].toObject();
    QCOMPARE(reg.value(QStringLiteral("original")).toInt(), 5000);
    QCOMPARE(reg.value(QStringLiteral("proposed")).isNull(), !done);
    QCOMPARE(o.value(QStringLiteral("partial")).toBool(), !done);
    QCOMPARE(o.value(QStringLiteral("end")).toString(), endLine.section(u'\t', 1, 1));
    QCOMPARE(o.value(QStringLiteral("drive")).toString(), endLine.section(u'\t', 2, 2));
    QVERIFY(o.value(QStringLiteral("inertia")).isNull()); // none was found
}

void TestTuneReport::requestRead_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("refusal"); // empty: taken
    QTest::addColumn<double>("margin");
    QTest::newRow("defaults") << QStringList{} << QString() << 70.0;
    QTest::newRow("limits given") << QStringList{"--overshoot", "5", "--ringing=9.5", "--margin", "80"} << QString()
                                  << 80.0;
    QTest::newRow("margin too small") << QStringList{"--margin", "5"} << "--margin takes a number from 10 to 100" << 0.0;
    // NaN fails every ordered comparison, so a check for "below 0.1 or above 100" alone would let
    // it through.
    QTest::newRow("overshoot not a number") << QStringList{"--overshoot", "nan"}
                                            << "--overshoot takes a number from 0.1 to 100" << 0.0;
    QTest::newRow("ringing beyond") << QStringList{"--ringing", "1e9"} << "--ringing takes a number from 1 to 60" << 0.0;
    QTest::newRow("two drives") << QStringList{"--device", "1,2"} << "tune works on one drive: give one --device" << 0.0;
    QTest::newRow("broadcast") << QStringList{"--device", "0"}
                               << "tune needs the drive's answers: --device 0 (broadcast) gets none" << 0.0;
    QTest::newRow("an argument") << QStringList{"now"} << "tune takes no argument \"now\"" << 0.0;
    QTest::newRow("an option of capture") << QStringList{"--revs", "3"} << "unknown option --revs" << 0.0;
}

// A row with a refusal must throw with exactly that text; one without must parse. If parsing
// throws on the latter, the catch compares the message with an empty string and fails.
void TestTuneReport::requestRead()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, refusal);
    QFETCH(double, margin);
    // /dev/null is no directory, so nothing can be opened at this path; reading the request must
    // succeed without the port.
    QStringList args{"tune", "--port", "/dev/null/none", "--model", "KTA_X"};
    // A row with its own --device replaces the default instead of adding a second one.
    if (!extra.contains(QStringLiteral("--device")))
        args << "--device" << "3";
    args << extra;
    try {
        const cli::TuneRequest r = cli::parseTuneRequest(args);
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QCOMPARE(r.marginPct, margin);
        QCOMPARE(r.device(), 3);
        QCOMPARE(r.overshootPct, extra.contains(QStringLiteral("--overshoot")) ? 5.0 : 10.0);
        // Any accepted row with extra options is held to 9.5, so a new one must give that ringing
        // or change this line.
        QCOMPARE(r.ringingDb, extra.isEmpty() ? 12.0 : 9.5);
    } catch (const cli::UsageError &e) {
        QCOMPARE(e.text(), refusal);
    }
}

QTEST_MAIN(TestTuneReport)
#include "tst_cli_tunereport.moc"
