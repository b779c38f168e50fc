// Jog on the trial run window against a simulated drive whose servo really
// turns: the motor turns only while a jog button is held, every way the jog
// ends stops it, and what the jog wrote (travel, speed, the communication
// time-out) goes back to the drive's own values. A cable pulled mid-jog
// leaves the drive to its time-out: it trips with AL-21 and stands.
#include "TrialFixture.h"

#include "common/DriveRegisters.h"
#include "ui/ControlId.h"
#include "linkport/CLinkport.h"
#include "sim/DriveSim.h"
#include "trial/CJogControl.h"
#include "trial/CRunTestDlg.h"
#include "trial/RunParamPageIds.h"
#include "trial/RunTestDlgIds.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

using namespace runtestdlg;

namespace {
constexpr std::uint16_t kActualSpeed = 140; // rpm, the monitor block's first register
// The user's settings before the jog: a travel of 3 revolutions and 500
// pulses at 300 rpm, and a communication time-out of 10 s.
constexpr std::int16_t kUserRevolutions = 3, kUserPulses = 500, kUserSpeed = 300, kUserWatchdog = 10000;
const QString kNotStopped = QStringLiteral("通信中断，无法从本机停止电机！");

enum class End { Release, DragOff, FocusMoves, AppInactive, WindowClosed, WindowHidden, ProgramEnds, KeepAliveRefused,
                 RunWordRefused, RunWordReplyLost };
} // namespace
Q_DECLARE_METATYPE(End)

class TestTrialJog : public QObject {
    Q_OBJECT
private:
    TrialFixture m_fx;

    CRunTestDlg *openWindow()
    {
        drivesim::DriveSim &sim = m_fx.sim();
        sim.setRegister(drivereg::kRevolutions, std::uint16_t(kUserRevolutions));
        sim.setRegister(drivereg::kPulses, std::uint16_t(kUserPulses));
        sim.setRegister(drivereg::kSpeed, std::uint16_t(kUserSpeed));
        sim.setRegister(drivereg::kCommWatchdog, std::uint16_t(kUserWatchdog));
        m_fx.app().command(res::ID_TRIAL_RUN)->trigger();
        const auto all = m_fx.app().view()->findChildren<CRunTestDlg *>();
        return all.isEmpty() ? nullptr : all.last();
    }
    static QPushButton *jogButton(CRunTestDlg *d, int direction)
    {
        return d->findChild<QPushButton *>(idName(direction > 0 ? IDC_JOG_FORWARD : IDC_JOG_REVERSE));
    }
    std::int16_t speed() { return std::int16_t(m_fx.sim().registerValue(kActualSpeed)); }
    std::int16_t reg(std::uint16_t r) { return std::int16_t(m_fx.sim().registerValue(r)); }
    bool turning(int direction) { return reg(drivereg::kRun) == 2 && direction * speed() > 250; }
    int runWords() const
    {
        int n = 0;
        for (const auto &[r, value] : m_fx.writes())
            n += r == drivereg::kRun && value == 2;
        return n;
    }
    // The drive holds what it held before the jog.
    void verifyRestored()
    {
        QCOMPARE(reg(drivereg::kRevolutions), kUserRevolutions);
        QCOMPARE(reg(drivereg::kPulses), kUserPulses);
        QCOMPARE(reg(drivereg::kSpeed), kUserSpeed);
        QCOMPARE(reg(drivereg::kCommWatchdog), kUserWatchdog);
    }

private slots:
    void cleanup()
    {
        if (m_fx.started())
            QCOMPARE(m_fx.app().dialogs.reset(), QStringList());
        m_fx.stop();
    }

    void everyEndStopsTheMotor_data()
    {
        QTest::addColumn<End>("end");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("turns"); // the motor turns before the end
        QTest::addColumn<QString>("box"); // the start of the one box, empty: none
        const QString none;
        QTest::newRow("forward, released") << End::Release << 1 << true << none;
        QTest::newRow("reverse, released") << End::Release << -1 << true << none;
        QTest::newRow("pointer dragged off the button") << End::DragOff << 1 << true << none;
        QTest::newRow("focus moves to the speed field") << End::FocusMoves << -1 << true << none;
        QTest::newRow("another program becomes active") << End::AppInactive << 1 << true << none;
        QTest::newRow("window closed while held") << End::WindowClosed << 1 << true << none;
        QTest::newRow("window hidden by Escape") << End::WindowHidden << -1 << true << none;
        QTest::newRow("main window closed by the window manager") << End::ProgramEnds << 1 << true << none;
        QTest::newRow("keep-alive refused by the drive")
            << End::KeepAliveRefused << 1 << true << QStringLiteral("点动中通信失败");
        QTest::newRow("run word refused") << End::RunWordRefused << 1 << false
                                          << QStringLiteral("点动起动字写入失败");
        QTest::newRow("run word's reply lost")
            << End::RunWordReplyLost << -1 << false << QStringLiteral("点动起动字未得到应答");
    }

