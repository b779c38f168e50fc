// The plot's own line drawing against QPainter's: polylines of whole-pixel
// points drawn both ways onto equal images must light the same pixels, for
// every kind of segment the traces produce and the ones they rarely do
// (long diagonals, turns, repeated points, points far off the image, lines
// along and across the edges, closed shapes).

#include "plot/PlotixRaster.h"

#include <QPainter>
#include <QPen>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

enum Kind {
    Anywhere,     // points spread over the image: long lines in every direction
    Scribble,     // many short segments in a small box: turns, reversals, repeats
    Trace,        // a sampled signal: several samples per column, noise and steps
    FarOff,       // points up to a million pixels away: every cut
    Edges,        // points a few pixels either side of the image's border
    Closed,       // a shape that ends where it starts
    Repeats,      // runs of the same point
    Axis,         // horizontal and vertical strokes only
    Diagonals,    // steps of equal size on both axes, and off by one
};

struct Rng {
    std::uint32_t s;
    int below(int n) // 0..n-1
    {
        s = s * 1664525u + 1013904223u;
        return int((s >> 8) % std::uint32_t(n));
    }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
};

std::vector<QPoint> makePolyline(Kind kind, QSize size, std::uint32_t seed)
{
    Rng r{seed};
    const int W = size.width(), H = size.height();
    std::vector<QPoint> pts;
    const int n = 2 + r.below(kind == Trace ? 4000 : 300);
    QPoint p(r.below(W), r.below(H));
    for (int i = 0; i < n; ++i) {
        switch (kind) {
        case Anywhere: p = QPoint(r.between(-2, W + 1), r.between(-2, H + 1)); break;
        case Scribble: p = QPoint(W / 2 + r.between(-3, 3), H / 2 + r.between(-3, 3)); break;
        case Trace: {
            const double y = H / 2 + H / 3 * std::sin(i * 0.01) + r.between(-6, 6) +
                             (r.below(50) == 0 ? r.between(-H, H) : 0);
            p = QPoint(i * W / n, int(std::floor(y)));
            break;
        }
        case FarOff:
            p = r.below(3) == 0 ? QPoint(r.between(-1000000, 1000000), r.between(-1000000, 1000000))
                                : QPoint(r.between(-40, W + 40), r.between(-40, H + 40));
            break;
        case Edges: {
            const int x = r.below(2) ? r.between(-4, 4) : W + r.between(-5, 4);
            const int y = r.below(2) ? r.between(-4, 4) : H + r.between(-5, 4);
            p = r.below(2) ? QPoint(x, r.between(-4, H + 4)) : QPoint(r.between(-4, W + 4), y);
            break;
        }
        case Closed: p = QPoint(r.below(W), r.below(H)); break;
        case Repeats:
            if (r.below(3) == 0)
                p = QPoint(p.x() + r.between(-9, 9), p.y() + r.between(-9, 9));
            break;
        case Axis:
            if (r.below(2))
                p.setX(std::clamp(p.x() + r.between(-30, 30), -3, W + 3));
            else
                p.setY(std::clamp(p.y() + r.between(-30, 30), -3, H + 3));
            break;
        case Diagonals: {
            const int d = r.between(1, 12);
            p += QPoint(r.below(2) ? d : -d, (r.below(2) ? d : -d) + r.between(-1, 1));
            p = QPoint(std::clamp(p.x(), -5, W + 5), std::clamp(p.y(), -5, H + 5));
            break;
        }
        }
        pts.push_back(p);
    }
    if (kind == Closed)
        pts.push_back(pts.front());
    return pts;
}

