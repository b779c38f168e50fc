// The torque path's filters run sample by sample on sines, as the drive runs
// them once per control period: what a notch cuts and what it passes, the
// torque-command filter's corner, the settings that mean "off".

#include "dsp/Biquad.h"

#include <QtTest>

#include <cmath>
#include <numbers>

namespace {

constexpr double kControlHz = 10000; // 100 us control period

// Amplitude of the filter's output for a unit sine at hz, once the start has
// died away.
double gainAt(dsp::Biquad filter, double hz)
{
    const int settle = int(kControlHz);       // 1 s
    const int measure = int(kControlHz / 2);  // then 0.5 s
    double peak = 0;
    for (int n = 0; n < settle + measure; ++n) {
        const double y = filter.process(std::sin(2 * std::numbers::pi * hz * n / kControlHz));
        if (n >= settle)
            peak = std::max(peak, std::abs(y));
    }
    return peak;
}

double db(double gain)
{
    return 20 * std::log10(gain);
}

} // namespace

class TestBiquad : public QObject {
    Q_OBJECT
private slots:
    void notchCutsItsFrequencyByItsDepth_data();
    void notchCutsItsFrequencyByItsDepth();
    void notchWidthIsItsMinusThreeDbBand();
    void offSettingsPassEverything_data();
    void offSettingsPassEverything();
    void lowPassCornerFromTheTimeConstant();
};

void TestBiquad::notchCutsItsFrequencyByItsDepth_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("depth");
    QTest::newRow("300 Hz, default width, -20 dB") << 300.0 << 2 << 10;
    QTest::newRow("700 Hz, narrow, -6 dB") << 700.0 << 0 << 50;
    QTest::newRow("700 Hz, wide, -40 dB") << 700.0 << 10 << 1;
    QTest::newRow("1200 Hz, default width, -12 dB") << 1200.0 << 2 << 25;
    QTest::newRow("1500 Hz, full cut") << 1500.0 << 4 << 0;
}

void TestBiquad::notchCutsItsFrequencyByItsDepth()
{
    QFETCH(double, hz);
    QFETCH(int, width);
    QFETCH(int, depth);
    const dsp::Biquad notch = dsp::Biquad::notch(hz, width, depth, kControlHz);
    QVERIFY(!notch.passThrough());
    const double centre = db(gainAt(notch, hz));
    if (depth == 0)
        QVERIFY2(centre < -50, qPrintable(QString::number(centre)));
    else
        QVERIFY2(std::abs(centre - db(depth / 100.0)) < 0.5, qPrintable(QString::number(centre)));
    // A third and three times the frequency pass, within a dB (a wide notch
    // reaches further).
    const double passBand = width >= 10 ? 3.0 : 1.0;
    QVERIFY2(db(gainAt(notch, hz / 3)) > -passBand, qPrintable(QString::number(db(gainAt(notch, hz / 3)))));
    if (3 * hz < kControlHz / 2)
        QVERIFY2(db(gainAt(notch, 3 * hz)) > -passBand, qPrintable(QString::number(db(gainAt(notch, 3 * hz)))));
}

void TestBiquad::notchWidthIsItsMinusThreeDbBand()
{
    // Width 2 at 1000 Hz: 300 Hz between the -3 dB points of a full notch,
    // which lie about the centre geometrically (within half a dB: the
    // digital band edges come in a little, only the centre is pre-warped).
    const dsp::Biquad notch = dsp::Biquad::notch(1000, 2, 0, kControlHz);
    const double lo = -0.15 + std::sqrt(1 + 0.15 * 0.15), hi = lo + 0.3; // in units of 1000 Hz
    QVERIFY(std::abs(db(std::abs(notch.response(1000 * lo, kControlHz))) + 3) < 0.5);
    QVERIFY(std::abs(db(std::abs(notch.response(1000 * hi, kControlHz))) + 3) < 0.5);
    // The response function agrees with running the filter.
    QVERIFY(std::abs(std::abs(notch.response(1000 * lo, kControlHz)) - gainAt(notch, 1000 * lo)) < 0.01);
}

void TestBiquad::offSettingsPassEverything_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("depth");
    QTest::addColumn<double>("rate");
    QTest::newRow("5000 Hz means not used") << 5000.0 << 0 << kControlHz;
    QTest::newRow("depth 100 leaves the centre") << 700.0 << 100 << kControlHz;
    QTest::newRow("above half the control rate") << 3000.0 << 0 << 4000.0;
    QTest::newRow("no frequency") << 0.0 << 0 << kControlHz;
}

void TestBiquad::offSettingsPassEverything()
{
    QFETCH(double, hz);
    QFETCH(int, depth);
    QFETCH(double, rate);
    dsp::Biquad notch = dsp::Biquad::notch(hz, 2, depth, rate);
    QVERIFY(notch.passThrough());
    for (double x : {0.5, -3.0, 7.25})
        QCOMPARE(notch.process(x), x);
}

void TestBiquad::lowPassCornerFromTheTimeConstant()
{
    // 10 x 0.01 ms, the factory setting: a corner at 1 / (2 pi 0.1 ms).
    const double tau = 10 * 1e-5;
    const double corner = 1 / (2 * std::numbers::pi * tau);
    const dsp::Biquad filter = dsp::Biquad::lowPass(tau, kControlHz);
    QVERIFY(std::abs(db(gainAt(filter, corner)) + 3) < 0.3);
    QVERIFY(db(gainAt(filter, corner / 10)) > -0.1);
    QVERIFY(db(gainAt(filter, 3 * corner)) < -9);
    QVERIFY(dsp::Biquad::lowPass(0, kControlHz).passThrough());
}

QTEST_APPLESS_MAIN(TestBiquad)
#include "tst_dsp_biquad.moc"
