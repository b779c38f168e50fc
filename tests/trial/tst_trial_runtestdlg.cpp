// The trial run window, opened through the program's command, against a
// simulated drive on a pseudo-terminal: its controls, the traffic of a start,
// the capture read back by its worker and handed to the plot, the worker's
// failure box, stop and close at every phase of a run, and its wave files.
#include "TrialFixture.h"

#include "ui/CColorComboBox.h"
#include "ui/ControlId.h"
#include "wave/ScreenPoints.h"
#include "common/DriveCommands.h"
#include "common/PostedMessage.h"
#include "linkport/CLinkport.h"
#include "plot/Plotix.h"
#include "sim/NamedFaults.h"
#include "trial/CCaptureWorker.h"
#include "trial/CGainPage.h"
#include "trial/CRunParamPage.h"
#include "trial/CRunTestDlg.h"
#include "trial/GainPageIds.h"
#include "trial/RunTestDlgIds.h"
#include "wave/ChannelSignals.h"
#include "wave/WaveFile.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>

using namespace runtestdlg;
using namespace std::chrono_literals;

namespace {
const QString kNone = QStringLiteral("<==不选==>");
const QString kReadFailed = QStringLiteral("读取波形数据过程中出错!可能是数据丢失或通信出现故障!");

struct Write {
    int function, address, value;
    bool operator==(const Write &) const = default;
};

std::uint32_t floatBits(float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// Known words for sample i: class 1 negative and beyond 16 bits, class 2 fractions.
std::uint32_t integerWord(int i) { return std::uint32_t((i - 1000) * 65537); }
std::uint32_t floatWord(int i) { return floatBits(float(i) * 0.5f - 100.0f); }
} // namespace

class TestRunTestDlg : public QObject {
    Q_OBJECT
private:
    TrialFixture m_fx;
    QTemporaryDir m_dir;

