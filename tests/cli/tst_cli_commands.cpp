// axtune-cli as a script runs it: the real program in a child process, its
// exit status, stdout and stderr; drive commands against the simulator on a
// pseudo-terminal.
#include "ui/LinkState.h"
#include "params/DriveDatabase.h"
#include "params/ParamTable.h"
#include "sim/DriveSim.h"
#include "sim/NamedFaults.h"
#include "wave/GbkText.h"
#include "wave/WaveFile.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// Each test function builds its input in one shared temporary folder, starts the tool through
// runCli and compares the Run it gets back. The `_data` function of the same name supplies the
// rows, and helpers such as driveArgs and captureArgs build the command line. Tests with a drive
// first start a DriveSim, then set its model, registers, timing or faults, then run the tool, and
// last read the simulator's registers and its log of requests. That log shows what reached the
// wire, which the tool's own output cannot prove. The macro here lets a FaultOptions value be a
// column of a data table.
Q_DECLARE_METATYPE(drivesim::FaultOptions)

namespace {

// What one finished child left behind. Tests read status first: 0 is done, 1 a difference found by
// params diff, 2 a bad command line, 3 a failure of a file, port or drive, and 128 plus the signal
// number an interrupted capture.
struct Run
{
    // A value no normal exit can give, so a child that crashed or ran out of time cannot pass for
    // any status a test expects.
    int status = -1;
    QByteArray out, err;
};

// input, when given, is the child's standard input (a pipe, closed after it).
Run runProgram(const QString &program, const QStringList &args, const QByteArray *input = nullptr)
{
    QProcess p;
    p.start(program, args);
    // Without input the write channel stays open, so a child that reads its standard input would
    // wait until the time limit. With input the channel must be closed after the write, or the
    // child would never see the end of its file.
    if (input) {
        p.write(*input);
        p.closeWriteChannel();
    }
    Run r;
    // The wait is also false when the program could not be started. In both cases status stays -1
    // and err holds this text in place of the child's own output, so a failing check that prints
    // err shows the cause.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not finish";
        return r;
    }
    // Death by a signal counts as a crash for QProcess, and its exitCode then means nothing, hence
    // the -1. A signal that the tool handles itself still ends as a normal exit with a code.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Runs the program the build names in AXTUNE_CLI_PATH. Tests that need the child while it is still
// running, for a signal or a slow pipe, use a QProcess of their own, since this call returns after
// the child has ended.
Run runCli(const QStringList &args, const QByteArray *input = nullptr)
{
    return runProgram(QStringLiteral(AXTUNE_CLI_PATH), args, input);
}

// A file that cannot be opened reads as empty, the same as an empty file. Comparisons against
// known content therefore fail on a missing file without a check of their own.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A trial-run-like capture: position, speed and a phase current over 200
// points at 100 us.
wavefile::Content sampleWave()
{
    // The date, names and values are fixed, so wavefile::format gives the same bytes on each call.
    // Several tests rely on this and compare the tool's output with a second, freshly made sample.
    wavefile::Content c;
    c.savedAt = QDateTime(QDate(2026, 12, 24), QTime(9, 5, 7));
    c.interval = 100;
    c.screenPoints = 200;
    c.names = {QStringLiteral("电机位置"), QStringLiteral("瞬时转速"), QStringLiteral("A电流"),
               QStringLiteral("<==不选==>")};
    // Row i lies at i * 100, so the rows run from 0 to 19900. Row 2, for example, is 200 with the
    // values 20, 2, (2 % 7) - 3 = -1 and 0, which waveShowPrintsUtf8 expects as text.
    for (int i = 0; i < 200; ++i)
        c.rows.push_back({i * 100, {float(i * 10), float(i % 50), float((i % 7) - 3), 0.0f}});
    return c;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, each once per row of its
// `_data` slot. All of them share this one object and so its folder: a file made by one row is
// still there for the next, and tests that check for a file's absence have to use a fresh name or
// remove it first.
class TestCli : public QObject
{
    Q_OBJECT
private slots:
    // Called before each test function and each row. Without a usable folder each test stops here,
    // rather than failing later with a misleading message about the tool.
    void init() { QVERIFY(m_dir.isValid()); }
    void commandLine_data();
    void commandLine();
    void commandHelp_data();
    void commandHelp();
    void modelRequired_data();
    void modelRequired();
    void waveShowPrintsUtf8();
    void waveConvertRoundTrip();
    void waveConvertRefusesWhatIsNoWaveFile();
    void waveConvertStoppedHalfWay();
    void wavePng();
    void waveShowReadsOnlyWhatItPrints_data();
    void waveShowReadsOnlyWhatItPrints();
    void waveShowFromASlowPipe();
    void waveFilesKeepMissingSamples();
    void wavePngDrawsAGap();
    void alarms_data();
    void alarms();
    void alarmHistory();
    void alarmsClear_data();
    void alarmsClear();
    void driveFailures_data();
    void driveFailures();
    void exitStatus_data();
    void exitStatus();
    void paramsReadGivesTheDrivesValues();
    void paramsWriteDiffRoundTrip_data();
    void paramsWriteDiffRoundTrip();
    void paramsSave_data();
    void paramsSave();
    void partialTransfer_data();
    void partialTransfer();
    void strictParamFile_data();
    void strictParamFile();
    void broadcast_data();
    void broadcast();
    void aDuplicatedAddressInTheDatabase();
    void aBackupOfAValueOutsideItsRange();
    void paramsWriteStartsNoMove_data();
    void paramsWriteStartsNoMove();
    void severalDrivesOnOneBus();
    void everyStationIsTried_data();
    void everyStationIsTried();
    void aLostPortEndsTheRound();
    void failuresNamed_data();
    void failuresNamed();
    void commandWordsAreSentOnce_data();
    void commandWordsAreSentOnce();
    void aLostReplyIsTriedOnceMore_data();
    void aLostReplyIsTriedOnceMore();
    void captureToWaveFile();
    void captureWithALostBlock();
    void captureUsage_data();
    void captureUsage();
    void namesInAGbkLocale_data();
    void namesInAGbkLocale();
    void captureEndsItsMove_data();
    void captureEndsItsMove();
    void captureFailureStopsTheMotor_data();
    void captureFailureStopsTheMotor();
    void signalDuringCaptureStopsTheMotor_data();
    void signalDuringCaptureStopsTheMotor();
    void signalOutsideAMoveKeepsItsDefault();
    void stop_data();
    void stop();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Returns the full path even if the write failed, with a warning only, so the test goes on and
    // fails at its own check. The file is closed when f goes out of scope, which puts the bytes on
    // disk before the caller starts the tool.
    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qWarning("cannot write %s", qPrintable(name));
        return f.fileName();
    }
    // Writes the sample through the library's own save, so the file is in the form the application
    // produces, with GBK names and CRLF line ends. As in writeBytes, a failure is a warning and
    // the path is returned all the same.
    QString saveSample(const QString &name)
    {
        QString error;
        const QString p = path(name);
        if (!wavefile::save(p, sampleWave(), &error))
            qWarning("%s", qPrintable(error));
        return p;
    }
    // Removed with its content when the test object goes, so tests need not delete their files.
    QTemporaryDir m_dir;
};

// Rows that need no drive. Status 2 stands for a command line the tool does not accept, 3 for a
// correct one that then failed: a missing file is a 3, although its name came from the command
// line.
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
    QTest::newRow("bad size") << QStringList{"wave", "png", "x.csv", "-o", "x.png", "--size", "9x9"} << 2
                              << QByteArray() << QByteArray("--size takes WxH");
    // An unknown command is an error even when --help follows it, since there is no usage to show
    // for it.
    QTest::newRow("help of an unknown command") << QStringList{"frob", "--help"} << 2 << QByteArray()
                                                << QByteArray("unknown command \"frob\"");
    QTest::newRow("missing file") << QStringList{"wave", "show", "/nonexistent/x.csv"} << 3 << QByteArray()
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
    // An empty expectation is contained in any text, so a row that leaves a column empty makes no
    // demand on that stream.
    QVERIFY2(r.out.contains(stdoutHas), r.out.constData());
    QVERIFY2(r.err.contains(stderrHas), r.err.constData());
    if (status != 0)
        QCOMPARE(r.err.count('\n'), status == 2 ? 2 : 1); // one reason (and the hint)
}

// Each row names the usage entry that must appear and a neighbour's entry that must not, so that a
// tool which printed its whole usage would fail. A bare "params" covers its three subcommands,
// hence its foreign entry is that of alarms.
void TestCli::commandHelp_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("entry");    // the command's entry of the usage
    QTest::addColumn<QByteArray>("notShown"); // another command's entry
    // A correct set of drive options with a port that cannot be opened. If help were handled after
    // the port, these rows would end with status 3 instead of 0.
    const QStringList port{"--port", "/dev/nonexistent-axtune", "--device", "1"};
    QTest::newRow("alarms") << QStringList{"alarms", "--help"} + port << QByteArray("  alarms [--clear]")
                            << QByteArray("  params");
    QTest::newRow("capture") << QStringList{"capture", "--help"} + port << QByteArray("  capture --ch1 NAME")
                             << QByteArray("  alarms");
    QTest::newRow("params: all three") << QStringList{"params", "--help"} << QByteArray("  params diff ")
                                       << QByteArray("  alarms");
    QTest::newRow("params read") << QStringList{"params", "read", "--help"} + port
                                 << QByteArray("  params read  [-o FILE.para|-]") << QByteArray("  params write");
    QTest::newRow("params write, -h") << QStringList{"params", "write", "x.para", "-h"} + port
                                      << QByteArray("  params write FILE.para") << QByteArray("  params diff");
    QTest::newRow("params diff") << QStringList{"params", "diff", "--help"} << QByteArray("  params diff  FILE.para")
                                 << QByteArray("  params read");
    QTest::newRow("wave show") << QStringList{"wave", "show", "--help"} << QByteArray("  wave show FILE.csv")
                               << QByteArray("  wave png");
    QTest::newRow("wave convert") << QStringList{"wave", "convert", "--help"} << QByteArray("  wave convert --to")
                                  << QByteArray("  wave show");
    QTest::newRow("wave png") << QStringList{"wave", "png", "--help"} << QByteArray("  wave png FILE.csv")
                              << QByteArray("  wave show");
}

// COMMAND --help: that command's usage on stdout and nothing else done (the
// port named does not exist, and no option is checked).
void TestCli::commandHelp()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, notShown);
    const Run r = runCli(args);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QVERIFY2(r.out.startsWith("usage: axtune-cli " + args[0].toUtf8()), r.out.constData());
    // The newline before the entry ties it to the start of a line. The same words inside a
    // sentence of the help text do not count, neither here nor for the entry that must be absent.
    QVERIFY2(r.out.contains('\n' + entry), r.out.constData());
    QVERIFY2(!r.out.contains('\n' + notShown), r.out.constData());
}

void TestCli::waveShowPrintsUtf8()
{
    const Run r = runCli({"wave", "show", saveSample("run.csv"), "--lines", "3"});
    QCOMPARE(r.status, 0);
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    // One line per header line and three of data, so --lines counts data lines only. With the nine
    // header lines, index 9 is the first sample and index 11 the third, the one at time 200.
    QCOMPARE(lines.size(), wavefile::kHeaderLines + 3);
    QCOMPARE(lines[4], QStringLiteral("TypeCHN1,电机位置")); // GBK on disk, UTF-8 out
    QCOMPARE(lines[1], QStringLiteral("Interval(ms),100"));
    QCOMPARE(lines[11], QStringLiteral("200,20.000000,2.000000,-1.000000,0.000000,"));
}

void TestCli::waveConvertRoundTrip()
{
    const QString gbk = saveSample("run.csv");
    const QByteArray original = readFile(gbk);
    QVERIFY(original.contains(gbktext::toGbk(u"电机位置")));
    QCOMPARE(runCli({"wave", "convert", "--to", "utf8", gbk, path("u.csv")}).status, 0);
    const QByteArray utf8 = readFile(path("u.csv"));
    QVERIFY(utf8.contains(QStringLiteral("电机位置").toUtf8()));
    // The names' 12 Chinese characters take two bytes each in GBK, three in UTF-8.
    QCOMPARE(utf8.size() - original.size(), 12);
    // The way back has to restore the file byte for byte. A change in line ends, number format or
    // header would show here, even where both files still load as the same wave.
    QCOMPARE(runCli({"wave", "convert", "--to", "gbk", path("u.csv"), path("g.csv")}).status, 0);
    QCOMPARE(readFile(path("g.csv")), original);
    // Both read back as the same wave.
    wavefile::Content a, b;
    QString error;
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
    f.close();
    // The command line is correct and the file is not, so the status is 3. The message has to
    // begin with the file's name, and the output must not exist: the input is judged before a
    // target is created.
    const Run r = runCli({"wave", "convert", "--to", "gbk", path("notes.csv"), path("out.csv")});
    QCOMPARE(r.status, 3);
    QVERIFY(r.err.startsWith("axtune-cli: " + path("notes.csv").toUtf8()));
    QVERIFY(!QFile::exists(path("out.csv")));
}

