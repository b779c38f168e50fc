// A port that goes away under a connected program: the status bar says the
// link is lost, and once a drive serves the same link path again the program
// opens it with the same settings and says so. The drive is the simulator
// over a real pty, reached through a symbolic link as `drivesim --link` makes.
#include "AppFixture.h"

#include "link/CLinkWatch.h"
#include "app/CMainFrame.h"
#include "link/CPortSource.h"
#include "linkport/CLinkport.h"
#include "sim/DriveSim.h"

#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using drivesim::DriveSim;

namespace {
enum class Unplug { HangUpFault, Stop };
} // namespace
Q_DECLARE_METATYPE(Unplug)

class TestLinkWatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lostAndBack_data();
    void lostAndBack();
    void userClosingEndsTheLostState();
    void adapterFoundByItsSerialNumber_data();
    void adapterFoundByItsSerialNumber();

private:
    // Starts a drive (register 2 = value) and points the link path at it.
    void startDrive(std::unique_ptr<DriveSim> &sim, uint16_t value);
    void connectProgram();
    QLabel *linkPane() const;

    QTemporaryDir m_dir;
    QByteArray m_linkPath;
    std::unique_ptr<DriveSim> m_sim;
    std::unique_ptr<AppFixture> m_app;
};

void TestLinkWatch::init()
{
    QVERIFY(m_dir.isValid());
    m_linkPath = m_dir.filePath(QStringLiteral("axdrive")).toLocal8Bit();
    CPortSource::setSystemReader([] { return std::optional<QStringList>(QStringList()); });
    m_app = std::make_unique<AppFixture>();
    QVERIFY(m_app->started());
}

void TestLinkWatch::cleanup()
{
    const QStringList unexpected = m_app->dialogs.reset();
    m_app.reset();
    m_sim.reset();
    unlink(m_linkPath.constData());
    CPortSource::setSystemReader(nullptr);
    CLinkWatch::setPortLister(nullptr);
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

void TestLinkWatch::startDrive(std::unique_ptr<DriveSim> &sim, uint16_t value)
{
    sim = std::make_unique<DriveSim>(1);
    std::string error;
    QVERIFY2(sim->start(&error), error.c_str());
    sim->setRegister(2, value);
    // The link path goes with the drive, as a pulled adapter's node: while
    // it is lost, the watch must not find another program's pty on the
    // freed /dev/pts/N there.
    QVERIFY2(sim->addName(m_linkPath.toStdString(), &error), error.c_str());
}

void TestLinkWatch::connectProgram()
{
    CLinkport *link = m_app->mainFrame()->m_pLinkport;
    QCOMPARE(link->ConfigCom(m_linkPath.constData(), "115200", "8", "ODD", "1"), 1);
    QVERIFY2(link->OpenCom() != 0, link->LastOpenError().c_str());
    m_app->mainFrame()->EnableDriveCommands();
}

QLabel *TestLinkWatch::linkPane() const
{
    return m_app->mainFrame()->statusBar()->findChild<QLabel *>(QStringLiteral("pane_link"));
}

void TestLinkWatch::lostAndBack_data()
{
    QTest::addColumn<Unplug>("how");
    QTest::newRow("drive hangs up") << Unplug::HangUpFault;
    QTest::newRow("simulator stopped") << Unplug::Stop;
}

void TestLinkWatch::lostAndBack()
{
    QFETCH(Unplug, how);
    startDrive(m_sim, 11);
    connectProgram();
    if (QTest::currentTestFailed())
        return;
    CLinkport *link = m_app->mainFrame()->m_pLinkport;
    QLabel *pane = linkPane();
    QVERIFY(pane);
    QVERIFY(pane->isHidden());
    QCOMPARE(link->ReadValue(1, 2), int16_t(11));

    if (how == Unplug::Stop) {
        m_sim->stop();
    } else {
        drivesim::NamedFault hangUp;
        hangUp.kind = drivesim::NamedFault::Kind::HangUp;
        hangUp.nth = 1;
        drivesim::FaultOptions faults;
        faults.named = {hangUp};
        m_sim->setFaults(faults);
        QCOMPARE(link->ReadValue(1, 2), int16_t(11)); // answered, then hung up
    }
    const QString lost = QStringLiteral("通信中断：串口 %1 已断开").arg(QString(m_linkPath));
    QTRY_COMPARE_WITH_TIMEOUT(pane->text(), lost, 10000);
    QVERIFY(!pane->isHidden());
    QCOMPARE(m_app->mainFrame()->statusBar()->currentMessage(), lost);
    QCOMPARE(link->GetConnectStatus(), 0);
    QCOMPARE(link->ReadValue(1, 2), int16_t(-1));
    QCOMPARE(m_app->mainFrame()->m_bLinkActive, 1); // the drive commands stay

    // A new simulator behind the same link path: the program opens it again.
    std::unique_ptr<DriveSim> back;
    startDrive(back, 22);
    const QString again = QStringLiteral("通信恢复：串口 %1 已重新打开").arg(QString(m_linkPath));
    QTRY_COMPARE_WITH_TIMEOUT(pane->text(), again, 10000);
    QCOMPARE(m_app->mainFrame()->statusBar()->currentMessage(), again);
    QCOMPARE(link->GetConnectStatus(), 1);
    QCOMPARE(link->ReadValue(1, 2), int16_t(22));
    m_sim = std::move(back);
}

// The user closing the port (the connection dialog's "断开") after it was
// lost ends the lost state: the pane is cleared.
void TestLinkWatch::userClosingEndsTheLostState()
{
    startDrive(m_sim, 11);
    connectProgram();
    if (QTest::currentTestFailed())
        return;
    CLinkport *link = m_app->mainFrame()->m_pLinkport;
    QLabel *pane = linkPane();
    QVERIFY(pane);
    m_sim->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!pane->isHidden(), 10000);
    QVERIFY(link->CloseCom() != 0);
    QTRY_VERIFY_WITH_TIMEOUT(pane->isHidden(), 10000);
    QVERIFY(pane->text().isEmpty());
    QCOMPARE(link->GetConnectStatus(), 0);
}

