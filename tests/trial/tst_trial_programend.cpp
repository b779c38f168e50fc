// The end of the program while a trial move runs without end (圈数 0, 脉冲数
// 0) on a simulated drive whose servo really turns: every way the main window
// closes writes the stop word first, and a port that went away during the
// move is told as a motor that could not be stopped from here.
#include "TrialFixture.h"

#include "ui/ControlId.h"
#include "linkport/CLinkport.h"
#include "sim/DriveSim.h"
#include "trial/CCaptureWorker.h"
#include "trial/CRunTestDlg.h"
#include "trial/RunTestDlgIds.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace runtestdlg;

namespace {
constexpr std::uint16_t kRun = 53, kRevolutions = 97, kPulses = 98, kSpeed = 99;
constexpr std::uint16_t kActualSpeed = 140; // rpm, the monitor block's first register
const QString kNotStopped = QStringLiteral("通信中断，无法从本机停止电机！");
const QString kReadFailed = QStringLiteral("读取波形数据过程中出错!可能是数据丢失或通信出现故障!");

enum class End { WindowManager, Exit, EventLoopEnds, HiddenWindow };
} // namespace
Q_DECLARE_METATYPE(End)

class TestProgramEnd : public QObject {
    Q_OBJECT
private:
    TrialFixture m_fx;

    // The drive turns at 300 rpm under a move without end, started by a
    // trial run window whose capture waits for the drive (it never counts),
    // or with captured: the capture is recorded at once and read back.
    CRunTestDlg *startEndlessMove(const drivesim::FaultOptions &faults = {}, bool captured = false,
                                  bool viaLink = false)
    {
        drivesim::Timing t;
        if (captured)
            t.captureSpeed = 0;
        else
            t.captureStallAt = 0;
        if (!(viaLink ? m_fx.startViaLink(faults, t) : m_fx.start(faults, t)))
            return nullptr;
        m_fx.sim().setRegister(kRevolutions, 0);
        m_fx.sim().setRegister(kPulses, 0);
        m_fx.sim().setRegister(kSpeed, 300);
        m_fx.app().command(res::ID_TRIAL_RUN)->trigger();
        const auto all = m_fx.app().view()->findChildren<CRunTestDlg *>();
        if (all.isEmpty())
            return nullptr;
        CRunTestDlg *d = all.last();
        auto *ch1 = d->findChild<QComboBox *>(idName(IDC_CH1_LIST));
        ch1->setCurrentIndex(ch1->findText(QStringLiteral("电机位置")));
        for (int i = 1; i < 4; ++i) {
            auto *list = d->findChild<QComboBox *>(idName(IDC_CH1_LIST + 2 * i));
            list->setCurrentIndex(list->findText(QStringLiteral("<==不选==>")));
        }
        startButton(d)->click();
        return d;
    }
    static QPushButton *startButton(CRunTestDlg *d) { return d->findChild<QPushButton *>(idName(IDC_START)); }
    std::int16_t speed() { return std::int16_t(m_fx.sim().registerValue(kActualSpeed)); }
    bool running() { return m_fx.sim().registerValue(kRun) == 2 && speed() > 250; }
    // Closes the main window as the window manager does: a close event to
    // its window, which ends in the widget's close.
    void closeFromWindowManager()
    {
        QWindow *w = m_fx.app().mainFrame()->windowHandle();
        QVERIFY(w);
        QCloseEvent e;
        QCoreApplication::sendEvent(w, &e);
    }

private slots:
    void cleanup()
    {
        if (m_fx.started())
            QCOMPARE(m_fx.app().dialogs.reset(), QStringList());
        m_fx.stop();
    }

    void mainWindowClosedWhileAMoveRuns_data()
    {
        QTest::addColumn<End>("end");
        QTest::newRow("the window manager's close box") << End::WindowManager;
        QTest::newRow("退出, answered 是") << End::Exit;
        QTest::newRow("the event loop ends (a logout)") << End::EventLoopEnds;
        QTest::newRow("the trial window hidden by Escape") << End::HiddenWindow;
    }

