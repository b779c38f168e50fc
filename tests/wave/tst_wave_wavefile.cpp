// The wave file as plain data: its exact bytes against a reference file, GBK
// on disk, GBK and UTF-8 on reading, missing samples, the refusals, the same
// file read a line at a time, and the channel signal list whose names the
// file carries.
#include "../params/FileSizeLimit.h"
#include "wave/ChannelSignals.h"
#include "wave/WaveFile.h"
#include "wave/WaveStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

using wavefile::Content;
using wavefile::Row;

namespace {

// A file that cannot be opened reads as empty, so a missing reference file shows up as a failed
// byte comparison, not as a skipped check.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// NaN compares unequal even to itself, so an expected kMissing has to go through sameValue; a
// plain QCOMPARE or == would not express it.
constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

// A value as read: the same number, or missing (NaN) on both sides.
bool sameValue(float a, float b) { return std::isnan(a) ? std::isnan(b) : a == b; }

// WAVE_TEST_DATA has to be defined by the build as a string literal, because it is joined to the
// file name at compile time.
QString golden() { return QStringLiteral(WAVE_TEST_DATA "/golden.csv"); }

// What tests/wave/data/golden.csv holds.
Content goldenContent()
{
    // realPoints is left unset here. format takes the RealPoints line from the number of rows,
    // which is why a round trip gives 3.
    Content c;
    c.savedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    c.interval = 150;
    c.screenPoints = 1000;
    c.names = {QStringLiteral("电机位置"), QStringLiteral("<==不选==>"), QStringLiteral("A电流"),
               QStringLiteral("瞬时转速")};
    // The values reach the limits of six decimals: -0.000001 is the smallest step the text can
    // show, and 1234567 is still exact in a float.
    c.rows = {Row{0, {-7.0f, 0.0f, 0.1f, 1234567.0f}}, Row{150, {0.5f, 0.0f, -0.000001f, -3.0f}},
              Row{300, {1.5f, 0.0f, -2.25f, 0.0f}}};
    return c;
}

// A file of nine header lines in UTF-8 followed by the given data lines.
QByteArray fileWith(const QByteArray &interval, const QByteArray &points,
                    const QList<QByteArray> &dataLines, const char *eol = "\r\n")
{
    // RealPoints stays 2 whatever dataLines holds, so callers passing another number of lines get
    // a header that disagrees with the data. Reading is expected to go by the lines themselves.
    QByteArray f;
    const QList<QByteArray> header = {"Time,2026-1-2 3:4:5",      "Interval(ms)," + interval,
                                      "FullScreanPoints," + points, "RealPoints,2",
                                      "TypeCHN1,电机位置",         "TypeCHN2,速度指令",
                                      "TypeCHN3,C电流",            "TypeCHN4,当前转矩",
                                      "Time(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4"};
    // The last line gets its line end too. A test that wants a file without one has to cut it off
    // afterwards.
    for (const QByteArray &l : header + dataLines)
        f += l + eol;
    return f;
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot named x_data first to
// fill the table for x. The two names must stay in step, or the test runs without its rows. No
// slot depends on what another left behind; files go into a temporary directory of their own.
class TestWaveFile : public QObject {
    Q_OBJECT
private slots:
    void formatMatchesReferenceFile();
    void channelsNotWrittenAndMissingSamples();
    void saveAndLoadRoundTripInGbk();
    void readsUtf8AndGbkAlike_data();
    void readsUtf8AndGbkAlike();
    void dataLines_data();
    void dataLines();
    void refused_data();
    void refused();
    void streamReadsAsParse_data();
    void streamReadsAsParse();
    void streamReadsOnlyWhatItNeeds();
    void streamTellsAFailedRead();
    void saveFailsWithoutTouchingAnything();
    void fullDiskKeepsThePreviousFile();
    void pathProblem_data();
    void pathProblem();
    void pointIndex_data();
    void pointIndex();
    void plotRules_data();
    void plotRules();
    void signalCodes_data();
    void signalCodes();
    void sortedSignalNames();
};

void TestWaveFile::formatMatchesReferenceFile()
{
    // The comparison covers the whole file, so a change in header spelling, number format,
    // encoding or line ends fails here first. The checks below narrow down where.
    const QByteArray bytes = wavefile::format(goldenContent());
    QCOMPARE(bytes, readAll(golden()));

    // n + 9 lines, each data line with five commas before its CR LF.
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 3 + 9 + 1); // the last piece follows the final line end
    QVERIFY(lines.last().isEmpty());
    // Indexes 0 to 8 are the header, so 9 to 11 are the three data lines. Splitting at LF leaves
    // the CR on each piece, hence the ",\r" ending.
    for (int i = 9; i < 12; ++i) {
        QCOMPARE(lines[i].count(','), 5);
        QVERIFY(lines[i].endsWith(",\r"));
    }
    QCOMPARE(lines[11], QByteArray("300,1.500000,0.000000,-2.250000,0.000000,\r"));
}

void TestWaveFile::channelsNotWrittenAndMissingSamples()
{
    Content c = goldenContent();
    // Channel 2 is switched off although its row holds 2.0, and channel 3 is on but holds NaN.
    // Both come out as an empty field that keeps its comma, so channel 4 stays in its column:
    // "0,1.000000,,,4.000000,".
    c.written = {true, false, true, true};
    c.rows = {Row{0, {1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 4.0f}}};
    const QList<QByteArray> lines = wavefile::format(c).split('\n');
    // The row list was cut to one, and the count in the header follows it.
    QCOMPARE(lines[3], QByteArray("RealPoints,1\r"));
    QCOMPARE(lines[9], QByteArray("0,1.000000,,,4.000000,\r"));
    // Read back, both empty fields are missing samples, not 0.
    Content back;
    // The null error pointer is deliberate: parse has to work for a caller that does not want the
    // message.
    QVERIFY(wavefile::parse(wavefile::format(c), back, nullptr));
    QCOMPARE(back.rows.size(), size_t(1));
    QCOMPARE(back.rows[0].value[0], 1.0f);
    QVERIFY(std::isnan(back.rows[0].value[1]));
    QVERIFY(std::isnan(back.rows[0].value[2]));
    QCOMPARE(back.rows[0].value[3], 4.0f);
}

void TestWaveFile::saveAndLoadRoundTripInGbk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QFile old(path);
    // A file of that name exists beforehand, so the byte comparison after the save also shows that
    // the old content is replaced and not appended to.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older file, longer than the new one ......................................"
              "...............................................................................");
    old.close();

    QString error;
    QVERIFY2(wavefile::save(path, goldenContent(), &error), qPrintable(error));
    const QByteArray bytes = readAll(path);
    QCOMPARE(bytes, readAll(golden()));
    // 电机位置 and 瞬时转速 in GBK, two bytes a character.
    QVERIFY(bytes.contains("TypeCHN1,\xB5\xE7\xBB\xFA\xCE\xBB\xD6\xC3\r\n"));
    // The expected bytes are spelled in hex because the source text is UTF-8; a plain literal
    // would put UTF-8 bytes here and not the GBK ones on disk.
    QVERIFY(bytes.contains("TypeCHN4,\xCB\xB2\xCA\xB1\xD7\xAA\xCB\xD9\r\n"));

    Content back;
    QVERIFY2(wavefile::load(path, back, &error), qPrintable(error));
    const Content want = goldenContent();
    QCOMPARE(back.names, want.names);
    QCOMPARE(back.interval, 150);
    QCOMPARE(back.screenPoints, 1000);
    QCOMPARE(back.realPoints, 3);
    QCOMPARE(back.rows.size(), want.rows.size());
    // Times must match exactly, while samples get a tolerance of 1e-6, since they went through
    // text with six decimals.
    for (size_t i = 0; i < want.rows.size(); ++i) {
        QCOMPARE(back.rows[i].time, want.rows[i].time);
        for (int ch = 0; ch < 4; ++ch)
            QVERIFY(std::fabs(back.rows[i].value[ch] - want.rows[i].value[ch]) <= 1e-6f);
    }
}

