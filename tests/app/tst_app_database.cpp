// Axtune's --db PATH and AXTUNE_DB: the drive database every window opens
// instead of the one beside the program; a path that cannot be used shows
// the database-failure box and the program does not start.
#include "DialogInterceptor.h"

#include "app/CAxtuneApp.h"
#include "common/ProgramDir.h"
#include "params/DriveDatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Each row of chooses() runs CAxtuneApp::ChooseDatabase with its own arguments and environment. A
// row with an empty box text must start and open m_other; the others must show exactly one failure
// box.
class TestAppDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void chooses_data();
    void chooses();

private:
    QTemporaryDir m_dir;
    QString m_other;
};

void TestAppDatabase::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_other = m_dir.filePath(QStringLiteral("other.db"));
    {
        // The block ends the handle's life before removeDatabase() below; Qt warns about a
        // connection still in use if a handle remains.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        db.setDatabaseName(m_other);
        QVERIFY(db.open());
        // The table marks this file: chooses() looks for it through the opened connection to prove
        // that the right database was reached.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE ParametersTableKTZ (Address INTEGER)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
    const QString locked = m_dir.filePath(QStringLiteral("locked.db"));
    QVERIFY(QFile::copy(m_other, locked));
    // An empty permission set takes away every read bit, which makes the file unreadable for a
    // user other than root.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
}

void TestAppDatabase::cleanup()
{
    // The chosen path and the variable belong to the process, not to a row. QtTest runs cleanup()
    // after a failed row as well, so the next one starts without either.
    programdir::ChooseDatabase(QString());
    qunsetenv("AXTUNE_DB");
}

void TestAppDatabase::chooses_data()
{
    QTest::addColumn<QStringList>("args"); // after the program's name
    QTest::addColumn<QString>("environment"); // AXTUNE_DB; empty: unset
    QTest::addColumn<QString>("box");         // the failure box; empty: starts
    const QString missing = m_dir.filePath(QStringLiteral("missing.db"));
    QTest::newRow("--db PATH") << QStringList{"--db", m_other} << QString() << QString();
    // The option must be found behind options that are not the program's own, and in its form with
    // an equals sign.
    QTest::newRow("--db=PATH among Qt's options") << QStringList{"-style", "fusion", "--db=" + m_other} << QString()
                                                  << QString();
    QTest::newRow("AXTUNE_DB") << QStringList() << m_other << QString();
    // The variable names a missing file here, so the row passes only if the option wins and the
    // bad variable does no harm.
    QTest::newRow("--db before AXTUNE_DB") << QStringList{"--db", m_other} << missing << QString();
    QTest::newRow("--db missing") << QStringList{"--db", missing} << QString()
                                  << QStringLiteral("Connection error:%1: no such file").arg(missing);
    QTest::newRow("AXTUNE_DB missing") << QStringList() << missing
                                       << QStringLiteral("Connection error:%1: no such file").arg(missing);
    QTest::newRow("--db a folder") << QStringList{"--db", m_dir.path()} << QString()
                                   << QStringLiteral("Connection error:%1: not a file").arg(m_dir.path());
    QTest::newRow("--db without its path") << QStringList{"--db"} << QString()
                                           << QStringLiteral("Connection error:option --db needs a database file");
    if (::geteuid() != 0) // root reads any file
        QTest::newRow("--db unreadable") << QStringList{"--db", m_dir.filePath(QStringLiteral("locked.db"))}
                                         << QString() << QStringLiteral("Connection error:%1: cannot be read")
                                                             .arg(m_dir.filePath(QStringLiteral("locked.db")));
}

void TestAppDatabase::chooses()
{
    QFETCH(QStringList, args);
    QFETCH(QString, environment);
    QFETCH(QString, box);
    if (!environment.isEmpty())
        qputenv("AXTUNE_DB", environment.toUtf8());
    // Its destructor removes the dialog hooks on the early return below as well.
    DialogInterceptor boxes;
    // Queued only where a box is due. In a starting row a box would still be recorded and fail the
    // check for empty boxes().
    if (!box.isEmpty())
        boxes.answerNext(QMessageBox::Ok);
    const bool starts = CAxtuneApp::ChooseDatabase(QStringList{QStringLiteral("Axtune")} + args);
    QCOMPARE(starts, box.isEmpty());
    if (!starts) {
        QCOMPARE(boxes.boxes().size(), 1);
        // Only the start is compared, so the box may add more text after it.
        QVERIFY2(boxes.boxes().first().text.startsWith(box), qPrintable(boxes.boxes().first().text));
        return;
    }
    QVERIFY(boxes.boxes().isEmpty());
    // Every window's connection opens the chosen file.
    QCOMPARE(drivedb::DatabasePath(), m_other);
    CDbConnection db;
    QVERIFY2(db.Open(), qPrintable(db.errorText()));
    int tables = 0;
    db.ForEachRecord(QStringLiteral("SELECT name FROM sqlite_master WHERE name='ParametersTableKTZ'"),
                     [&](const CDbRecord &) { return ++tables, true; });
    QCOMPARE(tables, 1);
}

QTEST_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
