// How the plot turns its state into pixels: plot-area geometry, grid
// divisions, labels, trace mapping, the OR composition, and the traces drawn
// straight into the layer's memory with the painter's pixels.

#include "PlotixTestSupport.h"
#include "plot/PlotixRaster.h"
#include "plot/PlotixTrace.h"

#include <QPainter>
#include <QTest>
#include <cmath>
#include <functional>

namespace {

const QRgb kFrame = qRgb(0, 130, 0);
const QRgb kRed = qRgb(255, 0, 0);

QStringList texts(const std::vector<PlotixText> &v)
{
    QStringList out;
    for (const auto &t : v)
        out << t.text;
    return out;
}

// A plot whose area is 240 pixels high and whose x and channel-1 scales are
// one unit per pixel, so every sample's pixel is known.
struct ExactPlot {
    Plotix p;
    int W = 0;
    explicit ExactPlot(int channels = 1)
    {
        p.SetSelectChannelType(1, channels > 1, channels > 2, channels > 3);
        p.SetRangeCHN1(-120, 120, 1);
        p.SetRangeCHN2(-120, 120);
        p.SetRangeCHN3(-120, 120);
        p.SetRangeCHN4(-120, 120);
        p.SetDisplayCHN1(1);
        p.SetDisplayCHN2(1);
        p.SetDisplayCHN3(1);
        p.SetDisplayCHN4(1);
        p.RefreshDisplay();
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        const int height = 287 + lay.marginBottom;
        PlotixProbe::d(p).grid = QImage(); // layers at the final size
        PlotixProbe::d(p).trace = QImage();
        p.ShowScreanRect(QRect(0, 0, 820, height));
        p.resize(820, height);
        p.RefreshDisplay();
        W = PlotixProbe::st(p).m_rcPlot.width();
        p.CreateDrawBuffer(static_cast<unsigned short>(W));
        p.SetXRange(0, float(W), 1);
        p.SetXRealRange(0, W);
    }
    // Loads channel 1 and sets its range afterwards, so the auto-range of
    // the adds does not widen it.
    void load(const std::function<float(int)> &f)
    {
        for (int i = 0; i < W; ++i)
            p.AddValueToArraryCHN1(i, f(i));
        p.SetRangeCHN1(-120, 120, 1);
        p.RefreshDisplay();
    }
    const PlotRect &plot() { return PlotixProbe::st(p).m_rcPlot; }
    QImage composed() { return p.grab().toImage(); }
};

// The state the grid-layer tests start from: four channels with scales,
// captions, units and a short trace.
void gridBase(Plotix &p)
{
    p.SetSelectChannelType(1, 1, 1, 1);
    p.SetCurrentChannel("pos", "spd", "cur", "trq");
    p.SetXUnits("ms");
    p.CreateDrawBuffer(100);
    for (int i = 0; i < 100; ++i)
        p.AddValueToArraryCHN1(i, float(i % 30));
    p.SetXRange(0, 100, 1);
    p.SetXRealRange(0, 1000);
    p.SetRangeCHN1(-100, 100, 1);
    p.SetRangeCHN2(0, 1200);
    p.SetRangeCHN3(-50, 50);
    p.SetRangeCHN4(-5, 5);
    p.SetDisplayCHN1(1);
    p.SetDisplayCHN2(1);
    p.SetDisplayCHN3(1);
    p.SetDisplayCHN4(1);
}

// Level 1 of the zoom with its own tables, as a zoom rectangle would leave it.
void toLevel1(PlotixState &st)
{
    st.m_nZoom = 1;
    st.m_fXMin[1] = 20;
    st.m_fXMax[1] = 60;
    st.m_fRealStart[1] = 200;
    st.m_fRealEnd[1] = 600;
    for (int c = 0; c < kPlotChannels; ++c) {
        st.m_fYMin[c][1] = st.m_fYMin[c][0] / 2;
        st.m_fYMax[c][1] = st.m_fYMax[c][0] / 2;
    }
}

enum GridChange {
    NoChange, ScreenSmaller, ScreenMoved, ZoomLevel, RangeCh1, RangeCh2, RangeCh3, RangeCh4,
    JustBelowZero, RealRange, XUnits, Caption, ShowFlag, ChannelType, ChannelColor, PlotBack,
    GridColor, FrameColor, Ch2Width, Ch2WidthDrawn, LabelFont, CaptionFont, AfterShowText, StepBack,
    StepBackAfterShowText, StepBackMovedScreen
};

// What a row changes from: applied to both plots before their first refresh.
void gridPrepare(Plotix &p, int change)
{
    PlotixState &st = PlotixProbe::st(p);
    if (change == JustBelowZero) {
        toLevel1(st); // no opening up of narrow ranges past the overview
        st.m_fYMin[3][1] = 0.0f;
        st.m_fYMax[3][1] = 1.0f;
    } else if (change == Ch2Width) {
        p.SetDisplayCHN2(0); // channel 3 sits past channel 2's last width
    } else if (change == StepBackMovedScreen) {
        p.SetDisplayCHN2(0); // the carried width stays, so the keys can repeat
    }
}

// Brings the plot to the row's state. With history the plot goes there the
// way a user would, through refreshes of other states on the way; without,
// it is a new plot that gets only the layer the display rectangle leaves
// untouched (a layer is made once, at the first rectangle's size).
void gridChange(Plotix &p, int change, bool history)
{
    PlotixState &st = PlotixProbe::st(p);
    PlotixPrivate &d = PlotixProbe::d(p);
    auto showText = [&p] {
        postMessage(&p, WM_PLOT_SHOWTEXT, 7);
        QCoreApplication::sendPostedEvents(&p, CPostedMessage::kType);
    };
    switch (change) {
    case NoChange: break;
    case ScreenSmaller:
    case ScreenMoved:
        if (!history)
            p.RefreshDisplay();
        if (change == ScreenSmaller)
            p.ShowScreanRect(0, 0, 700, 300);
        else
            p.ShowScreanRect(6, 4, 826, 364);
        break;
    case ZoomLevel: toLevel1(st); break;
    case RangeCh1: p.SetRangeCHN1(-60, 60, 1); break;
    case RangeCh2: p.SetRangeCHN2(0, 900); break;
    case RangeCh3: p.SetRangeCHN3(-40, 40); break;
    case RangeCh4: p.SetRangeCHN4(-7, 7); break;
    case JustBelowZero: st.m_fYMin[3][1] = -0.01f; break; // "-0.0" is wider than "1.0"
    case RealRange: p.SetXRealRange(0, 600); break;
    case XUnits: p.SetXUnits("s"); break;
    case Caption: p.SetCurrentChannel("pos", "spd", "amps", "trq"); break;
    case ShowFlag: p.SetDisplayCHN3(0); break;
    case ChannelType: p.SetSelectChannelType(1, 1, 1, 0); break;
    case ChannelColor: st.m_crChannel[2] = qRgb(200, 100, 50); break;
    case PlotBack: st.m_crPlotBack = qRgb(0, 0, 90); break;
    case GridColor: st.m_crGrid = qRgb(90, 90, 0); break;
    case FrameColor: st.m_crFrame = qRgb(0, 90, 130); break;
    case Ch2Width: st.m_nLastCh2LabelWidth = 3; break;
    case Ch2WidthDrawn: st.m_nLastCh2LabelWidth = 3; break; // channel 2's own labels decide
    case LabelFont: d.fontLabel.setPixelSize(12); break;
    case CaptionFont: d.fontCaption.setPixelSize(17); break;
    case AfterShowText:
        if (history)
            showText();
        break;
    case StepBack:
    case StepBackAfterShowText:
        if (history) {
            toLevel1(st);
            p.RefreshDisplay();
            if (change == StepBackAfterShowText)
                showText();
            st.m_nZoom = 0;
            p.RefreshDisplay();
            if (change == StepBackAfterShowText) {
                st.m_nZoom = 1; // the layer with the text is no longer level 1
                p.RefreshDisplay();
                st.m_nZoom = 0;
            }
        }
        break;
    case StepBackMovedScreen:
        // The overview drawn while the display sat elsewhere must not come
        // back as it was: its part outside the rectangle is stale.
        if (history) {
            p.ShowScreanRect(40, 30, 860, 390);
            p.RefreshDisplay();
            p.ShowScreanRect(0, 0, 820, 360);
        }
        toLevel1(st);
        p.RefreshDisplay();
        p.ShowScreanRect(40, 30, 860, 390);
        st.m_nZoom = 0;
        break;
    }
}

} // namespace

