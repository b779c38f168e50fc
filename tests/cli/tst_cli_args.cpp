// The command line's station list (--device): which numbers it takes, in
// which order, and the message for each it refuses. A number that wraps into
// the device byte (256 -> 0, the broadcast address) must never get through.
// The capture's signal names, Chinese or English, and the locale's character
// set the arguments and the output are converted by.

#include "cli/CaptureRequest.h"
#include "cli/CliArgs.h"
#include "cli/LocaleText.h"
#include "wave/ChannelSignals.h"

#include <QtTest>

// Calls the cli functions in this process, without starting the program, so a refusal arrives as a
// UsageError that the tests can catch and read. Qt Test runs a test once for each row of the _data
// slot of the same name; everyEnglishNameIsOneSignal has no table and loops over the lists itself.
class TestCliArgs : public QObject {
    Q_OBJECT
private slots:
    void deviceList_data();
    void deviceList();
    void signalNames_data();
    void signalNames();
    void everyEnglishNameIsOneSignal();
    void codesetOfLocaleName_data();
    void codesetOfLocaleName();
    void localeText_data();
    void localeText();
};

// A row has either devices or an error, not both. One bad entry refuses the whole list, even after
// good ones, and the message quotes only that entry.
void TestCliArgs::deviceList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("devices"); // empty: refused
    QTest::addColumn<QString>("error");
    QTest::newRow("broadcast address") << "0" << QList<int>{0} << "";
    QTest::newRow("highest station") << "247" << QList<int>{247} << "";
    QTest::newRow("both ends") << "0,247" << QList<int>{0, 247} << "";
    QTest::newRow("order kept") << "5,1,2" << QList<int>{5, 1, 2} << "";
    QTest::newRow("spaces") << " 3 , 4" << QList<int>{3, 4} << "";
    QTest::newRow("above the stations") << "248" << QList<int>{} << "bad device number \"248\" (0..247)";
    QTest::newRow("wraps to the broadcast") << "256" << QList<int>{} << "bad device number \"256\" (0..247)";
    // 65537 is 65536 + 1, so cut down to 16 or 8 bits it would become station 1.
    QTest::newRow("wraps to station 1") << "65537" << QList<int>{} << "bad device number \"65537\" (0..247)";
    QTest::newRow("negative") << "-1" << QList<int>{} << "bad device number \"-1\" (0..247)";
    QTest::newRow("bad one after good ones") << "1,2,248" << QList<int>{} << "bad device number \"248\" (0..247)";
    QTest::newRow("twice") << "1,1" << QList<int>{} << "device 1 given twice";
    QTest::newRow("twice, apart") << "3,2,3" << QList<int>{} << "device 3 given twice";
    QTest::newRow("broadcast twice") << "0,0" << QList<int>{} << "device 0 given twice";
    // Empty text counts as one empty entry, not as a list of no devices; a trailing comma likewise
    // leaves an empty last entry.
    QTest::newRow("empty") << "" << QList<int>{} << "bad device number \"\" (0..247)";
    QTest::newRow("trailing comma") << "1," << QList<int>{} << "bad device number \"\" (0..247)";
    QTest::newRow("not a number") << "one" << QList<int>{} << "bad device number \"one\" (0..247)";
    QTest::newRow("fraction") << "1.5" << QList<int>{} << "bad device number \"1.5\" (0..247)";
    // Numbers are decimal only: 0x10 is refused, not read as 16.
    QTest::newRow("hexadecimal") << "0x10" << QList<int>{} << "bad device number \"0x10\" (0..247)";
}

// Both ways out are checked: a list that is returned needs a row without an error, and a refusal
// needs the row's exact message.
void TestCliArgs::deviceList()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, devices);
    QFETCH(QString, error);
    try {
        const QList<int> got = cli::deviceList(text);
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("taken, expected: ") + error));
        QCOMPARE(got, devices);
    } catch (const cli::UsageError &e) {
        QCOMPARE(e.text(), error);
        // Catches a row that expects devices even if the exception came with an empty text, which
        // would equal that row's empty error.
        QVERIFY(devices.isEmpty());
    }
}

// Both spellings lead to the same Chinese name, which is what the request stores. English names
// must match exactly, in lower case and with hyphens.
void TestCliArgs::signalNames_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("taken"); // the channel's name; empty: refused
    QTest::newRow("Chinese") << "电机位置" << "电机位置";
    QTest::newRow("English") << "motor-position" << "电机位置";
    QTest::newRow("English, last") << "actual-speed" << "瞬时转速";
    QTest::newRow("English, a current") << "current-b" << "B电流";
    QTest::newRow("English, absolute") << "absolute-position" << "电机绝对位置";
    QTest::newRow("another case") << "Motor-Position" << QString();
    QTest::newRow("underscore") << "motor_position" << QString();
    QTest::newRow("nothing") << "" << QString();
}

