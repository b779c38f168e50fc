// The plot under numbers no drive sends but a caller may: vast windows and
// real ranges, display rectangles at the ends of int, samples near the
// largest float. Each case must stay defined (the sanitizer build checks
// that), keep every range finite and every label short, and still draw.

#include "PlotixInvariants.h"
#include "PlotixTestSupport.h"
#include "plot/PlotixTrace.h"

#include <QTest>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Pixels of the channel's colour inside the plot area of the trace layer.
int tracePixels(PlotixPrivate &d, int ch)
{
    const PlotRect r = d.st.m_rcPlot;
    const QRgb c = d.st.m_crChannel[ch] | 0xFF000000u;
    int n = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, d.trace.height()); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, d.trace.width()); ++x)
            n += d.trace.pixel(x, y) == c;
    return n;
}

// A plot on the default 820 x 360 display, as an owner sets it up.
struct Owner {
    MessageSink sink;
    Plotix *p;
    Owner() : p(new Plotix(&sink))
    {
        p->resize(820, 360);
        sink.resize(820, 360);
        // Two channels: a later one drawn over the same rows would hide
        // the one a case looks at.
        p->SetSelectChannelType(1, 1, 0, 0);
        p->SetDisplayCHN1(1);
        p->SetDisplayCHN2(1);
    }
    PlotixPrivate &d() { return PlotixProbe::d(*p); }
    PlotixState &st() { return PlotixProbe::st(*p); }
    void drag(QPoint a, QPoint b)
    {
        QTest::mousePress(p, Qt::LeftButton, Qt::NoModifier, a);
        dragTo(p, b);
        QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, b);
    }
};

} // namespace

class TestPlotixExtreme : public QObject {
    Q_OBJECT
    DialogRecorder rec;

    // Takes the limit message if one came; fails on any other box.
    bool takeLimitBox()
    {
        if (rec.boxes.empty())
            return false;
        const bool limit = rec.boxes.size() == 1 &&
                           rec.boxes[0].text == QStringLiteral("It has been enlarged to the limit.");
        if (limit)
            rec.boxes.clear();
        return limit;
    }

private slots:
    void initTestCase() { rec.install(); }
    void cleanup()
    {
        QVERIFY2(rec.boxes.empty(), "a message box no test expected");
        rec.reset();
    }

    void labels_data()
    {
        QTest::addColumn<float>("v");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << 5.0f << 0 << "5";
        QTest::newRow("two decimals") << -0.25f << 2 << "-0.25";
        QTest::newRow("largest 32-bit sample") << 2147483647.0f << 0 << "2147483648";
        QTest::newRow("ten digits, two decimals") << -9999999000.0f << 2 << "-9999998976.00";
        QTest::newRow("eleven digits") << 1.0e10f << 0 << "1e+10";
        QTest::newRow("1e38") << 1.0e38f << 1 << "1e+38";
        QTest::newRow("largest float, negative") << -FLT_MAX << 2 << "-3.4e+38";
        QTest::newRow("1.2e38") << 1.2e38f << 0 << "1.2e+38";
        QTest::newRow("negative zero") << -0.0f << 2 << "0.00";
        QTest::newRow("rounds up at two decimals") << 0.006f << 2 << "0.01";
        QTest::newRow("0.005, a hair below in float") << 0.005f << 2 << "0.005";
        QTest::newRow("below two decimals") << 0.004f << 2 << "0.004";
        QTest::newRow("below one decimal, negative") << -0.04f << 1 << "-0.04";
        QTest::newRow("below whole numbers") << 0.25f << 0 << "0.25";
        QTest::newRow("2.5e-6") << 2.5e-6f << 2 << "2.5e-06";
        QTest::newRow("smallest float") << -FLT_MIN << 2 << "-1.18e-38";
        QTest::newRow("smallest denormal") << std::numeric_limits<float>::denorm_min() << 0 << "1.4e-45";
    }
    void labels()
    {
        QFETCH(float, v);
        QFETCH(int, decimals);
        QTEST(plotNumber(v, decimals), "text");
    }