class TestPlotixRender : public QObject {
    Q_OBJECT
    DialogRecorder rec;

private slots:
    void initTestCase() { rec.install(); }
    void cleanup()
    {
        QVERIFY2(rec.boxes.empty(), "a message box no test expected");
        rec.reset();
    }

    void plotHeight_data()
    {
        QTest::addColumn<int>("available"); // height left by the margins
        QTest::addColumn<int>("topShift");
        QTest::addColumn<int>("height");
        QTest::newRow("287") << 287 << 47 << 240;
        QTest::newRow("300") << 300 << 10 << 290;
        QTest::newRow("349") << 349 << 59 << 290;
        QTest::newRow("49 leaves nothing") << 49 << 59 << -10;
    }
    void plotHeight()
    {
        QFETCH(int, available);
        Plotix p;
        p.RefreshDisplay();
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        QVERIFY(lay.marginBottom > 0);
        p.ShowScreanRect(10, 20, 830, 20 + unsigned(available + lay.marginBottom));
        p.RefreshDisplay();
        const PlotRect &r = PlotixProbe::st(p).m_rcPlot;
        QTEST(r.top - 20, "topShift");
        QTEST(r.height(), "height");
        QCOMPARE(r.bottom, 20 + available);
        QCOMPARE(r.left, 10 + lay.marginLeft);
        QCOMPARE(r.right, 830 - lay.marginRight);
    }

