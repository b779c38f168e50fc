// CLinkport against the simulated drive over a real pty: real frames, CRCs and
// time-outs. Each case gets a fresh drive (station 1) and an open link.
#include "LinkReplyChecks.h"
#include "linkport/CLinkport.h"
#include "linkport/FairLock.h"
#include "sim/DriveSim.h"
#include "common/ModbusCrc.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>

using drivesim::DriveSim;
using drivesim::FaultOptions;

Q_DECLARE_METATYPE(LinkErrorKind)
Q_DECLARE_METATYPE(drivesim::FaultOptions)

// How the drive's port goes away in a test.
enum class Unplug { HangUpFault, Stop };
Q_DECLARE_METATYPE(Unplug)

namespace {

std::vector<uint8_t> wordsToBytes(std::initializer_list<uint16_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w >> 8));
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    }
    return bytes;
}

// Whether thread tid of this process sleeps (blocked in the kernel, e.g. on a
// lock), from its state in /proc.
bool threadSleeps(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line[close + 2] == 'S';
}

} // namespace

class TestLinkport : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DriveSim> m_sim;
    std::unique_ptr<CLinkport> m_link;

    void openLink(CLinkport &link, const char *parity = "NONe")
    {
        QCOMPARE(link.ConfigCom(m_sim->portPath().c_str(), "115200", "8", parity, "1"), 1);
        QVERIFY2(link.OpenCom() != 0, link.LastOpenError().c_str());
    }

    // Runs one BatchRead that must fail; returns the kind it failed with.
    LinkErrorKind failedReadKind(uint8_t device = 1)
    {
        try {
            m_link->BatchRead(device, 0, 4);
        } catch (const CLinkError &e) {
            return e.kind();
        }
        return LinkErrorKind::Io; // not reached when the test holds
    }

    // The failure of one BatchRead, as "kind: message"; empty when it worked.
    QString failedRead(uint8_t device = 1)
    {
        try {
            m_link->BatchRead(device, 0, 4);
        } catch (const CLinkError &e) {
            return QStringLiteral("%1: %2").arg(int(e.kind())).arg(QString::fromStdString(e.what()));
        }
        return QString();
    }

    // The two kinds of drive the settling must work with: one that refuses
    // the marker (function 4) with an exception, one that answers it with a
    // value. Rows of the settle tests run against both (column
    // "valueMarker").
    static const char *markerKind(bool valueMarker)
    {
        return valueMarker ? "value marker" : "exception marker";
    }

    static QString portClosedText()
    {
        return QStringLiteral("%1: port closed").arg(int(LinkErrorKind::PortClosed));
    }

    // Takes the drive's port away as a pulled adapter would.
    void unplug(Unplug how)
    {
        if (how == Unplug::Stop) {
            m_sim->stop();
            return;
        }
        drivesim::NamedFault hangUp;
        hangUp.kind = drivesim::NamedFault::Kind::HangUp;
        hangUp.reg = 2;
        hangUp.nth = 1;
        FaultOptions faults;
        faults.named = {hangUp};
        m_sim->setFaults(faults);
        m_sim->setRegister(2, 33);
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(33)); // answered, then hung up
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->isRunning(), 10000);
    }

