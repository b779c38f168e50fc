// The step-response figures under the trial run window's plot, after trial
// moves of the simulated servo on a pseudo-terminal: what each signal gives
// and what a run cannot give, how the figures answer a speed gain, a lost
// block read back, and the curves they belong to: a run kept as the plot's
// reference while the next one is measured, and a wave file loaded while the
// plot is zoomed.
#include "TrialFixture.h"

#include "ui/ControlId.h"
#include "plot/Plotix.h"
#include "plot/PlotixPrivate.h"
#include "trial/CCaptureWorker.h"
#include "trial/CGainPage.h"
#include "trial/CRunParamPage.h"
#include "trial/CRunTestDlg.h"
#include "trial/CStepPanel.h"
#include "trial/GainPageIds.h"
#include "trial/RunParamPageIds.h"
#include "trial/RunTestDlgIds.h"
#include "trial/MoveFigures.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// The plot's kept reference run and zoom state, read as the plot's own tests
// read them.
class PlotixProbe {
public:
    static const PlotixReference &reference(Plotix &p) { return p.d->reference; }
    static const PlotixState &st(Plotix &p) { return p.d->st; }
};

using namespace runtestdlg;

namespace {
const QString kNone = QStringLiteral("<==不选==>");
const QString kSpeed = QStringLiteral("瞬时转速");
const QString kError = QStringLiteral("跟随误差");
const QString kPosition = QStringLiteral("电机位置");
const QString kCommand = QStringLiteral("位置指令");

struct Move {
    int revolutions = 100, pulses = 0, rpm = 1000, accelMs = 100, decelMs = 100;
};
} // namespace

class TestStepPanel : public QObject {
    Q_OBJECT
private:
    TrialFixture m_fx;
    QTemporaryDir m_dir;

    bool startDrive(const drivesim::FaultOptions &faults = {})
    {
        drivesim::Timing t;
        t.captureSpeed = 0; // the capture is recorded whole as soon as the move runs
        return m_fx.start(faults, t);
    }
    CRunTestDlg *open()
    {
        m_fx.app().command(res::ID_TRIAL_RUN)->trigger();
        const auto all = m_fx.app().view()->findChildren<CRunTestDlg *>();
        return all.isEmpty() ? nullptr : all.last();
    }
    template <class T> static T *child(QWidget *w, int id) { return w->findChild<T *>(idName(id)); }
    static CStepPanel *panel(CRunTestDlg *d) { return child<CStepPanel>(d, IDC_STEP_FIGURES); }
    static void setEdit(QWidget *page, int id, int value)
    {
        child<QLineEdit>(page, id)->setText(QString::number(value));
    }
    // Channel signals, interval, the move and the gains (0: as the drive has it).
    static void setUp(CRunTestDlg *d, const QStringList &names, int interval, const Move &m,
                      int speedGain = 0, int feedForward = 0)
    {
        for (int i = 0; i < 4; ++i) {
            auto *list = child<QComboBox>(d, IDC_CH1_LIST + 2 * i);
            list->setCurrentIndex(list->findText(i < names.size() ? names[i] : kNone));
        }
        auto *iv = child<QComboBox>(d, IDC_INTERVAL);
        iv->setCurrentIndex(iv->findText(QString::number(interval)));
        auto *run = d->findChild<CRunParamPage *>();
        using namespace runparampage;
        setEdit(run, IDC_REVOLUTIONS, m.revolutions);
        setEdit(run, IDC_PULSES, m.pulses);
        setEdit(run, IDC_SPEED, m.rpm);
        setEdit(run, IDC_ACCEL_TIME, m.accelMs);
        setEdit(run, IDC_DECEL_TIME, m.decelMs);
        auto *gain = d->findChild<CGainPage *>();
        if (speedGain > 0)
            setEdit(gain, gainpage::IDC_SPEED_GAIN, speedGain);
        setEdit(gain, gainpage::IDC_POS_FEEDFORWARD, feedForward);
    }
    // Starts a run and waits for its figures; the motor is stopped after it.
    bool run(CRunTestDlg *d)
    {
        auto *start = child<QPushButton>(d, IDC_START);
        if (start->text() != QStringLiteral("起动"))
            start->click();
        start->click();
        const bool done = QTest::qWaitFor(
            [d] { return d->captureWorker() && d->captureWorker()->finished(); }, 30000);
        // Read back to its end, whole or with blocks the drive did not deliver.
        const CaptureOutcome::End end = done ? d->captureWorker()->outcome().end : CaptureOutcome::End::Running;
        if (end != CaptureOutcome::End::Whole && end != CaptureOutcome::End::Gaps)
            return false;
        const bool shown = QTest::qWaitFor([d] { return panel(d)->rowCount() > 0; }, 10000);
        start->click(); // stop: the motor rests before the next run
        return shown;
    }
    static QString text(CRunTestDlg *d, int row, int column)
    {
        const QTableWidgetItem *item = panel(d)->item(row, column);
        return item ? item->text() : QStringLiteral("(none)");
    }
    // A figure of the table; NaN where it shows "—".
    static double figure(CRunTestDlg *d, int row, int column)
    {
        bool ok = false;
        const double v = text(d, row, column).toDouble(&ok);
        return ok ? v : std::nan("");
    }
    // The plot's samples of a channel (NaN where none came).
    static std::vector<double> plotted(CRunTestDlg *d, int channel)
    {
        Plotix *p = child<Plotix>(d, IDC_PLOT);
        const int n = p->GetPerScreanPoints();
        std::array<std::vector<tagMyPoint>, 4> pts;
        for (auto &v : pts)
            v.assign(n, tagMyPoint{0, 0.0f});
        p->CopyListPoints(pts[0].data(), pts[1].data(), pts[2].data(), pts[3].data(),
                          std::uint16_t(n));
        std::vector<double> s;
        for (const tagMyPoint &pt : pts[channel])
            s.push_back(pt.y);
        return s;
    }