    void divisions_data()
    {
        QTest::addColumn<bool>("vertical"); // XDivisions, else YDivisions
        QTest::addColumn<float>("lo");
        QTest::addColumn<float>("hi");
        QTest::addColumn<int>("result");
        QTest::newRow("time 0..1000") << true << 0.0f << 1000.0f << 5;
        QTest::newRow("time 0..600") << true << 0.0f << 600.0f << 6;
        QTest::newRow("time 0..20") << true << 0.0f << 20.0f << 1;
        QTest::newRow("time 0..110, no divisor") << true << 0.0f << 110.0f << 2;
        QTest::newRow("time 0..70") << true << 0.0f << 70.0f << 7;
        QTest::newRow("ch1 -5..5") << false << -5.0f << 5.0f << 1;
        QTest::newRow("ch1 -100..100") << false << -100.0f << 100.0f << 5;
        QTest::newRow("ch1 -70..70, 7 becomes 2") << false << -70.0f << 70.0f << 2;
        QTest::newRow("ch1 -1200..1200") << false << -1200.0f << 1200.0f << 2;
        QTest::newRow("ch1 -60..60") << false << -60.0f << 60.0f << 6;
        QTest::newRow("ch1 -40..40") << false << -40.0f << 40.0f << 4;
        QTest::newRow("ch1 inverted 100..-100") << false << 100.0f << -100.0f << 5;
    }
    void divisions()
    {
        QFETCH(bool, vertical);
        QFETCH(float, lo);
        QFETCH(float, hi);
        QFETCH(int, result);
        QCOMPARE(vertical ? XDivisions(hi, lo) : YDivisions(hi, lo), result);
        // The grid of a refresh carries 10 * n - 1 minor lines that way.
        Plotix p;
        if (vertical)
            p.SetXRealRange(int(lo), int(hi));
        else
            p.SetRangeCHN1(lo, hi, 1);
        p.RefreshDisplay();
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        int count = 0;
        for (const PlotixLine &l : lay.minorLines)
            count += (l.from.x() == l.to.x()) == vertical;
        QCOMPARE(count, 10 * result - 1);
    }

    void timeLabels()
    {
        Plotix p;
        p.SetXRealRange(0, 1000);
        p.SetXUnits(QStringLiteral("ms"));
        p.RefreshDisplay();
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        const PlotRect &r = lay.plot;
        QCOMPARE(texts(lay.timeLabels), QStringList({"0", "100", "200", "300", "400", "500", "600",
                                                     "700", "800", "900", "1000"}));
        const QFontMetrics fm(PlotixProbe::d(p).fontLabel);
        const PlotixText &last = lay.timeLabels[10];
        QVERIFY(std::abs(last.pos.x() + fm.horizontalAdvance(last.text) / 2 - r.right) <= 1);
        for (int k = 0; k < 10; ++k) {
            // Five sevenths of each label lie left of its major vertical.
            const PlotixText &t = lay.timeLabels[k];
            const double at = r.left + k * r.width() / 10.0;
            QVERIFY(std::abs(t.pos.x() + 5.0 / 7 * fm.horizontalAdvance(t.text) - at) <= 1.5);
            QCOMPARE(t.pos.y(), r.bottom + fm.height() / 2);
        }
        QCOMPARE(lay.xUnits.text, QStringLiteral("ms"));
        QVERIFY(std::abs(lay.xUnits.pos.x() + fm.horizontalAdvance("ms") / 2.0 -
                         (r.left + r.right) / 2.0) <= 1.5);
        QVERIFY(lay.xUnits.pos.y() > last.pos.y());
    }

    void scaleLabels_data()
    {
        QTest::addColumn<int>("ch");
        QTest::addColumn<int>("level");
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        QTest::addColumn<QString>("labels");
        QTest::newRow("level 0") << 1 << 0 << -5.0f << 5.0f << "5 4 3 2 1 0 -1 -2 -3 -4 -5";
        QTest::newRow("level 1") << 1 << 1 << -2.0f << 1.0f
                                 << "1.0 0.7 0.4 0.1 -0.2 -0.5 -0.8 -1.1 -1.4 -1.7 -2.0";
        QTest::newRow("level 2")
            << 1 << 2 << -2.0f << 1.0f
            << "1.00 0.70 0.40 0.10 -0.20 -0.50 -0.80 -1.10 -1.40 -1.70 -2.00";
        QTest::newRow("level 9, channel 4")
            << 4 << 9 << -2.0f << 1.0f
            << "1.00 0.70 0.40 0.10 -0.20 -0.50 -0.80 -1.10 -1.40 -1.70 -2.00";
        QTest::newRow("level 1, channel 3") << 3 << 1 << 0.0f << 100.0f
                                            << "100.0 90.0 80.0 70.0 60.0 50.0 40.0 30.0 20.0 10.0 0.0";
    }
    void scaleLabels()
    {
        QFETCH(int, ch);
        QFETCH(int, level);
        QFETCH(float, min);
        QFETCH(float, max);
        QFETCH(QString, labels);
        Plotix p;
        PlotixState &st = PlotixProbe::st(p);
        st.m_nZoom = level;
        st.m_fYMin[ch - 1][level] = min;
        st.m_fYMax[ch - 1][level] = max;
        st.m_fRealEnd[level] = 1000;
        st.m_nChannelType[ch - 1] = 1;
        st.m_bDisplay[ch - 1] = 1;
        p.RefreshDisplay();
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        QCOMPARE(texts(lay.scale[ch - 1]).join(' '), labels);
        // The time axis stays in whole numbers at every level.
        QCOMPARE(lay.timeLabels[10].text, QStringLiteral("1000"));
        // First label centred on the top edge, last on the bottom edge.
        const int th = QFontMetrics(PlotixProbe::d(p).fontLabel).height();
        QVERIFY(std::abs(lay.scale[ch - 1].front().pos.y() + th / 2 - lay.plot.top) <= 1);
        QVERIFY(std::abs(lay.scale[ch - 1].back().pos.y() + th / 2 - lay.plot.bottom) <= 1);
        for (int c = 0; c < kPlotChannels; ++c)
            QCOMPARE(lay.scaleDrawn[c], c == ch - 1);
    }

