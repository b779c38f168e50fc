// axtune-cli's params commands against a drive database of the test's own:
// the program is copied into a folder that holds that database beside it
// (where it looks for it), and runs in a child process against the
// simulator on a pseudo-terminal.
//
// params diff compares what a register holds, 16 bits: a file's 65535 is the
// drive's -1. The drive commands run on Qt Core alone: no platform plugin,
// no display.
#include "DbFixture.h"

#include "sim/DriveSim.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace dbfixture;

namespace {

constexpr int kRows = 24;
// Register 5 ranges over a register's 16 bits taken unsigned, 6 signed.
constexpr int kUnsigned = 5;
constexpr int kSigned = 6;
constexpr int kNoFactory = 9; // its default is no number

using Changes = QList<std::pair<int, int>>; // register, its 16 bits

struct Run {
    int status = -1;
    QByteArray out, err;
};

} // namespace

class TestCliParams : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void diffComparesRegisters_data();
    void diffComparesRegisters();
    void diffFactory_data();
    void diffFactory();
    void driveCommandsNeedNoDisplay_data();
    void driveCommandsNeedNoDisplay();
    void databaseChosen_data();
    void databaseChosen();

private:
    Run run(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    QStringList drive() const
    {
        return {"--port", QString::fromStdString(m_sim->portPath()), "--device", "1", "--model", "KTB"};
    }
    QString writeFile(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
    QString m_program;
    std::unique_ptr<drivesim::DriveSim> m_sim;
};

void TestCliParams::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("axtune-cli"));
    QVERIFY(QFile::copy(QStringLiteral(AXTUNE_CLI_PATH), m_program));
    const QString table = QStringLiteral("ParametersTableKTB");
    QStringList sql{createParamTable(table)};
    for (int a = 0; a < kRows; ++a) {
        const char *scope = a == kUnsigned ? "0~65535" : a == kSigned ? "-32768~32767" : "0~1000";
        // The factory value of each is its address, as init sets the drive;
        // 5's is the 16 bits of -1, and kNoFactory has none.
        const QString def = a == kUnsigned ? QStringLiteral("65535") : a == kNoFactory ? QStringLiteral("-")
                                                                                        : QString::number(a);
        sql << insertParam(table, a, QStringLiteral("P0-%1").arg(a), QStringLiteral("参数%1").arg(a), scope, def,
                           "", "", 0);
    }
    sql << QStringLiteral("CREATE TABLE AlarmTable (Code TEXT, Name TEXT, Reason TEXT)");
    QVERIFY(makeDatabase(m_dir.filePath(QStringLiteral("LumoDB.db")), sql));
}

void TestCliParams::init()
{
    m_sim = std::make_unique<drivesim::DriveSim>(1);
    QVERIFY(m_sim->start());
    for (int a = 0; a < kRows; ++a)
        m_sim->setRegister(std::uint16_t(a), std::uint16_t(a));
}

QString TestCliParams::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(m_dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(name));
    return f.fileName();
}

Run TestCliParams::run(const QStringList &args, const QProcessEnvironment &env)
{
    QProcessEnvironment e = env;
    // The copy's libraries stay in the build tree.
    const QString libs = QFileInfo(QStringLiteral(AXTUNE_CLI_PATH)).absolutePath();
    e.insert(QStringLiteral("LD_LIBRARY_PATH"), libs + u':' + e.value(QStringLiteral("LD_LIBRARY_PATH")));
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(m_program, args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not finish";
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

void TestCliParams::diffComparesRegisters_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("fileValue");
    QTest::addColumn<int>("driveHolds"); // the register's 16 bits
    QTest::addColumn<QByteArray>("line"); // the difference diff prints; empty: none
    QTest::newRow("65535 is the drive's -1") << kUnsigned << 65535 << 0xFFFF << QByteArray();
    QTest::newRow("32768 is the drive's -32768") << kUnsigned << 32768 << 0x8000 << QByteArray();
    QTest::newRow("-1 is the drive's -1") << kSigned << -1 << 0xFFFF << QByteArray();
    QTest::newRow("65534 against -1") << kUnsigned << 65534 << 0xFFFF << QByteArray("5\t参数5\t65534\t-1");
    QTest::newRow("65535 against -2") << kUnsigned << 65535 << 0xFFFE << QByteArray("5\t参数5\t65535\t-2");
    QTest::newRow("-1 against 1") << kSigned << -1 << 0x0001 << QByteArray("6\t参数6\t-1\t1");
}

// params diff --factory against the drive database's defaults: the drive's
// value and the factory's of each difference, exit 1 when any.
void TestCliParams::diffFactory_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QByteArray>("lines");
    QTest::newRow("three changed") << Changes{{3, 500}, {7, 0}, {11, 0xFFFE}}
                                   << QByteArray("3\t参数3\t500\t3\n7\t参数7\t0\t7\n11\t参数11\t-2\t11");
    QTest::newRow("none changed") << Changes{} << QByteArray();
    QTest::newRow("no factory value is no difference") << Changes{{kNoFactory, 77}}
                                                       << QByteArray();
    QTest::newRow("65535 is -1, -1 is not 1")
        << Changes{{kUnsigned, 0xFFFF}, {1, 0xFFFF}} << QByteArray("1\t参数1\t-1\t1");
}

