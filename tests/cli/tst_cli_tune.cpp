// axtune-cli tune as a script runs it, against a simulated drive with a
// resonant load on a pseudo-terminal: the lines (or the JSON object) of a
// run to its end, the drive left with its originals or, with --apply, with
// the proposal; a signal mid-run: the motor stopped, every register back,
// the exit status and the one line that says so; and the adapter pulled
// mid-run with another drive plugged in behind the same path: not one write
// to it, and the line that says so.
#include "common/DriveCommands.h"
#include "common/DriveRegisters.h"
#include "linkport/CLinkport.h"
#include "sim/DriveSim.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <csignal>
#include <limits>
#include <map>
#include <optional>

namespace {

// The drive's parameters below the monitor block, the run word among them.
constexpr int kParameters = drivereg::kMonitorFirst;
using Snapshot = std::array<std::int16_t, kParameters>;

Snapshot parameters(const drivesim::DriveSim &sim)
{
    Snapshot s{};
    for (int a = 0; a < kParameters; ++a)
        s[std::size_t(a)] = std::int16_t(sim.registerValue(std::uint16_t(a)));
    return s;
}

QString differences(const Snapshot &expected, const Snapshot &now)
{
    QStringList d;
    for (int a = 0; a < kParameters; ++a)
        if (now[std::size_t(a)] != expected[std::size_t(a)])
            d << QStringLiteral("%1: %2 -> %3").arg(a).arg(expected[std::size_t(a)]).arg(now[std::size_t(a)]);
    return d.join(QStringLiteral(", "));
}

// What a report says, read from its lines or its JSON alike.
struct Report
{
    QStringList runKinds;                          // in order
    std::map<int, std::pair<int, int>> registers;  // address -> original, proposed
    QString end, drive;
    QString problem; // the first thing of the shape that was wrong
};

void fail(Report &r, const QString &why)
{
    if (r.problem.isEmpty())
        r.problem = why;
}

Report fromLines(const QByteArray &out)
{
    Report r;
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u'\t');
        const QString kind = f.value(0);
        if (kind == QLatin1String("run")) {
            if (f.size() != 12 || f[1].toInt() != r.runKinds.size() + 1)
                fail(r, QStringLiteral("run line %1: %2").arg(i + 1).arg(lines[i]));
            // Each figure is a number or "-", never empty.
            for (int k = 6; k < 11 && k < f.size(); ++k) {
                bool ok = false;
                f[k].toDouble(&ok);
                if (!ok && f[k] != QLatin1String("-"))
                    fail(r, QStringLiteral("figure %1 of run line %2: \"%3\"").arg(k).arg(i + 1).arg(f[k]));
            }
            r.runKinds << f.value(2);
        } else if (kind == QLatin1String("register")) {
            if (f.size() != 5)
                fail(r, QStringLiteral("register line: %1").arg(lines[i]));
            r.registers[f.value(1).toInt()] = {f.value(3).toInt(), f.value(4).toInt()};
        } else if (kind == QLatin1String("end")) {
            if (f.size() != 3 || i != lines.size() - 1)
                fail(r, QStringLiteral("end line: %1").arg(lines[i]));
            r.end = f.value(1);
            r.drive = f.value(2);
        } else if (kind != QLatin1String("inertia") && kind != QLatin1String("notch")) {
            fail(r, QStringLiteral("a line of no kind: %1").arg(lines[i]));
        }
    }
    return r;
}

