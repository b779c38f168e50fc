// Where running simulated drives publish their ptys, and the drivesim program
// itself: started, spoken to over its pty, stopped.
#include "sim/DriveSim.h"
#include "simports/PortRegistry.h"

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

// Starts the drivesim program and returns the device path it prints first;
// empty when it did not come up.
QByteArray startProgram(QProcess &p, const QStringList &args)
{
    p.start(DRIVESIM_PROGRAM, args);
    if (!p.waitForStarted(10000))
        return {};
    for (int i = 0; i < 100 && !p.canReadLine(); ++i)
        p.waitForReadyRead(100);
    return p.canReadLine() ? p.readLine().trimmed() : QByteArray();
}

// Ends the program as Ctrl-C or a service manager would; true when it left
// cleanly.
bool stopProgram(QProcess &p)
{
    kill(pid_t(p.processId()), SIGTERM);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
}

// One holding register read by an independent master; -1 when it failed.
int readRegister(const QByteArray &port, int station, int address)
{
    modbus_t *mb = modbus_new_rtu(port.constData(), 115200, 'O', 8, 1);
    if (!mb || modbus_connect(mb) != 0) {
        modbus_free(mb);
        return -1;
    }
    modbus_set_slave(mb, station);
    modbus_set_response_timeout(mb, 0, 300000);
    uint16_t v = 0;
    const int rc = modbus_read_registers(mb, address, 1, &v);
    modbus_close(mb);
    modbus_free(mb);
    return rc == 1 ? v : -1;
}

} // namespace

class TestPortRegistry : public QObject {
    Q_OBJECT

    // The registry of this run, never the one of the simulators a developer
    // has running (the test wipes it).
    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void init()
    {
        // Each case starts from an empty registry.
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
        QTest::newRow("fractional station")
            << QStringList{"--station", "1.5"} << "bad value for --station";
        QTest::newRow("fractional delay") << QStringList{"--delay", "2.5"} << "bad value for --delay";
        QTest::newRow("share above 1") << QStringList{"--lost", "1.5"} << "bad value for --lost";
        QTest::newRow("missing value") << QStringList{"--delay"} << "missing value";
        QTest::newRow("parity") << QStringList{"--wire-parity", "X"} << "bad value";
        const char *badSettings[] = {"2",       "2=",      "=5",      "x=1",    "2=abc",
                                     "2=1.5",   "2= 7",    "65536=1", "-1=0",   "2=65536",
                                     "2=-32769", "2=0x",   "2=0x10000", "2=-0x1", "2=7=8"};
        for (const char *bad : badSettings)
            QTest::addRow("--set %s", bad)
                << QStringList{"--station", "3", "--set", bad} << "bad value for --set";
        const std::pair<const char *, const char *> badFaults[] = {
            {"--lose-reply", "0"},       {"--lose-reply", "read@"},  {"--lose-reply", "-2"},
            {"--lose-reply", "peek@5"},  {"--refuse", "write@12"},   {"--refuse", "3=0"},
            {"--refuse", "3=256"},       {"--bad-count", "@65536"},  {"--short-reply", "@5#0"},
            {"--hang-up-after", "2 "},   {"--hang-up-after", "@5#x"}};
        for (const auto &[opt, bad] : badFaults)
            QTest::addRow("%s %s", opt, bad)
                << QStringList{opt, bad} << QString("bad value for ") + opt;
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

    // The help says what the program is and lists every option.
    void programHelp()
    {
        QProcess p;
        p.start(DRIVESIM_PROGRAM, {"--help"});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QString help = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *word : {"Modbus RTU slave", "pseudo-terminal", "address 0", "--station",
                                 "--set", "--strict-broadcast", "--no-publish", "--wire-baud",
                                 "--lose-reply", "--refuse", "--bad-count", "--short-reply",
                                 "--hang-up-after", "read@R", "mbpoll"})
            QVERIFY2(help.contains(word), word);
        QVERIFY(portregistry::publishedPorts().empty());
    }

