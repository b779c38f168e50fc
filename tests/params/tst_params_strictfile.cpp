// The command line's parameter file reader: what it takes, what it refuses
// (with the file, the line number and the line), and that the files the
// program writes read back whole.
#include "params/ParamFile.h"
#include "params/StrictParamFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The number of addresses Parse() is told to accept, 0 to 9. The refusal messages below quote it
// as "(0..9)", so changing it changes them too.
constexpr int kCount = 10;

// A table of 10: every row 0..32767, except 5 (1..1000) and 7 (-100..100).
CParamSlots table()
{
    CParamSlots s;
    for (int a = 0; a < kCount; ++a) {
        s.m_nMin[a] = 0;
        s.m_nMax[a] = 32767;
    }
    // One range that excludes 0 and one that admits negatives, so both limits can be tested apart
    // from the plain 0..32767.
    s.m_nMin[5] = 1, s.m_nMax[5] = 1000;
    s.m_nMin[7] = -100, s.m_nMax[7] = 100;
    return s;
}

// Encodes text as UTF-16 with its byte order mark in front. '1' (0x0031) becomes 31 00 in little
// endian and 00 31 in big endian.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray b = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        // Splitting by shift and mask keeps the result independent of the byte order of the
        // machine running the test.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        b.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return b;
}

} // namespace

using Pairs = QList<QPair<int, int>>;

// Parse() is tested on bytes in memory, with one table of files it takes and one of files it
// refuses along with the exact message. The last two tests use Load() on real paths: a file
// written by paramfile::Save(), then sources that cannot be read or never end.
class TestStrictParamFile : public QObject {
    Q_OBJECT
private slots:
    void taken_data();
    void taken();
    void refused_data();
    void refused();
    void writtenFilesReadWhole();
    void loadReadsOnceAndBounded();
};

void TestStrictParamFile::taken_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The number of pairs is also the expected line count, so each parameter line needs one pair.
    QTest::addColumn<Pairs>("values"); // address, value of each line, in address order
    QTest::newRow("CR LF") << QByteArray("1=5\r\n2=6\r\n") << Pairs{{1, 5}, {2, 6}};
    QTest::newRow("LF, no last line end") << QByteArray("1=5\n2=6") << Pairs{{1, 5}, {2, 6}};
    QTest::newRow("CR alone") << QByteArray("1=5\r2=6\r3=7\r") << Pairs{{1, 5}, {2, 6}, {3, 7}};
    // Addresses may come in any order, and leading zeros do not make a number octal: 0032767 is
    // 32767.
    QTest::newRow("blanks, signs, zeros") << QByteArray(" \t7 = -100 \r\n0=+0\r\n9=0032767\r\n")
                                          << Pairs{{0, 0}, {7, -100}, {9, 32767}};
    // A '#' after blanks still opens a comment, so the commented 3=4 does not make the real one a
    // duplicate.
    QTest::newRow("comments and blank lines") << QByteArray("# P0-17=1 was too soft\r\n\r\n  \t\r\n  # 3=4\r\n3=4\r\n")
                                              << Pairs{{3, 4}};
    // Both ends belong to the range: 1 is the lowest for address 5, 100 the highest for address 7.
    QTest::newRow("range ends") << QByteArray("5=1\n7=100\n") << Pairs{{5, 1}, {7, 100}};
    // The literal is split because a hex escape takes all hex digits that follow; unsplit, the 4
    // would become part of \xBF.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF" "4=44\r\n") << Pairs{{4, 44}};
    // These bytes are not valid UTF-8, yet a comment holding them must not get the file refused.
    QTest::newRow("GBK bytes in a comment") << QByteArray("# \xB5\xE7\xBB\xFA\r\n4=44\r\n") << Pairs{{4, 44}};
    QTest::newRow("UTF-16 LE") << utf16(QStringLiteral("# 备份\r\n1=5\r\n7=-3\r\n"), false) << Pairs{{1, 5}, {7, -3}};
    QTest::newRow("UTF-16 BE, CR alone") << utf16(QStringLiteral("1=5\r7=-3\r"), true) << Pairs{{1, 5}, {7, -3}};
}