Report fromJson(const QByteArray &out)
{
    Report r;
    QJsonParseError e;
    const QJsonObject o = QJsonDocument::fromJson(out, &e).object();
    if (e.error != QJsonParseError::NoError)
        fail(r, e.errorString());
    for (const QJsonValue &v : o.value(QStringLiteral("runs")).toArray()) {
        const QJsonObject run = v.toObject();
        if (run.value(QStringLiteral("index")).toInt() != r.runKinds.size() + 1 || run.size() != 11)
            fail(r, QStringLiteral("run %1").arg(r.runKinds.size() + 1));
        const QJsonValue overshoot = run.value(QStringLiteral("overshoot_pct"));
        if (!overshoot.isDouble() && !overshoot.isNull())
            fail(r, QStringLiteral("overshoot of run %1").arg(r.runKinds.size() + 1));
        r.runKinds << run.value(QStringLiteral("kind")).toString();
    }
    for (const QJsonValue &v : o.value(QStringLiteral("registers")).toArray()) {
        const QJsonObject reg = v.toObject();
        r.registers[reg.value(QStringLiteral("address")).toInt()] = {reg.value(QStringLiteral("original")).toInt(),
                                                                     reg.value(QStringLiteral("proposed")).toInt()};
    }
    r.end = o.value(QStringLiteral("end")).toString();
    r.drive = o.value(QStringLiteral("drive")).toString();
    return r;
}

QStringList tuneArgs(const drivesim::DriveSim &sim, const QStringList &extra)
{
    return QStringList{"tune", "--port", QString::fromStdString(sim.portPath()), "--device", "1",
                       "--model", "KTA_X"} + extra;
}

// A resonant load: ratio 4, shaft at 700 Hz. captureSpeed as in Timing.
bool startDrive(drivesim::DriveSim &sim, double captureSpeed)
{
    drivesim::Timing t;
    t.captureSpeed = captureSpeed;
    sim.setTiming(t);
    drivesim::LoadSettings load;
    load.inertiaRatio = 4;
    load.resonanceHz = 700;
    sim.setLoad(load);
    return sim.start();
}

// The motor's position as the drive reports it (registers 141/142, pulses),
// read over a link of the test's own (each read lets the drive's clock go
// on); nothing when it cannot be read.
std::optional<std::int32_t> position(const drivesim::DriveSim &sim)
{
    CLinkport l;
    l.SetReceiveTimeOut(200);
    l.ConfigCom(sim.portPath().c_str(), "9600", "8", "ODD", "1");
    if (!l.OpenCom())
        return std::nullopt;
    l.SetCurrentUseMode(1);
    try {
        const auto low = std::uint16_t(l.ReadValue(1, drivereg::kMonitorFirst + 1));
        const auto high = std::uint16_t(l.ReadValue(1, drivereg::kMonitorFirst + 2));
        return std::int32_t(std::uint32_t(low) | std::uint32_t(high) << 16);
    } catch (const CLinkError &) {
        return std::nullopt;
    }
}

// The motor stands: its position holds over 300 ms (a pulse or two of the
// position loop's hold allowed; at 1 rpm it would move 50).
bool stands(const drivesim::DriveSim &sim)
{
    const auto before = position(sim);
    QTest::qWait(300);
    const auto after = position(sim);
    return before && after && std::abs(*after - *before) <= 2;
}

int runWords(const drivesim::DriveSim &sim)
{
    int n = 0;
    for (const auto &q : sim.requests())
        n += q.function == 6 && q.address == drivereg::kRun && !q.values.empty() && q.values[0] == DRIVE_RUN_WORD;
    return n;
}

} // namespace

class TestCliTune : public QObject
{
    Q_OBJECT
private slots:
    void runToTheEnd_data();
    void runToTheEnd();
    void signalRestoresAndStops_data();
    void signalRestoresAndStops();
    void refusedBeforeAnyMove_data();
    void refusedBeforeAnyMove();
    void anotherDriveBehindThePort();
};

void TestCliTune::runToTheEnd_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("apply");
    QTest::newRow("lines, originals back") << false << false;
    QTest::newRow("JSON, proposal applied") << true << true;
}

