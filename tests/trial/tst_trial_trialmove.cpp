// The trial move's timing and the part of a capture each figure is read
// from: a speed's plateau before the deceleration, a position's travel to its
// end, a following error's steady state off the ramps. Synthetic captures of
// a first-order lag behind the move, whose figures are known in closed form.
#include "trial/MoveFigures.h"

#include <QTest>

#include <cmath>

using namespace tuning;

namespace {

constexpr double kDt = 100e-6;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A speed that rises as a first-order lag (tau) to v and, from tDecel on,
// falls back linearly to 0 within 0.1 s.
std::vector<double> lagThenDecel(int points, double tau, double v, double tDecel)
{
    std::vector<double> y(points);
    for (int i = 0; i < points; ++i) {
        const double t = i * kDt;
        y[i] = v * (1 - std::exp(-t / tau));
        if (t >= tDecel)
            y[i] *= std::max(0.0, 1 - (t - tDecel) / 0.1);
    }
    return y;
}

bool same(double a, double b, double tol)
{
    return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= tol;
}

} // namespace

class TestTrialMove : public QObject
{
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
    void speedStepWindow_data();
    void speedStepWindow();
    void speedStepLeavesTheDecelerationOut();
    void positionStepNeedsTheEndOfTravel_data();
    void positionStepNeedsTheEndOfTravel();
    void steadyErrorOffTheRamps_data();
    void steadyErrorOffTheRamps();
    void lostSamplesAreSkipped();
};

void TestTrialMove::plan_data()
{
    QTest::addColumn<double>("travel");
    QTest::addColumn<double>("rpm");
    QTest::addColumn<double>("accelMs");
    QTest::addColumn<double>("decelMs");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<bool>("plateau");
    QTest::addColumn<double>("accelEnd");
    QTest::addColumn<double>("decelStart");
    QTest::addColumn<double>("end");
    const double never = MovePlan::kNever;
    // 10 rev at 1000 rpm: 166667 pulses/s, the ramps take 16667 pulses, 0.5 s at speed.
    QTest::newRow("trapezoid") << 100000.0 << 1000.0 << 100.0 << 100.0 << true << true << 0.1
                               << 0.6 << 0.7;
    QTest::newRow("backwards") << -100000.0 << -1000.0 << 100.0 << 200.0 << true << true << 0.1
                               << 0.55 << 0.75;
    // The ramps would need 16667 pulses: both shrink by sqrt(10000 / 16667).
    const double s = std::sqrt(0.6);
    QTest::newRow("triangle") << 10000.0 << 1000.0 << 100.0 << 100.0 << true << false << 0.1 * s
                              << 0.1 * s << 0.2 * s;
    QTest::newRow("endless") << 0.0 << 600.0 << 50.0 << 50.0 << true << true << 0.03 << never
                             << never;
    QTest::newRow("no ramp takes 1 ms") << 10000.0 << 600.0 << 0.0 << 0.0 << true << true << 0.001
                                        << 0.1 << 0.101;
    QTest::newRow("no speed") << 10000.0 << 0.0 << 100.0 << 100.0 << false << false << 0.0 << never
                              << never;
}

void TestTrialMove::plan()
{
    QFETCH(double, travel);
    QFETCH(double, rpm);
    QFETCH(double, accelMs);
    QFETCH(double, decelMs);
    const MovePlan p = planMove({travel, rpm, accelMs, decelMs});
    QTEST(p.moves, "moves");
    QTEST(p.plateau, "plateau");
    QFETCH(double, accelEnd);
    QFETCH(double, decelStart);
    QFETCH(double, end);
    QVERIFY2(std::fabs(p.accelEnd - accelEnd) < 1e-9, qPrintable(QString::number(p.accelEnd)));
    QVERIFY2(p.decelStart == decelStart || std::fabs(p.decelStart - decelStart) < 1e-9,
             qPrintable(QString::number(p.decelStart)));
    QVERIFY2(p.end == end || std::fabs(p.end - end) < 1e-9, qPrintable(QString::number(p.end)));
}

