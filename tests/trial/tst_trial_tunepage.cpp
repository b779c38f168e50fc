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

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <optional>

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
    // viaLink: the port on a path of its own that unplug() takes away.
    bool startDrive(double captureSpeed, bool viaLink = false)
    {
        drivesim::Timing t;
        t.captureSpeed = captureSpeed;
        if (!(viaLink ? m_fx.startViaLink({}, t) : m_fx.start({}, t)))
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
    // The motor's position as the drive reports it (registers 141/142,
    // pulses); each read lets the drive's clock go on.
    std::optional<std::int32_t> position()
    {
        try {
            const auto low = std::uint16_t(m_fx.link()->ReadValue(1, drivereg::kMonitorFirst + 1));
            const auto high = std::uint16_t(m_fx.link()->ReadValue(1, drivereg::kMonitorFirst + 2));
            return std::int32_t(std::uint32_t(low) | std::uint32_t(high) << 16);
        } catch (const CLinkError &) {
            return std::nullopt;
        }
    }
    // The motor stands: its position holds over 300 ms (a pulse or two of
    // the position loop's hold allowed; at 1 rpm it would move 50).
    bool stands()
    {
        const auto before = position();
        QTest::qWait(300);
        const auto after = position();
        return before && after && std::abs(*after - *before) <= 2;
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
    void refusedBeforeAnyMove_data();
    void refusedBeforeAnyMove();
    void aTrialMoveKeepsItWaiting();
    void adapterPulledMidRun();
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
    QStringList kinds;
    for (int i = 0; i < runs->rowCount(); ++i) {
        const tune::TuneRun &run = r->runs[std::size_t(i)];
        kinds << cell(runs, i, CTunePage::Run).section(u' ', 1);
        QCOMPARE(cell(runs, i, CTunePage::Run).section(u' ', 0, 0), QString::number(i + 1));
        QCOMPARE(cell(runs, i, CTunePage::Gain), QString::number(run.speedGainHz));
        QCOMPARE(cell(runs, i, CTunePage::Verdict), tune::verdictText(run.verdict));
        // A figure the move did not give is unknown, never a number.
        QCOMPARE(cell(runs, i, CTunePage::Overshoot) == CTunePage::kNoFigure, !std::isfinite(run.overshootPct));
    }
    // One move at the original gains, one for the inertia, the search, and
    // the verification last.
    QCOMPARE(kinds.count(QStringLiteral("原增益")), 1);
    QCOMPARE(kinds.count(QStringLiteral("惯量")), 1);
    QVERIFY(kinds.contains(QStringLiteral("搜索")));
    QCOMPARE(kinds.last(), QStringLiteral("验证"));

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
    const int started = runWords();
    // The window goes once the assistant has ended, and the run was
    // cancelled, not finished: at most the move it was about to start when
    // the close came went out after it.
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 60000);
    QVERIFY2(runWords() <= started + 1, qPrintable(QStringLiteral("%1 moves after the close").arg(runWords() - started)));
    QCOMPARE(m_fx.sim().registerValue(drivereg::kRun), std::uint16_t(DRIVE_STOP_WORD));
    QTRY_VERIFY_WITH_TIMEOUT(stands(), 5000);
    QVERIFY2(parameters() == before, qPrintable(differences(before)));
}

void TestTunePage::refusedBeforeAnyMove_data()
{
    QTest::addColumn<QList<int>>("preset"); // register, value pairs set in the drive before the window opens
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("box");
    QTest::newRow("offline") << QList<int>{} << true << "未连接驱动器";
    QTest::newRow("a move without end") << QList<int>{97, 0, 98, 0} << false << "行程为0";
    QTest::newRow("a motor the database lacks") << QList<int>{1, 999} << false << "没有电机999";
}

// What keeps 开始 from moving anything: one box says why, nothing is written.
void TestTunePage::refusedBeforeAnyMove()
{
    QFETCH(QList<int>, preset);
    QFETCH(bool, offline);
    QFETCH(QString, box);
    QVERIFY(startDrive(0));
    for (int i = 0; i + 1 < preset.size(); i += 2)
        m_fx.sim().setRegister(std::uint16_t(preset[i]), std::uint16_t(preset[i + 1]));
    CRunTestDlg *d = openOnThePage();
    QVERIFY(d);
    if (offline)
        m_fx.link()->SetCurrentUseMode(0);
    m_fx.sim().clearRequests();
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    child<QPushButton>(d->tunePage(), IDC_TUNE_START)->click();
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 1);
    QVERIFY2(m_fx.app().dialogs.boxes()[0].text.contains(box), qPrintable(m_fx.app().dialogs.boxes()[0].text));
    QVERIFY(!d->tunePage()->busy());
    QVERIFY(child<QPushButton>(d->tunePage(), IDC_TUNE_START)->isEnabled());
    for (const auto &q : m_fx.requests())
        QVERIFY2(q.function != 6 && q.function != 16, qPrintable(QStringLiteral("a write to %1").arg(q.address)));
}

// While the window's own trial move may turn the motor, 开始 waits: the move
// is 停止's to end.
void TestTunePage::aTrialMoveKeepsItWaiting()
{
    QVERIFY(startDrive(0));
    CRunTestDlg *d = openOnThePage();
    QVERIFY(d);
    auto *start = child<QPushButton>(d->tunePage(), IDC_TUNE_START);
    auto *run = child<QPushButton>(d, runtestdlg::IDC_START);
    QVERIFY(start->isEnabled());
    run->click();
    QCOMPARE(m_fx.sim().registerValue(drivereg::kRun), std::uint16_t(DRIVE_RUN_WORD));
    QVERIFY(!start->isEnabled());
    d->tunePage()->OnStart(); // refused by the page itself, not only by its disabled button
    QVERIFY(!d->tunePage()->busy());
    run->click(); // 停止
    QCOMPARE(m_fx.sim().registerValue(drivereg::kRun), std::uint16_t(DRIVE_STOP_WORD));
    QVERIFY(start->isEnabled());
}

// The adapter pulled mid-run and never back: the assistant waits for the
// port, then ends; the page says the link went, names in one box what it
// could not write back, and proposes nothing.
void TestTunePage::adapterPulledMidRun()
{
    QVERIFY(startDrive(1, true));
    CRunTestDlg *d = openOnThePage();
    QVERIFY(d);
    CTunePage *page = d->tunePage();
    child<QPushButton>(page, IDC_TUNE_START)->click();
    QTRY_VERIFY_WITH_TIMEOUT(runWords() >= 2, 120000);
    m_fx.unplug();
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 90000);
    const tune::TuneResult *r = page->lastResult();
    QVERIFY(r);
    QVERIFY2(r->end == tune::TuneResult::End::LinkLost, qPrintable(r->text));
    QVERIFY(!r->notRestored.empty());
    QVERIFY(child<QLabel>(page, IDC_TUNE_PHASE)->text().startsWith(QStringLiteral("通信中断")));
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 1);
    QVERIFY2(m_fx.app().dialogs.boxes()[0].text.contains(QStringLiteral("未能恢复原值")),
             qPrintable(m_fx.app().dialogs.boxes()[0].text));
    auto *proposal = child<QTableWidget>(page, IDC_TUNE_PROPOSAL);
    QVERIFY(proposal->rowCount() > 0);
    for (int i = 0; i < proposal->rowCount(); ++i)
        QCOMPARE(cell(proposal, i, CTunePage::Proposed), CTunePage::kUnknown);
    QVERIFY(!child<QPushButton>(page, IDC_TUNE_APPLY)->isEnabled());
}

QTEST_MAIN(TestTunePage)
#include "tst_trial_tunepage.moc"
