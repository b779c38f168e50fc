// The wave monitor window in the started program, polling a simulated drive
// on a pseudo-terminal through the program's own link (real Modbus RTU
// frames), with its plot, its lists and its wave files in a temporary folder.
#include "AppFixture.h"

#include "ui/CColorComboBox.h"
#include "ui/DialogUnits.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "common/PostedMessage.h"
#include "linkport/CLinkport.h"
#include "plot/PlotixPrivate.h"
#include "sim/DriveSim.h"
#include "wave/CWaveDlg.h"
#include "wave/ChannelSignals.h"
#include "wave/ScreenPoints.h"
#include "wave/WaveDlgIds.h"
#include "wave/WaveFile.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QContextMenuEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <set>

// The plot's state, read as the plot's own tests read it.
class PlotixProbe {
public:
    static const PlotixState &st(Plotix &p) { return p.d->st; }
    static const PlotixLayout &layout(Plotix &p) { return p.d->layout; }
};

namespace {

using namespace wavedlg;

const QString kStart = QStringLiteral("开始采集");
const QString kStop = QStringLiteral("停止");
const QString kPollError = QStringLiteral("读取波形数据过程中出错!可能是数据丢失或通信出现故障!");

// The controls of one wave monitor, found by their ids.
struct Wave {
    CWaveDlg *dlg = nullptr;
    CColorComboBox *signal[4] = {};
    QCheckBox *show[4] = {};
    QComboBox *interval = nullptr;
    QPushButton *startStop = nullptr, *load = nullptr, *save = nullptr;
    Plotix *plot = nullptr;

    const PlotixState &st() const { return PlotixProbe::st(*plot); }
    void select(int ch, const QString &name) const
    {
        signal[ch]->setCurrentIndex(signal[ch]->findText(name, Qt::MatchExactly));
    }
    // Every record of a channel, or nothing for a channel without storage.
    std::vector<tagMyPoint> points(int ch) const
    {
        const unsigned short n = plot->GetPerScreanPoints();
        std::vector<tagMyPoint> out(n, tagMyPoint{-7, -7.0f});
        tagMyPoint *dst[4] = {};
        dst[ch] = out.data();
        plot->CopyListPoints(dst[0], dst[1], dst[2], dst[3], n);
        if (n > 0 && out[0].x == -7)
            out.clear();
        return out;
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class TestWaveDlg : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowAsOpened();
    void startAndStop_data();
    void startAndStop();
    void failedPollStopsAndLeavesStop_data();
    void failedPollStopsAndLeavesStop();
    void lostPollRepliesRetriedOnce_data();
    void lostPollRepliesRetriedOnce();
    void untickingHidesAtOnce_data();
    void untickingHidesAtOnce();
    void channelColour_data();
    void channelColour();
    void colourPickedInThePlotMenu();
    void liveCurvesFollowAMove();
    void closeBoxStopsThePoll();
    void hiddenWindowStopsItsPoll_data();
    void hiddenWindowStopsItsPoll();

    void saveWritesTheLayout_data();
    void saveWritesTheLayout();
    void saveRefusesBeforeWriting_data();
    void saveRefusesBeforeWriting();
    void emptyPlotIsNotSaved();
    void loadShowsTheFile_data();
    void loadShowsTheFile();
    void loadRefusesAndKeepsThePlot_data();
    void loadRefusesAndKeepsThePlot();
    void loadKeepsMissingSamplesMissing();
    void saveAndLoadRoundTrip();
    void saveWithoutChannel1KeepsThePoints();
    void zoomedRangeExportHoldsTheShownSamples();
    void loadWhileZoomedShowsTheOverview_data();
    void loadWhileZoomedShowsTheOverview();
    void startWhileZoomedShowsTheOverview_data();
    void startWhileZoomedShowsTheOverview();

private:
    void startProgram();
    bool connectSimulator();
    Wave openWave();
    void start(const Wave &w, const QString &interval);
    // Waits until the drive has had this many more requests.
    void pollUntil(int polls);
    void expectBox(const QString &text, const QString &caption,
                   QMessageBox::Icon icon = QMessageBox::NoIcon);
    // The next file dialog answers path (and records its request).
    void answerFileDialog(const QString &path);
    // Fills the plot as a poll would, with known values: start and stop at
    // interval 150 (no poll runs in between), then point 2 of each channel.
    void fillKnownValues(const Wave &w, bool ch2Selected = true);
    // Drags a zoom rectangle from a fifth to half way across the shown
    // window, as the user does; gives the zoom level reached.
    static int zoomIn(const Wave &w);
    // Chooses an enabled entry of the plot's context menu, as the user does.
    static bool chooseMenuEntry(const Wave &w, const QString &entry);

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<drivesim::DriveSim> m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;
    QList<FileDialogRequest> m_fileRequests;
};

void TestWaveDlg::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fileRequests.clear();
    startProgram();
}

void TestWaveDlg::cleanup()
{
    QStringList unexpected;
    if (m_app)
        unexpected = m_app->dialogs.reset();
    m_app.reset();
    m_sim.reset();
    m_dir.reset();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

void TestWaveDlg::startProgram()
{
    m_app = std::make_unique<AppFixture>();
    QVERIFY(m_app->started());
    m_app->mainFrame()->EnableDriveCommands();
}

bool TestWaveDlg::connectSimulator()
{
    m_sim = std::make_unique<drivesim::DriveSim>(1);
    std::string error;
    if (!m_sim->start(&error)) {
        qWarning("simulator: %s", error.c_str());
        return false;
    }
    // Through a name that goes with the drive: the program's link watch
    // looks for it again once its port is gone.
    const std::string name = m_dir->filePath(QStringLiteral("drive")).toStdString();
    if (!m_sim->addName(name, &error)) {
        qWarning("simulator: %s", error.c_str());
        return false;
    }
    CLinkport *link = m_app->frame()->m_pLinkport;
    link->SetReceiveTimeOut(200);
    link->ConfigCom(name.c_str(), "115200", "8", "NONe", "1");
    if (!link->OpenCom())
        return false;
    link->SetCurrentUseMode(1);
    g_nDeviceNo = 1;
    return true;
}

Wave TestWaveDlg::openWave()
{
    m_app->command(res::ID_WAVE_MONITOR)->trigger();
    Wave w;
    for (CWaveDlg *d : m_app->view()->findChildren<CWaveDlg *>())
        if (!w.dlg || d->handle() > w.dlg->handle())
            w.dlg = d; // the newest
    if (!w.dlg)
        return w;
    for (int ch = 0; ch < 4; ++ch) {
        w.signal[ch] = w.dlg->findChild<CColorComboBox *>(idName(kSignalIds[ch]));
        w.show[ch] = w.dlg->findChild<QCheckBox *>(idName(kShowIds[ch]));
    }
    w.interval = w.dlg->findChild<QComboBox *>(idName(IDC_INTERVAL));
    w.startStop = w.dlg->findChild<QPushButton *>(idName(IDC_STARTSTOP));
    w.load = w.dlg->findChild<QPushButton *>(idName(IDC_LOAD));
    w.save = w.dlg->findChild<QPushButton *>(idName(IDC_SAVE));
    w.plot = w.dlg->findChild<Plotix *>(idName(IDC_PLOT));
    return w;
}

void TestWaveDlg::start(const Wave &w, const QString &interval)
{
    w.interval->setCurrentIndex(w.interval->findText(interval));
    QCOMPARE(w.startStop->text(), kStart);
    w.startStop->click();
    QCOMPARE(w.startStop->text(), kStop);
}

void TestWaveDlg::pollUntil(int polls)
{
    const std::uint64_t before = m_sim->requestCount();
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->requestCount() >= before + std::uint64_t(polls), 20000);
}

void TestWaveDlg::expectBox(const QString &text, const QString &caption, QMessageBox::Icon icon)
{
    const auto &boxes = m_app->dialogs.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, text);
    QCOMPARE(boxes[0].caption, caption);
    QCOMPARE(boxes[0].icon, icon);
    m_app->dialogs.clearBoxes();
}