void TestCliTune::runToTheEnd()
{
    QFETCH(bool, json);
    QFETCH(bool, apply);
    drivesim::DriveSim sim(1);
    QVERIFY(startDrive(sim, 0));
    const Snapshot before = parameters(sim);
    QStringList extra;
    if (json)
        extra << "--json";
    if (apply)
        extra << "--apply";
    QProcess p;
    p.start(QStringLiteral(AXTUNE_CLI_PATH), tuneArgs(sim, extra));
    QVERIFY(p.waitForFinished(240000));
    const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, err.constData());

    const Report r = json ? fromJson(out) : fromLines(out);
    QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));
    QVERIFY2(r.runKinds.size() >= 3, out.constData());
    // One move at the original gains, one for the inertia, the search, and
    // the verification last.
    QCOMPARE(r.runKinds.count(QStringLiteral("reference")), 1);
    QCOMPARE(r.runKinds.count(QStringLiteral("inertia")), 1);
    QVERIFY(r.runKinds.contains(QStringLiteral("search")));
    QCOMPARE(r.runKinds.last(), QStringLiteral("verify"));
    QCOMPARE(r.end, QStringLiteral("done"));
    QCOMPARE(r.drive, apply ? QStringLiteral("applied") : QStringLiteral("original"));

    // Every register it may touch, beside the drive's own value before.
    QVERIFY(!r.registers.empty());
    Snapshot expected = before;
    bool changes = false;
    for (const auto &[address, values] : r.registers) {
        QVERIFY(address >= 0 && address < kParameters);
        QCOMPARE(values.first, int(before[std::size_t(address)]));
        changes = changes || values.second != values.first;
        if (apply)
            expected[std::size_t(address)] = std::int16_t(values.second);
    }
    QVERIFY2(changes, "a resonant load of ratio 4 was left as it was");
    const Snapshot now = parameters(sim);
    QVERIFY2(now == expected, qPrintable(differences(expected, now)));
}

void TestCliTune::signalRestoresAndStops_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("moves"); // run words seen before the signal
    QTest::newRow("SIGINT in the inertia move") << SIGINT << 1;
    QTest::newRow("SIGTERM in the search") << SIGTERM << 3;
}

void TestCliTune::signalRestoresAndStops()
{
    QFETCH(int, signal);
    QFETCH(int, moves);
    drivesim::DriveSim sim(1);
    QVERIFY(startDrive(sim, 1)); // the drive's clock in real time: the motor turns
    const Snapshot before = parameters(sim);
    QProcess p;
    p.start(QStringLiteral(AXTUNE_CLI_PATH), tuneArgs(sim, {}));
    QVERIFY(p.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return runWords(sim) >= moves || p.state() == QProcess::NotRunning; }, 120000));
    QCOMPARE(p.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    const int started = runWords(sim);
    QVERIFY(p.waitForFinished(60000));
    // The run was cancelled, not finished: at most the move it was about to
    // start when the signal came went out after it.
    QVERIFY2(runWords(sim) <= started + 1, qPrintable(QStringLiteral("%1 moves after the signal").arg(runWords(sim) - started)));
    const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 128 + signal, err.constData());
    const QByteArray name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    QVERIFY2(err.contains("interrupted (" + name + "): motor stopped, original values written back"), err.constData());
    QCOMPARE(err.count('\n'), 1);
    const Report r = fromLines(out);
    QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));
    QCOMPARE(r.end, QStringLiteral("cancelled"));
    QCOMPARE(r.drive, QStringLiteral("original"));

    QCOMPARE(sim.registerValue(drivereg::kRun), std::uint16_t(DRIVE_STOP_WORD));
    QTRY_VERIFY_WITH_TIMEOUT(stands(sim), 5000);
    const Snapshot now = parameters(sim);
    QVERIFY2(now == before, qPrintable(differences(before, now)));
}

