// The sample drive database as the build makes it (LumoDB.db beside the
// program) and the simulated drive of each model read over the pty: the
// database holds what the program's windows need, and the drive's factory
// values and ranges are the database's, read here with Qt's own SQLite driver,
// apart from the build tool that made both.
#include "sim/DriveSim.h"
#include "common/DriveCommands.h"

#include <modbus.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <memory>

using drivesim::DriveSim;

namespace {

struct Row {
    int address = 0;
    QString pn, name, scope, defaultValue, units, remark;
    int attribute = 0;
    int min = 0, max = 0x7FFF;
};

// The program's reading of a Scope: min "~" max; without a "~" after the
// first character, 0..32767.
void parseScope(Row &r)
{
    const int tilde = r.scope.indexOf(u'~');
    if (tilde <= 0)
        return;
    r.min = r.scope.left(tilde).trimmed().toInt();
    r.max = r.scope.mid(tilde + 1).trimmed().toInt();
}

// Registers the drive fills itself, whatever the table says.
bool isStatusRegister(int a) { return (a >= 140 && a < 156) || a == 160; }

class Database {
public:
    Database()
        : m_name(QStringLiteral("lumodb%1").arg(++s_serial))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(LUMODB_DB));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        m_open = db.open();
        m_error = db.lastError().text();
    }
    ~Database()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool open() const { return m_open; }
    QString error() const { return m_error; }

    // The parameter table of a model, by address; empty when it is missing.
    QList<Row> parameters(const QString &model, QString *error = nullptr) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        QList<Row> rows;
        const QString table = QStringLiteral("ParametersTable") + model;
        if (!q.exec(QStringLiteral("SELECT Address, PN, Name, Scope, DefaultValue, Units, Remark, "
                                   "Attribute FROM \"%1\" ORDER BY Address")
                        .arg(table))) {
            if (error)
                *error = q.lastError().text();
            return rows;
        }
        while (q.next()) {
            Row r;
            r.address = q.value(0).toInt();
            r.pn = q.value(1).toString();
            r.name = q.value(2).toString();
            r.scope = q.value(3).toString();
            r.defaultValue = q.value(4).toString();
            r.units = q.value(5).toString();
            r.remark = q.value(6).toString();
            r.attribute = q.value(7).toInt();
            parseScope(r);
            rows.append(r);
        }
        return rows;
    }

    QSqlQuery query(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.exec(sql);
        return q;
    }

private:
    static inline int s_serial = 0;
    QString m_name;
    bool m_open = false;
    QString m_error;
};

const QRegularExpression kChinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));

void addModelRows()
{
    QTest::addColumn<QString>("model");
    for (const char *m : {"KTA_X", "KTA_W", "KTB", "KTE", ""})
        QTest::newRow(*m ? m : "generic (ParametersTable)") << QString::fromLatin1(m);
}

} // namespace

