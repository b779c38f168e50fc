// The include lines of the whole tree against the floors of the program, and
// the checker itself against a planted tree.

#include "IncludeRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
};

namespace {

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
    QVERIFY(!facts.guiHeaders.contains(QStringLiteral("QString")));
    QStringList found = layers::violations(QStringLiteral(AXTUNE_SOURCE_DIR), &facts);
    // TRANSITIONAL: the command line still reaches window code while its
    // commands move onto the plain modules; this filter goes once they have.
    found.removeIf([](const QString &line) {
        return line.startsWith(QLatin1String("cli/")) && line.contains(QLatin1String("the command line"));
    });
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void TestLayers::rules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("window on the ground floor") << "link/CCommDlg.cpp" << "ui/DialogSeam.h" << true;
    QTest::newRow("window on the top") << "link/CCommDlg.cpp" << "app/CMainFrame.h" << false;
    QTest::newRow("ground floor on the top") << "ui/CChildDialog.cpp" << "app/CMainFrame.h" << false;
    QTest::newRow("ground floor on a window") << "ui/MainWnd.cpp" << "link/CCommDlg.h" << false;
    QTest::newRow("view on a window") << "app/CAxtuneView.cpp" << "params/CParamDlg.h" << true;
    QTest::newRow("frame on a window") << "app/CMainFrame.cpp" << "params/CParamDlg.h" << false;
    QTest::newRow("alarms on the database") << "alarms/CAlarmDlg.cpp" << "params/DriveDatabase.h" << true;
    QTest::newRow("alarms on the parameter window") << "alarms/CAlarmDlg.cpp" << "params/CParamDlg.h" << false;
    QTest::newRow("alarms on the parameter list") << "alarms/CAlarmDlg.cpp" << "params/CParamListCtrl.h" << false;
    QTest::newRow("trial on the wave file") << "trial/CRunTestDlg.cpp" << "wave/WaveFile.h" << true;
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
    QString why;
    QCOMPARE(layers::mayInclude(file, header, &why), allowed);
    QCOMPARE(why.isEmpty(), allowed);
}

void TestLayers::aPlantedIncludeIsFound()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    auto plant = [&root](const QString &rel, const QByteArray &text) {
        QDir(root.path()).mkpath(QFileInfo(rel).path());
        QFile f(root.filePath(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    plant(QStringLiteral("link/CCommDlg.cpp"),
          "#include \"link/CCommDlg.h\"\n#include \"ui/DialogSeam.h\"\n  #  include \"app/CMainFrame.h\"\n");
    plant(QStringLiteral("alarms/CAlarmDlg.cpp"), "// #include \"app/CMainFrame.h\" in a comment\n#include <QDialog>\n");
    plant(QStringLiteral("tests/link/tst_x.cpp"), "#include \"tst_x.moc\"\n#include \"sim/DriveSim.h\"\n");
    const QStringList found = layers::violations(root.path());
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
    QTest::newRow("plain on a window of its folder") << "params/ParamFile.cpp" << "params/CParamDlg.h" << false;
    QTest::newRow("plain on window code of its folder") << "params/ParamFile.cpp" << "params/ParamDlgIds.h" << false;
    QTest::newRow("plain on the ground floor") << "params/ParamFile.cpp" << "ui/DialogSeam.h" << false;
    QTest::newRow("plain on the plot") << "params/ParamFile.cpp" << "plot/Plotix.h" << false;
    QTest::newRow("window on plain") << "params/CParamDlg.cpp" << "params/ParamFile.h" << true;
    QTest::newRow("command line on plain") << "cli/ParamsCommand.cpp" << "params/ParamFile.h" << true;
    QTest::newRow("command line on window code") << "cli/ParamsCommand.cpp" << "params/CParamListCtrl.h" << false;
    QTest::newRow("command line on the ground floor") << "cli/ParamsCommand.cpp" << "ui/DialogSeam.h" << false;
    QTest::newRow("command line on the plot") << "cli/WaveCommands.cpp" << "plot/Plotix.h" << true;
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
    plant(QStringLiteral("params/ParamFile.cpp"),
          "#include \"params/ParamFile.h\"\n#include <QString>\n#include <QtGui/QColor>\n");
    plant(QStringLiteral("params/CParamDlg.cpp"), "#include <QWidget>\n#include \"params/ParamFile.h\"\n");
    plant(QStringLiteral("params/ParamFile.h"), "#include <QWidget>\n");
    const layers::BuildFacts facts = smallFacts();
    const QStringList found = layers::violations(root.path(), &facts);
    QCOMPARE(found.size(), 2);
    QVERIFY2(found[0].startsWith(QLatin1String("params/ParamFile.cpp:3: includes <QtGui/QColor>")),
             qPrintable(found[0]));
    QVERIFY2(found[1].startsWith(QLatin1String("params/ParamFile.h:1: includes <QWidget>")),
             qPrintable(found[1]));
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers_includes.moc"