    // Chooses an entry of the plot's context menu, as the user does.
    static bool chooseMenuEntry(Plotix *p, const QString &entry)
    {
        const QPoint at = p->rect().center();
        QContextMenuEvent open(QContextMenuEvent::Mouse, at, p->mapToGlobal(at));
        QCoreApplication::sendEvent(p, &open);
        const auto menus = p->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
        if (menus.isEmpty())
            return false;
        QAction *hit = nullptr;
        for (QAction *a : menus.last()->actions())
            if (a->text() == entry && a->isEnabled())
                hit = a;
        if (hit)
            hit->trigger();
        menus.last()->close();
        return hit != nullptr;
    }
    // Drags a zoom rectangle across the middle of the plot.
    static void zoomIn(Plotix *p)
    {
        const QPoint a(p->width() * 3 / 10, p->height() / 4), b(p->width() * 6 / 10, p->height() * 3 / 4);
        QTest::mousePress(p, Qt::LeftButton, Qt::NoModifier, a);
        QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(p->mapToGlobal(b)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p, &move);
        QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, b);
    }
    // Every figure of the table's row, as shown.
    static QStringList rowTexts(CRunTestDlg *d, int row)
    {
        QStringList out;
        for (int c = 0; c < CStepPanel::Columns; ++c)
            out << text(d, row, c);
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanup()
    {
        if (m_fx.started())
            QCOMPARE(m_fx.app().dialogs.reset(), QStringList());
        m_fx.stop();
    }

    void figuresOfARun();
    void whatEachSignalGives_data();
    void whatEachSignalGives();
    void speedGainAgainstErrorAndOvershoot();
    void lostBlockIsSkipped();
    void figuresGoWithTheirCurves();
    void referenceKeepsTheFirstRun();
    void loadWhileZoomedShowsTheOverview();
    void startWhileZoomedShowsTheOverview_data();
    void startWhileZoomedShowsTheOverview();
};

