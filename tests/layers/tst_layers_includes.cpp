// The include lines of the whole tree against the floors of the program, the
// drive calls of the covered folders against the register map, and both
// checkers against planted sources.

#include "IncludeRules.h"
#include "RegisterLiterals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Two of the tests read the real source tree through paths the build passes in as macros; the
// others feed the checkers short strings or a temporary folder. QtTest runs a function named
// x_data ahead of x and then x once for each row it made, so such pairs have to keep their names,
// and a test has to stay a private slot to be run.
class TestLayers : public QObject {
    Q_OBJECT
private slots:
    void theTreeKeepsItsFloors();
    void rules_data();
    void rules();
    void aPlantedIncludeIsFound();
    void plainRules_data();
    void plainRules();
    void aPlantedWidgetInAPlainModuleIsFound();
    void coveredSourcesNameTheirRegisters();
    void registerLiterals_data();
    void registerLiterals();
    void aPlantedRegisterNumberIsFound();
};

namespace {

// Both macros must be string literals, as QStringLiteral takes nothing else. The include folders
// come as one text with colons between them; the empty part that a trailing colon leaves is
// dropped, so it is not handed on as a folder.
layers::BuildFacts treeFacts()
{
    return layers::readBuildFacts(QStringLiteral(AXTUNE_PLAIN_SOURCES),
                                  QStringLiteral(AXTUNE_GUI_INCLUDE_DIRS).split(u':', Qt::SkipEmptyParts));
}

// A parameter folder whose file reader is plain and whose window is not.
layers::BuildFacts smallFacts()
{
    layers::BuildFacts facts;
    facts.plainFiles = {QStringLiteral("params/ParamFile.cpp"), QStringLiteral("params/ParamFile.h"),
                        QStringLiteral("params/DriveDatabase.h"), QStringLiteral("wave/WaveFile.h")};
    // Each header stands here bare and with its module's folder, since a source may write
    // <QWidget> or <QtWidgets/QWidget>.
    facts.guiHeaders = {QStringLiteral("QWidget"), QStringLiteral("QColor"),
                        QStringLiteral("QtWidgets/QWidget"), QStringLiteral("QtGui/QColor")};
    return facts;
}

} // namespace