void TestWaveFile::readsUtf8AndGbkAlike_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // These are the reference file's GBK bytes, whatever the variable is called; the UTF-8 version
    // is built below.
    const QByteArray utf8 = readAll(golden());
    QTest::newRow("GBK") << utf8;
    QByteArray converted;
    {
        // The same file as a UTF-8 editor would save it, LF line ends, BOM.
        QByteArray gbkText = readAll(golden());
        // The channel names come from parsing the GBK bytes, so the UTF-8 text is given the same
        // characters. The QVERIFY ends this data function on failure, before the second row is
        // added.
        Content c;
        QVERIFY(wavefile::parse(gbkText, c, nullptr));
        QString text = QStringLiteral("\uFEFFTime,x\nInterval(ms),150\nFullScreanPoints,1000\n"
                                      "RealPoints,3\n");
        for (int ch = 0; ch < 4; ++ch)
            text += QStringLiteral("TypeCHN%1,%2\n").arg(ch + 1).arg(c.names[ch]);
        // These data lines have no trailing comma and use short forms such as -7 and -1e-6, which
        // must read the same as the fixed six decimals of the GBK file.
        text += QStringLiteral("t\n0,-7,0,0.1,1234567\n150,0.5,0,-1e-6,-3\n300,1.5,0,-2.25,0\n");
        converted = text.toUtf8();
    }
    QTest::newRow("UTF-8, LF") << converted;
}