// A move of 10 revolutions seen in full at 500 us: every figure of the speed,
// the motor position and the following error is there; the motor position's
// error against the position command is the drive's own following error; the
// speed's figures are those of the plotted samples before the deceleration.
void TestStepPanel::figuresOfARun()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    QVERIFY(d);
    QCOMPARE(panel(d)->rowCount(), 0);
    QVERIFY(panel(d)->editTriggers() == QAbstractItemView::NoEditTriggers);
    setUp(d, {kSpeed, kError, kPosition, kCommand}, 500, Move{10}, 300, 100);
    QVERIFY(run(d));

    QCOMPARE(panel(d)->rowCount(), 4);
    const QStringList rows = {QStringLiteral("CH1 瞬时转速"), QStringLiteral("CH2 跟随误差"),
                              QStringLiteral("CH3 电机位置"), QStringLiteral("CH4 位置指令")};
    for (int r = 0; r < 4; ++r)
        QCOMPARE(text(d, r, CStepPanel::Signal), rows[r]);
    for (int c : {CStepPanel::Rise, CStepPanel::Overshoot, CStepPanel::Settling2,
                  CStepPanel::Settling5}) {
        for (int r : {0, 2, 3})
            QVERIFY2(std::isfinite(figure(d, r, c)), qPrintable(text(d, r, c)));
        QCOMPARE(text(d, 1, c), CStepPanel::kNoFigure);
    }
    for (int c : {CStepPanel::PeakError, CStepPanel::SteadyError}) {
        QVERIFY2(std::isfinite(figure(d, 1, c)), qPrintable(text(d, 1, c)));
        QCOMPARE(text(d, 2, c), text(d, 1, c));
        QCOMPARE(text(d, 0, c), CStepPanel::kNoFigure);
        QCOMPARE(text(d, 3, c), CStepPanel::kNoFigure);
    }
    // The speed ramps for 100 ms: 10 % to 90 % of it takes about 80 ms.
    QVERIFY2(std::fabs(figure(d, 0, CStepPanel::Rise) - 80) < 8, qPrintable(text(d, 0, CStepPanel::Rise)));
    QVERIFY(figure(d, 0, CStepPanel::Settling5) <= figure(d, 0, CStepPanel::Settling2));

    const tuning::MovePlan plan = tuning::planMove({100000, 1000, 100, 100});
    const tuning::StepFigures speed = tuning::speedStep(plotted(d, 0), 500e-6, plan);
    QCOMPARE(text(d, 0, CStepPanel::Rise), CStepPanel::figureText(speed.riseTime * 1000, 1));
    QCOMPARE(text(d, 0, CStepPanel::Overshoot), CStepPanel::figureText(speed.overshootPct, 1));
    QCOMPARE(text(d, 0, CStepPanel::Settling2), CStepPanel::figureText(speed.settling2 * 1000, 1));
    const tuning::ErrorFigures error = tuning::followingError(plotted(d, 1), 500e-6, plan);
    QCOMPARE(text(d, 1, CStepPanel::PeakError), CStepPanel::figureText(error.peak, 0));
}

void TestStepPanel::whatEachSignalGives_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("revolutions");
    QTest::addColumn<int>("accelMs");
    QTest::addColumn<QList<int>>("given");
    const QList<int> step = {CStepPanel::Rise, CStepPanel::Overshoot, CStepPanel::Settling2,
                             CStepPanel::Settling5};
    // One channel: 8192 samples at 100 us, 0.82 s of the move.
    QTest::newRow("speed at its plateau") << kSpeed << 100 << 100 << step;
    QTest::newRow("speed still on its ramp") << kSpeed << 100 << 2000 << QList<int>{};
    QTest::newRow("speed command at its plateau") << QStringLiteral("速度指令") << 100 << 100 << step;
    QTest::newRow("position at the end of travel") << kPosition << 1 << 100 << step;
    QTest::newRow("absolute position at the end") << QStringLiteral("电机绝对位置") << 1 << 100 << step;
    QTest::newRow("position still travelling") << kPosition << 100 << 100 << QList<int>{};
    QTest::newRow("following error at speed")
        << kError << 100 << 100 << QList<int>{CStepPanel::PeakError, CStepPanel::SteadyError};
    QTest::newRow("following error on the ramp")
        << kError << 100 << 2000 << QList<int>{CStepPanel::PeakError};
    QTest::newRow("current") << QStringLiteral("A电流") << 1 << 100 << QList<int>{};
}

