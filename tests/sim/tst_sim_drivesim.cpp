// The simulated drive as a Modbus master sees it: libmodbus on the pty's slave
// side, independent of CLinkport, so a fault in either cannot hide in the other.
#include "sim/DriveSim.h"
#include "common/ModbusCrc.h"
#include "common/DriveCommands.h"

#include <modbus.h>

#include <QtTest>

#include <cerrno>
#include <atomic>
#include <memory>
#include <thread>
#include <poll.h>
#include <unistd.h>

using drivesim::DriveSim;

Q_DECLARE_METATYPE(drivesim::FaultOptions)
Q_DECLARE_METATYPE(drivesim::NamedFault)

namespace {

// A request frame as it goes on the line: the bytes, then their CRC.
QByteArray withCrc(const QByteArray &frame)
{
    const uint16_t crc =
        modbuscrc::crc16(reinterpret_cast<const uint8_t *>(frame.constData()), size_t(frame.size()));
    return frame + char(crc & 0xFF) + char(crc >> 8);
}

} // namespace

class TestDriveSim : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DriveSim> m_sim;
    modbus_t *m_mb = nullptr;

    int write(int address, int value) { return modbus_write_register(m_mb, address, value); }
    int read(int address)
    {
        uint16_t v = 0;
        return modbus_read_registers(m_mb, address, 1, &v) == 1 ? v : -1;
    }
    // Sends a frame (CRC added by libmodbus) and returns the drive's reply.
    QByteArray raw(std::initializer_list<uint8_t> frame)
    {
        std::vector<uint8_t> bytes(frame);
        if (modbus_send_raw_request(m_mb, bytes.data(), int(bytes.size())) < 0)
            return "send failed";
        uint8_t rsp[MODBUS_RTU_MAX_ADU_LENGTH];
        const int n = modbus_receive_confirmation(m_mb, rsp);
        return n > 0 ? QByteArray(reinterpret_cast<char *>(rsp), n) : QByteArray();
    }
    // Everything the drive sends within a short quiet spell.
    QByteArray lineBytes()
    {
        QByteArray got;
        pollfd line{modbus_get_socket(m_mb), POLLIN, 0};
        char buf[512];
        while (poll(&line, 1, 150) == 1 && (line.revents & POLLIN)) {
            const ssize_t n = ::read(line.fd, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, int(n));
        }
        return got;
    }