QImage byPainter(QSize size, QImage::Format format, const std::vector<QPoint> &pts, QRgb c)
{
    QImage img(size, format);
    img.fill(qRgb(5, 0, 0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor::fromRgb(c), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawPolyline(pts.data(), int(pts.size()));
    return img;
}

QImage byRaster(QSize size, QImage::Format format, const std::vector<QPoint> &pts, QRgb c)
{
    QImage img(size, format);
    img.fill(qRgb(5, 0, 0));
    drawCosmeticPolyline(img, pts.data(), int(pts.size()), c);
    return img;
}

// "x,y" of the first differing pixel and how many differ, or empty.
QString difference(const QImage &a, const QImage &b)
{
    QString first;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first = QStringLiteral("%1,%2").arg(x).arg(y);
    return count ? QStringLiteral("%1 (%2 pixels)").arg(first).arg(count) : QString();
}

} // namespace

class TestPlotixRaster : public QObject {
    Q_OBJECT

private slots:
    void samePixelsAsThePainter_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        const std::pair<const char *, Kind> kinds[] = {
            {"anywhere", Anywhere}, {"scribble", Scribble}, {"trace", Trace},     {"far off", FarOff},
            {"edges", Edges},       {"closed", Closed},     {"repeats", Repeats}, {"axis", Axis},
            {"diagonals", Diagonals}};
        for (const auto &[name, kind] : kinds) {
            QTest::newRow(qPrintable(QStringLiteral("%1, 820 x 360").arg(name))) << int(kind) << QSize(820, 360);
            QTest::newRow(qPrintable(QStringLiteral("%1, 9 x 5").arg(name))) << int(kind) << QSize(9, 5);
        }
    }
    void samePixelsAsThePainter()
    {
        QFETCH(int, kind);
        QFETCH(QSize, size);
        // Many polylines a row: the rules between segments show only on
        // some of them.
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            const std::vector<QPoint> pts = makePolyline(Kind(kind), size, seed * 7919u + std::uint32_t(kind));
            const QRgb c = qRgb(255, 255, 0);
            const QString diff = difference(byPainter(size, QImage::Format_RGB32, pts, c),
                                            byRaster(size, QImage::Format_RGB32, pts, c));
            if (!diff.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1, %2 points: %3").arg(seed).arg(pts.size()).arg(diff)));
        }
    }

    void shortPolylines_data()
    {
        QTest::addColumn<std::vector<QPoint>>("pts");
        QTest::newRow("nothing") << std::vector<QPoint>{};
        QTest::newRow("one point") << std::vector<QPoint>{{4, 4}};
        QTest::newRow("one point twice") << std::vector<QPoint>{{4, 4}, {4, 4}};
        QTest::newRow("one pixel right") << std::vector<QPoint>{{4, 4}, {5, 4}};
        QTest::newRow("one pixel up") << std::vector<QPoint>{{4, 4}, {4, 3}};
        QTest::newRow("there and back") << std::vector<QPoint>{{4, 4}, {4, 8}, {4, 4}};
        QTest::newRow("a pixel outside") << std::vector<QPoint>{{-1, -1}, {0, 0}};
        QTest::newRow("along the last row") << std::vector<QPoint>{{0, 9}, {12, 9}, {0, 9}};
        QTest::newRow("beyond the corner") << std::vector<QPoint>{{13, 10}, {14, 11}, {12, 9}};
    }
    void shortPolylines()
    {
        QFETCH(std::vector<QPoint>, pts);
        const QSize size(13, 10);
        for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            const QRgb c = qRgb(0, 200, 255);
            QCOMPARE(difference(byPainter(size, f, pts, c), byRaster(size, f, pts, c)), QString());
        }
    }

    void otherFormatsAreLeftAlone()
    {
        // The plot's layers are 32-bit; any other image is not written.
        QImage img(10, 10, QImage::Format_RGB16);
        img.fill(Qt::black);
        const QImage before = img;
        const QPoint pts[] = {{0, 0}, {9, 9}};
        drawCosmeticPolyline(img, pts, 2, qRgb(255, 0, 0));
        QCOMPARE(img, before);
        QVERIFY(!rasterFormat(img));
    }
};

QTEST_MAIN(TestPlotixRaster)
#include "tst_plot_raster.moc"