void TestStrictParamFile::taken()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Pairs, values);
    const CParamSlots rows = table();
    strictparamfile::Contents c;
    QString error;
    QVERIFY2(strictparamfile::Parse(bytes, QStringLiteral("p.para"), rows, kCount, c, &error), qPrintable(error));
    // Only parameter lines count: the row with comments and blank lines has five lines and yields
    // 1.
    QCOMPARE(c.lines, int(values.size()));
    std::array<bool, kParamSlotCount> named{};
    for (const auto &[a, v] : values) {
        named[a] = true;
        QCOMPARE(c.values[a], v);
    }
    // Comparing the whole array also shows that no address the file leaves out is marked as named.
    QCOMPARE(c.named, named);
}

void TestStrictParamFile::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // the whole message after "p.para"
    QTest::newRow("empty") << QByteArray() << ": no parameter line (address=value) in it";
    QTest::newRow("only comments") << QByteArray("# nothing\r\n\r\n") << ": no parameter line (address=value) in it";
    QTest::newRow("junk") << QByteArray("hello world\r\n") << ", line 1: \"hello world\": not address=value with decimal numbers";
    QTest::newRow("letters as value") << QByteArray("1=5\r\n\r\n3=abc\r\n")
                                      << ", line 3: \"3=abc\": not address=value with decimal numbers";
    QTest::newRow("letter O for zero") << QByteArray("3=1O") << ", line 1: \"3=1O\": not address=value with decimal numbers";
    QTest::newRow("exponent") << QByteArray("3=1e3") << ", line 1: \"3=1e3\": not address=value with decimal numbers";
    QTest::newRow("blank inside") << QByteArray("3=1 000") << ", line 1: \"3=1 000\": not address=value with decimal numbers";
    QTest::newRow("text before =") << QByteArray("P0-17=1") << ", line 1: \"P0-17=1\": not address=value with decimal numbers";
    QTest::newRow("no value") << QByteArray("3=") << ", line 1: \"3=\": not address=value with decimal numbers";
    QTest::newRow("no address") << QByteArray("=3") << ", line 1: \"=3\": not address=value with decimal numbers";
    // A sign is allowed before a value but not before an address.
    QTest::newRow("signed address") << QByteArray("+3=1") << ", line 1: \"+3=1\": not address=value with decimal numbers";
    QTest::newRow("second =") << QByteArray("3=1=2") << ", line 1: \"3=1=2\": not address=value with decimal numbers";
    // A comment takes a whole line; behind a value it makes the line malformed.
    QTest::newRow("comment after the value") << QByteArray("3=1 # x")
                                             << ", line 1: \"3=1 # x\": not address=value with decimal numbers";
    QTest::newRow("full-width =") << QByteArray("3\xEF\xBC\x9D" "7") << ", line 1: \"3＝7\": not address=value with decimal numbers";
    // A full-width digit is a digit to Unicode, and QChar::isDigit() accepts it, so this row holds
    // the reader to ASCII digits.
    QTest::newRow("full-width digit") << QByteArray("3=\xEF\xBC\x97") << ", line 1: \"3=７\": not address=value with decimal numbers";
    QTest::newRow("beyond the table") << QByteArray("1=1\n500=1") << ", line 2: \"500=1\": address 500 is outside the table (0..9)";
    QTest::newRow("just beyond") << QByteArray("10=1") << ", line 1: \"10=1\": address 10 is outside the table (0..9)";
    QTest::newRow("beyond the range") << QByteArray("2=70000") << ", line 1: \"2=70000\": value 70000 is outside 0..32767 of address 2";
    QTest::newRow("below the range") << QByteArray("5=0") << ", line 1: \"5=0\": value 0 is outside 1..1000 of address 5";
    QTest::newRow("negative") << QByteArray("7=-101") << ", line 1: \"7=-101\": value -101 is outside -100..100 of address 7";
    // A number too long for 64 bits is still well formed. It is reported as out of range, with its
    // digits quoted from the text and not from a converted value.
    QTest::newRow("beyond 64 bits") << QByteArray("2=99999999999999999999999")
                                    << ", line 1: \"2=99999999999999999999999\": value 99999999999999999999999 is outside 0..32767 of address 2";
    QTest::newRow("twice") << QByteArray("3=1\r\n4=1\r\n3=2\r\n") << ", line 3: \"3=2\": address 3 is given twice (first on line 1)";
    QTest::newRow("CR-only line count") << QByteArray("1=1\r\r3=x\r") << ", line 3: \"3=x\": not address=value with decimal numbers";
    QTest::newRow("control character shown") << QByteArray("3=\x01") << ", line 1: \"3=\\x01\": not address=value with decimal numbers";
    // The length 10 is passed because the text would otherwise end at its first NUL. The literal
    // is split so that \0 and the 5 after it do not merge into one octal escape.
    QTest::newRow("UTF-16 without mark") << QByteArray("1\0=\0" "5\0\r\0\n\0", 10)
                                         << ": not a text file (NUL characters; UTF-16 without a byte order mark?)";
    QTest::newRow("UTF-16 with junk") << utf16(QStringLiteral("1=5\r\nhello\r\n"), false)
                                      << ", line 2: \"hello\": not address=value with decimal numbers";
}