void TestTrialMove::speedStepWindow_data()
{
    QTest::addColumn<double>("travel");
    QTest::addColumn<double>("accelMs");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("figures");
    // 0.8192 s of a move that slows down at 6 s: the plateau fills the end.
    QTest::newRow("plateau to the end") << 1e6 << 1.0 << 8192 << true;
    QTest::newRow("endless") << 0.0 << 1.0 << 8192 << true;
    // The capture ends 0.2 s into a 0.3 s ramp: no plateau level.
    QTest::newRow("capture ends on the ramp") << 1e6 << 300.0 << 2048 << false;
    QTest::newRow("triangle") << 10000.0 << 100.0 << 8192 << false;
}

// A first-order lag behind a speed step (a ramp of 1 ms): rise ln 9 tau, no
// overshoot, settling to 2 % in tau ln 50, to 5 % in tau ln 20.
void TestTrialMove::speedStepWindow()
{
    QFETCH(double, travel);
    QFETCH(double, accelMs);
    QFETCH(int, points);
    QFETCH(bool, figures);
    const double tau = 0.02;
    const MovePlan plan = planMove({travel, 1000, accelMs, 100});
    const StepFigures f = speedStep(lagThenDecel(points, tau, 1000, plan.decelStart), kDt, plan);
    QCOMPARE(f.valid(), figures);
    if (!figures) {
        QVERIFY(std::isnan(f.riseTime) && std::isnan(f.overshootPct) && std::isnan(f.settling2));
        return;
    }
    QVERIFY2(std::fabs(f.riseTime - tau * std::log(9.0)) < 2 * kDt, qPrintable(QString::number(f.riseTime)));
    QVERIFY(std::fabs(f.overshootPct) < 1e-9);
    QVERIFY2(std::fabs(f.settling2 - tau * std::log(50.0)) < 2 * kDt, qPrintable(QString::number(f.settling2)));
    QVERIFY2(std::fabs(f.settling5 - tau * std::log(20.0)) < 2 * kDt, qPrintable(QString::number(f.settling5)));
}

// A move that slows down inside the capture: the fall is no undershoot and
// the plateau is the level before it.
void TestTrialMove::speedStepLeavesTheDecelerationOut()
{
    const MovePlan plan = planMove({60000, 1000, 1, 100}); // slows down at 0.31 s, still at 0.41 s
    QVERIFY(plan.decelStart > 0.3 && plan.decelStart < 0.32);
    const std::vector<double> y = lagThenDecel(8192, 0.02, 1000, plan.decelStart);
    const StepFigures f = speedStep(y, kDt, plan);
    QVERIFY(f.valid());
    QVERIFY2(std::fabs(f.final - 1000) < 0.1, qPrintable(QString::number(f.final)));
    QVERIFY2(std::fabs(f.settling2 - 0.02 * std::log(50.0)) < 2 * kDt,
             qPrintable(QString::number(f.settling2)));
    // The whole capture read as one step would end at rest.
    QVERIFY(!measureStep(y, kDt).valid());
}

void TestTrialMove::positionStepNeedsTheEndOfTravel_data()
{
    QTest::addColumn<double>("travel");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("figures");
    // 10 rev end at 0.7 s: inside 0.9 of 0.8192 s, not inside 0.9 of 0.4096 s.
    QTest::newRow("ends inside") << 100000.0 << 8192 << true;
    QTest::newRow("ends after the capture") << 100000.0 << 4096 << false;
    QTest::newRow("ends in the last tenth") << 110000.0 << 8192 << false; // at 0.76 s
    QTest::newRow("endless") << 0.0 << 8192 << false;
}