// Each figure a run gives is a number; each it does not give shows "—".
void TestStepPanel::whatEachSignalGives()
{
    QFETCH(QString, signal);
    QFETCH(int, revolutions);
    QFETCH(int, accelMs);
    QFETCH(QList<int>, given);
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    Move m;
    m.revolutions = revolutions;
    m.accelMs = accelMs;
    setUp(d, {signal}, 100, m);
    QVERIFY(run(d));
    QCOMPARE(panel(d)->rowCount(), 1);
    QCOMPARE(text(d, 0, CStepPanel::Signal), QStringLiteral("CH1 ") + signal);
    for (int c = CStepPanel::Rise; c < CStepPanel::Columns; ++c) {
        if (given.contains(c))
            QVERIFY2(std::isfinite(figure(d, 0, c)), qPrintable(QStringLiteral("column %1: %2").arg(c).arg(text(d, 0, c))));
        else
            QVERIFY2(text(d, 0, c) == CStepPanel::kNoFigure,
                     qPrintable(QStringLiteral("column %1: %2").arg(c).arg(text(d, 0, c))));
    }
}

// With the position command fed forward, a higher speed gain holds the motor
// closer to its command; pushed far (2000 Hz against a 1 ms speed filter) the
// speed loop rings and the speed overshoots its plateau.
void TestStepPanel::speedGainAgainstErrorAndOvershoot()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    struct Run {
        double peakError, overshoot;
    };
    auto runAt = [&](int gain) {
        setUp(d, {kSpeed, kError}, 100, Move{}, gain, 100);
        if (!run(d))
            return Run{std::nan(""), std::nan("")};
        return Run{std::fabs(figure(d, 1, CStepPanel::PeakError)), figure(d, 0, CStepPanel::Overshoot)};
    };
    const Run low = runAt(40), mid = runAt(150), far = runAt(2000);
    qInfo("speed gain 40 / 150 / 2000 Hz: peak following error %.0f / %.0f / %.0f, overshoot %.1f / %.1f / %.1f %%",
          low.peakError, mid.peakError, far.peakError, low.overshoot, mid.overshoot, far.overshoot);
    QVERIFY(std::isfinite(low.peakError) && std::isfinite(mid.peakError));
    QVERIFY2(mid.peakError < 0.8 * low.peakError, qPrintable(QString::number(mid.peakError)));
    QVERIFY(std::isfinite(mid.overshoot) && std::isfinite(far.overshoot));
    QVERIFY2(far.overshoot > mid.overshoot + 5, qPrintable(QString::number(far.overshoot)));
}

// A block of the speed never delivered in the read-back (its one repeat
// lost too), in the last tenth of the capture where the plateau level is
// taken: the plot shows a gap there, and
// the figures are those of the samples around it. Read as zeros, the block
// would keep the speed out of its band until 782 ms.
void TestStepPanel::lostBlockIsSkipped()
{
    drivesim::FaultOptions faults;
    drivesim::NamedFault lost;
    lost.reg = 10000 + 40 * 390; // block 390: samples 7800..7819
    lost.access = drivesim::NamedFault::Access::Read;
    faults.named.push_back(lost);
    QVERIFY(startDrive(faults));
    CRunTestDlg *d = open();
    setUp(d, {kSpeed}, 100, Move{});
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    QVERIFY(run(d));
    QTRY_COMPARE(m_fx.app().dialogs.boxes().size(), 1); // at the end of the read-back
    std::vector<double> s = plotted(d, 0);
    QCOMPARE(int(s.size()), 8192);
    for (int k = 7800; k < 7820; ++k)
        QVERIFY2(std::isnan(s[k]), qPrintable(QString::number(k)));

    const double settled = figure(d, 0, CStepPanel::Settling2);
    QVERIFY2(std::isfinite(settled) && settled < 780, qPrintable(text(d, 0, CStepPanel::Settling2)));
    QVERIFY(std::isfinite(figure(d, 0, CStepPanel::Rise)));
    QVERIFY(std::isfinite(figure(d, 0, CStepPanel::Overshoot)));
    const tuning::MovePlan plan = tuning::planMove({1000000, 1000, 100, 100});
    std::fill(s.begin() + 7800, s.begin() + 7820, 0.0);
    QVERIFY(!(tuning::speedStep(s, 100e-6, plan).settling2 * 1000 < 780));
}