void TestLayers::theTreeKeepsItsFloors()
{
    const layers::BuildFacts facts = treeFacts();
    // Without these the plain rules would pass on anything.
    QVERIFY2(!facts.plainFiles.isEmpty(), AXTUNE_PLAIN_SOURCES " lists no plain module");
    QVERIFY(facts.guiHeaders.contains(QStringLiteral("QWidget")));
    QVERIFY(facts.guiHeaders.contains(QStringLiteral("QColor")));
    // QString belongs to Qt Core, which plain modules may use; were it in the list, their ordinary
    // includes would count as forbidden.
    QVERIFY(!facts.guiHeaders.contains(QStringLiteral("QString")));
    const QStringList found = layers::violations(QStringLiteral(AXTUNE_SOURCE_DIR), &facts);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void TestLayers::rules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("allowed");
    // ui/ lies below the feature folders, so a window may use it; the three rows that follow go
    // upwards and are refused.
    QTest::newRow("window on the ground floor") << "link/CCommDlg.cpp" << "ui/DialogSeam.h" << true;
    QTest::newRow("window on the top") << "link/CCommDlg.cpp" << "app/CMainFrame.h" << false;
    QTest::newRow("ground floor on the top") << "ui/CChildDialog.cpp" << "app/CMainFrame.h" << false;
    QTest::newRow("ground floor on a window") << "ui/MainWnd.cpp" << "link/CCommDlg.h" << false;
    // The including files of this row and the next both lie in app/, so the folder alone does not
    // decide: the view may include a window's header, the frame may not.
    QTest::newRow("view on a window") << "app/CAxtuneView.cpp" << "params/CParamDlg.h" << true;
    QTest::newRow("frame on a window") << "app/CMainFrame.cpp" << "params/CParamDlg.h" << false;
    QTest::newRow("alarms on the database") << "alarms/CAlarmDlg.cpp" << "params/DriveDatabase.h" << true;
    QTest::newRow("alarms on the parameter window") << "alarms/CAlarmDlg.cpp" << "params/CParamDlg.h" << false;
    QTest::newRow("alarms on the parameter list") << "alarms/CAlarmDlg.cpp" << "params/CParamListCtrl.h" << false;
    QTest::newRow("trial on the wave file") << "trial/CRunTestDlg.cpp" << "wave/WaveFile.h" << true;
    QTest::newRow("trial on the parameter table") << "trial/CGainPage.cpp" << "params/ParamTable.h" << true;
    QTest::newRow("trial on the parameter window") << "trial/CGainPage.cpp" << "params/CParamDlg.h" << false;
    QTest::newRow("trial on the wave window") << "trial/CRunTestDlg.cpp" << "wave/CWaveDlg.h" << false;
    QTest::newRow("wave on trial") << "wave/CWaveDlg.cpp" << "trial/CaptureWorker.h" << false;
    QTest::newRow("params on alarms") << "params/CParamDlg.cpp" << "alarms/AlarmQuery.h" << false;
    QTest::newRow("program on the simulator") << "link/CPortSource.cpp" << "sim/DriveSim.h" << false;
    QTest::newRow("connection on the published ports") << "link/CPortSource.cpp" << "simports/PortRegistry.h" << true;
    QTest::newRow("plot on the ground floor") << "plot/Plotix.cpp" << "ui/DialogSeam.h" << false;
    QTest::newRow("plot on common") << "plot/Plotix.cpp" << "common/PostedMessage.h" << true;
    QTest::newRow("link library on the plot") << "linkport/CLinkport.cpp" << "plot/Plotix.h" << false;
    QTest::newRow("simulator on the program") << "sim/DriveModel.cpp" << "ui/LinkState.h" << false;
    QTest::newRow("simulator on signal processing") << "sim/ServoModel.cpp" << "dsp/Biquad.h" << true;
    QTest::newRow("signal processing on the plot") << "dsp/Spectrum.cpp" << "plot/Plotix.h" << false;
    // A header named without its folder is refused here even though both files would lie in plot/;
    // the test's own header at the end of the table is allowed in that form.
    QTest::newRow("header without its folder") << "plot/PlotixState.h" << "Plotix.h" << false;
    QTest::newRow("test on the simulator") << "tests/link/tst_commdlg.cpp" << "sim/DriveSim.h" << true;
    QTest::newRow("test of a window on the top") << "tests/params/tst_paramdlg.cpp" << "app/CMainFrame.h" << false;
    QTest::newRow("program test on the top") << "tests/app/tst_mainframe.cpp" << "app/CMainFrame.h" << true;
    QTest::newRow("test's own header") << "tests/link/tst_commdlg.cpp" << "AppFixture.h" << true;
}

void TestLayers::rules()
{
    QFETCH(QString, file);
    QFETCH(QString, header);
    QFETCH(bool, allowed);
    // A fresh string for each row: it has to stay empty when the include is allowed and to be
    // filled when it is refused.
    QString why;
    QCOMPARE(layers::mayInclude(file, header, &why), allowed);
    QCOMPARE(why.isEmpty(), allowed);
}

void TestLayers::aPlantedIncludeIsFound()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The parent folder has to be made first, as QFile creates no folders. The file is closed when
    // f goes out of scope, which writes the text out before the checker reads it.
    auto plant = [&root](const QString &rel, const QByteArray &text) {
        QDir(root.path()).mkpath(QFileInfo(rel).path());
        QFile f(root.filePath(rel));
        // In a lambda a failed check leaves the lambda only; the failure is recorded, but the test
        // itself goes on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Only the third include goes against the floors. The blanks around its # are legal to the
    // preprocessor, so the checker has to see through them.
    plant(QStringLiteral("link/CCommDlg.cpp"),
          "#include \"link/CCommDlg.h\"\n#include \"ui/DialogSeam.h\"\n  #  include \"app/CMainFrame.h\"\n");
    plant(QStringLiteral("alarms/CAlarmDlg.cpp"), "// #include \"app/CMainFrame.h\" in a comment\n#include <QDialog>\n");
    plant(QStringLiteral("tests/link/tst_x.cpp"), "#include \"tst_x.moc\"\n#include \"sim/DriveSim.h\"\n");
    const QStringList found = layers::violations(root.path());
    // QCOMPARE leaves the function when it fails, so found[0] below is not read from an empty
    // list.
    QCOMPARE(found.size(), 1);
    QVERIFY2(found[0].startsWith(QLatin1String("link/CCommDlg.cpp:3: includes \"app/CMainFrame.h\"")),
             qPrintable(found[0]));
}