void TestWaveDlg::answerFileDialog(const QString &path)
{
    m_app->dialogs.onFileDialog = [this, path](const FileDialogRequest &r) {
        m_fileRequests << r;
        return path;
    };
}

void TestWaveDlg::fillKnownValues(const Wave &w, bool ch2Selected)
{
    w.select(0, QStringLiteral("电机位置"));
    w.select(1, QStringLiteral("瞬时转速"));
    if (!ch2Selected)
        w.signal[1]->setCurrentIndex(-1);
    w.select(2, QStringLiteral("A电流"));
    w.select(3, QStringLiteral("跟随误差"));
    start(w, QStringLiteral("150"));
    w.startStop->click();
    QCOMPARE(w.startStop->text(), kStart);
    w.plot->AddValueToArraryCHN1(2, 1.5f);
    w.plot->AddValueToArraryCHN3(2, -2.25f);
}

int TestWaveDlg::zoomIn(const Wave &w)
{
    const PlotRect r = w.st().m_rcPlot;
    const QPoint a(r.left + r.width() / 5, r.top + 10), b(r.left + r.width() / 2, r.bottom - 10);
    QTest::mousePress(w.plot, Qt::LeftButton, Qt::NoModifier, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(w.plot->mapToGlobal(b)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.plot, &move);
    QTest::mouseRelease(w.plot, Qt::LeftButton, Qt::NoModifier, b);
    return w.st().m_nZoom;
}

bool TestWaveDlg::chooseMenuEntry(const Wave &w, const QString &entry)
{
    const QPoint at(50, 50);
    QContextMenuEvent open(QContextMenuEvent::Mouse, at, w.plot->mapToGlobal(at));
    QCoreApplication::sendEvent(w.plot, &open);
    const auto menus = w.plot->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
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

void TestWaveDlg::windowAsOpened()
{
    g_nScreenPoints = 500; // as a trial run may leave it
    const Wave w = openWave();
    QVERIFY(w.dlg && w.interval && w.startStop && w.load && w.save && w.plot);
    QCOMPARE(g_nScreenPoints, std::uint16_t(1000));
    QCOMPARE(w.dlg->windowTitle(), QStringLiteral("波形显示"));
    QCOMPARE(w.dlg->objectName(), idName(IDD_WAVE));
    QCOMPARE(w.dlg->subWindow()->pos(), QPoint(20, 100));
    QCOMPARE(w.load->text(), QStringLiteral(" 读取"));
    QCOMPARE(w.save->text(), QStringLiteral("另存"));
    QCOMPARE(w.startStop->text(), kStart);
    QCOMPARE(w.plot->geometry(),
             dlgunits::toPixels(w.dlg->font(), QRect(2, 27, 610, 277)));

    // The lists in the platform's order for Chinese; the initial positions
    // 1, 3, 0, 5 pick these names.
    const QStringList sorted = channelsignals::sortedNames();
    const QString initial[4] = {QStringLiteral("当前转矩"), QStringLiteral("电机位置"),
                                QStringLiteral("<==不选==>"), QStringLiteral("瞬时转速")};
    const COLORREF colours[4] = {colorref::rgb(255, 0, 0), colorref::rgb(255, 255, 0),
                                 colorref::rgb(0, 128, 255), colorref::rgb(255, 128, 0)};
    for (int ch = 0; ch < 4; ++ch) {
        QVERIFY(w.signal[ch] && w.show[ch]);
        QStringList items;
        for (int i = 0; i < w.signal[ch]->count(); ++i)
            items << w.signal[ch]->itemText(i);
        QCOMPARE(items, sorted);
        QCOMPARE(w.signal[ch]->currentText(), initial[ch]);
        QCOMPARE(w.show[ch]->text(), QStringLiteral("CH%1").arg(ch + 1));
        QVERIFY(w.show[ch]->isChecked());
        QCOMPARE(w.signal[ch]->textBackColor(), colours[ch]);
        // White on red and blue, black on yellow and orange.
        QCOMPARE(w.signal[ch]->textColor(), ch % 2 == 0 ? colorref::rgb(255, 255, 255) : COLORREF(0));
    }
    QCOMPARE(w.interval->count(), 12);
    QCOMPARE(w.interval->currentText(), QStringLiteral("150"));

    const PlotixState &st = w.st();
    QCOMPARE(st.m_strXUnits, QStringLiteral("时间(ms)"));
    QCOMPARE(st.m_strCaption[0], QStringLiteral("电流(A)"));
    QCOMPARE(st.m_fXMax[0], 1000.0f);
    QCOMPARE(st.m_fRealEnd[0], 1000.0f);
    QCOMPARE(st.m_rcScreen.width(), w.plot->width());
}

void TestWaveDlg::startAndStop_data()
{
    QTest::addColumn<QString>("interval");
    QTest::newRow("100 ms") << QStringLiteral("100");
    QTest::newRow("150 ms") << QStringLiteral("150");
    QTest::newRow("1000 ms") << QStringLiteral("1000");
}

void TestWaveDlg::startAndStop()
{
    QFETCH(QString, interval);
    QVERIFY(connectSimulator());
    const Wave w = openWave();
    w.show[3]->setChecked(false);
    start(w, interval);
    QVERIFY(w.dlg->isPolling());

    // The channels get the selected signals' types and storage; the time
    // axis spans 1000 points of the interval.
    const PlotixState &st = w.st();
    const int ms = interval.toInt();
    QCOMPARE(st.m_nPoints, std::uint16_t(1000));
    QCOMPARE(st.m_fRealEnd[0], float(1000 * ms));
    QCOMPARE(st.m_fPointScale, float(ms));
    const QString names[4] = {QStringLiteral("当前转矩"), QStringLiteral("电机位置"),
                              QStringLiteral("<==不选==>"), QStringLiteral("瞬时转速")};
    const int shown[4] = {1, 1, 1, 0};
    for (int ch = 0; ch < 4; ++ch) {
        QCOMPARE(st.m_nChannelType[ch], channelsignals::typeCode(names[ch]));
        QCOMPARE(bool(st.m_pPoints[ch]), ch != 2);
        QCOMPARE(st.m_strCaption[ch], names[ch]);
        QCOMPARE(st.m_bDisplay[ch], shown[ch]);
        QCOMPARE(st.m_fYMin[ch][0], -5.0f);
        QCOMPARE(st.m_fYMax[ch][0], 5.0f);
    }
    pollUntil(2);
    // The time labels step by a tenth of the time axis.
    QCOMPARE(PlotixProbe::layout(*w.plot).timeLabels.size(), size_t(11));
    for (int k = 0; k <= 10; ++k)
        QCOMPARE(PlotixProbe::layout(*w.plot).timeLabels[size_t(k)].text, QString::number(k * 100 * ms));

    w.startStop->click();
    QCOMPARE(w.startStop->text(), kStart);
    QVERIFY(!w.dlg->isPolling());
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

void TestWaveDlg::failedPollStopsAndLeavesStop_data()
{
    // 0: offline link, 1: lost replies, 2: exception replies, 3: the port went away
    QTest::addColumn<int>("fault");
    QTest::newRow("offline link") << 0;
    QTest::newRow("replies lost") << 1;
    QTest::newRow("exception reply") << 2;
    QTest::newRow("port gone") << 3;
}

void TestWaveDlg::failedPollStopsAndLeavesStop()
{
    QFETCH(int, fault);
    QVERIFY(connectSimulator());
    if (fault == 0) {
        m_app->frame()->m_pLinkport->SetCurrentUseMode(0);
    } else if (fault == 3) {
        m_sim->stop(); // hangs the pty up
    } else {
        drivesim::NamedFault f;
        f.kind = fault == 1 ? drivesim::NamedFault::Kind::LoseReply
                            : drivesim::NamedFault::Kind::Exception;
        f.reg = 140;
        f.access = drivesim::NamedFault::Access::Read;
        drivesim::FaultOptions faults;
        faults.named.push_back(f);
        m_sim->setFaults(faults);
    }
    const Wave w = openWave();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    start(w, QStringLiteral("100"));
    QTRY_COMPARE_WITH_TIMEOUT(m_app->dialogs.boxes().size(), 1, 20000);
    expectBox(kPollError, QStringLiteral("通信故障"), QMessageBox::Warning);
    QVERIFY(!w.dlg->isPolling());
    QCOMPARE(w.startStop->text(), kStop);

    // The next press only gives the button its text back.
    w.startStop->click();
    QCOMPARE(w.startStop->text(), kStart);
    QVERIFY(!w.dlg->isPolling());
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

void TestWaveDlg::lostPollRepliesRetriedOnce_data()
{
    // Which reads of the monitor block (counted from the start, a poll's
    // repeat included) lose their reply.
    QTest::addColumn<QList<int>>("lost");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<int>("reads"); // reads of 140 the drive received when it stopped
    QTest::newRow("one lost: read again, goes on") << QList<int>{3} << false << 0;
    QTest::newRow("two lost, apart: goes on") << QList<int>{3, 6} << false << 0;
    QTest::newRow("two in a row: stops") << QList<int>{3, 4} << true << 4;
    QTest::newRow("five in a row: stops at the second") << QList<int>{2, 3, 4, 5, 6} << true << 3;
}

// A poll whose reply is lost is sent once more; a poll that fails twice
// stops the monitor with one box, and nothing more is read.
void TestWaveDlg::lostPollRepliesRetriedOnce()
{
    QFETCH(QList<int>, lost);
    QFETCH(bool, stops);
    QFETCH(int, reads);
    QVERIFY(connectSimulator());
    // The motor makes its trial move first and then stands somewhere else
    // than at 0, so the monitor shows a position only the drive can give.
    auto position = [this] {
        return std::int32_t(std::uint32_t(m_sim->registerValue(142)) << 16 | m_sim->registerValue(141));
    };
    QCOMPARE(m_app->frame()->m_pLinkport->WriteValue(1, 53, 2), std::int16_t(2));
    QTRY_VERIFY_WITH_TIMEOUT(position() > 1000 && m_sim->registerValue(140) == 0, 20000);
    drivesim::FaultOptions faults;
    for (int nth : lost) {
        drivesim::NamedFault f;
        f.reg = 140;
        f.access = drivesim::NamedFault::Access::Read;
        f.nth = std::uint64_t(nth);
        faults.named.push_back(f);
    }
    m_sim->setFaults(faults);
    const Wave w = openWave();
    w.select(0, QStringLiteral("电机位置"));
    auto blockReads = [this] {
        int n = 0;
        for (const auto &r : m_sim->requests())
            n += r.function == 3 && r.address == 140;
        return n;
    };
    m_sim->clearRequests();
    if (stops)
        m_app->dialogs.answerNext(QMessageBox::Ok);
    start(w, QStringLiteral("100"));
    if (stops) {
        QTRY_COMPARE_WITH_TIMEOUT(m_app->dialogs.boxes().size(), 1, 20000);
        expectBox(kPollError, QStringLiteral("通信故障"), QMessageBox::Warning);
        QVERIFY(!w.dlg->isPolling());
        QCOMPARE(w.startStop->text(), kStop);
        QTest::qWait(300);
        QCOMPARE(blockReads(), reads);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(blockReads() >= lost.last() + 4, 20000);
    QVERIFY(w.dlg->isPolling());
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    // The drive's value (slot 2: 141 low, 142 high), also on the curve.
    QCOMPARE(w.dlg->monitor()[1], float(position()));
    QCOMPARE(w.points(0)[0].y, float(position()));
    w.startStop->click();
    QCOMPARE(w.startStop->text(), kStart);
}

void TestWaveDlg::untickingHidesAtOnce_data()
{
    QTest::addColumn<bool>("polling");
    QTest::newRow("idle") << false;
    QTest::newRow("while polling") << true;
}

void TestWaveDlg::untickingHidesAtOnce()
{
    QFETCH(bool, polling);
    QVERIFY(connectSimulator());
    const Wave w = openWave();
    // Channel 2 (yellow) shows the motor position of the drive at rest: a
    // flat trace at 0.
    start(w, QStringLiteral("100"));
    pollUntil(3);
    QTRY_VERIFY_WITH_TIMEOUT(w.points(1).size() == 1000, 5000);
    if (!polling) {
        w.startStop->click();
        QVERIFY(!w.dlg->isPolling());
    }
    const QRgb yellow = qRgb(255, 255, 0);
    auto yellowPixels = [&w, yellow] {
        const QImage img = w.plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == (yellow & 0xFFFFFF);
        return n;
    };
    QVERIFY(yellowPixels() > 0);

    w.show[1]->click(); // untick CH2
    QVERIFY(!w.show[1]->isChecked());
    QCOMPARE(w.st().m_bDisplay[1], 0);
    QCOMPARE(yellowPixels(), 0);
    QCOMPARE(w.dlg->isPolling(), polling);

    w.show[1]->click();
    QCOMPARE(w.st().m_bDisplay[1], 1);
    QVERIFY(yellowPixels() > 0);
}

void TestWaveDlg::channelColour_data()
{
    QTest::addColumn<int>("channel");
    QTest::newRow("channel 3") << 3;
    QTest::newRow("channel 1") << 1;
    QTest::newRow("channel 0 is no channel") << 0;
    QTest::newRow("channel 5 is no channel") << 5;
}

void TestWaveDlg::channelColour()
{
    QFETCH(int, channel);
    const Wave w = openWave();
    COLORREF before[4];
    for (int ch = 0; ch < 4; ++ch)
        before[ch] = w.signal[ch]->textBackColor();
    const COLORREF green = colorref::rgb(0, 200, 40);
    // What the plot posts when a colour is picked in its menu.
    postMessage(w.dlg, WM_CHANNEL_COLOR, std::uintptr_t(channel), std::intptr_t(green));
    QCoreApplication::sendPostedEvents(w.dlg, CPostedMessage::kType);
    for (int ch = 0; ch < 4; ++ch)
        QCOMPARE(w.signal[ch]->textBackColor(), ch + 1 == channel ? green : before[ch]);
}

// The whole way: the plot's context menu, the colour dialog, the plot's
// notice to its dialog, the channel's list.
void TestWaveDlg::colourPickedInThePlotMenu()
{
    const Wave w = openWave();
    const QColor picked(10, 200, 40);
    int asked = 0;
    m_app->dialogs.onColorDialog = [&asked, picked](const ColorDialogRequest &) {
        ++asked;
        return picked;
    };
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(50, 50),
                                w.plot->mapToGlobal(QPoint(50, 50)));
    QCoreApplication::sendEvent(w.plot, &menuEvent);
    QMenu *menu = w.plot->findChild<QMenu *>();
    QVERIFY(menu);
    QAction *ch3 = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("Color CHN3"))
            ch3 = a;
    QVERIFY(ch3);
    ch3->trigger();
    menu->close();
    QCOMPARE(asked, 1);
    QTRY_COMPARE_WITH_TIMEOUT(w.signal[2]->textBackColor(), colorref::fromQColor(picked), 5000);
    QCOMPARE(w.st().m_crChannel[2] & 0xFFFFFF, picked.rgb() & 0xFFFFFF);
    QCOMPARE(w.signal[1]->textBackColor(), colorref::rgb(255, 255, 0));
}

void TestWaveDlg::liveCurvesFollowAMove()
{
    QVERIFY(connectSimulator());
    const Wave w = openWave();
    w.select(0, QStringLiteral("电机位置"));
    w.select(1, QStringLiteral("瞬时转速"));
    w.select(2, QStringLiteral("A电流"));
    w.select(3, QStringLiteral("位置指令"));
    start(w, QStringLiteral("100"));
    // The trial move at 1000 rpm (the drive's default), 60 revolutions: some
    // 3.6 s, so several polls see it even where a poll takes long (a
    // sanitizer's build on a loaded machine).
    m_sim->setRegister(97, 60);
    QCOMPARE(m_app->frame()->m_pLinkport->WriteValue(1, 53, 2), std::int16_t(2));

    // The curves scroll: the newest value at index 0, older ones to the right.
    QTRY_VERIFY_WITH_TIMEOUT(w.points(1)[0].y > 500.0f, 20000); // speed, rpm
    QTRY_VERIFY_WITH_TIMEOUT(w.points(0)[0].y > 1000.0f, 20000); // position, counts
    pollUntil(3);
    const std::vector<tagMyPoint> pos = w.points(0);
    const std::vector<tagMyPoint> cmd = w.points(3);
    QCOMPARE(pos.size(), size_t(1000));
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(pos[size_t(i)].x, i);
    // While moving forward the position grows with every poll: newer is larger.
    std::set<float> distinct;
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(pos[size_t(i)].y >= pos[size_t(i + 1)].y, "newest first");
        distinct.insert(pos[size_t(i)].y);
    }
    QVERIFY(distinct.size() >= 2);
    // The newest point of each channel is the last poll's decode.
    QCOMPARE(pos[0].y, w.dlg->monitor()[1]);
    QCOMPARE(w.points(1)[0].y, w.dlg->monitor()[0]);
    QCOMPARE(w.points(2)[0].y, w.dlg->monitor()[5]);
    QCOMPARE(cmd[0].y, w.dlg->monitor()[2]);
    // The channel ranges follow the values.
    QVERIFY(w.st().m_fYMax[0][0] >= pos[0].y);
    QVERIFY(w.st().m_fYMax[1][0] > 500.0f);
    w.startStop->click();
    QVERIFY(!w.dlg->isPolling());
}

void TestWaveDlg::closeBoxStopsThePoll()
{
    QVERIFY(connectSimulator());
    const Wave w = openWave();
    start(w, QStringLiteral("100"));
    QPointer<CWaveDlg> dlg(w.dlg);
    QVERIFY(dlg->subWindow()->close());
    QVERIFY(!dlg || !dlg->isPolling());
    QTRY_VERIFY_WITH_TIMEOUT(dlg.isNull(), 10000);
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

void TestWaveDlg::hiddenWindowStopsItsPoll_data()
{
    QTest::addColumn<int>("way"); // 0 Escape, 2 its child window hidden
    QTest::addColumn<bool>("driveGoneWhileHidden");
    QTest::newRow("Escape") << 0 << false;
    QTest::newRow("child window hidden") << 2 << false;
    QTest::newRow("Escape, then the drive goes away") << 0 << true;
}

void TestWaveDlg::hiddenWindowStopsItsPoll()
{
    QFETCH(int, way);
    QFETCH(bool, driveGoneWhileHidden);
    QVERIFY(connectSimulator());
    const Wave w = openWave();
    start(w, QStringLiteral("100"));
    pollUntil(2);
    if (way == 2) {
        w.dlg->subWindow()->hide();
    } else {
        QTest::keyClick(w.interval->lineEdit(), Qt::Key_Escape);
    }
    QVERIFY(!w.dlg->isVisible());
    QVERIFY(!w.dlg->isPolling());
    QCOMPARE(w.startStop->text(), kStart);
    // Nothing reaches the drive any more, and a drive that goes away meanwhile
    // raises no box from the unseen window.
    const std::uint64_t requests = m_sim->requestCount();
    if (driveGoneWhileHidden)
        m_sim->stop();
    QTest::qWait(600);
    QCOMPARE(m_sim->requestCount(), requests);
    QVERIFY(m_app->dialogs.boxes().isEmpty());

    // Shown again, it says once why the curves stand still, and stays stopped.
    m_app->dialogs.answerNext(QMessageBox::Ok);
    w.dlg->subWindow()->show();
    w.dlg->show();
    QTRY_COMPARE(m_app->dialogs.boxes().size(), 1);
    expectBox(CWaveDlg::stoppedWhileHiddenText(), QStringLiteral("波形显示"),
              QMessageBox::Information);
    QVERIFY(!w.dlg->isPolling());
    QCOMPARE(w.startStop->text(), kStart);
    w.dlg->hide();
    w.dlg->show();
    QTest::qWait(50);
    QVERIFY(m_app->dialogs.boxes().isEmpty()); // said once

    if (driveGoneWhileHidden) {
        // A start now meets the missing drive in sight of the user.
        m_app->dialogs.answerNext(QMessageBox::Ok);
        start(w, QStringLiteral("100"));
        QTRY_COMPARE_WITH_TIMEOUT(m_app->dialogs.boxes().size(), 1, 20000);
        expectBox(kPollError, QStringLiteral("通信故障"), QMessageBox::Warning);
        return;
    }
    start(w, QStringLiteral("100"));
    pollUntil(2);
    w.startStop->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

void TestWaveDlg::saveWritesTheLayout_data()
{
    QTest::addColumn<bool>("ch2Selected");
    QTest::addColumn<QByteArray>("point2");
    QTest::newRow("every list selected") << true << QByteArray("300,1.500000,0.000000,-2.250000,0.000000,");
    // A list with no selected entry leaves its field empty.
    QTest::newRow("CH2 without selection") << false << QByteArray("300,1.500000,,-2.250000,0.000000,");
}

void TestWaveDlg::saveWritesTheLayout()
{
    QFETCH(bool, ch2Selected);
    QFETCH(QByteArray, point2);
    const Wave w = openWave();
    fillKnownValues(w, ch2Selected);
    const QString path = m_dir->filePath(QStringLiteral("run.csv"));
    answerFileDialog(path);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    w.save->click();
    expectBox(QStringLiteral("保存波形完成!"), QStringLiteral("保存波形"));
    QCOMPARE(m_fileRequests.size(), 1);
    QCOMPARE(m_fileRequests[0].mode, FileDialogRequest::Save);
    QCOMPARE(m_fileRequests[0].title, QStringLiteral("另存"));
    QCOMPARE(m_fileRequests[0].filter, QStringLiteral("Wave Files(*.csv);;All Files(*.*)"));
    QCOMPARE(m_fileRequests[0].defaultSuffix, QStringLiteral("csv"));

    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.endsWith("\r\n"));
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // after the last line end
    QCOMPARE(lines.size(), 1000 + 9);
    for (QByteArray &l : lines) {
        QVERIFY2(l.endsWith('\r'), "every line ends with CR LF");
        l.chop(1);
    }
    QVERIFY(QRegularExpression(QStringLiteral("^Time,\\d{4}-\\d{1,2}-\\d{1,2} \\d{1,2}:\\d{1,2}:\\d{1,2}$"))
                .match(QString::fromLatin1(lines[0]))
                .hasMatch());
    QCOMPARE(lines[1], QByteArray("Interval(ms),150"));
    QCOMPARE(lines[2], QByteArray("FullScreanPoints,1000"));
    QCOMPARE(lines[3], QByteArray("RealPoints,1000"));
    // The names in GBK: 电机位置, none, A电流, 跟随误差.
    QCOMPARE(lines[4], QByteArray("TypeCHN1,\xB5\xE7\xBB\xFA\xCE\xBB\xD6\xC3"));
    QCOMPARE(lines[5], ch2Selected ? QByteArray("TypeCHN2,\xCB\xB2\xCA\xB1\xD7\xAA\xCB\xD9")
                                   : QByteArray("TypeCHN2,"));
    QCOMPARE(lines[6], QByteArray("TypeCHN3,A\xB5\xE7\xC1\xF7"));
    QCOMPARE(lines[7], QByteArray("TypeCHN4,\xB8\xFA\xCB\xE6\xCE\xF3\xB2\xEE"));
    QCOMPARE(lines[8], QByteArray("Time(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4"));
    for (int i = 9; i < lines.size(); ++i)
        QCOMPARE(lines[i].count(','), 5);
    QCOMPARE(lines[9 + 2], point2);
    // Point 5 was never written: zeros, at its own time (5 x 150 ms), so a
    // read puts them back on point 5 and leaves point 0 alone.
    QCOMPARE(lines[9 + 5], ch2Selected ? QByteArray("750,0.000000,0.000000,0.000000,0.000000,")
                                       : QByteArray("750,0.000000,,0.000000,0.000000,"));
}

void TestWaveDlg::saveRefusesBeforeWriting_data()
{
    QTest::addColumn<QString>("name");         // chosen in the dialog, below the folder
    QTest::addColumn<QByteArray>("existing");  // what the file held before, null: no file
    QTest::addColumn<QString>("message");      // %1: the path
    QTest::addColumn<bool>("written");
    QTest::newRow("x.txt, new") << "x.txt" << QByteArray() << "非法文件扩展名:txt" << false;
    QTest::newRow("x.txt, existing") << "x.txt" << QByteArray("keep me\r\n") << "非法文件扩展名:txt"
                                     << false;
    QTest::newRow("no extension") << "run" << QByteArray() << "非法文件扩展名:" << false;
    QTest::newRow("X.CSV accepted") << "X.CSV" << QByteArray() << "保存波形完成!" << true;
    QTest::newRow("existing csv replaced") << "old.csv" << QByteArray("old\r\n") << "保存波形完成!"
                                           << true;
}

void TestWaveDlg::saveRefusesBeforeWriting()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, existing);
    QFETCH(QString, message);
    QFETCH(bool, written);
    const Wave w = openWave();
    fillKnownValues(w);
    const QString path = m_dir->filePath(name);
    if (!existing.isNull())
        QVERIFY(writeFile(path, existing));
    answerFileDialog(path);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    w.save->click();
    expectBox(message, written ? QStringLiteral("保存波形") : kAppTitle);
    if (written) {
        QVERIFY(readAll(path).contains("300,1.500000,0.000000,-2.250000,0.000000,\r\n"));
    } else if (existing.isNull()) {
        QVERIFY2(!QFile::exists(path), "a refused name creates nothing");
    } else {
        QCOMPARE(readAll(path), existing);
    }
    // Nothing else appears in the folder (no temporary file left behind).
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), written || !existing.isNull() ? 1 : 0);
}

