// The parameter file and the block transfers as plain code: the file's lines
// against a golden file, the reading grammar, failed reads and writes, and
// the bytes of block reads and writes.
#include "FileSizeLimit.h"

#include "params/ParamFile.h"
#include "params/RegisterBlocks.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>


using paramfile::Values;
// Lets the lines table carry a LineUse in one of its columns, since addColumn and QFETCH move
// every cell through a QVariant.
Q_DECLARE_METATYPE(paramfile::LineUse)

namespace {
// The values of the golden file: a spread of signed numbers and both ends of
// the 16-bit range.
std::int32_t goldenValue(int a)
{
    if (a == 5)
        return 32767;
    if (a == 6)
        return -32768;
    // For addresses from 0 up the remainder lies in 0 to 2000, so the result stays within -1000 to
    // 1000: address 0 gives -1000, address 7 gives 1841 - 1000 = 841, and address 8 wraps to 103 -
    // 1000 = -897.
    return (a * 263 % 2001) - 1000;
}

Values goldenValues()
{
    Values v{};
    // Only the first 160 slots get a value. The rest stay 0, so a test that cares about them has
    // to set them itself.
    for (int a = 0; a < 160; ++a)
        v[a] = goldenValue(a);
    return v;
}

// An unopenable file yields a marker text instead of an empty array, so a comparison fails with a
// visible reason and a missing file is not mistaken for an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestParamFile : public QObject {
    Q_OBJECT
private slots:
    void formatMatchesTheGoldenFile();
    void roundTripOfTheGoldenFile();
    void lines_data();
    void lines();
    void unrecognisedLinesAreNumbered();
    void laterLineWins();
    void saveFailureKeepsTheOldFile();
    void loadFailureChangesNothing();

    void blocks_data();
    void blocks();
    void takeReply_data();
    void takeReply();
    void blockBytes();
};

void TestParamFile::formatMatchesTheGoldenFile()
{
    const QByteArray golden = readAll(QStringLiteral(PARAMS_TEST_DATA "/values160.para"));
    QCOMPARE(paramfile::Format(goldenValues(), 160), golden);
    // Counted in the golden file itself, independently of Format: 160 parameters, each ended by CR
    // LF.
    QCOMPARE(golden.count("\r\n"), 160);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.para"));
    QString error;
    // Save has to put the same bytes on disk that Format returns, with no further line end
    // conversion on the way.
    QVERIFY(paramfile::Save(path, goldenValues(), 160, &error));
    QCOMPARE(readAll(path), golden);
    // N = 3 with 1, -20 and 300.
    Values three{};
    // Slot 3 holds 99 although only three parameters are written; it must not show up in the
    // output, which shows that the count and not the contents ends the file.
    three[0] = 1, three[1] = -20, three[2] = 300, three[3] = 99;
    QCOMPARE(paramfile::Format(three, 3), QByteArray("0=1\r\n1=-20\r\n2=300\r\n"));
    // A value beyond 16 bits is written in full.
    three[0] = 70000;
    QCOMPARE(paramfile::Format(three, 1), QByteArray("0=70000\r\n"));
}

void TestParamFile::roundTripOfTheGoldenFile()
{
    Values v{};
    // 12345 occurs nowhere among the golden values, so a slot the load wrote can be told from one
    // it left alone.
    v.fill(12345);
    QString error;
    QVERIFY(paramfile::Load(QStringLiteral(PARAMS_TEST_DATA "/values160.para"), 160, v, &error));
    QCOMPARE(v, [] {
        Values g = goldenValues();
        for (int a = 160; a < kParamSlotCount; ++a)
            g[a] = 12345; // addresses the file does not name keep their values
        return g;
    }());
}