void TestLayers::plainRules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("plain on plain") << "params/ParamFile.cpp" << "params/DriveDatabase.h" << true;
    QTest::newRow("plain on the link") << "params/ParamFile.cpp" << "linkport/CLinkport.h" << true;
    // Neither this header nor the one in the next row is among the plain files of smallFacts, so
    // sharing the folder params/ with the including file does not help them.
    QTest::newRow("plain on a window of its folder") << "params/ParamFile.cpp" << "params/CParamDlg.h" << false;
    QTest::newRow("plain on window code of its folder") << "params/ParamFile.cpp" << "params/ParamDlgIds.h" << false;
    QTest::newRow("plain on the ground floor") << "params/ParamFile.cpp" << "ui/DialogSeam.h" << false;
    QTest::newRow("plain on the plot") << "params/ParamFile.cpp" << "plot/Plotix.h" << false;
    QTest::newRow("window on plain") << "params/CParamDlg.cpp" << "params/ParamFile.h" << true;
    QTest::newRow("command line on plain") << "cli/ParamsCommand.cpp" << "params/ParamFile.h" << true;
    QTest::newRow("command line on window code") << "cli/ParamsCommand.cpp" << "params/CParamListCtrl.h" << false;
    QTest::newRow("command line on the ground floor") << "cli/ParamsCommand.cpp" << "ui/DialogSeam.h" << false;
    QTest::newRow("command line on the plot") << "cli/WaveCommands.cpp" << "plot/Plotix.h" << true;
    // wave/WavePlot.h is not among the plain files of smallFacts, so this row calls for an
    // allowance beyond that list; wave/CWaveDlg.h in the next row stays refused.
    QTest::newRow("command line's picture of a wave file") << "cli/WaveCommands.cpp" << "wave/WavePlot.h" << true;
    QTest::newRow("command line on the wave window") << "cli/WaveCommands.cpp" << "wave/CWaveDlg.h" << false;
    QTest::newRow("window code on the ground floor") << "params/CParamDlg.cpp" << "ui/DialogSeam.h" << true;
}

void TestLayers::plainRules()
{
    QFETCH(QString, file);
    QFETCH(QString, header);
    QFETCH(bool, allowed);
    const layers::BuildFacts facts = smallFacts();
    QString why;
    QCOMPARE(layers::mayInclude(file, header, &why, &facts), allowed);
    QCOMPARE(why.isEmpty(), allowed);
}

