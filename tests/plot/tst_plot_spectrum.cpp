// The spectrum view on the real widget: the peaks of known tones at their
// frequencies and relative levels, only the samples of the shown (zoomed)
// window, lost records skipped, channels without enough samples named, the
// menu entry, and the time view back exactly as it was.

#include "PlotixTestSupport.h"
#include "plot/PlotixSpectrum.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace {

constexpr double kIntervalUs = 100; // the trial run's capture interval
constexpr double kRateHz = 1e6 / kIntervalUs;
constexpr float kLost = std::numeric_limits<float>::quiet_NaN();

double tone(double hz, double amplitude, int i)
{
    return amplitude * std::sin(2 * std::numbers::pi * hz * i / kRateHz + 0.3);
}

// An 820 x 360 plot of channels 1 and 2, n records 100 µs apart.
struct Fixture {
    MessageSink sink;
    Plotix *p;
    int n;
    explicit Fixture(int points = 2000) : p(new Plotix(&sink)), n(points)
    {
        p->ShowScreanRect(QRect(0, 0, 820, 360));
        p->resize(820, 360);
        p->SetSelectChannelType(1, 1, 0, 0);
        p->CreateDrawBuffer(static_cast<unsigned short>(n));
        p->SetXRange(0, float(n), 1);
        p->SetXRealRange(0, int(n * kIntervalUs));
        p->SetXUnits(QStringLiteral("时间(us)"));
        p->SetRangeCHN1(-1000, 1000, 1);
        p->SetRangeCHN2(-1000, 1000);
        p->SetDisplayCHN1(1);
        p->SetDisplayCHN2(1);
        p->initial();
        sink.show();
    }
    void fill(int ch, const std::function<double(int)> &f)
    {
        for (int i = 0; i < n; ++i)
            (ch == 0 ? p->AddValueToArraryCHN1(i, float(f(i))) : p->AddValueToArraryCHN2(i, float(f(i))));
    }
    PlotixState &st() { return PlotixProbe::st(*p); }
    const SpectrumView &view() { return *PlotixProbe::d(*p).spectrum; }
    const SpectrumCurve *curve(int ch)
    {
        for (const SpectrumCurve &c : view().curves)
            if (c.channel == ch)
                return &c;
        return nullptr;
    }
    QImage onScreen() { return p->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // A zoom by a dragged rectangle over the given fraction of the plot's width.
    void zoomTo(double from, double to)
    {
        const PlotRect r = st().m_rcPlot;
        const QPoint a(r.left + int(from * r.width()) + (from == 0 ? 0 : 1), r.top + 10);
        const QPoint b(r.left + int(to * r.width()) - 1, r.bottom - 10);
        QTest::mousePress(p, Qt::LeftButton, Qt::NoModifier, a);
        dragTo(p, b);
        QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, b);
    }
    QMenu *openMenu()
    {
        const QPoint pos(300, 100);
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, p->mapToGlobal(pos));
        QCoreApplication::sendEvent(p, &e);
        return p->findChild<QMenu *>();
    }
};