void TestLinkWatch::adapterFoundByItsSerialNumber_data()
{
    QTest::addColumn<bool>("renamed"); // back under another name, or another adapter took its name
    QTest::newRow("back under another name") << true;
    QTest::newRow("another adapter at its name") << false;
}

// An adapter with a USB serial number is known by it: it is opened again
// wherever it comes back, and another adapter given its old name is not
// taken for it. The adapters are simulated drives; the list of the
// machine's ports says which serial number each has.
void TestLinkWatch::adapterFoundByItsSerialNumber()
{
    QFETCH(bool, renamed);
    QList<CLinkWatch::SerialPort> ports;
    CLinkWatch::setPortLister([&ports] { return ports; });
    auto *watch = m_app->mainFrame()->findChild<CLinkWatch *>();
    QVERIFY(watch);
    const QString name = QString(m_linkPath); // the adapter's name, as /dev/ttyUSB0
    startDrive(m_sim, 11);
    ports = {{name, QStringLiteral("A1")}};
    connectProgram();
    if (QTest::currentTestFailed())
        return;
    CLinkport *link = m_app->mainFrame()->m_pLinkport;
    watch->check(); // learns the serial number
    m_sim->stop();
    watch->check();
    QCOMPARE(linkPane()->text(), QStringLiteral("通信中断：串口 %1 已断开").arg(name));

    std::unique_ptr<DriveSim> other;
    if (renamed) {
        struct stat st {};
        QVERIFY(lstat(m_linkPath.constData(), &st) != 0); // the old name went with the drive
        other = std::make_unique<DriveSim>(1);
        std::string error;
        QVERIFY2(other->start(&error), error.c_str());
        other->setRegister(2, 22);
        const QString elsewhere = QString::fromStdString(other->portPath());
        ports = {{elsewhere, QStringLiteral("A1")}};
        watch->check();
        QCOMPARE(linkPane()->text(), QStringLiteral("通信恢复：串口 %1 已重新打开").arg(elsewhere));
        QCOMPARE(link->PortPath(), other->portPath());
        QCOMPARE(link->ReadValue(1, 2), int16_t(22));
    } else {
        startDrive(other, 33); // at the old name
        ports = {{name, QStringLiteral("B7")}};
        watch->check();
        QCOMPARE(link->GetConnectStatus(), 0);
        QCOMPARE(other->requestCount(), uint64_t(0));
        ports = {{name, QStringLiteral("A1")}}; // the drive's own adapter is back there
        watch->check();
        QCOMPARE(link->GetConnectStatus(), 1);
        QCOMPARE(link->ReadValue(1, 2), int16_t(33));
    }
    link->CloseCom(); // before the drive goes
    CLinkWatch::setPortLister(nullptr); // it reads this function's list
    m_sim = std::move(other);
}

QTEST_MAIN(TestLinkWatch)
#include "tst_app_linkwatch.moc"