void TestStrictParamFile::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const CParamSlots rows = table();
    strictparamfile::Contents c;
    // Marker values that Parse() would not leave by chance, so that any write to the output shows
    // up below.
    c.values.fill(-7);
    c.lines = 99;
    QString error;
    QVERIFY(!strictparamfile::Parse(bytes, QStringLiteral("p.para"), rows, kCount, c, &error));
    QCOMPARE(error, QStringLiteral("p.para") + message);
    // Nothing of a refused file comes out.
    QCOMPARE(c.lines, 99);
    // Several rows have a good line for address 1 before the bad one, such as 1=5 ahead of 3=abc.
    // Values stored while parsing would show here as 5, not -7.
    QCOMPARE(c.values[1], -7);
}

void TestStrictParamFile::writtenFilesReadWhole()
{
    // The table's range ends and a spread of values between them.
    CParamSlots rows;
    paramfile::Values v{};
    for (int a = 0; a < 160; ++a) {
        rows.m_nMin[a] = a % 3 ? -32768 : 0;
        rows.m_nMax[a] = 32767;
        // The remainder lies in 0..2000. Addresses divisible by 3 keep it, as their minimum is 0;
        // the others subtract 1000. So address 1 gets 263 - 1000 = -737 and address 3 gets 789.
        // Addresses 5 and 7 take the two ends of the 16-bit range, which their rows allow.
        v[a] = a == 5 ? 32767 : a == 7 ? -32768 : (a * 263 % 2001) - (a % 3 ? 1000 : 0);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.para"));
    QString error;
    QVERIFY(paramfile::Save(path, v, 160, &error));
    strictparamfile::Contents c;
    QVERIFY2(strictparamfile::Load(path, rows, 160, c, &error), qPrintable(error));
    QCOMPARE(c.lines, 160);
    for (int a = 0; a < kParamSlotCount; ++a) {
        QCOMPARE(c.named[a], a < 160);
        // Slots from 160 up are not in the file and stay at 0 in a fresh Contents.
        QCOMPARE(c.values[a], a < 160 ? v[a] : 0);
    }
    // The window's reader takes the same values from it.
    paramfile::Values lenient{};
    QVERIFY(paramfile::Load(path, 160, lenient, &error));
    // The arrays are compared whole, which works because both hold 0 beyond address 159.
    QCOMPARE(lenient, c.values);
}

void TestStrictParamFile::loadReadsOnceAndBounded()
{
    const CParamSlots rows = table();
    strictparamfile::Contents c;
    QString error;
    QVERIFY(!strictparamfile::Load(QStringLiteral("/nonexistent/p.para"), rows, kCount, c, &error));
    // Only the start is compared, because the rest is the system's own error text.
    QVERIFY2(error.startsWith(QStringLiteral("cannot read /nonexistent/p.para: ")), qPrintable(error));
    // A device that never ends is refused after the first megabyte.
    QVERIFY(!strictparamfile::Load(QStringLiteral("/dev/zero"), rows, kCount, c, &error));
    // The limit is 1024 * 1024 bytes. The size is judged before the content, since the NUL bytes
    // of this device would otherwise bring the "not a text file" message.
    QCOMPARE(error, QStringLiteral("/dev/zero: larger than 1048576 bytes, no parameter file"));
    QTemporaryDir dir;
    QVERIFY(!strictparamfile::Load(dir.path(), rows, kCount, c, &error));
    QVERIFY2(error.startsWith(QStringLiteral("cannot read ")), qPrintable(error));
    // The same Contents went through all three refusals and is still as it was made.
    QCOMPARE(c.lines, 0);
}

QTEST_GUILESS_MAIN(TestStrictParamFile)
#include "tst_params_strictfile.moc"