    bool startDrive(const drivesim::FaultOptions &faults = {}, int stallAt = -1)
    {
        drivesim::Timing t;
        t.captureSpeed = 0; // the capture is recorded whole as soon as the move runs
        t.captureStallAt = stallAt;
        return m_fx.start(faults, t);
    }
    void releaseStall()
    {
        drivesim::Timing t = m_fx.sim().timing();
        t.captureStallAt = -1;
        m_fx.sim().setTiming(t);
    }
    CRunTestDlg *open()
    {
        m_fx.app().command(res::ID_TRIAL_RUN)->trigger();
        const auto all = m_fx.app().view()->findChildren<CRunTestDlg *>();
        return all.isEmpty() ? nullptr : all.last();
    }
    template <class T> static T *child(QWidget *w, int id) { return w->findChild<T *>(idName(id)); }
    static QPushButton *startButton(CRunTestDlg *d) { return child<QPushButton>(d, IDC_START); }
    static Plotix *plot(CRunTestDlg *d) { return child<Plotix>(d, IDC_PLOT); }
    static void select(CRunTestDlg *d, const QStringList &names)
    {
        for (int i = 0; i < 4; ++i) {
            auto *list = child<QComboBox>(d, IDC_CH1_LIST + 2 * i);
            list->setCurrentIndex(list->findText(i < names.size() ? names[i] : kNone));
        }
    }
    // The plot's points of CH1..CH4.
    static std::array<std::vector<tagMyPoint>, 4> points(CRunTestDlg *d)
    {
        const int n = plot(d)->GetPerScreanPoints();
        std::array<std::vector<tagMyPoint>, 4> p;
        for (auto &v : p)
            v.assign(n, tagMyPoint{-1, -1.0f});
        plot(d)->CopyListPoints(p[0].data(), p[1].data(), p[2].data(), p[3].data(),
                                std::uint16_t(n));
        return p;
    }
    std::vector<Write> writes() const
    {
        std::vector<Write> out;
        for (const auto &r : m_fx.requests())
            if ((r.function == 6 || r.function == 16) && !r.values.empty())
                out.push_back({r.function, r.address, r.values[0]});
        return out;
    }
    int blockReads() const
    {
        int n = 0;
        for (const auto &r : m_fx.requests())
            n += r.function == 3 && r.address >= 10000;
        return n;
    }
    // Reads of the drive's sample count.
    int polls() const
    {
        const std::vector<int> reads = m_fx.addresses(3);
        return int(std::count(reads.begin(), reads.end(), 9808));
    }
    // The drive's sample k of the c-th recorded channel, as it lies in its memory.
    std::uint32_t driveWord(int c, int points, int k)
    {
        const auto reg = std::uint16_t(10000 + 2 * (points * c + k));
        return std::uint32_t(m_fx.sim().registerValue(reg)) |
               std::uint32_t(m_fx.sim().registerValue(std::uint16_t(reg + 1))) << 16;
    }
    void fillMemory(int channel, int points, std::uint32_t (*word)(int))
    {
        for (int i = 0; i < points; ++i) {
            const auto reg = std::uint16_t(10000 + 2 * (points * channel + i));
            m_fx.sim().setRegister(reg, std::uint16_t(word(i) & 0xFFFF));
            m_fx.sim().setRegister(std::uint16_t(reg + 1), std::uint16_t(word(i) >> 16));
        }
    }
    // Waits until the latest worker has read this sample count of the drive.
    bool counted(CRunTestDlg *d, int samples)
    {
        return QTest::qWaitFor(
            [d, samples] { return d->captureWorker() && d->captureWorker()->samplesCounted() == samples; }, 30000);
    }
    bool waitFinished(CRunTestDlg *d)
    {
        return QTest::qWaitFor([d] { return d->captureWorker() && d->captureWorker()->finished(); },
                               30000);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanup()
    {
        if (m_fx.started())
            QCOMPARE(m_fx.app().dialogs.reset(), QStringList());
        m_fx.stop();
    }

    void opensAsTheTemplateSays();
    void openingReadsBothPages();
    void startWritesInOrder();
    void refusedSetUpStartsNoMove_data();
    void refusedSetUpStartsNoMove();
    void channelsGivePoints_data();
    void channelsGivePoints();
    void progressText_data();
    void progressText();
    void captureReachesThePlot();
    void knownWordsDecodeByClass();
    void lostBlockLeavesAGap_data();
    void lostBlockLeavesAGap();
    void stopWhileReadingPlotsNothing();
    void stopAfterDoneStopsTheMotor();
    void closeAtEveryPhase_data();
    void closeAtEveryPhase();
    void closeWhileTheCapturesBoxIsOpen();
    void quickRestartReadsOneCapture();
    void pointCountKeptWhenOthersChangeIt();
    void timeOutSaysSoAndStops_data();
    void timeOutSaysSoAndStops();
    void newStartShowsNoProgressYet();
    void startWithoutADriveIsRefused_data();
    void startWithoutADriveIsRefused();
    void driveBackOnTheSamePathEndsTheCapture();
    void channelColorMessage_data();
    void channelColorMessage();
    void waveFileRoundTrip();
    void waveFileWithUnknownSignal();
    void waveFileNotWrittenSaysWhy();
    void zoomedRangeExport();
    void higherSpeedGainCutsTheFollowingError();
    void waveFileIntervalBeyond16Bits();
    void channelBoxShowsAndHides_data();
    void channelBoxShowsAndHides();
};

void TestRunTestDlg::opensAsTheTemplateSays()
{
    QVERIFY(startDrive());
    g_nScreenPoints = 4096;
    CRunTestDlg *d = open();
    QVERIFY(d);
    QCOMPARE(g_nScreenPoints, std::uint16_t(1000));
    QCOMPARE(d->objectName(), idName(IDD_RUN_TEST));
    QCOMPARE(d->windowTitle(), QStringLiteral("运行测试"));
    QCOMPARE(d->subWindow()->pos(), QPoint(20, 95));

    auto *tab = child<QTabWidget>(d, IDC_TAB);
    QCOMPARE(tab->count(), 3);
    QCOMPARE(tab->tabText(0), QStringLiteral("参数设置"));
    QCOMPARE(tab->tabText(1), QStringLiteral("运行参数"));
    QCOMPARE(tab->tabText(2), QStringLiteral("自动整定"));
    auto *gain = d->findChild<CGainPage *>();
    auto *move = d->findChild<CRunParamPage *>();
    QVERIFY(gain->isVisible() && !move->isVisible());
    tab->setCurrentIndex(1);
    QVERIFY(!gain->isVisible() && move->isVisible());

    const QStringList sorted = channelsignals::sortedNames();
    const COLORREF colors[4] = {0x0000FF, 0x00FFFF, 0xFF8000, 0x0080FF};
    const int initial[4] = {1, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        auto *list = child<CColorComboBox>(d, IDC_CH1_LIST + 2 * i);
        QStringList items;
        for (int k = 0; k < list->count(); ++k)
            items << list->itemText(k);
        QCOMPARE(items, sorted);
        QCOMPARE(list->currentIndex(), initial[i]);
        QCOMPARE(list->textBackColor(), colors[i]);
        // White on red and blue, black on yellow and orange.
        QCOMPARE(list->textColor(), i % 2 == 0 ? COLORREF(0xFFFFFF) : COLORREF(0));
        QVERIFY(child<QCheckBox>(d, IDC_CH1 + 2 * i)->isChecked());
        QCOMPARE(child<QCheckBox>(d, IDC_CH1 + 2 * i)->text(), QStringLiteral("CH%1").arg(i + 1));
    }
    auto *interval = child<QComboBox>(d, IDC_INTERVAL);
    QCOMPARE(interval->count(), 99);
    QCOMPARE(interval->itemText(0), QStringLiteral("100"));
    QCOMPARE(interval->itemText(98), QStringLiteral("9900"));
    QCOMPARE(interval->currentText(), QStringLiteral("100"));
    QCOMPARE(startButton(d)->text(), QStringLiteral("起动"));
    QCOMPARE(child<QLabel>(d, IDC_PROGRESS_TEXT)->text(), QStringLiteral("0%"));
    QCOMPARE(child<QProgressBar>(d, IDC_PROGRESS)->value(), 0);
    QCOMPARE(child<QPushButton>(d, IDC_LOAD)->text(), QStringLiteral(" 读取"));
    QCOMPARE(child<QPushButton>(d, IDC_SAVE)->text(), QStringLiteral("另存"));
}

void TestRunTestDlg::openingReadsBothPages()
{
    QVERIFY(startDrive());
    m_fx.sim().setRegister(17, 321);
    m_fx.sim().setRegister(99, 1500);
    CRunTestDlg *d = open();
    std::vector<int> reads = m_fx.addresses(3);
    const std::vector<int> gains = {5, 6, 9, 10, 19, 80, 17, 18, 50, 43, 44};
    QVERIFY(reads.size() > gains.size());
    QCOMPARE(std::vector<int>(reads.begin(), reads.begin() + 11), gains);
    QCOMPARE(reads[11], 97); // then the motion page
    // The pages share control numbers with each other: each is searched in its page.
    QCOMPARE(child<QLineEdit>(d->findChild<CGainPage *>(), gainpage::IDC_SPEED_GAIN)->text(),
             QStringLiteral("321"));
}

void TestRunTestDlg::startWritesInOrder()
{
    QVERIFY(startDrive({}, 0)); // the drive never counts: the worker only waits
    CRunTestDlg *d = open();
    select(d, {QStringLiteral("跟随误差"), kNone, QStringLiteral("A电流"), QStringLiteral("瞬时转速")});
    child<QComboBox>(d, IDC_INTERVAL)->setCurrentIndex(2); // 300 us
    const std::vector<int> gainIds = {1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1039, 1038, 1037};
    for (std::size_t i = 0; i < gainIds.size(); ++i)
        child<QLineEdit>(d->findChild<CGainPage *>(), gainIds[i])->setText(QString::number(i + 1));
    m_fx.sim().clearRequests();
    startButton(d)->click();
    QCOMPARE(startButton(d)->text(), QStringLiteral("停止"));
    QTRY_VERIFY_WITH_TIMEOUT(m_fx.addresses(3).size() >= 1, 10000); // the worker polls 9808

    std::vector<Write> want = {{6, 9801, 3}, {6, 9802, 3}, {6, 9803, 0}, {6, 9804, 5},
                               {6, 9805, 11}, {6, 9806, 300}};
    const int gainRegs[] = {5, 6, 9, 10, 19, 80, 17, 18, 50, 43, 44};
    for (int i = 0; i < 11; ++i)
        want.push_back({6, gainRegs[i], i + 1});
    // The motion page as the drive gave it: 97, 98, 99, 109, 29, 30, the pair at 330, 4, 95.
    for (int reg : {97, 98, 99, 109, 29, 30})
        want.push_back({6, reg, m_fx.sim().registerValue(std::uint16_t(reg))});
    want.push_back({16, 330, m_fx.sim().registerValue(330)});
    want.push_back({6, 4, 0});
    want.push_back({6, 95, 0});
    want.push_back({6, 9807, std::uint16_t(DRIVE_CAPTURE_ARM_WORD)});
    want.push_back({6, 53, 2});
    QCOMPARE(writes(), want);
    QCOMPARE(m_fx.addresses(3).front(), 9808);
}

void TestRunTestDlg::refusedSetUpStartsNoMove_data()
{
    QTest::addColumn<int>("kind"); // drivesim::NamedFault::Kind
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("why");
    QTest::addColumn<int>("sent"); // requests that wrote reg: a value is written once more, a command word never
    using K = drivesim::NamedFault::Kind;
    const int arm = DRIVE_CAPTURE_ARM_WORD;
    QTest::newRow("CH1 signal refused") << int(K::Exception) << "write@9802=4" << 9802 << 11
                                        << "驱动器内部故障(异常码 4)" << 1;
    QTest::newRow("interval refused") << int(K::Exception) << "write@9806=3" << 9806 << 300
                                      << "驱动器拒绝了该值(异常码 3)" << 1;
    QTest::newRow("channel count unanswered") << int(K::LoseReply) << "write@9801" << 9801 << 1 << "驱动器无应答"
                                              << 2;
    QTest::newRow("arm word refused") << int(K::Exception) << "write@9807=4" << 9807 << arm
                                      << "驱动器内部故障(异常码 4)" << 1;
    QTest::newRow("arm word unanswered") << int(K::LoseReply) << "write@9807" << 9807 << arm << "驱动器无应答" << 1;
}

// A capture set-up the drive did not take would record other signals or
// another interval than the plot is labelled with: a box says which write,
// and no move starts.
void TestRunTestDlg::refusedSetUpStartsNoMove()
{
    QFETCH(int, kind);
    QFETCH(QString, trigger);
    QFETCH(int, reg);
    QFETCH(int, value);
    QFETCH(QString, why);
    QFETCH(int, sent);
    drivesim::FaultOptions faults;
    faults.named.push_back(*drivesim::parseFault(drivesim::NamedFault::Kind(kind), trigger.toStdString()));
    QVERIFY(startDrive(faults));
    CRunTestDlg *d = open();
    select(d, {QStringLiteral("瞬时转速")});
    child<QComboBox>(d, IDC_INTERVAL)->setCurrentIndex(2); // 300 us
    m_fx.sim().clearRequests();
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    startButton(d)->click();
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 1);
    QCOMPARE(m_fx.app().dialogs.boxes().at(0).text,
             QStringLiteral("采样设置写入失败(寄存器%1 = %2,%3),试运行未起动!").arg(reg).arg(value).arg(why));
    QCOMPARE(startButton(d)->text(), QStringLiteral("起动"));
    // The writes end at the one not taken: no run word, and for a set-up
    // write neither gains nor the arm word.
    const std::vector<Write> w = writes();
    QVERIFY(!w.empty());
    QCOMPARE(w.back().address, reg);
    int toReg = 0;
    for (const Write &x : w) {
        QVERIFY(x.address != 53);
        QVERIFY(reg == 9807 || x.address > 9800);
        toReg += x.address == reg;
    }
    QCOMPARE(toReg, sent);
    QTest::qWait(300);
    QCOMPARE(polls(), 0); // no worker waits for a capture
    QCOMPARE(m_fx.sim().registerValue(53), 0);
}

void TestRunTestDlg::channelsGivePoints_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("points");
    QTest::newRow("one") << QStringList{QStringLiteral("电机位置")} << 8192;
    QTest::newRow("two") << QStringList{QStringLiteral("电机位置"), QStringLiteral("速度指令")} << 4096;
    QTest::newRow("three, CH1 off")
        << QStringList{kNone, QStringLiteral("位置指令"), QStringLiteral("B电流"), QStringLiteral("C电流")}
        << 2048;
    QTest::newRow("four") << QStringList{QStringLiteral("电机位置"), QStringLiteral("位置指令"),
                                         QStringLiteral("跟随误差"), QStringLiteral("转矩指令")}
                          << 2048;
    QTest::newRow("none") << QStringList{} << 200;
}