// Each row is one line of a file and what becomes of it with 160 parameters. The address and value
// columns matter only for Applied rows; elsewhere the zeros are fillers that lines() never looks
// at.
void TestParamFile::lines_data()
{
    using paramfile::LineUse;
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<LineUse>("use");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("value");
    QTest::newRow("12=34") << QByteArray("12=34") << LineUse::Applied << 12 << 34;
    QTest::newRow("blanks") << QByteArray("12 = 34") << LineUse::Applied << 12 << 34;
    QTest::newRow("tab and sign") << QByteArray("\t12=\t-34") << LineUse::Applied << 12 << -34;
    QTest::newRow("+5") << QByteArray("+5=3") << LineUse::Applied << 5 << 3;
    // A value is read as far as its digits go, and no digits at all give 0. The address is held to
    // a stricter rule: 5x further down is refused outright.
    QTest::newRow("7=12abc") << QByteArray("7=12abc") << LineUse::Applied << 7 << 12;
    QTest::newRow("7=abc") << QByteArray("7=abc") << LineUse::Applied << 7 << 0;
    QTest::newRow("7=") << QByteArray("7=") << LineUse::Applied << 7 << 0;
    // Only the first equals sign divides the line. The value text is then "8=9", which reads as 8.
    QTest::newRow("second = is text") << QByteArray("7=8=9") << LineUse::Applied << 7 << 8;
    // The highest address that 160 parameters allow; 160 itself is among the ignored rows below.
    QTest::newRow("159=1") << QByteArray("159=1") << LineUse::Applied << 159 << 1;
    QTest::newRow("full 32 bits") << QByteArray("3=-70000") << LineUse::Applied << 3 << -70000;
    // Beyond the table, or nothing at all: passed over without a word.
    QTest::newRow("empty") << QByteArray("") << LineUse::Ignored << 0 << 0;
    QTest::newRow("blanks only") << QByteArray(" \t ") << LineUse::Ignored << 0 << 0;
    QTest::newRow("300=1") << QByteArray("300=1") << LineUse::Ignored << 0 << 0;
    QTest::newRow("160=1") << QByteArray("160=1") << LineUse::Ignored << 0 << 0;
    QTest::newRow("-1=1") << QByteArray("-1=1") << LineUse::Ignored << 0 << 0;
    QTest::newRow("beyond 32 bits") << QByteArray("99999999999=1") << LineUse::Ignored << 0 << 0;
    // An address that is no decimal number is never address 0.
    QTest::newRow("comment") << QByteArray("# P0-17=1 was too soft") << LineUse::Unrecognised << 0 << 0;
    QTest::newRow("heading") << QByteArray("P0-17=1") << LineUse::Unrecognised << 0 << 0;
    QTest::newRow("x=5") << QByteArray("x=5") << LineUse::Unrecognised << 0 << 0;
    QTest::newRow("5x=5") << QByteArray("5x=5") << LineUse::Unrecognised << 0 << 0;
    // Blanks are accepted around an address but not inside it, so this becomes neither 1 nor 12.
    QTest::newRow("1 2=3") << QByteArray("1 2=3") << LineUse::Unrecognised << 0 << 0;
    // A digit test that knows Unicode would accept this character; an address takes plain ASCII
    // digits only.
    QTest::newRow("full-width digit") << QByteArray("\xEF\xBC\x91=5") << LineUse::Unrecognised << 0 << 0;
    QTest::newRow("=34") << QByteArray("=34") << LineUse::Unrecognised << 0 << 0;
    QTest::newRow(" =34") << QByteArray(" =34") << LineUse::Unrecognised << 0 << 0;
    QTest::newRow("no =") << QByteArray("1234") << LineUse::Unrecognised << 0 << 0;
}

void TestParamFile::lines()
{
    using paramfile::LineUse;
    QFETCH(QByteArray, line);
    QFETCH(LineUse, use);
    QFETCH(int, address);
    QFETCH(int, value);
    const bool applied = use == LineUse::Applied;
    Values v{};
    // No row expects -999, so comparing the whole array catches a write to a wrong slot as well as
    // a missing one.
    v.fill(-999);
    QCOMPARE(paramfile::ApplyLine(line, 160, v), use);
    Values expected{};
    expected.fill(-999);
    if (applied)
        expected[address] = value;
    QCOMPARE(v, expected);
    // The same line in a file, with each line end, between two others: an
    // unrecognised one is named by its number.
    for (const QByteArray &end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        Values w{};
        w.fill(-999);
        paramfile::Unrecognised skipped;
        // Apply returns the number of lines that took effect: the two neighbours, plus the line
        // under test if it applies. A neighbour lost to a misread line end would lower the count.
        QCOMPARE(paramfile::Apply("1=1" + end + line + end + "2=2", 160, w, &skipped), applied ? 3 : 2);
        expected[1] = 1, expected[2] = 2;
        if (applied)
            expected[address] = value;
        QCOMPARE(w, expected);
        const bool named = use == LineUse::Unrecognised;
        QCOMPARE(skipped.count, named ? 1 : 0);
        // Lines are numbered from 1, so the one in the middle is 2 whichever line end is used.
        QCOMPARE(skipped.lines, named ? QList<qint64>{2} : QList<qint64>{});
        // Puts the neighbours back to the fill value, because expected is reused for the next line
        // end and for its fresh array.
        expected[1] = expected[2] = -999;
        if (applied)
            expected[address] = value;
    }
}