// The figures belong to the curves on screen: a new start clears them until
// its capture is in, and so does a loaded wave file, which holds no move.
void TestStepPanel::figuresGoWithTheirCurves()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    setUp(d, {kSpeed, kError}, 100, Move{});
    QVERIFY(run(d));
    QCOMPARE(panel(d)->rowCount(), 2);

    const QString path = m_dir.filePath(QStringLiteral("run.csv"));
    m_fx.app().dialogs.onFileDialog = [&](const FileDialogRequest &) { return path; };
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    child<QPushButton>(d, IDC_SAVE)->click();
    QCOMPARE(panel(d)->rowCount(), 2);
    child<QPushButton>(d, IDC_LOAD)->click();
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 1); // the save's, none for the load
    QCOMPARE(child<Plotix>(d, IDC_PLOT)->GetPerScreanPoints(), 4096);
    QCOMPARE(panel(d)->rowCount(), 0);

    QVERIFY(run(d));
    QCOMPARE(panel(d)->rowCount(), 2);
    setUp(d, {}, 100, Move{});
    child<QPushButton>(d, IDC_START)->click(); // nothing selected: no run
    QCOMPARE(child<QPushButton>(d, IDC_START)->text(), QStringLiteral("起动"));
    QCOMPARE(panel(d)->rowCount(), 0);
}

// Two runs compared: the run at 40 Hz kept as the reference from the plot's
// menu, then a run at 300 Hz. The reference holds the first run's samples,
// untouched by the second capture filling the same plot, and the table gives
// the second run's figures, those of the samples now plotted.
void TestStepPanel::referenceKeepsTheFirstRun()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    Plotix *p = child<Plotix>(d, IDC_PLOT);
    setUp(d, {kSpeed, kError}, 100, Move{}, 40, 100);
    QVERIFY(run(d));
    const std::vector<double> speed1 = plotted(d, 0), error1 = plotted(d, 1);
    const QStringList errorRow1 = rowTexts(d, 1);
    QVERIFY(!p->HasReference());
    QVERIFY(chooseMenuEntry(p, QStringLiteral("保留为参考")));
    QVERIFY(p->HasReference());

    setUp(d, {kSpeed, kError}, 100, Move{}, 300, 100);
    QVERIFY(run(d));
    const std::vector<double> speed2 = plotted(d, 0), error2 = plotted(d, 1);
    QVERIFY2(error2 != error1, "the two gains gave the same following error");

    const PlotixReference &ref = PlotixProbe::reference(*p);
    const std::vector<double> *first[2] = {&speed1, &error1};
    for (int ch = 0; ch < 2; ++ch) {
        QCOMPARE(ref.pts[ch].size(), first[ch]->size());
        for (size_t k = 0; k < ref.pts[ch].size(); ++k) {
            const double kept = ref.pts[ch][k].y, was = (*first[ch])[k];
            QVERIFY2(kept == was || (std::isnan(kept) && std::isnan(was)),
                     qPrintable(QStringLiteral("CH%1 point %2: %3, not %4").arg(ch + 1).arg(k).arg(kept).arg(was)));
        }
    }
    QVERIFY(ref.pts[2].empty() && ref.pts[3].empty()); // no signal there
    // The scales the second run grew to also hold the kept one: the low
    // gain's larger following error is not cut off at the plot's edge.
    const PlotixState &scales = PlotixProbe::st(*p);
    for (int ch = 0; ch < 2; ++ch) {
        for (const tagMyPoint &pt : ref.pts[ch])
            if (std::isfinite(pt.y))
                QVERIFY2(pt.y >= scales.m_fYMin[ch][0] && pt.y <= scales.m_fYMax[ch][0],
                         qPrintable(QStringLiteral("CH%1 reference %2 outside %3..%4")
                                        .arg(ch + 1).arg(pt.y).arg(scales.m_fYMin[ch][0]).arg(scales.m_fYMax[ch][0])));
    }

    const tuning::MovePlan plan = tuning::planMove({1000000, 1000, 100, 100});
    const tuning::StepFigures speed = tuning::speedStep(speed2, 100e-6, plan);
    const tuning::ErrorFigures error = tuning::followingError(error2, 100e-6, plan);
    QCOMPARE(text(d, 0, CStepPanel::Overshoot), CStepPanel::figureText(speed.overshootPct, 1));
    QCOMPARE(text(d, 0, CStepPanel::Settling2), CStepPanel::figureText(speed.settling2 * 1000, 1));
    QCOMPARE(text(d, 1, CStepPanel::PeakError), CStepPanel::figureText(error.peak, 0));
    QVERIFY2(rowTexts(d, 1) != errorRow1, qPrintable(errorRow1.join(u' ')));
}