void TestRunTestDlg::channelsGivePoints()
{
    QFETCH(QStringList, names);
    QFETCH(int, points);
    QVERIFY(startDrive({}, 0));
    CRunTestDlg *d = open();
    select(d, names);
    m_fx.sim().clearRequests();
    startButton(d)->click();
    QCOMPARE(int(g_nScreenPoints), points);
    QCOMPARE(int(plot(d)->GetPerScreanPoints()), points);
    if (points == 200) {
        // Nothing selected: nothing written, no worker, still idle.
        QCOMPARE(writes().size(), std::size_t(0));
        QVERIFY(!d->captureWorker());
        QCOMPARE(startButton(d)->text(), QStringLiteral("起动"));
        QTest::qWait(150);
        QCOMPARE(m_fx.requests().size(), std::size_t(0));
    } else {
        QVERIFY(d->captureWorker());
        QCOMPARE(writes().front(), (Write{6, 9801, int(std::count_if(names.begin(), names.end(),
                                                         [](const QString &n) { return n != kNone; }))}));
    }
}

void TestRunTestDlg::progressText_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("nothing yet") << 0 << 410 << 0;
    QTest::newRow("half") << 205 << 410 << 50;
    QTest::newRow("all") << 410 << 410 << 100;
    QTest::newRow("a third, truncated") << 1 << 3 << 33;
    QTest::newRow("waiting") << 100 << 8192 << 1;
    QTest::newRow("no total") << 5 << 0 << 0;
}

void TestRunTestDlg::progressText()
{
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(int, percent);
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    postMessage(d, WM_CAPTURE_PROGRESS, std::uintptr_t(done), total);
    QTRY_COMPARE(child<QLabel>(d, IDC_PROGRESS_TEXT)->text(), QStringLiteral("完成:%1%").arg(percent));
    QCOMPARE(child<QProgressBar>(d, IDC_PROGRESS)->value(), percent);
}

void TestRunTestDlg::captureReachesThePlot()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    select(d, {QStringLiteral("电机位置"), QStringLiteral("速度指令")});
    startButton(d)->click();
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(d, IDC_PROGRESS_TEXT)->text(), QStringLiteral("完成:100%"),
                              60000);
    QVERIFY(waitFinished(d));
    QCoreApplication::processEvents();
    QCOMPARE(startButton(d)->text(), QStringLiteral("停止"));
    const auto p = points(d);
    QCOMPARE(int(p[0].size()), 4096);
    int moving = 0;
    for (int k = 0; k < 4096; ++k) {
        QCOMPARE(p[0][k].y, float(std::int32_t(driveWord(0, 4096, k))));
        float speed;
        const std::uint32_t w = driveWord(1, 4096, k);
        std::memcpy(&speed, &w, sizeof speed);
        QCOMPARE(p[1][k].y, speed);
        moving += speed != 0.0f;
    }
    QVERIFY2(moving > 100, "the drive recorded no move");
}

void TestRunTestDlg::knownWordsDecodeByClass()
{
    // The drive counts up to one sample short; meanwhile its memory gets
    // known words, then the count completes.
    QVERIFY(startDrive({}, 4095));
    CRunTestDlg *d = open();
    select(d, {kNone, QStringLiteral("跟随误差"), kNone, QStringLiteral("A电流")});
    startButton(d)->click();
    QVERIFY(counted(d, 4095));
    // The recording is the first half of the progress.
    QTRY_COMPARE(child<QLabel>(d, IDC_PROGRESS_TEXT)->text(), QStringLiteral("完成:49%"));
    fillMemory(0, 4096, integerWord);
    fillMemory(1, 4096, floatWord);
    releaseStall();
    QVERIFY(waitFinished(d));
    QTRY_VERIFY(points(d)[1][4095].y != 0.0f);
    const auto p = points(d);
    for (int k = 0; k < 4096; ++k) {
        QCOMPARE(p[1][k].y, float((k - 1000) * 65537));
        QCOMPARE(p[3][k].y, float(k) * 0.5f - 100.0f);
        QCOMPARE(p[0][k].y, -1.0f); // no signal: no storage, nothing copied
    }
    QCOMPARE(p[1][0].y, -65537000.0f);
}