void TestWaveDlg::emptyPlotIsNotSaved()
{
    const Wave w = openWave();
    w.plot->CreateDrawBuffer(0);
    const QString path = m_dir->filePath(QStringLiteral("empty.csv"));
    answerFileDialog(path);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    w.save->click();
    expectBox(QStringLiteral("采集列表为空，没有需保存的数据!"), QStringLiteral("保存波形"));
    QVERIFY(!QFile::exists(path));

    // A folder that cannot take the file: said so, nothing reported as saved.
    fillKnownValues(w);
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("plain")), "x"));
    const QString bad = m_dir->filePath(QStringLiteral("plain/run.csv"));
    answerFileDialog(bad);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    w.save->click();
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QVERIFY(m_app->dialogs.boxes()[0].text.startsWith(QStringLiteral("无法保存波形文件") + bad));
    QCOMPARE(m_app->dialogs.boxes()[0].icon, QMessageBox::Warning);
    m_app->dialogs.clearBoxes();
}

void TestWaveDlg::loadShowsTheFile_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QList<float>>("yMax");    // level-0 maximum of each channel after the load
    QTest::addColumn<QList<float>>("point2");  // y of point 2 of each channel (NaN: no storage)
    const float none = std::numeric_limits<float>::quiet_NaN();
    const QStringList names = {QStringLiteral("电机位置"), QStringLiteral("瞬时转速"),
                               QStringLiteral("A电流"), QStringLiteral("电机绝对位置")};
    QTest::newRow("GBK") << false << names
                         << QList<QByteArray>{"0,1,2,3,4,", "300,1.5,0,-2.25,0,", "450,83,9,40,251,"}
                         << QList<float>{100, 20, 50, 400} << QList<float>{1.5f, 0, -2.25f, 0};
    QTest::newRow("UTF-8") << true << names << QList<QByteArray>{"300,1.5,0,-2.25,0,"}
                           << QList<float>{5, 5, 5, 5} << QList<float>{1.5f, 0, -2.25f, 0};
    QTest::newRow("all zero keeps -5..5") << false << names
                                          << QList<QByteArray>{"0,0,0,0,0,", "150,0,0,0,0,"}
                                          << QList<float>{5, 5, 5, 5} << QList<float>{0, 0, 0, 0};
    // A name outside the signal list: type 0, no storage, its values dropped
    // (its range still follows them, as every add does).
    QTest::newRow("unknown name") << false
                                  << QStringList{QStringLiteral("电机位置"), QStringLiteral("转速"),
                                                 QStringLiteral("<==不选==>"), QStringLiteral("A电流")}
                                  << QList<QByteArray>{"300,1.5,7,8,9,"} << QList<float>{5, 10, 10, 20}
                                  << QList<float>{1.5f, none, none, 9};
    // Lines whose point lies outside the plot's points are dropped.
    QTest::newRow("times outside the points") << false << names
                                              << QList<QByteArray>{"-150,1,1,1,1,", "150000,2,2,2,2,",
                                                                   "300,3,3,3,3,"}
                                              << QList<float>{5, 5, 5, 5} << QList<float>{3, 3, 3, 3};
}