    // A scale finer than its decimals: each label keeps its own value in
    // the compact form instead of eleven times "0.00".
    void fineScale()
    {
        Owner o;
        o.p->SetDisplayCHN2(0);
        o.p->CreateDrawBuffer(200);
        o.p->SetXRange(0, 200, 1);
        o.p->SetXRealRange(0, 200);
        o.st().m_nZoom = 2; // as after two zooms; the range is stored as given
        o.p->SetXRange(0, 200, 1);
        o.p->SetXRealRange(0, 200);
        o.p->SetRangeCHN1(-1.0e-5f, 1.0e-5f, 1);
        o.p->RefreshDisplay();
        QStringList labels;
        for (const PlotixText &t : o.d().layout.scale[0])
            labels << t.text;
        QCOMPARE(labels, QStringList({"1e-05", "8e-06", "6e-06", "4e-06", "2e-06", "0.00", "-2e-06", "-4e-06",
                                      "-6e-06", "-8e-06", "-1e-05"}));
        const QString bad = plotix_invariants::violation(o.d());
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
    }

    // One sample near the largest float on a channel of ordinary samples:
    // the range stops at the limit, the labels are short, the plot keeps
    // its width and the ordinary samples still draw.
    void hugeSample_data()
    {
        QTest::addColumn<float>("sample");
        QTest::addColumn<float>("halfRange");
        QTest::newRow("largest float") << FLT_MAX << kRangeLimit;
        QTest::newRow("2.9e38") << 2.9e38f << kRangeLimit;
        QTest::newRow("-largest float") << -FLT_MAX << kRangeLimit;
        QTest::newRow("1e38") << 1.0e38f << kRangeLimit;
        QTest::newRow("1e20") << 1.0e20f << 1.2e20f;
        QTest::newRow("infinity leaves the range") << kInf << 100.0f;
        QTest::newRow("NaN leaves the range") << kNaN << 100.0f;
    }
    void hugeSample()
    {
        QFETCH(float, sample);
        QFETCH(float, halfRange);
        Owner o;
        o.p->SetDisplayCHN2(0);
        o.p->CreateDrawBuffer(200);
        o.p->SetXRange(0, 200, 1);
        o.p->SetXRealRange(0, 200);
        o.p->SetRangeCHN1(-100, 100, 1);
        o.p->SetRangeCHN2(-100, 100);
        o.p->RefreshDisplay();
        const int ordinaryWidth = o.st().m_rcPlot.width();
        o.p->AddValueToArraryCHN1(0, sample);
        for (int i = 1; i < 200; ++i)
            o.p->AddValueToArraryCHN1(i, float(i % 50));
        o.p->RefreshDisplay();
        const PlotixState &st = o.st();
        QVERIFY(qAbs(st.m_fYMax[0][0] - halfRange) <= halfRange * 1e-6f);
        QCOMPARE(st.m_fYMin[0][0], -st.m_fYMax[0][0]);
        const QString bad = plotix_invariants::violation(o.d());
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
        // Short labels: the plot loses at most the width of a few digits.
        QVERIFY2(st.m_rcPlot.width() >= ordinaryWidth - 8 * o.d().layout.cw,
                 qPrintable(QString::number(st.m_rcPlot.width())));
        QVERIFY(tracePixels(o.d(), 0) > 0);
        // Later ordinary samples are drawn too; the range only grew.
        o.p->AddValueToArraryCHN1(0, 1.0f);
        o.p->RefreshDisplay();
        QVERIFY(tracePixels(o.d(), 0) > 0);
        QCOMPARE(o.p->grab().size(), QSize(820, 360));
    }

    // Ranges handed over directly: stored finite, drawn with a usable scale.
    void wildRanges_data()
    {
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        QTest::addColumn<float>("storedMin");
        QTest::addColumn<float>("storedMax");
        QTest::newRow("largest floats") << -FLT_MAX << FLT_MAX << -kRangeLimit << kRangeLimit;
        QTest::newRow("infinities") << -kInf << kInf << -kRangeLimit << kRangeLimit;
        QTest::newRow("NaN, widened round 0") << kNaN << kNaN << -5.0f << 5.0f;
        QTest::newRow("NaN to 100") << kNaN << 100.0f << 0.0f << 100.0f;
    }
    void wildRanges()
    {
        QFETCH(float, min);
        QFETCH(float, max);
        Owner o;
        o.p->CreateDrawBuffer(200);
        o.p->SetXRange(0, 200, 1);
        o.p->SetXRealRange(0, 200);
        for (int i = 0; i < 200; ++i)
            o.p->AddValueToArraryCHN2(i, float(i % 7));
        o.p->SetRangeCHN2(min, max);
        o.p->RefreshDisplay();
        QTEST(o.st().m_fYMin[1][0], "storedMin");
        QTEST(o.st().m_fYMax[1][0], "storedMax");
        const QString bad = plotix_invariants::violation(o.d());
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
        QVERIFY(tracePixels(o.d(), 1) > 0);
    }