void TestParamFile::unrecognisedLinesAreNumbered()
{
    // A heading with a byte order mark before it, a comment, a blank line
    // and an overlong one; every other line applies.
    const QByteArray text = "\xEF\xBB\xBFParameters of drive 1\r\n0=5\r\n# 1=7 was too soft\r\n\r\n2=9\n"
                            + QByteArray(paramfile::kMaxLineBytes, '3') + "=1\r\n4=4";
    Values v{};
    paramfile::Unrecognised skipped;
    QCOMPARE(paramfile::Apply(text, 160, v, &skipped), 3);
    QCOMPARE(skipped.lines, (QList<qint64>{1, 3, 6}));
    QCOMPARE(skipped.count, 3);
    QCOMPARE(v[0], 5);
    QCOMPARE(v[1], 0);
    QCOMPARE(v[2], 9);
    QCOMPARE(v[4], 4);
    // A byte order mark belongs to the first line only.
    skipped = {};
    // The literals are split after the mark because a hex escape would otherwise swallow the digit
    // that follows. The second mark stays part of its line, so its address is no number and 8 is
    // not set.
    QCOMPARE(paramfile::Apply("\xEF\xBB\xBF" "7=1\n\xEF\xBB\xBF" "8=1", 160, v, &skipped), 1);
    QCOMPARE(skipped.lines, QList<qint64>{2});

    // Read from a file in chunks, the carriage return and line feed of one
    // line end split between two of them: still one line end. Far more
    // unrecognised lines than are kept are all counted.
    QByteArray file;
    // Stops at 16385 bytes, which is 3277 lines. A reader taking 16384 bytes at a time gets the
    // last carriage return in one chunk and its line feed in the next.
    while (file.size() < 16384)
        file += "1=1\r\n"; // line k ends at 5k + 3 and 5k + 4: 16383 and 16384 for k = 3276
    const qint64 lines = file.size() / 5;
    file += "# a comment\r\n";
    for (int i = 0; i < paramfile::Unrecognised::kKeptLines + 50; ++i)
        file += "junk\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.para"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    QString error;
    skipped = {};
    QVERIFY(paramfile::Load(path, 160, v, &error, &skipped));
    // The comment line and kKeptLines + 50 lines of junk. The count goes on after the list of line
    // numbers is full.
    QCOMPARE(skipped.count, qint64(paramfile::Unrecognised::kKeptLines + 51));
    QCOMPARE(skipped.lines.size(), paramfile::Unrecognised::kKeptLines);
    // The list keeps the earliest numbers. Had the split line end been taken for two, both this
    // number and the last one would be one too high.
    QCOMPARE(skipped.lines.first(), lines + 1);
    QCOMPARE(skipped.lines.last(), lines + paramfile::Unrecognised::kKeptLines);
}

void TestParamFile::laterLineWins()
{
    Values v{};
    // The result counts lines that applied, not distinct addresses: three for address 4, with the
    // blank line adding nothing.
    QCOMPARE(paramfile::Apply("4=1\r\n4=2\r\n\r\n4=3", 160, v), 3);
    QCOMPARE(v[4], 3);
}

void TestParamFile::saveFailureKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.para"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("0=42\r\n");
    }
    QString error;
    {
        // The inner block confines the size limit to this one save, so the checks and the second
        // save below run without it.
        const FileSizeLimit full(64); // the 160 lines need far more
        QVERIFY(!paramfile::Save(path, goldenValues(), 160, &error));
    }
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), QByteArray("0=42\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.para"}); // no leftovers
    // A folder that does not exist.
    error.clear();
    // Save does not create the missing folder; it fails. The message was cleared beforehand, so
    // the one checked next comes from this attempt.
    QVERIFY(!paramfile::Save(dir.filePath(QStringLiteral("none/p.para")), goldenValues(), 160, &error));
    QVERIFY(!error.isEmpty());
}

