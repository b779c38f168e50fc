// Spectra of captures sampled every 100 us: known sines give their peaks at
// their frequencies and relative levels, a lost block is skipped rather than
// read as zeros, and what has no spectrum says so.

#include "dsp/Spectrum.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <thread>

namespace {

constexpr double kRate = 10000;

struct Tone {
    double hz, amplitude;
};

std::vector<double> capture(std::size_t n, const std::vector<Tone> &tones, double offset = 0,
                            double noise = 0)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> gauss(0, noise > 0 ? noise : 1);
    std::vector<double> s(n, offset);
    for (std::size_t k = 0; k < n; ++k) {
        for (const Tone &t : tones)
            s[k] += t.amplitude * std::sin(2 * std::numbers::pi * t.hz * double(k) / kRate + 0.3);
        if (noise > 0)
            s[k] += gauss(rng);
    }
    return s;
}

const dsp::Peak *peakNear(const std::vector<dsp::Peak> &peaks, double hz, double tolHz)
{
    for (const dsp::Peak &p : peaks)
        if (std::abs(p.hz - hz) <= tolHz)
            return &p;
    return nullptr;
}

} // namespace

class TestSpectrum : public QObject {
    Q_OBJECT
private slots:
    void sinesGiveTheirPeaks_data();
    void sinesGiveTheirPeaks();
    void lostBlockIsSkipped();
    void nothingToSay_data();
    void nothingToSay();
    void threadsShareThePlans();
};

void TestSpectrum::sinesGiveTheirPeaks_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("noise");
    QTest::newRow("4096 samples") << 4096 << 0.0;
    QTest::newRow("an odd length, with noise") << 3001 << 0.01;
    QTest::newRow("a short capture") << 512 << 0.0;
}

void TestSpectrum::sinesGiveTheirPeaks()
{
    QFETCH(int, n);
    QFETCH(double, noise);
    // Off the bins on purpose: the parabola must find them between.
    const std::vector<Tone> tones = {{703.3, 1.0}, {1210.7, 0.25}, {2450.1, 0.1}};
    const dsp::Spectrum sp = dsp::magnitudeSpectrum(capture(std::size_t(n), tones, 40.0, noise), kRate);
    QCOMPARE(sp.segments, std::size_t(1));
    QCOMPARE(sp.segmentLength, std::size_t(n));
    QCOMPARE(sp.levelDb.size(), std::size_t(n / 2 + 1));
    QVERIFY(std::abs(sp.binHz - kRate / n) < 1e-9);
    const std::vector<dsp::Peak> peaks = dsp::strongestPeaks(sp, 3);
    QCOMPARE(peaks.size(), std::size_t(3));
    QVERIFY(peaks[0].hz > peaks[1].hz - 1000); // strongest first: 703 Hz
    for (const Tone &t : tones) {
        const dsp::Peak *p = peakNear(peaks, t.hz, 0.25 * sp.binHz);
        QVERIFY2(p, qPrintable(QStringLiteral("no peak at %1 Hz").arg(t.hz)));
        // Levels relative to the strongest within 1 dB; the strongest near
        // 0 dB (Hann scalloping is at most 1.4 dB, the parabola mends most).
        QVERIFY2(std::abs((p->levelDb - peaks[0].levelDb) - 20 * std::log10(t.amplitude)) < 1.0,
                 qPrintable(QString::number(p->levelDb)));
        QVERIFY(p->widthHz > 0 && p->widthHz < 4 * sp.binHz);
    }
    QVERIFY2(std::abs(peaks[0].levelDb) < 1.0, qPrintable(QString::number(peaks[0].levelDb)));
    QCOMPARE(peaks[0].hz > 700 && peaks[0].hz < 707, true);
    // The offset of 40 was removed: 0 Hz is far below the tones.
    QVERIFY(sp.levelDb[0] < peaks[2].levelDb - 20);
}

void TestSpectrum::lostBlockIsSkipped()
{
    // 8192 samples with 1000 lost in the middle: zeros there would put a
    // step into the signal, spreading energy over every frequency.
    std::vector<double> s = capture(8192, {{500.0, 1.0}}, 3.0);
    for (std::size_t k = 3000; k < 4000; ++k)
        s[k] = std::numeric_limits<double>::quiet_NaN();
    const dsp::Spectrum sp = dsp::magnitudeSpectrum(s, kRate);
    QVERIFY(sp.segments >= 1);
    QVERIFY(sp.segmentLength <= 4192);
    const std::vector<dsp::Peak> peaks = dsp::strongestPeaks(sp, 5);
    QVERIFY(!peaks.empty());
    QVERIFY2(std::abs(peaks[0].hz - 500) < 0.25 * sp.binHz, qPrintable(QString::number(peaks[0].hz)));
    QVERIFY(std::abs(peaks[0].levelDb) < 1.0);
    // No other peak of any size: the floor stays far below the tone.
    QVERIFY2(dsp::floorDb(sp) < -80, qPrintable(QString::number(dsp::floorDb(sp))));
    for (std::size_t i = 1; i < peaks.size(); ++i)
        QVERIFY2(peaks[i].levelDb < -40, qPrintable(QString::number(peaks[i].levelDb)));

    // The same with the gap read as zeros is what the skip avoids.
    std::vector<double> zeros = s;
    for (double &v : zeros)
        if (std::isnan(v))
            v = 0;
    QVERIFY(dsp::floorDb(dsp::magnitudeSpectrum(zeros, kRate)) > dsp::floorDb(sp) + 20);
}

void TestSpectrum::nothingToSay_data()
{
    QTest::addColumn<std::vector<double>>("samples");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("spectrum");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("no samples") << std::vector<double>{} << kRate << false;
    QTest::newRow("too few") << std::vector<double>(dsp::kMinSegment - 1, 1.0) << kRate << false;
    QTest::newRow("all lost") << std::vector<double>(1000, nan) << kRate << false;
    std::vector<double> gappy(1000, 1.0);
    for (std::size_t k = 0; k < gappy.size(); k += 10)
        gappy[k] = nan; // no stretch of 16
    QTest::newRow("gaps everywhere") << gappy << kRate << false;
    QTest::newRow("no sample rate") << capture(1024, {{100, 1}}) << 0.0 << false;
    QTest::newRow("a constant") << std::vector<double>(1024, 5.0) << kRate << true;
}

void TestSpectrum::nothingToSay()
{
    QFETCH(std::vector<double>, samples);
    QFETCH(double, rate);
    QFETCH(bool, spectrum);
    const dsp::Spectrum sp = dsp::magnitudeSpectrum(samples, rate);
    QCOMPARE(!sp.empty(), spectrum);
    // A constant has a spectrum but no peak.
    QVERIFY(dsp::strongestPeaks(sp, 5).empty());
}

void TestSpectrum::threadsShareThePlans()
{
    // Planning is guarded; each thread's spectrum is its own.
    std::vector<std::thread> threads;
    std::vector<double> found(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &found] {
            const double hz = 300.0 + 200 * t;
            for (int n : {1000, 2048, 1500})
                found[std::size_t(t)] = dsp::strongestPeaks(dsp::magnitudeSpectrum(capture(std::size_t(n), {{hz, 1}}), kRate), 1).at(0).hz;
        });
    for (std::thread &th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        QVERIFY2(std::abs(found[std::size_t(t)] - (300.0 + 200 * t)) < 2, qPrintable(QString::number(found[std::size_t(t)])));
}

QTEST_APPLESS_MAIN(TestSpectrum)
#include "tst_dsp_spectrum.moc"