class TestDriveModels : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DriveSim> m_sim;
    modbus_t *m_mb = nullptr;

    bool startDrive(const QString &model)
    {
        m_sim = std::make_unique<DriveSim>(1);
        std::string error;
        if (!m_sim->setModel(model.toStdString()) || !m_sim->start(&error))
            return false;
        m_mb = modbus_new_rtu(m_sim->portPath().c_str(), 115200, 'N', 8, 1);
        if (!m_mb || modbus_connect(m_mb) != 0)
            return false;
        modbus_set_slave(m_mb, 1);
        modbus_set_response_timeout(m_mb, 1, 0);
        return true;
    }
    int read(int address)
    {
        uint16_t v = 0;
        return modbus_read_registers(m_mb, address, 1, &v) == 1 ? int16_t(v) : -100000;
    }
    // The whole table in blocks of 20, as the parameter window reads it.
    QList<int> readTable(int count)
    {
        QList<int> values;
        for (int first = 0; first < count; first += 20) {
            const int n = std::min(20, count - first);
            uint16_t block[20];
            if (modbus_read_registers(m_mb, first, n, block) != n)
                return {};
            for (int i = 0; i < n; ++i)
                values.append(int16_t(block[i]));
        }
        return values;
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

    void parameterTable_data() { addModelRows(); }

    // Each model of the connection dialog has a table the parameter window
    // can show whole: about 160 parameters at 0..N-1, numbered, named in
    // Chinese but for a few reserved ones, common ones among them, every
    // factory value inside its range.
    void parameterTable()
    {
        QFETCH(QString, model);
        Database db;
        QVERIFY2(db.open(), qPrintable(db.error()));
        QString error;
        const QList<Row> rows = db.parameters(model, &error);
        QVERIFY2(rows.size() >= 150 && rows.size() <= 200, qPrintable(error));
        int blank = 0, common = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const Row &r = rows[i];
            QCOMPARE(r.address, i);
            QVERIFY2(QRegularExpression(QStringLiteral("^P\\d-\\d\\d$")).match(r.pn).hasMatch(),
                     qPrintable(r.pn));
            QVERIFY2(r.scope.contains(u'~') && r.min <= r.max, qPrintable(r.scope));
            bool ok = false;
            const int value = r.defaultValue.toInt(&ok);
            QVERIFY2(ok && value >= r.min && value <= r.max,
                     qPrintable(QStringLiteral("%1: %2 in %3").arg(i).arg(r.defaultValue, r.scope)));
            if (r.name.trimmed().isEmpty())
                ++blank;
            else
                QVERIFY2(kChinese.match(r.name).hasMatch(), qPrintable(r.name));
            common += r.attribute & 1;
        }
        QVERIFY(blank >= 2 && blank <= 10);
        QVERIFY(common >= 10 && common < rows.size() / 2);
    }

    void trialRegisters_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("address");
        QTest::addColumn<QList<int>>("values"); // what the trial pages write there
        for (const char *m : {"KTA_X", "KTA_W", "KTB", "KTE", ""}) {
            const QString model = QString::fromLatin1(m);
            const QByteArray tag = QByteArray(*m ? m : "generic") + " ";
            QTest::newRow(tag + "control mode 4") << model << 4 << QList<int>{0, 1, 13};
            QTest::newRow(tag + "forced enable 95") << model << 95 << QList<int>{0, 1};
            QTest::newRow(tag + "revolutions 97") << model << 97 << QList<int>{-5, 0, 10};
            QTest::newRow(tag + "speed 99") << model << 99 << QList<int>{-1000, 3000};
            for (int a : {111, 112, 113, 114, 115})
                QTest::newRow(tag + "simulation " + QByteArray::number(a))
                    << model << a << QList<int>{0, 16, 17, 18, 19, 20};
            for (int a : {5, 6, 9, 10, 17, 18, 19, 29, 30, 43, 44, 50, 80, 109})
                QTest::newRow(tag + "gain or move " + QByteArray::number(a))
                    << model << a << QList<int>{};
        }
    }

    // The registers of the trial run's pages are named parameters whose
    // ranges take what the pages write.
    void trialRegisters()
    {
        QFETCH(QString, model);
        QFETCH(int, address);
        QFETCH(QList<int>, values);
        Database db;
        QVERIFY(db.open());
        const QList<Row> rows = db.parameters(model);
        QVERIFY(address < rows.size());
        const Row &r = rows[address];
        QVERIFY2(kChinese.match(r.name).hasMatch(), qPrintable(r.name));
        for (int v : values)
            QVERIFY2(v >= r.min && v <= r.max, qPrintable(QString::number(v) + " " + r.scope));
    }

    // Every code the drive raises itself or a user sets with --alarm for the
    // demo is in the alarm table once, as "AL-" and the number, with a name
    // and a cause.
    void alarmTable()
    {
        Database db;
        QVERIFY(db.open());
        QSqlQuery q = db.query(QStringLiteral("SELECT Code, Name, Reason FROM AlarmTable"));
        QVERIFY2(q.isActive(), qPrintable(q.lastError().text()));
        QSet<QString> codes;
        while (q.next()) {
            const QString code = q.value(0).toString();
            QVERIFY2(QRegularExpression(QStringLiteral("^AL-[1-9]\\d*$")).match(code).hasMatch(),
                     qPrintable(code));
            QVERIFY2(!codes.contains(code), qPrintable(code));
            codes.insert(code);
            QVERIFY(kChinese.match(q.value(1).toString()).hasMatch());
            QVERIFY(kChinese.match(q.value(2).toString()).hasMatch());
        }
        QVERIFY(codes.size() >= 25 && codes.size() <= 40);
        QVERIFY(codes.contains("AL-7")); // the second alarm of the examples
        // The alarms the drive raises itself: parameter store (a save cut off
        // by a power cycle), following error (the trial move), communication
        // time-out.
        for (const char *own : {"AL-12", "AL-15", "AL-21"})
            QVERIFY2(codes.contains(own), own);
    }

    void factoryValues_data() { addModelRows(); }

    // A fresh drive of each model holds the database's factory values.
    void factoryValues()
    {
        QFETCH(QString, model);
        Database db;
        QVERIFY(db.open());
        const QList<Row> rows = db.parameters(model);
        QVERIFY(!rows.isEmpty());
        QVERIFY(startDrive(model));
        QCOMPARE(QString::fromStdString(m_sim->model()), model);
        const QList<int> values = readTable(int(rows.size()));
        QCOMPARE(values.size(), rows.size());
        for (const Row &r : rows)
            if (!isStatusRegister(r.address))
                QVERIFY2(values[r.address] == r.defaultValue.toInt(),
                         qPrintable(QStringLiteral("%1: %2, database %3")
                                        .arg(r.address)
                                        .arg(values[r.address])
                                        .arg(r.defaultValue)));
    }

    void ranges_data() { addModelRows(); }

    // Every parameter takes its minimum and maximum; one beyond either is
    // refused with exception 3 (illegal data value) and the drive keeps the
    // value it had.
    void ranges()
    {
        QFETCH(QString, model);
        Database db;
        QVERIFY(db.open());
        const QList<Row> rows = db.parameters(model);
        QVERIFY(startDrive(model));
        for (const Row &r : rows) {
            if (isStatusRegister(r.address) || r.address == 53) // 53 = 2 starts the motor
                continue;
            const QByteArray where = QByteArray::number(r.address) + " " + r.scope.toUtf8();
            for (const int edge : {r.max, r.min}) {
                QVERIFY2(modbus_write_register(m_mb, r.address, uint16_t(edge)) == 1, where);
                QVERIFY2(read(r.address) == edge, where);
                const int beyond = edge == r.max ? r.max + 1 : r.min - 1;
                if (beyond > 32767 || beyond < -32768 || (r.min == r.max && edge == r.min))
                    continue;
                QVERIFY2(modbus_write_register(m_mb, r.address, uint16_t(beyond)) == -1, where);
                QVERIFY2(errno == EMBXILVAL, where + " " + modbus_strerror(errno));
                QVERIFY2(read(r.address) == edge, where);
            }
        }
    }

    void blockIsTakenWhole_data()
    {
        QTest::addColumn<int>("bad");   // the register given a value outside its range
        QTest::addColumn<int>("value");
        QTest::newRow("first of the block") << 0 << 2;         // 0~1
        QTest::newRow("in the middle") << 10 << 0;             // 1~32767
        QTest::newRow("last of the block") << 19 << 1001;      // 0~1000
        QTest::newRow("negative below its range") << 5 << -1;  // 1~1000
    }

    // A block write with one value outside its range is refused whole: no
    // register of the block changes. The same block with that value in range
    // is taken.
    void blockIsTakenWhole()
    {
        QFETCH(int, bad);
        QFETCH(int, value);
        Database db;
        QVERIFY(db.open());
        const QList<Row> rows = db.parameters("KTA_X");
        QVERIFY(rows.size() >= 20);
        QVERIFY(value < rows[bad].min || value > rows[bad].max);
        QVERIFY(startDrive("KTA_X"));
        const QList<int> before = readTable(20);
        QCOMPARE(before.size(), 20);
        uint16_t block[20];
        QList<int> changed;
        for (int i = 0; i < 20; ++i) {
            changed.append(before[i] < rows[i].max ? before[i] + 1 : rows[i].min);
            block[i] = uint16_t(i == bad ? value : changed[i]);
        }
        QCOMPARE(modbus_write_registers(m_mb, 0, 20, block), -1);
        QCOMPARE(errno, EMBXILVAL);
        QCOMPARE(readTable(20), before);
        block[bad] = uint16_t(changed[bad]);
        QCOMPARE(modbus_write_registers(m_mb, 0, 20, block), 20);
        QCOMPARE(readTable(20), changed);
    }

    // Choosing a model brings its factory values back; a model the database
    // does not have is refused and changes nothing.
    void chooseModel()
    {
        QVERIFY(startDrive("KTA_X"));
        QCOMPARE(m_sim->registerValue(1), uint16_t(108)); // KTA_X motor code
        QCOMPARE(modbus_write_register(m_mb, 5, 77), 1);
        QVERIFY(!m_sim->setModel("KTZ"));
        QVERIFY(!m_sim->setModel("KTA_X\""));
        QCOMPARE(m_sim->model(), std::string("KTA_X"));
        QCOMPARE(read(5), 77);
        QVERIFY(m_sim->setModel("KTB"));
        QCOMPARE(read(5), 40);
        QCOMPARE(read(1), 205); // KTB motor code
        QVERIFY(m_sim->setModel("KTA_X"));
        QCOMPARE(read(5), 40);
    }

    void programOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("register1"); // factory motor code of the model
        QTest::addColumn<int>("alarm1");
        QTest::addColumn<int>("alarm2");
        QTest::newRow("default model") << QStringList{} << 108 << 0 << 0;
        QTest::newRow("KTB with two alarms")
            << QStringList{"--model", "KTB", "--alarm", "12", "--alarm2", "7"} << 205 << 12 << 7;
        QTest::newRow("generic model, one alarm")
            << QStringList{"--model", "", "--alarm", "15"} << 0 << 15 << 0;
    }

    // drivesim takes its model and alarm codes from the command line.
    void programOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(int, register1);
        QFETCH(int, alarm1);
        QFETCH(int, alarm2);
        QProcess p;
        p.start(QStringLiteral(DRIVESIM_PROGRAM), QStringList{"--no-publish"} + args);
        QVERIFY(p.waitForStarted(10000));
        for (int i = 0; i < 100 && !p.canReadLine(); ++i)
            p.waitForReadyRead(100);
        const QByteArray path = p.readLine().trimmed();
        QVERIFY2(path.startsWith("/dev/"), path + p.readAllStandardError());
        m_mb = modbus_new_rtu(path.constData(), 115200, 'N', 8, 1);
        QVERIFY(m_mb);
        QCOMPARE(modbus_connect(m_mb), 0);
        modbus_set_slave(m_mb, 1);
        modbus_set_response_timeout(m_mb, 1, 0);
        QCOMPARE(read(1), register1);
        QCOMPARE(read(160), alarm1);
        QCOMPARE(read(202), alarm2);
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }

    // SIGUSR1 switches the program's drive off and on: a saved value comes
    // back, a later one does not.
    void programPowerCycle()
    {
        QProcess p;
        p.start(QStringLiteral(DRIVESIM_PROGRAM), {"--no-publish", "--save-ms", "0"});
        QVERIFY(p.waitForStarted(10000));
        for (int i = 0; i < 100 && !p.canReadLine(); ++i)
            p.waitForReadyRead(100);
        const QByteArray path = p.readLine().trimmed();
        QVERIFY2(path.startsWith("/dev/"), path);
        m_mb = modbus_new_rtu(path.constData(), 115200, 'N', 8, 1);
        QVERIFY(m_mb);
        QCOMPARE(modbus_connect(m_mb), 0);
        modbus_set_slave(m_mb, 1);
        modbus_set_response_timeout(m_mb, 1, 0);
        QCOMPARE(modbus_write_register(m_mb, 5, 77), 1);
        QCOMPARE(modbus_write_register(m_mb, 500, uint16_t(DRIVE_SAVE_WORD)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(read(500), 0, 5000); // KTA_X: saved
        QCOMPARE(modbus_write_register(m_mb, 5, 88), 1);
        QCOMPARE(read(5), 88);
        QCOMPARE(::kill(pid_t(p.processId()), SIGUSR1), 0);
        QTRY_COMPARE_WITH_TIMEOUT(read(5), 77, 10000);
        QCOMPARE(p.state(), QProcess::Running);
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }

    void badProgramOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown model") << QStringList{"--model", "KTZ"} << "--model";
        QTest::newRow("alarm code too large") << QStringList{"--alarm", "40000"} << "--alarm";
        QTest::newRow("alarm code negative") << QStringList{"--alarm2", "-3"} << "--alarm2";
        QTest::newRow("alarm code not a number") << QStringList{"--alarm", "AL-12"} << "--alarm";
    }

    void badProgramOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QProcess p;
        p.start(QStringLiteral(DRIVESIM_PROGRAM), QStringList{"--no-publish"} + args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(p.readAllStandardOutput().isEmpty()); // no device path: it never served
    }
};

QTEST_GUILESS_MAIN(TestDriveModels)
#include "tst_sim_drivemodels.moc"