    void mainWindowClosedWhileAMoveRuns()
    {
        QFETCH(End, end);
        CRunTestDlg *d = startEndlessMove();
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(running(), 10000);
        QPointer<QWidget> frame(m_fx.app().mainFrame());
        m_fx.sim().clearRequests();
        switch (end) {
        case End::WindowManager:
            closeFromWindowManager();
            break;
        case End::Exit:
            m_fx.app().dialogs.answerNext(QMessageBox::Yes);
            m_fx.app().command(res::ID_EXIT)->trigger();
            break;
        case End::EventLoopEnds:
            // As when the application is told to quit without a close.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
            break;
        case End::HiddenWindow:
            // Hidden, its 停止 is out of reach (nothing shows the window
            // again): hiding ends the move as 停止 does.
            QTest::keyClick(d, Qt::Key_Escape);
            QVERIFY(!d->isVisible());
            QTRY_COMPARE_WITH_TIMEOUT(m_fx.sim().registerValue(kRun), std::uint16_t(0), 5000);
            closeFromWindowManager();
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(frame.isNull(), 10000);
        QCOMPARE(m_fx.sim().registerValue(kRun), std::uint16_t(0));
        bool stopWord = false;
        for (const auto &[reg, value] : m_fx.writes())
            stopWord = stopWord || (reg == kRun && value == 0);
        QVERIFY(stopWord);
        QTRY_VERIFY_WITH_TIMEOUT(speed() == 0, 10000); // the motor ramps down to standstill
        if (end == End::Exit)
            QCOMPARE(m_fx.app().dialogs.boxes().size(), 1); // the question only
        else
            QVERIFY(m_fx.app().dialogs.boxes().isEmpty());
    }

    // The port hangs up while the worker waits for the drive's capture: the
    // worker's box says that the motor could not be stopped, the window
    // keeps its stop button, and each later try to stop says so again, up
    // to the end of the program.
    void lostLinkDuringAMove()
    {
        drivesim::FaultOptions faults;
        drivesim::NamedFault hangUp;
        hangUp.kind = drivesim::NamedFault::Kind::HangUp;
        hangUp.reg = 9808;
        hangUp.access = drivesim::NamedFault::Access::Read;
        hangUp.nth = 3;
        faults.named.push_back(hangUp);
        CRunTestDlg *d = startEndlessMove(faults);
        QVERIFY(d);
        DialogInterceptor &boxes = m_fx.app().dialogs;
        for (int i = 0; i < 3; ++i)
            boxes.answerNext(QMessageBox::Ok);
        auto textOf = [&](int i) { return boxes.boxes().value(i).text; };
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes().size(), 1, 10000);
        // That the motor could not be stopped, after the window's text and
        // the connection that ended before the read-back when the worker saw
        // it end. The worker names the cause when one of its own reads met the
        // lost port; when the lost-port watch saw it first, the ended
        // connection alone says it, or the window's stop meets the lost port
        // before the worker reports at all.
        const QString ended = kReadFailed + u'\n'
                              + QStringLiteral("通信连接已中断(串口断开、关闭或重新打开),采集未读取。");
        const QStringList told = {ended + QStringLiteral("\n最后一次原因:串口已断开") + u'\n' + kNotStopped,
                                  ended + u'\n' + kNotStopped, kNotStopped};
        QVERIFY2(told.contains(textOf(0)), qPrintable(textOf(0)));
        QCOMPARE(m_fx.sim().registerValue(kRun), std::uint16_t(2)); // it still runs
        QCOMPARE(startButton(d)->text(), QStringLiteral("停止"));

        startButton(d)->click();
        QCOMPARE(boxes.boxes().size(), 2);
        QCOMPARE(textOf(1), kNotStopped);
        QCOMPARE(boxes.boxes().at(1).icon, QMessageBox::Warning);
        QCOMPARE(startButton(d)->text(), QStringLiteral("停止")); // to be pressed again once the link is back

        QPointer<QWidget> frame(m_fx.app().mainFrame());
        closeFromWindowManager();
        QTRY_VERIFY_WITH_TIMEOUT(frame.isNull(), 10000);
        QCOMPARE(boxes.boxes().size(), 3);
        QCOMPARE(textOf(2), kNotStopped);
    }