void TestWaveDlg::loadShowsTheFile()
{
    QFETCH(bool, utf8);
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QList<float>, yMax);
    QFETCH(QList<float>, point2);
    const Wave w = openWave();
    QByteArray file = "Time,2026-12-24 9:5:7\r\nInterval(ms),150\r\nFullScreanPoints,1000\r\nRealPoints,"
                      + QByteArray::number(lines.size()) + "\r\n";
    QStringEncoder gbk("GB18030");
    for (int ch = 0; ch < 4; ++ch)
        file += "TypeCHN" + QByteArray::number(ch + 1) + ","
                + (utf8 ? names[ch].toUtf8() : QByteArray(gbk.encode(names[ch]))) + "\r\n";
    file += "Time(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4\r\n";
    for (const QByteArray &l : lines)
        file += l + "\r\n";
    const QString path = m_dir->filePath(QStringLiteral("in.csv"));
    QVERIFY(writeFile(path, file));
    g_nScreenPoints = 77;
    answerFileDialog(path);
    w.load->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty()); // no message follows a load
    QCOMPARE(m_fileRequests.value(0).title, QStringLiteral("读取波形"));
    QCOMPARE(m_fileRequests.value(0).mode, FileDialogRequest::Open);

    QCOMPARE(g_nScreenPoints, std::uint16_t(1000));
    const PlotixState &st = w.st();
    QCOMPARE(st.m_nPoints, std::uint16_t(1000));
    QCOMPARE(st.m_fRealEnd[0], 150000.0f);
    QCOMPARE(st.m_strXUnits, QStringLiteral("时间(ms)"));
    for (int ch = 0; ch < 4; ++ch) {
        QCOMPARE(st.m_nChannelType[ch], channelsignals::typeCode(names[ch]));
        QCOMPARE(st.m_strCaption[ch], names[ch]);
        QCOMPARE(st.m_bDisplay[ch], 1);
        QCOMPARE(st.m_fYMax[ch][0], yMax[ch]);
        QCOMPARE(st.m_fYMin[ch][0], -yMax[ch]);
        const std::vector<tagMyPoint> pts = w.points(ch);
        if (std::isnan(point2[ch])) {
            QVERIFY2(pts.empty(), "no storage for a name outside the list");
        } else {
            QCOMPARE(pts.size(), size_t(1000));
            QCOMPARE(pts[2].x, 2);
            QCOMPARE(pts[2].y, point2[ch]);
            QCOMPARE(pts[999].y, 0.0f);
        }
    }
    // The window's own lists and boxes stay as they were.
    QCOMPARE(w.signal[0]->currentText(), QStringLiteral("当前转矩"));
}

