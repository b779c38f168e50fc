// Step-response figures on responses whose figures are known in closed form:
// a first-order lag and an underdamped second-order system, sampled at the
// capture's 100 us over a capture's 8192 points.
#include "trial/StepResponse.h"

#include <QTest>

#include <cmath>

using tuning::measureError;
using tuning::measureStep;

namespace {

constexpr double kDt = 100e-6;
constexpr int kPoints = 8192;

// y(t) = a + h (1 - exp(-t / tau))
std::vector<double> firstOrder(double tau, double a = 0, double h = 1)
{
    std::vector<double> y(kPoints);
    for (int i = 0; i < kPoints; ++i)
        y[i] = a + h * (1.0 - std::exp(-i * kDt / tau));
    return y;
}

// Unit step response of wn^2 / (s^2 + 2 zeta wn s + wn^2), zeta < 1.
std::vector<double> secondOrder(double zeta, double wn)
{
    const double wd = wn * std::sqrt(1 - zeta * zeta);
    const double phi = std::acos(zeta);
    std::vector<double> y(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const double t = i * kDt;
        y[i] = 1 - std::exp(-zeta * wn * t) / std::sqrt(1 - zeta * zeta) * std::sin(wd * t + phi);
    }
    return y;
}

} // namespace

class TestStepResponse : public QObject
{
    Q_OBJECT
private slots:
    void firstOrderLag_data();
    void firstOrderLag();
    void secondOrderOvershoot_data();
    void secondOrderOvershoot();
    void missingSamplesAreSkipped();
    void noStepGivesNoFigures_data();
    void noStepGivesNoFigures();
    void unsettledEndHasNoSettlingTime();
    void followingError();
};

void TestStepResponse::firstOrderLag_data()
{
    QTest::addColumn<double>("tau");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("height");
    QTest::newRow("speed up, tau 20 ms") << 0.020 << 0.0 << 3000.0;
    QTest::newRow("offset start, tau 50 ms") << 0.050 << 100.0 << 1.0;
    QTest::newRow("step down (move back)") << 0.030 << 0.0 << -50000.0;
}

void TestStepResponse::firstOrderLag()
{
    QFETCH(double, tau);
    QFETCH(double, from);
    QFETCH(double, height);
    const auto f = measureStep(firstOrder(tau, from, height), kDt);
    QVERIFY(f.valid());
    // Levels estimated from the samples: the capture covers > 16 tau.
    QVERIFY(std::abs(f.initial - from) < 1e-3 * std::abs(height));
    QVERIFY(std::abs(f.final - (from + height)) < 1e-6 * std::abs(height));
    // 10-90 % rise of a first-order lag: tau ln 9; settling to 2 % and 5 %:
    // tau ln 50 and tau ln 20. No overshoot.
    QVERIFY2(std::abs(f.riseTime - tau * std::log(9.0)) < 0.01 * tau, qPrintable(QString::number(f.riseTime)));
    QVERIFY(std::abs(f.settling2 - tau * std::log(50.0)) < 0.01 * tau);
    QVERIFY(std::abs(f.settling5 - tau * std::log(20.0)) < 0.01 * tau);
    QVERIFY(f.overshootPct < 1e-3);
}

void TestStepResponse::secondOrderOvershoot_data()
{
    QTest::addColumn<double>("zeta");
    QTest::newRow("zeta 0.2") << 0.2;
    QTest::newRow("zeta 0.5") << 0.5;
    QTest::newRow("zeta 0.7") << 0.7;
}