// A UTF-8 wave file with a character GBK has not in its 21st data line:
// converted to a file, nothing is written and the old file stays; onto
// stdout, the lines before it went out, and the message says how many.
void TestCli::waveConvertStoppedHalfWay()
{
    // Format gives GBK bytes, so the sample is turned into UTF-8 first. Only there can the foreign
    // character be put in at all.
    QByteArray bytes = gbktext::fromGbk(wavefile::format(sampleWave())).toUtf8();
    const QByteArray line20 = "\r\n2000,";
    // Time 2000 is row 20. The + 2 steps over the line end that was part of the search text, so
    // the character lands at the start of that row and leaves the 9 header lines and 20 rows
    // before it intact: 29 lines.
    bytes.insert(bytes.indexOf(line20) + 2, "\xF0\x9F\x98\x80"); // U+1F600
    const QString in = writeBytes(QStringLiteral("emoji.csv"), bytes);
    // The target exists beforehand with other content. That it is unchanged afterwards shows that
    // the tool does not truncate or replace the file before the whole conversion has succeeded.
    const QString outPath = writeBytes(QStringLiteral("old.csv"), "the previous file\r\n");
    const Run toFile = runCli({"wave", "convert", "--to", "gbk", in, outPath});
    QCOMPARE(toFile.status, 3);
    QVERIFY2(toFile.err.contains("GBK cannot hold"), toFile.err.constData());
    QCOMPARE(readFile(outPath), QByteArray("the previous file\r\n"));

    const Run toStdout = runCli({"wave", "convert", "--to", "gbk", in, "-"});
    QCOMPARE(toStdout.status, 3);
    QVERIFY2(toStdout.err.contains("stopped after 29 lines on stdout"), toStdout.err.constData());
    // What reached stdout must be a true beginning of the GBK file. Cutting the expected bytes to
    // the length received compares them whatever that length is, and the count of line ends below
    // then fixes it at 29.
    QCOMPARE(toStdout.out, wavefile::format(sampleWave()).left(toStdout.out.size()));
    QCOMPARE(toStdout.out.count('\n'), 29);
}

void TestCli::wavePng()
{
    const QString csv = saveSample("run.csv");
    // A size other than the default would go unnoticed if the option were ignored, so the
    // picture's size is compared with the one asked for.
    QCOMPARE(runCli({"wave", "png", csv, "-o", path("run.png"), "--size", "640x300"}).status, 0);
    const QImage image(path("run.png"));
    QCOMPARE(image.size(), QSize(640, 300));
    // The same wave without its samples: the curves are what differs.
    wavefile::Content empty = sampleWave();
    // Names, interval and screen points stay, so frame and labels should come out alike and the
    // difference between the pictures is the drawn curves.
    empty.rows.clear();
    QString error;
    QVERIFY(wavefile::save(path("empty.csv"), empty, &error));
    QCOMPARE(runCli({"wave", "png", path("empty.csv"), "-o", path("empty.png"), "--size", "640x300"}).status, 0);
    const QImage blank(path("empty.png"));
    // Also protects the loop below, which reads both pictures with the coordinates of the first.
    QCOMPARE(blank.size(), image.size());
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            differing += image.pixel(x, y) != blank.pixel(x, y);
    // A picture has 640 x 300 = 192000 pixels. The bound of 500 asks for real curves and not a few
    // stray pixels, without fixing how they are drawn.
    QVERIFY2(differing > 500, qPrintable(QString::number(differing)));
}

namespace {

// What `wave show --lines n` prints of the sample wave: the file's first
// 9 + n lines without their line ends, as UTF-8.
QByteArray sampleShown(int n)
{
    // Splitting at the line feed leaves the carriage return at the end of each piece, and the
    // chopped(1) below takes it off. n may be at most 200, the sample's number of rows.
    const QList<QByteArray> lines = wavefile::format(sampleWave()).split('\n');
    QByteArray shown;
    for (int i = 0; i < wavefile::kHeaderLines + n; ++i)
        shown += gbktext::fromGbk(lines[i].chopped(1)).toUtf8() + '\n';
    return shown;
}

// 2 MB that are no wave file: bytes no text holds, a few line ends.
QByteArray junk()
{
    QByteArray j;
    // The bytes run from 0x80 to 0x80 + 126 = 0xFE, so none is ASCII. A line feed comes at each
    // multiple of 997, the first at once since 0 is one: junk put behind a file begins with a line
    // end and does not alter the file's last line.
    for (int i = 0; i < 2 * 1024 * 1024; ++i)
        j += char(i % 997 == 0 ? '\n' : 0x80 + i % 0x7F);
    return j;
}

} // namespace

// The three rows must print the same three lines. The junk stands in for a long file: a program
// that read or decoded all of it before printing would stumble over it or pick the wrong encoding
// for the names.
void TestCli::waveShowReadsOnlyWhatItPrints_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray gbk = wavefile::format(sampleWave());
    QTest::newRow("GBK file") << gbk;
    QTest::newRow("GBK file, junk after the lines shown") << gbk + junk();
    // A file saved in UTF-8 whose tail is no UTF-8: the names are read in
    // the header's own encoding, whatever follows.
    const QByteArray utf8 = gbktext::fromGbk(gbk).toUtf8();
    QTest::newRow("UTF-8 file, junk after the lines shown") << utf8 + junk();
}

void TestCli::waveShowReadsOnlyWhatItPrints()
{
    QFETCH(QByteArray, bytes);
    const Run r = runCli({"wave", "show", writeBytes("big.csv", bytes), "--lines", "3"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, sampleShown(3));
    // Silence matters as much as the right lines: a complaint about the tail would show that the
    // tail had been looked at.
    QCOMPARE(r.err, QByteArray());
}

// A wave file coming through a pipe that its writer keeps open: show prints
// the header and the lines asked for and ends, without waiting for the rest.
void TestCli::waveShowFromASlowPipe()
{
    const QString fifo = path(QStringLiteral("pipe.csv"));
    // A second call for the same name would fail because the pipe exists. The test has no rows and
    // runs once, so the name is free.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess p;
    p.start(QStringLiteral(AXTUNE_CLI_PATH), {"wave", "show", fifo, "--lines", "2"});
    // Opened for writing once the program has it open for reading.
    int fd = -1;
    for (int i = 0; i < 1000 && fd < 0; ++i) {
        // Opening a pipe for writing without blocking fails as long as nobody reads it. A blocking
        // open would hang the test if the program ended early; this way it gives up after 1000
        // tries of 10 ms, about ten seconds.
        fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            QTest::qWait(10);
    }
    QVERIFY(fd >= 0);
    // Blocking mode again, so that the single write below delivers all its bytes or waits, rather
    // than ending short.
    QCOMPARE(::fcntl(fd, F_SETFL, 0), 0);
    const QList<QByteArray> lines = wavefile::format(sampleWave()).split('\n');
    QByteArray first;
    for (int i = 0; i < wavefile::kHeaderLines + 3; ++i)
        first += lines[i] + '\n';
    QCOMPARE(::write(fd, first.constData(), size_t(first.size())), ssize_t(first.size()));
    // The descriptor is still open during this wait, so the program cannot see an end of file. If
    // it ends within the ten seconds, it did so on its own account.
    const bool finished = p.waitForFinished(10000);
    ::close(fd);
    // Done before the check, because a failed QVERIFY returns from the function and would leave
    // the child running.
    if (!finished) {
        p.kill();
        p.waitForFinished();
    }
    QVERIFY2(finished, "wave show waited for the end of the pipe");
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), sampleShown(2));
}

// A wave file with missing samples (empty fields, as a capture writes a lost
// block): show prints them empty, convert keeps them empty, also to stdout.
void TestCli::waveFilesKeepMissingSamples()
{
    wavefile::Content c = sampleWave();
    // Not-a-number is how a missing sample is held in memory. Rows 50 to 59, times 5000 to 5900,
    // lose the first channel only, so an empty field stands next to fields with values.
    for (int i = 50; i < 60; ++i)
        c.rows[size_t(i)].value[0] = std::numeric_limits<float>::quiet_NaN();
    // The last row loses all four channels. A row of nothing but separators at the end of the file
    // is the one a reader could most easily take for no row at all.
    c.rows[199].value = {std::nanf(""), std::nanf(""), std::nanf(""), std::nanf("")};
    QString error;
    QVERIFY(wavefile::save(path("gap.csv"), c, &error));
    const QByteArray file = readFile(path("gap.csv"));
    // Row 50 by the sample's rule: the first field is empty, 50 % 50 = 0, (50 % 7) - 3 = -2, and
    // 0. The comma after the last value belongs to the format.
    QVERIFY(file.contains("\r\n5000,,0.000000,-2.000000,0.000000,\r\n"));
    QVERIFY(file.endsWith("\r\n19900,,,,,\r\n"));

    const Run shown = runCli({"wave", "show", path("gap.csv"), "--lines", "200"});
    QCOMPARE(shown.status, 0);
    // show ends its lines with a plain line feed and convert, below, keeps the file's CRLF. Apart
    // from that and the encoding, both give the whole file back.
    QCOMPARE(shown.out, gbktext::fromGbk(file).toUtf8().replace("\r\n", "\n"));

    const Run toStdout = runCli({"wave", "convert", "--to", "utf8", path("gap.csv"), "-"});
    QCOMPARE(toStdout.status, 0);
    QCOMPARE(toStdout.err, QByteArray());
    QCOMPARE(toStdout.out, gbktext::fromGbk(file).toUtf8());
    // A lone dash means stdout. A tool that took it for a name would leave such a file in the
    // working directory or beside the input, so both places are looked at.
    QVERIFY(!QFile::exists(path("-")) && !QFile::exists(QStringLiteral("-")));
    QCOMPARE(runCli({"wave", "convert", "--to", "gbk", path("gap.csv"), path("back.csv")}).status, 0);
    QCOMPARE(readFile(path("back.csv")), file);
    wavefile::Content back;
    QVERIFY(wavefile::load(path("back.csv"), back, &error));
    // Not-a-number is unequal even to itself, so the samples are asked with isnan. The expectation
    // names rows 50 to 59 and 199 exactly: no gap may close and no further row may become one.
    for (int i = 0; i < 200; ++i)
        QCOMPARE(std::isnan(back.rows[size_t(i)].value[0]), (i >= 50 && i < 60) || i == 199);
}

// wave png of a channel that holds 3 but for its middle half, missing there:
// across the gap the picture shows neither the line at 3 (no bridge over
// it) nor a line at 0 (the missing samples taken as zeros).
void TestCli::wavePngDrawsAGap()
{
    // Makes a picture of one channel that is 3 in rows 0 to 49 and 150 to 199 and has the value
    // middle between them. The other channels are unselected. A failure at any step gives a null
    // image, since a QVERIFY could not leave the test from in here.
    const auto picture = [this](const QString &name, float middle) {
        wavefile::Content c = sampleWave();
        c.names = {QStringLiteral("电机位置"), QStringLiteral("<==不选==>"), QStringLiteral("<==不选==>"),
                   QStringLiteral("<==不选==>")};
        for (int i = 0; i < 200; ++i)
            c.rows[size_t(i)].value = {i >= 50 && i < 150 ? middle : 3.0f, 0, 0, 0};
        QString error;
        if (!wavefile::save(path(name + ".csv"), c, &error))
            return QImage();
        if (runCli({"wave", "png", path(name + ".csv"), "-o", path(name + ".png"), "--size", "640x300"}).status != 0)
            return QImage();
        return QImage(path(name + ".png"));
    };
    // Three pictures that differ in the middle half only: 3 throughout, a drop to 0, and missing.
    // The first two are the two wrong ways to draw the third.
    const QImage line = picture(QStringLiteral("line"), 3.0f);
    const QImage zero = picture(QStringLiteral("zero"), 0.0f);
    const QImage gap = picture(QStringLiteral("gap"), std::numeric_limits<float>::quiet_NaN());
    QVERIFY(!line.isNull() && !zero.isNull() && !gap.isNull());
    int likeLine = 0, likeZero = 0, neither = 0;
    // Columns 288 to 351 of 640, well inside the missing half, so the ends of the curve and the
    // margins of the plot play no part.
    for (int x = line.width() * 45 / 100; x < line.width() * 55 / 100; ++x) {
        for (int y = 0; y < line.height(); ++y) {
            const QRgb g = gap.pixel(x, y), l = line.pixel(x, y), z = zero.pixel(x, y);
            // Where the two reference pictures agree there is background, and the gap picture must
            // agree as well. Where they differ, one of them shows its curve, and the gap picture
            // must look like the other one, which has background there.
            if (l == z)
                neither += g != l;
            else if (g == l)
                ++likeLine; // a pixel of the line at 0, which the gap has not
            else if (g == z)
                ++likeZero; // a pixel of the line at 3, which the gap has not
            else
                ++neither;
        }
    }
    // Any pixel that fits neither picture would be something extra drawn in the gap, or a scale or
    // grid that moved because samples are missing.
    QCOMPARE(neither, 0);
    // Both counts need a minimum, or the test would pass with no curve in these columns at all. A
    // bridge at 3 would bring likeZero to nothing, a line at 0 likeLine.
    QVERIFY2(likeLine > 20 && likeZero > 20, qPrintable(QStringLiteral("%1 %2").arg(likeLine).arg(likeZero)));
}

namespace {

// The tool finds its drive database beside the program, and the tests read the same file. Expected
// texts and ranges thus follow the database and need no copy here.
QString databasePath()
{
    return QFileInfo(QStringLiteral(AXTUNE_CLI_PATH)).absolutePath() + QStringLiteral("/LumoDB.db");
}

// The name and cause the sample drive database gives an alarm code.
QString alarmLine(const QString &code)
{
    // Builds the line as the tool prints it: code, name and cause with tabs between them. An
    // unknown code or a database that does not open gives an empty string, which callers have to
    // rule out before they compare with it.
    CDbConnection db(databasePath());
    QString line;
    if (db.Open())
        db.ForEachRecord(QStringLiteral("Select * from AlarmTable Where Code='%1'").arg(code),
                         [&](const CDbRecord &r) {
                             line = code + u'\t' + r.Text("Name") + u'\t' + r.Text("Reason");
                             return false;
                         });
    return line;
}

// Empty lines are dropped, so no output at all is an empty list and the final line end adds no
// element.
QStringList outLines(const Run &r) { return QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts); }

// The options a drive command needs, taken from a running simulator. device is passed on as text,
// so it can be a station number that nobody answers.
QStringList driveArgs(const drivesim::DriveSim &sim, const QString &model, const QString &device = "1")
{
    return {"--port", QString::fromStdString(sim.portPath()), "--device", device, "--model", model};
}

} // namespace

