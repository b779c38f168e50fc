// How the link notices a port that went away, one check at a time. A hung-up
// pty shows every sign at once (the line hangs up, its node goes, reads and
// writes fail with EIO), so with all checks on, each hides a fault in the
// others. Here only one check is switched on per case (the port handle's
// test switch) and must see the loss alone; a case with the check off shows
// what the symptom looks like to nobody looking for it.
//
// The drive's port is reached through a name of its own (DriveSim::addName)
// that goes before the pty is given up, so a freed /dev/pts/N that another
// test's pty takes at once is never opened as this drive.
#include "linkport/CLinkport.h"
#include "linkport/PortHandle.h"
#include "sim/DriveSim.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

using drivesim::DriveSim;
using linkport::LostPortChecks;

namespace {

enum class Symptom {
    HangUp,      // the drive hangs up its pty after a reply; its name goes with it
    NameRemoved, // the name of the port goes while the drive stays (a node that vanished)
    NameMoved,   // the name names another drive's port now (another adapter got it)
};
enum class Seen { Idle, NextCall }; // by CheckLink, or by the next call

LostPortChecks only(bool hangUp, bool node, bool io) { return {hangUp, node, io}; }

} // namespace

Q_DECLARE_METATYPE(Symptom)
Q_DECLARE_METATYPE(Seen)
Q_DECLARE_METATYPE(LostPortChecks)

class TestLostPort : public QObject {
    Q_OBJECT

    std::unique_ptr<DriveSim> m_sim;
    std::unique_ptr<DriveSim> m_other; // behind the moved name
    std::unique_ptr<CLinkport> m_link;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::string m_name;

    // The outcome of one read, as "kind: message"; "value N" when it worked.
    QString read()
    {
        try {
            const std::vector<uint8_t> frame = m_link->BatchRead(1, 2, 1);
            return QStringLiteral("value %1").arg(int(frame[3]) << 8 | frame[4]);
        } catch (const CLinkError &e) {
            return QStringLiteral("%1: %2").arg(int(e.kind())).arg(QString::fromUtf8(e.what()));
        }
    }

    static QString portClosed() { return QStringLiteral("%1: port closed").arg(int(LinkErrorKind::PortClosed)); }

    void produce(Symptom symptom)
    {
        if (symptom == Symptom::NameRemoved) {
            QVERIFY(unlink(m_name.c_str()) == 0);
            return;
        }
        if (symptom == Symptom::NameMoved) {
            m_other = std::make_unique<DriveSim>(1);
            std::string error;
            QVERIFY2(m_other->start(&error), error.c_str());
            m_other->setRegister(2, 44);
            QVERIFY(unlink(m_name.c_str()) == 0);
            QVERIFY(symlink(m_other->portPath().c_str(), m_name.c_str()) == 0);
            return;
        }
        drivesim::NamedFault hangUp;
        hangUp.kind = drivesim::NamedFault::Kind::HangUp;
        hangUp.reg = 2;
        hangUp.nth = 1;
        drivesim::FaultOptions faults;
        faults.named = {hangUp};
        m_sim->setFaults(faults);
        QCOMPARE(read(), QStringLiteral("value 33")); // answered, then hung up
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->isRunning(), 10000);
    }