void TestRunTestDlg::lostBlockLeavesAGap_data()
{
    QTest::addColumn<int>("block"); // of the only channel, 20 samples each
    QTest::addColumn<bool>("always");
    QTest::addColumn<QString>("missing"); // the box's line of missing time (us at 100 us)
    QTest::newRow("block 10 lost once: read again, whole") << 10 << false << QString();
    QTest::newRow("block 10 lost always: a gap") << 10 << true << QStringLiteral("CH1 20000~21900us");
    QTest::newRow("block 3 lost always") << 3 << true << QStringLiteral("CH1 6000~7900us");
    QTest::newRow("last block lost always") << 409 << true << QStringLiteral("CH1 818000~819100us");
}

// The n-th block of a capture loses its reply. Once: it is read again and
// the capture is whole, no box. Always: the read-back goes on without
// waiting, the block's samples are a gap in the plot and empty in the wave
// file (never 0), and one box at the end says which stretch is missing and
// why; the motor keeps its move and the button 停止.
void TestRunTestDlg::lostBlockLeavesAGap()
{
    QFETCH(int, block);
    QFETCH(bool, always);
    QFETCH(QString, missing);
    const int first = 20 * block, last = std::min(first + 20, 8192); // the block's samples
    drivesim::FaultOptions faults;
    drivesim::NamedFault lost;
    lost.reg = 10000 + 2 * first;
    lost.access = drivesim::NamedFault::Access::Read;
    lost.nth = always ? 0 : 1;
    faults.named.push_back(lost);
    QVERIFY(startDrive(faults, 8191));
    CRunTestDlg *d = open();
    select(d, {QStringLiteral("电机位置")});
    if (always)
        m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    startButton(d)->click();
    QVERIFY(counted(d, 8191)); // recorded, and counted one short
    fillMemory(0, 8192, integerWord);
    releaseStall();
    QVERIFY(waitFinished(d));
    QCoreApplication::processEvents();
    QTRY_VERIFY(!std::isnan(points(d)[0][first == 0 ? 8191 : 0].y));
    auto *label = child<QLabel>(d, IDC_PROGRESS_TEXT);
    QCOMPARE(blockReads(), 411); // every block, the lost one twice
    QCOMPARE(startButton(d)->text(), QStringLiteral("停止"));
    QCOMPARE(m_fx.sim().registerValue(53), std::uint16_t(2));
    const auto p = points(d);
    if (!always) {
        QCOMPARE(label->text(), QStringLiteral("完成:100%"));
        QCOMPARE(m_fx.app().dialogs.boxes().size(), 0);
        for (int k = 0; k < 8192; ++k)
            QCOMPARE(p[0][k].y, float(std::int32_t(integerWord(k))));
        return;
    }
    QCOMPARE(label->text(), QStringLiteral("完成:100%(不完整)"));
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 1);
    QCOMPARE(m_fx.app().dialogs.boxes().at(0).text,
             kReadFailed + QStringLiteral("\n1块未读到(共410块)。\n缺失时段:") + missing
                 + QStringLiteral("\n最后一次原因:驱动器无应答"));
    QCOMPARE(m_fx.app().dialogs.boxes().at(0).caption, kAppTitle);
    for (int k = 0; k < 8192; ++k) {
        if (k >= first && k < last)
            QVERIFY2(std::isnan(p[0][k].y), qPrintable(QString::number(k)));
        else
            QCOMPARE(p[0][k].y, float(std::int32_t(integerWord(k))));
    }

    // The wave file leaves the missing samples empty.
    m_fx.app().dialogs.onFileDialog = [this](const FileDialogRequest &) {
        return m_dir.filePath(QStringLiteral("gap.csv"));
    };
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    child<QPushButton>(d, IDC_SAVE)->click();
    QFile f(m_dir.filePath(QStringLiteral("gap.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    const int before = first > 0 ? first - 1 : last; // a delivered sample beside the gap
    QCOMPARE(lines.at(9 + before).trimmed(),
             QByteArray::number(before * 100) + ',' + QByteArray::number(float((before - 1000) * 65537), 'f', 6) +
                 ",0.000000,0.000000,0.000000,");
    for (int k = first; k < last; ++k)
        QVERIFY2(lines.at(9 + k).startsWith(QByteArray::number(k * 100) + ",,"), lines.at(9 + k).constData());

    // Read back into a new window, the gap stays a gap (never 0), and the
    // cursor figures across it are those of the capture itself: the 21
    // samples around the 20 missing ones.
    CRunTestDlg *other = open();
    child<QPushButton>(other, IDC_LOAD)->click();
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 2); // the read-back's box and 保存波形完成!
    const auto loaded = points(other);
    QCOMPARE(int(loaded[0].size()), 8192);
    for (int k = 0; k < 8192; ++k) {
        if (k >= first && k < last)
            QVERIFY2(std::isnan(loaded[0][k].y), qPrintable(QString::number(k)));
        else
            QCOMPARE(loaded[0][k].y, p[0][k].y);
    }
    if (first < 10 || last + 10 >= 8192)
        return;
    for (Plotix *shown : {plot(d), plot(other)}) {
        shown->SetCursorPosition(0, first - 10);
        shown->SetCursorPosition(1, last + 10);
    }
    const PlotixFigures captured = plot(d)->GetCursorFigures(1), back = plot(other)->GetCursorFigures(1);
    QCOMPARE(back.count, 21);
    QCOMPARE(captured.count, 21);
    QCOMPARE(back.min, p[0][first - 10].y);
    QCOMPARE(back.max, p[0][last + 10].y);
    QVERIFY(back.max < 0); // the samples there are all below 0: a zero would show as the maximum
    QCOMPARE(back.mean, captured.mean);
    QCOMPARE(back.rms, captured.rms);
}

void TestRunTestDlg::stopWhileReadingPlotsNothing()
{
    drivesim::FaultOptions slow;
    slow.extraDelayMs = 4;
    QVERIFY(startDrive(slow));
    CRunTestDlg *d = open();
    select(d, {QStringLiteral("电机位置")});
    startButton(d)->click();
    QTRY_VERIFY_WITH_TIMEOUT(blockReads() >= 5, 30000);
    m_fx.sim().clearRequests();
    startButton(d)->click();
    QCOMPARE(startButton(d)->text(), QStringLiteral("起动"));
    QVERIFY(waitFinished(d));
    QTest::qWait(100);
    QVERIFY(!d->captureWorker()->completed());
    QVERIFY(blockReads() <= 1); // at most the one under way at the stop
    const std::vector<Write> w = writes();
    QVERIFY(std::find(w.begin(), w.end(), Write{6, 53, 0}) != w.end());
    const auto p = points(d);
    for (const tagMyPoint &pt : p[0])
        QCOMPARE(pt.y, 0.0f); // the curves stay as set up at the start
}

void TestRunTestDlg::stopAfterDoneStopsTheMotor()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    select(d, {QStringLiteral("电机位置"), kNone, kNone, QStringLiteral("当前转矩")});
    startButton(d)->click();
    QVERIFY(waitFinished(d));
    QVERIFY(d->captureWorker()->completed());
    QCOMPARE(startButton(d)->text(), QStringLiteral("停止"));
    m_fx.sim().clearRequests();
    startButton(d)->click();
    QCOMPARE(writes(), (std::vector<Write>{{6, 53, 0}}));
    QCOMPARE(startButton(d)->text(), QStringLiteral("起动"));
}