QAction *entry(QMenu *m, const QString &text)
{
    for (QAction *a : m->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

int pixelsOf(const QImage &img, QRgb color)
{
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            count += (img.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    return count;
}

// The listed peak within half a percent (and a hertz) of hz.
const dsp::Peak *peakNear(const SpectrumCurve &c, double hz)
{
    for (const dsp::Peak &pk : c.peaks)
        if (std::abs(pk.hz - hz) < 0.005 * hz + 1)
            return &pk;
    return nullptr;
}

bool hasPeakNear(const SpectrumCurve &c, double hz) { return peakNear(c, hz) != nullptr; }

} // namespace

class TestPlotixSpectrum : public QObject {
    Q_OBJECT
    DialogRecorder rec;

private slots:
    void initTestCase() { rec.install(); }
    void cleanup()
    {
        QVERIFY2(rec.boxes.empty(), "an unexpected message box");
        rec.reset();
    }

    void knownTones_data()
    {
        QTest::addColumn<double>("hz1");
        QTest::addColumn<double>("amp1");
        QTest::addColumn<double>("hz2");
        QTest::addColumn<double>("amp2");
        QTest::newRow("20 dB apart") << 500.0 << 100.0 << 1500.0 << 10.0;
        QTest::newRow("6 dB apart, off the bins") << 712.3 << 200.0 << 2231.7 << 100.0;
        QTest::newRow("low and near half the rate") << 60.0 << 50.0 << 4700.0 << 50.0;
    }
    void knownTones()
    {
        QFETCH(double, hz1);
        QFETCH(double, amp1);
        QFETCH(double, hz2);
        QFETCH(double, amp2);
        Fixture f;
        f.fill(0, [&](int i) { return 40 + tone(hz1, amp1, i) + tone(hz2, amp2, i); });
        f.fill(1, [&](int i) { return tone(3000, 20, i); });
        f.p->RefreshDisplay();
        const QImage timeView = f.onScreen();
        f.p->ShowSpectrum(true);
        QVERIFY(f.p->IsSpectrumShown());

        QCOMPARE(f.view().sampleRate, kRateHz);
        QVERIFY(f.view().inHz);
        const SpectrumCurve *c1 = f.curve(0);
        QVERIFY(c1 && f.curve(1));
        // Up to half the sample rate.
        QVERIFY(std::abs(c1->spectrum.binHz * double(c1->spectrum.levelDb.size() - 1) - kRateHz / 2) < 1e-6);
        QVERIFY(c1->peaks.size() >= 2 && c1->peaks.size() <= kSpectrumPeaks);
        const dsp::Peak *p1 = peakNear(*c1, hz1), *p2 = peakNear(*c1, hz2);
        QVERIFY(p1 && p2);
        QVERIFY(std::abs((p2->levelDb - p1->levelDb) - 20 * std::log10(amp2 / amp1)) < 1.0);
        QVERIFY(std::abs(p1->levelDb - 20 * std::log10(amp1)) < 1.6); // Hann scalloping at most 1.42 dB
        QVERIFY(hasPeakNear(*f.curve(1), 3000));

        // The legend names each peak with its frequency and level.
        const QString line = QStringLiteral("CH1 %1 Hz %2 dB")
                                 .arg(QString::number(c1->peaks[0].hz, 'f', c1->peaks[0].hz < 100 ? 2 : 1),
                                      QString::number(c1->peaks[0].levelDb, 'f', 1));
        QVERIFY2(f.view().legend.contains(line), qPrintable(f.view().legend.join(QLatin1Char('|'))));
        QVERIFY(f.view().legend.filter(QStringLiteral("CH2 ")).size() >= 1);
        // Drawn on screen, each channel in its own colour, over another picture.
        const QImage shown = f.onScreen();
        QVERIFY(shown != timeView);
        QVERIFY(pixelsOf(shown, f.st().m_crChannel[0]) > 200);
        QVERIFY(pixelsOf(shown, f.st().m_crChannel[1]) > 200);
        QCOMPARE(f.p->GetPicture(), shown);
    }

    // Zoomed into the first or the second half of a run whose tone changes
    // in the middle, only that half's tone is in the spectrum.
    void zoomedWindow_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("present");
        QTest::addColumn<double>("absent");
        QTest::newRow("first half") << 0.0 << 0.5 << 400.0 << 1800.0;
        QTest::newRow("second half") << 0.5 << 1.0 << 1800.0 << 400.0;
    }
    void zoomedWindow()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, present);
        QFETCH(double, absent);
        Fixture f(4000);
        f.fill(0, [&](int i) { return i < 2000 ? tone(400, 100, i) : tone(1800, 100, i); });
        f.p->RefreshDisplay();
        f.p->ShowSpectrum(true);
        QVERIFY(hasPeakNear(*f.curve(0), 400) && hasPeakNear(*f.curve(0), 1800));
        f.p->ShowSpectrum(false);
        f.zoomTo(from, to);
        QCOMPARE(f.st().m_nZoom, 1);
        const int first = f.p->ShownFirstPoint(), count = f.p->ShownPointCount();
        QVERIFY(count < 2100 && count > 1500);
        QVERIFY(from == 0 ? first + count <= 2000 + 20 : first >= 2000 - 20);
        f.p->ShowSpectrum(true);
        const SpectrumCurve &c = *f.curve(0);
        QVERIFY(!c.spectrum.empty());
        QVERIFY(c.spectrum.segmentLength <= std::size_t(count));
        QVERIFY(hasPeakNear(c, present));
        QVERIFY(!hasPeakNear(c, absent));
        // The switch left the time view's zoom as it was.
        QCOMPARE(f.st().m_nZoom, 1);
        QCOMPARE(f.p->ShownFirstPoint(), first);
    }

    // A lost block is a gap, not a run of zeros: on a signal far from zero,
    // zeros would be a step with energy all over the low frequencies.
    void lostBlockSkipped()
    {
        Fixture f;
        f.fill(0, [&](int i) { return 600 + tone(1000, 100, i); });
        for (int i = 900; i < 1100; ++i)
            f.p->AddValueToArraryCHN1(i, kLost);
        f.p->RefreshDisplay();
        f.p->ShowSpectrum(true);
        const SpectrumCurve &c = *f.curve(0);
        QVERIFY(!c.spectrum.empty());
        QVERIFY(c.spectrum.segmentLength <= 900);
        QVERIFY(!c.peaks.empty());
        QVERIFY(std::abs(c.peaks[0].hz - 1000) < 10);
        QVERIFY(std::abs(c.peaks[0].levelDb - 40) < 1.6);
        // Well below the tone everywhere under 500 Hz, beyond its own skirt.
        double lowMax = dsp::kSilentDb;
        for (std::size_t b = 1; double(b) * c.spectrum.binHz < 500; ++b)
            lowMax = std::max(lowMax, c.spectrum.levelDb[b]);
        QVERIFY2(lowMax < c.peaks[0].levelDb - 50, qPrintable(QString::number(lowMax)));
    }

    void tooFewSamples_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("lostEvery"); // 0: none lost, 1: all lost
        QTest::newRow("all lost") << 2000 << 1;
        QTest::newRow("a loss every 10 records") << 2000 << 10;
        QTest::newRow("ten records") << 10 << 0;
    }
    void tooFewSamples()
    {
        QFETCH(int, points);
        QFETCH(int, lostEvery);
        Fixture f(points);
        f.fill(0, [&](int i) { return lostEvery && i % lostEvery == 0 ? double(kLost) : tone(1000, 100, i); });
        f.fill(1, [&](int i) { return tone(1000, 100, i); });
        f.p->RefreshDisplay();
        f.p->ShowSpectrum(true);
        QVERIFY(f.curve(0)->spectrum.empty());
        QVERIFY(f.curve(0)->peaks.empty());
        QVERIFY(f.view().legend.contains(QStringLiteral("CH1 数据不足")));
        QVERIFY(f.view().legend.filter(QStringLiteral("CH1 ")).size() == 1);
        // Channel 2 has its samples, unless the whole run is too short.
        QCOMPARE(f.curve(1)->spectrum.empty(), points < int(dsp::kMinSegment));
        QCOMPARE(pixelsOf(f.onScreen(), f.st().m_crChannel[1]) > 50, points >= int(dsp::kMinSegment));
    }

    // The time view comes back as it was: zoom, cursors and reference, to
    // the pixel. Mouse rounds on the spectrum leave them alone.
    void backToTimeView()
    {
        Fixture f;
        f.fill(0, [&](int i) { return tone(250, 300, i); });
        f.fill(1, [&](int i) { return tone(900, 200, i); });
        f.p->RefreshDisplay();
        f.p->KeepAsReference();
        f.zoomTo(0.2, 0.6);
        QCOMPARE(f.st().m_nZoom, 1);
        f.p->SetCursorPosition(0, 600);
        f.p->SetCursorPosition(1, 900);
        const QImage before = f.onScreen();
        const float xMin = f.st().m_fXMin[1], xMax = f.st().m_fXMax[1];

        f.p->ShowSpectrum(true);
        const QImage spectrum = f.onScreen();
        QVERIFY(spectrum != before);
        f.zoomTo(0.1, 0.3); // a drag
        const QPoint mid(410, 180);
        QTest::mouseClick(f.p, Qt::LeftButton, Qt::NoModifier, mid); // a click out
        QTest::mouseClick(f.p, Qt::LeftButton, Qt::ControlModifier, mid); // a cursor
        QCOMPARE(f.st().m_nZoom, 1);
        QCOMPARE(f.onScreen(), spectrum);

        f.p->ShowSpectrum(false);
        QVERIFY(!f.p->IsSpectrumShown());
        QCOMPARE(f.st().m_nZoom, 1);
        QCOMPARE(f.st().m_fXMin[1], xMin);
        QCOMPARE(f.st().m_fXMax[1], xMax);
        QCOMPARE(f.p->GetCursorPosition(0), 600.0f);
        QCOMPARE(f.p->GetCursorPosition(1), 900.0f);
        QVERIFY(f.p->IsCursorShown(0) && f.p->IsCursorShown(1));
        QVERIFY(f.p->HasReference());
        QCOMPARE(f.onScreen(), before);
        QCOMPARE(f.p->GetPicture(), before);
    }

    // Samples that arrive while the spectrum is shown are stored; the
    // spectrum takes them at the next refresh.
    void samplesWhileShown()
    {
        Fixture f;
        f.fill(0, [&](int i) { return tone(500, 100, i); });
        f.p->RefreshDisplay();
        f.p->ShowSpectrum(true);
        QVERIFY(hasPeakNear(*f.curve(0), 500));
        f.fill(0, [&](int i) { return tone(2500, 100, i); });
        QCOMPARE(f.st().m_pPoints[0][7].y, float(tone(2500, 100, 7)));
        QVERIFY(hasPeakNear(*f.curve(0), 500)); // not before the refresh
        const QImage old = f.onScreen();
        f.p->RefreshDisplay();
        QVERIFY(hasPeakNear(*f.curve(0), 2500));
        QVERIFY(!hasPeakNear(*f.curve(0), 500));
        QVERIFY(f.onScreen() != old);
    }

    // The owner's text (WM_PLOT_SHOWTEXT) shows on the spectrum as on the
    // time view, and goes with the next refresh.
    void textOnSpectrum()
    {
        Fixture f;
        f.fill(0, [&](int i) { return tone(500, 100, i); });
        f.p->ShowSpectrum(true);
        const QImage plain = f.onScreen();
        Plotix::setStringTable([](unsigned id) { return QStringLiteral("等待触发 %1").arg(id); });
        postMessage(f.p, WM_PLOT_SHOWTEXT, 7);
        QCoreApplication::sendPostedEvents(f.p, CPostedMessage::kType);
        Plotix::setStringTable({});
        const QImage withText = f.onScreen();
        QVERIFY(pixelsOf(withText, qRgb(255, 255, 0)) > pixelsOf(plain, qRgb(255, 255, 0)) + 20);
        f.p->RefreshDisplay();
        QCOMPARE(f.onScreen(), plain);
    }

    // The menu entry "频谱" shows the spectrum and, checked, goes back; the
    // owner may send it as WM_COMMAND 1036.
    void menuEntry()
    {
        Fixture f;
        f.fill(0, [&](int i) { return tone(500, 100, i); });
        f.p->RefreshDisplay();
        for (bool shown : {false, true}) {
            QMenu *menu = f.openMenu();
            QVERIFY(menu);
            QAction *a = entry(menu, QStringLiteral("频谱"));
            QVERIFY(a && a->isCheckable());
            QCOMPARE(a->isChecked(), shown);
            QVERIFY(entry(menu, QStringLiteral("光标 A")) && entry(menu, QStringLiteral("导出图片...")));
            a->trigger();
            menu->close();
            QTRY_VERIFY_WITH_TIMEOUT(f.p->findChild<QMenu *>() == nullptr, 5000);
            QCOMPARE(f.p->IsSpectrumShown(), !shown);
        }
        postMessage(f.p, 0x0111, 1036);
        QCoreApplication::sendPostedEvents(f.p, CPostedMessage::kType);
        QVERIFY(f.p->IsSpectrumShown());
        QVERIFY(hasPeakNear(*f.curve(0), 500));
    }

    // A time axis in milliseconds gives the same frequencies in Hz; one of
    // no known unit is read per real unit and not called Hz.
    void timeUnits_data()
    {
        QTest::addColumn<QString>("units");
        QTest::addColumn<int>("realEnd");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("inHz");
        QTest::newRow("ms") << QStringLiteral("时间(ms)") << 200 << 10000.0 << true;
        QTest::newRow("s") << QStringLiteral("s") << 2 << 1000.0 << true;
        QTest::newRow("unknown") << QStringLiteral("转角(°)") << 4000 << 0.5 << false;
    }
    void timeUnits()
    {
        QFETCH(QString, units);
        QFETCH(int, realEnd);
        QFETCH(double, rate);
        QFETCH(bool, inHz);
        Fixture f;
        f.p->SetXUnits(units);
        f.p->SetXRealRange(0, realEnd);
        f.fill(0, [&](int i) { return 100 * std::sin(2 * std::numbers::pi * 0.1 * i); }); // a tenth of the rate
        f.p->ShowSpectrum(true);
        QCOMPARE(f.view().inHz, inHz);
        QVERIFY(std::abs(f.view().sampleRate - rate) < 1e-6 * rate);
        QVERIFY(std::abs(f.curve(0)->peaks.at(0).hz - rate / 10) < 0.005 * rate / 10);
        QCOMPARE(f.view().legend.filter(QStringLiteral(" Hz ")).isEmpty(), !inHz);
    }
};

QTEST_MAIN(TestPlotixSpectrum)
#include "tst_plot_spectrum.moc"