void TestLayers::aPlantedWidgetInAPlainModuleIsFound()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    auto plant = [&root](const QString &rel, const QByteArray &text) {
        QDir(root.path()).mkpath(QFileInfo(rel).path());
        QFile f(root.filePath(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // This file is plain by smallFacts: <QString> is Qt Core and fits, <QtGui/QColor> does not.
    // The colour header is written with its module's folder, a form guiHeaders lists too.
    plant(QStringLiteral("params/ParamFile.cpp"),
          "#include \"params/ParamFile.h\"\n#include <QString>\n#include <QtGui/QColor>\n");
    plant(QStringLiteral("params/CParamDlg.cpp"), "#include <QWidget>\n#include \"params/ParamFile.h\"\n");
    // Headers are held to the plain rules as well; otherwise ParamFile.cpp would get Qt Widgets by
    // way of this one. The same include in CParamDlg.cpp above is fine, as that file is not plain.
    plant(QStringLiteral("params/ParamFile.h"), "#include <QWidget>\n");
    const layers::BuildFacts facts = smallFacts();
    const QStringList found = layers::violations(root.path(), &facts);
    QCOMPARE(found.size(), 2);
    QVERIFY2(found[0].startsWith(QLatin1String("params/ParamFile.cpp:3: includes <QtGui/QColor>")),
             qPrintable(found[0]));
    QVERIFY2(found[1].startsWith(QLatin1String("params/ParamFile.h:1: includes <QWidget>")),
             qPrintable(found[1]));
}

// The sources whose drive calls take their registers from the register map.
// Folders (or single files, where a folder is shared) join as their owners
// convert them; still to come: sim/, linkport/ and bench/linkport/, then
// every production folder.
const QStringList kRegisterMapUsers = {
    QStringLiteral("app"),
    QStringLiteral("link"),
    QStringLiteral("common"),
    QStringLiteral("ui"),
    QStringLiteral("plot"),
    QStringLiteral("simports"),
    QStringLiteral("sim"),
    QStringLiteral("linkport"),
    QStringLiteral("dsp"),
    QStringLiteral("app/screenshooter"),
    QStringLiteral("params"),
    QStringLiteral("alarms"),
    QStringLiteral("trial"),
    QStringLiteral("wave"),
    QStringLiteral("cli"),
    QStringLiteral("bench/alarms"),
    QStringLiteral("bench/dsp"),
    QStringLiteral("bench/linkport"),
    QStringLiteral("bench/params"),
    QStringLiteral("bench/plot"),
    QStringLiteral("bench/sim"),
    QStringLiteral("bench/support"),
    QStringLiteral("bench/trial"),
    QStringLiteral("bench/wave"),
};

void TestLayers::coveredSourcesNameTheirRegisters()
{
    // Folders are searched with their subfolders, and app/screenshooter lies within app, so its
    // files are looked at once despite both entries. A listed path that does not exist fails the
    // test as well, so renaming a folder means changing the list.
    const QStringList found = registerliterals::violations(QStringLiteral(AXTUNE_SOURCE_DIR), kRegisterMapUsers);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

// A row is a source text, the call and argument the finding has to show, and the line of the
// call's name. The rows without a call are counterexamples.
void TestLayers::registerLiterals_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("call"); // empty: no hit
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("line");
    // Numbers where a register goes.
    QTest::newRow("link read") << "x = link->ReadValue(dev, 160);" << "ReadValue" << "160" << 1;
    QTest::newRow("link write") << "l.WriteValue(deviceAddress(), 95, v);" << "WriteValue" << "95" << 1;
    QTest::newRow("command word") << "l->WriteRegister(device, 53, 2);" << "WriteRegister" << "53" << 1;
    QTest::newRow("block read") << "link.BatchRead(1, 10000, 40);" << "BatchRead" << "10000" << 1;
    QTest::newRow("block write") << "link.BatchWrite(1, 0x20, 4, data);" << "BatchWrite" << "0x20" << 1;
    // The cast comes off only for the test, which then sees 20 * k; the finding shows the argument
    // as written.
    QTest::newRow("cast") << "link->BatchRead(1, std::uint16_t(20 * k), 20);" << "BatchRead" << "std::uint16_t(20 * k)"
                          << 1;
    QTest::newRow("static cast") << "ReadValue(d, static_cast<std::uint16_t>(500u))" << "ReadValue"
                                 << "static_cast<std::uint16_t>(500u)" << 1;
    QTest::newRow("number first") << "BatchRead(d, 10000 + 2 * k, n)" << "BatchRead" << "10000 + 2 * k" << 1;
    QTest::newRow("retrying read") << "linkretry::readValue(link, device, 202)" << "linkretry::readValue" << "202" << 1;
    QTest::newRow("command once") << "linkretry::writeCommand(m_link, d, 9807, w)" << "linkretry::writeCommand"
                                  << "9807" << 1;
    QTest::newRow("32-bit pair") << "ReadLong(link, device, 330)" << "ReadLong" << "330" << 1;
    QTest::newRow("page's 32-bit pair") << "WriteLong(330, value)" << "WriteLong" << "330" << 1;
    QTest::newRow("command line link") << "link.write(device, 500, DRIVE_SAVE_WORD, false);" << "link.write" << "500"
                                       << 1;
    QTest::newRow("command line link member") << "m_link.read(device, 200)" << "m_link.read" << "200" << 1;
    QTest::newRow("page edit") << "showRegister(m_edSpeed, 99);" << "showRegister" << "99" << 1;
    QTest::newRow("test access") << "drive.peek(10000 + 2 * 8191)" << "peek" << "10000 + 2 * 8191" << 1;
    // The name stands on the third line of the text and its number on the fourth; the finding
    // gives the third. The comment is blanked without losing its line break, or the count would be
    // one short.
    QTest::newRow("over lines") << "// one\nconst auto v =\n    link.ReadValue(device,\n                   160);"
                                << "ReadValue" << "160" << 3;
    // show is no drive call, but the search goes on inside its arguments. The 2 is the register of
    // the inner call, while the 3 belongs to the outer one.
    QTest::newRow("inside a call") << "show(link.ReadValue(1, 2), 3)" << "ReadValue" << "2" << 1;
    QTest::newRow("own number constant") << "constexpr std::uint16_t kEnable = 95;\nl->WriteValue(d, kEnable, 1);"
                                         << "WriteValue" << "kEnable (= 95)" << 2;
    QTest::newRow("second of a chain") << "constexpr std::uint16_t kRevs = 97, kPulses = 98;\nlink.read(d, kPulses);"
                                       << "link.read" << "kPulses (= 98)" << 2;
    // The source does not define this constant; it comes from the map registerLiterals hands in,
    // where it is stored with and without its namespace. The next row uses the second form.
    QTest::newRow("another file's constant") << "linkretry::readValue(link, d, alarmregs::kFirstAlarm);"
                                             << "linkretry::readValue" << "alarmregs::kFirstAlarm (= 160)" << 1;
    QTest::newRow("another file's constant, unqualified") << "linkretry::readValue(link, d, kFirstAlarm);"
                                                          << "linkretry::readValue" << "kFirstAlarm (= 160)" << 1;
    QTest::newRow("constant with offset") << "BatchRead(d, kMemory + 2 * k, n)" << "BatchRead" << "kMemory + 2 * k (= 10000)"
                                          << 1;
    // The class that defines it has a base class, so this also covers a class name with more text
    // before its brace.
    QTest::newRow("a class's constant") << "drive.poke(Capture::kSetUp, 1);" << "poke" << "Capture::kSetUp (= 9801)" << 1;
    QTest::newRow("local constant in a function")
        << "void f()\n{\n    constexpr int kRun = 53;\n    link.write(1, kRun, 2);\n}" << "link.write" << "kRun (= 53)" << 4;
    // Names, offsets from names and calls that only look alike.
    QTest::newRow("named") << "link->ReadValue(1, drivereg::kAlarm1)" << "" << "" << 0;
    QTest::newRow("named with offset") << "ReadValue(device, address + 1)" << "" << "" << 0;
    // The bare name kFirstAlarm is known with 160, so only the drivereg qualifier keeps this from
    // being a hit.
    QTest::newRow("map's name like another's") << "ReadValue(device, drivereg::kFirstAlarm)" << "" << "" << 0;
    // The local kRun is set from a name and not from a number, so it is not gathered and the call
    // passes.
    QTest::newRow("constant from the map") << "constexpr std::uint16_t kRun = drivereg::kRun;\nReadValue(d, kRun);" << ""
                                           << "" << 0;
    // kFirstRegister is known from eachdownload, yet a qualified name is looked up with its
    // qualifier, and monitormap::kFirstRegister is not there.
    QTest::newRow("same name, other namespace")
        << "linkretry::batchRead(*link, d, monitormap::kFirstRegister, n);" << "" << "" << 0;
    QTest::newRow("computed constant") << "constexpr auto kA = std::uint16_t(5);\nReadValue(d, kA);" << "" << "" << 0;
    QTest::newRow("constexpr function") << "constexpr int f(int a = 3) { return a; }\nReadValue(d, a);" << "" << "" << 0;
    QTest::newRow("named pair") << "ReadLong(link, device, drivereg::kPositionIncrement)" << "" << "" << 0;
    // A declaration looks like a call to the search. It passes because uint16_t reg = 2 neither
    // starts with a number nor is a single name followed by an operator.
    QTest::newRow("declaration") << "int16_t ReadValue(uint8_t device, uint16_t reg = 2);" << "" << "" << 0;
    QTest::newRow("device and count are numbers") << "BatchRead(1, first, 40)" << "" << "" << 0;
    QTest::newRow("a file's write") << "m_file.write(data, 500);" << "" << "" << 0;
    QTest::newRow("settings read") << "settingsfile::readValue(path, section, key, 3)" << "" << "" << 0;
    QTest::newRow("not a retrying call") << "other::readValue(a, b, 160)" << "" << "" << 0;
    QTest::newRow("comment") << "// link->ReadValue(1, 160) is the alarm" << "" << "" << 0;
    QTest::newRow("block comment") << "/* ReadValue(1,\n 160) */ x();" << "" << "" << 0;
    QTest::newRow("string") << "warn(\"ReadValue(1, 160)\");" << "" << "" << 0;
    QTest::newRow("digit separator") << "auto n = 1'000; ReadValue(d, kRun);" << "" << "" << 0;
    QTest::newRow("unclosed") << "ReadValue(1, 160" << "" << "" << 0;
}

void TestLayers::registerLiterals()
{
    QFETCH(QString, source);
    QFETCH(QString, call);
    QFETCH(QString, argument);
    QFETCH(int, line);
    // Number constants of other files, as the tree check gathers them.
    const QHash<QString, QString> others = registerliterals::numberConstants(
        QStringLiteral("namespace alarmregs {\nconstexpr std::uint16_t kFirstAlarm = 160;\n}\n"
                       "namespace capture {\nconstexpr std::uint32_t kMemory = 10000;\n}\n"
                       "namespace eachdownload {\nconstexpr int kFirstRegister = 1;\n}\n"
                       "class Capture : public Base {\n    static constexpr std::uint16_t kSetUp = 9801;\n};\n"));
    // The others hold 160, 10000, 1 and 9801, each under its bare name and its qualified one, such
    // as capture::kMemory. They apply to each row, so a new row that reuses one of these names may
    // hit because of them.
    const QList<registerliterals::Hit> hits = registerliterals::literalRegisterCalls(source, others);
    if (call.isEmpty()) {
        // value(0) gives a default Hit when the list is empty, so the message can be built even
        // when there is nothing to report.
        QVERIFY2(hits.isEmpty(), qPrintable(hits.value(0).call + QStringLiteral(": ") + hits.value(0).argument));
        return;
    }
    // Exactly one finding is wanted, so a call reported twice fails too. The check also guards
    // hits[0] below.
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits[0].call, call);
    QCOMPARE(hits[0].argument, argument);
    QCOMPARE(hits[0].line, line);
}

void TestLayers::aPlantedRegisterNumberIsFound()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    auto plant = [&root](const QString &rel, const QByteArray &text) {
        QDir(root.path()).mkpath(QFileInfo(rel).path());
        QFile f(root.filePath(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    plant(QStringLiteral("link/CCommDlg.cpp"), "void f()\n{\n    link->ReadValue(deviceAddress(), 2);\n}\n");
    // This one lies in a subfolder and in a header, and goes through a helper: of its numbers only
    // the 95, argument 2, is the register.
    plant(QStringLiteral("link/Sub/Deep.h"), "inline void g() { linkretry::writeValue(l, 1, 95, 1); }\n");
    plant(QStringLiteral("common/DriveRegisters.h"), "constexpr auto x = ReadValue(1, 2);\n");
    // Asked for as a single file, so Theirs.cpp beside it stays out of the search, though its 500
    // would be a hit.
    plant(QStringLiteral("cli/Mine.cpp"), "link.read(device, drivereg::kRun);\n");
    plant(QStringLiteral("cli/Theirs.cpp"), "link.read(device, 500);\n");
    // alarms is not among the asked paths, but its constants are still gathered; the finding in
    // link/Uses.cpp depends on that.
    plant(QStringLiteral("alarms/AlarmRegisters.h"), "namespace alarmregs {\nconstexpr std::uint16_t kFirstAlarm = 160;\n}\n");
    plant(QStringLiteral("link/Uses.cpp"), "x = linkretry::readValue(l, d, alarmregs::kFirstAlarm);\n");
    // Constants below tests/ are not gathered. Were this one, the bare kRun in link/Map.cpp would
    // be reported as 53.
    plant(QStringLiteral("tests/link/tst_x.cpp"), "constexpr std::uint16_t kRun = 53;\n");
    plant(QStringLiteral("link/Map.cpp"), "using namespace drivereg;\nx = link->ReadValue(d, kRun);\n");
    const QStringList found = registerliterals::violations(
        root.path(), {QStringLiteral("link"), QStringLiteral("common"), QStringLiteral("cli/Mine.cpp"),
                      QStringLiteral("wave")});
    // The whole list is compared, order included: the missing folder comes first, then the files
    // in sorted order. The 2 in common/DriveRegisters.h must not appear, although common was asked
    // for.
    QCOMPARE(found, (QStringList{
                        QStringLiteral("wave: no such file or folder"),
                        QStringLiteral("link/CCommDlg.cpp:3: ReadValue takes register 2 as a number"),
                        QStringLiteral("link/Sub/Deep.h:1: linkretry::writeValue takes register 95 as a number"),
                        QStringLiteral("link/Uses.cpp:1: linkretry::readValue takes register "
                                       "alarmregs::kFirstAlarm (= 160) as a number"),
                    }));
}

// Runs with a core application only, so no display is needed. The .moc file below has to be
// included because a Q_OBJECT class defined in a .cpp file gets its meta-object code that way.
QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers_includes.moc"