    void programPresets_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("station"); // address the master reads from
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("value"); // -1: no reply
        QTest::newRow("decimal") << QStringList{"--set", "5=1234"} << 1 << 5 << 1234;
        QTest::newRow("negative") << QStringList{"--set", "5=-2"} << 1 << 5 << 0xFFFE;
        QTest::newRow("largest unsigned") << QStringList{"--set", "5=65535"} << 1 << 5 << 0xFFFF;
        QTest::newRow("connection test fails") << QStringList{"--set", "2=0xFFFF"} << 1 << 2
                                               << 0xFFFF;
        QTest::newRow("hex register, last one wins")
            << QStringList{"--set", "0x10=1", "--set", "16=0x2a"} << 1 << 16 << 42;
        QTest::newRow("capture memory") << QStringList{"--set", "26383=-32768"} << 1 << 26383
                                        << 0x8000;
        QTest::newRow("address 0 answered") << QStringList{"--set", "9=5"} << 0 << 9 << 5;
        QTest::newRow("address 0, strict")
            << QStringList{"--set", "9=5", "--strict-broadcast"} << 0 << 9 << -1;
    }

    // Registers preset from the command line read back over the pty; reads for
    // address 0 are answered unless the drive keeps to the broadcast rule.
    void programPresets()
    {
        QFETCH(QStringList, args);
        QFETCH(int, station);
        QFETCH(int, address);
        QFETCH(int, value);
        QProcess p;
        const QByteArray path = startProgram(p, args + QStringList{"--no-publish"});
        QVERIFY2(path.startsWith("/dev/"), p.readAllStandardError().constData());
        QCOMPARE(readRegister(path, station, address), value);
        QCOMPARE(readRegister(path, 1, 5), address == 5 ? value : 40); // still in step
        QVERIFY(stopProgram(p));
    }

    void programFaults_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<int>>("reads");  // registers read one after the other
        QTest::addColumn<QList<int>>("values"); // what each read gives, -1: nothing
        QTest::newRow("lose the 2nd reply")
            << QStringList{"--lose-reply", "2"} << QList<int>{5, 5, 5} << QList<int>{40, -1, 40};
        QTest::newRow("refuse reads of register 7")
            << QStringList{"--refuse", "read@7=2"} << QList<int>{7, 5, 7}
            << QList<int>{-1, 40, -1};
        QTest::newRow("short reply to the 2nd read of register 7")
            << QStringList{"--short-reply", "read@7#2"} << QList<int>{7, 7, 7}
            << QList<int>{77, -1, 77};
        QTest::newRow("wrong count to every read") << QStringList{"--bad-count", "@5", "--bad-count", "@7"}
                                                   << QList<int>{5, 7} << QList<int>{-1, -1};
        QTest::newRow("hang up after 2 requests")
            << QStringList{"--hang-up-after", "2"} << QList<int>{5, 7, 5} << QList<int>{40, 77, -1};
    }

    // Faults on cue from the command line hit the requests they name.
    void programFaults()
    {
        QFETCH(QStringList, args);
        QFETCH(QList<int>, reads);
        QFETCH(QList<int>, values);
        QProcess p;
        const QByteArray path =
            startProgram(p, args + QStringList{"--no-publish", "--set", "7=77"});
        QVERIFY2(path.startsWith("/dev/"), p.readAllStandardError().constData());
        for (int i = 0; i < reads.size(); ++i)
            QCOMPARE(readRegister(path, 1, reads[i]), values[i]);
        QVERIFY(stopProgram(p));
    }

    // --link replaces a symbolic link left behind, but never a file that is
    // no link: the program serves without its link and the file stays.
    void programLinkSparesFiles()
    {
        QFile plain("drive-notes.txt");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("keep me\n");
        plain.close();
        QFile::remove("stale.tty");
        QVERIFY(QFile::link("/dev/null", "stale.tty"));

        QProcess p;
        QByteArray path = startProgram(p, {"--no-publish", "--link", "drive-notes.txt"});
        QVERIFY(path.startsWith("/dev/pts/"));
        QVERIFY(stopProgram(p));
        const QByteArray messages = p.readAllStandardError();
        QVERIFY2(messages.contains("cannot create link"), messages.constData());
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QCOMPARE(plain.readAll(), QByteArray("keep me\n"));
        plain.close();

        path = startProgram(p, {"--no-publish", "--link", "stale.tty"});
        QVERIFY2(path.startsWith("/dev/pts/"), p.readAllStandardError().constData());
        QCOMPARE(QFileInfo("stale.tty").symLinkTarget(), QString::fromUtf8(path));
        QVERIFY(stopProgram(p));
        QVERIFY(!QFileInfo("stale.tty").isSymLink());
    }

    // The program prints its device, publishes it, answers as the station it
    // was given, and cleans up on SIGTERM.
    void programServes()
    {
        QProcess p;
        const QByteArray path = startProgram(p, {"--station", "5", "--link", "drive.tty"});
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

        QVERIFY(stopProgram(p));
        QVERIFY(portregistry::publishedPorts().empty());
        QVERIFY(!QFileInfo("drive.tty").isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestPortRegistry)
#include "tst_sim_portregistry.moc"
