// axtune-cli as a script runs it: the real program in a child process, its
// exit status, stdout and stderr; drive commands against the simulator on a
// pseudo-terminal.
#include "sim/DriveSim.h"
#include "wave/GbkText.h"
#include "wave/WaveFile.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The outcome of one child process. A status of -1 means there is no exit code to compare: the
// program did not start, did not finish in time or crashed. Output stays as raw bytes, so the
// tests can check its encoding themselves.
struct Run
{
    int status = -1;
    QByteArray out, err;
};

// Blocks until the child ends, so a test can look at the files it wrote as soon as this returns.
// The arguments go over as a list, with no shell in between to split or expand them.
Run runCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(AXTUNE_CLI_PATH), args);
    Run r;
    // False both when 60 s run out and when the program could not be started. The second wait
    // collects the killed child before p is destroyed; status keeps its -1, which no test expects.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not finish";
        return r;
    }
    // After a crash exitCode() means nothing, so -1 is reported instead.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A file that cannot be opened reads the same as an empty one, so two equal results prove
// something only if one is known to have content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A trial-run-like capture: position, speed and a phase current over 200
// points at 100 us.
wavefile::Content sampleWave()
{
    wavefile::Content c;
    c.savedAt = QDateTime(QDate(2026, 12, 24), QTime(9, 5, 7));
    c.interval = 100;
    c.screenPoints = 200;
    c.names = {QStringLiteral("电机位置"), QStringLiteral("瞬时转速"), QStringLiteral("A电流"),
               QStringLiteral("<==不选==>")};
    // Row i is at time i * 100 and holds a ramp, a sawtooth 0..49, a current stepping through
    // -3..3 and zero for the unselected fourth channel.
    for (int i = 0; i < 200; ++i)
        c.rows.push_back({i * 100, {float(i * 10), float(i % 50), float((i % 7) - 3), 0.0f}});
    return c;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and skips the function if it fails, so none
    // runs without a directory to write to.
    void init() { QVERIFY(m_dir.isValid()); }
    void commandLine_data();
    void commandLine();
    void waveShowPrintsUtf8();
    void waveConvertRoundTrip();
    void waveConvertRefusesWhatIsNoWaveFile();
    void wavePng();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // QVERIFY needs a function returning void, so a failed save only prints a warning here. The
    // path is returned all the same, and the caller's checks have to notice.
    QString saveSample(const QString &name)
    {
        QString error;
        const QString p = path(name);
        if (!wavefile::save(p, sampleWave(), &error))
            qWarning("%s", qPrintable(error));
        return p;
    }
    // Shared by all the tests and removed with the object; several of them save their sample under
    // the same name, run.csv.
    QTemporaryDir m_dir;
};

// An empty expected text is contained in any output, so QByteArray() leaves that stream unchecked.
// Status 2 marks a line refused as wrong usage, status 1 a proper line whose work failed.
void TestCli::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("stdoutHas");
    QTest::addColumn<QByteArray>("stderrHas");
    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("usage: axtune-cli") << QByteArray();
    QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("axtune-cli 1.") << QByteArray();
    QTest::newRow("nothing") << QStringList{} << 2 << QByteArray() << QByteArray("Try 'axtune-cli --help'");
    QTest::newRow("unknown command") << QStringList{"frob"} << 2 << QByteArray()
                                     << QByteArray("unknown command \"frob\"");
    QTest::newRow("unknown option") << QStringList{"wave", "show", "x.csv", "--colour", "red"} << 2
                                    << QByteArray() << QByteArray("unknown option --colour");
    QTest::newRow("option without its value") << QStringList{"wave", "png", "x.csv", "-o"} << 2
                                              << QByteArray() << QByteArray("-o needs a value");
    // 9x9 has the form WxH, so it is the size itself that is refused.
    QTest::newRow("bad size") << QStringList{"wave", "png", "x.csv", "-o", "x.png", "--size", "9x9"} << 2
                              << QByteArray() << QByteArray("--size takes WxH");
    QTest::newRow("missing file") << QStringList{"wave", "show", "/nonexistent/x.csv"} << 1 << QByteArray()
                                  << QByteArray("axtune-cli: cannot open /nonexistent/x.csv");
}

