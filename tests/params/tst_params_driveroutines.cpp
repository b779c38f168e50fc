// The routines the parameter window and the command line share, against the
// simulator over a real pseudo-terminal: the save in the drive (the save word
// once, whatever becomes of its reply; the polls with the one retry of a lost
// reply) and the one-by-one download (register 0 left out, a refusal the
// caller's to judge, a link failure the end).
#include "params/EachDownload.h"
#include "params/SaveInDrive.h"

#include "common/DriveCommands.h"
#include "linkport/CLinkport.h"
#include "sim/DriveSim.h"

#include <QList>
#include <QPair>
#include <QTest>
#include <QThread>

#include <memory>

using Kind = drivesim::NamedFault::Kind;
using Access = drivesim::NamedFault::Access;
using Req = QPair<int, int>; // function, register

Q_DECLARE_METATYPE(drivesim::NamedFault)
Q_DECLARE_METATYPE(std::optional<drivesim::NamedFault>)

namespace {

drivesim::NamedFault fault(Kind kind, Access access, int reg, std::uint64_t nth = 0, int code = 4)
{
    drivesim::NamedFault f;
    f.kind = kind;
    f.access = access;
    f.reg = reg;
    f.nth = nth;
    f.exceptionCode = code;
    return f;
}

} // namespace

class TestDriveRoutines : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveInDrive_data();
    void saveInDrive();
    void eachDownload_data();
    void eachDownload();

private:
    void setFault(const std::optional<drivesim::NamedFault> &f);
    QList<Req> requests() const;

    std::unique_ptr<drivesim::DriveSim> m_sim;
    std::unique_ptr<CLinkport> m_link;
};

void TestDriveRoutines::init()
{
    m_sim = std::make_unique<drivesim::DriveSim>(1);
    QVERIFY(m_sim->start());
    m_link = std::make_unique<CLinkport>();
    m_link->SetReceiveTimeOut(100);
    QCOMPARE(m_link->ConfigCom(m_sim->portPath().c_str(), "115200", "8", "NONE", "1"), 1);
    QVERIFY2(m_link->OpenCom() != 0, m_link->LastOpenError().c_str());
}

void TestDriveRoutines::cleanup()
{
    m_link.reset();
    m_sim.reset();
}

void TestDriveRoutines::setFault(const std::optional<drivesim::NamedFault> &f)
{
    drivesim::FaultOptions faults;
    if (f)
        faults.named.push_back(*f);
    m_sim->setFaults(faults);
    m_sim->clearRequests();
}

QList<Req> TestDriveRoutines::requests() const
{
    // The link's settling markers (function 4) after a failed exchange are
    // the link's own business.
    QList<Req> l;
    for (const auto &q : m_sim->requests())
        if (q.function != 4)
            l << Req{q.function, q.address};
    return l;
}

void TestDriveRoutines::saveInDrive_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("saveMs"); // negative: the drive never finishes
    QTest::addColumn<std::optional<drivesim::NamedFault>>("fault");
    QTest::addColumn<bool>("wordFails");
    QTest::addColumn<int>("polls");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("failedReg"); // of the last poll; -1: none failed
    QTest::addColumn<QList<Req>>("firstPoll");
    const std::optional<drivesim::NamedFault> none;
    QTest::newRow("KTB: status 200") << "KTB" << 0 << none << false << 1 << true << -1
                                     << QList<Req>{{3, 200}, {3, 200}};
    QTest::newRow("KTA_X: status 500") << "KTA_X" << 0 << none << false << 1 << true << -1
                                       << QList<Req>{{3, 200}, {3, 500}};
    QTest::newRow("never done: ten polls") << "KTB" << -1 << none << false << 10 << false << -1
                                           << QList<Req>{{3, 200}, {3, 200}};
    // Taken, its reply lost: sent once all the same, and the drive saves.
    QTest::newRow("the save word's reply lost")
        << "KTB" << 0 << std::optional(fault(Kind::LoseReply, Access::Write, 500)) << true << 1 << true << -1
        << QList<Req>{{3, 200}, {3, 200}};
    // A drive that is not saving reads 0 as well: only Start's failure
    // tells the save was refused (the command line stops on it).
    QTest::newRow("the save word refused")
        << "KTB" << 0 << std::optional(fault(Kind::Exception, Access::Write, 500)) << true << 1 << true << -1
        << QList<Req>{{3, 200}, {3, 200}};
    QTest::newRow("a poll's reply lost once: read again")
        << "KTA_X" << 0 << std::optional(fault(Kind::LoseReply, Access::Read, 500, 1)) << false << 1 << true << -1
        << QList<Req>{{3, 200}, {3, 500}, {3, 500}};
    QTest::newRow("the first read refused every time: the status decides")
        << "KTA_X" << 0 << std::optional(fault(Kind::Exception, Access::Read, 200)) << false << 1 << true << 200
        << QList<Req>{{3, 200}, {3, 500}};
    QTest::newRow("the status refused every time")
        << "KTA_X" << 0 << std::optional(fault(Kind::Exception, Access::Read, 500)) << false << 10 << false << 500
        << QList<Req>{{3, 200}, {3, 500}};
}