void TestCliParams::diffFactory()
{
    QFETCH(Changes, changes);
    QFETCH(QByteArray, lines);
    m_sim->setRegister(kUnsigned, 0xFFFF); // its factory value
    for (const auto &[reg, value] : changes)
        m_sim->setRegister(std::uint16_t(reg), std::uint16_t(value));
    const Run r = run(QStringList{"params", "diff", "--factory"} + drive());
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(r.status, lines.isEmpty() ? 0 : 1);
    QCOMPARE(r.out.trimmed(), lines);
    // A file beside --factory is one comparison too many.
    QCOMPARE(run(QStringList{"params", "diff", "--factory", writeFile("f.para", "1=1\n")} + drive()).status, 2);
}

void TestCliParams::diffComparesRegisters()
{
    QFETCH(int, address);
    QFETCH(int, fileValue);
    QFETCH(int, driveHolds);
    QFETCH(QByteArray, line);
    m_sim->setRegister(std::uint16_t(address), std::uint16_t(driveHolds));
    // The file names one more register, equal to the drive's, so a diff
    // that saw none of the file's values would fail the rows without a line.
    const QString file = writeFile(QStringLiteral("diff.para"),
                                   QByteArray::number(address) + '=' + QByteArray::number(fileValue) + "\r\n"
                                       + "7=7\r\n");
    const Run r = run(QStringList{"params", "diff", file} + drive());
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(r.status, line.isEmpty() ? 0 : 1);
    QCOMPARE(r.out.trimmed(), line);
    // The control register, changed: always a difference.
    m_sim->setRegister(7, 8);
    const Run changed = run(QStringList{"params", "diff", file} + drive());
    QCOMPARE(changed.status, 1);
    QVERIFY2(changed.out.contains("7\t参数7\t7\t8"), changed.out.constData());
}

void TestCliParams::driveCommandsNeedNoDisplay_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: unset
    QTest::newRow("no platform, no display") << QString();
    QTest::newRow("a platform that does not exist") << QStringLiteral("axtune-no-such-platform");
}

void TestCliParams::driveCommandsNeedNoDisplay()
{
    QFETCH(QString, platform);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME"})
        env.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Qt's own complaint about a missing display reaches stderr too.
    env.insert(QStringLiteral("AXTUNE_CLI_QT_MESSAGES"), QStringLiteral("1"));

    const Run read = run(QStringList{"params", "read"} + drive(), env);
    QVERIFY2(read.status == 0, read.err.constData());
    QVERIFY2(read.err.isEmpty(), read.err.constData());
    const QList<QByteArray> lines = read.out.trimmed().split('\n');
    QCOMPARE(lines.size(), kRows);
    for (int a = 0; a < kRows; ++a)
        QCOMPARE(lines[a].trimmed(), QByteArray::number(a) + '=' + QByteArray::number(a));

    const QString backup = writeFile(QStringLiteral("backup.para"), read.out);
    const Run diff = run(QStringList{"params", "diff", backup} + drive(), env);
    QVERIFY2(diff.status == 0, diff.err.constData());
    QCOMPARE(diff.out, QByteArray());

    const Run alarms = run(QStringList{"alarms"} + drive(), env);
    QVERIFY2(alarms.status == 0, alarms.err.constData());
}