void TestRunTestDlg::closeAtEveryPhase_data()
{
    QTest::addColumn<bool>("reading"); // else: waiting for the drive's count
    QTest::newRow("waiting") << false;
    QTest::newRow("reading") << true;
}

void TestRunTestDlg::closeAtEveryPhase()
{
    QFETCH(bool, reading);
    drivesim::FaultOptions slow;
    slow.extraDelayMs = 4;
    QVERIFY(startDrive(slow, reading ? -1 : 0));
    QPointer<CRunTestDlg> d = open();
    select(d, {QStringLiteral("电机位置"), QStringLiteral("A电流")});
    startButton(d)->click();
    if (reading)
        QTRY_VERIFY_WITH_TIMEOUT(blockReads() >= 3, 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 2, 30000);
    m_fx.sim().clearRequests();
    d->subWindow()->close();
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 30000);
    const std::vector<Write> w = writes();
    QVERIFY(std::find(w.begin(), w.end(), Write{6, 53, 0}) != w.end());
    // Nothing reads the drive any more.
    const std::size_t n = m_fx.requests().size();
    QTest::qWait(200);
    QCOMPARE(m_fx.requests().size(), n);
}

// The read-back never waits on a box: a block that is never delivered is
// told once the read-back is over. That box stays open while the window is
// closed behind it; the window goes only once it is answered.
void TestRunTestDlg::closeWhileTheCapturesBoxIsOpen()
{
    drivesim::FaultOptions faults;
    drivesim::NamedFault lost;
    lost.reg = 10040;
    lost.access = drivesim::NamedFault::Access::Read;
    faults.named.push_back(lost);
    QVERIFY(startDrive(faults));
    QPointer<CRunTestDlg> d = open();
    select(d, {QStringLiteral("电机位置")});

    bool sawBox = false, keptWhileOpen = false;
    int readsAtBox = 0;
    DialogHooks hooks;
    hooks.messageBox = [&](const MessageBoxRequest &r) {
        sawBox = r.text.startsWith(kReadFailed);
        readsAtBox = blockReads();
        d->subWindow()->close();
        QTest::qWait(4 * AppFixture::closeDelayMs()); // the view tries to release it meanwhile
        keptWhileOpen = !d.isNull();
        return QMessageBox::Ok;
    };
    setDialogHooks(hooks);
    startButton(d)->click();
    QTRY_VERIFY_WITH_TIMEOUT(sawBox, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 30000);
    QVERIFY2(keptWhileOpen, "the window went while its box was open");
    QCOMPARE(readsAtBox, 411); // the whole read-back, the lost block twice, before the box
}

void TestRunTestDlg::quickRestartReadsOneCapture()
{
    drivesim::FaultOptions slow;
    slow.extraDelayMs = 2;
    QVERIFY(startDrive(slow));
    CRunTestDlg *d = open();
    select(d, {QStringLiteral("电机位置"), QStringLiteral("速度指令"), QStringLiteral("跟随误差")});
    startButton(d)->click();
    QTRY_VERIFY_WITH_TIMEOUT(blockReads() >= 5, 30000);
    startButton(d)->click(); // stop
    m_fx.sim().clearRequests();
    startButton(d)->click(); // and at once start again
    QVERIFY(waitFinished(d));
    QVERIFY(d->captureWorker()->completed());
    // One read-back, in order, block after block: no second worker in between.
    std::vector<int> reads;
    for (const auto &r : m_fx.requests())
        if (r.function == 3 && r.address >= 10000)
            reads.push_back(r.address);
    QCOMPARE(int(reads.size()), 309);
    for (int i = 0; i < 309; ++i)
        QCOMPARE(reads[i], 10000 + 40 * (i % 103) + 2 * 2048 * (i / 103));
}

void TestRunTestDlg::pointCountKeptWhenOthersChangeIt()
{
    QVERIFY(startDrive({}, 8000));
    CRunTestDlg *d = open();
    select(d, {QStringLiteral("电机位置")});
    startButton(d)->click();
    QVERIFY(counted(d, 8000));
    g_nScreenPoints = 1000; // as the wave monitor does when it opens
    fillMemory(0, 8192, integerWord);
    releaseStall();
    QVERIFY(waitFinished(d));
    QTRY_COMPARE(points(d)[0][8191].y, float(std::int32_t(integerWord(8191))));
    QCOMPARE(blockReads(), 410);
}

void TestRunTestDlg::timeOutSaysSoAndStops_data()
{
    QTest::addColumn<bool>("countAnswered");
    QTest::addColumn<QString>("text");
    QTest::newRow("the drive stops at 10 samples")
        << true << QStringLiteral("采集超时:驱动器在0.3秒内只采集了10个点(共需8192个)!");
    QTest::newRow("the count is never answered")
        << false << QStringLiteral("采集超时:0.3秒内读不到驱动器的采样点数(驱动器无应答)!");
}

// A waiting phase that never fills: one box says so with the count reached,
// the move is stopped and the button is back at 起动; nothing is read back.
void TestRunTestDlg::timeOutSaysSoAndStops()
{
    QFETCH(bool, countAnswered);
    QFETCH(QString, text);
    drivesim::FaultOptions faults;
    if (!countAnswered) {
        drivesim::NamedFault lost;
        lost.reg = 9808;
        lost.access = drivesim::NamedFault::Access::Read;
        faults.named.push_back(lost);
    }
    QVERIFY(startDrive(faults, 10));
    CRunTestDlg *d = open();
    d->setCaptureWaitLimit(300ms);
    select(d, {QStringLiteral("电机位置")});
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    startButton(d)->click();
    QVERIFY(waitFinished(d));
    QTRY_COMPARE(m_fx.app().dialogs.boxes().size(), 1);
    QCOMPARE(m_fx.app().dialogs.boxes().at(0).text, text);
    QCOMPARE(m_fx.app().dialogs.boxes().at(0).icon, QMessageBox::Warning);
    QVERIFY(!d->captureWorker()->running());
    QVERIFY(!d->captureWorker()->completed());
    QCOMPARE(blockReads(), 0);
    QCOMPARE(startButton(d)->text(), QStringLiteral("起动"));
    QCOMPARE(m_fx.sim().registerValue(53), std::uint16_t(0)); // the move was stopped
    QCOMPARE(child<QLabel>(d, IDC_PROGRESS_TEXT)->text(), QStringLiteral("完成:0%(不完整)"));
}