void TestCli::modelRequired_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("problem");
    // The port does not exist. Status 2 in these rows therefore also shows that the model is
    // checked before the port is opened, since a failed open is a 3.
    const QStringList drive{"--port", "/dev/nonexistent-axtune", "--device", "1"};
    QTest::newRow("alarms without") << QStringList{"alarms"} + drive << "missing --model";
    QTest::newRow("params read without") << QStringList{"params", "read"} + drive << "missing --model";
    QTest::newRow("params write without") << QStringList{"params", "write", "x.para"} + drive << "missing --model";
    QTest::newRow("params diff without") << QStringList{"params", "diff", "x.para"} + drive << "missing --model";
    QTest::newRow("an unknown one") << QStringList{"params", "read", "--model", "XYZ"} + drive
                                    << "--model XYZ: no such model";
    QTest::newRow("alarms, an unknown one") << QStringList{"alarms", "--model", "KTZ"} + drive
                                            << "--model KTZ: no such model";
}

// The commands that read the drive database need its model: without one, or
// with one it does not hold, a usage error that lists the models there are
// (and no message of the database's own before it).
void TestCli::modelRequired()
{
    QFETCH(QStringList, args);
    QFETCH(QString, problem);
    const Run r = runCli(args);
    QCOMPARE(r.status, 2);
    QStringList models;
    CDbConnection db(databasePath());
    QVERIFY(db.Open());
    // The tool's list is checked against the database itself. A table is named ParametersTable
    // followed by the model, and mid(15) cuts off those 15 letters: ParametersTableKTB gives KTB,
    // and a table named by the prefix alone gives an empty model, which the message shows as two
    // quotation marks.
    db.ForEachRecord(QStringLiteral("Select name from sqlite_master Where type='table' and name like 'Parameters%'"),
                     [&](const CDbRecord &rec) {
                         models << rec.Text("name").mid(15);
                         return true;
                     });
    // Makes sure the query found something. With an empty list the loop at the end would check
    // nothing and pass.
    QVERIFY(models.contains("KTB"));
    const QStringList lines = QString::fromUtf8(r.err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2); // the problem and the hint
    QVERIFY2(lines[0].startsWith("axtune-cli: " + problem), r.err.constData());
    for (const QString &m : models)
        QVERIFY2(lines[0].contains(m.isEmpty() ? QStringLiteral("\"\"") : m), r.err.constData());
}

// first and second are the two alarm codes the simulated drive holds. They are 12 and 7 also for
// KTA_X, where the second must not appear, so the row proves that it is left out and not that it
// was zero.
void TestCli::alarms_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("KTA_X reads 160 only") << "KTA_X" << 12 << 7 << QStringList{"AL-12"};
    QTest::newRow("KTB reads both, in order") << "KTB" << 12 << 7 << QStringList{"AL-12", "AL-7"};
    QTest::newRow("the same code twice is one line") << "KTE" << 12 << 12 << QStringList{"AL-12"};
    QTest::newRow("no alarm prints nothing") << "KTB" << 0 << 0 << QStringList{};
}

void TestCli::alarms()
{
    QFETCH(QString, model);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QStringList, codes);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel(model.toStdString()));
    sim.setAlarms(std::uint16_t(first), std::uint16_t(second));
    const Run r = runCli(QStringList{"alarms"} + driveArgs(sim, model));
    QCOMPARE(r.status, 0);
    QStringList expected;
    for (const QString &c : codes)
        expected << alarmLine(c);
    // alarmLine gives an empty string for a code it cannot find. Without this check a broken
    // database would be reported as wrong output of the tool.
    QVERIFY(!expected.contains(QString()));
    QCOMPARE(outLines(r), expected);
    bool read202 = false;
    for (const auto &q : sim.requests())
        read202 = read202 || (q.function == 3 && q.address == 202);
    // The output alone cannot tell a register that was not read from one that was read and
    // ignored, so the log decides. Function 3 is a read. The rule holds without an alarm too: a
    // KTB drive is asked for 202 even when both codes are 0.
    QCOMPARE(read202, model != QLatin1String("KTA_X"));
}

// Each run of alarms logs what the drive reports; alarms --history, a
// program start of its own, prints the rows: a code seen again while active
// is one row, one gone at a later run or after --clear gets its clear time.
void TestCli::alarmHistory()
{
    // The history file lies under the user's data folder. The child inherits this process's
    // environment, so pointing the variable at a folder of the test's own keeps the runs from
    // reading or changing the user's real history.
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    const QString home = path(QStringLiteral("history-home"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    // A guard and not a last line, because a failed check returns early and the tests after this
    // one would then inherit the changed folder.
    auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", oldHome); });
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    const QString port = QString::fromStdString(sim.portPath());
    sim.setAlarms(12, 7);
    QCOMPARE(runCli(QStringList{"alarms"} + driveArgs(sim, "KTB")).status, 0);
    // The second run sees the same two codes. It must not add rows: the first history check below
    // expects two rows after three runs.
    QCOMPARE(runCli(QStringList{"alarms"} + driveArgs(sim, "KTB")).status, 0);
    // AL-7 is gone when the third run asks. That run is what gives its row a clear time, as the
    // tool learns of a change only when it is started.
    sim.setAlarms(12, 0);
    QCOMPARE(runCli(QStringList{"alarms"} + driveArgs(sim, "KTB")).status, 0);

    // rows: code and whether it is still active.
    auto history = [&](const QStringList &expected) {
        // A row has seven fields: time raised, time cleared or "still active", port, station,
        // model, code and name. Each is checked here, and code and state are joined into the short
        // form the caller passes. A failed check leaves this lambda but not the test, which goes
        // on and is still counted as failed.
        const Run r = runCli({"alarms", "--history"});
        QCOMPARE(r.status, 0);
        const QStringList lines = outLines(r);
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(u'\t');
            QCOMPARE(f.size(), 7);
            QVERIFY2(QDateTime::fromString(f[0], Qt::ISODate).isValid(), qPrintable(f[0]));
            QCOMPARE(f.mid(2, 3), (QStringList{port, "1", "KTB"}));
            const QString name = alarmLine(f[5]).section(u'\t', 1, 1);
            QVERIFY(!name.isEmpty());
            QCOMPARE(f[6], name);
            const bool active = f[1] == QLatin1String("still active");
            if (!active)
                QVERIFY2(QDateTime::fromString(f[1], Qt::ISODate).isValid(), qPrintable(f[1]));
            QCOMPARE(f[5] + (active ? " active" : " cleared"), expected[i]);
        }
    };
    // Still active and cleared rows stand side by side, in the order in which the drive gave its
    // codes.
    history({"AL-12 active", "AL-7 cleared"});
    QCOMPARE(runCli(QStringList{"alarms", "--clear"} + driveArgs(sim, "KTB")).status, 0);
    history({"AL-12 cleared", "AL-7 cleared"});

    // A damaged line is skipped and told; the rows stay.
    {
        // The inner block closes the file at its end, so the line is on disk before the next run
        // reads it.
        QFile f(home + QStringLiteral("/Axtune/alarm-history.tsv"));
        QVERIFY(f.open(QIODevice::Append));
        f.write("not a row\n");
    }
    const Run damaged = runCli({"alarms", "--history"});
    QCOMPARE(damaged.status, 0);
    QCOMPARE(outLines(damaged).size(), 2);
    QVERIFY2(damaged.err.contains("1 damaged lines skipped"), damaged.err.constData());
    // The history reads a file, not a drive.
    const Run mixed = runCli(QStringList{"alarms", "--history"} + driveArgs(sim, "KTB"));
    QCOMPARE(mixed.status, 2);
    QVERIFY2(mixed.err.contains("takes no other option"), mixed.err.constData());
}

// The register that takes the clear word depends on the model, so there is one row for each of the
// two numbers.
void TestCli::alarmsClear_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("clearRegister");
    QTest::newRow("KTA_X") << "KTA_X" << 501;
    QTest::newRow("KTE") << "KTE" << 201;
}

void TestCli::alarmsClear()
{
    QFETCH(QString, model);
    QFETCH(int, clearRegister);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel(model.toStdString()));
    sim.setAlarms(12, 7);
    const Run r = runCli(QStringList{"alarms", "--clear"} + driveArgs(sim, model));
    QCOMPARE(r.status, 0);
    QVERIFY2(outLines(r).isEmpty(), r.out.constData()); // what the drive reports after the clear
    // Read from the simulator directly: an empty output could also come from a tool that cleared
    // nothing and printed nothing.
    QCOMPARE(sim.registerValue(160), 0);
    bool cleared = false;
    for (const auto &q : sim.requests())
        cleared = cleared || (q.function == 6 && q.address == clearRegister);
    // Function 6 writes a single register. The log ties the clear to the model's own register and
    // not just to its effect.
    QVERIFY(cleared);
}

void TestCli::driveFailures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("simulatorPort"); // --port of the running simulator added
    QTest::newRow("no such port") << QStringList{"alarms", "--port", "/dev/nonexistent-axtune", "--device", "1",
                                                 "--model", "KTA_X"}
                                  << 3 << "axtune-cli: cannot open /dev/nonexistent-axtune" << false;
    QTest::newRow("a drive that does not answer") << QStringList{"alarms", "--device", "9", "--model", "KTA_X"} << 3
                                                  << "axtune-cli: drive 9 on " << true;
    QTest::newRow("no port given") << QStringList{"alarms", "--device", "1"} << 2 << "missing --port" << false;
    QTest::newRow("bad device") << QStringList{"alarms", "--device", "300"} << 2 << "bad device number" << true;
    QTest::newRow("bad parity") << QStringList{"alarms", "--device", "1", "--parity", "mark"} << 2
                                << "--parity takes odd|even|none" << true;
}

void TestCli::driveFailures()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(bool, simulatorPort);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    // The simulator's port is known only now, after the row was made, so it is added at the end of
    // the arguments. The options may come in any order.
    if (simulatorPort)
        args << "--port" << QString::fromStdString(sim.portPath());
    const Run r = runCli(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(reason.toUtf8()), r.err.constData());
    if (status == 3)
        QCOMPARE(r.err.count('\n'), 1);
}

namespace {

// Address, range and factory value of each parameter of a model's table.
struct Param
{
    // Address 0 doubles as "nothing found": the searches below skip parameter 0, so an untouched
    // Param fails their check for an address above 0.
    int address = 0, min = 0, max = 0;
};

// Sorted by address, so that the position in the list is the address wherever the table has no
// gaps. A database that does not open gives an empty list, which the callers notice through a
// missing parameter or a size check.
QList<Param> paramTable(const QString &model)
{
    CDbConnection db(databasePath());
    QList<Param> table;
    if (!db.Open())
        return table;
    db.ForEachRecord(QStringLiteral("Select * from %1 order by Address")
                         .arg(drivedb::QuoteIdentifier(paramtable::TableName(model))),
                     [&](const CDbRecord &r) {
                         Param p;
                         p.address = r.Text("Address").toInt();
                         paramtable::ParseScope(r.Text("Scope"), p.min, p.max);
                         table << p;
                         return true;
                     });
    return table;
}

// Like TestCli::writeBytes, but without a warning and usable outside the class. A file that could
// not be written shows as the tool's own failure to read it. It is closed on return, before the
// tool is started.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace

// What a script can tell from the exit status alone: one row per status and
// cause. In args, {port} is the simulator's port, {same} a file that matches
// the drive, {changed} one that differs from it in one value.
void TestCli::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stderrHas");
    // The braces are placeholders. Rows are made before the test function starts its simulator, so
    // port and files have no names yet, and exitStatus puts them in.
    const QStringList drive{"--port", "{port}", "--device", "1", "--model", "KTB"};
    QTest::newRow("0: done") << QStringList{"alarms"} + drive << 0 << "";
    QTest::newRow("0: params diff, no difference") << QStringList{"params", "diff", "{same}"} + drive << 0 << "";
    QTest::newRow("1: params diff, a difference") << QStringList{"params", "diff", "{changed}"} + drive << 1 << "";
    QTest::newRow("2: a bad command line") << QStringList{"params", "diff", "{same}", "--port", "{port}"} << 2
                                           << "missing --device";
    QTest::newRow("3: params diff, no such port")
        << QStringList{"params", "diff", "{same}", "--port", "/dev/nonexistent-axtune", "--device", "1", "--model",
                       "KTB"}
        << 3 << "cannot open /dev/nonexistent-axtune";
    QTest::newRow("3: params diff, a drive that does not answer")
        << QStringList{"params", "diff", "{same}", "--port", "{port}", "--device", "9", "--model", "KTB"} << 3
        << "drive 9 on ";
    QTest::newRow("3: params diff, no such file")
        << QStringList{"params", "diff", "/nonexistent/x.para"} + drive << 3 << "/nonexistent/x.para";
    QTest::newRow("3: a failed write") << QStringList{"params", "write", "/nonexistent/x.para"} + drive << 3
                                       << "/nonexistent/x.para";
}

void TestCli::exitStatus()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, stderrHas);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    Param changed;
    // Looks for a parameter whose present value is below its upper limit, so that value + 1 is
    // still allowed. A value outside the range would make diff refuse the file with status 3,
    // where the row expects a difference and status 1. Registers hold 16 bits without a sign,
    // hence the conversion.
    for (const Param &p : paramTable(QStringLiteral("KTB")))
        if (p.address > 0 && p.max > std::int16_t(sim.registerValue(std::uint16_t(p.address)))) {
            changed = p;
            break;
        }
    QVERIFY(changed.address > 0);
    const QByteArray address = QByteArray::number(changed.address);
    const int value = std::int16_t(sim.registerValue(std::uint16_t(changed.address)));
    // Both files hold a single line. Parameters a file does not name are no difference, so the
    // first one compares as equal.
    writeFile(path("same.para"), address + '=' + QByteArray::number(value) + "\r\n");
    writeFile(path("changed.para"), address + '=' + QByteArray::number(value + 1) + "\r\n");
    for (QString &arg : args)
        arg.replace(QStringLiteral("{port}"), QString::fromStdString(sim.portPath()))
            .replace(QStringLiteral("{same}"), path("same.para"))
            .replace(QStringLiteral("{changed}"), path("changed.para"));
    const Run r = runCli(args);
    QVERIFY2(r.status == status, r.err.constData());
    QVERIFY2(r.err.contains(stderrHas.toUtf8()), r.err.constData());
    // Status 1 is a result and not a failure: the difference goes to stdout, and stderr stays as
    // empty as it does for status 0.
    if (status < 2)
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    if (status == 1)
        QVERIFY2(outLines(r).size() == 1 && outLines(r)[0].startsWith(address + '\t'), r.out.constData());
}