void TestWaveDlg::loadRefusesAndKeepsThePlot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message"); // the start of the box's text
    QTest::addColumn<QString>("caption");
    const QByteArray header = "Time,2026-12-24 9:5:7\r\nInterval(ms),150\r\nFullScreanPoints,200\r\n"
                              "RealPoints,1\r\nTypeCHN1,A\xB5\xE7\xC1\xF7\r\nTypeCHN2,\r\n";
    QTest::newRow("interval 0") << "zero.csv"
                                << QByteArray(header).replace("Interval(ms),150", "Interval(ms),0")
                                       + "TypeCHN3,\r\nTypeCHN4,\r\nTime(ms)\r\n0,1,2,3,4,\r\n"
                                << "波形文件的采样间隔为0" << "读取波形";
    QTest::newRow("ends before its data lines") << "short.csv" << header << "波形文件不完整"
                                                << "读取波形";
    QTest::newRow("empty file") << "empty.csv" << QByteArray("") << "波形文件不完整" << "读取波形";
    QTest::newRow("x.txt") << "x.txt" << header << "非法文件扩展名:txt" << "Axtune";
    QTest::newRow("missing file") << "gone.csv" << QByteArray() << "无法打开文件" << "读取波形";
}

void TestWaveDlg::loadRefusesAndKeepsThePlot()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    const Wave w = openWave();
    fillKnownValues(w);
    const PlotixState &st = w.st();
    const std::vector<tagMyPoint> before = w.points(0);
    const QString path = m_dir->filePath(name);
    if (!file.isNull())
        QVERIFY(writeFile(path, file));
    answerFileDialog(path);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    w.load->click();
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QVERIFY2(m_app->dialogs.boxes()[0].text.startsWith(message),
             qPrintable(m_app->dialogs.boxes()[0].text));
    QCOMPARE(m_app->dialogs.boxes()[0].caption, caption);
    m_app->dialogs.clearBoxes();

    QCOMPARE(g_nScreenPoints, std::uint16_t(1000));
    QCOMPARE(st.m_nPoints, std::uint16_t(1000));
    QCOMPARE(st.m_nChannelType[0], channelsignals::typeCode(QStringLiteral("电机位置")));
    QCOMPARE(st.m_strCaption[0], QStringLiteral("电机位置"));
    QCOMPARE(st.m_fRealEnd[0], 150000.0f);
    const std::vector<tagMyPoint> after = w.points(0);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after[2].y, 1.5f);
}