// A new start shows no progress until its worker has read the drive's count:
// while those reads fail, the last run's "完成:100%" would tell of a capture
// that is not there.
void TestRunTestDlg::newStartShowsNoProgressYet()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    d->setCaptureWaitLimit(300ms);
    select(d, {QStringLiteral("电机位置")});
    startButton(d)->click();
    QVERIFY(waitFinished(d));
    QVERIFY(d->captureWorker()->completed());
    QTRY_COMPARE(child<QLabel>(d, IDC_PROGRESS_TEXT)->text(), QStringLiteral("完成:100%"));
    startButton(d)->click(); // stop

    drivesim::FaultOptions faults;
    drivesim::NamedFault refused;
    refused.kind = drivesim::NamedFault::Kind::Exception;
    refused.reg = 9808;
    refused.access = drivesim::NamedFault::Access::Read;
    faults.named.push_back(refused);
    m_fx.sim().setFaults(faults);
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    startButton(d)->click();
    QVERIFY(waitFinished(d));
    QVERIFY(!d->captureWorker()->completed());
    QTRY_COMPARE(m_fx.app().dialogs.boxes().size(), 1); // the time-out
    QCOMPARE(child<QLabel>(d, IDC_PROGRESS_TEXT)->text(), QStringLiteral("完成:0%(不完整)"));
    QCOMPARE(child<QProgressBar>(d, IDC_PROGRESS)->value(), 0);
}

void TestRunTestDlg::startWithoutADriveIsRefused_data()
{
    QTest::addColumn<bool>("offline"); // else the port closed
    QTest::newRow("offline mode") << true;
    QTest::newRow("port closed") << false;
}

// Without a connected drive 起动 is refused with a box: nothing is written,
// no worker waits, the button stays 起动.
void TestRunTestDlg::startWithoutADriveIsRefused()
{
    QFETCH(bool, offline);
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    if (offline)
        m_fx.link()->SetCurrentUseMode(0);
    else
        m_fx.link()->CloseCom();
    m_fx.sim().clearRequests();
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    startButton(d)->click();
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 1);
    QCOMPARE(m_fx.app().dialogs.boxes().at(0).text,
             QStringLiteral("未连接驱动器(离线模式或串口未打开),试运行未起动!"));
    QCOMPARE(startButton(d)->text(), QStringLiteral("起动"));
    QVERIFY(!d->captureWorker());
    QTest::qWait(200);
    QVERIFY(m_fx.requests().empty());
}

// The drive hangs up in the middle of the read-back and a new one comes back
// behind the same path while the box is open; the link watch opens it
// again. The capture ends where the first drive went: its blocks are
// plotted, the rest are gaps, and nothing is read from the new drive, which
// would have given a flat trace of its empty memory.
void TestRunTestDlg::driveBackOnTheSamePathEndsTheCapture()
{
    drivesim::FaultOptions faults;
    drivesim::NamedFault hangUp;
    hangUp.kind = drivesim::NamedFault::Kind::HangUp;
    hangUp.reg = 10000 + 2 * 2048 + 40 * 30; // CH2's block 30, answered: 134 of 412 blocks
    hangUp.access = drivesim::NamedFault::Access::Read;
    hangUp.nth = 1;
    faults.named.push_back(hangUp);
    drivesim::Timing t;
    t.captureSpeed = 0;
    t.captureStallAt = 2047;
    QVERIFY(m_fx.startViaLink(faults, t));
    CRunTestDlg *d = open();
    child<QComboBox>(d, IDC_INTERVAL)->setCurrentIndex(4); // 500 us
    select(d, {QStringLiteral("跟随误差"), QStringLiteral("A电流"), QStringLiteral("速度指令"),
               QStringLiteral("位置指令")});
    startButton(d)->click();
    QVERIFY(counted(d, 2047));
    for (int c = 0; c < 4; ++c)
        fillMemory(c, 2048, c == 0 || c == 3 ? integerWord : floatWord);
    releaseStall();

    QString text;
    DialogHooks hooks;
    hooks.messageBox = [&](const MessageBoxRequest &r) {
        text = r.text;
        // The user restarts the drive before pressing 确定.
        if (!m_fx.replaceDrive(t))
            return QMessageBox::Ok;
        if (!QTest::qWaitFor([this] { return m_fx.link()->GetConnectStatus() != 0; }, 10000))
            qWarning("the link watch did not open the new drive");
        return QMessageBox::Ok;
    };
    setDialogHooks(hooks);
    QVERIFY(waitFinished(d));
    QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 10000);
    QCOMPARE(m_fx.link()->GetConnectStatus(), 1); // back, behind the same path
    QTest::qWait(500);
    for (const auto &r : m_fx.sim().requests())
        QVERIFY2(r.function != 3 || r.address < 9808,
                 qPrintable(QStringLiteral("read %1 from the new drive").arg(r.address)));
    QCOMPARE(text, kReadFailed
                       + QStringLiteral("\n通信连接已中断(串口断开、关闭或重新打开),读取到此结束:已读到134块(共412块),"
                                        "其余不再读取。\n缺失时段:CH2 310000~1023500us、CH3 0~1023500us、"
                                        "CH4 0~1023500us\n最后一次原因:串口已断开\n")
                       + QStringLiteral("通信中断，无法从本机停止电机！"));
    QCOMPARE(child<QLabel>(d, IDC_PROGRESS_TEXT)->text(), QStringLiteral("完成:66%(不完整)"));
    const auto p = points(d);
    for (int k = 0; k < 2048; ++k) {
        QCOMPARE(p[0][k].y, float(std::int32_t(integerWord(k))));
        if (k < 620)
            QCOMPARE(p[1][k].y, float(k) * 0.5f - 100.0f);
        else
            QVERIFY2(std::isnan(p[1][k].y), qPrintable(QString::number(k)));
        QVERIFY(std::isnan(p[2][k].y) && std::isnan(p[3][k].y));
    }
}

void TestRunTestDlg::channelColorMessage_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("taken");
    QTest::newRow("CH3") << 3 << true;
    QTest::newRow("CH1") << 1 << true;
    QTest::newRow("5") << 5 << false;
    QTest::newRow("0") << 0 << false;
}