void TestCli::paramsReadGivesTheDrivesValues()
{
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    const QList<Param> table = paramTable(QStringLiteral("KTB"));
    // Guards the comparisons below, which would otherwise also hold for an empty table and an
    // empty output.
    QVERIFY(table.size() > 100);
    sim.setRegister(3, 0xFFFE); // -2 as the drive holds it
    const Run r = runCli(QStringList{"params", "read"} + driveArgs(sim, "KTB"));
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.endsWith("\r\n"));
    // Trimming first takes off the last line end, which would otherwise give one empty element too
    // many. Each remaining piece but the last keeps its carriage return, hence the further
    // trimmed() calls.
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), table.size());
    for (int a = 0; a < lines.size(); ++a) {
        // Line number and address run together from 0, so this also shows that none is left out,
        // doubled or out of order.
        QVERIFY(lines[a].startsWith(QByteArray::number(a) + '='));
        if (a < 140 || a > 160) // the monitor block and the alarm code change by themselves
            QCOMPARE(lines[a].trimmed(),
                     QByteArray::number(a) + '=' + QByteArray::number(std::int16_t(sim.registerValue(std::uint16_t(a)))));
    }
    QCOMPARE(lines[3].trimmed(), QByteArray("3=-2"));
    // Blocks of 20, the last one shorter.
    int reads = 0, last = 0;
    for (const auto &q : sim.requests())
        if (q.function == 3) {
            ++reads;
            last = q.count;
        }
    // Rounded up: the 170 registers of KTB take (170 + 19) / 20 = 9 requests, the last of them for
    // 170 % 20 = 10 registers. A table that is a multiple of 20 would end in a full block, which
    // the next line allows for.
    QCOMPARE(reads, (table.size() + 19) / 20);
    QCOMPARE(last, table.size() % 20 ? table.size() % 20 : 20);
    // -o - is stdout too.
    const Run dash = runCli(QStringList{"params", "read", "-o", "-"} + driveArgs(sim, "KTB"));
    QCOMPARE(dash.status, 0);
    // Only the beginning is compared, because the two runs read the status registers at different
    // times. A line has at least five bytes, so 200 bytes are at most the first 40 addresses, well
    // before those registers. The rest is checked by its number of lines.
    QCOMPARE(dash.out.left(200), r.out.left(200));
    QCOMPARE(dash.out.count('\n'), r.out.count('\n'));
    QVERIFY(!QFile::exists("-"));
}

// The same round trip in both ways of writing: blocks of registers, and with --each one request
// per register.
void TestCli::paramsWriteDiffRoundTrip_data()
{
    QTest::addColumn<bool>("each");
    QTest::newRow("blocks") << false;
    QTest::newRow("one by one") << true;
}

void TestCli::paramsWriteDiffRoundTrip()
{
    QFETCH(bool, each);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    const QString model = QStringLiteral("KTA_W");
    QVERIFY(sim.setModel(model.toStdString()));
    const QString backup = path("backup.para");
    QCOMPARE(runCli(QStringList{"params", "read", "-o", backup} + driveArgs(sim, model)).status, 0);
    // A fresh backup must agree with the drive it came from. This is the baseline that makes the
    // one difference found further down meaningful.
    QCOMPARE(runCli(QStringList{"params", "diff", backup} + driveArgs(sim, model)).status, 0);

    // One value changed within its range, written, and then the backup
    // differs from the drive in exactly that one.
    Param changed;
    // The first parameter that can go up by one and stay within its range, so that the write is
    // accepted.
    for (const Param &p : paramTable(model))
        if (p.address > 0 && p.max > std::int16_t(sim.registerValue(std::uint16_t(p.address)))) {
            changed = p;
            break;
        }
    QVERIFY(changed.address > 0);
    const int before = std::int16_t(sim.registerValue(std::uint16_t(changed.address)));
    const QString edited = path("edited.para");
    writeFile(edited, QByteArray::number(changed.address) + '=' + QByteArray::number(before + 1) + "\r\n");
    // Drops the requests of the two runs above, so that the log below belongs to the write alone.
    sim.clearRequests();
    QStringList write{"params", "write", edited};
    if (each)
        write << "--each";
    const Run w = runCli(write + driveArgs(sim, model));
    QVERIFY2(w.status == 0, w.err.constData());
    // The file has one line, but the count is that of the whole table: the tool completes the set
    // with the values the drive holds and writes all of it.
    QCOMPARE(QString::fromUtf8(w.out).trimmed(), QStringLiteral("1\t%1\twritten").arg(paramTable(model).size()));
    QCOMPARE(int(std::int16_t(sim.registerValue(std::uint16_t(changed.address)))), before + 1);
    bool wroteRegister0 = false;
    for (const auto &q : sim.requests())
        if (q.function == 6 || q.function == 16)
            wroteRegister0 = wroteRegister0 || (q.function == 6 && q.address == 0);
    QCOMPARE(wroteRegister0, false); // one by one leaves register 0 out

    const Run d = runCli(QStringList{"params", "diff", backup} + driveArgs(sim, model));
    QCOMPARE(d.status, 1);
    const QStringList lines = outLines(d);
    QCOMPARE(lines.size(), 1);
    const QStringList fields = lines[0].split(u'\t');
    QCOMPARE(fields.size(), 4);
    // Address first, then in the third field the file's value and in the fourth the drive's. The
    // backup holds the old value and the drive the new one, so mixing them up would show as before
    // and before + 1 exchanged.
    QCOMPARE(fields[0].toInt(), changed.address);
    QCOMPARE(fields[2].toInt(), before);
    QCOMPARE(fields[3].toInt(), before + 1);
}

void TestCli::paramsSave_data()
{
    QTest::addColumn<QString>("model");
    // How long the simulated save takes. With -1 it never reports its end, and the tool has to
    // give up by itself with status 3.
    QTest::addColumn<int>("saveMs");
    QTest::addColumn<int>("status");
    QTest::newRow("KTA_X polls 500") << "KTA_X" << 200 << 0;
    QTest::newRow("KTE polls 200") << "KTE" << 200 << 0;
    QTest::newRow("a save that never finishes") << "KTB" << -1 << 3;
}

void TestCli::paramsSave()
{
    QFETCH(QString, model);
    QFETCH(int, saveMs);
    QFETCH(int, status);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel(model.toStdString()));
    // The timing is read, changed in one field and put back, so the simulator's other delays stay
    // as they are.
    drivesim::Timing timing = sim.timing();
    timing.saveMs = saveMs;
    sim.setTiming(timing);
    const QString file = path("p.para");
    writeFile(file, "1=1\r\n");
    const Run r = runCli(QStringList{"params", "write", file, "--save"} + driveArgs(sim, model));
    QCOMPARE(r.status, status);
    if (status)
        QVERIFY2(r.err.contains("the save did not finish"), r.err.constData());
    bool polled = false;
    for (const auto &q : sim.requests())
        polled = polled || (q.function == 3 && q.address == (isKtaFamily(model) ? 500 : 200) && q.count == 1);
    QVERIFY(polled);
}

// A transfer that stops short says what landed, what stopped it and why, and
// what was never sent; nothing after it is sent, --save neither. The file is
// 3=7 and 65=9 on a KTB drive; fault is what stops the transfer.
void TestCli::partialTransfer_data()
{
    // A KTB drive has registers 0 to 169, written in blocks of 20 or, with --each, one by one from
    // register 1. Each message splits that span into what was written, where it stopped and what
    // was never sent. lastSent checks the same against the log, and includes the request that
    // failed if it went out.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // after "drive 1 on PORT: "
    QTest::addColumn<int>("lastSent");    // the last register a write reached
    QTest::newRow("blocks: a drive value outside its range")
        << QStringList{} << "45 holds 7"
        << "registers 0..39 written, 40..59 refused: value 7 outside 0..2 at 45, 60..169 not sent" << 59;
    QTest::newRow("blocks: no save after it") << QStringList{"--save"} << "45 holds 7"
                                              << "registers 0..39 written, 40..59 refused: value 7 outside 0..2 at "
                                                 "45, 60..169 not sent"
                                              << 59;
    QTest::newRow("blocks: device failure")
        << QStringList{} << "exception 4 at 40"
        << "registers 0..39 written, 40..59 failed: device failure (exception 4), 60..169 not sent" << 59;
    // The last block has ten registers, 160 to 169. Nothing is left after it, so the message has
    // no "not sent" part.
    QTest::newRow("blocks: the last block")
        << QStringList{} << "exception 4 at 160"
        << "registers 0..159 written, 160..169 failed: device failure (exception 4)" << 169;
    // "Not confirmed" and not "failed": the reply is lost, and the drive may well have taken the
    // values. In the simulator it has, as the check of register 3 at the end shows.
    QTest::newRow("blocks: the first block, no answer")
        << QStringList{} << "no answer at 0"
        << "registers 0..19 not confirmed: no answer within 200 ms, 20..169 not sent" << 19;
    QTest::newRow("one by one: a drive value outside its range")
        << QStringList{"--each"} << "45 holds 7"
        << "registers 1..44 written, 45 refused: value 7 outside 0..2 at 45, 46..169 not sent" << 45;
    // The port hangs up after the write of 34 was answered. The write of 35 then finds no port and
    // does not reach the drive, so the message names 35 while lastSent is 34.
    QTest::newRow("one by one: the port hangs up")
        << QStringList{"--each"} << "hang-up after 34"
        << "registers 1..34 written, 35 failed: the port is gone (unplugged or hung up), 36..169 not sent" << 34;
}

void TestCli::partialTransfer()
{
    QFETCH(QStringList, args);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(int, lastSent);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    drivesim::NamedFault f;
    f.access = drivesim::NamedFault::Access::Write;
    if (fault == QLatin1String("45 holds 7")) {
        // No fault is needed for this case: the drive itself holds a value its table does not
        // allow, and the tool meets it because it writes the drive's own values back with the
        // file's.
        sim.setRegister(45, 7); // 0..2 by the table
    } else if (fault.startsWith(QLatin1String("exception 4 at "))) {
        f.kind = drivesim::NamedFault::Kind::Exception;
        // The last word of the text is the register, so "exception 4 at 160" gives 160.
        f.reg = fault.section(u' ', -1).toInt();
    } else if (fault == QLatin1String("no answer at 0")) {
        f.kind = drivesim::NamedFault::Kind::LoseReply;
        f.reg = 0;
    } else {
        f.kind = drivesim::NamedFault::Kind::HangUp;
        f.reg = 34;
    }
    // f.reg was given a register only in the branches that describe a fault.
    if (f.reg >= 0) {
        drivesim::FaultOptions faults;
        faults.named.push_back(f);
        sim.setFaults(faults);
    }
    const QString file = path("p.para");
    writeFile(file, "3=7\r\n65=9\r\n");
    const QString port = QString::fromStdString(sim.portPath());
    const Run r = runCli(QStringList{"params", "write", file} + args + driveArgs(sim, "KTB"));
    QCOMPARE(r.status, 3);
    // The whole of stderr is compared, so a second line or an extra word fails as well. A script
    // may depend on this text to know what the drive now holds.
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("axtune-cli: drive 1 on %1: %2\n").arg(port, message));
    QVERIFY(r.out.isEmpty());
    int reached = -1;
    for (const auto &q : sim.requests())
        if (q.function == 6 || q.function == 16)
            reached = std::max(reached, q.address + q.count - 1);
    QCOMPARE(reached, lastSent); // and no save word (500)
    QCOMPARE(sim.registerValue(3), 7); // the first block (or register) always went out, and was carried out
    QCOMPARE(sim.registerValue(65), lastSent > 65 ? 9 : 6); // the factory value where it was never sent
}

namespace {

using Pairs = QList<QPair<int, int>>;

// The parameters of a drive (the status registers left out: they change by
// themselves).
QMap<int, int> parameters(drivesim::StationDrive drive, int count)
{
    // Leaves out 140 to 155 and 160. The values are signed, as they stand in a parameter file, so
    // that the maps can be compared with pairs such as 20 and -5.
    QMap<int, int> values;
    for (int a = 0; a < count; ++a)
        if ((a < 140 || a > 155) && a != 160)
            values[a] = std::int16_t(drive.registerValue(std::uint16_t(a)));
    return values;
}

QByteArray utf16le(const QByteArray &ascii)
{
    // The two bytes of the mark for little-endian UTF-16, then each character with a zero as its
    // high byte. This is right for ASCII only, which is all the rows use.
    QByteArray b("\xFF\xFE");
    for (char c : ascii)
        b.append(c).append('\0');
    return b;
}

} // namespace

