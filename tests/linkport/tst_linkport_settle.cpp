// The settling of the line over a real pty, against both kinds of drive: one
// that answers the marker (function 4) with an exception (the simulator by
// default), and one that answers it with a register value (the simulator
// with its input registers on, and a small slave of the test's own that
// frames its replies independently of the simulator). Lost replies must cost
// one failed call each with every one of them.
#include "ValueMarkerSlave.h"
#include "linkport/CLinkport.h"
#include "sim/DriveSim.h"

#include <QtTest>

#include <memory>
#include <set>

namespace {

enum class Drive { ExceptionMarker, SimValueMarker, OwnValueMarker };

// One drive behind a pty, whichever kind.
class TestDrive {
public:
    virtual ~TestDrive() = default;
    virtual std::string path() const = 0;
    virtual void setRegister(uint16_t address, uint16_t value) = 0;
    virtual void loseReads(const std::set<int> &nth) = 0; // of function 3, 1 = the first
    virtual int markers() const = 0;                      // function 4 requests taken
};

class SimDrive : public TestDrive {
public:
    explicit SimDrive(bool valueMarker) { m_sim.setInputRegisters(valueMarker); }
    bool start(std::string *error) { return m_sim.start(error); }
    std::string path() const override { return m_sim.portPath(); }
    void setRegister(uint16_t address, uint16_t value) override { m_sim.setRegister(address, value); }
    void loseReads(const std::set<int> &nth) override
    {
        drivesim::FaultOptions f;
        for (int n : nth) {
            drivesim::NamedFault lose;
            lose.kind = drivesim::NamedFault::Kind::LoseReply;
            lose.access = drivesim::NamedFault::Access::Read;
            lose.nth = uint64_t(n);
            f.named.push_back(lose);
        }
        m_sim.setFaults(f);
    }
    int markers() const override
    {
        int n = 0;
        for (const auto &r : m_sim.requests())
            n += r.function == 4;
        return n;
    }

private:
    drivesim::DriveSim m_sim{1};
};

class SlaveDrive : public TestDrive {
public:
    bool ok() const { return m_slave.ok(); }
    std::string path() const override { return m_slave.path(); }
    void setRegister(uint16_t address, uint16_t value) override { m_slave.setRegister(address, value); }
    void loseReads(const std::set<int> &nth) override { m_slave.loseReads(nth); }
    int markers() const override
    {
        const auto f = m_slave.functions();
        return int(std::count(f.begin(), f.end(), 4));
    }

private:
    linktest::ValueMarkerSlave m_slave;
};

} // namespace

Q_DECLARE_METATYPE(Drive)
Q_DECLARE_METATYPE(std::set<int>)

class TestSettle : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDrive> m_drive;

    void startDrive(Drive kind)
    {
        if (kind != Drive::OwnValueMarker) {
            auto sim = std::make_unique<SimDrive>(kind == Drive::SimValueMarker);
            std::string error;
            QVERIFY2(sim->start(&error), error.c_str());
            m_drive = std::move(sim);
        } else {
            auto slave = std::make_unique<SlaveDrive>();
            QVERIFY(slave->ok());
            m_drive = std::move(slave);
        }
    }

private slots:
    void cleanup() { m_drive.reset(); }

    void lostRepliesCostOneCallEach_data()
    {
        QTest::addColumn<Drive>("drive");
        QTest::addColumn<std::set<int>>("lost"); // reads whose reply never comes
        QTest::addColumn<int>("markers");        // settling markers sent
        const struct {
            const char *name;
            Drive drive;
        } drives[] = {{"simulator, exception answer", Drive::ExceptionMarker},
                      {"simulator, value answer", Drive::SimValueMarker},
                      {"own slave, value answer", Drive::OwnValueMarker}};
        for (const auto &d : drives) {
            QTest::addRow("%s, one reply lost", d.name) << d.drive << std::set<int>{3} << 1;
            QTest::addRow("%s, two replies lost apart", d.name)
                << d.drive << std::set<int>{3, 8} << 2;
            // The read after the first settling loses its reply too: the
            // drive answered a marker, so the second settling is as quick.
            QTest::addRow("%s, two replies lost back to back", d.name)
                << d.drive << std::set<int>{3, 4} << 2;
        }
    }

    // Twelve reads of two registers, some replies lost: every other read
    // gives its own register's value, each lost reply fails its own call and
    // no other, and each costs one marker exchange.
    void lostRepliesCostOneCallEach()
    {
        QFETCH(Drive, drive);
        QFETCH(std::set<int>, lost);
        QFETCH(int, markers);
        startDrive(drive);
        if (QTest::currentTestFailed())
            return;
        m_drive->setRegister(10, 111);
        m_drive->setRegister(11, 222);
        CLinkport link;
        QCOMPARE(link.ConfigCom(m_drive->path().c_str(), "115200", "8", "NONe", "1"), 1);
        QVERIFY2(link.OpenCom() != 0, link.LastOpenError().c_str());
        link.SetReceiveTimeOut(100);
        m_drive->loseReads(lost);
        QString failures;
        for (int call = 1; call <= 12; ++call) {
            const uint16_t reg = uint16_t(10 + call % 2);
            const int16_t value = link.ReadValue(1, reg);
            if (value == -1)
                failures += QStringLiteral(" %1").arg(call);
            else
                QCOMPARE(value, int16_t(reg == 10 ? 111 : 222));
        }
        QString expected;
        for (int n : lost)
            expected += QStringLiteral(" %1").arg(n);
        QCOMPARE(failures, expected); // the lost reads' own calls and no others
        QCOMPARE(m_drive->markers(), markers);
    }
};

QTEST_GUILESS_MAIN(TestSettle)
#include "tst_linkport_settle.moc"