void TestRunTestDlg::channelColorMessage()
{
    QFETCH(int, channel);
    QFETCH(bool, taken);
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    const COLORREF before[4] = {0x0000FF, 0x00FFFF, 0xFF8000, 0x0080FF};
    postMessage(d, WM_CHANNEL_COLOR, std::uintptr_t(channel), 0x123456);
    QTest::qWait(20);
    QCoreApplication::processEvents();
    for (int i = 0; i < 4; ++i) {
        const COLORREF want = taken && i == channel - 1 ? 0x123456 : before[i];
        QCOMPARE(child<CColorComboBox>(d, IDC_CH1_LIST + 2 * i)->textBackColor(), want);
    }
}

void TestRunTestDlg::waveFileRoundTrip()
{
    QVERIFY(startDrive({}, 2047));
    CRunTestDlg *d = open();
    select(d, {QStringLiteral("跟随误差"), QStringLiteral("A电流"), QStringLiteral("B电流")});
    child<QComboBox>(d, IDC_INTERVAL)->setCurrentIndex(4); // 500 us
    startButton(d)->click();
    QVERIFY(counted(d, 2047));
    fillMemory(0, 2048, integerWord);
    fillMemory(1, 2048, floatWord);
    fillMemory(2, 2048, floatWord);
    releaseStall();
    QVERIFY(waitFinished(d));
    QTRY_VERIFY(points(d)[2][2047].y != 0.0f);
    const QString path = m_dir.filePath(QStringLiteral("run.CSV"));
    m_fx.app().dialogs.onFileDialog = [&](const FileDialogRequest &r) {
        return r.title == QStringLiteral("另存") || r.title == QStringLiteral("读取波形") ? path
                                                                                       : QString();
    };
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    child<QPushButton>(d, IDC_SAVE)->click();
    QCOMPARE(m_fx.app().dialogs.boxes().last().text, QStringLiteral("保存波形完成!"));
    QCOMPARE(m_fx.app().dialogs.boxes().last().caption, QStringLiteral("保存波形"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 9 + 2048 + 1);
    QCOMPARE(lines[1], QByteArray("Interval(ms),500\r"));
    QCOMPARE(lines[2], QByteArray("FullScreanPoints,2048\r"));
    QVERIFY(lines[10].startsWith("500,")); // point 1, in microseconds

    // Loaded into a new window: the same curves, the interval in microseconds.
    const auto saved = points(d);
    g_nScreenPoints = 1000;
    CRunTestDlg *other = open();
    child<QPushButton>(other, IDC_LOAD)->click();
    QCOMPARE(g_nScreenPoints, std::uint16_t(2048));
    const auto loaded = points(other);
    QCOMPARE(int(loaded[0].size()), 2048);
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 2048; ++k)
            QCOMPARE(loaded[ch][k].y, saved[ch][k].y);
}

void TestRunTestDlg::zoomedRangeExport()
{
    QVERIFY(startDrive({}, 2047));
    CRunTestDlg *d = open();
    select(d, {QStringLiteral("跟随误差"), QStringLiteral("A电流"), QStringLiteral("B电流")});
    startButton(d)->click();
    QVERIFY(counted(d, 2047));
    fillMemory(0, 2048, integerWord);
    fillMemory(1, 2048, floatWord);
    fillMemory(2, 2048, floatWord);
    releaseStall();
    QVERIFY(waitFinished(d));
    QTRY_VERIFY(points(d)[0][2047].y != 0.0f);
    // A zoom rectangle across the middle of the plot.
    Plotix *p = plot(d);
    const QPoint a(p->width() * 3 / 10, p->height() / 4), b(p->width() * 6 / 10, p->height() * 3 / 4);
    QTest::mousePress(p, Qt::LeftButton, Qt::NoModifier, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(p->mapToGlobal(b)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(p, &move);
    QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, b);
    const int first = p->ShownFirstPoint(), count = p->ShownPointCount();
    QVERIFY2(first > 0 && count > 10 && first + count < 2048, qPrintable(QStringLiteral("%1+%2").arg(first).arg(count)));

    const QString path = m_dir.filePath(QStringLiteral("zoomed.csv"));
    QStringList titles;
    m_fx.app().dialogs.onFileDialog = [&](const FileDialogRequest &r) {
        titles << r.title;
        return path;
    };
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, a, p->mapToGlobal(a));
    QCoreApplication::sendEvent(p, &menuEvent);
    QMenu *menu = p->findChild<QMenu *>();
    QVERIFY(menu);
    QAction *range = nullptr;
    for (QAction *act : menu->actions())
        if (act->text() == QStringLiteral("导出显示范围..."))
            range = act;
    QVERIFY(range);
    range->trigger();
    menu->close();
    QCOMPARE(titles, QStringList{QStringLiteral("导出显示范围")});
    QCOMPARE(m_fx.app().dialogs.boxes().last().text, QStringLiteral("保存波形完成!"));
    m_fx.app().dialogs.clearBoxes();
    wavefile::Content c;
    QString error;
    QVERIFY2(wavefile::load(path, c, &error), qPrintable(error));
    QCOMPARE(int(c.rows.size()), count);
    const auto saved = points(d);
    for (int k = 0; k < count; ++k) {
        QCOMPARE(c.rows[size_t(k)].time, std::int64_t(first + k) * c.interval);
        for (int ch = 0; ch < 3; ++ch)
            QCOMPARE(c.rows[size_t(k)].value[size_t(ch)], saved[size_t(ch)][size_t(first + k)].y);
    }
}

void TestRunTestDlg::waveFileWithUnknownSignal()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    const QString path = m_dir.filePath(QStringLiteral("unknown.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Time,2026-1-2 3:4:5\r\nInterval(ms),200\r\nFullScreanPoints,3\r\nRealPoints,3\r\n"
            "TypeCHN1,speed\r\nTypeCHN2,\xb5\xe7\xbb\xfa\xce\xbb\xd6\xc3\r\nTypeCHN3,\r\nTypeCHN4,\r\n"
            "Time(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4\r\n"
            "0,7.5,1.5,0,0,\r\n200,8.5,-2.25,0,0,\r\n400,9.5,3,0,0,\r\n");
    f.close();
    m_fx.app().dialogs.onFileDialog = [&](const FileDialogRequest &) { return path; };
    child<QPushButton>(d, IDC_LOAD)->click();
    const auto p = points(d);
    QCOMPARE(int(p[1].size()), 3);
    QCOMPARE(p[1][1].y, -2.25f); // "电机位置" (GBK): storage and values
    QCOMPARE(p[1][2].y, 3.0f);
    for (const tagMyPoint &pt : p[0])
        QCOMPARE(pt.y, -1.0f); // an unknown name: no storage, its values dropped
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 0);
}