// Every file params write and diff take is read by the strict rule, once;
// anything else is refused naming the file, the line number and the line,
// and the drive holds nothing new. In message, {file} is the file's name.
void TestCli::strictParamFile_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("input"); // "file", "-" or "/dev/stdin" (both a pipe)
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Pairs>("written");
    const QString notPair = QStringLiteral("not address=value with decimal numbers");
    QTest::newRow("write: empty") << "write" << QByteArray() << "file" << 3
                                  << "{file}: no parameter line (address=value) in it" << Pairs{};
    QTest::newRow("write: junk") << "write" << QByteArray("hello world\n") << "file" << 3
                                 << "{file}, line 1: \"hello world\": " + notPair << Pairs{};
    // A comment line holds an equals sign and digits. A lenient reader would take "# P0-17" for
    // address 0 and write a 1 there, so the row expects that register 3 alone has changed.
    QTest::newRow("write: a comment is no address 0")
        << "write" << QByteArray("# P0-17=1 was too soft\r\n3=7\r\n") << "file" << 0 << "" << Pairs{{3, 7}};
    QTest::newRow("write: beyond the table") << "write" << QByteArray("3=7\r\n500=1\r\n") << "file" << 3
                                             << "{file}, line 2: \"500=1\": address 500 is outside the table (0..169)"
                                             << Pairs{};
    // The first line is correct and the second is not. Nothing may be written, not even the good
    // line: the file is taken whole or not at all.
    QTest::newRow("write: 3=abc") << "write" << QByteArray("1=206\r\n3=abc\r\n") << "file" << 3
                                  << "{file}, line 2: \"3=abc\": " + notPair << Pairs{};
    QTest::newRow("write: 3=1O") << "write" << QByteArray("3=1O\r\n") << "file" << 3
                                 << "{file}, line 1: \"3=1O\": " + notPair << Pairs{};
    // Cut to 16 bits, 70000 would become 70000 - 65536 = 4464, which is within 0..32767. The range
    // has to be checked on the full number.
    QTest::newRow("write: 70000") << "write" << QByteArray("2=70000\r\n") << "file" << 3
                                  << "{file}, line 1: \"2=70000\": value 70000 is outside 0..32767 of address 2"
                                  << Pairs{};
    QTest::newRow("write: outside the row's range") << "write" << QByteArray("5=0\r\n") << "file" << 3
                                                    << "{file}, line 1: \"5=0\": value 0 is outside 1..1000 of address 5"
                                                    << Pairs{};
    // The three bytes are the full-width equals sign in UTF-8. The literal is split in two because
    // the digit 7 would otherwise be read as part of the last hexadecimal escape.
    QTest::newRow("write: full-width =") << "write" << QByteArray("3\xEF\xBC\x9D" "7\r\n") << "file" << 3
                                         << "{file}, line 1: \"3＝7\": " + notPair << Pairs{};
    QTest::newRow("write: UTF-16") << "write" << utf16le("3=7\r\n20=-5\r\n") << "file" << 0 << ""
                                   << Pairs{{3, 7}, {20, -5}};
    QTest::newRow("write: CR-only") << "write" << QByteArray("3=7\r20=-5\r") << "file" << 0 << ""
                                    << Pairs{{3, 7}, {20, -5}};
    QTest::newRow("write: a pipe as /dev/stdin") << "write" << QByteArray("3=7\n") << "/dev/stdin" << 0 << ""
                                                 << Pairs{{3, 7}};
    QTest::newRow("write: - for stdin") << "write" << QByteArray("3=7\n") << "-" << 0 << "" << Pairs{{3, 7}};
    // "1e3" is a number for many parsers, but no decimal integer. Input from a pipe has no file
    // name, so the message says "standard input".
    QTest::newRow("write: junk on stdin") << "write" << QByteArray("3=7\n29=1e3\n") << "-" << 3
                                          << "standard input, line 2: \"29=1e3\": " + notPair << Pairs{};
    QTest::newRow("diff: empty") << "diff" << QByteArray() << "file" << 3
                                 << "{file}: no parameter line (address=value) in it" << Pairs{};
    QTest::newRow("diff: a wave file") << "diff" << QByteArray("Start,2026-12-24 09:05:07\r\nInterval(ms),100\r\n")
                                       << "file" << 3 << "{file}, line 1: \"Start,2026-12-24 09:05:07\": " + notPair
                                       << Pairs{};
    // The drive holds 4464 in register 2, as set in the test. A reader that cut 70000 to 16 bits
    // would find no difference and end with 0.
    QTest::newRow("diff: 70000 is no 4464") << "diff" << QByteArray("2=70000\r\n") << "file" << 3
                                            << "{file}, line 1: \"2=70000\": value 70000 is outside 0..32767 of address 2"
                                            << Pairs{};
}

void TestCli::strictParamFile()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, input);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(Pairs, written);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    sim.setRegister(2, 4464); // what 70000 would be in 16 bits
    const QMap<int, int> before = parameters(sim.drive(1), 170);
    const QString file = path("p.para");
    writeFile(file, bytes);
    // The dash and /dev/stdin both get the bytes through a pipe, which can be read once and not
    // rewound. The tool must manage with a single pass.
    const bool piped = input != QLatin1String("file");
    const Run r = runCli(QStringList{"params", command, piped ? input : file} + driveArgs(sim, "KTB"),
                         piped ? &bytes : nullptr);
    QVERIFY2(r.status == status, r.err.constData());
    if (status == 3) {
        QCOMPARE(QString::fromUtf8(r.err), "axtune-cli: " + QString(message).replace("{file}", file) + '\n');
        QVERIFY2(r.out.isEmpty(), r.out.constData()); // no "written", no "no differences"
    } else {
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    }
    // The expectation is the state before plus the listed pairs, compared over the whole table. A
    // stray write to any other parameter fails too, and a refused file must leave the drive as it
    // was.
    QMap<int, int> expected = before;
    for (const auto &[a, v] : written)
        expected[a] = v;
    QCOMPARE(parameters(sim.drive(1), 170), expected);
    // An empty log is a stronger proof than unchanged values: the file was judged before the first
    // request, even a read, was sent.
    if (command == QLatin1String("write") && status == 3) // refused before the drive was asked anything
        QVERIFY(sim.requests().empty());
}

// A broadcast reaches every drive and none answers: only on purpose, alone,
// with a file of every parameter, and the tool says it cannot verify it.
// Bus: stations 1 and 2. In file, "one" is "3=7", "full" drive 1's backup
// with 3=7 and 60..79 changed, "no monitor" the same without the status
// registers.
void TestCli::broadcast_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("device 0 without --broadcast") << QStringList{"--device", "0"} << "full" << 2
                                                  << "device 0 is the broadcast address";
    // The missing registers are told as ranges. They skip 3, which the file has, and 140..155 and
    // 160, the status registers, which a file may leave out.
    QTest::newRow("a one-line file") << QStringList{"--device", "0", "--broadcast"} << "one" << 3
                                     << "lacks register(s) 0..2, 4..139, 156..159, 161..169 of KTB";
    QTest::newRow("--broadcast to a station") << QStringList{"--device", "1", "--broadcast"} << "full" << 2
                                              << "--broadcast writes to --device 0";
    QTest::newRow("device 0 among others") << QStringList{"--device", "0,1", "--broadcast"} << "full" << 2
                                           << "give it alone";
    QTest::newRow("--save by broadcast") << QStringList{"--device", "0", "--broadcast", "--save"} << "full" << 2
                                         << "--save cannot be confirmed by a broadcast";
    QTest::newRow("a whole file") << QStringList{"--device", "0", "--broadcast"} << "full" << 0
                                  << "cannot be verified";
    // The file lacks 140..155 and 160 and is still complete enough, so the check for missing
    // registers must not ask for them.
    QTest::newRow("without the status registers") << QStringList{"--device", "0", "--broadcast"} << "no monitor" << 0
                                                  << "cannot be verified";
    QTest::newRow("one by one") << QStringList{"--device", "0", "--broadcast", "--each"} << "full" << 0
                                << "cannot be verified";
}

void TestCli::broadcast()
{
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QString, stderrHas);
    drivesim::DriveSim sim(std::vector<int>{1, 2});
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    const QString port = QString::fromStdString(sim.portPath());
    const QString backup = path("drive1.para");
    // The tool makes the backup itself, so the file has the full form that a broadcast demands.
    QCOMPARE(runCli({"params", "read", "-o", backup, "--port", port, "--device", "1", "--model", "KTB"}).status, 0);
    // The set to broadcast: drive 1's values with 3 and the function choices
    // and brake delays (60..79) changed within their ranges.
    QMap<int, int> set = parameters(sim.drive(1), 170);
    set[3] = 7;
    for (int a = 60; a < 80; ++a)
        set[a] = a == 77 ? 0 : set[a] == 1 ? 2 : 1;
    QByteArray full, noMonitor;
    for (const QByteArray &line : readFile(backup).split('\n')) {
        const int a = line.left(line.indexOf('=')).toInt();
        if (line.isEmpty())
            continue;
        // A parameter gets its value from the set, while a status register keeps its line from the
        // backup. The split left the carriage return on that line, so adding the line feed
        // restores its end.
        const QByteArray changed = set.contains(a) ? QByteArray::number(a) + '=' + QByteArray::number(set[a]) + "\r\n"
                                                   : line + '\n';
        full += changed;
        if (set.contains(a))
            noMonitor += changed;
    }
    writeFile(path("full.para"), full);
    writeFile(path("no monitor.para"), noMonitor);
    writeFile(path("one.para"), "3=7\r\n");
    // Taken after the files are made and before the log is cleared, so that in the refused rows
    // both drives can be shown to be untouched and the log to be empty.
    const QMap<int, int> before1 = parameters(sim.drive(1), 170), before2 = parameters(sim.drive(2), 170);
    sim.clearRequests();

    const Run r = runCli(QStringList{"params", "write", path(file + ".para"), "--port", port, "--model", "KTB"} + args);
    QVERIFY2(r.status == status, r.err.constData());
    QVERIFY2(r.err.contains(stderrHas.toUtf8()), r.err.constData());
    if (status != 0) {
        QVERIFY(r.out.isEmpty());
        // Refused means that nothing at all went onto the bus. A broadcast cannot be taken back,
        // so the checks have to come before the first request.
        QVERIFY(sim.requests().empty());
        QCOMPARE(parameters(sim.drive(1), 170), before1);
        QCOMPARE(parameters(sim.drive(2), 170), before2);
        return;
    }
    QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("0\t170\tbroadcast\n"));
    // Both drives hold the set, the values the file kept as they were; the
    // tool read nothing (a broadcast has no drive to read).
    QCOMPARE(parameters(sim.drive(1), 170), set);
    // Drive 2 must equal the set built from drive 1. Both heard the same requests, though neither
    // was named.
    QCOMPARE(parameters(sim.drive(2), 170), set);
    for (const auto &q : sim.requests())
        QVERIFY2(q.station == 0 && q.function != 3, qPrintable(QString::number(q.function)));
}

// A drive database whose table has two records for one address is an error
// naming the address, before any drive is asked: the table would otherwise
// count one register too many and reach the alarm register.
void TestCli::aDuplicatedAddressInTheDatabase()
{
    // The program with a database of its own beside it: linked, or copied
    // where a link cannot be made, into a folder of the working directory.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/program-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString bin = QFileInfo(QStringLiteral(AXTUNE_CLI_PATH)).absolutePath();
    for (const char *name : {"axtune-cli", "libLinkport.so", "libPlotix.so", "LumoDB.db"}) {
        const QString from = bin + u'/' + QLatin1String(name), to = dir.filePath(QLatin1String(name));
        // The database is copied in any case, since it is changed next: through a link the change
        // would reach the database of all the other tests. The program and its libraries are only
        // read, so a link is enough for them.
        const bool shared = qstrcmp(name, "LumoDB.db") != 0
                         && ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
        QVERIFY2(shared || QFile::copy(from, to), name);
    }
    {
        // The block closes the database before the program opens it.
        CDbConnection db(dir.filePath(QStringLiteral("LumoDB.db")));
        QVERIFY(db.Open());
        // Address 3 twice, the second record among the others (the sample's
        // table keys its rows by address, so it is made anew without a key).
        for (const char *sql : {"CREATE TABLE t AS SELECT * FROM ParametersTableKTB",
                                "DROP TABLE ParametersTableKTB",
                                "CREATE TABLE ParametersTableKTB AS SELECT * FROM t WHERE Address <= 3 "
                                "UNION ALL SELECT * FROM t WHERE Address = 3 UNION ALL SELECT * FROM t WHERE Address > 3",
                                "DROP TABLE t"})
            db.Execute(QString::fromLatin1(sql));
    }
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    writeFile(path("p.para"), "3=7\r\n");
    // runProgram and not runCli, because this copy has to run: it takes the database from its own
    // folder.
    const Run r = runProgram(dir.filePath(QStringLiteral("axtune-cli")),
                             QStringList{"params", "write", path("p.para")} + driveArgs(sim, "KTB"));
    QCOMPARE(r.status, 3);
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("axtune-cli: drive database %1, model \"KTB\": %2\n")
                                           .arg(dir.filePath(QStringLiteral("LumoDB.db")),
                                                paramtable::DuplicateAddressText(QStringLiteral("KTB"), 3)));
    // The drive was not asked anything. The table decides how many registers are read and written,
    // so a wrong one must stop the command before the first request.
    QVERIFY(sim.requests().empty());
}

// A drive holding a value its row does not allow: the backup holds what the
// drive said, read says so, and diff refuses that line rather than compare.
void TestCli::aBackupOfAValueOutsideItsRange()
{
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    sim.setRegister(45, 7); // 0..2 by the table
    const QString backup = path("b.para");
    const Run read = runCli(QStringList{"params", "read", "-o", backup} + driveArgs(sim, "KTB"));
    // The odd value is a note on stderr and no failure. The backup was made, and its content is
    // true to the drive.
    QCOMPARE(read.status, 0);
    QCOMPARE(QString::fromUtf8(read.err),
             QStringLiteral("axtune-cli: drive 1 holds value 7 outside 0..2 at 45 (the drive database's ranges): "
                            "params write and diff refuse the file until that is corrected\n"));
    QVERIFY(readFile(backup).contains("\r\n45=7\r\n"));
    const Run diff = runCli(QStringList{"params", "diff", backup} + driveArgs(sim, "KTB"));
    QCOMPARE(diff.status, 3);
    QCOMPARE(QString::fromUtf8(diff.err),
             QStringLiteral("axtune-cli: %1, line 46: \"45=7\": value 7 is outside 0..2 of address 45\n").arg(backup));
}

// params write moves no motor: neither a file's run word nor a drive's own
// value of a running trial move is written back. In message, {file} is the
// file, {port} the simulator's port.
void TestCli::paramsWriteStartsNoMove_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("run"); // what the drive's register 53 holds
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // The drive is at rest here, and the danger comes from the file. The message names the file
    // and no drive.
    QTest::newRow("the file's run word") << QByteArray("3=7\r\n53=2\r\n") << 0 << 3
                                         << "{file}: 53=2 would start the trial move; params write starts no "
                                            "move (give 53=0 or leave it out)";
    // Here the file is harmless. The write would complete the set with the drive's own values, and
    // the 2 read from register 53 would go back as a new run word.
    QTest::newRow("a drive making a trial move") << QByteArray("3=7\r\n") << 2 << 3
                                                 << "drive 1 on {port}: register 53 holds 2, a trial move is "
                                                    "running; nothing written (stop it first: axtune-cli stop)";
    QTest::newRow("the stop word is written") << QByteArray("3=7\r\n53=0\r\n") << 0 << 0 << "";
}