    // In offline mode 起动 is refused with a box and no word leaves the
    // port: nothing runs, so the end of the program has nothing to tell.
    void offlineMoveHasNothingToStop()
    {
        drivesim::Timing t;
        t.captureStallAt = 0;
        QVERIFY(m_fx.start({}, t));
        m_fx.link()->SetCurrentUseMode(0);
        m_fx.app().command(res::ID_TRIAL_RUN)->trigger();
        CRunTestDlg *d = m_fx.app().view()->findChildren<CRunTestDlg *>().value(0);
        QVERIFY(d);
        m_fx.app().dialogs.answerNext(QMessageBox::Ok);
        startButton(d)->click();
        QCOMPARE(startButton(d)->text(), QStringLiteral("起动"));
        QCOMPARE(m_fx.app().dialogs.boxes().size(), 1);
        QCOMPARE(m_fx.app().dialogs.boxes().at(0).text,
                 QStringLiteral("未连接驱动器(离线模式或串口未打开),试运行未起动!"));
        m_fx.app().dialogs.clearBoxes();
        QVERIFY(!d->captureWorker());
        QPointer<QWidget> frame(m_fx.app().mainFrame());
        closeFromWindowManager();
        QTRY_VERIFY_WITH_TIMEOUT(frame.isNull(), 10000);
        QVERIFY(m_fx.app().dialogs.boxes().isEmpty());
        QVERIFY(m_fx.requests().empty());
    }

    // Escape while the stop word cannot land: the window stays, with its
    // 停止 and the reason, as long as the motor may run; once the stop word
    // lands, Escape hides it.
    void hidingKeepsAWindowWhoseMoveCannotBeStopped()
    {
        drivesim::FaultOptions faults;
        drivesim::NamedFault refuse;
        refuse.kind = drivesim::NamedFault::Kind::Exception;
        refuse.exceptionCode = 4;
        refuse.reg = kRun;
        refuse.access = drivesim::NamedFault::Access::Write;
        refuse.nth = 2; // the first write of 53 is the run word, the second the stop word
        faults.named.push_back(refuse);
        CRunTestDlg *d = startEndlessMove(faults);
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(running(), 10000);
        DialogInterceptor &boxes = m_fx.app().dialogs;
        boxes.answerNext(QMessageBox::Ok);
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(d->isVisible());
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY2(boxes.boxes().at(0).text.startsWith(QStringLiteral("无法从本机停止电机")),
                 qPrintable(boxes.boxes().at(0).text));
        QCOMPARE(startButton(d)->text(), QStringLiteral("停止"));
        QVERIFY(running());

        QTest::keyClick(d, Qt::Key_Escape); // the third write of 53 lands
        QVERIFY(!d->isVisible());
        QCOMPARE(m_fx.sim().registerValue(kRun), std::uint16_t(0));
        QCOMPARE(boxes.boxes().size(), 1);
    }

    // The stop word is a value written twice harmlessly: a lost reply to it
    // is sent once more, and the move ends without a box.
    void aLostStopReplyIsSentOnceMore()
    {
        drivesim::FaultOptions faults;
        drivesim::NamedFault lose;
        lose.kind = drivesim::NamedFault::Kind::LoseReply;
        lose.reg = kRun;
        lose.access = drivesim::NamedFault::Access::Write;
        lose.nth = 2; // the stop word's first reply
        faults.named.push_back(lose);
        CRunTestDlg *d = startEndlessMove(faults);
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(running(), 10000);
        m_fx.sim().clearRequests();
        startButton(d)->click();
        QCOMPARE(startButton(d)->text(), QStringLiteral("起动"));
        QCOMPARE(m_fx.sim().registerValue(kRun), std::uint16_t(0));
        int stops = 0;
        for (const auto &[reg, value] : m_fx.writes())
            stops += reg == kRun && value == 0;
        QCOMPARE(stops, 2);
        QVERIFY(m_fx.app().dialogs.boxes().isEmpty());
    }

    // The capture is in and the motor still turns when the port goes away:
    // the window tells it once, without a capture to run into it.
    void lostLinkAfterTheCapture()
    {
        CRunTestDlg *d = startEndlessMove({}, true, true);
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(d->captureWorker() && d->captureWorker()->completed(), 30000);
        QCOMPARE(startButton(d)->text(), QStringLiteral("停止"));
        DialogInterceptor &boxes = m_fx.app().dialogs;
        QTest::qWait(600);
        QVERIFY(boxes.boxes().isEmpty()); // nothing to tell while the link is there
        boxes.answerNext(QMessageBox::Ok);
        m_fx.unplug(); // the port goes away, not to come back
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes().size(), 1, 5000);
        QCOMPARE(boxes.boxes().at(0).text, kNotStopped);
        QTest::qWait(1000);
        QCOMPARE(boxes.boxes().size(), 1); // once
    }
};

QTEST_MAIN(TestProgramEnd)
#include "tst_trial_programend.moc"