    void everyEndStopsTheMotor()
    {
        QFETCH(End, end);
        QFETCH(int, direction);
        QFETCH(bool, turns);
        QFETCH(QString, box);
        drivesim::FaultOptions faults;
        drivesim::NamedFault fault;
        switch (end) {
        case End::KeepAliveRefused:
            fault.kind = drivesim::NamedFault::Kind::Exception;
            fault.reg = drivereg::kAlarm1;
            fault.access = drivesim::NamedFault::Access::Read;
            fault.nth = 8; // a few keep-alives answered first
            faults.named.push_back(fault);
            break;
        case End::RunWordRefused:
        case End::RunWordReplyLost:
            fault.kind = end == End::RunWordRefused ? drivesim::NamedFault::Kind::Exception
                                                    : drivesim::NamedFault::Kind::LoseReply;
            fault.reg = drivereg::kRun;
            fault.access = drivesim::NamedFault::Access::Write;
            fault.nth = 1;
            faults.named.push_back(fault);
            break;
        default:
            break;
        }
        QVERIFY(m_fx.start(faults));
        QPointer<CRunTestDlg> d = openWindow();
        QVERIFY(d);
        QWidget *frame = m_fx.app().mainFrame();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        QPushButton *jog = jogButton(d, direction);
        QVERIFY(jog);
        DialogInterceptor &boxes = m_fx.app().dialogs;
        if (!box.isEmpty())
            boxes.answerNext(QMessageBox::Ok);

        QTest::mousePress(jog, Qt::LeftButton);
        if (turns) {
            QTRY_VERIFY_WITH_TIMEOUT(turning(direction), 10000);
            // The dead-man is set while held, and the keep-alive holds it off
            // for several of its periods.
            QCOMPARE(reg(drivereg::kCommWatchdog), CJogControl::kJogWatchdogMs);
            QCOMPARE(reg(drivereg::kRevolutions), std::int16_t(0));
            QCOMPARE(reg(drivereg::kPulses), std::int16_t(0));
            QCOMPARE(reg(drivereg::kSpeed), std::int16_t(direction * kUserSpeed));
            if (end != End::KeepAliveRefused) {
                QTest::qWait(4 * CJogControl::kJogWatchdogMs);
                QCOMPARE(reg(drivereg::kAlarm1), std::int16_t(0));
                QVERIFY(turning(direction));
                QVERIFY(d->jog()->active());
                QVERIFY(!d->findChild<QPushButton *>(idName(IDC_START))->isEnabled());
            }
        }

        QWidget other; // another program's window, for the activation row
        switch (end) {
        case End::Release:
            QTest::mouseRelease(jog, Qt::LeftButton);
            break;
        case End::DragOff:
            QTest::mouseMove(jog, QPoint(jog->width() + 40, jog->height() / 2));
            break;
        case End::FocusMoves:
            QVERIFY(jog->hasFocus());
            d->findChild<QLineEdit *>(idName(runparampage::IDC_SPEED))->setFocus();
            break;
        case End::AppInactive:
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            break;
        case End::WindowClosed:
            d->subWindow()->close();
            QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 10000);
            break;
        case End::WindowHidden:
            QTest::keyClick(d, Qt::Key_Escape);
            QVERIFY(!d->isVisible());
            break;
        case End::ProgramEnds: {
            QPointer<QWidget> main(frame);
            QCloseEvent close;
            QCoreApplication::sendEvent(frame->windowHandle(), &close);
            QTRY_VERIFY_WITH_TIMEOUT(main.isNull(), 10000);
            break;
        }
        case End::KeepAliveRefused:
        case End::RunWordRefused:
        case End::RunWordReplyLost:
            break; // the jog ends itself
        }

        QTRY_COMPARE_WITH_TIMEOUT(reg(drivereg::kRun), std::int16_t(0), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(speed(), std::int16_t(0), 10000);
        verifyRestored();
        QCOMPARE(reg(drivereg::kAlarm1), std::int16_t(0));
        QCOMPARE(runWords(), 1); // the run word is never repeated
        if (box.isEmpty()) {
            QVERIFY(boxes.boxes().isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes().size(), 1, 5000);
            QVERIFY2(boxes.boxes().at(0).text.startsWith(box), qPrintable(boxes.boxes().at(0).text));
        }
        if (d) {
            QVERIFY(!d->jog()->active());
            QVERIFY(d->findChild<QPushButton *>(idName(IDC_START))->isEnabled());
            if (jog->isDown())
                QTest::mouseRelease(jog, Qt::LeftButton);
        }
        // Released afterwards, nothing more is sent to 53.
        const auto before = m_fx.writes().size();
        QTest::qWait(2 * CJogControl::kKeepAliveMs);
        for (std::size_t i = before; i < m_fx.writes().size(); ++i)
            QVERIFY(m_fx.writes()[i].first != drivereg::kRun);
    }

