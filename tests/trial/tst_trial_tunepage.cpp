// The trial window's page 自动整定 against a simulated drive with a resonant
// load on a pseudo-terminal: a run to its end fills the table, the spectrum
// and the proposal and leaves the drive as it was; 应用 writes the proposal
// and 恢复原值 every original back; a window closed mid-run leaves the motor
// standing and the drive with its originals. The drive database is a copy
// of the sample database.
#include "TrialFixture.h"

#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "common/ProgramDir.h"
#include "linkport/CLinkport.h"
#include "plot/Plotix.h"
#include "trial/CRunTestDlg.h"
#include "trial/CTunePage.h"
#include "trial/RunTestDlgIds.h"
#include "ui/ControlId.h"
#include "ui/LinkState.h"

#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <limits>

using namespace tunepage;

namespace {
// The drive's parameters below the monitor block: what a tuning run may
// touch and more. The run word (53) belongs here too: it must read 0.
constexpr int kParameters = drivereg::kMonitorFirst;
using Snapshot = std::array<std::int16_t, kParameters>;
} // namespace

class TestTunePage : public QObject {
    Q_OBJECT
private:
    TrialFixture m_fx;
    QTemporaryDir m_dir;

    // captureSpeed 0: each capture is whole as soon as its move starts;
    // 1: the drive's clock runs in real time, so a move turns the motor.
    bool startDrive(double captureSpeed)
    {
        drivesim::Timing t;
        t.captureSpeed = captureSpeed;
        if (!m_fx.start({}, t))
            return false;
        drivesim::LoadSettings load;
        load.inertiaRatio = 4;
        load.resonanceHz = 700;
        m_fx.sim().setLoad(load);
        g_strModel = QStringLiteral("KTA_X"); // the simulator's model
        return true;
    }
    Snapshot parameters()
    {
        Snapshot s{};
        for (int a = 0; a < kParameters; ++a)
            s[std::size_t(a)] = std::int16_t(m_fx.sim().registerValue(std::uint16_t(a)));
        return s;
    }
    // The addresses where the drive differs from before, for a readable failure.
    QString differences(const Snapshot &before)
    {
        const Snapshot now = parameters();
        QStringList d;
        for (int a = 0; a < kParameters; ++a)
            if (now[std::size_t(a)] != before[std::size_t(a)])
                d << QStringLiteral("%1: %2 -> %3").arg(a).arg(before[std::size_t(a)]).arg(now[std::size_t(a)]);
        return d.join(QStringLiteral(", "));
    }
    // The motor's speed as the drive reports it (register 140, rpm); the
    // read lets the drive's clock go on. INT_MIN when it cannot be read.
    int speed()
    {
        try {
            return m_fx.link()->ReadValue(1, drivereg::kMonitorFirst);
        } catch (const CLinkError &) {
            return std::numeric_limits<int>::min();
        }
    }
    int runWords()
    {
        int n = 0;
        for (const auto &[a, v] : m_fx.writes())
            n += a == drivereg::kRun && v == DRIVE_RUN_WORD;
        return n;
    }
    CRunTestDlg *openOnThePage()
    {
        m_fx.app().command(res::ID_TRIAL_RUN)->trigger();
        const auto all = m_fx.app().view()->findChildren<CRunTestDlg *>();
        if (all.isEmpty())
            return nullptr;
        CRunTestDlg *d = all.last();
        auto *tab = d->findChild<QTabWidget *>(idName(runtestdlg::IDC_TAB));
        tab->setCurrentWidget(d->tunePage());
        return d;
    }
    template <class T> static T *child(QWidget *w, int id) { return w->findChild<T *>(idName(id)); }
    static QString cell(QTableWidget *t, int row, int column)
    {
        return t->item(row, column) ? t->item(row, column)->text() : QStringLiteral("<none>");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString db = m_dir.filePath(QStringLiteral("LumoDB.db"));
        QVERIFY(QFile::copy(QStringLiteral(LUMODB_DB), db));
        programdir::ChooseDatabase(db);
    }
    void cleanup()
    {
        if (m_fx.started())
            QCOMPARE(m_fx.app().dialogs.reset(), QStringList());
        m_fx.stop();
    }

    void runThenApplyThenRestore();
    void closedMidRun_data();
    void closedMidRun();
};

