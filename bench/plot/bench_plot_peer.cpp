// Speed of a plot refresh against a common Qt plotting library: the same four
// drive-like traces of 8192 points drawn by Plotix (RefreshDisplay, then the
// widget rendered into a QImage) and by QCustomPlot (replot, then the widget
// rendered into a QImage of the same size), taking turns in the same run.
// QCustomPlot is used here only; the program never links it.
//   bench_plot_peer [rounds]

#include "HeadlessDialogs.h"
#include "BenchTiming.h"
#include "SyntheticTraces.h"
#include "plot/Plotix.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace benchtiming;

// The peer set up as a user of it would for the same picture: four graphs on
// their own value axes, fixed ranges, no antialiasing (Plotix draws none).
void setUpPeer(QCustomPlot &qcp, const SyntheticTraces &t)
{
    const QColor colours[4] = {Qt::red, Qt::green, Qt::yellow, Qt::cyan};
    qcp.setBackground(Qt::black);
    qcp.setNotAntialiasedElements(QCP::aeAll);
    const int n = int(t.ch[0].size());
    QVector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = i;
    QCPAxis *axes[4] = {qcp.yAxis, qcp.yAxis2, nullptr, nullptr};
    qcp.yAxis2->setVisible(true);
    axes[2] = qcp.axisRect()->addAxis(QCPAxis::atLeft);
    axes[3] = qcp.axisRect()->addAxis(QCPAxis::atRight);
    for (int c = 0; c < 4; ++c) {
        QVector<double> y(n);
        double lo = t.ch[c][0], hi = lo;
        for (int i = 0; i < n; ++i) {
            y[i] = t.ch[c][i];
            lo = std::min(lo, y[i]);
            hi = std::max(hi, y[i]);
        }
        QCPGraph *g = qcp.addGraph(qcp.xAxis, axes[c]);
        g->setPen(QPen(colours[c], 0));
        g->setData(x, y, true);
        axes[c]->setRange(lo, hi);
    }
    qcp.xAxis->setRange(0, n);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    endOnPlotDialogs("bench_plot_peer");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    constexpr int kPoints = 8192, kCalls = 10, kW = 820, kH = 360;
    const SyntheticTraces traces = makeSyntheticTraces(kPoints);

    Plotix plot;
    plot.resize(kW, kH);
    plot.ShowScreanRect(QRect(0, 0, kW, kH));
    plot.initial();
    loadSyntheticTraces(plot, traces, kPoints);
    plot.show();

    QCustomPlot qcp;
    qcp.resize(kW, kH);
    setUpPeer(qcp, traces);
    qcp.show();
    if (!QTest::qWaitForWindowExposed(&plot) || !QTest::qWaitForWindowExposed(&qcp))
        std::fprintf(stderr, "bench_plot_peer: windows not exposed\n");

    QImage plotImage(kW, kH, QImage::Format_RGB32), peerImage(kW, kH, QImage::Format_RGB32);
    auto ours = [&] {
        plot.RefreshDisplay();
        plot.render(&plotImage);
    };
    auto peer = [&] {
        qcp.replot(QCustomPlot::rpImmediateRefresh);
        qcp.render(&peerImage);
    };
    ours();
    peer(); // warm both

    std::vector<double> oursMs, peerMs, ratio;
    for (int i = 0; i < rounds; ++i) {
        const double tp = msPerCall(peer, kCalls);
        const double to = msPerCall(ours, kCalls);
        peerMs.push_back(tp);
        oursMs.push_back(to);
        ratio.push_back(to / tp);
    }
    std::printf("bench_plot_peer: 4 channels x %d points, %d x %d, %d rounds of %d\n", kPoints, kW,
                kH, rounds, kCalls);
    std::printf("  QCustomPlot replot + render           %8.3f ms\n", median(peerMs));
    std::printf("  Plotix RefreshDisplay + render        %8.3f ms   ratio %.3f (target <= 0.8)\n",
                median(oursMs), median(ratio));
    return 0;
}