void TestCliArgs::signalNames()
{
    QFETCH(QString, given);
    QFETCH(QString, taken);
    // Only the value of --ch2 changes from row to row. The rest of the line is accepted in the
    // rows that succeed, so a refusal must come from the name.
    const QStringList args{"capture", "--port", "/dev/null", "--device", "1", "--ch2", given, "-o", "x.csv"};
    try {
        const cli::CaptureRequest r = cli::parseCaptureRequest(args);
        QVERIFY2(!taken.isEmpty(), "taken, expected a refusal");
        // Channels count from 1 on the command line and from 0 in the arrays, so --ch2 fills index
        // 1.
        QCOMPARE(r.names[1], taken);
        QCOMPARE(r.types[1], channelsignals::typeCode(taken));
        // The comparison above would also hold if both codes were 0, the value that marks a
        // channel as not recorded.
        QVERIFY(r.types[1] != 0);
    } catch (const cli::UsageError &e) {
        QVERIFY2(taken.isEmpty(), qPrintable(e.text()));
        // The refusal lists both names of every signal (the completions read it).
        QVERIFY2(e.text().contains(QStringLiteral("; the signals are 电机位置 ")), qPrintable(e.text()));
        // Together with the check before it this fixes the order: the Chinese names from first to
        // last, then the English ones. Adding, renaming or reordering a signal means changing this
        // text as well.
        QVERIFY2(e.text().endsWith(QStringLiteral(" 瞬时转速 motor-position position-command following-error "
                                                  "speed-command current-a current-b current-c torque-command "
                                                  "actual-torque absolute-position actual-speed")),
                 qPrintable(e.text()));
    }
}

// The two lists belong together by position: english[i] must map to chinese[i], as motor-position
// at 0 does to 电机位置. The first template name is left out, having no English counterpart.
void TestCliArgs::everyEnglishNameIsOneSignal()
{
    const QStringList english = cli::englishSignalNames();
    const QStringList chinese = channelsignals::templateNames().mid(1);
    // Must come before the loop, which uses the index of one list in the other.
    QCOMPARE(english.size(), chinese.size());
    QSet<std::uint16_t> codes;
    for (qsizetype i = 0; i < english.size(); ++i) {
        QCOMPARE(cli::signalName(english[i]), chinese[i]);
        codes << channelsignals::typeCode(cli::signalName(english[i]));
    }
    // A set drops duplicates, so equal sizes mean that no two English names share a type code.
    QCOMPARE(codes.size(), english.size());
    QVERIFY(!codes.contains(0));
}

// The set is the part after the dot, up to an @ if there is one: zh_CN.GB18030@stroke gives
// GB18030. A name without a dot gives an empty result, not a default set.
void TestCliArgs::codesetOfLocaleName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("codeset");
    QTest::newRow("GBK") << QByteArray("zh_CN.GBK") << QByteArray("GBK");
    QTest::newRow("modifier") << QByteArray("zh_CN.GB18030@stroke") << QByteArray("GB18030");
    QTest::newRow("UTF-8") << QByteArray("en_US.UTF-8") << QByteArray("UTF-8");
    QTest::newRow("no set") << QByteArray("zh_CN") << QByteArray();
    QTest::newRow("C") << QByteArray("C") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestCliArgs::codesetOfLocaleName()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, codeset);
    QCOMPARE(cli::codesetOfLocaleName(name), codeset);
}

// The bytes are written out for the GBK and GB18030 rows, two for each Chinese character, so 电机位置
// takes eight. The last two rows name a set that cannot hold the text or is not known; both are
// expected to use UTF-8.
void TestCliArgs::localeText_data()
{
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("GBK") << QByteArray("GBK") << "电机位置" << QByteArray("\xb5\xe7\xbb\xfa\xce\xbb\xd6\xc3");
    QTest::newRow("GB18030") << QByteArray("GB18030") << "瞬时转速 ok" << QByteArray("\xcb\xb2\xca\xb1\xd7\xaa\xcb\xd9 ok");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << "电机位置" << QString("电机位置").toUtf8();
    QTest::newRow("C locale's ASCII") << QByteArray("ANSI_X3.4-1968") << "电机" << QString("电机").toUtf8();
    QTest::newRow("a set Qt lacks") << QByteArray("NO-SUCH-SET") << "电机" << QString("电机").toUtf8();
}

void TestCliArgs::localeText()
{
    QFETCH(QByteArray, codeset);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(cli::encodeText(text, codeset), bytes);
    // Decodes the row's bytes, not the output of encodeText, so a mistake made alike in both
    // directions cannot cancel itself out.
    QCOMPARE(cli::decodeText(bytes, codeset), text);
}

// Creates only a core application, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCliArgs)
#include "tst_cli_args.moc"
