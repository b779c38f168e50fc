// The simulator's pty after a master went away in the middle of an exchange
// (Ctrl-C, killed, or gone after a time-out with the drive's reply still to
// come): the next master opens it with any parity and reads what the drive
// holds. Both masters are processes of their own on the real pty. The first
// is the program's link, which sets the line and takes it for exclusive use,
// or a foreign master (plain libmodbus, as mbpoll), which only sets the line;
// the next is a foreign master of a user without the privilege that
// overrides exclusive use, and it takes the first reply it gets for its own.
#include "sim/DriveSim.h"
#include "common/ModbusCrc.h"

#include <modbus.h>

#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include <memory>

using drivesim::DriveSim;

namespace {

constexpr int kReplyDelayMs = 100; // every exchange is under way this long
constexpr int kReg = 97;
constexpr int kValue = 1234;

enum class GoesAway { Interrupt, Kill, TimesOut };

} // namespace

Q_DECLARE_METATYPE(GoesAway)

class TestPtyReuse : public QObject {
    Q_OBJECT

    // The simulator under test: in-process, or the drivesim program.
    std::unique_ptr<DriveSim> m_sim;
    std::unique_ptr<QProcess> m_program;
    QString m_path;

    bool startSimulator(bool program)
    {
        if (!program) {
            m_sim = std::make_unique<DriveSim>(1);
            drivesim::FaultOptions slow;
            slow.extraDelayMs = kReplyDelayMs;
            m_sim->setFaults(slow);
            m_sim->setRegister(kReg, kValue);
            std::string error;
            if (!m_sim->start(&error)) {
                qWarning("%s", error.c_str());
                return false;
            }
            m_path = QString::fromStdString(m_sim->portPath());
            return true;
        }
        m_program = std::make_unique<QProcess>();
        m_program->start(DRIVESIM_PROGRAM, {"--no-publish", "--delay", QString::number(kReplyDelayMs),
                                            "--set", QStringLiteral("%1=%2").arg(kReg).arg(kValue)});
        if (!m_program->waitForStarted(10000))
            return false;
        QElapsedTimer t;
        t.start();
        while (!m_program->canReadLine() && t.elapsed() < 10000)
            m_program->waitForReadyRead(100);
        m_path = QString::fromLocal8Bit(m_program->readLine().trimmed());
        return m_path.startsWith(QLatin1String("/dev/"));
    }

    // A master's process; its output once it ended.
    static QByteArray runToEnd(QProcess &client, int *exitCode)
    {
        if (!client.waitForFinished(10000)) {
            client.kill();
            client.waitForFinished();
            return "did not end: " + client.readAll();
        }
        *exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
        return client.readAll().trimmed();
    }

private slots:
    void cleanup()
    {
        m_sim.reset();
        if (m_program) {
            m_program->terminate();
            if (!m_program->waitForFinished(5000))
                m_program->kill();
            m_program.reset();
        }
    }

    void nextMasterReads_data()
    {
        QTest::addColumn<bool>("program");
        QTest::addColumn<QString>("master");
        QTest::addColumn<GoesAway>("how");
        QTest::addColumn<QString>("parity"); // of both masters
        const std::pair<const char *, GoesAway> ways[] = {
            {"SIGINT", GoesAway::Interrupt}, {"SIGKILL", GoesAway::Kill}, {"time-out", GoesAway::TimesOut}};
        for (const char *master : {"link", "foreign"})
            for (const auto &[name, how] : ways)
                for (const char *parity : {"O", "E", "N"})
                    QTest::addRow("in-process, %s master, %s, parity %s", master, name, parity)
                        << false << QString::fromLatin1(master) << how << QString::fromLatin1(parity);
        // The program serves through the same library.
        for (const auto &[name, how] : ways)
            QTest::addRow("drivesim, link master, %s, parity O", name)
                << true << QStringLiteral("link") << how << QStringLiteral("O");
    }