void TestTrialMove::positionStepNeedsTheEndOfTravel()
{
    QFETCH(double, travel);
    QFETCH(int, points);
    QFETCH(bool, figures);
    const MovePlan plan = planMove({travel, 1000, 100, 100});
    // A position that rises straight to the end of travel and stays there.
    const double end = std::isfinite(plan.end) ? plan.end : 1e9;
    std::vector<double> y(points);
    for (int i = 0; i < points; ++i)
        y[i] = 5000 + travel * std::min(1.0, i * kDt / end);
    const StepFigures f = positionStep(y, kDt, plan);
    QCOMPARE(f.valid(), figures);
    if (figures) {
        QCOMPARE(f.initial, 5000.0);
        QVERIFY2(std::fabs(f.final - (5000 + travel)) < 1e-6, qPrintable(QString::number(f.final)));
        // A straight rise: 10 % to 90 % in 0.8 of the travel's time.
        QVERIFY2(std::fabs(f.riseTime - 0.8 * end) < 2 * kDt, qPrintable(QString::number(f.riseTime)));
        QVERIFY2(f.settling2 < end && f.settling2 > 0.97 * end, qPrintable(QString::number(f.settling2)));
    }
}

void TestTrialMove::steadyErrorOffTheRamps_data()
{
    QTest::addColumn<double>("travel");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("accelMs");
    QTest::addColumn<bool>("steady");
    QTest::newRow("last tenth at speed") << 1e6 << 8192 << 100.0 << true;
    QTest::newRow("last tenth after the end") << 100000.0 << 8192 << 100.0 << true;
    QTest::newRow("last tenth on the acceleration") << 1e6 << 2048 << 300.0 << false;
    QTest::newRow("last tenth on the deceleration") << 100000.0 << 6500 << 100.0 << false;
}

// The error of a move: 40 pulses while the command moves, 2 once it stands.
void TestTrialMove::steadyErrorOffTheRamps()
{
    QFETCH(double, travel);
    QFETCH(int, points);
    QFETCH(double, accelMs);
    QFETCH(bool, steady);
    const MovePlan plan = planMove({travel, 1000, accelMs, 100});
    std::vector<double> e(points);
    for (int i = 0; i < points; ++i)
        e[i] = i * kDt < plan.end ? 40 * std::min(1.0, i * kDt / plan.accelEnd) : 2;
    e[123] = -55; // the peak, with its sign
    const ErrorFigures f = followingError(e, kDt, plan);
    QCOMPARE(f.peak, -55.0);
    QVERIFY(std::fabs(f.peakTime - 123 * kDt) < 1e-12);
    QCOMPARE(!std::isnan(f.steady), steady);
    if (steady)
        QCOMPARE(f.steady, plan.end < points * kDt ? 2.0 : 40.0);
}

// A block the drive did not deliver (NaN) is skipped: the figures are those
// of the samples around it, where zeros would give a late settling, a low
// plateau and a peak error of the lag itself.
void TestTrialMove::lostSamplesAreSkipped()
{
    const MovePlan plan = planMove({1e6, 1000, 1, 100});
    std::vector<double> speed = lagThenDecel(8192, 0.02, 1000, plan.decelStart);
    const StepFigures whole = speedStep(speed, kDt, plan);
    for (int k = 7800; k < 7820; ++k) // a block in the last tenth
        speed[k] = kNaN;
    const StepFigures gap = speedStep(speed, kDt, plan);
    QVERIFY(gap.valid());
    QVERIFY(same(gap.final, whole.final, 1e-6));
    QVERIFY(same(gap.riseTime, whole.riseTime, 1e-9));
    QVERIFY(same(gap.settling2, whole.settling2, 1e-9));
    QVERIFY(same(gap.settling5, whole.settling5, 1e-9));

    std::vector<double> error(8192, 30.0);
    for (int k = 7800; k < 7820; ++k)
        error[k] = kNaN;
    error[0] = kNaN;
    const ErrorFigures f = followingError(error, kDt, plan);
    QCOMPARE(f.peak, 30.0);
    QCOMPARE(f.steady, 30.0);
}

QTEST_APPLESS_MAIN(TestTrialMove)
#include "tst_trial_trialmove.moc"