// A file whose channel 1 holds i at point i but for points 40..59, which a
// lost block left empty, and whose channel 2 has nan and inf fields: those
// points are missing in the plot (a gap, never 0) and the cursor figures
// over the gap count only the samples around it.
void TestWaveDlg::loadKeepsMissingSamplesMissing()
{
    const Wave w = openWave();
    QByteArray file = "Time,2026-12-24 9:5:7\r\nInterval(ms),150\r\nFullScreanPoints,100\r\nRealPoints,100\r\n"
                      "TypeCHN1,A\xB5\xE7\xC1\xF7\r\nTypeCHN2,B\xB5\xE7\xC1\xF7\r\nTypeCHN3,\r\nTypeCHN4,\r\n"
                      "Time(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4\r\n";
    for (int i = 0; i < 100; ++i) {
        const QByteArray v = i >= 40 && i < 60 ? QByteArray() : QByteArray::number(i) + ".000000";
        const QByteArray other = i == 5 ? "nan" : i == 6 ? "-INF" : "1.000000";
        file += QByteArray::number(i * 150) + ',' + v + ',' + other + ",,,\r\n";
    }
    const QString path = m_dir->filePath(QStringLiteral("gap.csv"));
    QVERIFY(writeFile(path, file));
    answerFileDialog(path);
    w.load->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());

    const std::vector<tagMyPoint> a = w.points(0), b = w.points(1);
    QCOMPARE(a.size(), size_t(100));
    for (int i = 0; i < 100; ++i) {
        if (i >= 40 && i < 60)
            QVERIFY2(std::isnan(a[size_t(i)].y), qPrintable(QString::number(i)));
        else
            QCOMPARE(a[size_t(i)].y, float(i));
    }
    QVERIFY(std::isnan(b[5].y) && std::isnan(b[6].y));
    QCOMPARE(b[7].y, 1.0f);

    w.plot->SetCursorPosition(0, 30);
    w.plot->SetCursorPosition(1, 70);
    const PlotixFigures f = w.plot->GetCursorFigures(1);
    QCOMPARE(f.count, 21); // 30..39 and 60..70
    QCOMPARE(f.min, 30.0f);
    QCOMPARE(f.max, 70.0f);
    QCOMPARE(f.mean, float((345.0 + 715.0) / 21));
    const PlotixFigures g = w.plot->GetCursorFigures(2);
    w.plot->SetCursorPosition(0, 0);
    w.plot->SetCursorPosition(1, 10);
    QCOMPARE(w.plot->GetCursorFigures(2).count, 9);
    QCOMPARE(w.plot->GetCursorFigures(2).min, 1.0f);
    QCOMPARE(g.count, 41);
}

void TestWaveDlg::saveAndLoadRoundTrip()
{
    const Wave w = openWave();
    fillKnownValues(w);
    // A data line's time comes from channel 1's index.
    w.plot->AddValueToArraryCHN1(999, 7.0f);
    w.plot->AddValueToArraryCHN4(999, -123456.5f);
    const QString path = m_dir->filePath(QStringLiteral("round.csv"));
    answerFileDialog(path);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    w.save->click();
    expectBox(QStringLiteral("保存波形完成!"), QStringLiteral("保存波形"));

    const Wave other = openWave();
    QVERIFY(other.dlg != w.dlg);
    other.load->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    for (int ch = 0; ch < 4; ++ch) {
        QCOMPARE(other.st().m_nChannelType[ch], w.st().m_nChannelType[ch]);
        QCOMPARE(other.st().m_strCaption[ch], w.st().m_strCaption[ch]);
    }
    QCOMPARE(other.points(0)[2].y, 1.5f);
    QCOMPARE(other.points(2)[2].y, -2.25f);
    QCOMPARE(other.points(3)[999].y, -123456.5f);
    QCOMPARE(other.points(3)[999].x, 999);
    // Saved again from the second window: the same file after the time line,
    // every point at its own time (points the first plot never wrote too).
    const QString again = m_dir->filePath(QStringLiteral("again.csv"));
    answerFileDialog(again);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    other.save->click();
    expectBox(QStringLiteral("保存波形完成!"), QStringLiteral("保存波形"));
    const QList<QByteArray> a = readAll(path).split('\n'), b = readAll(again).split('\n');
    QCOMPARE(b.size(), a.size());
    QCOMPARE(b.mid(1), a.mid(1));
    QVERIFY2(a[9 + 500].startsWith("75000,"), a[9 + 500].constData());
}

