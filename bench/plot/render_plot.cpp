// Renders a plot with four synthetic channels to PNG, headless: the
// overview and the view after one zoom rectangle.
// With a third file, the measuring picture: a reference run under a
// second run of smaller amplitude, and both cursors with their figures.
//   render_plot <overview.png> <zoom.png> [<measure.png>]

#include "HeadlessDialogs.h"
#include "plot/Plotix.h"
#include "SyntheticTraces.h"

#include <QApplication>
#include <QTest>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    endOnPlotDialogs("render_plot");
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: render_plot <overview.png> <zoom.png> [<measure.png>]\n");
        return 2;
    }
    Plotix plot;
    plot.resize(820, 360);
    plot.ShowScreanRect(QRect(0, 0, 820, 360));
    plot.initial();
    loadSyntheticTraces(plot, makeSyntheticTraces(1000), 1000);
    plot.RefreshDisplay();
    plot.show();
    if (!plot.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "render_plot: cannot write %s\n", argv[1]);
        return 1;
    }
    // Drag a rectangle over the first move, from the top down to mid-height.
    QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(170, 40));
    QTest::mouseMove(&plot, QPoint(330, 150));
    QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(330, 150));
    if (!plot.grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "render_plot: cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4) {
        Plotix m;
        m.resize(820, 360);
        m.ShowScreanRect(QRect(0, 0, 820, 360));
        m.initial();
        SyntheticTraces t = makeSyntheticTraces(1000);
        loadSyntheticTraces(m, t, 1000);
        m.KeepAsReference();
        for (auto &ch : t.ch)
            for (float &v : ch)
                v *= 0.8f;
        loadSyntheticTraces(m, t, 1000);
        m.SetCursorPosition(0, 120);
        m.SetCursorPosition(1, 300);
        m.RefreshDisplay();
        m.show();
        if (!m.SavePicture(QString::fromLocal8Bit(argv[3]))) {
            std::fprintf(stderr, "render_plot: cannot write %s\n", argv[3]);
            return 1;
        }
    }
    return 0;
}
