// The plot's own line drawing against QPainter's on arbitrary polylines: any
// image size, points anywhere (near the image, along its edges, or far off),
// open or closed. A pixel that differs aborts with the polyline.
//
// Input: two bytes of image size, then points of four bytes each (x and y,
// little-endian 16-bit; a set top bit of the size byte pair scales the
// points by 64, so some lie far beyond the image).

#include "plot/PlotixRaster.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication *app = new QGuiApplication(*argc, *argv); // never destroyed, as Qt's statics
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int w = 1 + (data[0] & 0x3F), h = 1 + (data[1] & 0x3F);
    const int scale = (data[0] & 0x80) ? 64 : 1;
    std::vector<QPoint> pts;
    for (size_t i = 2; i + 4 <= size && pts.size() < 512; i += 4) {
        const auto x = std::int16_t(data[i] | data[i + 1] << 8), y = std::int16_t(data[i + 2] | data[i + 3] << 8);
        // Mostly around the image; the scale reaches far beyond it.
        pts.emplace_back(x % (w + 16) * scale, y % (h + 16) * scale);
    }
    const QImage::Format format = (data[1] & 0x80) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage painted(w, h, format), direct(w, h, format);
    painted.fill(qRgb(5, 0, 0));
    direct.fill(qRgb(5, 0, 0));
    {
        QPainter p(&painted);
        QPen pen(QColor(255, 255, 0), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPolyline(pts.data(), int(pts.size()));
    }
    drawCosmeticPolyline(direct, pts.data(), int(pts.size()), qRgb(255, 255, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (painted.pixel(x, y) != direct.pixel(x, y)) {
                std::fprintf(stderr, "fuzz_raster: %d x %d image, pixel %d,%d differs; points:", w, h, x, y);
                for (const QPoint &q : pts)
                    std::fprintf(stderr, " (%d,%d)", q.x(), q.y());
                std::fprintf(stderr, "\n");
                std::abort();
            }
    return 0;
}