void TestParamFile::loadFailureChangesNothing()
{
    Values v{};
    // With every slot at 7, a load that cleared the values before finding out that it cannot read
    // would be noticed.
    v.fill(7);
    QString error;
    QVERIFY(!paramfile::Load(QStringLiteral("/nonexistent/p.para"), 160, v, &error));
    QVERIFY(!error.isEmpty());
    Values sevens{};
    sevens.fill(7);
    QCOMPARE(v, sevens);
    QTemporaryDir dir; // a folder is no file that can be read
    QVERIFY(!paramfile::Load(dir.path(), 160, v, &error));
    QCOMPARE(v, sevens);
}

void TestParamFile::blocks_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("counts");
    QTest::newRow("0") << 0 << QList<int>{};
    QTest::newRow("1") << 1 << QList<int>{1};
    QTest::newRow("20") << 20 << QList<int>{20};
    QTest::newRow("45") << 45 << QList<int>{20, 20, 5};
    // Parentheses on purpose: eight entries of 20. Braces would make a list of the two numbers 8
    // and 20.
    QTest::newRow("160") << 160 << QList<int>(8, 20);
}

void TestParamFile::blocks()
{
    QFETCH(int, n);
    QFETCH(QList<int>, counts);
    const auto blocks = paramblocks::Blocks(n);
    QCOMPARE(int(blocks.size()), int(counts.size()));
    for (int k = 0; k < int(blocks.size()); ++k) {
        // Blocks follow each other without gaps from address 0. For 45 parameters they start at 0,
        // 20 and 40, and only the last is shorter.
        QCOMPARE(blocks[k].start, 20 * k);
        QCOMPARE(blocks[k].count, counts[k]);
    }
}

// The replies are made of a three-byte head, the register data and two closing bytes. Head and
// closing bytes stay the same while the data changes, so TakeReply is tested on how much data is
// there, not on a matching checksum.
void TestParamFile::takeReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("taken"); // values from start on
    const QByteArray head("\x01\x03\x04", 3), crc("\xAA\xBB", 2);
    // High byte first and signed: 00 05 is 5 and FF FE is -2. The explicit lengths are needed
    // because the data contains zero bytes.
    QTest::newRow("two registers") << head + QByteArray("\x00\x05\xFF\xFE", 4) + crc << 3 << 2
                                   << QList<int>{5, -2};
    QTest::newRow("5 bytes") << head + crc << 3 << 2 << QList<int>{};
    QTest::newRow("4 bytes") << QByteArray("\x01\x03\x00\x00", 4) << 3 << 2 << QList<int>{};
    QTest::newRow("longer than asked") << head + QByteArray("\x00\x01\x00\x02\x00\x03", 6) + crc << 3 << 2
                                       << QList<int>{1, 2};
    QTest::newRow("shorter than asked") << head + QByteArray("\x80\x00", 2) + crc << 3 << 2
                                        << QList<int>{-32768};
    // Registers are taken in whole pairs: 00 09 gives 9 and the single 07 is dropped.
    QTest::newRow("odd byte left") << head + QByteArray("\x00\x09\x07", 3) + crc << 3 << 2
                                   << QList<int>{9};
    // Slot 199 is the last one, so the second register has nowhere to go and is left out of the
    // returned count too.
    QTest::newRow("end of the slots") << head + QByteArray("\x00\x01\x00\x02", 4) + crc << 199 << 2
                                      << QList<int>{1};
}

void TestParamFile::takeReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QList<int>, taken);
    Values v{};
    v.fill(-7);
    const std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
    QCOMPARE(paramblocks::TakeReply(bytes, start, count, v), int(taken.size()));
    Values expected{};
    expected.fill(-7);
    // taken also sets how many slots may change; all others must still hold -7.
    for (int j = 0; j < int(taken.size()); ++j)
        expected[start + j] = taken[j];
    QCOMPARE(v, expected);
}

void TestParamFile::blockBytes()
{
    Values v{};
    // Each value is sent as its low 16 bits, high byte first: -2 becomes FF FE, and 65536 + 5
    // loses its upper part and becomes 00 05.
    v[40] = -2, v[41] = 0x1234, v[42] = 65536 + 5, v[43] = -32768, v[44] = 1;
    const auto bytes = paramblocks::BlockBytes(v, 40, 5);
    QCOMPARE(bytes, (std::vector<std::uint8_t>{0xFF, 0xFE, 0x12, 0x34, 0x00, 0x05, 0x80, 0x00, 0x00, 0x01}));
    QCOMPARE(paramblocks::BlockBytes(v, 199, 2).size(), std::size_t(2)); // never past the slots
}

QTEST_MAIN(TestParamFile)
#include "tst_params_file.moc"