void TestCli::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, stdoutHas);
    QFETCH(QByteArray, stderrHas);
    const Run r = runCli(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.contains(stdoutHas), r.out.constData());
    QVERIFY2(r.err.contains(stderrHas), r.err.constData());
    // Counting line ends makes a stray warning on stderr fail the row too.
    if (status != 0)
        QCOMPARE(r.err.count('\n'), status == 2 ? 2 : 1); // one reason (and the hint)
}

void TestCli::waveShowPrintsUtf8()
{
    const Run r = runCli({"wave", "show", saveSample("run.csv"), "--lines", "3"});
    QCOMPARE(r.status, 0);
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), wavefile::kHeaderLines + 3);
    QCOMPARE(lines[4], QStringLiteral("TypeCHN1,电机位置")); // GBK on disk, UTF-8 out
    QCOMPARE(lines[1], QStringLiteral("Interval(ms),100"));
    // The third data row, i = 2: 2 * 100, 2 * 10, 2 % 50, 2 % 7 - 3 = -1, then the unselected
    // channel. Index 11 follows from nine header lines before the rows.
    QCOMPARE(lines[11], QStringLiteral("200,20.000000,2.000000,-1.000000,0.000000,"));
}

void TestCli::waveConvertRoundTrip()
{
    const QString gbk = saveSample("run.csv");
    const QByteArray original = readFile(gbk);
    // Shows that the starting file is GBK and not empty; without this the byte comparison with
    // g.csv could pass on two unreadable files.
    QVERIFY(original.contains(gbktext::toGbk(u"电机位置")));
    QCOMPARE(runCli({"wave", "convert", "--to", "utf8", gbk, path("u.csv")}).status, 0);
    const QByteArray utf8 = readFile(path("u.csv"));
    QVERIFY(utf8.contains(QStringLiteral("电机位置").toUtf8()));
    // The names' 12 Chinese characters take two bytes each in GBK, three in UTF-8.
    QCOMPARE(utf8.size() - original.size(), 12);
    QCOMPARE(runCli({"wave", "convert", "--to", "gbk", path("u.csv"), path("g.csv")}).status, 0);
    QCOMPARE(readFile(path("g.csv")), original);
    // Both read back as the same wave.
    wavefile::Content a, b;
    QString error;
    // load is not told the character set, so the names agree only if it tells UTF-8 and GBK apart
    // itself.
    QVERIFY(wavefile::load(path("u.csv"), a, &error));
    QVERIFY(wavefile::load(path("g.csv"), b, &error));
    QCOMPARE(a.names, b.names);
    QCOMPARE(a.rows.size(), b.rows.size());
}

void TestCli::waveConvertRefusesWhatIsNoWaveFile()
{
    QFile f(path("notes.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("just,a,table\r\n1,2,3\r\n");
    // Closing writes out the buffered text before the child reads the file.
    f.close();
    const Run r = runCli({"wave", "convert", "--to", "gbk", path("notes.csv"), path("out.csv")});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.startsWith("axtune-cli: " + path("notes.csv").toUtf8()));
    QVERIFY(!QFile::exists(path("out.csv")));
}

void TestCli::wavePng()
{
    const QString csv = saveSample("run.csv");
    QCOMPARE(runCli({"wave", "png", csv, "-o", path("run.png"), "--size", "640x300"}).status, 0);
    const QImage image(path("run.png"));
    // A missing or unreadable picture loads as a null image of size 0 x 0, so this also shows that
    // a PNG was written.
    QCOMPARE(image.size(), QSize(640, 300));
    // The same wave without its samples: the curves are what differs.
    wavefile::Content empty = sampleWave();
    empty.rows.clear();
    QString error;
    QVERIFY(wavefile::save(path("empty.csv"), empty, &error));
    QCOMPARE(runCli({"wave", "png", path("empty.csv"), "-o", path("empty.png"), "--size", "640x300"}).status, 0);
    const QImage blank(path("empty.png"));
    // Equal sizes keep x and y inside both images in the loops below.
    QCOMPARE(blank.size(), image.size());
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            differing += image.pixel(x, y) != blank.pixel(x, y);
    // Out of 640 * 300 = 192000 pixels more than 500 must differ, so a few stray ones do not pass
    // for curves.
    QVERIFY2(differing > 500, qPrintable(QString::number(differing)));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