    void scaleColumns()
    {
        Plotix p;
        p.SetSelectChannelType(1, 1, 1, 1);
        p.SetCurrentChannel("pos", "spd", "cur", "trq");
        p.SetRangeCHN1(-100, 100, 1);
        p.SetRangeCHN2(-1200, 1200);
        p.SetRangeCHN3(-50, 50);
        p.SetRangeCHN4(-5, 5);
        p.SetDisplayCHN1(1);
        p.SetDisplayCHN3(1);
        p.SetDisplayCHN4(1);
        const QFontMetrics fm(PlotixProbe::d(p).fontLabel);
        const PlotixLayout &lay = PlotixProbe::d(p).layout;
        // Channel 2 never drawn: channel 3 sits as if its last label were empty.
        p.RefreshDisplay();
        const PlotRect r = lay.plot;
        QCOMPARE(lay.scale[2].front().pos.x(), r.right + 18);
        // Drawn: channel 3 moves out past channel 2's last label ("-1200").
        p.SetDisplayCHN2(1);
        p.RefreshDisplay();
        QCOMPARE(lay.plot, r); // the margins never depended on the show flags
        const int w2 = fm.horizontalAdvance("-1200");
        for (const PlotixText &t : lay.scale[0])
            QCOMPARE(t.pos.x() + fm.horizontalAdvance(t.text), r.left - 5);
        for (const PlotixText &t : lay.scale[1])
            QCOMPARE(t.pos.x(), r.right + 8);
        for (const PlotixText &t : lay.scale[2])
            QCOMPARE(t.pos.x(), r.right + w2 + 18);
        for (const PlotixText &t : lay.scale[3])
            QCOMPARE(t.pos.x(), 5);
        QCOMPARE(lay.caption[0].pos, QPoint(r.left - fm.horizontalAdvance("pos") / 2, 3));
        QCOMPARE(lay.caption[1].pos, QPoint(r.right, 3));
        QCOMPARE(lay.caption[2].pos, QPoint(820 - fm.horizontalAdvance("cur") - 5, r.bottom + 20));
        QCOMPARE(lay.caption[3].pos, QPoint(5, r.bottom + 20));
        QCOMPARE(lay.caption[2].color, qRgb(0, 128, 255));
        // Hidden again, channel 2 still lends its last width to channel 3.
        p.SetDisplayCHN2(0);
        p.RefreshDisplay();
        QCOMPARE(lay.scale[2].front().pos.x(), r.right + w2 + 18);
        // A type-0 channel shows no scale but keeps its margin: a wider
        // range text of channel 3 pushes the plot's right edge in.
        p.SetSelectChannelType(1, 1, 0, 1);
        p.SetRangeCHN3(-50000, 50000);
        p.RefreshDisplay();
        QVERIFY(!lay.scaleDrawn[2]);
        QCOMPARE(lay.plot.right, r.right - (fm.horizontalAdvance("-50000") - fm.horizontalAdvance("-50")));
    }

    void samplesOnTheEdges()
    {
        ExactPlot e;
        const int W = e.W;
        e.load([W](int i) { return i < W / 2 ? 120.0f : -120.0f; });
        const PlotRect r = e.plot();
        const QImage &trace = PlotixProbe::d(e.p).trace;
        const QImage img = e.composed();
        for (int i = 2; i < W - 2; ++i) {
            if (std::abs(i - W / 2) < 2)
                continue; // the step between the two levels
            const int x = r.left + i;
            const bool high = i < W / 2;
            // In the trace layer the maximum is the top edge row, the minimum
            // the bottom edge row.
            QCOMPARE(trace.pixel(x, high ? r.top : r.bottom), kRed);
            QCOMPARE(trace.pixel(x, high ? r.top + 1 : r.bottom - 1), qRgb(5, 0, 0));
            if (high) {
                QCOMPARE(img.pixel(x, r.top), kFrame | kRed); // ORed onto the frame
                QCOMPARE(qRed(img.pixel(x, r.top + 1)), 5);
            } else {
                // The bottom edge row lies outside the ORed plot area: the
                // frame covers a trace lying at the minimum.
                QCOMPARE(img.pixel(x, r.bottom), kFrame);
                QCOMPARE(qRed(img.pixel(x, r.bottom - 1)), 5);
            }
        }
    }

