// Several simulated drives on one pty, as on an RS-485 bus: a master (libmodbus
// on the pty's slave side) reaches each by its station number, all of them by
// a broadcast, and nobody at a number the bus does not have.
#include "sim/DriveSim.h"
#include "sim/StationList.h"
#include "common/DriveCommands.h"
#include "common/ModbusCrc.h"

#include <modbus.h>

#include <QtTest>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

using drivesim::DriveSim;

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

const std::vector<int> kBus{1, 2, 5};
constexpr uint16_t kReg = 97; // a parameter every model takes any value in

// A request frame as it goes on the line: the bytes, then their CRC.
QByteArray withCrc(const QByteArray &frame)
{
    const uint16_t crc = modbuscrc::crc16(reinterpret_cast<const uint8_t *>(frame.constData()),
                                          size_t(frame.size()));
    return frame + char(crc & 0xFF) + char(crc >> 8);
}

QByteArray frame(std::initializer_list<int> bytes)
{
    QByteArray f;
    for (const int b : bytes)
        f.append(char(b));
    return withCrc(f);
}

// The register values of the drives of the bus, in its order.
std::vector<int> values(DriveSim &sim, uint16_t address)
{
    std::vector<int> v;
    for (const int station : sim.stations())
        v.push_back(sim.drive(station).registerValue(address));
    return v;
}

} // namespace

class TestDriveBus : public QObject {
    Q_OBJECT

    std::unique_ptr<DriveSim> m_sim;
    modbus_t *m_mb = nullptr;

    bool startBus(const std::vector<int> &stations)
    {
        m_sim = std::make_unique<DriveSim>(stations);
        std::string error;
        if (!m_sim->start(&error)) {
            qWarning("%s", error.c_str());
            return false;
        }
        m_mb = modbus_new_rtu(m_sim->portPath().c_str(), 115200, 'N', 8, 1);
        if (!m_mb || modbus_connect(m_mb) != 0)
            return false;
        modbus_set_response_timeout(m_mb, 0, 300000);
        return true;
    }

    int read(int station, int address)
    {
        modbus_set_slave(m_mb, station);
        uint16_t v = 0;
        return modbus_read_registers(m_mb, address, 1, &v) == 1 ? v : -1;
    }
    int write(int station, int address, int value)
    {
        modbus_set_slave(m_mb, station);
        return modbus_write_register(m_mb, address, value);
    }
    // Writes bytes to the line as they are and returns everything the bus
    // sends back within a quiet spell.
    QByteArray exchange(const QByteArray &bytes)
    {
        const int fd = modbus_get_socket(m_mb);
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size()))
            return "write failed";
        QByteArray got;
        pollfd line{fd, POLLIN, 0};
        char buf[512];
        while (poll(&line, 1, 200) == 1 && (line.revents & POLLIN)) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, int(n));
        }
        return got;
    }
    // Each drive holds its own station number times 10 in kReg.
    void markDrives()
    {
        for (const int station : m_sim->stations())
            m_sim->drive(station).setRegister(kReg, uint16_t(10 * station));
    }