// --db PATH and AXTUNE_DB point the program at another drive database than
// the one beside it; that one holds model KTZ (3 parameters) and no KTB.
void TestCliParams::databaseChosen_data()
{
    QTest::addColumn<QStringList>("options"); // added to params read --model KTZ
    QTest::addColumn<QString>("environment"); // AXTUNE_DB; empty: unset
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err"); // a part of stderr; empty: stderr empty
    const QString other = m_dir.filePath(QStringLiteral("other/KTZ.db"));
    const QString missing = m_dir.filePath(QStringLiteral("missing.db"));
    QTest::newRow("beside the program: no KTZ") << QStringList() << QString() << 2 << QByteArray("--model KTZ: no such model");
    QTest::newRow("--db PATH") << QStringList{"--db", other} << QString() << 0 << QByteArray();
    QTest::newRow("--db=PATH first") << QStringList{"--db=" + other} << QString() << 0 << QByteArray();
    QTest::newRow("AXTUNE_DB") << QStringList() << other << 0 << QByteArray();
    QTest::newRow("--db before AXTUNE_DB") << QStringList{"--db", other} << missing << 0 << QByteArray();
    QTest::newRow("--db missing") << QStringList{"--db", missing} << other << 3
                                  << QByteArray("axtune-cli: drive database " + missing.toUtf8() + ": no such file\n");
    QTest::newRow("AXTUNE_DB missing") << QStringList() << missing << 3
                                       << QByteArray("drive database " + missing.toUtf8() + ": no such file");
    QTest::newRow("--db a folder") << QStringList{"--db", m_dir.path()} << QString() << 3 << QByteArray(": not a file");
    QTest::newRow("--db without its path") << QStringList{"--db"} << QString() << 2
                                           << QByteArray("option --db needs a database file");
    QTest::newRow("--db= empty") << QStringList{"--db="} << QString() << 2
                                 << QByteArray("option --db needs a database file");
    if (::geteuid() != 0) // root reads any file
        QTest::newRow("--db unreadable") << QStringList{"--db", m_dir.filePath(QStringLiteral("locked.db"))}
                                         << QString() << 3 << QByteArray(": cannot be read");
}

void TestCliParams::databaseChosen()
{
    QFETCH(QStringList, options);
    QFETCH(QString, environment);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    const QString other = m_dir.filePath(QStringLiteral("other/KTZ.db"));
    if (!QFileInfo::exists(other)) {
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("other"))));
        QStringList sql{createParamTable(QStringLiteral("ParametersTableKTZ"))};
        for (int a = 0; a < 3; ++a)
            sql << insertParam(QStringLiteral("ParametersTableKTZ"), a, QStringLiteral("P9-%1").arg(a),
                               QStringLiteral("参数%1").arg(a), "0~1000", "0", "", "", 0);
        QVERIFY(makeDatabase(other, sql));
        const QString locked = m_dir.filePath(QStringLiteral("locked.db"));
        QVERIFY(QFile::copy(other, locked));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("AXTUNE_DB"));
    if (!environment.isEmpty())
        env.insert(QStringLiteral("AXTUNE_DB"), environment);
    QStringList args{"params", "read", "--port", QString::fromStdString(m_sim->portPath()), "--device", "1"};
    // --db may stand first, before the command, or among the options.
    if (!options.isEmpty() && options.first().startsWith(QLatin1String("--db=")))
        args = options + args;
    else
        args += options;
    const Run r = run(args + QStringList{"--model", "KTZ"}, env);
    QCOMPARE(r.status, status);
    if (err.isEmpty())
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    else
        QVERIFY2(r.err.contains(err), r.err.constData());
    if (status == 0)
        QCOMPARE(r.out, QByteArray("0=0\r\n1=1\r\n2=2\r\n"));
    else
        QCOMPARE(r.out, QByteArray());
}

QTEST_GUILESS_MAIN(TestCliParams)
#include "tst_cli_params.moc"