void TestDriveRoutines::saveInDrive()
{
    QFETCH(QString, model);
    QFETCH(int, saveMs);
    QFETCH(std::optional<drivesim::NamedFault>, fault);
    QFETCH(bool, wordFails);
    QFETCH(int, polls);
    QFETCH(bool, saved);
    QFETCH(int, failedReg);
    QFETCH(QList<Req>, firstPoll);
    QVERIFY(m_sim->setModel(model.toStdString()));
    drivesim::Timing timing = m_sim->timing();
    timing.saveMs = saveMs;
    m_sim->setTiming(timing);
    setFault(fault);
    const std::uint64_t savesBefore = m_sim->saveCount();

    drivesave::SavePoll save;
    QCOMPARE(save.Start(*m_link, 1, model).has_value(), wordFails);
    drivesave::Poll poll;
    do {
        QThread::msleep(static_cast<unsigned long>(drivesave::kPollInterval.count()));
        poll = save.Next(m_link.get());
    } while (poll.state == drivesave::Poll::Saving);
    QCOMPARE(save.attempts(), polls);
    QCOMPARE(poll.state == drivesave::Poll::Saved, saved);
    QCOMPARE(poll.failed ? int(poll.failed->reg) : -1, failedReg);

    const QList<Req> sent = requests();
    // The save word goes once, first, whatever became of its reply.
    QCOMPARE(sent.count(Req{6, 500}), 1);
    QCOMPARE(sent.first(), (Req{6, 500}));
    QCOMPARE(m_sim->requests().front().values.at(0), std::uint16_t(DRIVE_SAVE_WORD));
    QCOMPARE(sent.mid(1, firstPoll.size()), firstPoll);
    if (!fault)
        QCOMPARE(sent.size(), 1 + 2 * polls);
    const bool refused = fault && fault->access == Access::Write && fault->kind == Kind::Exception;
    QCOMPARE(m_sim->saveCount() - savesBefore, std::uint64_t(!refused && saveMs >= 0 ? 1 : 0));
}

void TestDriveRoutines::eachDownload_data()
{
    QTest::addColumn<std::optional<drivesim::NamedFault>>("fault");
    QTest::addColumn<bool>("stopAtRefusal"); // the command line's rule; the window goes on
    QTest::addColumn<int>("pauses");         // the pause says stop after this many; -1: never
    QTest::addColumn<QList<int>>("written"); // registers written, in order (repeats included)
    QTest::addColumn<QList<int>>("refused"); // steps the drive refused
    QTest::addColumn<int>("endedAt");        // the step returned; 0: none (ran to the end)
    const std::optional<drivesim::NamedFault> none;
    QTest::newRow("every register but 0") << none << false << -1 << QList<int>{1, 2, 3, 4, 5} << QList<int>{} << 0;
    QTest::newRow("a refusal: the window goes on")
        << std::optional(fault(Kind::Exception, Access::Write, 3, 0, 3)) << false << -1 << QList<int>{1, 2, 3, 4, 5}
        << QList<int>{3} << 0;
    QTest::newRow("a refusal: the command line stops")
        << std::optional(fault(Kind::Exception, Access::Write, 3, 0, 3)) << true << -1 << QList<int>{1, 2, 3}
        << QList<int>{3} << 3;
    QTest::newRow("a reply lost once: written again")
        << std::optional(fault(Kind::LoseReply, Access::Write, 2, 1)) << false << -1 << QList<int>{1, 2, 2, 3, 4, 5}
        << QList<int>{} << 0;
    QTest::newRow("a reply lost every time: the end, whatever the caller says")
        << std::optional(fault(Kind::LoseReply, Access::Write, 2)) << false << -1 << QList<int>{1, 2, 2}
        << QList<int>{} << 2;
    QTest::newRow("stopped in the pause") << none << false << 2 << QList<int>{1, 2} << QList<int>{} << 2;
}

void TestDriveRoutines::eachDownload()
{
    QFETCH(std::optional<drivesim::NamedFault>, fault);
    QFETCH(bool, stopAtRefusal);
    QFETCH(int, pauses);
    QFETCH(QList<int>, written);
    QFETCH(QList<int>, refused);
    QFETCH(int, endedAt);
    QVERIFY(m_sim->setModel("KTB"));
    // The drive's own values: what a download after an upload sends.
    std::vector<std::int16_t> values;
    for (std::uint16_t a = 0; a < 6; ++a)
        values.push_back(std::int16_t(m_sim->registerValue(a)));
    setFault(fault);

    QList<int> stepped, refusedSteps;
    int paused = 0;
    eachdownload::Caller caller;
    caller.onStep = [&](const eachdownload::Step &step) {
        stepped << step.reg;
        if (step.refused())
            refusedSteps << step.reg;
        return !(stopAtRefusal && step.refused());
    };
    caller.pause = [&](std::chrono::milliseconds pause) {
        if (pause != eachdownload::kPause)
            return false;
        return ++paused != pauses;
    };
    const auto last = eachdownload::WriteEach(m_link.get(), 1, values, caller);
    QCOMPARE(last ? last->reg : 0, endedAt);
    QCOMPARE(refusedSteps, refused);
    QList<int> sent;
    for (const Req &q : requests()) {
        QCOMPARE(q.first, 6);
        sent << q.second;
    }
    QCOMPARE(sent, written);
    // The caller hears of every register once, a repeat of a lost reply
    // being part of its write.
    QList<int> once = written;
    once.erase(std::unique(once.begin(), once.end()), once.end());
    QCOMPARE(stepped, once);
}

QTEST_GUILESS_MAIN(TestDriveRoutines)
#include "tst_params_driveroutines.moc"