void TestWaveFile::readsUtf8AndGbkAlike()
{
    QFETCH(QByteArray, bytes);
    Content c;
    QString error;
    QVERIFY2(wavefile::parse(bytes, c, &error), qPrintable(error));
    QCOMPARE(c.names, goldenContent().names);
    QCOMPARE(c.interval, 150);
    QCOMPARE(c.rows.size(), size_t(3));
    QCOMPARE(c.rows[2].time, 300);
    QCOMPARE(c.rows[2].value[2], -2.25f);
    QCOMPARE(c.rows[0].value[3], 1234567.0f);
}

void TestWaveFile::dataLines_data()
{
    QTest::addColumn<QByteArray>("line");
    // The column type has to match the streamed values exactly, which is why the times below are
    // written with LL.
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QList<float>>("values");
    const float fmax = std::numeric_limits<float>::max();
    QTest::newRow("as written") << QByteArray("300,1.5,0,-2.25,0,") << 300LL
                                << QList<float>{1.5f, 0, -2.25f, 0};
    // Blanks around a number and a leading plus are skipped, .5 needs no leading zero, and -.25e1
    // is -2.5. Text with no number in it, such as abc, reads as 0 and not as missing.
    QTest::newRow("blanks, signs, exponents")
        << QByteArray("  +45 , 1e3,.5,-.25e1,abc") << 45LL << QList<float>{1000, 0.5f, -2.5f, 0};
    // A field that is not there counts the same as an empty one.
    QTest::newRow("time only: every sample missing")
        << QByteArray("300") << 300LL << QList<float>{kMissing, kMissing, kMissing, kMissing};
    QTest::newRow("line ends after channel 2")
        << QByteArray("300,1,2") << 300LL << QList<float>{1, 2, kMissing, kMissing};
    // The time is cut to a whole number, 7.9 to 7, and the fields after channel 4 are ignored.
    QTest::newRow("more than five fields")
        << QByteArray("7.9,1,2,3,4,5,6") << 7LL << QList<float>{1, 2, 3, 4};
    // Hexadecimal is not understood: 0x10 gives the 0 before the x. A time that is no number
    // becomes 0 and the line is still kept.
    QTest::newRow("no numbers: nan and inf missing, text 0")
        << QByteArray("x,inf,nan,0x10,-") << 0LL << QList<float>{kMissing, kMissing, 0, 0};
    QTest::newRow("a capture's lost samples: empty fields")
        << QByteArray("20000,,3.000000,,0.000000,") << 20000LL << QList<float>{kMissing, 3, kMissing, 0};
    QTest::newRow("blank fields") << QByteArray("5, ,\t,  ,7") << 5LL
                                  << QList<float>{kMissing, kMissing, kMissing, 7};
    QTest::newRow("nan, inf, -inf in any case")
        << QByteArray("1,NaN, -INF ,+Inf,infinity") << 1LL
        << QList<float>{kMissing, kMissing, kMissing, kMissing};
    // Numbers too large are clamped and not treated as missing: the time to the largest 32-bit
    // int, 1e40 and -1e400 to plus and minus the largest float. 1e-400 is too small and becomes 0,
    // and 3.5xyz keeps the number it starts with. The words inf and nan, by contrast, mean
    // missing.
    QTest::newRow("beyond float and int")
        << QByteArray("99999999999,1e40,-1e400,1e-400,3.5xyz") << 2147483647LL
        << QList<float>{fmax, -fmax, 0, 3.5f};
    // The lower clamp is the smallest 32-bit int. A negative time is not refused on reading;
    // dropping such lines is left to applyPlotRules.
    QTest::newRow("negative time, samples missing")
        << QByteArray("-99999999999,,,,") << -2147483648LL
        << QList<float>{kMissing, kMissing, kMissing, kMissing};
}

