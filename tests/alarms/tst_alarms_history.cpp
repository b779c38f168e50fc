// The alarm history file: rows opened and cleared by successive reads of a
// drive, kept across program starts (a new read finds the old rows), capped
// with the oldest dropped, damaged lines counted and kept, and a file that
// cannot be written told as such.
#include "alarms/AlarmHistory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using alarmhistory::Entry;
using alarmhistory::Seen;

namespace {

const QDateTime kStart(QDate(2026, 12, 26), QTime(8, 0, 0), Qt::OffsetFromUTC, 3600);

QDateTime minute(int n) { return kStart.addSecs(60 * n); }

QList<Seen> seen(const QList<int> &codes)
{
    QList<Seen> s;
    for (int c : codes)
        s.append({QStringLiteral("AL-%1").arg(c), QStringLiteral("名称%1").arg(c)});
    return s;
}

// "AL-12 08:03-08:05" or "AL-12 08:03-": a row's code and times.
QStringList describe(const QList<Entry> &entries)
{
    QStringList out;
    for (const Entry &e : entries)
        out << QStringLiteral("%1 %2-%3")
                   .arg(e.code, e.firstSeen.toString(QStringLiteral("HH:mm")),
                        e.cleared ? e.cleared->toString(QStringLiteral("HH:mm")) : QString());
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAlarmHistory : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readsOpenAndClearRows_data();
    void readsOpenAndClearRows();
    void drivesApart();
    void cappedOldestDropped();
    void damagedLinesCountedAndKept();
    void codeFieldTakesDigitsOnly_data();
    void codeFieldTakesDigitsOnly();
    void unwritableIsTold();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("Axtune/alarm-history.tsv")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAlarmHistory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Each read is one minute after the last, from 08:00; the rows as they end up.
void TestAlarmHistory::readsOpenAndClearRows_data()
{
    QTest::addColumn<QList<QList<int>>>("reads");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("seen again while active: one row") << QList<QList<int>>{{12}, {12}, {12}}
                                                      << QStringList{"AL-12 08:00-"};
    QTest::newRow("gone at a later read: cleared then")
        << QList<QList<int>>{{12, 7}, {12}, {12}} << QStringList{"AL-12 08:00-", "AL-7 08:00-08:01"};
    QTest::newRow("back after a clear: a new row")
        << QList<QList<int>>{{12}, {}, {12}} << QStringList{"AL-12 08:00-08:01", "AL-12 08:02-"};
    QTest::newRow("reported twice in one read: one row") << QList<QList<int>>{{12, 12}} << QStringList{"AL-12 08:00-"};
    QTest::newRow("negative code") << QList<QList<int>>{{-7}, {}} << QStringList{"AL--7 08:00-08:01"};
    QTest::newRow("no alarm ever: no row") << QList<QList<int>>{{}, {}} << QStringList{};
}

void TestAlarmHistory::readsOpenAndClearRows()
{
    QFETCH(QList<QList<int>>, reads);
    QFETCH(QStringList, rows);
    for (int i = 0; i < reads.size(); ++i) {
        const auto rec = alarmhistory::Record(path(), QStringLiteral("/dev/ttyUSB0"), 1, QStringLiteral("KTB"),
                                              seen(reads[i]), minute(i));
        QVERIFY2(rec.error.isEmpty(), qPrintable(rec.error));
    }
    const auto read = alarmhistory::Read(path());
    QVERIFY(read.error.isEmpty());
    QCOMPARE(read.contents.damaged, 0);
    QCOMPARE(describe(read.contents.entries()), rows);
    QCOMPARE(QFile::exists(path()), !rows.isEmpty()); // nothing to log writes nothing
    for (const Entry &e : read.contents.entries()) {
        QCOMPARE(e.port, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(e.station, 1);
        QCOMPARE(e.model, QStringLiteral("KTB"));
        QCOMPARE(e.name, QStringLiteral("名称%1").arg(e.code.mid(3)));
        QCOMPARE(e.firstSeen.offsetFromUtc(), 3600); // the local time it was, with its offset
    }
}

// A read of one drive clears none of another's rows, even with the same
// code; texts with tabs stay one field.
void TestAlarmHistory::drivesApart()
{
    const QString port = QStringLiteral("/dev/pts/4");
    QVERIFY(alarmhistory::Record(path(), port, 1, "KTB", seen({12}), minute(0)).error.isEmpty());
    QVERIFY(alarmhistory::Record(path(), port, 2, "KTE", seen({12}), minute(1)).error.isEmpty());
    QVERIFY(alarmhistory::Record(path(), "/dev/pts/5", 1, "KTB", {{"AL-3", "名\t称"}}, minute(2)).error.isEmpty());
    const auto rec = alarmhistory::Record(path(), port, 1, "KTB", {}, minute(3));
    QCOMPARE(rec.cleared, 1);
    const QList<Entry> rows = alarmhistory::Read(path()).contents.entries();
    QCOMPARE(describe(rows), (QStringList{"AL-12 08:00-08:03", "AL-12 08:01-", "AL-3 08:02-"}));
    QCOMPARE(rows[1].station, 2);
    QCOMPARE(rows[1].model, QStringLiteral("KTE"));
    QCOMPARE(rows[2].name, QStringLiteral("名 称"));
}

void TestAlarmHistory::cappedOldestDropped()
{
    // A full file of cleared rows written by an earlier run.
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    QByteArray text;
    for (int i = 0; i < alarmhistory::kMaxRows; ++i) {
        Entry e;
        e.firstSeen = kStart.addDays(-1).addSecs(i);
        e.cleared = e.firstSeen.addSecs(1);
        e.port = QStringLiteral("/dev/ttyUSB0");
        e.station = 1 + i % 3;
        e.code = QStringLiteral("AL-%1").arg(1 + i % 40);
        text += alarmhistory::FormatLine(e) + '\n';
    }
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(text), text.size());
    }
    const auto rec = alarmhistory::Record(path(), "/dev/ttyUSB0", 1, "KTB", seen({99}), minute(0));
    QCOMPARE(rec.opened, 1);
    const QList<Entry> rows = alarmhistory::Read(path()).contents.entries();
    QCOMPARE(rows.size(), alarmhistory::kMaxRows);
    QCOMPARE(rows.first().firstSeen, kStart.addDays(-1).addSecs(1)); // the oldest went
    QCOMPARE(rows.last().code, QStringLiteral("AL-99"));
    QVERIFY(!rows.last().cleared);
}

// Lines that do not parse are counted, listed nowhere and kept in the file;
// a last line cut short is one of them, and a new row never joins it.
void TestAlarmHistory::codeFieldTakesDigitsOnly_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("entry");
    QTest::newRow("a code") << QByteArray("AL-12") << true;
    QTest::newRow("a negative code") << QByteArray("AL--7") << true;
    // A blank read around the digits would be written back as another
    // blank: the row would change each time the file is rewritten.
    QTest::newRow("blank inside") << QByteArray("AL- 12") << false;
    QTest::newRow("carriage return inside") << QByteArray("AL-\r12") << false;
    QTest::newRow("blank after") << QByteArray("AL-12 ") << false;
    QTest::newRow("plus sign") << QByteArray("AL-+12") << false;
    QTest::newRow("sign alone") << QByteArray("AL--") << false;
    QTest::newRow("zero") << QByteArray("AL-0") << false;
}

