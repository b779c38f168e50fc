// The retry rule (linkport/LinkRetry.h) against the simulated drive over a
// real pty: which failures cost a second request, which never do, and what
// the drive holds afterwards. Each case gets a fresh drive (station 1).
#include "common/DriveCommands.h"
#include "linkport/LinkRetry.h"
#include "sim/DriveSim.h"

#include <QtTest>

#include <functional>
#include <map>
#include <memory>

using drivesim::DriveSim;
using drivesim::FaultOptions;
using drivesim::NamedFault;

Q_DECLARE_METATYPE(drivesim::FaultOptions)

namespace {

// What a case does over the link.
enum class Call { ReadValue, BatchRead, ReadValues, WriteValue, WriteRegisters, SaveCommand };

constexpr uint16_t kReg = 300; // a plain register of the drive, any value allowed

// A fault on the requests touching kReg; nth 0 hits every one.
FaultOptions onReg(NamedFault::Kind kind, uint64_t nth, int exceptionCode = 4, uint16_t reg = kReg)
{
    NamedFault fault;
    fault.kind = kind;
    fault.reg = reg;
    fault.nth = nth;
    fault.exceptionCode = exceptionCode;
    FaultOptions f;
    f.named = {fault};
    return f;
}

} // namespace

Q_DECLARE_METATYPE(Call)

class TestLinkRetry : public QObject {
    Q_OBJECT

    std::unique_ptr<DriveSim> m_sim;
    std::unique_ptr<CLinkport> m_link;

    // Requests of the call's own function in the drive's log; the link's
    // settling markers (function 4) are not counted.
    int requestsOf(int function) const
    {
        int n = 0;
        for (const auto &r : m_sim->requests())
            n += r.function == function;
        return n;
    }

private slots:
    void init()
    {
        m_sim = std::make_unique<DriveSim>(1);
        std::string error;
        QVERIFY2(m_sim->start(&error), error.c_str());
        m_link = std::make_unique<CLinkport>();
        QCOMPARE(m_link->ConfigCom(m_sim->portPath().c_str(), "115200", "8", "NONe", "1"), 1);
        QVERIFY2(m_link->OpenCom() != 0, m_link->LastOpenError().c_str());
        m_link->SetReceiveTimeOut(100);
    }

    void cleanup()
    {
        m_link.reset();
        m_sim.reset();
    }

    void rule_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<FaultOptions>("faults");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("failKind"); // LinkErrorKind when it fails
        QTest::addColumn<int>("requests"); // requests of the call's function the drive got