void TestWaveFile::dataLines()
{
    QFETCH(QByteArray, line);
    QFETCH(qint64, time);
    QFETCH(QList<float>, values);
    // The line end applies to header and data alike. With CR LF, a CR left on the last field must
    // not turn it into text or a value.
    for (const char *eol : {"\r\n", "\n"}) {
        Content c;
        QString error;
        QVERIFY2(wavefile::parse(fileWith("150", "1000", {line, "", "1,2"}, eol), c, &error),
                 qPrintable(error));
        QCOMPARE(c.rows.size(), size_t(2)); // the empty line counts for nothing
        QCOMPARE(c.rows[0].time, time);
        for (int ch = 0; ch < 4; ++ch)
            QVERIFY2(sameValue(c.rows[0].value[ch], values[ch]),
                     qPrintable(QStringLiteral("channel %1: %2").arg(ch + 1).arg(c.rows[0].value[ch])));
        // The line after the odd one still reads correctly, so neither the tested line nor the
        // empty one shifts what follows.
        QCOMPARE(c.rows[1].value[0], 2.0f);
    }
}

void TestWaveFile::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray whole = fileWith("150", "1000", {"0,1,2,3,4,"});
    const QString shortFile = QStringLiteral("波形文件不完整");
    QTest::newRow("interval 0") << fileWith("0", "1000", {"0,1,2,3,4,"})
                                << QStringLiteral("采样间隔为0");
    // The text "ms" reads as the number 0, so it gets the same message as a written 0.
    QTest::newRow("interval no number") << fileWith("ms", "1000", {}) << QStringLiteral("采样间隔为0");
    QTest::newRow("empty file") << QByteArray() << shortFile;
    // Cutting at the ninth header line leaves eight whole lines. One missing header line is enough
    // to refuse the file.
    QTest::newRow("ends after the names") << whole.left(whole.indexOf("Time(ms)")) << shortFile;
    QTest::newRow("ends in line 5") << whole.left(whole.indexOf("TypeCHN1")) << shortFile;
    // 65536 is one more than 16 bits can hold without a sign.
    QTest::newRow("points beyond 16 bits") << fileWith("150", "65536", {}) << QStringLiteral("超出范围");
    QTest::newRow("negative points") << fileWith("150", "-1", {}) << QStringLiteral("超出范围");
}