    // A sample that is no number (one the drive never delivered) is a gap:
    // no pixel of the trace in its columns, no line to the plot's edge, and
    // the samples on either side drawn as before.
    void missingSamplesLeaveAGap_data()
    {
        QTest::addColumn<int>("first"); // of the missing samples, as a share of W in %
        QTest::addColumn<int>("count");
        QTest::newRow("one in the middle") << 50 << 1;
        QTest::newRow("twenty") << 40 << 20;
        QTest::newRow("the first ones") << 0 << 10;
        QTest::newRow("the last ones") << 100 << 10; // first = W - count
    }
    void missingSamplesLeaveAGap()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        ExactPlot e, whole;
        const int W = e.W;
        const int a = std::min(W * first / 100, W - count), b = a + count;
        auto level = [](int i) { return 30.0f + float(i % 7); };
        e.load([&](int i) { return i >= a && i < b ? std::numeric_limits<float>::quiet_NaN() : level(i); });
        whole.load(level);
        const PlotRect r = e.plot();
        const QImage &gap = PlotixProbe::d(e.p).trace;
        const QImage &ref = PlotixProbe::d(whole.p).trace;
        for (int i = 0; i < W; ++i) {
            const int x = r.left + i;
            for (int y = r.top; y <= r.bottom; ++y) {
                if (i >= a && i < b) {
                    if (gap.pixel(x, y) == kRed)
                        QFAIL(qPrintable(QStringLiteral("trace drawn at missing sample %1").arg(i)));
                } else if (i < a - 1 || i > b) { // the columns beside a gap join no neighbour
                    if (gap.pixel(x, y) != ref.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("sample %1 drawn otherwise").arg(i)));
                }
            }
        }
    }

    void compositionClipsToPlotArea()
    {
        ExactPlot e;
        // Swings to three times the range, beyond the plot in both directions.
        e.load([](int i) { return 360.0f * std::sin(i * 0.05f); });
        const PlotRect r = e.plot();
        const QImage &grid = PlotixProbe::d(e.p).grid;
        const QImage &trace = PlotixProbe::d(e.p).trace;
        const QImage img = e.composed();
        int outsideTrace = 0, insideTrace = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const bool inside = r.contains({x, y});
                const QRgb expect = inside ? (grid.pixel(x, y) | trace.pixel(x, y)) : grid.pixel(x, y);
                if (img.pixel(x, y) != expect)
                    QFAIL(qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
                if (trace.pixel(x, y) == kRed)
                    ++(inside ? insideTrace : outsideTrace);
            }
        QVERIFY(insideTrace > 0);
        QVERIFY(outsideTrace > 0); // drawn in the trace layer, never shown
    }

    void directTracesKeepEveryPixel_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("shape");
        QTest::addColumn<float>("xmin");
        QTest::addColumn<float>("xmax");
        QTest::newRow("sine, 8192") << 8192 << 0 << 0.0f << 8192.0f;
        QTest::newRow("noise, 8192") << 8192 << 1 << 0.0f << 8192.0f;
        QTest::newRow("square, steep edges") << 8192 << 2 << 0.0f << 8192.0f;
        QTest::newRow("flat lines") << 8192 << 3 << 0.0f << 8192.0f;
        QTest::newRow("spikes beyond the range") << 8192 << 4 << 0.0f << 8192.0f;
        QTest::newRow("fewer points than pixels") << 300 << 1 << 0.0f << 300.0f;
        QTest::newRow("zoomed window") << 8192 << 1 << 2000.0f << 2600.0f;
        QTest::newRow("zoomed, square") << 8192 << 2 << 1000.0f << 1350.0f;
        QTest::newRow("reversed window") << 4096 << 0 << 4096.0f << 0.0f;
        QTest::newRow("all in a few columns") << 8192 << 1 << 0.0f << 8192.0f * 200;
        QTest::newRow("mixed, 1000") << 1000 << 5 << 0.0f << 1000.0f;
        // Single-pixel wiggles: the line drawing treats every reversal
        // between segments on its own (duplicate and missing pixels).
        QTest::newRow("slope with one-pixel noise") << 8192 << 6 << 0.0f << 8192.0f;
        QTest::newRow("random walk") << 8192 << 7 << 0.0f << 8192.0f;
        QTest::newRow("random walk, zoomed") << 8192 << 7 << 3000.0f << 3400.0f;
        QTest::newRow("dither on three rows") << 8192 << 8 << 0.0f << 8192.0f;
        QTest::newRow("dither, fewer points than pixels") << 500 << 8 << 0.0f << 500.0f;
    }
    void directTracesKeepEveryPixel()
    {
        QFETCH(int, points);
        QFETCH(int, shape);
        QFETCH(float, xmin);
        QFETCH(float, xmax);
        Plotix p;
        p.SetSelectChannelType(1, 1, 1, 1);
        p.CreateDrawBuffer(static_cast<unsigned short>(points));
        std::uint32_t seed = 99 + shape;
        float walk[4] = {0, 10, -10, 30};
        auto rnd = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return float((seed >> 9) & 0xFFFF) / 65535.0f;
        };
        for (int i = 0; i < points; ++i) {
            float v[4];
            for (int c = 0; c < 4; ++c) {
                const float ph = i * (0.002f + 0.003f * c);
                switch (shape == 5 ? (i / 97 + c) % 5 : shape) {
                case 0: v[c] = 90 * std::sin(ph); break;
                case 1: v[c] = 200 * rnd() - 100; break;
                case 2: v[c] = ((i / (37 + 11 * c)) % 2 ? 80.0f : -80.0f) + (c == 3 ? rnd() : 0.0f); break;
                case 3: v[c] = float(c * 20 - 30); break;
                case 6: v[c] = 60 * std::sin(ph * 0.3f) + 1.5f * (rnd() - 0.5f); break;
                case 7: walk[c] += 3 * (rnd() - 0.5f); v[c] = walk[c]; break;
                case 8: v[c] = float((i / (3 + c)) % 3) - 1.0f + 0.7f * rnd(); break;
                default: v[c] = (i % 211 == 0) ? 5000.0f * (rnd() - 0.5f) : 30 * std::sin(ph); break;
                }
            }
            p.AddValueToArraryCHN1(i, v[0]);
            p.AddValueToArraryCHN2(i, v[1]);
            p.AddValueToArraryCHN3(i, v[2]);
            p.AddValueToArraryCHN4(i, v[3]);
        }
        p.SetXRange(xmin, xmax, 1);
        p.SetRangeCHN1(-100, 100, 1);
        p.SetRangeCHN2(-100, 100);
        p.SetRangeCHN3(-100, 100);
        p.SetRangeCHN4(-100, 100);
        p.SetDisplayCHN1(1);
        p.SetDisplayCHN2(1);
        p.SetDisplayCHN3(1);
        p.SetDisplayCHN4(1);
        p.RefreshDisplay();
        PlotixPrivate &d = PlotixProbe::d(p);
        // The painter's layer against the one written directly.
        QImage all = newPlotLayer(d.st.m_rcScreen), direct = all;
        TraceScratch scratch;
        paintTraceLayer(all, d.st, scratch, false);
        paintTraceLayer(direct, d.st, scratch, true);
        QString firstDiff; // "x,y (count)" of the differing trace pixels
        int differing = 0;
        for (int y = 0; y < all.height(); ++y)
            for (int x = 0; x < all.width(); ++x)
                if (all.pixel(x, y) != direct.pixel(x, y) && differing++ == 0)
                    firstDiff = QString("%1,%2").arg(x).arg(y);
        if (differing)
            firstDiff += QString(" (%1 pixels)").arg(differing);
        QCOMPARE(firstDiff, QString());
        // The widget's own layer composes to the same frame.
        QImage a = all, b = all;
        composeFrame(a, d.grid, all, d.st.m_rcPlot);
        composeFrame(b, d.grid, d.trace, d.st.m_rcPlot);
        QCOMPARE(a, b);
    }

    void gridLayerFollowsItsInputs_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("differs"); // from the layer before the change
        QTest::newRow("nothing") << int(NoChange) << false;
        QTest::newRow("smaller display") << int(ScreenSmaller) << true;
        QTest::newRow("display moved") << int(ScreenMoved) << true;
        QTest::newRow("zoom level") << int(ZoomLevel) << true;
        QTest::newRow("channel 1 range") << int(RangeCh1) << true;
        QTest::newRow("channel 2 range") << int(RangeCh2) << true;
        QTest::newRow("channel 3 range") << int(RangeCh3) << true;
        QTest::newRow("channel 4 range") << int(RangeCh4) << true;
        QTest::newRow("just below zero") << int(JustBelowZero) << true;
        QTest::newRow("real range") << int(RealRange) << true;
        QTest::newRow("time units") << int(XUnits) << true;
        QTest::newRow("caption") << int(Caption) << true;
        QTest::newRow("show flag") << int(ShowFlag) << true;
        QTest::newRow("channel type") << int(ChannelType) << true;
        QTest::newRow("channel colour") << int(ChannelColor) << true;
        QTest::newRow("plot background") << int(PlotBack) << true;
        QTest::newRow("grid colour") << int(GridColor) << true;
        QTest::newRow("frame colour") << int(FrameColor) << true;
        QTest::newRow("channel 2 width carried") << int(Ch2Width) << true;
        QTest::newRow("carried width, channel 2 drawn") << int(Ch2WidthDrawn) << false;
        QTest::newRow("label font") << int(LabelFont) << true;
        QTest::newRow("caption font") << int(CaptionFont) << true;
        QTest::newRow("after the text message") << int(AfterShowText) << false;
        QTest::newRow("back to the last level") << int(StepBack) << false;
        QTest::newRow("back, text drawn on the way") << int(StepBackAfterShowText) << false;
        QTest::newRow("back, display moved on the way") << int(StepBackMovedScreen) << true;
    }
    void gridLayerFollowsItsInputs()
    {
        // A refresh may keep the grid layer when nothing it shows changed;
        // after any change it must hold what a new plot draws for that state.
        QFETCH(int, change);
        QFETCH(bool, differs);
        Plotix::setStringTable([](unsigned) { return QStringLiteral("SERVO READY"); });
        Plotix a;
        a.resize(820, 360);
        gridBase(a);
        gridPrepare(a, change);
        a.RefreshDisplay();
        a.RefreshDisplay(); // channel 3's column settles on channel 2's labels
        const QImage before = PlotixProbe::d(a).grid.copy();
        gridChange(a, change, true);
        const int lastWidth = PlotixProbe::st(a).m_nLastCh2LabelWidth;
        a.RefreshDisplay();

        Plotix b;
        b.resize(820, 360);
        gridBase(b);
        gridPrepare(b, change);
        gridChange(b, change, false);
        PlotixProbe::st(b).m_nLastCh2LabelWidth = lastWidth;
        b.RefreshDisplay();
        Plotix::setStringTable({});

        const QImage &ga = PlotixProbe::d(a).grid, &gb = PlotixProbe::d(b).grid;
        QCOMPARE(ga.size(), gb.size());
        for (int y = 0; y < ga.height(); ++y)
            for (int x = 0; x < ga.width(); ++x)
                if (ga.pixel(x, y) != gb.pixel(x, y))
                    QFAIL(qPrintable(QString("grid pixel %1,%2 differs").arg(x).arg(y)));
        QCOMPARE(ga != before, differs);
        QCOMPARE(texts(PlotixProbe::d(a).layout.timeLabels), texts(PlotixProbe::d(b).layout.timeLabels));
        QCOMPARE(PlotixProbe::st(a).m_rcPlot, PlotixProbe::st(b).m_rcPlot);
        QCOMPARE(PlotixProbe::st(a).m_nLastCh2LabelWidth, PlotixProbe::st(b).m_nLastCh2LabelWidth);
        // On screen: as far as the composed frame reaches (beyond a smaller
        // display rectangle the window keeps whatever it had).
        const QImage sa = a.grab().toImage(), sb = b.grab().toImage();
        QCOMPARE(sa.size(), sb.size());
        const QSize shown = PlotixProbe::d(a).compose.size().boundedTo(sa.size());
        QCOMPARE(PlotixProbe::d(b).compose.size(), PlotixProbe::d(a).compose.size());
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (sa.pixel(x, y) != sb.pixel(x, y))
                    QFAIL(qPrintable(QString("shown pixel %1,%2 differs: %3 %4").arg(x).arg(y).arg(sa.pixel(x, y), 0, 16).arg(sb.pixel(x, y), 0, 16)));
    }

    void dragRectangle_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("a");
        QTest::addColumn<QPoint>("b");
        QTest::newRow("inside") << QRect(0, 0, 820, 360) << QPoint(100, 50) << QPoint(300, 200);
        QTest::newRow("corners reversed") << QRect(0, 0, 820, 360) << QPoint(300, 200) << QPoint(100, 50);
        QTest::newRow("up and right") << QRect(0, 0, 820, 360) << QPoint(100, 200) << QPoint(300, 50);
        QTest::newRow("two pixels") << QRect(0, 0, 820, 360) << QPoint(10, 10) << QPoint(12, 12);
        QTest::newRow("on the layer's edges") << QRect(0, 0, 820, 360) << QPoint(0, 0) << QPoint(820, 360);
        QTest::newRow("beyond the layer") << QRect(0, 0, 820, 360) << QPoint(-30, -20) << QPoint(900, 400);
        QTest::newRow("flat: ground only") << QRect(0, 0, 820, 360) << QPoint(40, 90) << QPoint(300, 90);
        QTest::newRow("display moved") << QRect(15, 8, 820, 360) << QPoint(100, 50) << QPoint(300, 200);
        QTest::newRow("display smaller") << QRect(0, 0, 500, 200) << QPoint(400, 150) << QPoint(700, 300);
    }
    void dragRectangle()
    {
        // The rubber band layer: the trace ground over the display rectangle,
        // the rectangle black inside a one-pixel white border, all as the
        // painter's solid fills would leave them on a layer with old content.
        QFETCH(QRect, screen);
        QFETCH(QPoint, a);
        QFETCH(QPoint, b);
        QImage start = newPlotLayer({0, 0, 820, 360});
        for (int y = 0; y < start.height(); ++y)
            for (int x = 0; x < start.width(); ++x)
                start.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
        QImage expect = start.copy();
        {
            QPainter p(&expect);
            p.fillRect(screen, QColor(5, 0, 0));
            // Right and bottom are exclusive: the corner further out is not in it.
            const QRect q(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()),
                          std::abs(a.y() - b.y()));
            if (q.width() > 0 && q.height() > 0) {
                p.fillRect(q, Qt::black);
                p.fillRect(QRect(q.left(), q.top(), q.width(), 1), Qt::white);
                p.fillRect(QRect(q.left(), q.bottom(), q.width(), 1), Qt::white);
                p.fillRect(QRect(q.left(), q.top(), 1, q.height()), Qt::white);
                p.fillRect(QRect(q.right(), q.top(), 1, q.height()), Qt::white);
            }
        }
        QImage got = start.copy();
        paintDragRect(got, {screen.left(), screen.top(), screen.left() + screen.width(),
                            screen.top() + screen.height()},
                      a, b);
        QCOMPARE(got.format(), expect.format());
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                if (got.pixel(x, y) != expect.pixel(x, y))
                    QFAIL(qPrintable(QString("overlay pixel %1,%2 differs").arg(x).arg(y)));
        QVERIFY(got != start);
    }

    void sampledTracesAgainstThePainter_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<float>("amplitude"); // in pixels
        QTest::addColumn<float>("perPixel");  // samples per pixel column
        QTest::addColumn<bool>("leftward");
        QTest::newRow("sine, 1 px") << 0 << 1.0f << 12.0f << false;
        QTest::newRow("sine, 150 px") << 0 << 150.0f << 5.0f << false;
        QTest::newRow("noise, 2 px") << 1 << 2.0f << 13.0f << false;
        QTest::newRow("noise, 40 px") << 1 << 40.0f << 8.0f << false;
        QTest::newRow("noise, beyond the image") << 1 << 500.0f << 9.0f << false;
        QTest::newRow("walk") << 2 << 4.0f << 10.0f << false;
        QTest::newRow("walk, leftward") << 2 << 4.0f << 10.0f << true;
        QTest::newRow("square") << 3 << 100.0f << 20.0f << false;
        QTest::newRow("spikes") << 4 << 60.0f << 6.0f << false;
        QTest::newRow("slope and noise") << 5 << 3.0f << 13.0f << false;
        QTest::newRow("slope and noise, leftward") << 5 << 3.0f << 13.0f << true;
        QTest::newRow("dither") << 6 << 1.0f << 25.0f << false;
        QTest::newRow("two samples a column") << 1 << 30.0f << 2.0f << false;
        QTest::newRow("sparse") << 1 << 30.0f << 0.4f << false;
    }
    void sampledTracesAgainstThePainter()
    {
        // Sampled signals as the plot maps them (several samples a pixel
        // column, noise, steps, points beyond the image), drawn straight
        // into the image and by the painter, pixel for pixel.
        QFETCH(int, kind);
        QFETCH(float, amplitude);
        QFETCH(float, perPixel);
        QFETCH(bool, leftward);
        const QSize size(820, 360);
        std::uint32_t seed = 7 + kind * 31 + int(amplitude);
        auto rnd = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return float((seed >> 9) & 0xFFFF) / 65535.0f;
        };
        const int n = int(700 * perPixel);
        std::vector<QPoint> pts;
        float walk = 180;
        for (int i = 0; i < n; ++i) {
            float y = 180;
            switch (kind) {
            case 0: y += amplitude * std::sin(i * 0.004f); break;
            case 1: y += amplitude * (rnd() - 0.5f) * 2; break;
            case 2: walk += amplitude * (rnd() - 0.5f); y = walk; break;
            case 3: y += (i / 97) % 2 ? amplitude : -amplitude; break;
            case 4: y += i % 53 == 0 ? amplitude * (rnd() - 0.5f) * 6 : 20 * std::sin(i * 0.01f); break;
            case 5: y += 100 * std::sin(i * 0.0007f) + amplitude * (rnd() - 0.5f); break;
            default: y += float((i / 5) % 3) + amplitude * rnd(); break;
            }
            const int x = 60 + int((leftward ? n - i : i) / perPixel);
            pts.emplace_back(x, int(std::floor(y)));
        }
        auto draw = [](QImage &img, const std::vector<QPoint> &p) {
            QPainter painter(&img);
            QPen pen(QColor(255, 255, 0), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.drawPolyline(p.data(), int(p.size()));
        };
        QImage all(size, QImage::Format_RGB32), direct(size, QImage::Format_RGB32);
        all.fill(qRgb(5, 0, 0));
        direct.fill(qRgb(5, 0, 0));
        draw(all, pts);
        drawCosmeticPolyline(direct, pts.data(), int(pts.size()), qRgb(255, 255, 0));
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (all.pixel(x, y) != direct.pixel(x, y))
                    QFAIL(qPrintable(QString("pixel %1,%2 differs").arg(x).arg(y)));
    }

    void tooSmallDisplay_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::newRow("empty") << QRect(0, 0, 0, 0);
        QTest::newRow("40 x 30") << QRect(0, 0, 40, 30);
        QTest::newRow("wide but low") << QRect(0, 0, 820, 90);
        QTest::newRow("narrow") << QRect(0, 0, 60, 360);
    }
    void tooSmallDisplay()
    {
        QFETCH(QRect, rect);
        Plotix p;
        p.SetSelectChannelType(1, 1, 1, 1);
        p.SetDisplayCHN1(1);
        p.SetDisplayCHN2(1);
        p.CreateDrawBuffer(100);
        for (int i = 0; i < 100; ++i)
            p.AddValueToArraryCHN1(i, float(i));
        p.SetXRange(0, 100, 1);
        p.RefreshDisplay(); // a normal refresh first, at 820 x 360
        const float xpp = PlotixProbe::st(p).m_fXPerPixel;
        QVERIFY(xpp > 0);
        PlotixProbe::d(p).trace.fill(Qt::black);
        p.ShowScreanRect(rect);
        p.RefreshDisplay();
        p.resize(rect.size().expandedTo(QSize(1, 1)));
        const QImage shot = p.grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(PlotixProbe::st(p).m_rcPlot.isEmpty());
        QCOMPARE(PlotixProbe::st(p).m_fXPerPixel, xpp); // the last usable scales stay
        const QImage &trace = PlotixProbe::d(p).trace;
        for (int y = 0; y < trace.height(); ++y)
            for (int x = 0; x < trace.width(); ++x)
                QCOMPARE(trace.pixel(x, y), qRgb(0, 0, 0)); // no trace drawn
    }

    void allChannelsOff()
    {
        Plotix p;
        p.SetSelectChannelType(1, 1, 1, 1);
        p.CreateDrawBuffer(100);
        for (int i = 0; i < 100; ++i)
            p.AddValueToArraryCHN1(i, float(i));
        p.SetXRange(0, 100, 1);
        p.SetXRealRange(0, 1000);
        p.RefreshDisplay();
        PlotixPrivate &d = PlotixProbe::d(p);
        const PlotRect r = d.st.m_rcPlot;
        QVERIFY(!r.isEmpty());
        const int sx = r.width() / 10, sy = r.height() / 10;
        QCOMPARE(d.grid.pixel(0, 0), kFrame);
        QCOMPARE(d.grid.pixel(819, 359), kFrame);
        QCOMPARE(d.grid.pixel(r.right, r.bottom), kFrame);
        QCOMPARE(d.grid.pixel(r.left + sx, r.top + 5), kFrame);
        QCOMPARE(d.grid.pixel(r.left + 5, r.top + 3 * sy), kFrame);
        QCOMPARE(d.grid.pixel(r.left + sx + 2, r.top + 2 * sy + 3), qRgb(0, 0, 0));
        QCOMPARE(d.grid.pixel(r.left - 1, r.top + 5), qRgb(50, 50, 50));
        QCOMPARE(d.layout.timeLabels.size(), std::size_t(11));
        for (int c = 0; c < kPlotChannels; ++c)
            QVERIFY(!d.layout.scaleDrawn[c]);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                QCOMPARE(d.trace.pixel(x, y), qRgb(5, 0, 0));
        // Some green text below the plot: the time axis.
        int green = 0;
        for (int y = r.bottom + 2; y < 360; ++y)
            for (int x = 0; x < 820; ++x)
                green += qGreen(d.grid.pixel(x, y)) > 150 && qRed(d.grid.pixel(x, y)) < 60;
        QVERIFY(green > 20);
    }
};

QTEST_MAIN(TestPlotixRender)
#include "tst_plot_render.moc"