// A wave file that cannot be written is told as the wave monitor tells it:
// which file, why, and that a file already there stays as it was; nothing
// is reported as saved.
void TestRunTestDlg::waveFileNotWrittenSaysWhy()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    const QString good = m_dir.filePath(QStringLiteral("three.csv"));
    QFile f(good);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Time,2026-1-2 3:4:5\r\nInterval(ms),200\r\nFullScreanPoints,3\r\nRealPoints,3\r\n"
            "TypeCHN1,\xb5\xe7\xbb\xfa\xce\xbb\xd6\xc3\r\nTypeCHN2,\r\nTypeCHN3,\r\nTypeCHN4,\r\n"
            "Time(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4\r\n0,1,0,0,0,\r\n200,2,0,0,0,\r\n400,3,0,0,0,\r\n");
    f.close();
    QFile plain(m_dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString bad = m_dir.filePath(QStringLiteral("plain/run.csv")); // its folder is a file
    m_fx.app().dialogs.onFileDialog = [&](const FileDialogRequest &r) {
        return r.title == QStringLiteral("读取波形") ? good : bad;
    };
    child<QPushButton>(d, IDC_LOAD)->click();
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 0);
    QCOMPARE(points(d)[0].size(), std::size_t(3));

    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    child<QPushButton>(d, IDC_SAVE)->click();
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 1);
    const auto box = m_fx.app().dialogs.boxes().at(0);
    QVERIFY2(box.text.startsWith(QStringLiteral("无法保存波形文件") + bad + QStringLiteral("：")), qPrintable(box.text));
    QVERIFY2(box.text.endsWith(QStringLiteral("\n原有的文件保持不变。")), qPrintable(box.text));
    QVERIFY2(box.text.size() > (QStringLiteral("无法保存波形文件：\n原有的文件保持不变。") + bad).size(),
             "the cause is named");
    QCOMPARE(box.caption, QStringLiteral("保存波形"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(!QFile::exists(bad));
}

// As the engineer tunes: the same move twice from the window, the speed gain
// raised on the gain page in between; the captured following error shrinks.
void TestRunTestDlg::higherSpeedGainCutsTheFollowingError()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    auto *gain = d->findChild<CGainPage *>();
    select(d, {QStringLiteral("跟随误差")});
    child<QLineEdit>(gain, gainpage::IDC_POS_FEEDFORWARD)->setText(QStringLiteral("100"));
    auto peakFor = [&](int speedGain) {
        child<QLineEdit>(gain, gainpage::IDC_SPEED_GAIN)->setText(QString::number(speedGain));
        startButton(d)->click();
        if (!waitFinished(d) || !d->captureWorker()->completed())
            return -1.0f;
        QCoreApplication::processEvents();
        startButton(d)->click(); // stop: the motor rests before the next run
        float peak = 0;
        const auto p = points(d);
        for (const tagMyPoint &pt : p[0])
            peak = std::max(peak, std::fabs(pt.y));
        return peak;
    };
    const float low = peakFor(40);
    const float high = peakFor(150);
    qInfo("peak following error: speed gain 40: %.0f, 150: %.0f", double(low), double(high));
    QVERIFY(low > 0 && high > 0);
    QVERIFY2(high < 0.8f * low, qPrintable(QStringLiteral("%1 -> %2").arg(low).arg(high)));
}

// The window keeps its interval in 16 bits: a file whose interval does not fit
// is refused with a message, and the plot keeps what it showed.
void TestRunTestDlg::waveFileIntervalBeyond16Bits()
{
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    const int before = plot(d)->GetPerScreanPoints();
    const QString path = m_dir.filePath(QStringLiteral("wide.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Time,2026-1-2 3:4:5\r\nInterval(ms),65536\r\nFullScreanPoints,3\r\nRealPoints,3\r\n"
            "TypeCHN1,\xb5\xe7\xbb\xfa\xce\xbb\xd6\xc3\r\nTypeCHN2,\r\nTypeCHN3,\r\nTypeCHN4,\r\n"
            "Time(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4\r\n0,1,0,0,0,\r\n");
    f.close();
    m_fx.app().dialogs.onFileDialog = [&](const FileDialogRequest &) { return path; };
    m_fx.app().dialogs.answerNext(QMessageBox::Ok);
    child<QPushButton>(d, IDC_LOAD)->click();
    QCOMPARE(m_fx.app().dialogs.boxes().size(), 1);
    QCOMPARE(m_fx.app().dialogs.boxes().at(0).text, QStringLiteral("非法采样间隔:65536"));
    QCOMPARE(int(plot(d)->GetPerScreanPoints()), before);
    QCOMPARE(g_nScreenPoints, std::uint16_t(1000));
}

void TestRunTestDlg::channelBoxShowsAndHides_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QColor>("color");
    QTest::newRow("CH1") << 0 << QColor(255, 0, 0);
    QTest::newRow("CH2") << 1 << QColor(255, 255, 0);
    QTest::newRow("CH3") << 2 << QColor(0, 128, 255);
    QTest::newRow("CH4") << 3 << QColor(255, 128, 0);
}

// Unticking a channel's box takes its trace off the plot at once; ticking it
// brings it back. Four curves come from a wave file, each in its colour.
void TestRunTestDlg::channelBoxShowsAndHides()
{
    QFETCH(int, channel);
    QFETCH(QColor, color);
    QVERIFY(startDrive());
    CRunTestDlg *d = open();
    const QString path = m_dir.filePath(QStringLiteral("four.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray text = QStringLiteral("Time,2026-1-2 3:4:5\r\nInterval(ms),100\r\nFullScreanPoints,400\r\n"
                                     "RealPoints,400\r\nTypeCHN1,电机位置\r\nTypeCHN2,速度指令\r\n"
                                     "TypeCHN3,A电流\r\nTypeCHN4,转矩指令\r\n"
                                     "Time(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4\r\n").toUtf8();
    for (int i = 0; i < 400; ++i)
        text += QByteArray::number(100 * i) + ',' + QByteArray::number(std::sin(i * 0.05) * 4) + ',' +
                QByteArray::number(std::cos(i * 0.07) * 4) + ',' + QByteArray::number(std::sin(i * 0.11) * 3) +
                ',' + QByteArray::number(std::cos(i * 0.13) * 2) + ",\r\n";
    f.write(text);
    f.close();
    m_fx.app().dialogs.onFileDialog = [&](const FileDialogRequest &) { return path; };
    child<QPushButton>(d, IDC_LOAD)->click();
    auto pixels = [&] {
        const QImage img = plot(d)->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += QColor(img.pixel(x, y)) == color;
        return n;
    };
    const int shown = pixels();
    QVERIFY2(shown > 300, qPrintable(QString::number(shown)));
    auto *box = child<QCheckBox>(d, IDC_CH1 + 2 * channel);
    box->click();
    QVERIFY(!box->isChecked());
    const int hidden = pixels();
    QVERIFY2(hidden < shown / 3, qPrintable(QStringLiteral("%1 -> %2").arg(shown).arg(hidden)));
    box->click();
    QCOMPARE(pixels(), shown);
}

QTEST_MAIN(TestRunTestDlg)
#include "tst_trial_runtestdlg.moc"