void TestWaveFile::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // The target starts out filled, so a parse that wrote into it before refusing would show. The
    // row count is the telling check: the refused files have at most one data line, while this
    // content has three.
    Content c = goldenContent();
    QString error;
    QVERIFY(!wavefile::parse(bytes, c, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // What the caller had stays as it was.
    QCOMPARE(c.interval, 150);
    QCOMPARE(c.rows.size(), size_t(3));
}

namespace {

// bytes handed over piece bytes at a time; *served counts what was taken.
wavefile::ByteSource pieces(const QByteArray &bytes, qint64 piece, qint64 *served)
{
    // The lambda holds its own copy of the bytes but only a pointer to the counter, so served must
    // outlive the stream. The counter is also the read position, so a new stream needs it back at
    // 0.
    return [bytes, piece, served](char *dst, qint64 room) -> qint64 {
        // At the end of the bytes the smallest of the three is 0, and a return of 0 is how the
        // stream learns that the data is over. Failures are returned as a negative errno instead.
        const qint64 n = std::min({piece, room, qint64(bytes.size()) - *served});
        std::memcpy(dst, bytes.constData() + *served, size_t(n));
        *served += n;
        return n;
    };
}

} // namespace

void TestWaveFile::streamReadsAsParse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("GBK, CR LF") << readAll(golden());
    // chopped(1) takes off exactly the final LF. With CR LF line ends it would leave a stray CR.
    QTest::newRow("UTF-8, LF, no last line end, gaps, blank lines")
        << fileWith("150", "1000", {"0,1,,3,4,", "", "150,nan,2", "300,,,,"}, "\n").chopped(1);
    QTest::newRow("header only") << fileWith("150", "1000", {});
    QTest::newRow("ends in line 5: refused") << fileWith("150", "1000", {}).left(80);
    QTest::newRow("interval 0: refused") << fileWith("0", "1000", {"0,1,2,3,4,"});
}

// A file read a line at a time, in pieces of any size, reads as the whole
// file does: header, refusals and rows, missing samples included.
void TestWaveFile::streamReadsAsParse()
{
    QFETCH(QByteArray, bytes);
    Content whole;
    QString wholeError;
    // parse sets the standard: the stream must accept or refuse the same bytes, with the same
    // message.
    const bool taken = wavefile::parse(bytes, whole, &wholeError);
    // One byte at a time splits every line end and every multi-byte character across reads, 7
    // splits them at shifting places, and 1 MiB hands over the whole file at once.
    for (const qint64 piece : {qint64(1), qint64(7), qint64(1) << 20}) {
        qint64 served = 0;
        wavefile::WaveStream stream(pieces(bytes, piece, &served));
        Content header;
        QString error;
        QCOMPARE(stream.readHeader(header, &error), taken);
        QCOMPARE(error, wholeError);
        // After a refused header there are no rows to compare.
        if (!taken)
            continue;
        QCOMPARE(header.names, whole.names);
        QCOMPARE(header.interval, whole.interval);
        QCOMPARE(header.screenPoints, whole.screenPoints);
        QCOMPARE(int(stream.headerLines().size()), wavefile::kHeaderLines);
        // The header lines are kept as the raw bytes of the file, not as decoded text.
        QVERIFY(bytes.startsWith(stream.headerLines().front()));
        std::vector<Row> rows;
        for (Row row; stream.nextRow(row);)
            rows.push_back(row);
        QCOMPARE(rows.size(), whole.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].time, whole.rows[i].time);
            for (int ch = 0; ch < 4; ++ch)
                QVERIFY(sameValue(rows[i].value[ch], whole.rows[i].value[ch]));
        }
        // nextRow returns false both at the end and on a failed read, and readError tells them
        // apart: 0 means the file simply ended. The served count then confirms that nothing was
        // left unread.
        QCOMPARE(stream.readError(), 0);
        QCOMPARE(served, qint64(bytes.size()));
    }
}