private slots:
    void cleanup()
    {
        if (m_mb) {
            modbus_close(m_mb);
            modbus_free(m_mb);
            m_mb = nullptr;
        }
        m_sim.reset();
    }

    void ownRequests_data()
    {
        QTest::addColumn<int>("station");
        QTest::addColumn<QByteArray>("request"); // address byte left out
        QTest::addColumn<QByteArray>("reply");   // address byte and CRC left out
        QTest::addColumn<std::vector<int>>("after"); // kReg of drives 1, 2, 5
        const QByteArray read("\x03\x00\x61\x00\x01", 5);
        for (const int station : kBus)
            QTest::addRow("read at %d", station)
                << station << read << QByteArray("\x03\x02\x00", 3) + char(10 * station)
                << std::vector<int>{10, 20, 50};
        const QByteArray write("\x06\x00\x61\x01\x2C", 5);
        QTest::newRow("write at 1") << 1 << write << write << std::vector<int>{300, 20, 50};
        QTest::newRow("write at 5") << 5 << write << write << std::vector<int>{10, 20, 300};
        const QByteArray block("\x10\x00\x61\x00\x02\x04\x01\x2C\x00\x07", 10);
        QTest::newRow("block write at 2")
            << 2 << block << block.left(5) << std::vector<int>{10, 300, 50};
    }

    // A request for one station is answered by that drive alone, from its
    // own register file, and changes nothing in the others.
    void ownRequests()
    {
        QFETCH(int, station);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(std::vector<int>, after);
        QVERIFY(startBus(kBus));
        markDrives();
        const QByteArray address(1, char(station));
        QCOMPARE(exchange(withCrc(address + request)), withCrc(address + reply));
        QCOMPARE(values(*m_sim, kReg), after);
        for (const int s : kBus) {
            const auto log = m_sim->drive(s).requests();
            QCOMPARE(log.size(), size_t(s == station ? 1 : 0));
            QCOMPARE(m_sim->drive(s).requestCount(), uint64_t(s == station ? 1 : 0));
        }
        QCOMPARE(int(m_sim->requests().at(0).station), station);
        QCOMPARE(m_sim->requestCount(), uint64_t(1));
    }

    void broadcast_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<std::vector<int>>("after"); // kReg of drives 1, 2, 5
        QTest::newRow("write") << frame({0, 6, 0, 0x61, 0x01, 0x2C}) << std::vector<int>{300, 300, 300};
        QTest::newRow("block write")
            << frame({0, 0x10, 0, 0x61, 0, 2, 4, 0x01, 0x2C, 0, 7}) << std::vector<int>{300, 300, 300};
        QTest::newRow("refused write") << frame({0, 6, 0x26, 0x50, 0, 1}) << std::vector<int>{10, 20, 50};
        QTest::newRow("read") << frame({0, 3, 0, 0x61, 0, 1}) << std::vector<int>{10, 20, 50};
    }

    // Address 0 reaches every drive of the bus and none answers, not even a
    // read (there is no single drive to answer it) or a refused write. The
    // next request is read in step.
    void broadcast()
    {
        QFETCH(QByteArray, request);
        QFETCH(std::vector<int>, after);
        QVERIFY(startBus(kBus));
        markDrives();
        QCOMPARE(exchange(request), QByteArray());
        QCOMPARE(read(2, kReg), after[1]); // in step, and all is carried out now
        QCOMPARE(values(*m_sim, kReg), after);
        QCOMPARE(values(*m_sim, 9808), (std::vector<int>{0, 0, 0}));
        for (const int s : kBus) {
            QCOMPARE(m_sim->drive(s).requestCount(), uint64_t(s == 2 ? 2 : 1));
            QCOMPARE(int(m_sim->drive(s).requests().at(0).station), 0);
        }
    }

    void unknownStation_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply"); // to what follows it at once
        QTest::addColumn<int>("next");         // station asked afterwards
        QTest::newRow("read at 3") << frame({3, 3, 0, 0x61, 0, 1}) << QByteArray() << 2;
        QTest::newRow("write at 4") << frame({4, 6, 0, 0x61, 0, 9}) << QByteArray() << 1;
        QTest::newRow("block write at 247")
            << frame({247, 0x10, 0, 0x61, 0, 1, 2, 0, 9}) << QByteArray() << 5;
        QTest::newRow("read at 3, then one at 5 at once")
            << frame({3, 3, 0, 0x61, 0, 1}) + frame({5, 3, 0, 0x61, 0, 1})
            << frame({5, 3, 2, 0, 50}) << 2;
        QByteArray badCrc = frame({2, 6, 0, 0x61, 0, 9});
        badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 0x5A);
        QTest::newRow("write at 2, bad CRC") << badCrc << QByteArray() << 2;
        badCrc = frame({5, 3, 0, 0x61, 0, 1});
        badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 0x5A);
        QTest::newRow("read at 5, bad CRC") << badCrc << QByteArray() << 5;
    }

    // A request for a station the bus does not have (or one spoilt on the
    // line) gets no reply, changes nothing, and costs no later request.
    void unknownStation()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(int, next);
        QVERIFY(startBus(kBus));
        markDrives();
        QCOMPARE(exchange(request), reply);
        QCOMPARE(read(next, kReg), 10 * next);
        QCOMPARE(values(*m_sim, kReg), (std::vector<int>{10, 20, 50}));
        QCOMPARE(m_sim->requestCount(), uint64_t(reply.isEmpty() ? 1 : 2));
    }

    void eachDriveItsOwn_data()
    {
        QTest::addColumn<int>("station");  // 0: broadcast
        QTest::addColumn<int>("reg");      // where the alarm clear word goes
        QTest::addColumn<std::vector<int>>("alarms"); // register 160 of 1, 2, 5 after
        QTest::newRow("KTA_X at 1 by 501") << 1 << 501 << std::vector<int>{0, 12, 12};
        QTest::newRow("KTB at 2 by 201") << 2 << 201 << std::vector<int>{12, 0, 12};
        QTest::newRow("KTB at 2 by 501") << 2 << 501 << std::vector<int>{12, 12, 12};
        QTest::newRow("broadcast by 201") << 0 << 201 << std::vector<int>{12, 0, 0};
        QTest::newRow("broadcast by 501") << 0 << 501 << std::vector<int>{0, 12, 12};
    }

    // Every drive has a model, alarms and save of its own: the alarm clear
    // word works at its own model's register, and only in the drives it
    // reaches.
    void eachDriveItsOwn()
    {
        QFETCH(int, station);
        QFETCH(int, reg);
        QFETCH(std::vector<int>, alarms);
        QVERIFY(startBus(kBus));
        QVERIFY(m_sim->drive(2).setModel("KTB"));
        QVERIFY(m_sim->drive(5).setModel("KTE"));
        QCOMPARE(m_sim->drive(1).model(), std::string("KTA_X"));
        m_sim->setAlarms(12, 0);
        const QByteArray request = frame({station, 6, reg >> 8, reg & 0xFF, 0, DRIVE_ALARM_CLEAR_WORD});
        QCOMPARE(exchange(request), station == 0 ? QByteArray() : request);
        QVERIFY(read(2, 2) >= 0); // in step, and a broadcast carried out by now
        QCOMPARE(values(*m_sim, 160), alarms);

        // The save word saves in the drive it reaches, nowhere else.
        drivesim::Timing fast;
        fast.saveMs = 0;
        m_sim->setTiming(fast);
        QCOMPARE(write(5, 500, uint16_t(DRIVE_SAVE_WORD)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->drive(5).saveCount(), uint64_t(1), 5000);
        QCOMPARE(m_sim->drive(1).saveCount() + m_sim->drive(2).saveCount(), uint64_t(0));
    }

    void addressZeroRead_data()
    {
        QTest::addColumn<std::vector<int>>("stations");
        QTest::addColumn<bool>("answered");
        QTest::newRow("one drive, station 1") << std::vector<int>{1} << true;
        QTest::newRow("one drive, station 3") << std::vector<int>{3} << true;
        QTest::newRow("two drives") << std::vector<int>{1, 2} << false;
        QTest::newRow("three drives") << kBus << false;
    }

    // A read for address 0 is the one drive's on a point-to-point cable,
    // answered from address 0; on a bus it is nobody's.
    void addressZeroRead()
    {
        QFETCH(std::vector<int>, stations);
        QFETCH(bool, answered);
        QVERIFY(startBus(stations));
        markDrives();
        const int own = 10 * stations.front();
        QCOMPARE(exchange(frame({0, 3, 0, 0x61, 0, 1})),
                 answered ? frame({0, 3, 2, 0, own}) : QByteArray());
        QCOMPARE(read(stations.front(), kReg), own);
    }

    // Renumbering keeps each position's drive; a station taken off the bus
    // is gone for the master and for the test's handles.
    void renumbering()
    {
        QVERIFY(startBus(kBus));
        markDrives();
        drivesim::StationDrive five = m_sim->drive(5);
        QVERIFY(!m_sim->setStations({7, 7}));
        QVERIFY(!m_sim->setStations({}));
        QVERIFY(!m_sim->setStations({0}));
        QVERIFY(!m_sim->setStations({248}));
        QCOMPARE(m_sim->stations(), kBus);
        QVERIFY(m_sim->setStations({9, 1, 2, 4}));
        QCOMPARE(m_sim->stations(), (std::vector<int>{9, 1, 2, 4}));
        QCOMPARE(read(9, kReg), 10); // the first drive, renumbered
        QCOMPARE(read(1, kReg), 20);
        QCOMPARE(read(2, kReg), 50);
        QCOMPARE(read(4, kReg), int(DriveSim().registerValue(kReg))); // a new one, at factory values
        modbus_set_response_timeout(m_mb, 0, 100000);
        QCOMPARE(read(5, kReg), -1);
        QCOMPARE(five.registerValue(kReg), uint16_t(0));
        five.setRegister(kReg, 1); // does nothing
        QCOMPARE(values(*m_sim, kReg), (std::vector<int>{10, 20, 50, read(4, kReg)}));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, m_sim->drive(5));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, DriveSim({1, 1}));
    }

    void stationList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::vector<int>>("stations"); // empty: refused
        QTest::newRow("one") << "1" << std::vector<int>{1};
        QTest::newRow("three") << "1,2,5" << std::vector<int>{1, 2, 5};
        QTest::newRow("any order") << "247,3" << std::vector<int>{247, 3};
        QTest::newRow("twice") << "1,2,1" << std::vector<int>{};
        QTest::newRow("zero") << "0" << std::vector<int>{};
        QTest::newRow("too high") << "248" << std::vector<int>{};
        QTest::newRow("empty") << "" << std::vector<int>{};
        QTest::newRow("empty entry") << "1,,2" << std::vector<int>{};
        QTest::newRow("trailing comma") << "1,2," << std::vector<int>{};
        QTest::newRow("space") << "1, 2" << std::vector<int>{};
        QTest::newRow("sign") << "+1" << std::vector<int>{};
        QTest::newRow("long number") << "00000000001" << std::vector<int>{};
        QTest::newRow("range") << "1-3" << std::vector<int>{};
    }

    void stationList()
    {
        QFETCH(QString, text);
        QFETCH(std::vector<int>, stations);
        const auto parsed = drivesim::parseStations(text.toStdString());
        QCOMPARE(parsed.value_or(std::vector<int>{}), stations);
    }

    void program_data()
    {
        QTest::addColumn<QStringList>("args");
        // What stations 1..6 have in registers 160 and 97; -1: no reply.
        QTest::addColumn<std::vector<int>>("alarms");
        QTest::addColumn<std::vector<int>>("values");
        QTest::newRow("one station")
            << QStringList{"--station", "2", "--alarm", "12", "--set", "97=3"}
            << std::vector<int>{-1, 12, -1, -1, -1, -1} << std::vector<int>{-1, 3, -1, -1, -1, -1};
        QTest::newRow("three stations")
            << QStringList{"--station", "1,2,5", "--alarm", "12", "--set", "97=3"}
            << std::vector<int>{12, 12, -1, -1, 12, -1} << std::vector<int>{3, 3, -1, -1, 3, -1};
        QTest::newRow("one drive of its own")
            << QStringList{"--station", "1,2,5", "--alarm", "12", "--set", "97=3", "--drive", "5",
                           "--model", "KTB", "--alarm", "7", "--drive", "1", "--set", "97=4"}
            << std::vector<int>{12, 12, -1, -1, 7, -1} << std::vector<int>{4, 3, -1, -1, 3, -1};
    }

    // Starts the drivesim program with args; its port, or "" when it did not
    // print one.
    static QByteArray startProgram(QProcess &p, const QTemporaryDir &runtime, QStringList args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        p.setProcessEnvironment(env);
        p.start(DRIVESIM_PROGRAM, args << "--no-publish");
        if (!p.waitForStarted(10000))
            return {};
        QDeadlineTimer deadline(10000);
        while (!p.canReadLine() && !deadline.hasExpired())
            p.waitForReadyRead(100);
        return p.readLine().trimmed();
    }

    // The program's --station takes the list; the drive options reach every
    // drive, or after --drive N drive N alone.
    void program()
    {
        QFETCH(QStringList, args);
        QFETCH(std::vector<int>, alarms);
        QFETCH(std::vector<int>, values);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcess p;
        const QByteArray port = startProgram(p, runtime, args);
        QVERIFY(!port.isEmpty());
        modbus_t *mb = modbus_new_rtu(port.constData(), 115200, 'N', 8, 1);
        QVERIFY(mb);
        QCOMPARE(modbus_connect(mb), 0);
        modbus_set_response_timeout(mb, 0, 300000);
        auto registers = [&](int address) {
            std::vector<int> got;
            for (int station = 1; station <= 6; ++station) {
                modbus_set_slave(mb, station);
                uint16_t v = 0;
                got.push_back(modbus_read_registers(mb, address, 1, &v) == 1 ? v : -1);
            }
            return got;
        };
        QCOMPARE(registers(160), alarms);
        QCOMPARE(registers(97), values);
        modbus_close(mb);
        modbus_free(mb);
        kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }

    void programInputRegisters_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<std::vector<int>>("got"); // stations 1, 2, 3: value or exception code
        QTest::newRow("without the option")
            << QStringList{"--station", "1,2", "--set", "97=3"} << std::vector<int>{-1, -1, 0};
        QTest::newRow("--input-registers")
            << QStringList{"--station", "1,2", "--set", "97=3", "--input-registers", "--drive",
                           "2", "--set", "97=4"}
            << std::vector<int>{3, 4, 0};
    }

    // --input-registers makes every drive of the bus answer function 4 from
    // its own register file; without it they refuse it with exception 1
    // (-1 here), and a station the bus lacks stays silent (0).
    void programInputRegisters()
    {
        QFETCH(QStringList, args);
        QFETCH(std::vector<int>, got);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcess p;
        const QByteArray port = startProgram(p, runtime, args);
        QVERIFY(!port.isEmpty());
        modbus_t *mb = modbus_new_rtu(port.constData(), 115200, 'N', 8, 1);
        QVERIFY(mb);
        QCOMPARE(modbus_connect(mb), 0);
        modbus_set_response_timeout(mb, 0, 300000);
        std::vector<int> seen;
        for (int station = 1; station <= 3; ++station) {
            modbus_set_slave(mb, station);
            uint16_t v = 0;
            if (modbus_read_input_registers(mb, kReg, 1, &v) == 1)
                seen.push_back(v);
            else
                seen.push_back(errno == EMBXILFUN ? -1 : errno == ETIMEDOUT ? 0 : -1000 - errno);
        }
        QCOMPARE(seen, got);
        modbus_close(mb);
        modbus_free(mb);
        kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }

    void programRefusesBadLists_data()
    {
        QTest::addColumn<QString>("stations");
        QTest::newRow("twice") << "1,1";
        QTest::newRow("zero") << "0";
        QTest::newRow("empty entry") << "1,,2";
    }

    void programRefusesBadLists()
    {
        QFETCH(QString, stations);
        QProcess p;
        p.start(DRIVESIM_PROGRAM, {"--station", stations, "--no-publish"});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        QCOMPARE(p.readAllStandardError().trimmed(),
                 "drivesim: bad value for --station: " + stations.toUtf8());
    }

    void programRefusesBadDrives_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("drive not on the bus")
            << QStringList{"--station", "1,2", "--drive", "5", "--alarm", "3"}
            << "drivesim: --drive 5: no drive of that number on the bus";
        QTest::newRow("drive 0") << QStringList{"--drive", "0"} << "drivesim: bad value for --drive: 0";
        QTest::newRow("unknown model of one drive")
            << QStringList{"--station", "1,2", "--drive", "2", "--model", "KTZ"}
            << "drivesim: bad value for --model: KTZ (KTA_X, KTA_W, KTB, KTE or \"\")";
    }

    // A --drive the bus does not have is refused, not quietly dropped.
    void programRefusesBadDrives()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QProcess p;
        p.start(DRIVESIM_PROGRAM, args << "--no-publish");
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        QCOMPARE(QString::fromUtf8(p.readAllStandardError().trimmed()), message);
    }
};

QTEST_GUILESS_MAIN(TestDriveBus)
#include "tst_sim_drivebus.moc"
