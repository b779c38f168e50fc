// Where running simulated drives publish their ptys, and the drivesim program
// itself: started, spoken to over its pty, stopped.
#include "DriveSim.h"
#include "PortRegistry.h"

#include <modbus.h>

#include <QtTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The id of a process that has ended.
pid_t deadPid()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

class TestPortRegistry : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Each case starts from an empty registry below its own runtime dir.
        QDir(QString::fromStdString(portregistry::directory())).removeRecursively();
    }

    void directoryFollowsRuntimeDir()
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        QVERIFY(!runtime.isEmpty());
        QCOMPARE(QString::fromStdString(portregistry::directory()),
                 QString::fromUtf8(runtime) + "/axtune-drivesim");
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(QString::fromStdString(portregistry::directory()),
                 QString("/tmp/axtune-drivesim-%1").arg(getuid()));
        qputenv("XDG_RUNTIME_DIR", runtime);
    }

    // Publications are listed oldest first and disappear when withdrawn.
    void publishAndWithdraw()
    {
        const std::string a = portregistry::publish("/dev/pts/91");
        QTest::qWait(20); // distinct modification times
        const std::string b = portregistry::publish("/dev/pts/92");
        QVERIFY(!a.empty() && !b.empty() && a != b);
        QCOMPARE(portregistry::publishedPorts(),
                 (std::vector<std::string>{"/dev/pts/91", "/dev/pts/92"}));
        QVERIFY(QFileInfo(QString::fromStdString(a)).fileName().startsWith(
            QString::number(getpid())));
        portregistry::unpublish(a);
        QCOMPARE(portregistry::publishedPorts(), (std::vector<std::string>{"/dev/pts/92"}));
        portregistry::unpublish(b);
        QVERIFY(portregistry::publishedPorts().empty());
    }

    // A simulator that died leaves its file behind: it is not listed, and is
    // removed. Files that are no publication are left alone.
    void staleAndForeignFiles()
    {
        const QString dir = QString::fromStdString(portregistry::directory());
        portregistry::publish("/dev/pts/93");
        const QString stale = dir + QString("/%1-1").arg(deadPid());
        QFile f(stale);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("/dev/pts/94\n");
        f.close();
        QFile foreign(dir + "/notes.txt");
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write("/dev/pts/95\n");
        foreign.close();
        QFile empty(dir + QString("/%1-77").arg(getpid()));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        QCOMPARE(portregistry::publishedPorts(), (std::vector<std::string>{"/dev/pts/93"}));
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(dir + "/notes.txt"));
    }

    // A running simulator publishes on request and withdraws when stopped.
    void simulatorPublishes()
    {
        drivesim::DriveSim sim;
        QVERIFY(!sim.publish()); // nothing to publish before it runs
        QVERIFY(sim.start());
        QVERIFY(portregistry::publishedPorts().empty());
        QVERIFY(sim.publish());
        QCOMPARE(portregistry::publishedPorts(), (std::vector<std::string>{sim.portPath()}));
        sim.stop();
        QVERIFY(portregistry::publishedPorts().empty());
    }

    void programRejectsBadOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << QStringList{"--frobnicate", "1"} << "unknown option";
        QTest::newRow("station 0") << QStringList{"--station", "0"} << "bad value for --station";
        QTest::newRow("share above 1") << QStringList{"--lost", "1.5"} << "bad value for --lost";
        QTest::newRow("missing value") << QStringList{"--delay"} << "missing value";
        QTest::newRow("parity") << QStringList{"--wire-parity", "X"} << "bad value";
    }

    // Bad options get a message and exit code 2, before any pty is made.
    void programRejectsBadOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QProcess p;
        p.start(DRIVESIM_PROGRAM, args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY2(QString::fromUtf8(p.readAllStandardError()).contains(message),
                 qPrintable(message));
        QVERIFY(portregistry::publishedPorts().empty());
    }

    // The program prints its device, publishes it, answers as the station it
    // was given, and cleans up on SIGTERM.
    void programServes()
    {
        QProcess p;
        p.start(DRIVESIM_PROGRAM, {"--station", "5", "--link", "drive.tty"});
        QVERIFY(p.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine(), 10000);
        const QByteArray path = p.readLine().trimmed();
        QVERIFY(path.startsWith("/dev/pts/"));
        QTRY_COMPARE_WITH_TIMEOUT(portregistry::publishedPorts(),
                                  (std::vector<std::string>{path.toStdString()}), 5000);
        QCOMPARE(QFileInfo("drive.tty").symLinkTarget(), QString::fromUtf8(path));

        modbus_t *mb = modbus_new_rtu("drive.tty", 9600, 'E', 8, 1);
        QVERIFY(mb);
        QCOMPARE(modbus_connect(mb), 0);
        modbus_set_slave(mb, 5);
        uint16_t v = 0;
        const int rc = modbus_read_registers(mb, 5, 1, &v);
        modbus_close(mb);
        modbus_free(mb);
        QCOMPARE(rc, 1);
        QCOMPARE(v, uint16_t(40));

        kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(portregistry::publishedPorts().empty());
        QVERIFY(!QFileInfo("drive.tty").isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestPortRegistry)
#include "tst_portregistry.moc"