// The header and three lines of a 4 MB file take one piece of it, not the
// file.
void TestWaveFile::streamReadsOnlyWhatItNeeds()
{
    QList<QByteArray> lines;
    for (int i = 0; i < 100000; ++i)
        lines << QByteArray::number(i * 150) + ",1.000000,2.000000,3.000000,4.000000,";
    const QByteArray bytes = fileWith("150", "1000", lines);
    // Guards the premise: the limit at the end means little unless the file is far larger than one
    // read.
    QVERIFY(bytes.size() > 4000000);
    qint64 served = 0;
    // A piece of 1 << 30 bytes never limits the source, so served shows how much the stream itself
    // asked for.
    wavefile::WaveStream stream(pieces(bytes, 1 << 30, &served));
    Content header;
    QVERIFY(stream.readHeader(header, nullptr));
    QByteArrayView line;
    for (int i = 0; i < 3; ++i)
        QVERIFY(stream.nextLine(line));
    // After the header, nextLine starts at the first data line, so the third call gives i = 2,
    // time 300. The line comes with its CR LF still on it.
    QCOMPARE(line, QByteArrayView("300,1.000000,2.000000,3.000000,4.000000,\r\n"));
    QVERIFY2(served <= 128 * 1024, qPrintable(QString::number(served)));
}

// A read that fails ends the lines with its errno; the line it cut off is
// not handed out as if it were whole.
void TestWaveFile::streamTellsAFailedRead()
{
    const QByteArray bytes = fileWith("150", "1000", {"0,1,2,3,4,", "150,5,6,7,8,"});
    // The source delivers up to and including "150" of the second data line and then fails. Those
    // three characters alone would read as a valid line, time 150 with four missing samples, which
    // is why the stream must hold back an unfinished line when the read failed.
    const qsizetype cut = bytes.indexOf("150,5");
    qint64 served = 0;
    wavefile::WaveStream stream([&](char *dst, qint64 room) -> qint64 {
        if (served >= cut + 3)
            return -EIO;
        const qint64 n = std::min(room, qint64(cut + 3) - served);
        std::memcpy(dst, bytes.constData() + served, size_t(n));
        served += n;
        return n;
    });
    Content header;
    QVERIFY(stream.readHeader(header, nullptr));
    Row row;
    // Lines that were complete before the failure are still handed out.
    QVERIFY(stream.nextRow(row));
    QCOMPARE(row.value[3], 4.0f);
    QVERIFY(!stream.nextRow(row));
    // The source returned -EIO; readError gives the positive errno.
    QCOMPARE(stream.readError(), EIO);

    // Failing within the header refuses it, saying so.
    wavefile::WaveStream broken([](char *, qint64) -> qint64 { return -EIO; });
    QString error;
    QVERIFY(!broken.readHeader(header, &error));
    QVERIFY2(error.contains(QStringLiteral("读取出错")), qPrintable(error));
}