void TestWaveDlg::saveWithoutChannel1KeepsThePoints()
{
    // No signal on CH1: the plot keeps no records there, yet every data line
    // carries its point's time, so the file reads back onto the same points
    // (not all onto point 0, the last line's values winning).
    const Wave w = openWave();
    w.select(0, QStringLiteral("<==不选==>"));
    w.select(1, QStringLiteral("瞬时转速"));
    start(w, QStringLiteral("150"));
    w.startStop->click();
    QVERIFY(w.points(0).empty());
    w.plot->AddValueToArraryCHN2(0, 11.0f);
    w.plot->AddValueToArraryCHN2(2, 1.5f);
    w.plot->AddValueToArraryCHN2(999, -7.25f);
    const QString path = m_dir->filePath(QStringLiteral("noch1.csv"));
    answerFileDialog(path);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    w.save->click();
    expectBox(QStringLiteral("保存波形完成!"), QStringLiteral("保存波形"));
    const QList<QByteArray> lines = readAll(path).split('\n');
    QVERIFY2(lines.value(9 + 999).startsWith("149850,0.000000,-7.250000,"), lines.value(9 + 999).constData());

    const Wave other = openWave();
    other.load->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    const std::vector<tagMyPoint> speed = other.points(1);
    QCOMPARE(speed.size(), size_t(1000));
    QCOMPARE(speed[0].y, 11.0f);
    QCOMPARE(speed[2].y, 1.5f);
    QCOMPARE(speed[999].y, -7.25f);
}

void TestWaveDlg::zoomedRangeExportHoldsTheShownSamples()
{
    const Wave w = openWave();
    fillKnownValues(w);
    for (int i = 0; i < 1000; ++i) {
        w.plot->AddValueToArraryCHN1(i, 0.5f * float(i));
        w.plot->AddValueToArraryCHN4(i, -float(i));
    }
    w.plot->RefreshDisplay();
    // Zoom into the second fifth to the middle of the time axis.
    const PlotRect r = w.st().m_rcPlot;
    const QPoint a(r.left + r.width() / 5, r.top + 10), b(r.left + r.width() / 2, r.bottom - 10);
    QTest::mousePress(w.plot, Qt::LeftButton, Qt::NoModifier, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(w.plot->mapToGlobal(b)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.plot, &move);
    QTest::mouseRelease(w.plot, Qt::LeftButton, Qt::NoModifier, b);
    QCOMPARE(w.st().m_nZoom, 1);
    const int first = w.plot->ShownFirstPoint(), count = w.plot->ShownPointCount();
    QVERIFY2(first > 100 && count > 100 && first + count < 700, qPrintable(QStringLiteral("%1+%2").arg(first).arg(count)));

    const QString path = m_dir->filePath(QStringLiteral("zoomed.csv"));
    answerFileDialog(path);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(50, 50), w.plot->mapToGlobal(QPoint(50, 50)));
    QCoreApplication::sendEvent(w.plot, &menuEvent);
    QMenu *menu = w.plot->findChild<QMenu *>();
    QVERIFY(menu);
    QAction *range = nullptr;
    for (QAction *act : menu->actions())
        if (act->text() == QStringLiteral("导出显示范围..."))
            range = act;
    QVERIFY(range);
    range->trigger();
    menu->close();
    expectBox(QStringLiteral("保存波形完成!"), QStringLiteral("保存波形"));
    QCOMPARE(m_fileRequests.size(), 1);
    QCOMPARE(m_fileRequests[0].mode, FileDialogRequest::Save);
    QCOMPARE(m_fileRequests[0].title, QStringLiteral("导出显示范围"));

    // Exactly the shown records, with their own times.
    wavefile::Content c;
    QString error;
    QVERIFY2(wavefile::load(path, c, &error), qPrintable(error));
    QCOMPARE(c.interval, 150);
    QCOMPARE(c.screenPoints, 1000);
    QCOMPARE(c.realPoints, count);
    QCOMPARE(int(c.rows.size()), count);
    for (int k = 0; k < count; ++k) {
        const int i = first + k;
        QCOMPARE(c.rows[size_t(k)].time, std::int64_t(i) * 150);
        QCOMPARE(c.rows[size_t(k)].value[0], 0.5f * float(i));
        QCOMPARE(c.rows[size_t(k)].value[3], -float(i));
    }

    // Loaded into a new monitor the samples return to their own points.
    const Wave other = openWave();
    other.load->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    const std::vector<tagMyPoint> ch1 = other.points(0), ch4 = other.points(3);
    QCOMPARE(int(ch1.size()), 1000);
    for (int i = 0; i < 1000; ++i) {
        const bool shown = i >= first && i < first + count;
        QCOMPARE(ch1[size_t(i)].y, shown ? 0.5f * float(i) : 0.0f);
        QCOMPARE(ch4[size_t(i)].y, shown ? -float(i) : 0.0f);
    }
}

void TestWaveDlg::loadWhileZoomedShowsTheOverview_data()
{
    QTest::addColumn<int>("zooms");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("points");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("zoomed once, 200 points at 50 ms")
        << 1 << 50 << 200
        << QList<QByteArray>{"0,250,-900,3.5,12000,", "50,-40,20,-7,5,", "9950,1,2,3,-15000,"};
    QTest::newRow("zoomed twice, 1000 points at 300 ms")
        << 2 << 300 << 1000 << QList<QByteArray>{"600,-1234.5,80,0.25,2,", "299700,7,-81,9,-3,"};
    // Samples the preset range holds: the scales stay at -5..5, not at the
    // last curves' grown range.
    QTest::newRow("small samples, zoomed once") << 1 << 150 << 1000
                                                << QList<QByteArray>{"0,1,-1,0.5,2,", "1500,-2,2,1,-1,"};
}