        const int none = -1;
        const int timeout = int(LinkErrorKind::Timeout);
        const int exception = int(LinkErrorKind::Exception);
        const struct {
            const char *name;
            Call call;
        } calls[] = {{"ReadValue", Call::ReadValue},   {"BatchRead", Call::BatchRead},
                     {"ReadValues", Call::ReadValues}, {"WriteValue", Call::WriteValue},
                     {"WriteRegisters", Call::WriteRegisters}};
        for (const auto &c : calls) {
            const QByteArray n(c.name);
            QTest::newRow(n + ", clean line") << c.call << FaultOptions{} << true << none << 1;
            QTest::newRow(n + ", reply lost once: one retry")
                << c.call << onReg(NamedFault::Kind::LoseReply, 1) << true << none << 2;
            QTest::newRow(n + ", reply cut short once: one retry")
                << c.call << onReg(NamedFault::Kind::ShortReply, 1) << true << none << 2;
            QTest::newRow(n + ", reply for another count once: one retry")
                << c.call << onReg(NamedFault::Kind::WrongByteCount, 1) << true << none << 2;
            QTest::newRow(n + ", reply lost every time: fails after two")
                << c.call << onReg(NamedFault::Kind::LoseReply, 0) << false << timeout << 2;
            QTest::newRow(n + ", refused: final")
                << c.call << onReg(NamedFault::Kind::Exception, 1, 3) << false << exception << 1;
            QTest::newRow(n + ", device failure: final")
                << c.call << onReg(NamedFault::Kind::Exception, 1, 4) << false << exception << 1;
        }
        FaultOptions otherStation;
        otherStation.replyStation = 7;
        QTest::newRow("ReadValue, another station answers: fails after two")
            << Call::ReadValue << otherStation << false << int(LinkErrorKind::WrongAddress) << 2;
        QTest::newRow("save command, clean line") << Call::SaveCommand << FaultOptions{} << true << none << 1;
        QTest::newRow("save command, reply lost: never sent again")
            << Call::SaveCommand << onReg(NamedFault::Kind::LoseReply, 1, 4, 500) << false << timeout << 1;
        QTest::newRow("save command, reply cut short: never sent again")
            << Call::SaveCommand << onReg(NamedFault::Kind::ShortReply, 1, 4, 500) << false << timeout << 1;
    }

    // A lost or garbled reply costs exactly one more request and the call
    // then returns the drive's own value; a refusal or a second loss is
    // thrown; the save command word reaches the drive once, whatever became
    // of its reply.
    void rule()
    {
        QFETCH(Call, call);
        QFETCH(FaultOptions, faults);
        QFETCH(bool, succeeds);
        QFETCH(int, failKind);
        QFETCH(int, requests);

        m_sim->setRegister(kReg, 0x1234);
        m_sim->setRegister(kReg + 1, 0xFFFE);
        m_sim->setFaults(faults);
        const std::vector<uint8_t> block{0x0B, 0xB8, 0x80, 0x01}; // 3000, -32767
        const std::map<Call, std::pair<int, std::function<void()>>> run{
            {Call::ReadValue, {3, [&] { QCOMPARE(linkretry::readValue(*m_link, 1, kReg), int16_t(0x1234)); }}},
            {Call::BatchRead,
             {3,
              [&] {
                  const auto frame = linkretry::batchRead(*m_link, 1, kReg, 2);
                  QCOMPARE(frame.size(), size_t(9));
                  QCOMPARE(frame[3], uint8_t(0x12));
                  QCOMPARE(frame[6], uint8_t(0xFE));
              }}},
            {Call::ReadValues,
             {3,
              [&] {
                  QCOMPARE(linkretry::readValues(*m_link, 1, kReg, 2),
                           (std::vector<int16_t>{0x1234, -2}));
              }}},
            {Call::WriteValue, {6, [&] { linkretry::writeValue(*m_link, 1, kReg, -7); }}},
            {Call::WriteRegisters, {16, [&] { linkretry::writeRegisters(*m_link, 1, kReg, 2, block); }}},
            {Call::SaveCommand, {6, [&] { linkretry::writeCommand(*m_link, 1, 500, DRIVE_SAVE_WORD); }}},
        };
        const auto &[function, body] = run.at(call);
        int thrown = -1;
        try {
            body();
        } catch (const CLinkError &e) {
            thrown = int(e.kind());
        }
        QCOMPARE(thrown, succeeds ? -1 : failKind);
        QCOMPARE(requestsOf(function), requests);

        // What the drive holds: a write that was carried out holds its
        // value; a refused one left the register as it was.
        m_sim->setFaults({});
        const bool refused = failKind == int(LinkErrorKind::Exception);
        if (call == Call::WriteValue)
            QCOMPARE(int16_t(m_sim->registerValue(kReg)), refused ? int16_t(0x1234) : int16_t(-7));
        if (call == Call::WriteRegisters) {
            QCOMPARE(m_sim->registerValue(kReg), refused ? uint16_t(0x1234) : uint16_t(3000));
            QCOMPARE(m_sim->registerValue(kReg + 1), refused ? uint16_t(0xFFFE) : uint16_t(0x8001));
        }
        if (call == Call::SaveCommand)
            QTRY_COMPARE_WITH_TIMEOUT(m_sim->saveCount(), uint64_t(1), 5000);
    }
};

QTEST_GUILESS_MAIN(TestLinkRetry)
#include "tst_linkport_retry.moc"