void TestCli::paramsWriteStartsNoMove()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, run);
    QFETCH(int, status);
    QFETCH(QString, message);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    sim.setRegister(53, std::uint16_t(run));
    const QString file = path("p.para");
    writeFile(file, bytes);
    // Both ways of writing have to keep the rule, since each builds its requests in its own way.
    for (const QStringList &extra : {QStringList{}, QStringList{"--each"}}) {
        sim.clearRequests();
        const Run r = runCli(QStringList{"params", "write", file} + extra + driveArgs(sim, "KTB"));
        QVERIFY2(r.status == status, r.err.constData());
        if (status == 0)
            continue;
        QCOMPARE(QString::fromUtf8(r.err),
                 "axtune-cli: "
                     + QString(message).replace("{file}", file).replace("{port}", QString::fromStdString(sim.portPath()))
                     + '\n');
        // Reads are allowed, as the second row can learn of the running move only by asking the
        // drive.
        for (const auto &q : sim.requests())
            QVERIFY2(q.function == 3, "a write was sent");
    }
    QCOMPARE(sim.registerValue(3), status == 0 ? 7 : 0);
    // The register is as it was in each row: a refused write leaves 0 or 2, and the accepted one
    // writes the 0 that was there already.
    QCOMPARE(sim.registerValue(53), run);
}

namespace {

// A simulated drive whose capture is complete as soon as the move starts.
void quickCapture(drivesim::DriveSim &sim)
{
    // A speed of 0 takes the waiting out of a capture, so the tests do not sit through the
    // recording time. The other delays stay as they are.
    drivesim::Timing t = sim.timing();
    t.captureSpeed = 0;
    sim.setTiming(t);
}

} // namespace

void TestCli::severalDrivesOnOneBus()
{
    drivesim::DriveSim sim(std::vector<int>{1, 2, 5});
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    // One drive with an alarm between two without. The station number in front of each line then
    // shows that no answer was given to the wrong drive.
    sim.drive(2).setAlarms(12, 0);
    const QString port = QString::fromStdString(sim.portPath());
    const QStringList bus{"--port", port, "--device", "1,2,5", "--model", "KTB"};

    // One line of result per drive, each drive's own.
    const Run alarms = runCli(QStringList{"alarms"} + bus);
    QCOMPARE(alarms.status, 0);
    QCOMPARE(outLines(alarms), (QStringList{"1\tnone", "2\t" + alarmLine("AL-12"), "5\tnone"}));

    // A backup per drive; after drive 5 changes one value, diff names that
    // drive and value only.
    const Run read = runCli(QStringList{"params", "read", "-o", path("drive{device}.para")} + bus);
    QCOMPARE(read.status, 0);
    QCOMPARE(outLines(read).size(), 3);
    QVERIFY(outLines(read)[2].startsWith("5\t") && outLines(read)[2].endsWith(path("drive5.para")));
    for (int n : {1, 2, 5})
        QVERIFY(QFile::exists(path(QStringLiteral("drive%1.para").arg(n))));
    const Param p = paramTable(QStringLiteral("KTB")).value(20);
    const int before = std::int16_t(sim.drive(5).registerValue(std::uint16_t(p.address)));
    // One up if there is room and one down at the upper limit, so the value changes and stays in
    // its range.
    const int after = before < p.max ? before + 1 : before - 1;
    sim.drive(5).setRegister(std::uint16_t(p.address), std::uint16_t(after));
    // Drive 1's backup is compared with all three. Drives 1 and 2 hold the same values and print
    // nothing, and the status is 1 because one drive differs.
    const Run diff = runCli(QStringList{"params", "diff", path("drive1.para")} + bus);
    QCOMPARE(diff.status, 1);
    QCOMPARE(outLines(diff).size(), 1);
    QVERIFY2(outLines(diff)[0].startsWith(QStringLiteral("5\t%1\t").arg(p.address)), diff.out.constData());
    QVERIFY(outLines(diff)[0].endsWith(QStringLiteral("\t%1\t%2").arg(before).arg(after)));

    const Run noPattern = runCli(QStringList{"params", "read", "-o", path("one.para")} + bus);
    QCOMPARE(noPattern.status, 2);
    QVERIFY(noPattern.err.contains("{device}"));
}

// One row for each command that takes a list of stations. The placeholders are filled in by the
// test, once folder and file are known.
void TestCli::everyStationIsTried_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("alarms") << QStringList{"alarms"};
    QTest::newRow("params read") << QStringList{"params", "read", "-o", "{dir}/b{device}.para"};
    QTest::newRow("params write") << QStringList{"params", "write", "{file}"};
    QTest::newRow("params diff") << QStringList{"params", "diff", "{file}"};
}

// A bus of drives 1, 2 and 5 asked for 1, 3 and 5: drive 3's failure is told
// in its own line, drive 5 is still served, and the exit status is the
// failure's.
void TestCli::everyStationIsTried()
{
    QFETCH(QStringList, command);
    drivesim::DriveSim sim(std::vector<int>{1, 2, 5});
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    // One value every drive of the bus differs in: written, or told by diff.
    const Param p = paramTable(QStringLiteral("KTB")).value(20);
    const int before = std::int16_t(sim.drive(5).registerValue(std::uint16_t(p.address)));
    // The file's value differs from what the drives hold. For diff this gives each reachable drive
    // a line to print, and for write it makes the effect visible in the register.
    const int after = before < p.max ? before + 1 : before - 1;
    writeFile(path("one.para"), QByteArray::number(p.address) + '=' + QByteArray::number(after) + "\r\n");
    for (QString &arg : command)
        arg.replace(QStringLiteral("{dir}"), m_dir.path()).replace(QStringLiteral("{file}"), path("one.para"));
    const QString port = QString::fromStdString(sim.portPath());
    const Run r = runCli(command + QStringList{"--port", port, "--device", "1,3,5", "--model", "KTB"});
    // For diff the differences on drives 1 and 5 alone would give 1. The failure of drive 3 takes
    // precedence.
    QCOMPARE(r.status, 3);
    const QStringList lines = outLines(r);
    QVERIFY2(lines.size() == 2 && lines[0].startsWith("1\t") && lines[1].startsWith("5\t"), r.out.constData());
    const QString failure = QString::fromUtf8(r.err);
    QCOMPARE(failure.count(u'\n'), 1);
    QVERIFY2(failure.startsWith(QStringLiteral("axtune-cli: drive 3 on %1: ").arg(port))
                 && failure.contains("no answer within 200 ms"),
             r.err.constData());
    // A drive that did not answer must not leave a backup behind, not even an empty one that could
    // later be taken for a real one.
    if (command.value(1) == QLatin1String("read"))
        QVERIFY(QFile::exists(path("b5.para")) && !QFile::exists(path("b3.para")));
    if (command.value(1) == QLatin1String("write"))
        QCOMPARE(int(std::int16_t(sim.drive(5).registerValue(std::uint16_t(p.address)))), after);
}

// A port that goes away ends the round: the station that met it says so, the
// ones after it are told as not tried, and none waits for a time-out.
void TestCli::aLostPortEndsTheRound()
{
    drivesim::DriveSim sim(std::vector<int>{1, 2, 5});
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTA_X"));
    drivesim::FaultOptions faults;
    // KTA_X is asked for register 160 once per drive, so the second such read is drive 2's. The
    // port hangs up after answering it, and drive 5 is the first to find it gone.
    faults.named.push_back(*drivesim::parseFault(drivesim::NamedFault::Kind::HangUp, "read@160#2"));
    sim.setFaults(faults);
    const QString port = QString::fromStdString(sim.portPath());
    // Station 7 is not on the bus. Had the tool tried it, the message would be about a missing
    // answer and not about the port.
    const Run r = runCli({"alarms", "--port", port, "--device", "1,2,5,7", "--model", "KTA_X"});
    QCOMPARE(r.status, 3);
    QCOMPARE(outLines(r), (QStringList{"1\tnone", "2\tnone"}));
    const QStringList failures = QString::fromUtf8(r.err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(failures.size(), 2);
    QVERIFY2(failures[0].startsWith(QStringLiteral("axtune-cli: drive 5 on %1: ").arg(port))
                 && failures[0].contains("the port is gone"),
             r.err.constData());
    QCOMPARE(failures[1], QStringLiteral("axtune-cli: drive 7 on %1: not tried, the port is gone").arg(port));
}

void TestCli::failuresNamed_data()
{
    using Kind = drivesim::NamedFault::Kind;
    // Wraps a single fault in the options the column needs. A trigger names the access and the
    // register, with the exception code after an equals sign: "read@40=1" answers the read of 40
    // with exception 1.
    const auto named = [](Kind kind, const char *trigger) {
        drivesim::FaultOptions f;
        f.named.push_back(*drivesim::parseFault(kind, trigger));
        return f;
    };
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<drivesim::FaultOptions>("faults");
    QTest::addColumn<QString>("reason");
    const QStringList read{"params", "read"};
    const QStringList write{"params", "write", "{file}"};
    const QStringList each{"params", "write", "{file}", "--each"};
    QTest::newRow("time-out") << read << named(Kind::LoseReply, "read@40")
                              << "reading registers 40..59: no answer within 200 ms";
    QTest::newRow("exception 1") << read << named(Kind::Exception, "read@40=1")
                                 << "reading registers 40..59: illegal function (exception 1)";
    QTest::newRow("exception 2") << read << named(Kind::Exception, "read@40=2")
                                 << "reading registers 40..59: refused, illegal data address (exception 2)";
    // The hang-up follows the answer to the block at 20, so the failure is told for the next
    // block, 40..59.
    QTest::newRow("port gone") << read << named(Kind::HangUp, "read@20")
                               << "reading registers 40..59: the port is gone (unplugged or hung up)";
    // The trigger is register 34 and the write is a block. The fault hits the block that contains
    // it, 20..39, while with --each in the rows below it hits 34 alone.
    QTest::newRow("block refused") << write << named(Kind::Exception, "write@34=3")
                                   << "registers 0..19 written, 20..39 failed: refused, illegal data value "
                                      "(exception 3), 40..169 not sent";
    QTest::newRow("block, device failure") << write << named(Kind::Exception, "write@34=4")
                                           << "registers 0..19 written, 20..39 failed: device failure (exception 4), "
                                              "40..169 not sent";
    QTest::newRow("one register, device failure")
        << each << named(Kind::Exception, "write@34=4")
        << "registers 1..33 written, 34 failed: device failure (exception 4), 35..169 not sent";
    QTest::newRow("one register refused")
        << each << named(Kind::Exception, "write@34=3")
        << "registers 1..33 written, 34 failed: refused, illegal data value (exception 3), 35..169 not sent";
    drivesim::FaultOptions crc;
    // A share of 1.0 spoils each reply, so repeating the request does not help and the first block
    // already fails.
    crc.badCrcShare = 1.0;
    QTest::newRow("bad CRC") << read << crc << "reading registers 0..19: a reply with a bad CRC";
}

// Each failure is told in one line as the drive or the link gave it: the
// request (for a write, what of the transfer landed) and the cause.
void TestCli::failuresNamed()
{
    QFETCH(QStringList, command);
    QFETCH(drivesim::FaultOptions, faults);
    QFETCH(QString, reason);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    QVERIFY(sim.setModel("KTB"));
    writeFile(path("p.para"), "1=1\r\n");
    for (QString &arg : command)
        arg.replace(QStringLiteral("{file}"), path("p.para"));
    sim.setFaults(faults);
    const QString port = QString::fromStdString(sim.portPath());
    const Run r = runCli(command + driveArgs(sim, "KTB"));
    QCOMPARE(r.status, 3);
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("axtune-cli: drive 1 on %1: %2\n").arg(port, reason));
    // Exception 4 says that the drive tried and failed. Calling this "refused" would send the user
    // to look for a wrong value.
    if (reason.contains("device failure"))
        QVERIFY(!r.err.contains("refused"));
}

void TestCli::commandWordsAreSentOnce_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("reg");
    QTest::newRow("alarm clear") << QStringList{"alarms", "--clear"} << 501;
    QTest::newRow("save") << QStringList{"params", "write", "{file}", "--save"} << 500;
}

// A command word whose reply is lost is not sent again: the drive may have
// carried it out. The command fails, saying so.
void TestCli::commandWordsAreSentOnce()
{
    QFETCH(QStringList, command);
    QFETCH(int, reg);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    writeFile(path("p.para"), "1=1\r\n");
    for (QString &arg : command)
        arg.replace(QStringLiteral("{file}"), path("p.para"));
    drivesim::FaultOptions faults;
    // A lost reply still leaves the request in the log and the drive acting on it. This is the
    // case in which a repeat would carry out the command twice.
    faults.named.push_back(
        *drivesim::parseFault(drivesim::NamedFault::Kind::LoseReply, "write@" + std::to_string(reg)));
    sim.setFaults(faults);
    const Run r = runCli(command + driveArgs(sim, "KTA_X"));
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.contains(QStringLiteral("to register %1: no answer").arg(reg).toUtf8()), r.err.constData());
    // Counted over the whole run, so a repeat at any later point would be found as well.
    int sent = 0;
    for (const auto &q : sim.requests())
        sent += q.function == 6 && q.address == reg;
    QCOMPARE(sent, 1);
}

// A read changes nothing in the drive, so it may be repeated. Two attempts are the limit: one lost
// reply goes unnoticed, and two make the command fail.
void TestCli::aLostReplyIsTriedOnceMore_data()
{
    QTest::addColumn<int>("lostReplies");
    QTest::addColumn<int>("status");
    QTest::newRow("one lost reply: tried again") << 1 << 0;
    QTest::newRow("lost twice: the drive does not answer") << 2 << 3;
}