    void nextMasterReads()
    {
        QFETCH(bool, program);
        QFETCH(QString, master);
        QFETCH(GoesAway, how);
        QFETCH(QString, parity);
        QVERIFY(startSimulator(program));

        QProcess first;
        const bool holds = how != GoesAway::TimesOut;
        first.start(PTYCLIENT_PROGRAM, {m_path, parity, master, holds ? "hold" : "give-up"});
        QVERIFY(first.waitForStarted(10000));
        int exitCode = 0;
        if (holds) {
            QElapsedTimer t;
            t.start();
            while (!first.canReadLine() && first.state() == QProcess::Running && t.elapsed() < 10000)
                first.waitForReadyRead(100);
            QCOMPARE(first.readLine().trimmed(), QByteArray("reading"));
            // Its next read is out now, and answered only after the delay.
            QTest::qWait(kReplyDelayMs / 3);
            if (how == GoesAway::Interrupt)
                QCOMPARE(::kill(pid_t(first.processId()), SIGINT), 0);
            else
                first.kill();
            runToEnd(first, &exitCode);
            QCOMPARE(exitCode, -1);
        } else {
            const QByteArray said = runToEnd(first, &exitCode);
            QVERIFY2(exitCode == 0, said);
        }
        // The reply to the gone master's last request goes out meanwhile.
        if (m_sim)
            QTRY_COMPARE_WITH_TIMEOUT(m_sim->replyCount(), m_sim->requestCount(), 5000);
        else
            QTest::qWait(2 * kReplyDelayMs);

        QProcess next;
        next.start(PTYCLIENT_PROGRAM, {m_path, parity, "read", QString::number(kReg)});
        QVERIFY(next.waitForStarted(10000));
        const QByteArray said = runToEnd(next, &exitCode);
        QVERIFY2(exitCode == 0, said);
        QCOMPARE(said, QByteArray::number(kValue));
    }

    void mastersBackToBack_data()
    {
        QTest::addColumn<char>("parity");
        QTest::newRow("even") << 'E';
        QTest::newRow("odd") << 'O';
    }

