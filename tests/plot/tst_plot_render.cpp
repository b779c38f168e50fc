// How the plot turns samples into pixels: trace mapping onto the plot area,
// gaps for missing samples, the OR composition, the rubber band layer, and
// the traces drawn straight into the layer's memory against the painter's.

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
};

QTEST_MAIN(TestPlotixRender)
#include "tst_plot_render.moc"