// A wave file read while the plot is zoomed in shows at the overview: all of
// the file's points over its interval x points, each channel scaled to hold
// its samples, as the file shows in a monitor that was never zoomed.
void TestWaveDlg::loadWhileZoomedShowsTheOverview()
{
    QFETCH(int, zooms);
    QFETCH(int, interval);
    QFETCH(int, points);
    QFETCH(QList<QByteArray>, lines);
    const Wave w = openWave();
    fillKnownValues(w);
    for (int i = 0; i < 1000; ++i) {
        w.plot->AddValueToArraryCHN1(i, 0.5f * float(i));
        w.plot->AddValueToArraryCHN4(i, -float(i));
    }
    w.plot->RefreshDisplay();
    for (int z = 1; z <= zooms; ++z)
        QCOMPARE(zoomIn(w), z);

    const QStringList names = {QStringLiteral("电机位置"), QStringLiteral("瞬时转速"),
                               QStringLiteral("A电流"), QStringLiteral("电机绝对位置")};
    QByteArray file = "Time,2026-12-24 9:5:7\r\nInterval(ms)," + QByteArray::number(interval)
                      + "\r\nFullScreanPoints," + QByteArray::number(points) + "\r\nRealPoints,"
                      + QByteArray::number(lines.size()) + "\r\n";
    for (int ch = 0; ch < 4; ++ch)
        file += "TypeCHN" + QByteArray::number(ch + 1) + "," + names[ch].toUtf8() + "\r\n";
    file += "Time(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4\r\n";
    for (const QByteArray &l : lines)
        file += l + "\r\n";
    const QString path = m_dir->filePath(QStringLiteral("zoomed-load.csv"));
    QVERIFY(writeFile(path, file));
    answerFileDialog(path);
    w.load->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());

    const PlotixState &st = w.st();
    QCOMPARE(st.m_nZoom, 0);
    QCOMPARE(st.m_nPoints, std::uint16_t(points));
    QCOMPARE(w.plot->ShownFirstPoint(), 0);
    QCOMPARE(w.plot->ShownPointCount(), points);
    QCOMPARE(st.m_fXMin[0], 0.0f);
    QCOMPARE(st.m_fXMax[0], float(points));
    QCOMPARE(st.m_fRealStart[0], 0.0f);
    QCOMPARE(st.m_fRealEnd[0], float(interval * points));
    QCOMPARE(st.m_fPointScale, float(interval));
    const std::vector<PlotixText> &labels = PlotixProbe::layout(*w.plot).timeLabels;
    QCOMPARE(labels.size(), size_t(11));
    for (int k = 0; k <= 10; ++k)
        QCOMPARE(labels[size_t(k)].text, QString::number(k * interval * points / 10));

    // The same file in a monitor that was never zoomed.
    const Wave fresh = openWave();
    fresh.load->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    for (int ch = 0; ch < 4; ++ch) {
        float peak = 0;
        for (const QByteArray &l : lines)
            peak = std::max(peak, std::fabs(l.split(',')[ch + 1].toFloat()));
        const QString where = QStringLiteral("CH%1: %2..%3 for %4")
                                  .arg(ch + 1)
                                  .arg(st.m_fYMin[ch][0])
                                  .arg(st.m_fYMax[ch][0])
                                  .arg(peak);
        QVERIFY2(st.m_fYMax[ch][0] >= peak && st.m_fYMin[ch][0] <= -peak, qPrintable(where));
        QVERIFY2(peak >= 4 || (st.m_fYMax[ch][0] == 5 && st.m_fYMin[ch][0] == -5), qPrintable(where));
        QCOMPARE(st.m_fYMin[ch][0], fresh.st().m_fYMin[ch][0]);
        QCOMPARE(st.m_fYMax[ch][0], fresh.st().m_fYMax[ch][0]);
        const std::vector<tagMyPoint> got = w.points(ch), want = fresh.points(ch);
        QCOMPARE(got.size(), size_t(points));
        QCOMPARE(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].y, want[i].y);
    }
}

void TestWaveDlg::startWhileZoomedShowsTheOverview_data()
{
    QTest::addColumn<int>("zooms");
    QTest::addColumn<QString>("interval"); // of the second run; the first polls at 100 ms
    QTest::newRow("zoomed once, then 500 ms") << 1 << QStringLiteral("500");
    QTest::newRow("zoomed twice, then 1000 ms") << 2 << QStringLiteral("1000");
    QTest::newRow("zoomed once, the same 100 ms") << 1 << QStringLiteral("100");
}

// A start while the last curves are zoomed in shows the new ones at the
// overview: the window's 1000 points over 1000 x the new interval, at the
// new interval per point, every scale starting again from -5..5 (a speed
// at rest is not shown on the range of the last run's move).
void TestWaveDlg::startWhileZoomedShowsTheOverview()
{
    QFETCH(int, zooms);
    QFETCH(QString, interval);
    QVERIFY(connectSimulator());
    const Wave w = openWave();
    w.select(0, QStringLiteral("电机位置"));
    w.select(1, QStringLiteral("瞬时转速"));
    w.select(2, QStringLiteral("A电流"));
    w.select(3, QStringLiteral("位置指令"));
    start(w, QStringLiteral("100"));
    // The trial move: 60 revolutions at 1000 rpm (long enough for several
    // polls however long one takes), seen while it runs and until the motor
    // stands again.
    m_sim->setRegister(97, 60);
    QCOMPARE(m_app->frame()->m_pLinkport->WriteValue(1, 53, 2), std::int16_t(2));
    QTRY_VERIFY_WITH_TIMEOUT(w.points(1)[0].y > 500.0f, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(w.points(1)[0].y == 0.0f && w.points(1)[1].y == 0.0f, 30000);
    QVERIFY(w.st().m_fYMax[1][0] > 500.0f);
    w.startStop->click();
    QCOMPARE(w.startStop->text(), kStart);
    for (int z = 1; z <= zooms; ++z)
        QCOMPARE(zoomIn(w), z);

    start(w, interval);
    pollUntil(3);
    w.startStop->click();
    QCOMPARE(w.startStop->text(), kStart);

    const int ms = interval.toInt();
    const PlotixState &st = w.st();
    QCOMPARE(st.m_nZoom, 0);
    QCOMPARE(st.m_nPoints, std::uint16_t(1000));
    QCOMPARE(w.plot->ShownFirstPoint(), 0);
    QCOMPARE(w.plot->ShownPointCount(), 1000);
    QCOMPARE(st.m_fXMin[0], 0.0f);
    QCOMPARE(st.m_fXMax[0], 1000.0f);
    QCOMPARE(st.m_fRealStart[0], 0.0f);
    QCOMPARE(st.m_fRealEnd[0], float(1000 * ms));
    QCOMPARE(st.m_fPointScale, float(ms));
    const std::vector<PlotixText> &labels = PlotixProbe::layout(*w.plot).timeLabels;
    QCOMPARE(labels.size(), size_t(11));
    for (int k = 0; k <= 10; ++k)
        QCOMPARE(labels[size_t(k)].text, QString::number(k * 100 * ms));
    for (int ch = 0; ch < 4; ++ch) {
        const std::vector<tagMyPoint> pts = w.points(ch);
        QCOMPARE(pts.size(), size_t(1000));
        float peak = 0;
        for (const tagMyPoint &p : pts)
            peak = std::max(peak, std::fabs(p.y));
        const QString where = QStringLiteral("CH%1: %2..%3 for %4")
                                  .arg(ch + 1)
                                  .arg(st.m_fYMin[ch][0])
                                  .arg(st.m_fYMax[ch][0])
                                  .arg(peak);
        QVERIFY2(st.m_fYMax[ch][0] >= peak && st.m_fYMin[ch][0] <= -peak, qPrintable(where));
    }
    // The speed at rest: every sample of this run is 0.
    for (const tagMyPoint &p : w.points(1))
        QCOMPARE(p.y, 0.0f);
    QCOMPARE(st.m_fYMin[1][0], -5.0f);
    QCOMPARE(st.m_fYMax[1][0], 5.0f);

    // Zoomed into the new curves, the shown range exports their samples at
    // the new interval.
    QCOMPARE(zoomIn(w), 1);
    const int first = w.plot->ShownFirstPoint(), count = w.plot->ShownPointCount();
    QVERIFY2(first > 100 && count > 100 && first + count < 700,
             qPrintable(QStringLiteral("%1+%2").arg(first).arg(count)));
    const QString path = m_dir->filePath(QStringLiteral("zoomed-run.csv"));
    answerFileDialog(path);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    QVERIFY(chooseMenuEntry(w, QStringLiteral("导出显示范围...")));
    expectBox(QStringLiteral("保存波形完成!"), QStringLiteral("保存波形"));
    wavefile::Content c;
    QString error;
    QVERIFY2(wavefile::load(path, c, &error), qPrintable(error));
    QCOMPARE(c.interval, ms);
    QCOMPARE(c.screenPoints, 1000);
    QCOMPARE(int(c.rows.size()), count);
    for (int ch = 0; ch < 4; ++ch) {
        const std::vector<tagMyPoint> pts = w.points(ch);
        for (int k = 0; k < count; ++k) {
            const size_t i = size_t(first + k);
            QCOMPARE(c.rows[size_t(k)].time, std::int64_t(i) * ms);
            QCOMPARE(c.rows[size_t(k)].value[size_t(ch)], pts[i].y);
        }
    }
}

QTEST_MAIN(TestWaveDlg)
#include "tst_wave_wavedlg.moc"