void TestAlarmHistory::codeFieldTakesDigitsOnly()
{
    QFETCH(QByteArray, code);
    QFETCH(bool, entry);
    Entry e;
    e.firstSeen = minute(0);
    e.port = QStringLiteral("/dev/ttyUSB0");
    e.station = 1;
    e.model = QStringLiteral("KTB");
    e.code = QStringLiteral("AL-12");
    e.name = QStringLiteral("过流");
    const QByteArray line = alarmhistory::FormatLine(e).replace("AL-12", code);
    const auto back = alarmhistory::ParseLine(line);
    QCOMPARE(back.has_value(), entry);
    if (back)
        QCOMPARE(alarmhistory::FormatLine(*back), line);
}

void TestAlarmHistory::damagedLinesCountedAndKept()
{
    Entry e;
    e.firstSeen = minute(0);
    e.port = QStringLiteral("/dev/ttyUSB0");
    e.station = 1;
    e.model = QStringLiteral("KTB");
    e.code = QStringLiteral("AL-12");
    e.name = QStringLiteral("过流");
    const QByteArray good = alarmhistory::FormatLine(e);
    const QByteArray bad[] = {"not\ta\trow", QByteArray(good).replace("AL-12", "AL-x")};
    const QByteArray cut = good.left(good.size() - 3); // "过" of "过流": a whole-looking row
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bad[0] + '\n' + good + '\n' + bad[1] + "\r\n" + cut);
    }
    auto read = alarmhistory::Read(path());
    QCOMPARE(read.contents.damaged, 3);
    QCOMPARE(describe(read.contents.entries()), QStringList{"AL-12 08:00-"});

    const auto rec = alarmhistory::Record(path(), "/dev/ttyUSB0", 1, "KTB", seen({7}), minute(1));
    QCOMPARE(rec.damaged, 3);
    QCOMPARE(rec.cleared, 1);
    QCOMPARE(rec.opened, 1);
    read = alarmhistory::Read(path());
    QCOMPARE(read.contents.damaged, 3);
    QCOMPARE(describe(read.contents.entries()), (QStringList{"AL-12 08:00-08:01", "AL-7 08:01-"}));
    const QList<QByteArray> lines = readAll(path()).split('\n');
    QCOMPARE(lines.size(), 6); // five lines and the empty rest after the last line end
    QCOMPARE(lines[0], bad[0]);
    QCOMPARE(lines[2], bad[1]); // without its CR
    QCOMPARE(lines[3], "# cut short: " + cut);
    QVERIFY(lines.last().isEmpty());
}

// The history's folder cannot be made: told, and nothing counted as written.
void TestAlarmHistory::unwritableIsTold()
{
    QFile blocker(m_dir->filePath(QStringLiteral("Axtune")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto rec = alarmhistory::Record(path(), "/dev/ttyUSB0", 1, "KTB", seen({12}), minute(0));
    QVERIFY(!rec.error.isEmpty());
    QCOMPARE(rec.opened, 0);
    QCOMPARE(readAll(blocker.fileName()), QByteArray());
}

QTEST_GUILESS_MAIN(TestAlarmHistory)
#include "tst_alarms_history.moc"