    // A jog that would start without its settings known does not start:
    // the speed field unknown or 0, or the time-out unreadable.
    void refusedStart_data()
    {
        QTest::addColumn<QString>("speedText"); // empty: leave the field as read
        QTest::addColumn<bool>("refuseWatchdogRead");
        QTest::addColumn<QString>("box");
        QTest::newRow("speed 0") << QStringLiteral("0") << false << QStringLiteral("运行参数页的速度未知或为0");
        QTest::newRow("time-out unreadable")
            << QString() << true << QStringLiteral("读取驱动器设置失败(寄存器86");
    }

    void refusedStart()
    {
        QFETCH(QString, speedText);
        QFETCH(bool, refuseWatchdogRead);
        QFETCH(QString, box);
        drivesim::FaultOptions faults;
        if (refuseWatchdogRead) {
            drivesim::NamedFault refuse;
            refuse.kind = drivesim::NamedFault::Kind::Exception;
            refuse.reg = drivereg::kCommWatchdog;
            refuse.access = drivesim::NamedFault::Access::Read;
            faults.named.push_back(refuse);
        }
        QVERIFY(m_fx.start(faults));
        CRunTestDlg *d = openWindow();
        QVERIFY(d);
        if (!speedText.isEmpty())
            d->findChild<QLineEdit *>(idName(runparampage::IDC_SPEED))->setText(speedText);
        m_fx.sim().clearRequests();
        m_fx.app().dialogs.answerNext(QMessageBox::Ok);
        QTest::mouseClick(jogButton(d, 1), Qt::LeftButton);
        QCOMPARE(m_fx.app().dialogs.boxes().size(), 1);
        QVERIFY2(m_fx.app().dialogs.boxes().at(0).text.startsWith(box),
                 qPrintable(m_fx.app().dialogs.boxes().at(0).text));
        QVERIFY(m_fx.writes().empty()); // nothing written, nothing to restore
        QCOMPARE(reg(drivereg::kRun), std::int16_t(0));
        verifyRestored();
    }

    // The cable is pulled while the motor jogs: the stop word cannot reach
    // the drive, the window says so and names the time-out, and the drive,
    // silent for longer than it, trips with AL-21 and stands still.
    void pulledLinkTripsTheDrive()
    {
        QVERIFY(m_fx.startViaLink());
        CRunTestDlg *d = openWindow();
        QVERIFY(d);
        QPushButton *jog = jogButton(d, 1);
        QTest::mousePress(jog, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(turning(1), 10000);
        QCOMPARE(reg(drivereg::kCommWatchdog), CJogControl::kJogWatchdogMs);
        DialogInterceptor &boxes = m_fx.app().dialogs;
        boxes.answerNext(QMessageBox::Ok);
        m_fx.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes().size(), 1, 5000);
        const QString text = boxes.boxes().at(0).text;
        QVERIFY2(text.contains(kNotStopped), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("P4-06)为%1 ms").arg(CJogControl::kJogWatchdogMs)), qPrintable(text));

        QTRY_COMPARE_WITH_TIMEOUT(reg(drivereg::kAlarm1), std::int16_t(21), 5000);
        QCOMPARE(reg(drivereg::kRun), std::int16_t(2)); // no stop word reached it
        QTRY_COMPARE_WITH_TIMEOUT(speed(), std::int16_t(0), 10000);
        QVERIFY(d->jog()->active()); // the window still counts the motor as its own

        // Released and closed: each try to stop says again that it could not.
        QTest::mouseRelease(jog, Qt::LeftButton);
        QCOMPARE(boxes.boxes().size(), 1);
        QPointer<QWidget> frame(m_fx.app().mainFrame());
        boxes.answerNext(QMessageBox::Ok);
        frame->close();
        QTRY_VERIFY_WITH_TIMEOUT(frame.isNull(), 10000);
        QCOMPARE(boxes.boxes().size(), 2);
        QVERIFY(boxes.boxes().at(1).text.contains(kNotStopped));
    }
};

QTEST_MAIN(TestTrialJog)
#include "tst_trial_jog.moc"
