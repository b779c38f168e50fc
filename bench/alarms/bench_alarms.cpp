// The alarm window's refresh against the simulated drive over a pty and the
// sample drive database. One figure, against a reference taken in the same
// run: a refresh of the window (open the database, read registers 160 and
// 202, look both codes up, fill the list, close) against the same work done
// by hand without the window (the two reads, one SQLite connection running
// the same query and reading the three texts of each row). The refresh only
// adds the list's rows, so the target is a ratio <= 1.2.
//
//   build/bin/bench_alarms [ROUNDS]     (default 200; medians are printed)
#include "alarms/AlarmRegisters.h"
#include "BenchTiming.h"
#include "BenchFrame.h"
#include "alarms/CAlarmDlg.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "ui/ProgramDir.h"
#include "linkport/CLinkport.h"
#include "sim/DriveSim.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace benchtiming;

// The reference: the drive's two codes and their rows, with nothing around.
int byHand(CLinkport &link, const QString &path)
{
    alarmregs::AlarmCodes codes;
    codes.first = link.ReadValue(1, drivereg::kAlarm1);
    codes.second = link.ReadValue(1, drivereg::kAlarm2);
    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reference"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (q.exec(alarmregs::AlarmQuery(codes)))
                while (q.next()) {
                    const QString texts[] = {q.value(0).toString(), q.value(1).toString(),
                                             q.value(2).toString()};
                    rows += !texts[0].isEmpty();
                }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reference"));
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("LumoDB.db"));
    if (!dir.isValid() || !QFile::copy(QStringLiteral(LUMODB_DB), db)) {
        std::fprintf(stderr, "bench_alarms: cannot copy %s\n", LUMODB_DB);
        return 1;
    }
    const QString program = dir.filePath(QStringLiteral("Axtune"));
    programdir::setProgramPathSource([program] { return program; });

    drivesim::DriveSim sim(1);
    std::string error;
    if (!sim.start(&error) || !sim.setModel("KTB")) {
        std::fprintf(stderr, "bench_alarms: simulator: %s\n", error.c_str());
        return 1;
    }
    sim.setAlarms(12, 7);
    BenchFrame frame;
    CLinkport *link = frame.m_pLinkport;
    link->ConfigCom(sim.portPath().c_str(), "115200", "8", "ODD", "1");
    if (!link->OpenCom()) {
        std::fprintf(stderr, "bench_alarms: port: %s\n", link->LastOpenError().c_str());
        return 1;
    }
    link->SetCurrentUseMode(1);
    g_strModel = QStringLiteral("KTB");
    g_nDeviceNo = 1;

    CAlarmDlg dlg(nullptr);
    auto *list = dlg.findChild<QTableWidget *>();
    if (!list || list->rowCount() != 2 || byHand(*link, db) != 2) {
        std::fprintf(stderr, "bench_alarms: the window or the reference does not find AL-12 and AL-7\n");
        return 1;
    }
    // Alternate the two so a change of the machine's load hits both alike.
    std::vector<double> window, reference;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        dlg.RefreshAlarms();
        window.push_back(msSince(t0));
        t0 = Clock::now();
        byHand(*link, db);
        reference.push_back(msSince(t0));
    }
    if (list->rowCount() != 2) {
        std::fprintf(stderr, "bench_alarms: the list lost its rows\n");
        return 1;
    }
    const double w = median(window), ref = median(reference);
    std::printf("alarm refresh (KTB, 2 codes, sample database), %d rounds\n", rounds);
    std::printf("  window RefreshAlarms  %.3f ms\n", w);
    std::printf("  by hand (reference)   %.3f ms\n", ref);
    std::printf("  ratio                 %.2f (target <= 1.2)\n", ref > 0 ? w / ref : 0.0);
    programdir::setProgramPathSource(nullptr);
    return 0;
}