private slots:
    void init()
    {
        m_sim = std::make_unique<DriveSim>(1);
        std::string error;
        QVERIFY2(m_sim->start(&error), error.c_str());
        m_sim->setRegister(2, 33);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_name = m_dir->filePath(QStringLiteral("axdrive")).toStdString();
        QVERIFY2(m_sim->addName(m_name, &error), error.c_str());
        m_link = std::make_unique<CLinkport>();
        QCOMPARE(m_link->ConfigCom(m_name.c_str(), "115200", "8", "NONe", "1"), 1);
        QVERIFY2(m_link->OpenCom() != 0, m_link->LastOpenError().c_str());
        m_link->SetReceiveTimeOut(2000);
    }

    void cleanup()
    {
        linkport::setLostPortChecks({});
        m_link.reset();
        m_sim.reset();
        m_other.reset();
        m_dir.reset();
    }

    void oneCheckAlone_data()
    {
        QTest::addColumn<Symptom>("symptom");
        QTest::addColumn<LostPortChecks>("checks");
        QTest::addColumn<Seen>("seen");
        QTest::addColumn<QString>("outcome"); // of the read after it; %1: strerror(EIO)

        const LostPortChecks hangUp = only(true, false, false);
        const LostPortChecks node = only(false, true, false);
        const LostPortChecks io = only(false, false, true);
        const LostPortChecks none = only(false, false, false);
        const QString closed = portClosed();
        QTest::newRow("hang-up, hang-up check, idle") << Symptom::HangUp << hangUp << Seen::Idle << closed;
        QTest::newRow("hang-up, hang-up check, next call") << Symptom::HangUp << hangUp << Seen::NextCall << closed;
        QTest::newRow("hang-up, node check, idle") << Symptom::HangUp << node << Seen::Idle << closed;
        QTest::newRow("hang-up, node check, next call") << Symptom::HangUp << node << Seen::NextCall << closed;
        QTest::newRow("hang-up, failed-I/O check, next call") << Symptom::HangUp << io << Seen::NextCall << closed;
        // Nobody looking: the request's write fails with EIO, the symptom the
        // failed-I/O check takes for a lost port.
        QTest::newRow("hang-up, no check, next call")
            << Symptom::HangUp << none << Seen::NextCall
            << QStringLiteral("%1: cannot write to the serial port: %2").arg(int(LinkErrorKind::Io));
        QTest::newRow("name removed, node check, idle") << Symptom::NameRemoved << node << Seen::Idle << closed;
        QTest::newRow("name removed, node check, next call") << Symptom::NameRemoved << node << Seen::NextCall << closed;
        QTest::newRow("name moved, node check, idle") << Symptom::NameMoved << node << Seen::Idle << closed;
        // Only the node check can tell: the drive is still there, and the
        // held port still reaches it, not the drive the name leads to now.
        QTest::newRow("name removed, the other checks, next call")
            << Symptom::NameRemoved << only(true, false, true) << Seen::NextCall << QStringLiteral("value 33");
        QTest::newRow("name moved, the other checks, next call")
            << Symptom::NameMoved << only(true, false, true) << Seen::NextCall << QStringLiteral("value 33");
    }

    // One sign of a lost port, one check looking for it. A port found gone
    // is closed, and calls fail at once with "port closed".
    void oneCheckAlone()
    {
        QFETCH(Symptom, symptom);
        QFETCH(LostPortChecks, checks);
        QFETCH(Seen, seen);
        QFETCH(QString, outcome);
        if (outcome.contains(QLatin1String("%2")))
            outcome = outcome.arg(QString::fromUtf8(std::strerror(EIO)));
        linkport::setLostPortChecks(checks);
        QCOMPARE(m_link->CheckLink(), 0);
        produce(symptom);
        if (QTest::currentTestFailed())
            return;
        const bool lost = outcome == portClosed();
        if (seen == Seen::Idle) {
            QTRY_COMPARE_WITH_TIMEOUT(m_link->CheckLink(), 1, 10000);
            QCOMPARE(m_link->GetConnectStatus(), 0);
        }
        QCOMPARE(read(), outcome);
        QCOMPARE(m_link->LinkLost(), lost ? 1 : 0);
        QCOMPARE(m_link->GetConnectStatus(), lost ? 0 : 1);
    }

    void lostPortErrno_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<bool>("gone");
        QTest::newRow("EIO: the other side hung up") << EIO << true;
        QTest::newRow("ENXIO: no such device behind the node") << ENXIO << true;
        QTest::newRow("ENODEV: the device went") << ENODEV << true;
        QTest::newRow("ETIMEDOUT: a slow drive") << ETIMEDOUT << false;
        QTest::newRow("EAGAIN: nothing to read yet") << EAGAIN << false;
        QTest::newRow("EINTR: a signal") << EINTR << false;
    }

    // Which errors of a read or write the failed-I/O check takes for a port
    // that went away (ENXIO and ENODEV come from a USB adapter pulled out;
    // a pty gives EIO only).
    void lostPortErrno()
    {
        QFETCH(int, err);
        QFETCH(bool, gone);
        QCOMPARE(linkport::portGoneErrno(err), gone);
        linkport::setLostPortChecks(only(true, true, false));
        QVERIFY(!linkport::portGoneErrno(err)); // the check switched off
    }
};

QTEST_GUILESS_MAIN(TestLostPort)
#include "tst_linkport_lostport.moc"