private slots:
    void init()
    {
        m_sim = std::make_unique<DriveSim>(1);
        std::string error;
        QVERIFY2(m_sim->start(&error), error.c_str());
        m_mb = modbus_new_rtu(m_sim->portPath().c_str(), 115200, 'N', 8, 1);
        QVERIFY(m_mb);
        QCOMPARE(modbus_connect(m_mb), 0);
        modbus_set_slave(m_mb, 1);
        modbus_set_response_timeout(m_mb, 0, 300000);
    }

    void cleanup()
    {
        if (m_mb) {
            modbus_close(m_mb);
            modbus_free(m_mb);
            m_mb = nullptr;
        }
        m_sim.reset();
    }

    // A fresh drive answers the connection test and holds factory gains.
    void factorySettings()
    {
        uint16_t regs[20];
        QCOMPARE(modbus_read_registers(m_mb, 0, 20, regs), 20);
        QVERIFY(regs[2] != 0xFFFF);
        QCOMPARE(regs[5], uint16_t(40));   // position gain
        QCOMPARE(regs[17], uint16_t(150)); // speed gain
        QCOMPARE(m_sim->registerValue(99), uint16_t(1000)); // trial speed, rpm
    }

    void save_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("statusRegister");
        QTest::newRow("KTA_X reports in 500") << "KTA_X" << 500;
        QTest::newRow("KTA_W reports in 200") << "KTA_W" << 200;
        QTest::newRow("KTB reports in 200") << "KTB" << 200;
        QTest::newRow("generic model reports in 200") << "" << 200;
    }

    // The save word makes the drive busy until it has stored the parameters;
    // then the model's status register reads 0. Outside the KTA family the
    // command register keeps the word, so a poll of 500 would never end.
    void save()
    {
        QFETCH(QString, model);
        QFETCH(int, statusRegister);
        QVERIFY(m_sim->setModel(model.toStdString()));
        drivesim::Timing timing;
        timing.saveMs = 150;
        m_sim->setTiming(timing);
        QCOMPARE(write(500, uint16_t(DRIVE_SAVE_WORD)), 1);
        QVERIFY(read(statusRegister) != 0);
        QCOMPARE(m_sim->saveCount(), uint64_t(0));
        QTRY_COMPARE_WITH_TIMEOUT(read(statusRegister), 0, 3000);
        QCOMPARE(m_sim->saveCount(), uint64_t(1));
        if (statusRegister == 200)
            QCOMPARE(read(500), int(uint16_t(DRIVE_SAVE_WORD)));
    }

    // Any other word in register 500 is just a value: nothing is saved and
    // the KTA family's status never reads 0.
    void saveNeedsTheSaveWord()
    {
        drivesim::Timing timing;
        timing.saveMs = 0;
        m_sim->setTiming(timing);
        QCOMPARE(write(500, 1234), 1);
        QCOMPARE(read(500), 1234);
        QCOMPARE(m_sim->saveCount(), uint64_t(0));
        QCOMPARE(write(500, uint16_t(DRIVE_SAVE_WORD)), 1);
        QCOMPARE(read(500), 0);
        QCOMPARE(m_sim->saveCount(), uint64_t(1));
    }

    void saveThatNeverEnds_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("statusRegister");
        QTest::newRow("KTA_X") << "KTA_X" << 500;
        QTest::newRow("KTE") << "KTE" << 200;
    }

    // A drive that never finishes saving keeps its status busy.
    void saveThatNeverEnds()
    {
        QFETCH(QString, model);
        QFETCH(int, statusRegister);
        QVERIFY(m_sim->setModel(model.toStdString()));
        drivesim::Timing timing;
        timing.saveMs = -1;
        m_sim->setTiming(timing);
        QCOMPARE(write(500, uint16_t(DRIVE_SAVE_WORD)), 1);
        QTest::qWait(300);
        QVERIFY(read(statusRegister) != 0);
        QCOMPARE(m_sim->saveCount(), uint64_t(0));
    }

    void powerCycle_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("saveMs");     // -1: the save never finishes
        QTest::addColumn<int>("afterCycle"); // register 5 once the drive is on again
        QTest::addColumn<int>("alarm");      // register 160 then
        QTest::newRow("KTA_X, saved") << "KTA_X" << 0 << 77 << 0;
        QTest::newRow("KTE, saved") << "KTE" << 0 << 77 << 0;
        QTest::newRow("KTA_X, save cut off") << "KTA_X" << -1 << 40 << 12;
        QTest::newRow("KTB, save cut off") << "KTB" << -1 << 40 << 12;
    }

    // Only what a finished save stored comes back after the drive was off;
    // later changes and the alarms are gone. A save cut off by the power
    // loses its values and the drive wakes with AL-12 (parameter store).
    void powerCycle()
    {
        QFETCH(QString, model);
        QFETCH(int, saveMs);
        QFETCH(int, afterCycle);
        QFETCH(int, alarm);
        QVERIFY(m_sim->setModel(model.toStdString()));
        const int status = model == "KTA_X" ? 500 : 200;
        drivesim::Timing timing;
        timing.saveMs = saveMs;
        m_sim->setTiming(timing);
        QCOMPARE(write(5, 77), 1);
        QCOMPARE(write(500, uint16_t(DRIVE_SAVE_WORD)), 1);
        if (saveMs >= 0)
            QTRY_COMPARE_WITH_TIMEOUT(read(status), 0, 3000);
        QCOMPARE(write(5, 88), 1); // not saved
        m_sim->setAlarms(7, 9);
        m_sim->powerCycle();
        QCOMPARE(read(5), afterCycle);
        QCOMPARE(read(status), 0);
        QCOMPARE(read(160), alarm);
        QCOMPARE(read(202), 0);
        QCOMPARE(m_sim->saveCount(), uint64_t(saveMs >= 0 ? 1 : 0));
    }

    void commTimeout_data()
    {
        QTest::addColumn<int>("timeoutMs"); // register 86, 0: not watched
        QTest::addColumn<int>("silenceMs"); // at least this long without a request
        QTest::addColumn<int>("alarm");
        QTest::newRow("not watched") << 0 << 700 << 0;
        QTest::newRow("silence beyond the time-out") << 200 << 700 << 21;
        QTest::newRow("silence within the time-out") << 10000 << 100 << 0;
    }

    // With a communication time-out set, a master that falls silent for
    // longer finds AL-21 (communication time-out) in the alarm register.
    void commTimeout()
    {
        QFETCH(int, timeoutMs);
        QFETCH(int, silenceMs);
        QFETCH(int, alarm);
        QCOMPARE(write(86, timeoutMs), 1);
        QCOMPARE(read(160), 0);
        QTest::qWait(silenceMs);
        QCOMPARE(read(160), alarm);
    }

    // A master that falls silent while the trial move runs: the drive trips
    // with AL-21 by itself, without a request to notice it by, and the motor
    // ramps down; a run word is refused until the alarm is cleared.
    void commTimeoutStopsAMove()
    {
        auto speed = [this] { return int16_t(m_sim->registerValue(140)); }; // rpm; no request
        QCOMPARE(write(97, 0), 1);
        QCOMPARE(write(98, 0), 1);
        QCOMPARE(write(99, 300), 1);
        QCOMPARE(write(53, DRIVE_RUN_WORD), 1);
        QTRY_VERIFY_WITH_TIMEOUT(speed() > 250, 10000);
        QCOMPARE(write(86, 300), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->registerValue(160), uint16_t(21), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(speed(), int16_t(0), 10000);

        QCOMPARE(write(86, 0), 1);
        QCOMPARE(write(53, DRIVE_RUN_WORD), 1); // taken, and not run while tripped
        QTest::qWait(300);
        QCOMPARE(speed(), int16_t(0));
        QCOMPARE(write(501, DRIVE_ALARM_CLEAR_WORD), 1);
        QCOMPARE(write(53, DRIVE_RUN_WORD), 1);
        QTRY_VERIFY_WITH_TIMEOUT(speed() > 250, 10000);
        QCOMPARE(write(53, DRIVE_STOP_WORD), 1);
    }

    void clearAlarms_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("clearRegister");
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("cleared");
        const int w = DRIVE_ALARM_CLEAR_WORD;
        QTest::newRow("KTA_X by 501") << "KTA_X" << 501 << w << true;
        QTest::newRow("KTE by 201") << "KTE" << 201 << w << true;
        QTest::newRow("generic model by 201") << "" << 201 << w << true;
        QTest::newRow("KTA_X by 201: not its register") << "KTA_X" << 201 << w << false;
        QTest::newRow("KTB by 501: not its register") << "KTB" << 501 << w << false;
        QTest::newRow("KTB, wrong word") << "KTB" << 201 << 1 << false;
    }

    // The clear word in the model's clear register sets both alarm codes to 0.
    void clearAlarms()
    {
        QFETCH(QString, model);
        QFETCH(int, clearRegister);
        QFETCH(int, word);
        QFETCH(bool, cleared);
        QVERIFY(m_sim->setModel(model.toStdString()));
        m_sim->setAlarms(12, 7);
        QCOMPARE(write(clearRegister, word), 1);
        QCOMPARE(read(160), cleared ? 0 : 12);
        QCOMPARE(read(202), cleared ? 0 : 7);
    }

    void raiseAlarm_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("raised");
        QTest::addColumn<int>("expectFirst");
        QTest::addColumn<int>("expectSecond");
        QTest::newRow("none active: into 160") << 0 << 0 << 15 << 15 << 0;
        QTest::newRow("160 taken: into 202") << 12 << 0 << 15 << 12 << 15;
        QTest::newRow("already in 160") << 15 << 0 << 15 << 15 << 0;
        QTest::newRow("already in 202") << 12 << 15 << 15 << 12 << 15;
        QTest::newRow("both taken") << 12 << 7 << 15 << 12 << 7;
    }

    // The drive's own alarms go to the first free alarm register, once.
    void raiseAlarm()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, raised);
        QFETCH(int, expectFirst);
        QFETCH(int, expectSecond);
        m_sim->setAlarms(uint16_t(first), uint16_t(second));
        m_sim->raiseAlarm(uint16_t(raised));
        QCOMPARE(read(160), expectFirst);
        QCOMPARE(read(202), expectSecond);
    }

    // The alarm registers and the monitor block are the drive's: a master's
    // write is answered and changes nothing.
    void statusRegistersIgnoreWrites_data()
    {
        QTest::addColumn<int>("address");
        QTest::newRow("alarm 160") << 160;
        QTest::newRow("alarm 202") << 202;
        QTest::newRow("monitor 140") << 140;
        QTest::newRow("monitor 153") << 153;
    }

    void statusRegistersIgnoreWrites()
    {
        QFETCH(int, address);
        QVERIFY(m_sim->setModel("KTB")); // its table reaches past 160
        m_sim->setAlarms(12, 7);
        const int before = read(address);
        QCOMPARE(write(address, 99), 1);
        QCOMPARE(read(address), before);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("exceptionCode");
        QTest::newRow("input registers") << QByteArray("\x01\x04\x00\x00\x00\x01", 6) << 1;
        QTest::newRow("read none") << QByteArray("\x01\x03\x00\x00\x00\x00", 6) << 3;
        QTest::newRow("read 126") << QByteArray("\x01\x03\x00\x00\x00\x7E", 6) << 3;
        QTest::newRow("read past the end") << QByteArray("\x01\x03\xFF\xFF\x00\x02", 6) << 2;
        QTest::newRow("write sample count") << QByteArray("\x01\x06\x26\x50\x00\x01", 6) << 2;
        QTest::newRow("write capture memory") << QByteArray("\x01\x06\x27\x10\x00\x01", 6) << 2;
        QTest::newRow("block over 9808")
            << QByteArray("\x01\x10\x26\x4F\x00\x02\x04\x00\x01\x00\x02", 11) << 2;
    }

    // Requests the drive cannot carry out get an exception reply, and change
    // nothing.
    void refusals()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, exceptionCode);
        std::vector<uint8_t> bytes(request.begin(), request.end());
        QVERIFY(modbus_send_raw_request(m_mb, bytes.data(), int(bytes.size())) > 0);
        uint8_t rsp[MODBUS_RTU_MAX_ADU_LENGTH];
        const int n = modbus_receive_confirmation(m_mb, rsp);
        QCOMPARE(n, 5);
        QCOMPARE(int(rsp[1]), bytes[1] | 0x80);
        QCOMPARE(int(rsp[2]), exceptionCode);
        QCOMPARE(m_sim->registerValue(9807), uint16_t(0));
        QCOMPARE(m_sim->registerValue(9808), uint16_t(0));
    }

    void inputRegisters_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QByteArray>("request"); // without its CRC
        QTest::addColumn<QByteArray>("reply");   // without its CRC
        const QByteArray first("\x01\x04\x00\x00\x00\x01", 6);
        QTest::newRow("refused by default") << false << first << QByteArray("\x01\x84\x01", 3);
        // Register 0 holds the model's factory value, preset to 0x0102 below.
        QTest::newRow("input register 0") << true << first << QByteArray("\x01\x04\x02\x01\x02", 5);
        QTest::newRow("two at 97")
            << true << QByteArray("\x01\x04\x00\x61\x00\x02", 6)
            << QByteArray("\x01\x04\x04\x12\x34\xFF\xFE", 7);
        QTest::newRow("none") << true << QByteArray("\x01\x04\x00\x00\x00\x00", 6)
                              << QByteArray("\x01\x84\x03", 3);
        QTest::newRow("past the end") << true << QByteArray("\x01\x04\xFF\xFF\x00\x02", 6)
                                      << QByteArray("\x01\x84\x02", 3);
    }

    // A read of input registers (function 4) is refused with exception 1 as
    // a drive that does not know it does, or answered from the register file
    // as a read of holding registers is, byte for byte on the line.
    void inputRegisters()
    {
        QFETCH(bool, answered);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QCOMPARE(m_sim->inputRegisters(), false);
        m_sim->setInputRegisters(answered);
        QCOMPARE(m_sim->inputRegisters(), answered);
        m_sim->setRegister(0, 0x0102);
        m_sim->setRegister(97, 0x1234);
        m_sim->setRegister(98, 0xFFFE);
        const QByteArray frame = withCrc(request);
        QCOMPARE(::write(modbus_get_socket(m_mb), frame.constData(), size_t(frame.size())),
                 ssize_t(frame.size()));
        QCOMPARE(lineBytes(), withCrc(reply));
        const auto log = m_sim->requests();
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(int(log[0].function), 4);
        QCOMPARE(int(log[0].address), int(uint8_t(request[2]) << 8 | uint8_t(request[3])));
        QCOMPARE(read(97), 0x1234); // and the next request is read in step
    }

    // A frame for another station is skipped without losing the frame after
    // it, even when that follows soon.
    void otherStationsAreSkipped()
    {
        m_sim->setRegister(2, 33);
        modbus_set_slave(m_mb, 4);
        modbus_set_response_timeout(m_mb, 0, 60000);
        uint16_t v = 0;
        QCOMPARE(modbus_read_registers(m_mb, 2, 1, &v), -1);
        QCOMPARE(errno, ETIMEDOUT);
        modbus_set_slave(m_mb, 1);
        QCOMPARE(read(2), 33);
        QCOMPARE(m_sim->requestCount(), uint64_t(1));

        m_sim->setStation(4); // a drive can be renumbered while it runs
        modbus_set_slave(m_mb, 4);
        QCOMPARE(read(2), 33);
    }

    // Line noise between frames costs at most the frame it hits.
    void garbageOnTheLine()
    {
        m_sim->setRegister(5, 41);
        const char noise[] = "\x01\x03\x99\x42\x17";
        QCOMPARE(::write(modbus_get_socket(m_mb), noise, 5), ssize_t(5));
        QTest::qWait(100);
        modbus_flush(m_mb);
        QCOMPARE(read(5), 41);
    }

    void addressZero_data()
    {
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply"); // without its CRC; empty: none
        QTest::addColumn<int>("reg");          // register the request sets, or -1
        QTest::addColumn<int>("value");
        const QByteArray read("\x00\x03\x00\x61\x00\x01", 6);
        const QByteArray badRead("\x00\x03\x00\x00\x00\x00", 6);
        const QByteArray write("\x00\x06\x00\x61\x00\x4D", 6);
        const QByteArray block("\x00\x10\x00\x61\x00\x02\x04\x00\x4D\xFF\xFF", 11);
        const QByteArray refused("\x00\x06\x26\x50\x00\x01", 6);
        for (const bool strict : {false, true}) {
            const char *mode = strict ? "strict" : "point-to-point";
            QTest::addRow("read, %s", mode)
                << strict << read << (strict ? QByteArray() : QByteArray("\x00\x03\x02\x00\x0A", 5))
                << -1 << 0;
            QTest::addRow("refused read, %s", mode)
                << strict << badRead << (strict ? QByteArray() : QByteArray("\x00\x83\x03", 3))
                << -1 << 0;
            QTest::addRow("write, %s", mode) << strict << write << QByteArray() << 97 << 77;
            QTest::addRow("block write, %s", mode)
                << strict << block << QByteArray() << 98 << 0xFFFF;
            QTest::addRow("refused write, %s", mode)
                << strict << refused << QByteArray() << -1 << 0;
        }
    }

    // Address 0 is the broadcast address: writes to it are carried out and
    // never answered, not even with an exception. Reads for it are answered
    // from address 0 by the drive on a point-to-point cable, and not at all by
    // a strict drive. Either way the next request is read in step.
    void addressZero()
    {
        QFETCH(bool, strict);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(int, reg);
        QFETCH(int, value);
        m_sim->setStrictBroadcast(strict);
        QCOMPARE(m_sim->strictBroadcast(), strict);
        modbus_set_slave(m_mb, 0);
        modbus_set_response_timeout(m_mb, 0, 150000);
        std::vector<uint8_t> bytes(request.begin(), request.end());
        QVERIFY(modbus_send_raw_request(m_mb, bytes.data(), int(bytes.size())) > 0);
        uint8_t rsp[MODBUS_RTU_MAX_ADU_LENGTH];
        const int n = modbus_receive_confirmation(m_mb, rsp);
        const QByteArray got = n > 0 ? QByteArray(reinterpret_cast<char *>(rsp), n) : QByteArray();
        QCOMPARE(got, reply.isEmpty() ? QByteArray() : withCrc(reply));
        if (reg >= 0)
            QCOMPARE(int(m_sim->registerValue(uint16_t(reg))), value);
        QCOMPARE(m_sim->registerValue(9808), uint16_t(0));
        const auto log = m_sim->requests();
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(int(log[0].station), 0);

        modbus_set_slave(m_mb, 1);
        modbus_set_response_timeout(m_mb, 0, 300000);
        QCOMPARE(read(5), 40);
    }

    void backToBackFrames_data()
    {
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QByteArray>("before"); // frames not for us, CRCs included
        const QByteArray other = withCrc(QByteArray("\x04\x03\x00\x02\x00\x01", 6));
        const QByteArray block =
            withCrc(QByteArray("\x09\x10\x00\x05\x00\x02\x04\x12\x34\x56\x78", 11));
        const QByteArray zeroRead = withCrc(QByteArray("\x00\x03\x00\x05\x00\x01", 6));
        const QByteArray zeroWrite = withCrc(QByteArray("\x00\x06\x00\x61\x00\x4D", 6));
        QTest::newRow("read for station 4") << false << other;
        QTest::newRow("block write for station 9") << false << block;
        QTest::newRow("three frames for others") << false << other + block + other;
        QTest::newRow("broadcast write") << false << zeroWrite;
        QTest::newRow("strict: read for address 0") << true << zeroRead;
        QTest::newRow("strict: all of them") << true << other + zeroRead + block + zeroWrite;
    }

    // Frames the drive does not answer, written in one go with a request for
    // it right behind: the drive skips them whole and answers its own.
    void backToBackFrames()
    {
        QFETCH(bool, strict);
        QFETCH(QByteArray, before);
        m_sim->setStrictBroadcast(strict);
        m_sim->setRegister(5, 4321);
        const QByteArray ours = withCrc(QByteArray("\x01\x03\x00\x05\x00\x01", 6));
        const QByteArray line = before + ours;
        QCOMPARE(::write(modbus_get_socket(m_mb), line.constData(), size_t(line.size())),
                 ssize_t(line.size()));
        uint8_t rsp[MODBUS_RTU_MAX_ADU_LENGTH];
        const int n = modbus_receive_confirmation(m_mb, rsp);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(rsp), std::max(n, 0)),
                 withCrc(QByteArray("\x01\x03\x02\x10\xE1", 5)));
        const auto log = m_sim->requests();
        QVERIFY(!log.empty());
        QCOMPARE(int(log.back().station), 1);
        QCOMPARE(read(5), 4321); // and still in step
    }

    void faults_data()
    {
        QTest::addColumn<drivesim::FaultOptions>("faults");
        QTest::addColumn<int>("error");
        drivesim::FaultOptions f;
        f.lostShare = 1;
        QTest::newRow("lost") << f << int(ETIMEDOUT);
        f = {};
        f.badCrcShare = 1;
        QTest::newRow("bad CRC") << f << int(EMBBADCRC);
        f = {};
        f.exceptionShare = 1;
        QTest::newRow("exception 4") << f << int(EMBXSFAIL);
    }

    // Injected faults as a master sees them; a lost request changes nothing.
    void faults()
    {
        QFETCH(drivesim::FaultOptions, faults);
        QFETCH(int, error);
        m_sim->setFaults(faults);
        QCOMPARE(write(97, 5), -1);
        QCOMPARE(errno, error);
        if (error != EMBBADCRC)
            QCOMPARE(m_sim->registerValue(97), uint16_t(10));
        QCOMPARE(m_sim->requestCount(), uint64_t(1));
        m_sim->setFaults({});
        QTest::qWait(50);
        modbus_flush(m_mb);
        QCOMPARE(read(2), 1);
    }

    void namedFaults_data()
    {
        using drivesim::NamedFault;
        using Kind = NamedFault::Kind;
        using Access = NamedFault::Access;
        QTest::addColumn<NamedFault>("fault");
        QTest::addColumn<int>("before"); // plain reads of register 5 that get through first
        QTest::addColumn<int>("function"); // of the request the fault hits: 3, 6 or 16
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("error");        // libmodbus's errno for it
        QTest::addColumn<bool>("carriedOut");  // a write took effect
        QTest::addColumn<bool>("replied");     // some reply went out
        auto fault = [](Kind kind, int reg, Access access, uint64_t nth, int code = 4) {
            NamedFault f;
            f.kind = kind;
            f.reg = reg;
            f.access = access;
            f.nth = nth;
            f.exceptionCode = code;
            return f;
        };
        QTest::newRow("lose the reply to the 3rd request")
            << fault(Kind::LoseReply, -1, Access::Any, 3) << 2 << 6 << 97 << 1 << int(ETIMEDOUT)
            << true << false;
        QTest::newRow("lose the reply to the read of register 10400")
            << fault(Kind::LoseReply, 10400, Access::Read, 0) << 2 << 3 << 10380 << 40
            << int(ETIMEDOUT) << false << false;
        QTest::newRow("lose the reply to a block write over register 22")
            << fault(Kind::LoseReply, 22, Access::Write, 0) << 1 << 16 << 20 << 5
            << int(ETIMEDOUT) << true << false;
        QTest::newRow("refuse the write of register 13 with exception 3")
            << fault(Kind::Exception, 13, Access::Write, 0, 3) << 1 << 6 << 13 << 1
            << int(EMBXILVAL) << false << true;
        QTest::newRow("answer the 2nd request with exception 6")
            << fault(Kind::Exception, -1, Access::Any, 2, 6) << 1 << 3 << 97 << 1
            << int(EMBXSBUSY) << false << true;
        QTest::newRow("wrong byte count in a read reply")
            << fault(Kind::WrongByteCount, 20, Access::Read, 0) << 1 << 3 << 0 << 40
            << int(EMBBADDATA) << false << true;
        QTest::newRow("wrong count echoed by a block write")
            << fault(Kind::WrongByteCount, 98, Access::Write, 0) << 0 << 16 << 97 << 3
            << int(EMBBADDATA) << true << true;
        QTest::newRow("too few bytes in a read reply")
            << fault(Kind::ShortReply, 97, Access::Read, 1) << 2 << 3 << 96 << 4
            << int(ETIMEDOUT) << false << true;
        QTest::newRow("too few bytes in a write reply")
            << fault(Kind::ShortReply, 97, Access::Any, 1) << 0 << 6 << 97 << 1
            << int(ETIMEDOUT) << true << true;
    }

    // A named fault hits the request it names and no other; the requests
    // before and after it get through untouched.
    void namedFaults()
    {
        QFETCH(drivesim::NamedFault, fault);
        QFETCH(int, before);
        QFETCH(int, function);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(int, error);
        QFETCH(bool, carriedOut);
        QFETCH(bool, replied);
        drivesim::FaultOptions f;
        f.named = {fault};
        m_sim->setFaults(f);
        for (int i = 0; i < before; ++i)
            QCOMPARE(read(5), int(m_sim->registerValue(5)));
        // The drive counts a reply once it is written out, which may be just
        // after the master has read it.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->replyCount(), uint64_t(before), 2000);
        const uint64_t repliesBefore = m_sim->replyCount();
        std::vector<uint16_t> old(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            old[size_t(i)] = m_sim->registerValue(uint16_t(address + i));
            values[size_t(i)] = uint16_t(old[size_t(i)] + 11 + i);
        }
        int rc = 0;
        if (function == 3)
            rc = modbus_read_registers(m_mb, address, count, values.data());
        else if (function == 6)
            rc = modbus_write_register(m_mb, address, values[0]);
        else
            rc = modbus_write_registers(m_mb, address, count, values.data());
        QCOMPARE(rc, -1);
        QCOMPARE(errno, error);
        if (function != 3)
            for (int i = 0; i < count; ++i)
                QCOMPARE(m_sim->registerValue(uint16_t(address + i)),
                         carriedOut ? values[size_t(i)] : old[size_t(i)]);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->replyCount(), repliesBefore + (replied ? 1 : 0), 2000);
        QCOMPARE(m_sim->requestCount(), uint64_t(before + 1));
        // The fault is spent (or does not match): the same drive serves on.
        modbus_flush(m_mb);
        QCOMPARE(read(5), int(m_sim->registerValue(5)));
        if (fault.nth != 0)
            QCOMPARE(read(address), int(m_sim->registerValue(uint16_t(address))));
    }

    void malformedReplies_data()
    {
        using Kind = drivesim::NamedFault::Kind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("request"); // without its CRC
        QTest::addColumn<QByteArray>("reply");   // without its CRC, which must be valid
        QTest::newRow("read answered with one register fewer")
            << int(Kind::WrongByteCount) << QByteArray("\x01\x03\x00\x05\x00\x02", 6)
            << QByteArray("\x01\x03\x02\x12\x34", 5);
        QTest::newRow("single write echoing the next address")
            << int(Kind::WrongByteCount) << QByteArray("\x01\x06\x00\x61\x00\x4D", 6)
            << QByteArray("\x01\x06\x00\x62\x00\x4D", 6);
        QTest::newRow("block write echoing one register fewer")
            << int(Kind::WrongByteCount)
            << QByteArray("\x01\x10\x00\x61\x00\x02\x04\x00\x01\x00\x02", 11)
            << QByteArray("\x01\x10\x00\x61\x00\x01", 6);
        QTest::newRow("read, last register missing")
            << int(Kind::ShortReply) << QByteArray("\x01\x03\x00\x05\x00\x02", 6)
            << QByteArray("\x01\x03\x04\x12\x34", 5);
        QTest::newRow("single write, value missing")
            << int(Kind::ShortReply) << QByteArray("\x01\x06\x00\x61\x00\x4D", 6)
            << QByteArray("\x01\x06\x00\x61", 4);
        QTest::newRow("exception reply, code missing")
            << int(Kind::ShortReply) << QByteArray("\x01\x06\x26\x50\x00\x01", 6)
            << QByteArray("\x01\x86", 2);
    }

    // The malformed replies byte for byte, as they go on the line: framed
    // well, with a valid CRC, but not what the request asked for.
    void malformedReplies()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        m_sim->setRegister(5, 0x1234);
        drivesim::NamedFault fault;
        fault.kind = drivesim::NamedFault::Kind(kind);
        drivesim::FaultOptions f;
        f.named = {fault};
        m_sim->setFaults(f);
        const QByteArray frame = withCrc(request);
        QCOMPARE(::write(modbus_get_socket(m_mb), frame.constData(), size_t(frame.size())),
                 ssize_t(frame.size()));
        QCOMPARE(lineBytes(), withCrc(reply));
    }

    void hangUp_data()
    {
        using drivesim::NamedFault;
        QTest::addColumn<NamedFault>("fault");
        QTest::addColumn<int>("answered"); // reads of register 5 that get through
        QTest::addColumn<bool>("run");     // then the write of register 53 gets through
        NamedFault f;
        f.kind = NamedFault::Kind::HangUp;
        f.nth = 1;
        QTest::newRow("hang up after 1 request") << f << 1 << false;
        f.nth = 3;
        QTest::newRow("hang up after 3 requests") << f << 3 << false;
        f.nth = 0;
        f.reg = 53;
        f.access = NamedFault::Access::Write;
        QTest::newRow("hang up after the write of register 53") << f << 2 << true;
    }

    // The drive answers up to the fault, then hangs up: the master's end of
    // the pty sees the hang-up and nothing is answered any more.
    void hangUp()
    {
        QFETCH(drivesim::NamedFault, fault);
        QFETCH(int, answered);
        QFETCH(bool, run);
        drivesim::FaultOptions f;
        f.named = {fault};
        m_sim->setFaults(f);
        for (int i = 0; i < answered; ++i)
            QCOMPARE(read(5), int(m_sim->registerValue(5)));
        if (run)
            QCOMPARE(write(53, 0), 1);
        pollfd line{modbus_get_socket(m_mb), POLLIN, 0};
        QCOMPARE(poll(&line, 1, 5000), 1);
        QVERIFY(line.revents & POLLHUP);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->isRunning(), 2000);
        QCOMPARE(read(5), -1);
        QCOMPARE(m_sim->requestCount(), uint64_t(answered + (run ? 1 : 0)));
        m_sim->stop(); // cleans up after a drive that hung up by itself
    }

    // Half of the requests lost: about half get through, none garbled.
    void partialLoss()
    {
        drivesim::FaultOptions f;
        f.lostShare = 0.5;
        m_sim->setFaults(f);
        modbus_set_response_timeout(m_mb, 0, 30000);
        int answered = 0;
        for (int i = 0; i < 60; ++i) {
            const int v = read(5);
            QVERIFY(v == -1 || v == 40);
            answered += v == 40;
        }
        QVERIFY2(answered > 10 && answered < 50, qPrintable(QString::number(answered)));
    }

    // Wire-speed emulation: a 40-register block at 9600 baud takes its
    // line time, so a 50 ms time-out is too short and a 500 ms one is not.
    void wireSpeed()
    {
        drivesim::FaultOptions f;
        f.wireBaud = 9600;
        f.wireParity = 'O';
        m_sim->setFaults(f);
        uint16_t regs[40];
        modbus_set_response_timeout(m_mb, 0, 50000);
        QCOMPARE(modbus_read_registers(m_mb, 10000, 40, regs), -1);
        QCOMPARE(errno, ETIMEDOUT);
        QTest::qWait(150);
        modbus_flush(m_mb);
        modbus_set_response_timeout(m_mb, 0, 500000);
        QCOMPARE(modbus_read_registers(m_mb, 10000, 40, regs), 40);
    }

    // Every request is logged with its function, address, count and values.
    void requestLog()
    {
        uint16_t values[3] = {7, 8, 0xFFFF};
        QCOMPARE(modbus_write_registers(m_mb, 300, 3, values), 3);
        QCOMPARE(write(53, 2), 1);
        uint16_t r[2];
        QCOMPARE(modbus_read_registers(m_mb, 140, 2, r), 2);
        const auto log = m_sim->requests();
        QCOMPARE(log.size(), size_t(3));
        QCOMPARE(int(log[0].function), 16);
        QCOMPARE(int(log[0].address), 300);
        QCOMPARE(int(log[0].count), 3);
        QCOMPARE(log[0].values, (std::vector<uint16_t>{7, 8, 0xFFFF}));
        QCOMPARE(int(log[1].function), 6);
        QCOMPARE(log[1].values, (std::vector<uint16_t>{2}));
        QCOMPARE(int(log[2].function), 3);
        QCOMPARE(int(log[2].address), 140);
        QCOMPARE(int(log[2].count), 2);
        m_sim->clearRequests();
        QVERIFY(m_sim->requests().empty());
        QCOMPARE(m_sim->requestCount(), uint64_t(3));
    }

    // Stopping does not wait for room for a reply when the master reads none
    // of them and the pty's input has filled up.
    void stopWhileNobodyReads()
    {
        const QByteArray request = withCrc(QByteArray("\x01\x03\x27\x10\x00\x7D", 6));
        const QByteArray many = request.repeated(400); // 400 replies of 255 bytes
        QCOMPARE(::write(modbus_get_socket(m_mb), many.constData(), size_t(many.size())),
                 ssize_t(many.size()));
        // Until the drive stops taking requests: its replies fill the pty.
        uint64_t seen = 0;
        for (int i = 0; i < 100 && (seen == 0 || m_sim->requestCount() != seen); ++i) {
            seen = m_sim->requestCount();
            QTest::qWait(50);
        }
        QVERIFY(m_sim->requestCount() < 400);
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            m_sim->stop();
            stopped = true;
        });
        auto join = qScopeGuard([&] {
            // Should stop() wait for room after all, make it: read the replies.
            char sink[4096];
            while (!stopped)
                if (::read(modbus_get_socket(m_mb), sink, sizeof sink) <= 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            stopper.join();
        });
        QTRY_VERIFY_WITH_TIMEOUT(stopped, 10000);
    }

    // Stopping does not wait for a reply held back by a long delay, and the
    // pty is closed afterwards: the master's end sees it hung up. (Its path
    // may already name another process's new pty.)
    void stopIsPrompt()
    {
        drivesim::FaultOptions f;
        f.extraDelayMs = 60000;
        m_sim->setFaults(f);
        uint8_t req[] = {1, 3, 0, 2, 0, 1};
        QVERIFY(modbus_send_raw_request(m_mb, req, 6) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestCount(), uint64_t(1), 2000);
        m_sim->stop(); // would sit out the minute without the wake-up
        QVERIFY(!m_sim->isRunning());
        pollfd line{modbus_get_socket(m_mb), POLLIN, 0};
        QCOMPARE(poll(&line, 1, 5000), 1);
        QVERIFY(line.revents & POLLHUP);
    }
};

QTEST_GUILESS_MAIN(TestDriveSim)
#include "tst_sim_drivesim.moc"