void TestStepResponse::secondOrderOvershoot()
{
    QFETCH(double, zeta);
    const double wn = 2 * M_PI * 20; // 20 Hz: settled well inside 0.82 s
    const auto f = measureStep(secondOrder(zeta, wn), kDt, 0.0, 1.0);
    const double expected = 100 * std::exp(-M_PI * zeta / std::sqrt(1 - zeta * zeta));
    QVERIFY2(std::abs(f.overshootPct - expected) < 0.05, qPrintable(QString::number(f.overshootPct)));
    // The response settles inside its envelope's bound and not before the
    // first peak (pi / wd) while the overshoot exceeds the band.
    const double bound2 = -std::log(0.02 * std::sqrt(1 - zeta * zeta)) / (zeta * wn);
    QVERIFY(f.settling2 <= bound2 + kDt);
    if (expected > 2)
        QVERIFY(f.settling2 > M_PI / (wn * std::sqrt(1 - zeta * zeta)));
    QVERIFY(f.settling5 <= f.settling2);
    QVERIFY(f.riseTime > 0 && f.riseTime < M_PI / wn);
}

void TestStepResponse::missingSamplesAreSkipped()
{
    const double tau = 0.02;
    const auto whole = measureStep(firstOrder(tau), kDt);
    auto y = firstOrder(tau);
    // A lost block of 40 registers (20 samples of a 4-channel capture) in
    // the rise, and a long one in the settled tail: the missing samples are
    // neither 0 nor the previous value.
    for (int i = 100; i < 120; ++i)
        y[i] = std::nan("");
    for (int i = 6000; i < 6400; ++i)
        y[i] = std::nan("");
    const auto f = measureStep(y, kDt);
    QVERIFY(std::abs(f.final - whole.final) < 1e-9);
    QVERIFY(f.overshootPct < 1e-3);
    QVERIFY(std::abs(f.riseTime - whole.riseTime) < 0.01 * tau);
    QVERIFY(std::abs(f.settling2 - whole.settling2) < 0.01 * tau);
    const auto e = measureError(y, kDt);
    QVERIFY(std::isfinite(e.peak) && std::isfinite(e.steady));
}

void TestStepResponse::noStepGivesNoFigures_data()
{
    QTest::addColumn<std::vector<double>>("samples");
    QTest::newRow("flat") << std::vector<double>(kPoints, 5.0);
    QTest::newRow("nothing captured") << std::vector<double>();
    QTest::newRow("every block lost") << std::vector<double>(kPoints, std::nan(""));
    QTest::newRow("no step, only noise around a level")
        << std::vector<double>{1e6, 1e6 + 0.1, 1e6 - 0.1, 1e6, 1e6 + 0.1, 1e6};
}

void TestStepResponse::noStepGivesNoFigures()
{
    QFETCH(std::vector<double>, samples);
    const auto f = measureStep(samples, kDt);
    QVERIFY(!f.valid());
    QVERIFY(std::isnan(f.riseTime) && std::isnan(f.overshootPct) && std::isnan(f.settling2));
}

void TestStepResponse::unsettledEndHasNoSettlingTime()
{
    // Still ringing outside 2 % at the end of the capture, but inside 5 %.
    std::vector<double> y(kPoints);
    for (int i = 0; i < kPoints; ++i)
        y[i] = i < 100 ? 0.0 : 1.0 + 0.03 * std::sin(i * 0.05);
    const auto f = measureStep(y, kDt, 0.0, 1.0);
    QVERIFY(std::isnan(f.settling2));
    QVERIFY(std::isfinite(f.settling5));
    QVERIFY(std::abs(f.overshootPct - 3.0) < 0.01);
}

void TestStepResponse::followingError()
{
    std::vector<double> e(kPoints, 2.0);
    e[1000] = -40;
    e[2000] = 39;
    e[3000] = 40; // the same size later: the first peak counts
    e[4000] = std::nan("");
    const auto f = measureError(e, kDt);
    QCOMPARE(f.peak, -40.0);
    QVERIFY(std::abs(f.peakTime - 1000 * kDt) < 1e-12);
    QCOMPARE(f.steady, 2.0);
}

QTEST_APPLESS_MAIN(TestStepResponse)
#include "tst_trial_stepresponse.moc"
