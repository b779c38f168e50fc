// Speed of a plot refresh: RefreshDisplay plus one paint of four channels of
// 8192 points on the default 820 x 360 display, against a bare
// QPainter::drawPolyline of all points of the same four traces onto a QImage
// of that size, measured in the same run. Also one zoom-in step (press, drag,
// release, paint), and the refresh of the spectrum view of the same traces.
// Prints milliseconds per frame and the ratios; lower is better, the target
// for the refresh is at most 0.5.
//   bench_plot [rounds]

#include "HeadlessDialogs.h"
#include "BenchTiming.h"
#include "plot/Plotix.h"
#include "plot/PlotixPrivate.h"
#include "plot/PlotixTrace.h"
#include "SyntheticTraces.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

class PlotixProbe {
public:
    static PlotixPrivate &d(Plotix &p) { return *p.d; }
};

namespace {

using namespace benchtiming;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    endOnPlotDialogs("bench_plot");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    constexpr int kPoints = 8192, kCalls = 10;

    Plotix plot;
    plot.resize(820, 360);
    plot.ShowScreanRect(QRect(0, 0, 820, 360));
    plot.initial();
    loadSyntheticTraces(plot, makeSyntheticTraces(kPoints), kPoints);
    plot.show();
    if (!QTest::qWaitForWindowExposed(&plot))
        std::fprintf(stderr, "bench_plot: window not exposed, paints are not measured\n");
    plot.RefreshDisplay();
    plot.repaint();
    if (PlotixProbe::d(plot).compose.isNull())
        std::fprintf(stderr, "bench_plot: no paint happened\n");

    // The reference draws exactly the pixels positions the plot maps to.
    PlotixPrivate &d = PlotixProbe::d(plot);
    std::vector<QPoint> traces[4];
    for (int c = 0; c < 4; ++c)
        mapTrace(d.st, c, traces[c]);
    QImage ref(820, 360, QImage::Format_RGB32);
    ref.fill(Qt::black);
    auto reference = [&] {
        QPainter p(&ref);
        for (int c = 0; c < 4; ++c) {
            QPen pen(QColor::fromRgb(d.st.m_crChannel[c]), 0, Qt::SolidLine, Qt::FlatCap);
            p.setPen(pen);
            p.drawPolyline(traces[c].data(), int(traces[c].size()));
        }
    };
    auto refresh = [&] {
        plot.RefreshDisplay();
        plot.repaint();
    };
    const PlotRect r = d.st.m_rcPlot;
    const QPoint a(r.left + r.width() * 3 / 10, r.top + 20);
    const QPoint b(r.left + r.width() * 6 / 10, r.bottom - 40);
    double zoomMs = 0;
    auto zoomStep = [&] {
        const auto t0 = Clock::now();
        QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(plot.mapToGlobal(b)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &move);
        QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, b);
        plot.repaint();
        zoomMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        QTest::mouseClick(&plot, Qt::LeftButton, Qt::NoModifier, a); // back out, not timed
    };

    std::vector<double> refMs, refreshMs, zoomStepMs, refreshRatio, zoomRatio;
    for (int i = 0; i < rounds; ++i) {
        const double tr = msPerCall(reference, kCalls);
        const double tf = msPerCall(refresh, kCalls);
        zoomMs = 0;
        for (int k = 0; k < kCalls; ++k)
            zoomStep();
        const double tz = zoomMs / kCalls;
        refMs.push_back(tr);
        refreshMs.push_back(tf);
        zoomStepMs.push_back(tz);
        refreshRatio.push_back(tf / tr);
        zoomRatio.push_back(tz / tr);
    }
    if (d.st.m_nZoom != 0)
        std::fprintf(stderr, "bench_plot: zoom did not return to level 0\n");
    // The spectrum view's refresh (four 8192-point spectra, their peaks and
    // the drawing), after the time view's figures, against the same reference.
    plot.ShowSpectrum(true);
    std::vector<double> spectrumMs, spectrumRatio;
    for (int i = 0; i < rounds; ++i) {
        const double tr = msPerCall(reference, kCalls);
        const double ts = msPerCall(refresh, kCalls);
        spectrumMs.push_back(ts);
        spectrumRatio.push_back(ts / tr);
    }
    plot.ShowSpectrum(false);
    std::printf("bench_plot: 4 channels x %d points, display 820 x 360, %d rounds of %d\n", kPoints,
                rounds, kCalls);
    std::printf("  reference drawPolyline (all points)   %8.3f ms\n", median(refMs));
    std::printf("  RefreshDisplay + paint, level 0       %8.3f ms   ratio %.3f (target <= 0.5)\n",
                median(refreshMs), median(refreshRatio));
    std::printf("  zoom-in step (drag, release, paint)   %8.3f ms   ratio %.3f\n", median(zoomStepMs),
                median(zoomRatio));
    std::printf("  spectrum view: RefreshDisplay + paint %8.3f ms   ratio %.3f\n", median(spectrumMs),
                median(spectrumRatio));
    return 0;
}
