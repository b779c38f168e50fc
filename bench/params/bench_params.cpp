// Opening the parameter window against its drive traffic. The window reads
// the model's table of 160 parameters from the drive database, reads the 160
// values from the drive in 8 blocks of 20 registers, fills the list and
// paints. On a line emulated at 115200 baud 8O1 the 8 block reads alone are
// the reference, done in the same run on the same link and drive; the ratio
// of the whole opening to them shows what the database and the list add
// (target <= 1.10: next to nothing beside the line). The parts are timed
// apart after each opening: the database read, a list fill, and a full paint
// of the window into a picture.
//
//   build/bin/bench_params [ROUNDS]      (headless; 15 rounds by default)
#include "AppFixture.h"
#include "BenchTiming.h"

#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "linkport/CLinkport.h"
#include "params/CParamDlg.h"
#include "params/CParamListCtrl.h"
#include "params/ParamTable.h"
#include "params/RegisterBlocks.h"
#include "sim/DriveSim.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
using namespace benchtiming;

constexpr int kParamCount = 160; // the KTA_X table of the sample database

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    drivesim::DriveSim sim(1);
    std::string error;
    if (!sim.start(&error) || !sim.setModel("KTA_X")) {
        std::fprintf(stderr, "bench_params: simulated drive: %s\n", error.c_str());
        return 1;
    }
    drivesim::FaultOptions wire;
    wire.wireBaud = 115200;
    wire.wireParity = 'O';
    sim.setFaults(wire);

    // The program as it starts, in a folder of its own with a copy of the
    // sample drive database beside this program.
    QTemporaryDir dir;
    const QString programDir = dir.filePath(QStringLiteral("prog"));
    QDir().mkpath(programDir);
    AppFixture program(programDir);
    if (!program.started()
        || !QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/LumoDB.db"),
                        programDir + QStringLiteral("/LumoDB.db"))) {
        std::fprintf(stderr, "bench_params: no program or no sample database beside bench_params\n");
        return 1;
    }
    CLinkport *link = program.frame()->m_pLinkport;
    if (!link->ConfigCom(sim.portPath().c_str(), "115200", "8", "ODD", "1") || !link->OpenCom()) {
        std::fprintf(stderr, "bench_params: cannot open %s\n", sim.portPath().c_str());
        return 1;
    }
    link->SetCurrentUseMode(1);
    g_nDeviceNo = 1;
    g_strModel = QStringLiteral("KTA_X");
    program.frame()->EnableDriveCommands();
    QMdiArea *view = program.view();
    // A screen that shows the whole window (the headless one is small).
    QWidget *frame = program.frame()->mainWindow();
    frame->showNormal();
    frame->setGeometry(0, 0, 1400, 900);
    QCoreApplication::processEvents();

    auto readBlocks = [&] {
        const auto t0 = Clock::now();
        for (const paramblocks::Block &b : paramblocks::Blocks(kParamCount))
            link->BatchRead(1, std::uint16_t(b.start), std::uint16_t(b.count));
        return ms(Clock::now() - t0);
    };
    int listed = 0;
    std::vector<double> dbReads, fills, grabs; // parts, timed apart after each opening
    auto openWindow = [&] {
        const auto t0 = Clock::now();
        program.command(res::ID_PARAMETERS)->trigger();
        // The first paint as the program does it: the event loop paints what
        // the opening made dirty into the window's backing store.
        QCoreApplication::processEvents();
        const double t = ms(Clock::now() - t0);
        auto *dlg = view->findChild<CParamDlg *>();
        if (!dlg)
            return -1.0;
        listed = dlg->list()->GetItemCount();
        CParamSlots table;
        auto p0 = Clock::now();
        paramtable::LoadParamTable(g_strModel, table);
        dbReads.push_back(ms(Clock::now() - p0));
        p0 = Clock::now();
        dlg->OnShowAll();
        fills.push_back(ms(Clock::now() - p0));
        p0 = Clock::now();
        dlg->subWindow()->grab(); // every pixel of the window, painted afresh
        grabs.push_back(ms(Clock::now() - p0));
        delete dlg->subWindow();
        QCoreApplication::processEvents();
        return t;
    };

    // The first opening loads fonts and the database driver: not measured.
    openWindow();
    readBlocks();
    std::vector<double> reads, opens;
    for (int i = 0; i < rounds; ++i) {
        reads.push_back(readBlocks());
        opens.push_back(openWindow());
    }
    const int boxes = int(program.dialogs.boxes().size());
    if (boxes || listed < 100) {
        std::fprintf(stderr, "bench_params: the window did not open cleanly (%d boxes, %d rows)\n",
                     boxes, listed);
        return 1;
    }
    const double r = median(reads), o = median(opens), g = median(grabs);
    std::printf("parameter window, 160 parameters, line 115200 baud 8O1, %d rounds (medians)\n", rounds);
    std::printf("  8 block reads alone                     %8.2f ms\n", r);
    std::printf("  opening the window, first paint         %8.2f ms  (%d rows listed)\n", o, listed);
    std::printf("    parts: database read %.2f ms, list fill %.2f ms, whole window painted into a picture %.2f ms\n",
                median(dbReads), median(fills), g);
    std::printf("  ratio opening / block reads             %8.3f  (target <= 1.10)\n", o / r);
    std::printf("  with a full repaint of the window added %8.3f\n", (o + g) / r);
    return 0;
}