void TestWaveFile::saveFailsWithoutTouchingAnything()
{
    QTemporaryDir dir;
    // The folder "missing" is not created, so the save has nowhere to write. The directory must be
    // empty afterwards: neither the folder nor a temporary file may appear.
    const QString path = dir.filePath(QStringLiteral("missing/run.csv"));
    QString error;
    QVERIFY(!wavefile::save(path, goldenContent(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

    Content c;
    QVERIFY(!wavefile::load(path, c, &error));
    // The message names the path, so the user can tell which file could not be read.
    QVERIFY2(error.contains(path), qPrintable(error));
}

// The disk fills up while the file is written: the save fails, and the file
// of that name is the previous one, whole.
void TestWaveFile::fullDiskKeepsThePreviousFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QString error;
    QVERIFY(wavefile::save(path, goldenContent(), &error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The bytes on disk are taken as the standard, so the later check does not depend on what
    // format produces.
    const QByteArray before = f.readAll();
    f.close();
    Content big = goldenContent();
    // Each added line takes more than 40 bytes, so these come to over 320,000 bytes and run into
    // the limit long before the end.
    for (int i = 0; i < 8192; ++i)
        big.rows.push_back({i * 150, {float(i), -float(i), 0.5f, 1e6f}});
    {
        // The inner block keeps the limit's lifetime to the one save that has to fail.
        const FileSizeLimit full(20000); // far less than 8192 data lines
        QVERIFY(!wavefile::save(path, big, &error));
    }
    QVERIFY(!error.isEmpty());
    // The file is opened again by name, so this reads whatever now stands under run.csv. The
    // directory listing then checks that no partial copy shows up beside it.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"run.csv"});
}

void TestWaveFile::pathProblem_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("problem");
    QTest::newRow("txt") << "/home/u/x.txt" << QStringLiteral("非法文件扩展名:txt");
    QTest::newRow("upper case CSV") << "/home/u/X.CSV" << QString();
    QTest::newRow("mixed case") << "/home/u/run.Csv" << QString();
    QTest::newRow("no extension") << "/home/u/run" << QStringLiteral("非法文件扩展名:");
    // The extension is looked for in the last part of the path only; a dot in a folder name does
    // not count.
    QTest::newRow("csv in a folder name") << "/home/u.csv/run" << QStringLiteral("非法文件扩展名:");
    // Five characters, one letter plus ".csv", is the shortest path accepted. A shorter one is
    // reported as a bad path, so the length is judged before the extension.
    QTest::newRow("four characters") << "a.cs" << QStringLiteral("非法路径:a.cs");
    QTest::newRow("five characters") << "a.csv" << QString();
}

void TestWaveFile::pathProblem()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);
    // No value means the path is fine, which the table writes as an empty string.
    QCOMPARE(wavefile::pathProblem(path).value_or(QString()), problem);
}

void TestWaveFile::pointIndex_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("index");
    QTest::newRow("exact") << 300LL << 150 << 2;
    QTest::newRow("truncated") << 299LL << 150 << 1;
    // The division cuts toward zero and does not round down: -299 / 150 gives -1, not -2.
    QTest::newRow("toward zero") << -299LL << 150 << -1;
    QTest::newRow("negative interval") << 300LL << -150 << -2;
    // The quotient is 2147483648, one more than an int can hold, and the answer is -1. Interval 0
    // gives -1 as well, so -1 can mean either a true index, as for -299, or no usable index.
    QTest::newRow("beyond int") << qint64(std::numeric_limits<int>::min()) << -1 << -1;
    QTest::newRow("interval 0") << 300LL << 0 << -1;
}

void TestWaveFile::pointIndex()
{
    QFETCH(qint64, time);
    QFETCH(int, interval);
    QFETCH(int, index);
    QCOMPARE(wavefile::pointIndex(time, interval), index);
}

// What a plotting window takes of a file: the wave monitor every line and
// its interval as written, the trial run its interval in 16 bits and no line
// before time 0 (judged by the interval it takes).
void TestWaveFile::plotRules_data()
{
    QTest::addColumn<bool>("interval16Bits");
    QTest::addColumn<bool>("dropBeforeZero");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QString>("message"); // empty: taken
    QTest::addColumn<int>("taken");      // the interval as taken
    QTest::addColumn<QList<qint64>>("kept");
    const QList<qint64> times = {-140000, 0, 70000};
    QTest::newRow("monitor: as written") << false << false << 70000 << times << QString() << 70000 << times;
    QTest::newRow("monitor: negative interval") << false << false << -5 << times << QString() << -5 << times;
    // 65586 is 65536 + 50, so its low 16 bits would look like a usable interval of 50. The value
    // is refused instead of being cut down, and the message shows it in full.
    QTest::newRow("trial: low 16 bits fine, too large") << true << false << 65586 << times
                                                        << QStringLiteral("非法采样间隔:65586") << 0 << QList<qint64>{};
    QTest::newRow("trial: low 16 bits 100, too large") << true << false << 65636 << times
                                                       << QStringLiteral("非法采样间隔:65636") << 0 << QList<qint64>{};
    QTest::newRow("trial: largest 16-bit") << true << false << 32767 << times << QString() << 32767 << times;
    QTest::newRow("trial: one past 16 bits") << true << false << 32768 << times
                                             << QStringLiteral("非法采样间隔:32768") << 0 << QList<qint64>{};
    QTest::newRow("trial: 16 bits of 0") << true << false << 65536 << times
                                         << QStringLiteral("非法采样间隔:65536") << 0 << QList<qint64>{};
    QTest::newRow("trial: negative") << true << false << -100 << times << QStringLiteral("非法采样间隔:-100")
                                     << 0 << QList<qint64>{};
    // 40000 fits in 16 bits without a sign but would be -25536 with one, so the upper limit is
    // 32767.
    QTest::newRow("trial: negative in 16 bits") << true << false << 40000 << times
                                                << QStringLiteral("非法采样间隔:40000") << 0 << QList<qint64>{};
    // A line is judged by its point index, not by the sign of its time: -99 / 100 cuts to 0 and
    // stays, while -100 gives -1 and -250 gives -2, and both go.
    QTest::newRow("trial: lines before time 0 dropped")
        << true << true << 100 << QList<qint64>{-250, -100, -99, 0, 100} << QString() << 100
        << QList<qint64>{-99, 0, 100};
}