    // A zoom on a vast or broken scale either zooms to finite tables or is
    // refused with the limit message, leaving the level alone.
    void zoomOnWildScales_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<float>("xEnd");
        QTest::addColumn<int>("realStart");
        QTest::addColumn<int>("realEnd");
        QTest::addColumn<float>("c1min");
        QTest::addColumn<float>("c1max");
        QTest::addColumn<QPoint>("from"); // in the widget
        QTest::addColumn<QPoint>("to");   // relative to the plot's bottom-right corner
        QTest::addColumn<bool>("zoomed");
        const QPoint mid(200, 60), end(-5, -5);
        QTest::newRow("ordinary") << 1000 << 1000.0f << 0 << 2000 << -100.0f << 100.0f << mid << end << true;
        // A window of 1e12 points: the real start is far beyond int.
        QTest::newRow("window to 1e12") << 200 << 1.0e12f << 0 << 819 << -100.0f << 100.0f << mid
                                        << QPoint(-100, -30) << false;
        // One point worth INT_MAX real units: ten whole tens of the whole
        // width come to 2147483680, past INT_MAX.
        QTest::newRow("INT_MAX real units, whole width")
            << 1 << 1.0f << 0 << INT_MAX << -100.0f << 100.0f << QPoint(0, 60) << end << false;
        QTest::newRow("INT_MAX real units, a part")
            << 1 << 1.0f << 0 << INT_MAX << -100.0f << 100.0f << mid << QPoint(-100, -30) << true;
        QTest::newRow("INT_MIN..INT_MAX") << 1000 << 1000.0f << INT_MIN << INT_MAX << -100.0f << 100.0f
                                          << mid << QPoint(-100, -30) << true;
        QTest::newRow("window to the largest float") << 1000 << FLT_MAX << 0 << 2000 << -100.0f << 100.0f
                                                     << mid << end << false;
        QTest::newRow("window to infinity") << 1000 << kInf << 0 << 2000 << -100.0f << 100.0f << mid << end
                                            << false;
        QTest::newRow("window to NaN") << 1000 << kNaN << 0 << 2000 << -100.0f << 100.0f << mid << end << false;
        // Channel 1's maximum a thousandth below zero: channel 2 follows by
        // a ratio of about 1e40.
        QTest::newRow("ratio to a bound near zero") << 1000 << 1000.0f << 0 << 2000 << -1.0e38f << -1.0e-3f
                                                    << mid << QPoint(-100, -30) << true;
        QTest::newRow("channel 1 over the largest floats")
            << 1000 << 1000.0f << 0 << 2000 << -FLT_MAX << FLT_MAX << mid << QPoint(-100, -30) << true;
    }
    void zoomOnWildScales()
    {
        QFETCH(int, points);
        QFETCH(float, xEnd);
        QFETCH(int, realStart);
        QFETCH(int, realEnd);
        QFETCH(float, c1min);
        QFETCH(float, c1max);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, zoomed);
        Owner o;
        o.p->CreateDrawBuffer(static_cast<unsigned short>(points));
        o.p->initial();
        for (int i = 0; i < points; ++i)
            o.p->AddValueToArraryCHN2(i, float(i % 40));
        o.p->SetXRange(0, xEnd, 1);
        o.p->SetXRealRange(realStart, realEnd);
        o.p->SetRangeCHN1(c1min, c1max, 1);
        o.p->SetRangeCHN2(-1.0e38f, 1.0e38f);
        o.p->RefreshDisplay();
        const PlotRect plot = o.st().m_rcPlot;
        o.drag(from, QPoint(plot.right, plot.bottom) + to);
        const bool refused = takeLimitBox();
        QCOMPARE(refused, !zoomed);
        QCOMPARE(o.st().m_nZoom, zoomed ? 1 : 0);
        const QString bad = plotix_invariants::violation(o.d());
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
        if (zoomed) {
            // The new level's time axis: eleven whole numbers from its start
            // to its end; the window end comes from the real end rounded to
            // whole tens (before its cut to a whole number).
            const PlotixState &st = o.st();
            QCOMPARE(o.d().layout.timeLabels.size(), std::size_t(11));
            QCOMPARE(o.d().layout.timeLabels.back().text, plotNumber(st.m_fRealEnd[1], 0));
            QVERIFY(st.m_fRealStart[1] < st.m_fRealEnd[1]);
            QVERIFY(qAbs(st.m_fXMax[1] * st.m_fPointScale - st.m_fRealEnd[1]) <=
                    qAbs(st.m_fRealEnd[1]) * 1e-6f + 1.0f);
            QVERIFY(tracePixels(o.d(), 1) > 0 || st.m_fXMax[1] - st.m_fXMin[1] < 1);
        }
    }

    // The zoom works on the scale of the last refresh: a range of channel 1
    // set near the limit since then puts the rectangle's rows beyond it,
    // where both new bounds would stop at the limit and meet. Refused.
    void zoomBeyondTheRangeLimit_data()
    {
        QTest::addColumn<float>("min"); // channel 1's range set after the refresh
        QTest::addColumn<float>("max");
        QTest::addColumn<bool>("zoomed");
        QTest::newRow("both bounds beyond the limit") << 9.0e37f << 1.0e38f << false;
        QTest::newRow("from the negative limit, inside") << -1.0e38f << 1.0e38f << true;
    }
    void zoomBeyondTheRangeLimit()
    {
        QFETCH(float, min);
        QFETCH(float, max);
        QFETCH(bool, zoomed);
        Owner o;
        o.p->CreateDrawBuffer(1000);
        o.p->initial();
        o.p->SetXRange(0, 1000, 1);
        o.p->SetXRealRange(0, 2000);
        o.p->SetRangeCHN1(-1.0e38f, 1.0e38f, 1);
        o.p->RefreshDisplay();
        o.p->SetRangeCHN1(min, max, 1);
        const PlotRect plot = o.st().m_rcPlot;
        o.drag(QPoint(plot.left + 40, plot.top + 60), QPoint(plot.left + 200, plot.bottom - 60));
        QCOMPARE(takeLimitBox(), !zoomed);
        QCOMPARE(o.st().m_nZoom, zoomed ? 1 : 0);
        const PlotixState &st = o.st();
        QVERIFY(st.m_fYMin[0][st.m_nZoom] < st.m_fYMax[0][st.m_nZoom]);
        const QString bad = plotix_invariants::violation(o.d());
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
    }

    // The window of a zoom in points: on a vast real scale the few tens of
    // real units the zoom keeps are less than a float's step at the window
    // start, and the window would round to nothing (refused); a window the
    // caller runs right to left stays so.
    void zoomWindowDirection_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("realEnd");
        QTest::addColumn<float>("xMin");
        QTest::addColumn<float>("xMax");
        QTest::addColumn<float>("xPerPixel"); // as the last refresh left it; 0: as it computed
        QTest::addColumn<int>("from");        // drag, pixels right of the plot's left edge
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("zoomed");
        QTest::newRow("rounds to nothing") << 100 << 448892297 << 36.32f << 36.32002f << 2.84016135e-08f << 40
                                           << 171 << false;
        QTest::newRow("right to left") << 1000 << -2000 << 1000.0f << 0.0f << 0.0f << 40 << 200 << true;
        QTest::newRow("ordinary") << 1000 << 2000 << 0.0f << 1000.0f << 0.0f << 40 << 200 << true;
    }
    void zoomWindowDirection()
    {
        QFETCH(int, points);
        QFETCH(int, realEnd);
        QFETCH(float, xMin);
        QFETCH(float, xMax);
        QFETCH(float, xPerPixel);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, zoomed);
        Owner o;
        o.p->CreateDrawBuffer(static_cast<unsigned short>(points));
        o.p->initial();
        o.p->SetXRange(xMin, xMax, 1);
        o.p->SetXRealRange(0, realEnd);
        o.p->SetRangeCHN1(-100, 100, 1);
        o.p->RefreshDisplay();
        if (xPerPixel != 0)
            o.st().m_fXPerPixel = xPerPixel; // the scale is the refresh's own: set it exactly
        const PlotRect plot = o.st().m_rcPlot;
        QVERIFY(plot.width() > to + 10);
        o.drag(QPoint(plot.left + from, plot.top + 20), QPoint(plot.left + to, plot.top + 120));
        QCOMPARE(takeLimitBox(), !zoomed);
        const PlotixState &st = o.st();
        QCOMPARE(st.m_nZoom, zoomed ? 1 : 0);
        const int L = st.m_nZoom;
        QVERIFY(st.m_fXMin[L] != st.m_fXMax[L]);
        QCOMPARE(st.m_fXMax[L] > st.m_fXMin[L], xMax > xMin);
        const QString bad = plotix_invariants::violation(o.d());
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
    }

    // Display rectangles at the ends of int and far beyond any screen: the
    // layout stays defined, the layers stay within their cap and the part
    // inside the cap is drawn.
    void wildDisplayRects_data()
    {
        QTest::addColumn<QList<uint>>("corners"); // left, top, right, bottom
        QTest::addColumn<QSize>("layer");
        QTest::addColumn<bool>("plotShown");
        QTest::newRow("INT_MAX wide at INT_MAX") << QList<uint>{2147483647u, 0, 2147483647u, 360} << QSize(1, 360)
                                                 << false;
        QTest::newRow("INT_MIN to INT_MAX") << QList<uint>{0x80000000u, 0, 0x7FFFFFFFu, 360}
                                            << QSize(kLayerSideLimit, 360) << true;
        QTest::newRow("20000 x 15000") << QList<uint>{0, 0, 20000, 15000} << QSize(kLayerSideLimit, 2048) << true;
        QTest::newRow("40000 x 30000") << QList<uint>{0, 0, 40000, 30000} << QSize(kLayerSideLimit, 2048) << true;
        QTest::newRow("100 x 4000000000") << QList<uint>{0, 0, 100, 4000000000u} << QSize(100, 1) << false;
        QTest::newRow("inverted") << QList<uint>{820, 360, 0, 0} << QSize(1, 1) << false;
    }
    void wildDisplayRects()
    {
        QFETCH(QList<uint>, corners);
        QFETCH(QSize, layer);
        QFETCH(bool, plotShown);
        Owner o;
        o.p->ShowScreanRect(corners[0], corners[1], corners[2], corners[3]);
        o.p->CreateDrawBuffer(500);
        o.p->initial();
        for (int i = 0; i < 500; ++i)
            o.p->AddValueToArraryCHN1(i, float(i % 60) - 30);
        o.p->SetXRange(0, 500, 1);
        o.p->SetXRealRange(0, 1000);
        o.st().m_crPlotBack = qRgb(0, 0, 90);
        o.p->RefreshDisplay();
        QCOMPARE(o.d().grid.size(), layer);
        QCOMPARE(o.d().trace.size(), layer);
        QCOMPARE(o.d().overlay.size(), layer);
        const QImage shot = o.p->grab().toImage();
        QCOMPARE(shot.size(), QSize(820, 360));
        QCOMPARE(o.d().compose.size(), layer);
        const QString bad = plotix_invariants::violation(o.d());
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
        const PlotRect &plot = o.st().m_rcPlot;
        QCOMPARE(!plot.isEmpty(), plotShown);
        if (plotShown) {
            // Drawn up to the cap: the plot background reaches the layer's
            // last column, and a zoom inside what is shown still works.
            QVERIFY(plot.left < layer.width() && plot.right > layer.width());
            int back = 0;
            for (int y = 0; y < layer.height(); ++y)
                back += o.d().grid.pixel(layer.width() - 1, y) == qRgb(0, 0, 90);
            QVERIFY(back > layer.height() / 2);
            const QPoint a(std::max(plot.left, 0) + 20, std::max(plot.top, 0) + 20);
            o.drag(a, a + QPoint(300, 200));
            takeLimitBox(); // a vast rectangle may leave under 10 real units
            const QString after = plotix_invariants::violation(o.d());
            QVERIFY2(after.isEmpty(), qPrintable(after));
        }
    }
};

QTEST_MAIN(TestPlotixExtreme)
#include "tst_plot_extreme.moc"