void TestCli::aLostReplyIsTriedOnceMore()
{
    QFETCH(int, lostReplies);
    QFETCH(int, status);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    drivesim::FaultOptions faults;
    // One fault for each occurrence: nth 1 hits the first read of the block and nth 2 its repeat.
    // With one lost reply the repeat gets through.
    for (int n = 1; n <= lostReplies; ++n) {
        drivesim::NamedFault lose; // the reads of the block at 40
        lose.reg = 40;
        lose.access = drivesim::NamedFault::Access::Read;
        lose.nth = std::uint64_t(n);
        faults.named.push_back(lose);
    }
    sim.setFaults(faults);
    const Run r = runCli(QStringList{"params", "read"} + driveArgs(sim, "KTA_X"));
    QCOMPARE(r.status, status);
    if (status)
        QVERIFY2(r.err.contains("drive 1 on ") && r.err.contains("no answer"), r.err.constData());
    else
        QVERIFY(r.out.contains("\r\n40="));
}

void TestCli::captureToWaveFile()
{
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    quickCapture(sim);
    const QString file = path("move.csv");
    const Run r = runCli(QStringList{"capture", "--ch1", "电机位置", "--ch2", "瞬时转速", "--interval", "200",
                                     "--speed", "800", "-o", file}
                         + driveArgs(sim, "KTA_X"));
    QVERIFY2(r.status == 0, r.err.constData());
    // Two channels give 4096 points each, while a capture of one channel has 8192, as
    // captureWithALostBlock shows.
    QCOMPARE(QString::fromUtf8(r.out).trimmed(), QStringLiteral("1\t4096 points\t%1").arg(file));
    // The set-up as the trial run writes it: two channels, their signal
    // numbers, the interval, the move's speed, then the arm word and the run;
    // after the read-back the stop word, read back.
    QList<int> writes;
    for (const auto &q : sim.requests())
        if (q.function == 6)
            writes << q.address;
    // Register 53 comes twice: the run word after the set-up, and the stop word after the
    // read-back. The order is compared and not just the set, since the drive must be armed before
    // it runs.
    QCOMPARE(writes, (QList<int>{9801, 9802, 9803, 9804, 9805, 9806, 99, 9807, 53, 53}));
    QCOMPARE(sim.registerValue(53), 0);
    // The last request of all is a read of 53: the tool ends only after it has seen that the stop
    // word took effect.
    const auto last = sim.requests().back();
    QVERIFY(last.function == 3 && last.address == 53);
    wavefile::Content c;
    QString error;
    QVERIFY2(wavefile::load(file, c, &error), qPrintable(error));
    QCOMPARE(c.interval, 200);
    QCOMPARE(c.screenPoints, 4096);
    QCOMPARE(int(c.rows.size()), 4096);
    QCOMPARE(c.names[1], QStringLiteral("瞬时转速"));
    // Sample 10 at an interval of 200 lies at 2000. The interval asked for must shape the time
    // column and not just stand in the header.
    QCOMPARE(c.rows[10].time, std::int64_t(2000));
    // The move happened: the position ends well away from where it started,
    // and the speed reached the commanded 800 rpm or near it.
    float top = 0;
    for (const auto &row : c.rows)
        top = std::max(top, row.value[1]);
    // The bounds leave room for a speed that falls short of 800 or overshoots it, but not for a
    // motor that stands still or for a value scaled wrongly.
    QVERIFY2(top > 700 && top < 1000, qPrintable(QString::number(top)));
    QVERIFY(c.rows.back().value[0] > c.rows.front().value[0] + 1000);
}

void TestCli::captureWithALostBlock()
{
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    quickCapture(sim);
    // The read of channel 1's block at 10400 (samples 200..219) never answers.
    drivesim::FaultOptions faults;
    drivesim::NamedFault lose;
    lose.kind = drivesim::NamedFault::Kind::LoseReply;
    // The samples start at register 10000 and take two registers each: (10400 - 10000) / 2 = 200,
    // the first sample of the eleventh block of 20.
    lose.reg = 10400;
    lose.access = drivesim::NamedFault::Access::Read;
    faults.named.push_back(lose);
    sim.setFaults(faults);
    const QString file = path("lost.csv");
    const Run r = runCli(QStringList{"capture", "--ch1", "瞬时转速", "--speed", "500", "-o", file}
                         + driveArgs(sim, "KTA_X"));
    // Status 3 although the file is written: the samples that arrived are kept, and the script
    // still learns that the capture is not complete.
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.contains("1 block(s) the drive did not deliver"), r.err.constData());
    // The samples of the lost block are empty fields, every other at its own time.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QVERIFY(lines.size() > 9 + 8192);
    // Nine header lines come first, so sample 200 is at index 209, and at the default interval of
    // 100 its time is 20000. Two commas in a row mean that the first channel is empty. Samples 199
    // and 220, the neighbours of the gap, must have values.
    QVERIFY2(lines[9 + 200].startsWith("20000,,"), lines[9 + 200].constData());
    QVERIFY(lines[9 + 219].startsWith("21900,,"));
    QVERIFY(!lines[9 + 220].startsWith("22000,,"));
    QVERIFY(!lines[9 + 199].startsWith("19900,,"));
}

void TestCli::captureUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no channel") << QStringList{"-o", "x.csv"} << "at least one of --ch1..--ch4";
    QTest::newRow("unknown signal") << QStringList{"--ch1", "Speed", "-o", "x.csv"} << "--ch1: no signal \"Speed\"";
    QTest::newRow("interval off the grid") << QStringList{"--ch1", "A电流", "--interval", "150", "-o", "x.csv"}
                                           << "multiple of 100";
    QTest::newRow("not a wave file name") << QStringList{"--ch1", "A电流", "-o", "x.txt"} << "txt";
    QTest::newRow("several drives") << QStringList{"--ch1", "A电流", "-o", "x.csv", "--device", "1,2"}
                                    << "one station number";
}

void TestCli::captureUsage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    // The port is no serial line. Status 2 shows that the command line was judged first, since a
    // port that failed would give 3.
    QStringList line{"capture", "--port", "/dev/null"};
    // A row that brings its own --device keeps it. Otherwise the option would be given twice, and
    // the row would test something else.
    if (!args.contains(QStringLiteral("--device")))
        line << "--device" << "1";
    const Run r = runCli(line + args);
    QCOMPARE(r.status, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(reason), r.err.constData());
    // The rows give bare names, so a file would appear in the working directory and not in the
    // test's folder.
    QVERIFY(!QFile::exists(QStringLiteral("x.csv")) && !QFile::exists(QStringLiteral("x.txt")));
}

namespace {

// Writes of value to register reg the drive received.
int writesOf(const drivesim::DriveSim &sim, int reg, int value)
{
    // Counts single writes only. The values are checked for being present before the first is
    // read, and value is turned into 16 bits without a sign as the log holds it.
    int n = 0;
    for (const auto &q : sim.requests())
        n += q.function == 6 && q.address == reg && !q.values.empty() && q.values[0] == std::uint16_t(value);
    return n;
}

// A capture of one channel at speed 500. The tests vary only what follows: extra brings the
// options of the row, and driveArgs the running simulator.
QStringList captureArgs(const drivesim::DriveSim &sim, const QString &file, const QStringList &extra)
{
    return QStringList{"capture", "--ch1", "瞬时转速", "--speed", "500", "-o", file} + extra
           + driveArgs(sim, "KTA_X");
}

} // namespace

// A trial move ends after the turns and pulses in registers 97 and 98. The options replace these
// one by one, and with both at 0 the motor would turn until stopped. The rows check that the tool
// looks at the values that will be in force, wherever each of them comes from.
void TestCli::captureEndsItsMove_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("driveRevs"); // registers 97/98 before the command
    QTest::addColumn<int>("drivePulses");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("runAfter"); // register 53 once the command has ended
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("a move with an end: stopped after the read-back")
        << QStringList{"--revs", "2"} << 0 << 0 << 0 << 0 << "";
    QTest::newRow("the drive's own move with an end") << QStringList{} << 10 << 0 << 0 << 0 << "";
    QTest::newRow("pulses only make an end") << QStringList{"--revs", "0", "--pulses", "5000"} << 0 << 0 << 0
                                             << 0 << "";
    // The drive's own 10 turns would make an end, but the command line replaces them with 0. Its
    // values are what counts.
    QTest::newRow("0 revs and 0 pulses: refused")
        << QStringList{"--revs", "0", "--pulses", "0"} << 10 << 0 << 2 << 0 << "--revs 0 --pulses 0 runs until it is stopped";
    QTest::newRow("the drive's move without end: refused")
        << QStringList{} << 0 << 0 << 2 << 0 << "registers 97/98 hold 0/0";
    // The opposite mix: the drive's 3 turns are replaced by 0, and the pulses, not given, come
    // from the drive as 0. Together they make no end.
    QTest::newRow("revs given, the drive's pulses make no end either")
        << QStringList{"--revs", "0"} << 3 << 0 << 2 << 0 << "hold 0/0";
    QTest::newRow("--keep-running: left turning")
        << QStringList{"--revs", "0", "--pulses", "0", "--keep-running"} << 0 << 0 << 0 << 2
        << "drive 1 left running (--keep-running)";
}

void TestCli::captureEndsItsMove()
{
    QFETCH(QStringList, extra);
    QFETCH(int, driveRevs);
    QFETCH(int, drivePulses);
    QFETCH(int, status);
    QFETCH(int, runAfter);
    QFETCH(QString, stderrHas);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    quickCapture(sim);
    sim.setRegister(97, std::uint16_t(driveRevs));
    sim.setRegister(98, std::uint16_t(drivePulses));
    const QString file = path("move.csv");
    // The rows share folder and name. Without this, the file of an earlier row would pass for one
    // made by a refused capture.
    QFile::remove(file);
    const Run r = runCli(captureArgs(sim, file, extra));
    QVERIFY2(r.status == status, r.err.constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(stderrHas), r.err.constData());
    QCOMPARE(sim.registerValue(53), std::uint16_t(runAfter));
    QCOMPARE(QFile::exists(file), status == 0);
    if (status == 2) { // refused before anything was written
        // Reads are needed, since the tool may have to ask for 97 and 98. A write of any kind
        // would mean that the refusal came too late.
        for (const auto &q : sim.requests())
            QVERIFY(q.function == 3);
        return;
    }
    // The run word is sent exactly once, and the stop word once or, with --keep-running, not at
    // all.
    QCOMPARE(writesOf(sim, 53, 2), 1);
    QCOMPARE(writesOf(sim, 53, 0), runAfter == 0 ? 1 : 0);
    if (runAfter == 2) { // still turning well after the command ended
        QTest::qWait(100);
        // The motor was told to turn at 500. More than 100 in either direction means that it is
        // still being driven and not running out.
        QVERIFY(std::abs(std::int16_t(sim.registerValue(140))) > 100);
    }
}

// One row for each step at which a capture can break: set-up, arm word, run word, waiting,
// read-back and the final stop. The counts of run and stop words show what was tried, and runAfter
// what state the motor is left in.
void TestCli::captureFailureStopsTheMotor_data()
{
    QTest::addColumn<int>("kind"); // drivesim::NamedFault::Kind
    QTest::addColumn<QString>("triggers"); // space-separated
    QTest::addColumn<int>("stallAt"); // the sample count stops there (-1: never)
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<int>("runWords");  // times 53 <- 2 went out
    QTest::addColumn<int>("stopWords"); // times 53 <- 0 went out
    QTest::addColumn<int>("runAfter");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("keepRunning");
    using K = drivesim::NamedFault::Kind;
    // The run word has not gone out yet, and the stop word is sent all the same. The tool thus
    // does not depend on knowing how far it came.
    QTest::newRow("refused CH1 signal")
        << int(K::Exception) << "write@9802=4" << -1
        << QStringList{"capture set-up, CH1 signal: drive 1 on ", "writing 11 to register 9802: ",
                       "device failure (exception 4)", "; motor stopped"}
        << 0 << 1 << 0 << false << false;
    QTest::newRow("refused interval")
        << int(K::Exception) << "write@9806=3" << -1
        << QStringList{"capture set-up, interval: ", "writing 100 to register 9806: ",
                       "illegal data value (exception 3)", "; motor stopped"}
        << 0 << 1 << 0 << false << false;
    QTest::newRow("refused speed") << int(K::Exception) << "write@99=3" << -1
                                   << QStringList{"--speed: ", "writing 500 to register 99: ", "(exception 3)",
                                                  "; motor stopped"}
                                   << 0 << 1 << 0 << false << false;
    QTest::newRow("arm word's reply lost")
        << int(K::LoseReply) << "write@9807" << -1
        << QStringList{"the arm word: ", "writing 165 to register 9807: no answer", "; motor stopped"} << 0 << 1
        << 0 << false << false;
    // The reply to the run word is lost, so the motor may be turning. The word is not repeated,
    // and the stop word follows.
    QTest::newRow("run word's reply lost")
        << int(K::LoseReply) << "write@53#1" << -1
        << QStringList{"the run word: ", "writing 2 to register 53: no answer", "; motor stopped"} << 1 << 1 << 0
        << false << false;
    // No trigger, so no fault is set. The sample count stops at 300 of 8192, and the wait of one
    // second, given by the test, runs out.
    QTest::newRow("the capture stalls")
        << int(K::LoseReply) << "" << 300
        << QStringList{"did not fill its capture memory within 1 s (300 of 8192 samples counted)", "; motor stopped"}
        << 1 << 1 << 0 << false << false;
    // --keep-running applies to a capture that succeeded. After a failure the motor is stopped as
    // without it.
    QTest::newRow("the capture stalls under --keep-running: stopped all the same")
        << int(K::LoseReply) << "" << 300
        << QStringList{"did not fill its capture memory within 1 s", "; motor stopped"} << 1 << 1 << 0 << false << true;
    // The count is held at 0 so that the tool is still waiting when the second read of 9808 ends
    // the link. The stop word can no longer reach the drive: runAfter is 2, and the message has to
    // warn of it.
    QTest::newRow("port gone while waiting")
        << int(K::HangUp) << "read@9808#2" << 0
        << QStringList{"the port went away while waiting for the capture (0 of 8192 samples counted)",
                       "the motor could not be stopped and may still turn"}
        << 1 << 0 << 2 << false << false;
    // A block is 20 samples in 40 registers, so 10400 is the start of the eleventh block. It is
    // answered before the port hangs up, hence 11 blocks read. 8192 samples make 410 blocks, the
    // last one not full.
    QTest::newRow("port gone during the read-back")
        << int(K::HangUp) << "read@10400" << -1
        << QStringList{"the port went away while reading the capture back (11 of 410 blocks read)",
                       "the motor could not be stopped"}
        << 1 << 0 << 2 << false << false;
    // The drive carries out a write whose reply is lost: 53 reads 0 in the
    // end, but the tool cannot know it and says so.
    QTest::newRow("the stop word's reply lost twice")
        << int(K::LoseReply) << "write@53#2 write@53#3" << -1
        << QStringList{"failed.csv saved, but the motor could not be stopped and may still turn: ",
                       "writing 0 to register 53: no answer"}
        << 1 << 2 << 0 << true << false;
}

