// The settings file's reader on its own: the plain text of one key, and the
// entry a stored index selects. The inputs kept beside the fuzz target are
// replayed through the fuzz target's rules.
#include "SettingsChecks.h"
#include "link/SettingsFile.h"

#include <QtTest>

// Pins down how the settings reader treats well-formed and damaged text, using tables of inputs
// with the exact result expected for each. Every text row is read twice, once from memory through
// the shared helper and once from a temporary file, so both routes must agree. The same helper
// then applies the fuzz target's rules to that row, and later to each kept input. The index table
// separately covers turning a stored string into a list position.
class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void readValue_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QByteArray("[COMSetting]\nCOM=2\n") << "COM" << "2";
        QTest::newRow("Windows line ends")
            << QByteArray("[COMSetting]\r\nCOM=3\r\nBaudrate=4\r\n") << "Baudrate" << "4";
        // A lone carriage return ends no line, so both keys are part of the header's line and the
        // lookup falls back to the default.
        QTest::newRow("old Mac line ends are one line")
            << QByteArray("[COMSetting]\rCOM=3\rBaudrate=4\r") << "Baudrate" << "D";
        QTest::newRow("byte order mark before the section")
            << QByteArray("\xEF\xBB\xBF[COMSetting]\nCOM=5\n") << "COM" << "5";
        QTest::newRow("blanks around name, = and value")
            << QByteArray("  [ COMSetting ]  \n\t COM \t=\t 7 \n") << "COM" << "7";
        QTest::newRow("= in the value") << QByteArray("[COMSetting]\nCOM=a=b\n") << "COM"
                                        << "a=b";
        // The first match wins even when it is empty: neither the later 4 nor the default replaces
        // it.
        QTest::newRow("empty value") << QByteArray("[COMSetting]\nCOM=\nCOM=4\n") << "COM" << "";
        QTest::newRow("comment after the header")
            << QByteArray("[COMSetting] ; port\nCOM=1\n") << "COM" << "1";
        QTest::newRow("header never closed") << QByteArray("[COMSetting\nCOM=1\n") << "COM"
                                             << "D";
        QTest::newRow("key in the next section")
            << QByteArray("[COMSetting]\nBaudrate=1\n[Other]\nCOM=1\n") << "COM" << "D";
        // The section resumes at its second header; the 8 between them belongs to another section
        // and is skipped.
        QTest::newRow("section given twice")
            << QByteArray("[COMSetting]\nBaudrate=1\n[Other]\nCOM=8\n[COMSetting]\nCOM=9\n")
            << "COM" << "9";
        QTest::newRow("one quote is kept") << QByteArray("[COMSetting]\nCOM=\"2\n") << "COM"
                                           << "\"2";
        QTest::newRow("mixed quotes are kept") << QByteArray("[COMSetting]\nCOM=\"2'\n") << "COM"
                                               << "\"2'";
        QTest::newRow("no last line end") << QByteArray("[COMSetting]\nCOM=6") << "COM" << "6";
        // The explicit lengths keep the NUL from cutting the literals short. The 20 bytes stop
        // after the 2, so this row has no final line end either.
        QTest::newRow("NUL inside the value")
            << QByteArray("[COMSetting]\nCOM=1\0002\n", 20) << "COM" << QString::fromUtf8("1\0002", 3);
        // C3 starts a two-byte UTF-8 sequence, yet the line feed after it must still end the line,
        // or the header would be lost.
        QTest::newRow("invalid UTF-8 before the key")
            << QByteArray("\xC3\n[COMSetting]\n\xFF\xFE=1\nCOM=4\n") << "COM" << "4";
    }

    // From a device and from the file at a path alike.
    void readValue()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, value);
        // No row stores D as a value, so getting D back means the key was not found.
        const QString def = QStringLiteral("D");
        QCOMPARE(settingschecks::valueOf(content, key, def), value);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Setting.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        // Closing flushes the buffered bytes before the reader opens the path itself.
        file.close();
        QCOMPARE(settingsfile::readValue(path, QStringLiteral("COMSetting"), key, def), value);
        QCOMPARE(settingschecks::check(content), QString());
    }

    void missingFileGivesTheDefault()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(settingsfile::readValue(dir.filePath(QStringLiteral("none.ini")),
                                         QStringLiteral("COMSetting"), QStringLiteral("COM"),
                                         QStringLiteral("0")),
                 QStringLiteral("0"));
    }

    void entryIndex_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::newRow("names an entry") << "2" << 4 << 2;
        QTest::newRow("the last entry") << "3" << 4 << 3;
        // Four entries have indexes 0 to 3, so 4 falls back to the first entry.
        QTest::newRow("one past the end") << "4" << 4 << 0;
        QTest::newRow("negative") << "-1" << 4 << 0;
        // With no first entry to fall back to, the result is -1.
        QTest::newRow("empty list") << "2" << 0 << -1;
        QTest::newRow("digits then letters") << "2abc" << 4 << 2;
        QTest::newRow("leading blanks") << "  1" << 4 << 1;
        QTest::newRow("no digits") << "abc" << 4 << 0;
        // The first five digits, 00001, give 1; reading all six would give 12, which 100 entries
        // would also allow.
        QTest::newRow("six digits: five are read") << "000012" << 100 << 1;
        QTest::newRow("largest five digits") << "99999" << 100000 << 99999;
        // The count of 100000 makes 99999 a valid index, so the cut shows instead of the fallback
        // to 0.
        QTest::newRow("beyond 32 bits, cut to five") << "99999999999" << 100000 << 99999;
    }

    void entryIndex()
    {
        QFETCH(QString, value);
        QFETCH(int, count);
        QFETCH(int, index);
        QCOMPARE(settingsfile::entryIndex(value, count), index);
    }

    // Inputs kept beside the fuzz target (seeds and any that once failed).
    void keptFuzzInputs()
    {
        QDir corpus(QStringLiteral(SETTINGS_CORPUS));
        const QStringList names = corpus.entryList(QDir::Files);
        // A missing or empty directory would otherwise let the loop pass without checking
        // anything.
        QVERIFY2(!names.isEmpty(), SETTINGS_CORPUS);
        for (const QString &name : names) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The name stands on both sides so that a failure shows which input caused it.
            QCOMPARE(name + u' ' + settingschecks::check(file.readAll()), name + u' ');
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_link_settingsfile.moc"