// A wave file read while the plot is zoomed in shows at the overview, its
// channels scaled to hold their samples, not at the old zoom with the
// window's preset range of ±5.
void TestStepPanel::loadWhileZoomedShowsTheOverview()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    Plotix *p = child<Plotix>(d, IDC_PLOT);
    setUp(d, {kSpeed, kError}, 100, Move{});
    QVERIFY(run(d));
    const QString path = m_dir.filePath(QStringLiteral("zoomed.csv"));
    m_fx.app().dialogs.onFileDialog = [&](const FileDialogRequest &) { return path; };
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    child<QPushButton>(d, IDC_SAVE)->click();
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 1);

    zoomIn(p);
    QCOMPARE(PlotixProbe::st(*p).m_nZoom, 1);

    child<QPushButton>(d, IDC_LOAD)->click();
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 1); // none for the load
    const PlotixState &st = PlotixProbe::st(*p);
    QCOMPARE(st.m_nZoom, 0);
    QCOMPARE(p->ShownFirstPoint(), 0);
    QCOMPARE(p->ShownPointCount(), 4096);
    for (int ch = 0; ch < 2; ++ch) {
        double peak = 0;
        for (double v : plotted(d, ch))
            if (std::isfinite(v))
                peak = std::max(peak, std::fabs(v));
        QVERIFY2(peak > 5, qPrintable(QString::number(peak)));
        QVERIFY2(st.m_fYMax[ch][0] >= peak && st.m_fYMin[ch][0] <= -peak,
                 qPrintable(QStringLiteral("CH%1: %2..%3 for %4").arg(ch + 1).arg(st.m_fYMin[ch][0]).arg(st.m_fYMax[ch][0]).arg(peak)));
    }
}

void TestStepPanel::startWhileZoomedShowsTheOverview_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::newRow("same signals") << QStringList{kSpeed, kError} << QStringList{kSpeed, kError};
    QTest::newRow("four signals, then one")
        << QStringList{kSpeed, kError, kPosition, kCommand} << QStringList{kSpeed};
    QTest::newRow("one signal, then two") << QStringList{kError} << QStringList{kSpeed, kError};
}

// A run started while the last one is zoomed in shows at the overview: all of
// its points over the capture's time, at the interval's real units per point,
// however many points the new choice of signals records.
void TestStepPanel::startWhileZoomedShowsTheOverview()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    Plotix *p = child<Plotix>(d, IDC_PLOT);
    setUp(d, first, 100, Move{});
    QVERIFY(run(d));
    zoomIn(p);
    QCOMPARE(PlotixProbe::st(*p).m_nZoom, 1);

    setUp(d, second, 500, Move{});
    QVERIFY(run(d));
    const int points = 8192 / (second.size() == 1 ? 1 : second.size() == 2 ? 2 : 4);
    QCOMPARE(int(p->GetPerScreanPoints()), points);
    const PlotixState &st = PlotixProbe::st(*p);
    QCOMPARE(st.m_nZoom, 0);
    QCOMPARE(p->ShownFirstPoint(), 0);
    QCOMPARE(p->ShownPointCount(), points);
    QCOMPARE(st.m_fPointScale, 500.0f);
    double peak = 0;
    for (double v : plotted(d, 0))
        if (std::isfinite(v))
            peak = std::max(peak, std::fabs(v));
    QVERIFY2(st.m_fYMax[0][0] >= peak && st.m_fYMin[0][0] <= -peak,
             qPrintable(QStringLiteral("%1..%2 for %3").arg(st.m_fYMin[0][0]).arg(st.m_fYMax[0][0]).arg(peak)));
}

QTEST_MAIN(TestStepPanel)
#include "tst_trial_steppanel.moc"