    // Masters one right after the other, as a script polling the drive runs
    // them: each opens the line, sets it, reads a register and puts the
    // settings back as it found them. The simulator looks at the line a
    // moment after each has gone, when the next one may be setting it: put
    // back then, the next master's settings would read to the C library as
    // no change (a pty takes no parity bit) and its open would fail with
    // "Invalid argument", now and then (once in a few thousand opens here,
    // more often on a loaded machine).
    void mastersBackToBack()
    {
        QFETCH(char, parity);
        DriveSim sim(1);
        sim.setRegister(kReg, kValue);
        std::string error;
        QVERIFY2(sim.start(&error), error.c_str());
        const std::string path = sim.portPath();
        QStringList refused;
        for (int i = 0; i < 4000 && refused.size() < 3; ++i) {
            modbus_t *mb = modbus_new_rtu(path.c_str(), 115200, parity, 8, 1);
            QVERIFY(mb);
            if (modbus_connect(mb) != 0) {
                refused << QStringLiteral("master %1: %2").arg(i).arg(modbus_strerror(errno));
            } else {
                // An exchange as each master has one; what it reads is not
                // the point here.
                modbus_set_slave(mb, 1);
                modbus_set_response_timeout(mb, 0, 500000);
                uint16_t v = 0;
                modbus_read_registers(mb, kReg, 1, &v);
                modbus_close(mb);
            }
            modbus_free(mb);
        }
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join("; ")));
    }

    // A master gone after a request and the first bytes of the next, while
    // the drive is busy answering the first: the reply nobody reads and the
    // unfinished request are dropped, and the drive still stops when told to.
    void halfARequestLeftBehind()
    {
        QVERIFY(startSimulator(false));
        const QByteArray path = m_path.toLocal8Bit();
        const int fd = open(path.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        termios raw{};
        tcgetattr(fd, &raw);
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
        // Read register kReg of device 1, CRC included; then the next
        // request's first bytes.
        const uint8_t bytes[] = {1, 3, 0, kReg, 0, 1, 0xD5, 0xD4, 1, 3, 0};
        QCOMPARE(write(fd, bytes, sizeof bytes), ssize_t(sizeof bytes));
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestCount(), uint64_t(1), 5000);
        close(fd);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->replyCount(), uint64_t(1), 5000);
        QTest::qWait(kReplyDelayMs); // time for a look at the line
        m_sim->stop(); // hangs when the drive waits for the rest of the request
        QVERIFY(!m_sim->isRunning());
    }

    // A broadcast write is sent and the port closed at once, as no reply
    // comes: the drive carries it out all the same.
    void requestSentJustBeforeClosing()
    {
        QVERIFY(startSimulator(false));
        m_sim->setFaults({});
        const QByteArray path = m_path.toLocal8Bit();
        for (const uint8_t value : {21, 22, 23}) {
            const int fd = open(path.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            termios raw{};
            tcgetattr(fd, &raw);
            cfmakeraw(&raw);
            tcsetattr(fd, TCSANOW, &raw);
            uint8_t frame[8] = {0, 6, 0, kReg, 0, value};
            const uint16_t crc = modbuscrc::crc16(frame, 6);
            frame[6] = uint8_t(crc & 0xFF);
            frame[7] = uint8_t(crc >> 8);
            QCOMPARE(write(fd, frame, sizeof frame), ssize_t(sizeof frame));
            close(fd);
            QTRY_COMPARE_WITH_TIMEOUT(int(m_sim->registerValue(kReg)), int(value), 5000);
        }
    }

    // Another descriptor of the line closed while a master is still there,
    // in the middle of its exchange (a second program refused the port, a
    // look at its settings): that master keeps its line settings, its
    // exclusive use and the reply it waits for.
    void masterStillThereKeepsTheLine()
    {
        QVERIFY(startSimulator(false));
        const QByteArray path = m_path.toLocal8Bit();
        const int other = open(path.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(other >= 0);
        modbus_t *mb = modbus_new_rtu(path.constData(), 115200, 'E', 8, 1);
        QVERIFY(mb);
        auto freeContext = qScopeGuard([mb] {
            modbus_close(mb);
            modbus_free(mb);
        });
        QCOMPARE(modbus_set_slave(mb, 1), 0);
        QCOMPARE(modbus_connect(mb), 0);
        const int fd = modbus_get_socket(mb);
        QCOMPARE(ioctl(fd, TIOCEXCL), 0);
        termios before{};
        QCOMPARE(tcgetattr(fd, &before), 0);

        // Read register kReg of device 1.
        uint8_t request[] = {1, 3, 0, kReg, 0, 1};
        QVERIFY(modbus_send_raw_request(mb, request, int(sizeof request)) > 0);
        QCOMPARE(close(other), 0);
        modbus_set_response_timeout(mb, 2, 0);
        uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
        QCOMPARE(modbus_receive_confirmation(mb, reply), 7);
        QCOMPARE(reply[3] << 8 | reply[4], kValue);

        // The drive looks at the line once the reply is out, and lifts the
        // exclusive use for that moment.
        QTest::qWait(kReplyDelayMs);
        int exclusive = 0;
        QCOMPARE(ioctl(fd, TIOCGEXCL, &exclusive), 0);
        QCOMPARE(exclusive, 1);
        termios after{};
        QCOMPARE(tcgetattr(fd, &after), 0);
        QCOMPARE(after.c_cflag, before.c_cflag);
        QCOMPARE(after.c_iflag, before.c_iflag);
        QCOMPARE(after.c_lflag, before.c_lflag);
        QCOMPARE(cfgetispeed(&after), cfgetispeed(&before));
    }
};

QTEST_GUILESS_MAIN(TestPtyReuse)
#include "tst_sim_ptyreuse.moc"