void TestTunePage::runThenApplyThenRestore()
{
    QVERIFY(startDrive(0));
    const Snapshot before = parameters();
    CRunTestDlg *d = openOnThePage();
    QVERIFY(d);
    CTunePage *page = d->tunePage();
    // The page's spectrum stands where the plot is.
    QVERIFY(page->spectrumView()->isVisible());
    QVERIFY(!child<Plotix>(d, runtestdlg::IDC_PLOT)->isVisible());
    auto *start = child<QPushButton>(page, IDC_TUNE_START);
    QVERIFY(start->isEnabled());
    QVERIFY(!child<QPushButton>(page, IDC_TUNE_APPLY)->isEnabled());

    start->click();
    QVERIFY(page->busy());
    // A tuning run, a trial move and a jog exclude each other.
    QVERIFY(!child<QPushButton>(d, runtestdlg::IDC_START)->isEnabled());
    QVERIFY(!child<QPushButton>(d, runtestdlg::IDC_JOG_FORWARD)->isEnabled());
    QVERIFY(child<QPushButton>(page, IDC_TUNE_CANCEL)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 240000);
    QVERIFY(child<QPushButton>(d, runtestdlg::IDC_START)->isEnabled());

    const tune::TuneResult *r = page->lastResult();
    QVERIFY(r);
    QVERIFY2(r->end == tune::TuneResult::End::Done, qPrintable(r->text));
    QVERIFY(r->motorStopped && r->restored);

    // Every move is a row, in order, the inertia move first.
    auto *runs = child<QTableWidget>(page, IDC_TUNE_RUNS);
    QCOMPARE(runs->rowCount(), int(r->runs.size()));
    QVERIFY(runs->rowCount() >= 3);
    QCOMPARE(cell(runs, 0, CTunePage::Run), QStringLiteral("1 惯量"));
    for (int i = 0; i < runs->rowCount(); ++i) {
        const tune::TuneRun &run = r->runs[std::size_t(i)];
        QCOMPARE(cell(runs, i, CTunePage::Gain), QString::number(run.speedGainHz));
        QCOMPARE(cell(runs, i, CTunePage::Verdict), tune::verdictText(run.verdict));
        // A figure the move did not give is unknown, never a number.
        QCOMPARE(cell(runs, i, CTunePage::Overshoot) == CTunePage::kNoFigure, !std::isfinite(run.overshootPct));
    }

    // The proposal beside the drive's values before the run.
    auto *proposal = child<QTableWidget>(page, IDC_TUNE_PROPOSAL);
    QCOMPARE(proposal->rowCount(), int(r->registers.size()));
    bool changes = false;
    for (int i = 0; i < proposal->rowCount(); ++i) {
        const tune::ProposedRegister &reg = r->registers[std::size_t(i)];
        QVERIFY(reg.address < kParameters);
        QCOMPARE(reg.original, int(before[reg.address]));
        QCOMPARE(cell(proposal, i, CTunePage::Original), QString::number(reg.original));
        QCOMPARE(cell(proposal, i, CTunePage::Proposed), QString::number(reg.proposed));
        changes = changes || reg.proposed != reg.original;
    }
    QVERIFY2(changes, "a resonant load of ratio 4 was left as it was");
    QVERIFY(child<Plotix>(page->spectrumView(), IDC_TUNE_SPECTRUM)->GetPerScreanPoints() > 2);
    // The run itself gives the drive its originals back, motor standing.
    QVERIFY2(parameters() == before, qPrintable(differences(before)));

    auto *apply = child<QPushButton>(page, IDC_TUNE_APPLY);
    QVERIFY(apply->isEnabled());
    apply->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 30000);
    Snapshot proposed = before;
    for (const tune::ProposedRegister &reg : r->registers)
        proposed[reg.address] = std::int16_t(reg.proposed);
    QVERIFY2(parameters() == proposed, qPrintable(differences(proposed)));

    auto *restore = child<QPushButton>(page, IDC_TUNE_RESTORE);
    QVERIFY(restore->isEnabled());
    restore->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 30000);
    QVERIFY2(parameters() == before, qPrintable(differences(before)));
}

void TestTunePage::closedMidRun_data()
{
    QTest::addColumn<int>("moves"); // run words seen before the window closes
    QTest::newRow("during the inertia move") << 1;
    QTest::newRow("during the search") << 3;
}

void TestTunePage::closedMidRun()
{
    QFETCH(int, moves);
    QVERIFY(startDrive(1));
    const Snapshot before = parameters();
    QPointer<CRunTestDlg> d = openOnThePage();
    QVERIFY(d);
    child<QPushButton>(d->tunePage(), IDC_TUNE_START)->click();
    QTRY_VERIFY_WITH_TIMEOUT(runWords() >= moves, 120000);
    d->subWindow()->close();
    // The window goes once the assistant has ended.
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 60000);
    QCOMPARE(m_fx.sim().registerValue(drivereg::kRun), std::uint16_t(DRIVE_STOP_WORD));
    // The motor stands: the drive reports no speed (register 140) once it has ramped down.
    QTRY_COMPARE_WITH_TIMEOUT(speed(), 0, 5000);
    QVERIFY2(parameters() == before, qPrintable(differences(before)));
}

QTEST_MAIN(TestTunePage)
#include "tst_trial_tunepage.moc"