void TestWaveFile::plotRules()
{
    QFETCH(bool, interval16Bits);
    QFETCH(bool, dropBeforeZero);
    QFETCH(int, interval);
    QFETCH(QList<qint64>, times);
    QFETCH(QString, message);
    QFETCH(int, taken);
    QFETCH(QList<qint64>, kept);
    Content c = goldenContent();
    c.interval = interval;
    c.rows.clear();
    // Channel 1 repeats the time, so after lines are dropped it can be seen that the remaining
    // ones still carry their own samples.
    for (qint64 t : times)
        c.rows.push_back(Row{t, {float(t), 0, 0, 0}});
    wavefile::PlotRules rules;
    rules.interval16Bits = interval16Bits;
    rules.dropBeforeZero = dropBeforeZero;
    const std::optional<QString> refused = wavefile::applyPlotRules(c, rules);
    QCOMPARE(refused.value_or(QString()), message);
    // A refused file ends the test here, so the 0 and the empty list in the refused rows of the
    // table are placeholders.
    if (refused)
        return;
    QCOMPARE(c.interval, taken);
    QList<qint64> left;
    for (const Row &row : c.rows) {
        QCOMPARE(row.value[0], float(row.time)); // each line keeps its values
        left << row.time;
    }
    QCOMPARE(left, kept);
}

void TestWaveFile::signalCodes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("none") << QStringLiteral("<==不选==>") << 0;
    QTest::newRow("motor position") << QStringLiteral("电机位置") << 0x0101;
    QTest::newRow("following error") << QStringLiteral("跟随误差") << 0x0103;
    QTest::newRow("speed command") << QStringLiteral("速度指令") << 0x0204;
    QTest::newRow("C current") << QStringLiteral("C电流") << 0x0207;
    QTest::newRow("absolute position") << QStringLiteral("电机绝对位置") << 0x010A;
    QTest::newRow("speed") << QStringLiteral("瞬时转速") << 0x020B;
    // Names match exactly, with no trimming and no folding of case. An unknown name gives 0, the
    // same code as the entry for no signal.
    QTest::newRow("trailing blank") << QStringLiteral("电机位置 ") << 0;
    QTest::newRow("lower case") << QStringLiteral("a电流") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TestWaveFile::signalCodes()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    // The cast brings the code to the int of the table column, because QCOMPARE wants the same
    // type on both sides.
    QCOMPARE(int(channelsignals::typeCode(name)), code);
}

void TestWaveFile::sortedSignalNames()
{
    // The platform's Chinese collation (ICU's pinyin order for zh_CN) puts
    // punctuation first, then Han characters in pinyin order (dang, dian ji
    // jue, dian ji wei, gen, shun, su, wei, zhuan), then Latin letters.
    const QStringList want = {
        QStringLiteral("<==不选==>"), QStringLiteral("当前转矩"), QStringLiteral("电机绝对位置"),
        QStringLiteral("电机位置"),   QStringLiteral("跟随误差"), QStringLiteral("瞬时转速"),
        QStringLiteral("速度指令"),   QStringLiteral("位置指令"), QStringLiteral("转矩指令"),
        QStringLiteral("A电流"),      QStringLiteral("B电流"),    QStringLiteral("C电流")};
    QCOMPARE(channelsignals::sortedNames(), want);
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestWaveFile)
#include "tst_wave_wavefile.moc"