// Each way a capture fails: exit 3, no file (or a whole one, said so), the
// motor stopped when the link still allows it, and the message names what
// failed.
void TestCli::captureFailureStopsTheMotor()
{
    QFETCH(int, kind);
    QFETCH(QString, triggers);
    QFETCH(int, stallAt);
    QFETCH(QStringList, reasons);
    QFETCH(int, runWords);
    QFETCH(int, stopWords);
    QFETCH(int, runAfter);
    QFETCH(bool, saved);
    QFETCH(bool, keepRunning);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    drivesim::Timing t = sim.timing();
    t.captureSpeed = 0;
    t.captureStallAt = stallAt;
    sim.setTiming(t);
    drivesim::FaultOptions faults;
    // An empty text gives no trigger, as the rows with a stalled capture need it. Several triggers
    // become several faults of the same kind.
    for (const QString &trigger : triggers.split(u' ', Qt::SkipEmptyParts)) {
        const auto fault = drivesim::parseFault(drivesim::NamedFault::Kind(kind), trigger.toStdString());
        // A trigger that cannot be parsed is a mistake in the row. It is caught here, before the
        // value is used.
        QVERIFY(fault);
        faults.named.push_back(*fault);
    }
    sim.setFaults(faults);
    const QString file = path("failed.csv");
    QFile::remove(file);
    // A short limit, so that the rows in which the capture stalls end after a second.
    QStringList extra{"--wait", "1"};
    if (keepRunning)
        extra << "--keep-running";
    const Run r = runCli(captureArgs(sim, file, extra));
    QCOMPARE(r.status, 3);
    QCOMPARE(r.err.count('\n'), 1);
    for (const QString &reason : reasons)
        QVERIFY2(QString::fromUtf8(r.err).contains(reason), r.err.constData());
    QCOMPARE(QFile::exists(file), saved);
    if (!saved)
        QVERIFY2(r.err.contains("failed.csv not written"), r.err.constData());
    QCOMPARE(sim.registerValue(53), std::uint16_t(runAfter));
    QCOMPARE(writesOf(sim, 53, 2), runWords); // never repeated, never after a failed set-up
    QCOMPARE(writesOf(sim, 53, 0), stopWords); // one stop, tried once more after a lost reply
}

// Both phases with a turning motor, and the three signals a terminal or a script is likely to
// send. The rows with --keep-running show that a signal stops the motor whatever that option says.
void TestCli::signalDuringCaptureStopsTheMotor_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("readingBack"); // else while the drive records
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("SIGINT during the read-back") << int(SIGINT) << true << QStringList{};
    QTest::newRow("SIGTERM during the read-back") << int(SIGTERM) << true << QStringList{};
    QTest::newRow("SIGHUP while recording") << int(SIGHUP) << false << QStringList{};
    QTest::newRow("SIGINT while recording a move without end")
        << int(SIGINT) << false << QStringList{"--revs", "0", "--pulses", "0", "--keep-running"};
    QTest::newRow("SIGTERM during the read-back, --keep-running")
        << int(SIGTERM) << true << QStringList{"--keep-running"};
}

// A real signal to the tool while its motor turns: the stop word goes out
// before it exits, it says so, and no file is left behind.
void TestCli::signalDuringCaptureStopsTheMotor()
{
    QFETCH(int, signal);
    QFETCH(bool, readingBack);
    QFETCH(QStringList, extra);
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    if (readingBack) {
        quickCapture(sim);
        drivesim::FaultOptions slow; // 410 blocks take a few seconds
        slow.extraDelayMs = 5;
        sim.setFaults(slow);
    } else {
        drivesim::Timing t = sim.timing();
        t.captureSpeed = 1; // 8192 samples of 9.9 ms: over a minute
        sim.setTiming(t);
        extra << "--interval" << "9900";
    }
    const QString file = path("cut.csv");
    // Started directly, since runCli would return only after the end and the signal has to arrive
    // in between.
    QProcess p;
    p.start(QStringLiteral(AXTUNE_CLI_PATH), captureArgs(sim, file, extra));
    QVERIFY(p.waitForStarted());
    // Reads from 10000 up fetch samples, so the first one marks the read-back. 9808 is read while
    // waiting for the samples, and the set-up before it only writes to registers below. A signal
    // sent earlier could arrive before the motor turns.
    const int marker = readingBack ? 10000 : 9808;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The log is kept in a local, so that begin and end belong to the same list while the
            // simulator goes on adding requests.
            const auto log = sim.requests();
            return std::any_of(log.begin(), log.end(),
                               [&](const auto &q) { return q.function == 3 && q.address >= marker; });
        },
        20000));
    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    QVERIFY(p.waitForFinished(20000));
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // The usual form for a shell: 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP. The exit is
    // a normal one, because the tool catches the signal and ends by itself after the stop.
    QCOMPARE(p.exitCode(), 128 + signal);
    QVERIFY2(err.contains("interrupted (SIG") && err.contains("): motor stopped; "), err.constData());
    QCOMPARE(err.count('\n'), 1);
    QCOMPARE(sim.registerValue(53), 0);
    QCOMPARE(writesOf(sim, 53, 0), 1);
    // Neither the file nor a half-written one beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({"cut.csv*"}, QDir::Files | QDir::Hidden), QStringList());
}

// Only a command with a motor turning holds the signals back.
void TestCli::signalOutsideAMoveKeepsItsDefault()
{
    drivesim::DriveSim sim(1);
    QVERIFY(sim.start());
    drivesim::FaultOptions slow; // a read of the parameters takes seconds
    slow.extraDelayMs = 150;
    sim.setFaults(slow);
    QProcess p;
    p.start(QStringLiteral(AXTUNE_CLI_PATH), QStringList{"params", "read"} + driveArgs(sim, "KTA_X"));
    QVERIFY(p.waitForStarted());
    // Waits for the first request, so that the signal meets the tool in the middle of its work and
    // not while it is still starting.
    QVERIFY(QTest::qWaitFor([&] { return sim.requestCount() > 0; }, 20000));
    QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
    QVERIFY(p.waitForFinished(20000));
    // QProcess reports death by a signal this way. The tool left the signal's default in place: no
    // stop word is due, and the user gets an immediate end.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QVERIFY(p.readAllStandardError().isEmpty());
}

// stop is called without a model, as it uses no table. In rows without triggers the kind has no
// effect.
void TestCli::stop_data()
{
    QTest::addColumn<QString>("devices");
    QTest::addColumn<int>("kind"); // drivesim::NamedFault::Kind of the faults on the stop word
    QTest::addColumn<QString>("triggers");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("stopWords"); // 53 <- 0 sent to drive 1
    QTest::addColumn<QString>("stderrHas");
    using K = drivesim::NamedFault::Kind;
    QTest::newRow("one drive") << "1" << int(K::LoseReply) << "" << 0 << QStringList{"1\tstopped"} << 1 << "";
    QTest::newRow("two drives") << "1,5" << int(K::LoseReply) << "" << 0
                                << QStringList{"1\tstopped", "5\tstopped"} << 1 << "";
    // Station 3 does not exist. An emergency stop has to reach the remaining drives, so the
    // failure is told and station 5 still gets its stop word.
    QTest::newRow("a drive missing: the others still stopped")
        << "1,3,5" << int(K::LoseReply) << "" << 3 << QStringList{"1\tstopped", "5\tstopped"} << 1
        << "drive 3 on ";
    // Unlike the run word, the stop word may be repeated: sent twice, it does no more than sent
    // once. Hence two writes and a good end.
    QTest::newRow("a lost reply: tried once more")
        << "1" << int(K::LoseReply) << "write@53#1" << 0 << QStringList{"1\tstopped"} << 2 << "";
    QTest::newRow("lost twice: told, not tried a third time")
        << "1" << int(K::LoseReply) << "write@53#1 write@53#2" << 3 << QStringList{} << 2
        << "writing 0 to register 53: no answer";
    // An exception is an answer, so the word did arrive. A repeat is for lost replies only.
    QTest::newRow("refused: not repeated") << "1" << int(K::Exception) << "write@53=4" << 3 << QStringList{} << 1
                                           << "writing 0 to register 53: device failure (exception 4)";
}

void TestCli::stop()
{
    QFETCH(QString, devices);
    QFETCH(int, kind);
    QFETCH(QString, triggers);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QFETCH(int, stopWords);
    QFETCH(QString, stderrHas);
    drivesim::DriveSim sim(std::vector<int>{1, 2, 5});
    QVERIFY(sim.start());
    for (int n : {1, 2, 5})
        sim.drive(n).setRegister(53, 2);
    drivesim::FaultOptions faults;
    for (const QString &trigger : triggers.split(u' ', Qt::SkipEmptyParts))
        faults.named.push_back(*drivesim::parseFault(drivesim::NamedFault::Kind(kind), trigger.toStdString()));
    sim.setFaults(faults);
    const Run r = runCli({"stop", "--port", QString::fromStdString(sim.portPath()), "--device", devices});
    QCOMPARE(r.status, status);
    QCOMPARE(outLines(r), lines);
    QVERIFY2(QString::fromUtf8(r.err).contains(stderrHas), r.err.constData());
    for (const QString &line : lines) {
        const int n = line.section(u'\t', 0, 0).toInt();
        // "stopped" is believed only if the register is 0 and the tool has read it back from this
        // very station, since the answer to a write says merely that it was received.
        QCOMPARE(sim.drive(n).registerValue(53), 0);
        bool readBack = false;
        for (const auto &q : sim.drive(n).requests())
            readBack = readBack || (q.function == 3 && q.address == 53 && q.station == n);
        QVERIFY(readBack);
    }
    int sent = 0;
    for (const auto &q : sim.drive(1).requests())
        sent += q.station == 1 && q.function == 6 && q.address == 53;
    QCOMPARE(sent, stopWords);
    QCOMPARE(sim.drive(2).registerValue(53), 2); // a drive not named is not touched
    QVERIFY(sim.drive(2).requests().empty());
}

void TestCli::namesInAGbkLocale_data()
{
    QTest::addColumn<QByteArray>("ch1"); // printf(1) text: octal escapes are GBK bytes
    QTest::addColumn<int>("status");    // 3: the name was taken and the port failed
    QTest::addColumn<QByteArray>("err"); // in stderr, as GBK bytes
    // Octal escapes keep the argument in ASCII until the shell's printf turns them into bytes. The
    // test's own locale would otherwise re-encode the name on its way to the child.
    QTest::newRow("a GBK name") << QByteArray("\\265\\347\\273\\372\\316\\273\\326\\303") << 3 << QByteArray("/dev/null/none");
    QTest::newRow("an English name") << QByteArray("motor-position") << 3 << QByteArray("/dev/null/none");
    QTest::newRow("a GBK name it lacks") << QByteArray("\\265\\347\\273\\372X") << 2
                                         << QByteArray("no signal \"\xb5\xe7\xbb\xfaX\"; the signals are "
                                                       "\xb5\xe7\xbb\xfa\xce\xbb\xd6\xc3 ");
}

// In a zh_CN.GBK shell the arguments come and the messages go as GBK: the
// locale is made for the test with localedef in a folder of its own.
void TestCli::namesInAGbkLocale()
{
    QFETCH(QByteArray, ch1);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    // Static, so the locale is built for the first row and the other rows find it by the check
    // below. It takes far longer than the test itself.
    static QTemporaryDir locales;
    const QString ctype = locales.filePath(QStringLiteral("zh_CN.GBK/LC_CTYPE"));
    if (!QFileInfo::exists(ctype)) {
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty())
            QSKIP("no localedef: a GBK locale cannot be made here");
        QProcess def;
        def.start(localedef, {"-i", "zh_CN", "-f", "GBK", locales.filePath(QStringLiteral("zh_CN.GBK"))});
        def.waitForFinished(120000); // warnings give a status of 1 with the locale made
        if (!QFileInfo::exists(ctype))
            QSKIP(qPrintable(QStringLiteral("localedef made no zh_CN.GBK locale: ") +
                             QString::fromLocal8Bit(def.readAllStandardError())));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child only: the C library looks for the locale in this folder, and the test
    // process keeps its own.
    env.insert(QStringLiteral("LOCPATH"), locales.path());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.GBK"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_dir.path());
    // The shell gets the program as $0 and the escaped name as $1. exec replaces the shell by the
    // tool, so the exit code is the tool's. /dev/null is no folder, so the port below it cannot
    // exist, and a name that was accepted ends with status 3 at the port.
    p.start(QStringLiteral("/bin/sh"),
            {"-c", "exec \"$0\" capture --port /dev/null/none --device 1 --ch1 \"$(printf \"$1\")\" -o none.csv",
             QStringLiteral(AXTUNE_CLI_PATH), QString::fromLatin1(ch1)});
    QVERIFY(p.waitForFinished(60000));
    const QByteArray e = p.readAllStandardError();
    QCOMPARE(p.exitCode(), status);
    // Compared as raw bytes and not decoded, because the encoding of the message is what is
    // tested.
    QVERIFY2(e.contains(err), e.constData());
}

// Makes a main with a QCoreApplication, whose event loop the waits for processes and conditions
// use. No display is needed: QImage reads and compares the pictures without one.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli_commands.moc"
