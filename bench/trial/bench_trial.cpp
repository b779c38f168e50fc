// The trial run window's capture against the simulated drive over a pty.
// Three figures, each against a reference taken in the same run:
//   (a) the whole read-back of one channel (8192 samples, 410 blocks) by the
//       window's worker, on a line emulated at 115200 baud 8O1, against the
//       time its frames take on such a line (target <= 1.05);
//   (b) the longest gap between two ticks of a 10 ms timer on the
//       user-interface thread while that capture runs (target <= 50 ms);
//   (c) the hand-over of 4 x 2048 points to the plot after WM_CAPTURE_DONE,
//       against the plot's RefreshDisplay of the same points alone.
//
//   build/bin/bench_trial [ROUNDS]     (default 3; medians are printed)
#include "ui/ControlId.h"
#include "BenchTiming.h"
#include "BenchFrame.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "common/PostedMessage.h"
#include "linkport/CLinkport.h"
#include "plot/Plotix.h"
#include "sim/DriveSim.h"
#include "trial/CCaptureWorker.h"
#include "trial/CRunTestDlg.h"
#include "trial/RunTestDlgIds.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace benchtiming;

// Notes when the window hears that its capture is done.
class DoneWatch : public QObject {
public:
    Clock::time_point doneAt{};
    bool done = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (CPostedMessage::messageOf(e) == WM_CAPTURE_DONE && !done) {
            doneAt = Clock::now();
            done = true;
        }
        return QObject::eventFilter(o, e);
    }
};

// Line time of one exchange of a read of count registers: request 8 bytes,
// reply 2 x count + 5, 11 bits a character (8 data bits, parity, start and
// stop), each frame followed by the silent interval of 1.75 ms (above 19200
// baud).
double exchangeMs(int count)
{
    const double charMs = 11.0 * 1000.0 / 115200;
    return (8 + 2 * count + 5) * charMs + 2 * 1.75;
}

void selectSignals(CRunTestDlg &dlg, const QStringList &names)
{
    for (int i = 0; i < 4; ++i) {
        auto *list = dlg.findChild<QComboBox *>(idName(runtestdlg::IDC_CH1_LIST + 2 * i));
        list->setCurrentIndex(list->findText(i < names.size() ? names[i] : QStringLiteral("<==不选==>")));
    }
}

struct Run {
    double readBackMs = 0, longestGapMs = 0;
};

// One start of the window, timed from the moment the worker is started (the
// end of the start press) until the window hears WM_CAPTURE_DONE.
Run capture(CRunTestDlg &dlg)
{
    auto *start = dlg.findChild<QPushButton *>(idName(runtestdlg::IDC_START));
    DoneWatch watch;
    dlg.installEventFilter(&watch);
    double longest = 0;
    Clock::time_point lastTick;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - lastTick).count());
        lastTick = now;
    });
    start->click();
    const auto t0 = Clock::now();
    lastTick = t0;
    ticks.start(10);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (watch.done || msSince(t0) > 60000)
            loop.quit();
    });
    check.start(5);
    loop.exec();
    ticks.stop();
    QCoreApplication::processEvents();
    dlg.removeEventFilter(&watch);
    start->click(); // stop: "起动" again for the next round
    if (!watch.done)
        return {};
    return {std::chrono::duration<double, std::milli>(watch.doneAt - t0).count(), longest};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    drivesim::DriveSim sim(1);
    drivesim::Timing timing;
    timing.captureSpeed = 0; // the drive's memory is full at once: only the read-back counts
    sim.setTiming(timing);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "bench_trial: simulator: %s\n", error.c_str());
        return 1;
    }
    BenchFrame frame;
    CLinkport *link = frame.m_pLinkport;
    link->ConfigCom(sim.portPath().c_str(), "115200", "8", "ODD", "1");
    if (!link->OpenCom()) {
        std::fprintf(stderr, "bench_trial: port: %s\n", link->LastOpenError().c_str());
        return 1;
    }
    link->SetCurrentUseMode(1);
    g_nDeviceNo = 1;

    CRunTestDlg dlg(nullptr);
    dlg.show();

    // (a), (b): one channel at 115200 baud 8O1.
    drivesim::FaultOptions wire;
    wire.wireBaud = 115200;
    wire.wireParity = 'O';
    sim.setFaults(wire);
    selectSignals(dlg, {QStringLiteral("电机位置")});
    // The frames of the read-back: one poll of the sample count, 409 blocks
    // of 40 registers and the last of 24.
    const double lineMs = exchangeMs(1) + 409 * exchangeMs(40) + exchangeMs(24);
    std::vector<double> readBack, ratios, gaps;
    for (int r = 0; r < rounds; ++r) {
        const Run run = capture(dlg);
        if (run.readBackMs <= 0 || !dlg.captureWorker() || !dlg.captureWorker()->completed()) {
            std::fprintf(stderr, "bench_trial: the capture did not complete\n");
            return 1;
        }
        readBack.push_back(run.readBackMs);
        ratios.push_back(run.readBackMs / lineMs);
        gaps.push_back(run.longestGapMs);
    }

    // (c): four channels of 2048 points, the line as fast as the pty goes.
    sim.setFaults({});
    selectSignals(dlg, {QStringLiteral("电机位置"), QStringLiteral("速度指令"), QStringLiteral("跟随误差"),
                        QStringLiteral("A电流")});
    if (capture(dlg).readBackMs <= 0) {
        std::fprintf(stderr, "bench_trial: the four-channel capture did not complete\n");
        return 1;
    }
    auto *plot = dlg.findChild<Plotix *>(idName(runtestdlg::IDC_PLOT));
    std::vector<double> handOver, refresh;
    for (int r = 0; r < 7 * rounds; ++r) {
        QElapsedTimer t;
        t.start();
        dlg.OnCaptureDone();
        handOver.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        plot->RefreshDisplay();
        refresh.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    const double a = median(ratios), b = median(gaps), c = median(handOver), cr = median(refresh);
    std::printf("trial run capture, %d rounds (medians):\n", rounds);
    std::printf("  (a) read-back of 410 blocks at 115200 8O1: %.0f ms / line time %.0f ms = %.3f "
                "(target <= 1.05: %s)\n",
                median(readBack), lineMs, a, a <= 1.05 ? "met" : "MISSED");
    std::printf("  (b) longest gap of a 10 ms timer during it: %.1f ms = %.2f ticks "
                "(target <= 50 ms: %s)\n",
                b, b / 10, b <= 50 ? "met" : "MISSED");
    std::printf("  (c) hand-over of 4 x 2048 points: %.2f ms / RefreshDisplay alone %.2f ms = %.2f\n",
                c, cr, cr > 0 ? c / cr : 0);
    return 0;
}