private slots:
    void init()
    {
        m_sim = std::make_unique<DriveSim>(1);
        std::string error;
        QVERIFY2(m_sim->start(&error), error.c_str());
        m_link = std::make_unique<CLinkport>();
        openLink(*m_link);
    }

    void cleanup()
    {
        m_link.reset();
        m_sim.reset();
    }

    void configCom_data()
    {
        QTest::addColumn<QByteArray>("baud");
        QTest::addColumn<QByteArray>("dataBits");
        QTest::addColumn<QByteArray>("parity");
        QTest::addColumn<QByteArray>("stopBits");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("problem");
        QTest::newRow("NONe") << QByteArray("9600") << QByteArray("8") << QByteArray("NONe")
                              << QByteArray("1") << true << QString();
        QTest::newRow("ODD") << QByteArray("115200") << QByteArray("8") << QByteArray("ODD")
                             << QByteArray("1") << true << QString();
        QTest::newRow("even lower case") << QByteArray("19200") << QByteArray("7")
                                         << QByteArray("even") << QByteArray("2") << true
                                         << QString();
        QTest::newRow("odd baud") << QByteArray("9601") << QByteArray("8") << QByteArray("NONe")
                                  << QByteArray("1") << false << "baud rate";
        QTest::newRow("empty baud") << QByteArray("") << QByteArray("8") << QByteArray("NONe")
                                    << QByteArray("1") << false << "baud rate";
        QTest::newRow("9 data bits") << QByteArray("9600") << QByteArray("9")
                                     << QByteArray("NONe") << QByteArray("1") << false
                                     << "data bits";
        QTest::newRow("mark parity") << QByteArray("9600") << QByteArray("8")
                                     << QByteArray("MARK") << QByteArray("1") << false
                                     << "parity";
        QTest::newRow("3 stop bits") << QByteArray("9600") << QByteArray("8")
                                     << QByteArray("ODD") << QByteArray("3") << false
                                     << "stop bits";
    }

    // Valid settings open the drive's port; invalid ones are refused and the
    // next open fails with the reason, without falling back to older settings.
    void configCom()
    {
        QFETCH(QByteArray, baud);
        QFETCH(QByteArray, dataBits);
        QFETCH(QByteArray, parity);
        QFETCH(QByteArray, stopBits);
        QFETCH(bool, valid);
        QFETCH(QString, problem);
        m_link->CloseCom();
        QCOMPARE(m_link->ConfigCom(m_sim->portPath().c_str(), baud, dataBits, parity, stopBits),
                 valid ? 1 : 0);
        QCOMPARE(m_link->OpenCom() != 0, valid);
        QCOMPARE(m_link->GetConnectStatus() != 0, valid);
        if (valid) {
            m_sim->setRegister(2, 77);
            QCOMPARE(m_link->ReadValue(1, 2), int16_t(77));
        } else {
            QVERIFY2(QString::fromStdString(m_link->LastOpenError()).contains(problem),
                     m_link->LastOpenError().c_str());
        }
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty port name") << QString() << "no serial port";
        QTest::newRow("missing device") << "/nonexistent/ttyX9" << "No such file";
        QTest::newRow("bare name is below /dev") << "ttyNoSuch9" << "/dev/ttyNoSuch9";
        QTest::newRow("not a terminal") << "@/plain.txt" << "Inappropriate ioctl";
        QTest::newRow("no permission") << "@/locked.txt" << "Permission denied";
    }

    // A port name starting with @ names a file in a fresh temporary folder.
    void openFailures()
    {
        QFETCH(QString, port);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *name : {"plain.txt", "locked.txt"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
        }
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked.txt")), {}));
        if (port.contains("locked") && geteuid() == 0)
            QSKIP("root opens any file");
        if (port.startsWith(QLatin1Char('@')))
            port = dir.path() + port.mid(1);
        CLinkport link;
        link.ConfigCom(port.toUtf8().constData(), "9600", "8", "NONe", "1");
        QCOMPARE(link.OpenCom(), 0);
        QCOMPARE(link.GetConnectStatus(), 0);
        QVERIFY2(QString::fromStdString(link.LastOpenError()).contains(reason),
                 link.LastOpenError().c_str());
        QCOMPARE(link.ReadValue(1, 2), int16_t(-1));
    }

    // A second master cannot take a port that carries our exchanges; once we
    // close it, it can.
    void portInUse()
    {
        CLinkport other;
        other.ConfigCom(m_sim->portPath().c_str(), "115200", "8", "NONe", "1");
        QCOMPARE(other.OpenCom(), 0);
        QVERIFY2(QString::fromStdString(other.LastOpenError()).contains("in use"),
                 other.LastOpenError().c_str());
        QVERIFY(m_link->CloseCom() != 0);
        QVERIFY2(other.OpenCom() != 0, other.LastOpenError().c_str());
        QCOMPARE(other.ReadValue(1, 5), int16_t(40));
    }

    void singleRegister_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("wire");
        QTest::newRow("positive") << 1234 << 1234;
        QTest::newRow("minus two") << -2 << 0xFFFE;
        QTest::newRow("minus one") << -1 << 0xFFFF;
        QTest::newRow("most negative") << -32768 << 0x8000;
    }

    // Function 6 carries the 16-bit pattern; function 3 gives it back signed.
    void singleRegister()
    {
        QFETCH(int, value);
        QFETCH(int, wire);
        QCOMPARE(m_link->WriteValue(1, 97, int16_t(value)), int16_t(value));
        QCOMPARE(int(m_sim->registerValue(97)), wire);
        QCOMPARE(int(m_link->ReadValue(1, 97)), value);
        const auto log = m_sim->requests();
        QCOMPARE(log.size(), size_t(2));
        QCOMPARE(int(log[0].function), 6);
        QCOMPARE(int(log[1].function), 3);
        QCOMPARE(int(log[1].count), 1);
    }

    void batchReadFrame_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 0 << 1;
        QTest::newRow("parameter block") << 120 << 20; // below the live monitor block
        QTest::newRow("capture block") << 10000 << 40;
        QTest::newRow("largest") << 65536 - 125 << 125;
    }

    // The whole reply frame: address, function, byte count, the registers
    // high byte first, and a CRC that checks.
    void batchReadFrame()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        for (int i = 0; i < count; ++i)
            m_sim->setRegister(uint16_t(first + i), uint16_t(0x0102 * (i + 1) + 0x8000));
        const std::vector<uint8_t> frame = m_link->BatchRead(1, uint16_t(first), uint16_t(count));
        QCOMPARE(int(frame.size()), 2 * count + 5);
        QCOMPARE(int(frame[0]), 1);
        QCOMPARE(int(frame[1]), 3);
        QCOMPARE(int(frame[2]), 2 * count);
        for (int i = 0; i < count; ++i) {
            const uint16_t expected = uint16_t(0x0102 * (i + 1) + 0x8000);
            QCOMPARE(int(frame[3 + 2 * i]), expected >> 8);
            QCOMPARE(int(frame[4 + 2 * i]), expected & 0xFF);
        }
        QVERIFY(modbuscrc::frameCrcOk(frame.data(), frame.size()));
    }

    // Function 16: data bytes high byte first, register by register; a drive
    // that refuses the block gives -1 and keeps its registers.
    void batchWrite()
    {
        QCOMPARE(m_link->BatchWrite(1, 330, 2, wordsToBytes({0x2710, 0xFFFF})), int16_t(2));
        QCOMPARE(m_sim->registerValue(330), uint16_t(0x2710));
        QCOMPARE(m_sim->registerValue(331), uint16_t(0xFFFF));
        const auto log = m_sim->requests();
        QCOMPARE(log.back().values, (std::vector<uint16_t>{0x2710, 0xFFFF}));

        // The sample count of the capture is the drive's own: refused, and
        // the throwing call names the drive's reason.
        QCOMPARE(m_link->BatchWrite(1, 9807, 2, wordsToBytes({1, 2})), int16_t(-1));
        QCOMPARE(m_sim->registerValue(9807), uint16_t(0));
        try {
            m_link->WriteRegisters(1, 9807, 2, wordsToBytes({1, 2}));
            QFAIL("the refused block was taken");
        } catch (const CLinkError &e) {
            QCOMPARE(e.kind(), LinkErrorKind::Exception);
            QVERIFY(e.exceptionCode() == 2 || e.exceptionCode() == 3);
        }
        m_link->WriteRegisters(1, 330, 1, wordsToBytes({0x1234}));
        QCOMPARE(m_sim->registerValue(330), uint16_t(0x1234));

        FaultOptions refuse;
        refuse.exceptionShare = 1.0;
        m_sim->setFaults(refuse);
        QCOMPARE(m_link->BatchWrite(1, 0, 1, wordsToBytes({5})), int16_t(-1));
        QCOMPARE(m_sim->registerValue(0), uint16_t(0));
    }

    void batchWriteFailures_data()
    {
        QTest::addColumn<FaultOptions>("faults");
        QTest::addColumn<int>("device");
        QTest::addColumn<LinkErrorKind>("kind");
        FaultOptions f;
        f.lostShare = 1.0;
        QTest::newRow("time-out") << f << 1 << LinkErrorKind::Timeout;
        f = {};
        QTest::newRow("no such station") << f << 9 << LinkErrorKind::Timeout;
        f.badCrcShare = 1.0;
        QTest::newRow("bad CRC") << f << 1 << LinkErrorKind::BadCrc;
        f = {};
        f.replyStation = 7;
        QTest::newRow("wrong station") << f << 1 << LinkErrorKind::WrongAddress;
        f = {};
        drivesim::NamedFault bent;
        bent.kind = drivesim::NamedFault::Kind::WrongByteCount;
        bent.access = drivesim::NamedFault::Access::Write;
        f.named = {bent};
        QTest::newRow("echo of another count") << f << 1 << LinkErrorKind::BadFrame;
        bent.kind = drivesim::NamedFault::Kind::ShortReply;
        f.named = {bent};
        QTest::newRow("reply cut short") << f << 1 << LinkErrorKind::Timeout;
        bent.kind = drivesim::NamedFault::Kind::LoseReply;
        f.named = {bent};
        QTest::newRow("carried out, reply lost") << f << 1 << LinkErrorKind::Timeout;
    }

    // A write whose exchange fails throws with the failure's kind; it is
    // never taken for a refusal (-1) or for success. The same for one
    // register (WriteRegister).
    void batchWriteFailures()
    {
        QFETCH(FaultOptions, faults);
        QFETCH(int, device);
        QFETCH(LinkErrorKind, kind);
        m_sim->setFaults(faults);
        m_link->SetReceiveTimeOut(100);
        try {
            const int16_t result = m_link->BatchWrite(uint8_t(device), 330, 2, wordsToBytes({1, 2}));
            QFAIL(qPrintable(QStringLiteral("the write returned %1").arg(result)));
        } catch (const CLinkError &e) {
            QCOMPARE(e.kind(), kind);
        }
        m_sim->setFaults({});
        QCOMPARE(m_link->BatchWrite(1, 330, 2, wordsToBytes({3, 4})), int16_t(2));
        QCOMPARE(m_sim->registerValue(331), uint16_t(4));
        m_sim->setFaults(faults);
        try {
            m_link->WriteRegister(uint8_t(device), 330, 7);
            QFAIL("the single write succeeded");
        } catch (const CLinkError &e) {
            QCOMPARE(e.kind(), kind);
        }
    }

    void linkErrors_data()
    {
        QTest::addColumn<FaultOptions>("faults");
        QTest::addColumn<int>("device");
        QTest::addColumn<LinkErrorKind>("kind");
        QTest::addColumn<int>("exceptionCode");
        FaultOptions f;
        f.lostShare = 1.0;
        QTest::newRow("lost") << f << 1 << LinkErrorKind::Timeout << 0;
        f = {};
        QTest::newRow("no such station") << f << 9 << LinkErrorKind::Timeout << 0;
        f.badCrcShare = 1.0;
        QTest::newRow("bad CRC") << f << 1 << LinkErrorKind::BadCrc << 0;
        f = {};
        f.exceptionShare = 1.0;
        f.exceptionCode = 6;
        QTest::newRow("busy") << f << 1 << LinkErrorKind::Exception << 6;
        f = {};
        f.replyStation = 7;
        QTest::newRow("wrong station") << f << 1 << LinkErrorKind::WrongAddress << 0;
        f.replyStation = 0;
        QTest::newRow("reply from address 0") << f << 1 << LinkErrorKind::WrongAddress << 0;
    }

    // Each failure is told apart by its kind; the single-register calls give
    // -1 for all of them, WriteRegister throws the same kind.
    void linkErrors()
    {
        QFETCH(FaultOptions, faults);
        QFETCH(int, device);
        QFETCH(LinkErrorKind, kind);
        QFETCH(int, exceptionCode);
        m_sim->setRegister(2, 5);
        m_sim->setFaults(faults);
        try {
            m_link->BatchRead(uint8_t(device), 0, 4);
            QFAIL("the read did not fail");
        } catch (const CLinkError &e) {
            QCOMPARE(e.kind(), kind);
            QCOMPARE(e.exceptionCode(), exceptionCode);
            QVERIFY(std::string(e.what()).size() > 10);
        }
        QCOMPARE(m_link->ReadValue(uint8_t(device), 2), int16_t(-1));
        QCOMPARE(m_link->WriteValue(uint8_t(device), 3, 9), int16_t(-1));
        try {
            m_link->WriteRegister(uint8_t(device), 3, 9);
            QFAIL("the write did not fail");
        } catch (const CLinkError &e) {
            QCOMPARE(e.kind(), kind);
            QCOMPARE(e.exceptionCode(), exceptionCode);
        }
        QCOMPARE(m_link->GetConnectStatus(), 1);

        // The link is usable again as soon as the drive behaves.
        m_sim->setFaults({});
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(5));
    }

    // A reply that arrives after its time-out must not be taken for the reply
    // of the next request.
    void lateReplyIsNotTakenForTheNext()
    {
        m_sim->setRegister(10, 111);
        m_sim->setRegister(11, 222);
        FaultOptions slow;
        slow.extraDelayMs = 300;
        m_sim->setFaults(slow);
        m_link->SetReceiveTimeOut(50);
        QCOMPARE(m_link->ReadValue(1, 10), int16_t(-1));
        m_sim->setFaults({});
        // Let the late reply land in the port's input.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->replyCount(), uint64_t(1), 5000);
        m_link->SetReceiveTimeOut(200);
        QCOMPARE(m_link->ReadValue(1, 11), int16_t(222));
    }

    void lateRepliesNeverPassForAnother_data()
    {
        QTest::addColumn<bool>("valueMarker");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<double>("lost");
        QTest::addColumn<int>("timeoutMs");
        for (bool value : {false, true}) {
            const char *drive = markerKind(value);
            QTest::addRow("reply just after the time-out, %s", drive) << value << 60 << 0.0 << 50;
            QTest::addRow("reply while the next request waits, %s", drive) << value << 80 << 0.0 << 50;
            QTest::addRow("reply after two time-outs, %s", drive) << value << 130 << 0.0 << 50;
            QTest::addRow("reply after three time-outs, %s", drive) << value << 160 << 0.0 << 50;
            QTest::addRow("late and lost replies, %s", drive) << value << 80 << 0.3 << 50;
        }
    }

    // A drive slower than the time-out: every read of two registers of the
    // same size gives its own register's value or -1, never the other's,
    // however late the replies come. Once the drive is quick again, the link
    // is in step within a few calls.
    void lateRepliesNeverPassForAnother()
    {
        QFETCH(bool, valueMarker);
        m_sim->setInputRegisters(valueMarker);
        QFETCH(int, delayMs);
        QFETCH(double, lost);
        QFETCH(int, timeoutMs);
        m_sim->setRegister(10, 111);
        m_sim->setRegister(11, 222);
        FaultOptions slow;
        slow.extraDelayMs = delayMs;
        slow.lostShare = lost;
        m_sim->setFaults(slow);
        m_link->SetReceiveTimeOut(uint16_t(timeoutMs));
        for (int i = 0; i < 12; ++i) {
            const uint16_t reg = uint16_t(10 + i % 2);
            const int16_t value = m_link->ReadValue(1, reg);
            QVERIFY2(value == -1 || value == (reg == 10 ? 111 : 222),
                     qPrintable(QStringLiteral("register %1 read %2").arg(reg).arg(value)));
            try {
                const std::vector<uint8_t> frame = m_link->BatchRead(1, 10, 1);
                QCOMPARE(frame.size(), size_t(7));
                QCOMPARE(int(frame[3]) << 8 | frame[4], 111);
            } catch (const CLinkError &e) {
                QVERIFY2(e.kind() == LinkErrorKind::Timeout || e.kind() == LinkErrorKind::BadFrame,
                         e.what());
            }
        }
        m_sim->setFaults({});
        // The drive still answers the requests that queued up behind its slow
        // replies, now at once: those stale replies can fail a few more calls
        // (never give a wrong value) until they are worked off. The link is in
        // step again once three reads in a row give their own value. (A read
        // per try: QTRY would read again after its last try and count that.)
        QElapsedTimer waited;
        waited.start();
        int inARow = 0;
        while (inARow < 3 && waited.elapsed() < 30000) {
            const int16_t v = m_link->ReadValue(1, 11);
            QVERIFY2(v == -1 || v == 222, qPrintable(QString::number(v)));
            inARow = v == 222 ? inARow + 1 : 0;
        }
        QVERIFY2(inARow == 3, "the link did not come back in step within 30 s");
        QCOMPARE(m_link->ReadValue(1, 10), int16_t(111));
    }

    // The late reply of a timed-out read lands while the next read of the
    // same size waits for its own: the next read still gets its own value.
    void lateReplyDuringTheNextCall()
    {
        m_sim->setRegister(10, 111);
        m_sim->setRegister(11, 222);
        FaultOptions slow;
        slow.extraDelayMs = 270;
        m_sim->setFaults(slow);
        m_link->SetReceiveTimeOut(150);
        QCOMPARE(m_link->ReadValue(1, 10), int16_t(-1));
        m_sim->setFaults({}); // the late reply is still on its way
        QCOMPARE(m_link->ReadValue(1, 11), int16_t(222));
        // The late one, the settling's, ours (counted once written out whole).
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->replyCount(), uint64_t(3), 5000);
        const auto log = m_sim->requests();
        QCOMPARE(log.size(), size_t(3));
        QCOMPARE(int(log[0].address), 10);
        QCOMPARE(int(log[1].function), 4); // the settling marker
        QCOMPARE(int(log[2].function), 3);
        QCOMPARE(int(log[2].address), 11);
    }

    void settleAfterFailure_data()
    {
        using drivesim::NamedFault;
        QTest::addColumn<bool>("valueMarker");
        QTest::addColumn<FaultOptions>("faults");
        QTest::addColumn<LinkErrorKind>("kind");
        QTest::addColumn<bool>("settles");
        auto onFirstRead = [](NamedFault::Kind kind) {
            NamedFault fault;
            fault.kind = kind;
            fault.reg = 10;
            fault.nth = 1;
            FaultOptions f;
            f.named = {fault};
            return f;
        };
        FaultOptions badCrc;
        badCrc.badCrcShare = 1.0;
        FaultOptions otherStation;
        otherStation.replyStation = 7;
        for (bool value : {false, true}) {
            const char *drive = markerKind(value);
            QTest::addRow("reply lost, %s", drive)
                << value << onFirstRead(NamedFault::Kind::LoseReply) << LinkErrorKind::Timeout << true;
            QTest::addRow("reply cut short, %s", drive)
                << value << onFirstRead(NamedFault::Kind::ShortReply) << LinkErrorKind::Timeout << true;
            QTest::addRow("another register count, %s", drive)
                << value << onFirstRead(NamedFault::Kind::WrongByteCount) << LinkErrorKind::BadFrame
                << true;
            QTest::addRow("bad CRC, %s", drive) << value << badCrc << LinkErrorKind::BadCrc << true;
            QTest::addRow("another station, %s", drive)
                << value << otherStation << LinkErrorKind::WrongAddress << true;
            // A whole, valid reply: nothing more is coming.
            QTest::addRow("exception reply, %s", drive)
                << value << onFirstRead(NamedFault::Kind::Exception) << LinkErrorKind::Exception
                << false;
        }
    }

    // After an exchange that may leave (part of) a reply on its way, the next
    // call first settles the line with one marker request and then gets its
    // own value: one failure costs one failed call. A complete exception
    // reply leaves nothing on the way, and the next call goes straight out.
    void settleAfterFailure()
    {
        QFETCH(bool, valueMarker);
        m_sim->setInputRegisters(valueMarker);
        QFETCH(FaultOptions, faults);
        QFETCH(LinkErrorKind, kind);
        QFETCH(bool, settles);
        m_sim->setRegister(10, 111);
        m_sim->setRegister(11, 222);
        m_sim->setFaults(faults);
        m_link->SetReceiveTimeOut(100);
        try {
            m_link->BatchRead(1, 10, 2);
            QFAIL("the read did not fail");
        } catch (const CLinkError &e) {
            QCOMPARE(e.kind(), kind);
        }
        m_sim->setFaults({});
        QCOMPARE(m_link->ReadValue(1, 11), int16_t(222));
        QCOMPARE(m_link->ReadValue(1, 10), int16_t(111));
        const auto log = m_sim->requests();
        QCOMPARE(log.size(), size_t(settles ? 4 : 3));
        if (settles) {
            QCOMPARE(int(log[1].function), 4);
            QCOMPARE(int(log[1].address), 0);
        }
        QCOMPARE(int(log[log.size() - 2].address), 11);
        QCOMPARE(int(log.back().address), 10);
    }

    void lostMarker_data()
    {
        QTest::addColumn<bool>("valueMarker");
        QTest::addColumn<bool>("answeredBefore");
        QTest::addColumn<int>("markers");
        for (bool value : {false, true}) {
            QTest::addRow("drive that answered a marker before, %s", markerKind(value))
                << value << true << 2;
            QTest::addRow("drive that never answered one, %s", markerKind(value))
                << value << false << 1;
        }
    }

    // The marker of a settling is lost as well as the reply before it. Calls
    // fail while the link waits for the marker's answer, without sending
    // another marker that could not be told from it; then the link takes it
    // as lost (after eight time-outs) and settles anew, or, with a drive that
    // never answered a marker, goes ahead after three silent settlings.
    void lostMarker()
    {
        using drivesim::NamedFault;
        QFETCH(bool, valueMarker);
        m_sim->setInputRegisters(valueMarker);
        QFETCH(bool, answeredBefore);
        QFETCH(int, markers);
        m_sim->setRegister(10, 111);
        m_link->SetReceiveTimeOut(100);
        NamedFault lose;
        lose.kind = NamedFault::Kind::LoseReply;
        lose.nth = 1;
        FaultOptions f;
        f.named = {lose};
        if (answeredBefore) {
            m_sim->setFaults(f);
            QCOMPARE(m_link->ReadValue(1, 10), int16_t(-1));
            QCOMPARE(m_link->ReadValue(1, 10), int16_t(111));
            m_sim->clearRequests();
        }
        NamedFault loseMarker = lose;
        loseMarker.nth = 2;
        f.named = {lose, loseMarker};
        m_sim->setFaults(f); // the next request and the one after it
        QCOMPARE(m_link->ReadValue(1, 10), int16_t(-1));
        // Call after call, without pauses: the silent settlings come well
        // within the marker's eight time-outs.
        QElapsedTimer clock;
        clock.start();
        int16_t value = -1;
        while (value == -1 && !clock.hasExpired(20000))
            value = m_link->ReadValue(1, 10);
        QCOMPARE(value, int16_t(111));
        const auto log = m_sim->requests();
        const auto sent = std::count_if(log.begin(), log.end(),
                                        [](const auto &r) { return r.function == 4; });
        QCOMPARE(int(sent), markers);
        QCOMPARE(int(log[1].function), 4);
    }

    // The receive time-out decides how long a slow drive may take.
    void receiveTimeOut()
    {
        FaultOptions slow;
        slow.extraDelayMs = 120;
        m_sim->setFaults(slow);
        m_sim->setRegister(2, 3);
        QCOMPARE(m_link->SetReceiveTimeOut(60), 200);
        QCOMPARE(failedReadKind(), LinkErrorKind::Timeout);
        // The late reply is in; the next request discards it.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->replyCount(), uint64_t(1), 5000);
        QCOMPARE(m_link->SetReceiveTimeOut(1000), 200);
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(3));
    }

    void badRequests_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("bytes");
        QTest::newRow("read none") << false << 1 << 0 << 0 << 0;
        QTest::newRow("read 126") << false << 1 << 0 << 126 << 0;
        QTest::newRow("read past the end") << false << 1 << 65530 << 7 << 0;
        QTest::newRow("read from device 248") << false << 248 << 0 << 1 << 0;
        QTest::newRow("write none") << true << 1 << 0 << 0 << 0;
        QTest::newRow("write 124") << true << 1 << 0 << 124 << 248;
        QTest::newRow("write short data") << true << 1 << 0 << 2 << 3;
        QTest::newRow("write long data") << true << 1 << 0 << 2 << 5;
        QTest::newRow("write to device 255") << true << 255 << 0 << 1 << 2;
    }

    // Arguments that cannot make a request are refused before anything goes
    // on the line.
    void badRequests()
    {
        QFETCH(bool, write);
        QFETCH(int, device);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(int, bytes);
        try {
            if (write)
                m_link->BatchWrite(uint8_t(device), uint16_t(first), uint16_t(count),
                                   std::vector<uint8_t>(size_t(bytes)));
            else
                m_link->BatchRead(uint8_t(device), uint16_t(first), uint16_t(count));
            QFAIL("the request was accepted");
        } catch (const CLinkError &e) {
            QCOMPARE(e.kind(), LinkErrorKind::BadRequest);
        }
        QCOMPARE(m_sim->requestCount(), uint64_t(0));
    }

    // Offline mode and a closed port fail every drive call at once, without
    // a byte on the line.
    void offlineAndClosed()
    {
        m_link->SetCurrentUseMode(0);
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(-1));
        QCOMPARE(m_link->WriteValue(1, 2, 5), int16_t(-1));
        QCOMPARE(failedReadKind(), LinkErrorKind::PortClosed);
        QVERIFY_THROWS_EXCEPTION(CLinkError, m_link->BatchWrite(1, 0, 1, {0, 1}));
        QCOMPARE(m_link->GetConnectStatus(), 1);
        QCOMPARE(m_sim->requestCount(), uint64_t(0));

        m_link->SetCurrentUseMode(1);
        QCOMPARE(m_link->ReadValue(1, 5), int16_t(40));

        QVERIFY(m_link->CloseCom() != 0);
        QCOMPARE(m_link->GetConnectStatus(), 0);
        QCOMPARE(failedReadKind(), LinkErrorKind::PortClosed);
        QCOMPARE(m_sim->requestCount(), uint64_t(1));
        QVERIFY(m_link->CloseCom() != 0); // closing a closed port is no failure

        QVERIFY(m_link->OpenCom() != 0);
        QCOMPARE(m_link->ReadValue(1, 5), int16_t(40));
    }

    void portGoesAway_data()
    {
        QTest::addColumn<Unplug>("how");
        QTest::addColumn<bool>("idle"); // noticed by CheckLink, not by a call
        QTest::newRow("hang-up, next call") << Unplug::HangUpFault << false;
        QTest::newRow("stop, next call") << Unplug::Stop << false;
        QTest::newRow("hang-up, idle check") << Unplug::HangUpFault << true;
        QTest::newRow("stop, idle check") << Unplug::Stop << true;
    }

    // A port that goes away is taken as closed: the next call (or a look
    // while idle) finds it gone, and every call after it fails at once with
    // "port closed", without waiting out a time-out.
    void portGoesAway()
    {
        QFETCH(Unplug, how);
        QFETCH(bool, idle);
        // The drive's name goes with it (a pulled adapter's node): the
        // /dev/pts/N freed by the hang-up may be given to another program's
        // pty at once, and neither this link nor the reopen below may take
        // that for the drive.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray name = dir.filePath(QStringLiteral("axdrive")).toLocal8Bit();
        std::string error;
        QVERIFY2(m_sim->addName(name.toStdString(), &error), error.c_str());
        m_link->CloseCom();
        QCOMPARE(m_link->ConfigCom(name.constData(), "115200", "8", "NONe", "1"), 1);
        QVERIFY2(m_link->OpenCom() != 0, m_link->LastOpenError().c_str());
        m_link->SetReceiveTimeOut(30000);
        QCOMPARE(m_link->CheckLink(), 0);
        unplug(how);
        if (QTest::currentTestFailed())
            return;
        if (idle) {
            QTRY_COMPARE_WITH_TIMEOUT(m_link->CheckLink(), 1, 10000);
            QCOMPARE(m_link->GetConnectStatus(), 0);
        }
        QCOMPARE(failedRead(), portClosedText());
        QCOMPARE(m_link->GetConnectStatus(), 0);
        QCOMPARE(m_link->LinkLost(), 1);
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(-1));
        QCOMPARE(m_link->WriteValue(1, 2, 5), int16_t(-1));
        try {
            m_link->BatchWrite(1, 0, 1, {0, 1});
            QFAIL("a write on a lost port succeeded");
        } catch (const CLinkError &e) {
            QCOMPARE(e.kind(), LinkErrorKind::PortClosed);
        }
        QVERIFY(!QFileInfo::exists(QString::fromLocal8Bit(name))); // gone with the drive
        QCOMPARE(m_link->ReopenCom(), 0); // the drive is not back
        QCOMPARE(m_link->LinkLost(), 1);
    }

    // The port hung up while a call waits for a slow reply: that call ends
    // with "port closed" instead of waiting out its time-out.
    void portGoesAwayDuringAnExchange()
    {
        FaultOptions slow;
        slow.extraDelayMs = 60000;
        m_sim->setFaults(slow);
        m_link->SetReceiveTimeOut(30000);
        QString failure;
        std::thread worker([&] { failure = failedRead(); });
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestCount(), uint64_t(1), 5000);
        m_sim->stop();
        worker.join();
        QCOMPARE(failure, portClosedText());
        QCOMPARE(m_link->GetConnectStatus(), 0);
    }

    void reopenWhenTheDriveIsBack_data()
    {
        QTest::addColumn<bool>("newPath"); // the adapter came back under another name
        QTest::newRow("same path") << false;
        QTest::newRow("another path") << true;
    }

    // A drive that comes back, behind the same link path (a new simulator
    // there) or at another path, is opened again with the same settings;
    // while the path names nothing, the port stays lost.
    void reopenWhenTheDriveIsBack()
    {
        QFETCH(bool, newPath);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray link = dir.filePath(QStringLiteral("axdrive")).toLocal8Bit();
        // The name goes with the drive, as a pulled adapter's node.
        std::string error;
        QVERIFY2(m_sim->addName(link.toStdString(), &error), error.c_str());
        m_link->CloseCom();
        QCOMPARE(m_link->ConfigCom(link.constData(), "115200", "8", "EVEN", "1"), 1);
        QVERIFY2(m_link->OpenCom() != 0, m_link->LastOpenError().c_str());
        m_sim->setRegister(2, 11);
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(11));

        m_sim->stop();
        QCOMPARE(failedRead(), portClosedText());
        QCOMPARE(m_link->ReopenCom(), 0);
        QCOMPARE(m_link->LinkLost(), 1);

        DriveSim back(1);
        QVERIFY2(back.start(&error), error.c_str());
        back.setRegister(2, 22);
        if (newPath) {
            QCOMPARE(m_link->ReopenCom(back.portPath().c_str()), 1);
            QCOMPARE(m_link->PortPath(), back.portPath());
        } else {
            QVERIFY2(back.addName(link.toStdString(), &error), error.c_str());
            QCOMPARE(m_link->ReopenCom(), 1);
            QCOMPARE(m_link->PortPath(), std::string(link.constData()));
        }
        QCOMPARE(m_link->GetConnectStatus(), 1);
        QCOMPARE(m_link->LinkLost(), 0);
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(22));
        QCOMPARE(m_link->WriteValue(1, 2, 23), int16_t(23));
        QCOMPARE(back.registerValue(2), uint16_t(23));
        m_link.reset(); // before the drive goes
    }

    // The generation stays while one open port carries the exchanges, failed
    // ones included, and changes with every close, loss and open: a port
    // reopened at the same path, to another drive, never passes for the
    // connection a caller began on.
    void generationNamesTheConnection()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray link = dir.filePath(QStringLiteral("axdrive")).toLocal8Bit();
        // The name goes with the drive: the reopen below must not find
        // another program's pty on the freed /dev/pts/N.
        std::string error;
        QVERIFY2(m_sim->addName(link.toStdString(), &error), error.c_str());
        QCOMPARE(m_link->ConfigCom(link.constData(), "115200", "8", "NONe", "1"), 1);
        QVERIFY2(m_link->OpenCom() != 0, m_link->LastOpenError().c_str());
        const std::uint64_t first = m_link->LinkGeneration();
        m_sim->setRegister(2, 11);
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(11));
        drivesim::NamedFault lose;
        lose.reg = 2;
        lose.nth = 1;
        FaultOptions faults;
        faults.named = {lose};
        m_sim->setFaults(faults);
        QCOMPARE(failedReadKind(), LinkErrorKind::Timeout);
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(11));
        QCOMPARE(m_link->LinkGeneration(), first);

        m_sim->stop();
        QCOMPARE(failedRead(), portClosedText());
        const std::uint64_t lost = m_link->LinkGeneration();
        QVERIFY(lost != first);
        QCOMPARE(m_link->ReopenCom(), 0); // nothing behind the path yet
        QCOMPARE(m_link->LinkGeneration(), lost);

        DriveSim back(1);
        QVERIFY2(back.start(&error), error.c_str());
        back.setRegister(2, 22);
        QVERIFY2(back.addName(link.toStdString(), &error), error.c_str());
        QCOMPARE(m_link->ReopenCom(), 1);
        const std::uint64_t reopened = m_link->LinkGeneration();
        QVERIFY(reopened != first && reopened != lost);
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(22));
        QCOMPARE(m_link->LinkGeneration(), reopened);

        QVERIFY(m_link->CloseCom() != 0);
        const std::uint64_t closed = m_link->LinkGeneration();
        QVERIFY(closed != reopened);
        QVERIFY(m_link->OpenCom() != 0);
        QVERIFY(m_link->LinkGeneration() != closed && m_link->LinkGeneration() != reopened);
        m_link.reset(); // before the drive goes
    }

    // The link path that was opened names another device now (the adapter
    // unplugged and its name given to another, a symbolic link moved on):
    // the port held is not the chosen one any more.
    void pathNamingAnotherDeviceIsALostPort()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray link = dir.filePath(QStringLiteral("axdrive")).toLocal8Bit();
        QVERIFY(symlink(m_sim->portPath().c_str(), link.constData()) == 0);
        m_link->CloseCom();
        QCOMPARE(m_link->ConfigCom(link.constData(), "115200", "8", "NONe", "1"), 1);
        QVERIFY2(m_link->OpenCom() != 0, m_link->LastOpenError().c_str());
        QCOMPARE(m_link->CheckLink(), 0);

        DriveSim other(1);
        std::string error;
        QVERIFY2(other.start(&error), error.c_str());
        other.setRegister(2, 44);
        QVERIFY(unlink(link.constData()) == 0);
        QVERIFY(symlink(other.portPath().c_str(), link.constData()) == 0);
        QCOMPARE(m_link->CheckLink(), 1);
        QCOMPARE(m_link->GetConnectStatus(), 0);
        QCOMPARE(m_sim->requestCount(), uint64_t(0));
        QCOMPARE(m_link->ReopenCom(), 1);
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(44));
        m_link.reset(); // before the other drive goes
    }

    // A port the user closed is not one that went away: nothing reopens it.
    void closedPortIsNotReopened()
    {
        QVERIFY(m_link->CloseCom() != 0);
        QCOMPARE(m_link->CheckLink(), 0);
        QCOMPARE(m_link->ReopenCom(), 0);
        QCOMPARE(m_link->GetConnectStatus(), 0);

        QVERIFY(m_link->OpenCom() != 0);
        QCOMPARE(m_link->ReopenCom(), 1); // open and never lost: left as it is
        m_sim->stop();
        QCOMPARE(failedRead(), portClosedText());
        QVERIFY(m_link->CloseCom() != 0); // the user's close ends the lost state
        QCOMPARE(m_link->LinkLost(), 0);
        QCOMPARE(m_link->ReopenCom(), 0);
    }

    // Offline mode fails a call at once even while another thread's exchange
    // holds the port, waiting for a drive that is slow to answer.
    void offlineDoesNotWaitForThePort()
    {
        FaultOptions slow;
        slow.extraDelayMs = 60000;
        m_sim->setFaults(slow);
        m_link->SetReceiveTimeOut(30000);
        std::atomic<bool> done{false};
        std::thread worker([&] {
            m_link->ReadValue(1, 2);
            done = true;
        });
        // The sim's stop hangs the pty up, which ends the waiting read.
        auto finish = qScopeGuard([&] {
            m_sim->stop();
            worker.join();
        });
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestCount(), uint64_t(1), 5000);
        m_link->SetCurrentUseMode(0);
        QCOMPARE(m_link->ReadValue(1, 2), int16_t(-1));
        QCOMPARE(m_link->WriteValue(1, 2, 5), int16_t(-1));
        QCOMPARE(failedReadKind(), LinkErrorKind::PortClosed);
        QVERIFY(!done);
    }

    // A call that waits for the port when offline mode comes fails once it
    // gets the port, without a byte on the line; the exchange under way ends
    // as it would have.
    void offlineStopsCallsWaitingForThePort()
    {
        m_sim->setRegister(2, 21);
        FaultOptions slow;
        slow.extraDelayMs = 400;
        m_sim->setFaults(slow);
        m_link->SetReceiveTimeOut(5000);
        int16_t first = 0, waiting = 0;
        std::atomic<pid_t> waiter{0};
        std::thread holder([&] { first = m_link->ReadValue(1, 2); });
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestCount(), uint64_t(1), 5000);
        std::thread queued([&] {
            waiter = gettid();
            waiting = m_link->ReadValue(1, 2);
        });
        QTRY_VERIFY_WITH_TIMEOUT(waiter != 0 && threadSleeps(waiter), 5000);
        m_link->SetCurrentUseMode(0);
        holder.join();
        queued.join();
        QCOMPARE(first, int16_t(21));
        QCOMPARE(waiting, int16_t(-1));
        QCOMPARE(m_sim->requestCount(), uint64_t(1));
    }

    // Callers get the port in the order they asked for it.
    void portLockIsFirstComeFirstServed()
    {
        FairLock lock;
        std::vector<int> order;
        std::vector<std::thread> threads;
        lock.lock();
        for (int i = 0; i < 5; ++i) {
            std::atomic<pid_t> tid{0};
            threads.emplace_back([&, i] {
                tid = gettid();
                std::lock_guard guard(lock);
                order.push_back(i);
            });
            QTRY_VERIFY_WITH_TIMEOUT(tid != 0 && threadSleeps(tid), 5000);
        }
        lock.unlock();
        for (auto &t : threads)
            t.join();
        QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4}));

        // A holder that asks again right after giving the port up, as a busy
        // worker does, gets it only after the caller that was waiting.
        std::atomic<bool> served{false};
        std::atomic<pid_t> tid{0};
        lock.lock();
        std::thread waiting([&] {
            tid = gettid();
            std::lock_guard guard(lock);
            served = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(tid != 0 && threadSleeps(tid), 5000);
        lock.unlock();
        lock.lock();
        const bool waiterWentFirst = served;
        lock.unlock();
        waiting.join();
        QVERIFY(waiterWentFirst);
    }

    // Opening an open port applies new settings: a drive station on the
    // other pty answers afterwards.
    void reopenWithNewSettings()
    {
        DriveSim second(1);
        QVERIFY(second.start());
        second.setRegister(5, 99);
        m_link->ConfigCom(second.portPath().c_str(), "9600", "8", "ODD", "1");
        QVERIFY(m_link->OpenCom() != 0);
        QCOMPARE(m_link->ReadValue(1, 5), int16_t(99));
        QCOMPARE(m_sim->requestCount(), uint64_t(0));
    }

    void deviceZero_data()
    {
        QTest::addColumn<bool>("strict");
        QTest::newRow("drive on a point-to-point cable") << false;
        QTest::newRow("strict broadcast drive") << true;
    }

    // Device 0, the default device number, is the broadcast address. Writes
    // to it are carried out by the drive, which stays silent; the link does
    // not wait for a reply (waiting would end in a time-out and fail the
    // call). Reads go out for address 0 as well: the drive on a point-to-point
    // cable answers them from address 0, a strict drive never does and the
    // read times out.
    void deviceZero()
    {
        QFETCH(bool, strict);
        m_sim->setStrictBroadcast(strict);
        m_sim->setRegister(2, 1234);
        m_link->SetReceiveTimeOut(300);
        QCOMPARE(m_link->WriteValue(0, 97, 42), int16_t(42));
        QCOMPARE(m_link->BatchWrite(0, 98, 2, wordsToBytes({43, 0xFFFF})), int16_t(2));
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->registerValue(99), uint16_t(0xFFFF), 2000);
        QCOMPARE(m_sim->registerValue(97), uint16_t(42));
        QCOMPARE(m_sim->registerValue(98), uint16_t(43));

        QCOMPARE(m_link->ReadValue(0, 2), int16_t(strict ? -1 : 1234));
        if (strict) {
            QCOMPARE(failedReadKind(0), LinkErrorKind::Timeout);
        } else {
            const std::vector<uint8_t> frame = m_link->BatchRead(0, 97, 3);
            const std::vector<uint8_t> head = {0, 3, 6, 0, 42, 0, 43, 0xFF, 0xFF};
            QCOMPARE(frame.size(), head.size() + 2);
            QVERIFY(std::equal(head.begin(), head.end(), frame.begin()));
            QVERIFY(modbuscrc::frameCrcOk(frame.data(), frame.size()));
        }
        const auto log = m_sim->requests();
        QCOMPARE(log.size(), size_t(4));
        for (const auto &request : log)
            QCOMPARE(int(request.station), 0);

        // The exchanges after them are in step.
        QCOMPARE(m_link->ReadValue(1, 97), int16_t(42));
        QCOMPARE(m_link->BatchWrite(1, 97, 1, wordsToBytes({7})), int16_t(1));
    }

    // Several threads read registers of the same size while the drive keeps
    // turning slower than the time-out and back and loses or garbles some
    // replies: every read gives its own register's value or fails, never
    // another's. Once the drive behaves, every thread gets its value again.
    void concurrentCallersUnderFaults()
    {
        constexpr int kThreads = 3;
        constexpr int kCalls = 15;
        for (int t = 0; t < kThreads; ++t)
            m_sim->setRegister(uint16_t(10 + t), uint16_t(111 * (t + 1)));
        m_link->SetReceiveTimeOut(50);
        std::atomic<bool> stop{false};
        std::thread weather([&] {
            for (int i = 0; !stop; ++i) {
                FaultOptions f;
                f.extraDelayMs = i % 2 ? 70 : 0;
                f.lostShare = 0.1;
                f.badCrcShare = 0.05;
                m_sim->setFaults(f);
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        });
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < kThreads; ++t)
            readers.emplace_back([&, t] {
                for (int i = 0; i < kCalls; ++i) {
                    const int16_t value = m_link->ReadValue(1, uint16_t(10 + t));
                    if (value != -1 && value != 111 * (t + 1))
                        ++wrong;
                }
            });
        for (auto &r : readers)
            r.join();
        stop = true;
        weather.join();
        m_sim->setFaults({});
        QCOMPARE(wrong.load(), 0);
        for (int t = 0; t < kThreads; ++t)
            QTRY_COMPARE_WITH_TIMEOUT(m_link->ReadValue(1, uint16_t(10 + t)),
                                      int16_t(111 * (t + 1)), 5000);
    }

    // Replies kept beside the fuzz target (seeds and any that once failed):
    // each call's outcome fits the reply it got.
    void keptFuzzReplies()
    {
        linkreply::Peer peer;
        QVERIFY(peer.ok());
        QDir corpus(QStringLiteral(LINKREPLY_CORPUS));
        const QStringList names = corpus.entryList(QDir::Files);
        QVERIFY2(!names.isEmpty(), LINKREPLY_CORPUS);
        for (const QString &name : names) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray input = file.readAll();
            const std::string failure =
                peer.check(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
            QCOMPARE(name + u' ' + QString::fromStdString(failure), name + u' ');
        }
    }

    // Calls from several threads never mix their frames: each gets its own
    // reply, with the UI thread and a worker using the link at once.
    void concurrentCallers()
    {
        constexpr int kRounds = 150;
        for (uint16_t r = 0; r < 40; ++r)
            m_sim->setRegister(uint16_t(10000 + r), uint16_t(r * 3));
        std::atomic<int> workerErrors{0};
        std::thread worker([&] {
            for (int i = 0; i < kRounds; ++i) {
                try {
                    const auto frame = m_link->BatchRead(1, 10000, 40);
                    if (frame.size() != 85 || frame[3 + 2 * 39 + 1] != 39 * 3)
                        ++workerErrors;
                } catch (const CLinkError &) {
                    ++workerErrors;
                }
            }
        });
        int uiErrors = 0;
        for (int i = 0; i < kRounds; ++i) {
            if (m_link->WriteValue(1, 300, int16_t(i)) != i || m_link->ReadValue(1, 300) != i)
                ++uiErrors;
        }
        worker.join();
        QCOMPARE(workerErrors.load(), 0);
        QCOMPARE(uiErrors, 0);
        QCOMPARE(m_sim->requestCount(), uint64_t(3 * kRounds));
    }
};

QTEST_GUILESS_MAIN(TestLinkport)
#include "tst_linkport_link.moc"