void TestCliTune::refusedBeforeAnyMove_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QList<int>>("preset"); // register, value pairs set in the drive first
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("a move without end") << QStringList{} << QList<int>{97, 0, 98, 0} << 3
                                        << "its trial move has no end";
    QTest::newRow("a motor the database lacks") << QStringList{} << QList<int>{1, 999} << 3 << "motor 999";
    QTest::newRow("a model the database lacks") << QStringList{"--model", "KTZ"} << QList<int>{} << 2
                                                << "the drive database holds";
    QTest::newRow("a margin beyond its range") << QStringList{"--margin", "120"} << QList<int>{} << 2
                                               << "--margin takes a number from 10 to 100";
}

// What stops the command before it moves anything: the drive untouched, one line why.
void TestCliTune::refusedBeforeAnyMove()
{
    QFETCH(QStringList, extra);
    QFETCH(QList<int>, preset);
    QFETCH(int, status);
    QFETCH(QString, says);
    drivesim::DriveSim sim(1);
    QVERIFY(startDrive(sim, 0));
    for (int i = 0; i + 1 < preset.size(); i += 2)
        sim.setRegister(std::uint16_t(preset[i]), std::uint16_t(preset[i + 1]));
    const Snapshot before = parameters(sim);
    QStringList args = tuneArgs(sim, {});
    if (const qsizetype at = extra.indexOf(QStringLiteral("--model")); at >= 0) {
        args[args.indexOf(QStringLiteral("--model")) + 1] = extra[at + 1];
        extra.remove(at, 2);
    }
    QProcess p;
    p.start(QStringLiteral(AXTUNE_CLI_PATH), args + extra);
    QVERIFY(p.waitForFinished(60000));
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == status, err.constData());
    QVERIFY2(QString::fromUtf8(err).contains(says), err.constData());
    QVERIFY(p.readAllStandardOutput().isEmpty());
    for (const auto &q : sim.requests())
        QVERIFY2(q.function != 6 && q.function != 16, qPrintable(QStringLiteral("a write to %1").arg(q.address)));
    QCOMPARE(parameters(sim), before);
}

// The command reaches the drive through a path of its own (a symbolic link
// to the pty); mid-search that drive goes and another one, of another motor,
// answers there instead.
void TestCliTune::anotherDriveBehindThePort()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("drive"));
    drivesim::DriveSim first(1), second(1);
    QVERIFY(startDrive(first, 1));
    QVERIFY(QFile::link(QString::fromStdString(first.portPath()), path));
    QStringList args = tuneArgs(first, {});
    args[args.indexOf(QStringLiteral("--port")) + 1] = path;
    QProcess p;
    p.start(QStringLiteral(AXTUNE_CLI_PATH), args);
    QVERIFY(p.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return runWords(first) >= 3 || p.state() == QProcess::NotRunning; }, 120000));
    QCOMPARE(p.state(), QProcess::Running);
    first.stop();
    QFile::remove(path);
    QVERIFY(startDrive(second, 1));
    second.setRegister(drivereg::kMotorCode, std::uint16_t(first.registerValue(drivereg::kMotorCode) + 1));
    const Snapshot secondBefore = parameters(second);
    QVERIFY(QFile::link(QString::fromStdString(second.portPath()), path));

    QVERIFY(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 3, err.constData());
    QVERIFY2(err.contains("another drive") && err.contains("the originals were not written"), err.constData());
    QVERIFY2(err.contains("not written back"), err.constData());
    const Report r = fromLines(out);
    QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));
    QCOMPARE(r.end, QStringLiteral("link-lost"));
    QCOMPARE(r.drive, QStringLiteral("not-restored"));

    // Read, never written, the stop word neither.
    for (const auto &q : second.requests())
        QVERIFY2(q.function != 6 && q.function != 16, qPrintable(QStringLiteral("a write to %1").arg(q.address)));
    const Snapshot now = parameters(second);
    QVERIFY2(now == secondBefore, qPrintable(differences(secondBefore, now)));
}

QTEST_MAIN(TestCliTune)
#include "tst_cli_tune.moc"
