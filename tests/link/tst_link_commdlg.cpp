// The connection dialog against a simulated drive on a pseudo-terminal: real
// Modbus RTU frames through the program's own link object.
#include "AppFixture.h"

#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "link/CommDlgIds.h"
#include "link/CCommDlg.h"
#include "link/CPortSource.h"
#include "linkport/CLinkport.h"

#include "sim/DriveSim.h"

#include "common/ProgramDir.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {
// These four commands are switched as a group: the tests expect all of them enabled after offline
// mode or a connection, and all of them disabled after a failed attempt.
constexpr int kDriveCommands[] = {res::ID_PARAMETERS, res::ID_TRIAL_RUN, res::ID_WAVE_MONITOR,
                                  res::ID_ALARMS};

// The controls of one connection dialog, found by their ids.
struct Comm {
    // Every pointer stays null when no dialog was found, and a single control is null when its id
    // is missing. The struct owns nothing. Its pointers stay usable after the dialog is hidden,
    // because hiding does not delete it.
    CCommDlg *dlg = nullptr;
    QComboBox *model = nullptr, *port = nullptr, *baud = nullptr, *device = nullptr;
    QPushButton *connect = nullptr, *offline = nullptr;

    // The texts come in list order, so comparing them with an expected list checks the order of
    // the ports as well as their names.
    QStringList ports() const
    {
        QStringList l;
        for (int i = 0; i < port->count(); ++i)
            l << port->itemText(i);
        return l;
    }
    // The order is model, port, baud rate, device, the same as in the expected lists of
    // loadSettings_data. A list without a selection gives -1.
    QList<int> selection() const
    {
        return {model->currentIndex(), port->currentIndex(), baud->currentIndex(),
                device->currentIndex()};
    }
};

// A file that is missing or cannot be opened gives an empty array, just as an empty file does.
// loadSettings relies on this in its row without a settings file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder must already exist. The file is closed when f goes out of scope, so the bytes are on
// disk before the caller opens a dialog. A failed QVERIFY leaves only this helper: the failure is
// recorded, but the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

// Each test gets a fresh program and, where it needs a drive, a simulator on a pseudo-terminal.
// The usual order is to set the ports the machine should seem to have, start the program, write
// the settings file and open a dialog, since a dialog fills its lists and reads the file at
// opening. A simulator must be published before the dialog that is to list it opens. Boxes the
// program shows are recorded by the fixture, and a test takes them away with expectBox.
class TestCommDlg : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void templateControls();
    void closeBoxEscapeAndEnterOnlyHide();
    void offlineModeEnablesDriveCommands();
    void modelSelectionAtOpening();
    void modelsFromTheDatabase();
    void typedModel_data();
    void typedModel();
    void connectToSimulatedDrive();
    void disconnectReconfiguresBeforeClosing();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void driveDoesNotAnswer_data();
    void driveDoesNotAnswer();
    void simulatorVanishesWhileConnected();
    void everyOpenDialogFollowsThePort();
    void typedPortIsOpened();
    void connectAfterOfflineMode();
    void stateFollowsEverySequence_data();
    void stateFollowsEverySequence();
    void portList_data();
    void portList();
    void loadSettings_data();
    void loadSettings();
    void settingsAreReadAfresh();
    void settingsNeedTheSettingsFolder();
    void installedProgramKeepsTheChoicesInTheUsersConfig();

private:
    void startProgram(bool withSettingsDir = true);
    Comm openDialog();
    QString startSimulator();
    void expectBox(const QString &text, const QString &caption);
    // A drive database of the test's own, chosen as --db would: parameter
    // tables of KTA_X (known), KTF and KTC (further), and the alarm table.
    void chooseDatabase();

    // Null until startProgram. Settings paths come from it, so a test can write the settings file
    // only after the program was started.
    std::unique_ptr<AppFixture> m_app;
    // Null until a test starts a simulator. Resetting it in the middle of a test is how the drive
    // is taken away.
    std::unique_ptr<drivesim::DriveSim> m_sim;
    // The reader set in init looks this up at each call, so a test may change it while the program
    // runs and the next dialog opened lists the new ports.
    QStringList m_systemPorts;
    // False stands for a system list that cannot be read, which is not the same as an empty one:
    // the first gives the template entries COM1 to COM9, the second an empty port list.
    bool m_systemReadable = true;
};

// Qt Test runs this before every test function and again before every data row, so no row inherits
// the ports of the one before it.
void TestCommDlg::init()
{
    m_systemPorts.clear();
    m_systemReadable = true;
    // The machine's own serial ports are never offered to a test.
    CPortSource::setSystemReader([this]() -> std::optional<QStringList> {
        if (!m_systemReadable)
            return std::nullopt;
        return m_systemPorts;
    });
}

// Runs after every test and data row, also after a failed one. The reader captures this test
// object and is static to CPortSource, so it has to be taken out again here.
void TestCommDlg::cleanup()
{
    // The boxes no test asked for are collected first, while the fixture that recorded them still
    // exists.
    QStringList unexpected;
    if (m_app)
        unexpected = m_app->dialogs.reset();
    // The program goes before the simulator, so the drive outlives the link that may still hold
    // its port.
    m_app.reset();
    m_sim.reset();
    CPortSource::setSystemReader(nullptr);
    // A database chosen by chooseDatabase must not carry over into the next test.
    programdir::ChooseDatabase(QString());
    // This check stands last because a failing QVERIFY2 returns at once, and the resets above it
    // would then be skipped.
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

// A test that needs its own database calls chooseDatabase before this. When QVERIFY fails here it
// returns only from this helper, not from the test that called it.
void TestCommDlg::startProgram(bool withSettingsDir)
{
    m_app = std::make_unique<AppFixture>(QStringLiteral("prog"), withSettingsDir);
    QVERIFY(m_app->started());
}

// Triggers the menu command as a user would and collects the controls of the dialog it opened.
// Every call makes another dialog, and hidden ones stay children of the view, so the new one has
// to be picked out from among the older ones.
Comm TestCommDlg::openDialog()
{
    m_app->command(res::ID_CONNECT)->trigger();
    Comm c;
    // The newest dialog is taken to be the one with the highest handle, whatever order
    // findChildren returns. With no dialog at all value(0) gives null and the loop does not run,
    // so the null pointer is not followed.
    c.dlg = m_app->view()->findChildren<CCommDlg *>().value(0);
    for (CCommDlg *d : m_app->view()->findChildren<CCommDlg *>())
        if (d->handle() > c.dlg->handle())
            c.dlg = d; // the newest
    if (!c.dlg)
        return c;
    c.model = c.dlg->findChild<QComboBox *>(idName(commdlg::IDC_MODEL));
    c.port = c.dlg->findChild<QComboBox *>(idName(commdlg::IDC_PORT));
    c.baud = c.dlg->findChild<QComboBox *>(idName(commdlg::IDC_BAUD));
    c.device = c.dlg->findChild<QComboBox *>(idName(commdlg::IDC_DEVICE));
    c.connect = c.dlg->findChild<QPushButton *>(idName(commdlg::IDC_CONNECT));
    c.offline = c.dlg->findChild<QPushButton *>(idName(commdlg::IDC_OFFLINE));
    return c;
}

// Starts a drive that answers at address 1 and publishes its port, which puts it at the end of the
// port list of dialogs opened afterwards. Failure is reported as an empty string, which callers
// must check before going on.
QString TestCommDlg::startSimulator()
{
    m_sim = std::make_unique<drivesim::DriveSim>(1);
    std::string error;
    if (!m_sim->start(&error)) {
        qWarning("simulator: %s", error.c_str());
        return QString();
    }
    // Without this step the port works but no list offers it, as typedPortIsOpened needs.
    m_sim->publish();
    return QString::fromStdString(m_sim->portPath());
}

// Exactly one box must have appeared since the last clearing. It is cleared at the end, so a later
// check that no box is there sees only new ones. The box comes up inside the click, which is why
// tests queue its answer with answerNext beforehand.
void TestCommDlg::expectBox(const QString &text, const QString &caption)
{
    const auto &boxes = m_app->dialogs.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, text);
    QCOMPARE(boxes[0].caption, caption);
    QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    m_app->dialogs.clearBoxes();
}

void TestCommDlg::templateControls()
{
    startProgram();
    const Comm c = openDialog();
    QVERIFY(c.dlg && c.model && c.port && c.baud && c.device && c.connect && c.offline);
    QCOMPARE(c.dlg->windowTitle(), QStringLiteral("通信"));
    QCOMPARE(c.connect->text(), QStringLiteral("连接"));
    QCOMPARE(c.offline->text(), QStringLiteral("离线模式"));
    // The fifth entry, index 4, is empty. It can be selected like the others, and
    // modelSelectionAtOpening shows what comes of choosing it.
    QStringList models;
    for (int i = 0; i < c.model->count(); ++i)
        models << c.model->itemText(i);
    QCOMPARE(models, (QStringList{"KTA_X", "KTA_W", "KTB", "KTE", ""}));
    QStringList bauds;
    for (int i = 0; i < c.baud->count(); ++i)
        bauds << c.baud->itemText(i);
    QCOMPARE(bauds, (QStringList{"9600", "19200", "38400", "57600", "115200"}));
    // With the numbers 0 to 127 in order, index and device number are the same, and the other
    // tests rely on that: setCurrentIndex(5) means device 5.
    QCOMPARE(c.device->count(), 128);
    QCOMPARE(c.device->itemText(0), QStringLiteral("0"));
    QCOMPARE(c.device->itemText(127), QStringLiteral("127"));
    // The dialog's window opens at (50, 100), 420 by 400 pixels.
    QCOMPARE(c.dlg->subWindow()->geometry(), QRect(50, 100, 420, 400));
    // Every control lies inside the part of the dialog the window shows.
    QVERIFY(c.dlg->isVisible());
    // Child geometry is relative to the dialog, so it is compared with rect(), which starts at
    // 0,0. Only direct children count, because the inner parts of a combo box have positions
    // relative to that box.
    for (QWidget *w : c.dlg->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        QVERIFY2(c.dlg->rect().contains(w->geometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                .arg(w->objectName()).arg(w->x()).arg(w->y()).arg(w->width())
                                .arg(w->height()).arg(c.dlg->width()).arg(c.dlg->height())));
}

// Way 0 closes the window, way 1 presses Escape and way 2 presses Return in the model's edit
// field. None of them may press a button or delete the dialog.
void TestCommDlg::closeBoxEscapeAndEnterOnlyHide()
{
    startProgram();
    for (int way = 0; way < 3; ++way) {
        const Comm c = openDialog();
        // The QPointer turns null if the dialog is deleted, where the plain pointer in c would be
        // left dangling.
        QPointer<CCommDlg> dlg(c.dlg);
        if (way == 0)
            QVERIFY(c.dlg->subWindow()->close());
        else
            QTest::keyClick(c.model->lineEdit(), way == 1 ? Qt::Key_Escape : Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
        QVERIFY(!dlg->subWindow()->isVisible());
        // Deletion could come with a delay, so the test waits three times the fixture's close
        // delay before looking at the pointer.
        QTest::qWait(3 * AppFixture::closeDelayMs());
        QVERIFY2(dlg, "the connection dialog keeps its window");
    }
    // One dialog for each of the three passes: a hidden dialog is kept, and the next opening makes
    // a new one instead of showing it again.
    QCOMPARE(m_app->view()->findChildren<CCommDlg *>().size(), 3);
    QCOMPARE(m_app->frame()->m_bLinkActive, 0); // hiding is not a choice
}

void TestCommDlg::offlineModeEnablesDriveCommands()
{
    startProgram();
    // The value differs from the 5 selected in the dialog below, so a device number wrongly taken
    // over by offline mode would show.
    g_nDeviceNo = 9;
    const Comm c = openDialog();
    c.model->setCurrentIndex(2);
    c.device->setCurrentIndex(5);
    c.offline->click();
    CMainWnd *f = m_app->frame();
    QCOMPARE(f->m_bLinkActive, 1);
    // Offline mode enables the commands although no port is open, so m_bLinkActive being 1 does
    // not mean that a drive is connected.
    for (int id : kDriveCommands)
        QVERIFY(m_app->command(id)->isEnabled());
    QCOMPARE(f->mainWindow()->windowTitle(), QStringLiteral("AxtuneSoft[离线模式]"));
    QCOMPARE(g_strModel, QStringLiteral("KTB"));
    QCOMPARE(g_nDeviceNo.load(), std::int16_t(9)); // offline mode leaves it alone
    QVERIFY(!f->m_pLinkport->GetConnectStatus());
    QVERIFY(!c.dlg->isVisible());
    QVERIFY(!c.dlg->subWindow()->isVisible());
    QVERIFY(!QFile::exists(m_app->settingsFile())); // offline mode saves nothing
    // The offline link fails every drive call at once.
    QCOMPARE(f->m_pLinkport->ReadValue(1, 2), std::int16_t(-1));

    // A failed connection attempt takes the commands away again.
    m_systemPorts = {QStringLiteral("/nonexistent/ttyAX0")};
    // The port list is filled when a dialog opens, so a new one is needed to see the port just
    // added.
    const Comm again = openDialog();
    again.port->setCurrentIndex(0);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    again.connect->click();
    expectBox(QStringLiteral("连接失败,可能线路异常或端口被占用!"), QStringLiteral("连接失败"));
    QCOMPARE(f->m_bLinkActive, 0);
    for (int id : kDriveCommands)
        QVERIFY(!m_app->command(id)->isEnabled());
    // Offline mode ended with the drive commands: the title says so.
    QCOMPARE(f->mainWindow()->windowTitle(), QStringLiteral("AxtuneSoft"));
    QVERIFY(again.dlg->isVisible());
}

void TestCommDlg::modelSelectionAtOpening()
{
    startProgram();
    // DeviceType=3 would select KTE if the file decided the model.
    writeFile(m_app->settingsFile(), "[COMSetting]\nDeviceType=3\nCOM=0\nBaudrate=2\nDeviceNo=4\n");
    // The first opening takes the first model whatever the file says; the
    // other lists follow the file.
    Comm c = openDialog();
    QCOMPARE(c.model->currentText(), QStringLiteral("KTA_X"));
    QCOMPARE(c.baud->currentIndex(), 2);
    QCOMPARE(c.device->currentIndex(), 4);

    // Each step chooses an index, presses offline mode and opens a new dialog. Index 3 comes back
    // as KTE at 3, index 4 is the empty entry and comes back as KTA_X at 0, index 1 comes back as
    // KTA_W at 1. The choice travels in g_strModel, since offline mode writes no settings.
    const QList<QPair<int, QString>> steps = {{3, "KTE"}, {4, "KTA_X"}, {1, "KTA_W"}};
    for (const auto &[chosen, expected] : steps) {
        c.model->setCurrentIndex(chosen);
        c.offline->click();
        c = openDialog();
        QCOMPARE(c.model->currentText(), expected);
        QCOMPARE(c.model->currentIndex(), expected == u"KTA_X" ? 0 : chosen);
    }
    // A model name the list does not hold leaves the list without a selection.
    g_strModel = QStringLiteral("kte");
    // The list does hold KTE, so finding no match for kte shows that upper and lower case are told
    // apart.
    c = openDialog();
    QCOMPARE(c.model->currentIndex(), -1);
}

void TestCommDlg::chooseDatabase()
{
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("models.db"));
    // A file left by an earlier test would already hold the tables, and CREATE TABLE would fail on
    // them.
    QFile::remove(path);
    {
        // The connection object and its queries live in this inner block because Qt wants them
        // gone before removeDatabase is called for the connection name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("models"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // The tables are made out of order on purpose for modelsFromTheDatabase: KTF comes before
        // KTC here but after it in the list, KTA_X must not appear twice, and AlarmTable must add
        // no model.
        for (const char *table : {"ParametersTableKTF", "ParametersTableKTA_X", "AlarmTable", "ParametersTableKTC"})
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE %1 (Address INTEGER)").arg(QLatin1String(table))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("models"));
    programdir::ChooseDatabase(path);
}

// The five fixed entries take indexes 0 to 4 and the two further tables follow as KTC at 5 and KTF
// at 6. A model from the database must be found again by name at the next opening.
void TestCommDlg::modelsFromTheDatabase()
{
    chooseDatabase();
    startProgram();
    writeFile(m_app->settingsFile(), "[COMSetting]\nDeviceType=3\n");
    Comm c = openDialog();
    QStringList models;
    for (int i = 0; i < c.model->count(); ++i)
        models << c.model->itemText(i);
    // The known ones keep their places (and settings indexes) first.
    QCOMPARE(models, (QStringList{"KTA_X", "KTA_W", "KTB", "KTE", "", "KTC", "KTF"}));
    c.model->setCurrentIndex(6);
    c.offline->click();
    QCOMPARE(g_strModel, QStringLiteral("KTF"));
    c = openDialog();
    QCOMPARE(c.model->currentText(), QStringLiteral("KTF"));
}

void TestCommDlg::typedModel_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("connect"); // the connect button, else offline mode
    QTest::addColumn<QString>("model"); // g_strModel after it; empty: refused
    QTest::newRow("a table the database adds") << "KTF" << false << "KTF";
    // The test database holds no ParametersTableKTB. The name is accepted all the same because it
    // is one of the fixed entries.
    QTest::newRow("a known model") << "KTB" << false << "KTB";
    QTest::newRow("blanks around it") << " KTC " << false << "KTC";
    QTest::newRow("no such table") << "KTZ" << false << QString();
    QTest::newRow("no such table, connecting") << "KTZ" << true << QString();
    // ParametersTableKTF exists, yet ktf is refused: typed names must match in case too.
    QTest::newRow("another case") << "ktf" << false << QString();
}

void TestCommDlg::typedModel()
{
    QFETCH(QString, typed);
    QFETCH(bool, connect);
    QFETCH(QString, model);
    chooseDatabase();
    startProgram();
    m_systemPorts = {QStringLiteral("/nonexistent/ttyAX0")};
    // An earlier choice that differs from both the selected entry and the typed text, so a refused
    // name can be seen to leave it alone.
    g_strModel = QStringLiteral("KTA_W");
    const Comm c = openDialog();
    // Entry 0, KTA_X, stays the current index while the edit field shows the typed text. A result
    // of KTA_X would mean that the index was used instead of the text.
    c.model->setCurrentIndex(0);
    c.model->lineEdit()->setText(typed);
    c.port->setCurrentIndex(0);
    if (model.isEmpty())
        m_app->dialogs.answerNext(QMessageBox::Ok);
    (connect ? c.connect : c.offline)->click();
    CMainWnd *f = m_app->frame();
    if (model.isEmpty()) {
        // One arg call fills both places marked %1, so KTZ gives the model KTZ and the table
        // ParametersTableKTZ. The name is shown without the blanks around it.
        expectBox(QStringLiteral("驱动数据库中没有机型 %1 的参数表 ParametersTable%1。").arg(typed.trimmed()),
                  QStringLiteral("机型"));
        QCOMPARE(g_strModel, QStringLiteral("KTA_W")); // the earlier choice stands
        QVERIFY(c.dlg->isVisible());
        QCOMPARE(f->m_bLinkActive, 0);
        QVERIFY(!f->m_pLinkport->GetConnectStatus());
        QVERIFY(!QFile::exists(m_app->settingsFile())); // nothing saved either
    } else {
        // For the row with blanks, " KTC " must reach g_strModel as KTC, and the edit field must
        // show the trimmed name as well.
        QCOMPARE(g_strModel, model);
        QCOMPARE(c.model->currentText(), model);
        QCOMPARE(f->m_bLinkActive, 1);
        QVERIFY(!c.dlg->isVisible());
    }
}

void TestCommDlg::connectToSimulatedDrive()
{
    const QString port = startSimulator();
    QVERIFY(!port.isEmpty());
    startProgram();
    CMainWnd *f = m_app->frame();
    // The title is set to the offline one beforehand, so that the check after connecting proves it
    // was reset and not merely never changed.
    f->SetWindowText(QStringLiteral("AxtuneSoft[离线模式]"));
    Comm c = openDialog();
    QCOMPARE(c.ports(), QStringList{port}); // no system ports: the simulator first
    c.port->setCurrentIndex(0);
    c.baud->setCurrentIndex(4);
    c.device->setCurrentIndex(1);
    c.connect->click();

    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QCOMPARE(c.connect->text(), QStringLiteral("断开"));
    QVERIFY(!c.dlg->isVisible());
    QVERIFY(f->m_pLinkport->GetConnectStatus());
    QCOMPARE(f->m_bLinkActive, 1);
    for (int id : kDriveCommands)
        QVERIFY(m_app->command(id)->isEnabled());
    QCOMPARE(f->mainWindow()->windowTitle(), QStringLiteral("AxtuneSoft"));
    QCOMPARE(g_strModel, QStringLiteral("KTA_X"));
    QCOMPARE(g_nDeviceNo.load(), std::int16_t(1));
    QVERIFY(m_sim->requestCount() >= 1); // the test read really reached the drive

    // The file is read back with QSettings, so what the program writes is checked by a reader
    // other than its own.
    QSettings ini(m_app->settingsFile(), QSettings::IniFormat);
    QCOMPARE(ini.childGroups(), QStringList{"COMSetting"});
    ini.beginGroup(QStringLiteral("COMSetting"));
    // The stored values are list indexes, not texts: Baudrate=4 stands for the fifth entry,
    // 115200.
    QCOMPARE(ini.value("DeviceType").toString(), QStringLiteral("0"));
    QCOMPARE(ini.value("COM").toString(), QStringLiteral("0"));
    QCOMPARE(ini.value("Baudrate").toString(), QStringLiteral("4"));
    QCOMPARE(ini.value("DeviceNo").toString(), QStringLiteral("1"));

    // The settings survive a restart; the port is already open, so a new
    // dialog offers "断开".
    const Comm next = openDialog();
    // The first 0 is KTA_X, the 4 is 115200 and the last 1 is device 1, all as chosen in the first
    // dialog.
    QCOMPARE(next.selection(), (QList<int>{0, 0, 4, 1}));
    QCOMPARE(next.connect->text(), QStringLiteral("断开"));
}

// The press that disconnects also takes over what the dialog shows at that moment. The port is
// closed, but the link, the device number and the settings file all follow the new selections.
void TestCommDlg::disconnectReconfiguresBeforeClosing()
{
    const QString port = startSimulator();
    QVERIFY(!port.isEmpty());
    m_systemPorts = {QStringLiteral("/nonexistent/ttyAX0")};
    startProgram();
    CMainWnd *f = m_app->frame();
    Comm c = openDialog();
    // System ports come first and the simulator after them, so here the simulator has index 1 and
    // the dead port index 0.
    QCOMPARE(c.ports(), (QStringList{"/nonexistent/ttyAX0", port}));
    c.port->setCurrentIndex(1);
    c.device->setCurrentIndex(1);
    c.connect->click();
    QVERIFY(f->m_pLinkport->GetConnectStatus());

    // Disconnect with the other port selected and another device number.
    Comm d = openDialog();
    d.port->setCurrentIndex(0);
    d.device->setCurrentIndex(7);
    d.connect->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QCOMPARE(d.connect->text(), QStringLiteral("连接"));
    QVERIFY(d.dlg->isVisible());
    QVERIFY(!f->m_pLinkport->GetConnectStatus());
    QCOMPARE(f->m_bLinkActive, 0);
    QCOMPARE(f->mainWindow()->windowTitle(), QStringLiteral("AxtuneSoft"));
    QCOMPARE(g_nDeviceNo.load(), std::int16_t(7));
    // The link now points at the port selected at the press: opening it again
    // without the dialog fails, where the simulator's port would open.
    QCOMPARE(f->m_pLinkport->OpenCom(), 0);
    QSettings ini(m_app->settingsFile(), QSettings::IniFormat);
    QCOMPARE(ini.value("COMSetting/COM").toString(), QStringLiteral("0"));
    QCOMPARE(ini.value("COMSetting/DeviceNo").toString(), QStringLiteral("7"));
}

void TestCommDlg::portCannotBeOpened_data()
{
    QTest::addColumn<QString>("port"); // relative: made in the work dir
    QTest::addColumn<bool>("makeFile");
    QTest::addColumn<int>("mode");
    // The mode matters only where the row makes a file. A plain file with 0644 can be opened but
    // is no terminal; one with mode 0 cannot be opened by an ordinary user.
    QTest::newRow("no such device") << "/nonexistent/ttyAX0" << false << 0;
    QTest::newRow("not a serial device") << "plainfile" << true << 0644;
    QTest::newRow("device without permission") << "locked" << true << 0;
    QTest::newRow("a folder") << "." << false << 0;
    QTest::newRow("empty port list") << "" << false << 0;
}

void TestCommDlg::portCannotBeOpened()
{
    QFETCH(QString, port);
    QFETCH(bool, makeFile);
    QFETCH(int, mode);
    QString path = port;
    // Relative names are made absolute against the current folder, where the file is created. An
    // empty name is left alone, because it stands for a machine without ports.
    if (!port.isEmpty() && !port.startsWith(u'/'))
        path = QDir::current().absoluteFilePath(port);
    if (makeFile) {
        // The bytes are written before the mode is set, since a file with mode 0 could no longer
        // be opened for writing.
        writeFile(path, "x");
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    }
    if (!path.isEmpty())
        m_systemPorts = {path};
    startProgram();
    CMainWnd *f = m_app->frame();
    // The commands are enabled first, so that m_bLinkActive being 0 at the end comes from the
    // failed attempt and not from the state at the start.
    f->EnableDriveCommands();
    Comm c = openDialog();
    QCOMPARE(c.port->currentIndex(), path.isEmpty() ? -1 : 0);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    c.connect->click();
    expectBox(QStringLiteral("连接失败,可能线路异常或端口被占用!"), QStringLiteral("连接失败"));
    QCOMPARE(f->m_bLinkActive, 0);
    QCOMPARE(c.connect->text(), QStringLiteral("连接"));
    QVERIFY(c.dlg->isVisible());
    QVERIFY(!f->m_pLinkport->GetConnectStatus());
    // The attempt is remembered; a list without a selection is stored as -1.
    QSettings ini(m_app->settingsFile(), QSettings::IniFormat);
    QCOMPARE(ini.value("COMSetting/COM").toString(),
             path.isEmpty() ? QStringLiteral("-1") : QStringLiteral("0"));
    // A file with mode 0 left behind would stop the next run from writing it.
    if (makeFile)
        QFile::remove(path);
}

void TestCommDlg::driveDoesNotAnswer_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<bool>("register2IsFFFF");
    // The drive does answer in this row. 0xFFFF read as a signed 16-bit number is -1, the same
    // value ReadValue gives for a failed read, so the dialog takes it for no answer.
    QTest::newRow("register 2 reads 0xFFFF") << 1 << true;
    // The simulator is started for address 1, so nothing replies to device 5.
    QTest::newRow("no drive at that address") << 5 << false;
}

void TestCommDlg::driveDoesNotAnswer()
{
    QFETCH(int, device);
    QFETCH(bool, register2IsFFFF);
    const QString port = startSimulator();
    QVERIFY(!port.isEmpty());
    if (register2IsFFFF)
        m_sim->setRegister(2, 0xFFFF);
    startProgram();
    CMainWnd *f = m_app->frame();
    f->EnableDriveCommands();
    Comm c = openDialog();
    c.device->setCurrentIndex(device);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    c.connect->click();
    expectBox(QStringLiteral("连接设备失败，请检查线路或设备情况！"), QStringLiteral("Axtune"));
    // The port itself opened without trouble here. It was the test read that failed, so the dialog
    // has to close the port again.
    QVERIFY(!f->m_pLinkport->GetConnectStatus()); // closed again
    QCOMPARE(f->m_bLinkActive, 0);
    QCOMPARE(c.connect->text(), QStringLiteral("连接"));
    QVERIFY(c.dlg->isVisible());
    if (register2IsFFFF)
        QVERIFY(m_sim->requestCount() >= 1);

    // Once the drive answers, the same dialog connects.
    m_sim->setRegister(2, 0x1234);
    c.device->setCurrentIndex(1);
    c.connect->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QCOMPARE(f->m_bLinkActive, 1);
}

void TestCommDlg::simulatorVanishesWhileConnected()
{
    const QString port = startSimulator();
    QVERIFY(!port.isEmpty());
    startProgram();
    CMainWnd *f = m_app->frame();
    Comm c = openDialog();
    c.device->setCurrentIndex(1);
    c.connect->click();
    QCOMPARE(f->m_bLinkActive, 1);

    // Destroying the simulator closes its end of the pseudo-terminal while the program still holds
    // the port open.
    m_sim.reset(); // the drive is gone
    // The read comes before the status check because it is the failing call through which the link
    // notices the loss.
    QCOMPARE(f->m_pLinkport->ReadValue(1, 2), std::int16_t(-1)); // fails, does not hang
    QCOMPARE(f->m_pLinkport->GetConnectStatus(), 0); // its port went with it

    // The dialog shows the port closed, and a new attempt says what happened.
    c = openDialog();
    QCOMPARE(c.ports(), QStringList()); // its publication is gone too
    QCOMPARE(c.connect->text(), QStringLiteral("连接"));
    m_app->dialogs.answerNext(QMessageBox::Ok);
    // The port list is empty by now, so this attempt has no port to open and fails like the empty
    // list in portCannotBeOpened.
    c.connect->click();
    expectBox(QStringLiteral("连接失败,可能线路异常或端口被占用!"), QStringLiteral("连接失败"));
    QCOMPARE(c.connect->text(), QStringLiteral("连接"));
    QCOMPARE(f->m_bLinkActive, 0);
}

void TestCommDlg::everyOpenDialogFollowsThePort()
{
    const QString port = startSimulator();
    QVERIFY(!port.isEmpty());
    startProgram();
    // Both dialogs are opened while the port is closed, so the lower one can show the new state
    // only if it is told of a change made in the other.
    const Comm below = openDialog();
    const Comm top = openDialog();
    QVERIFY(below.dlg != top.dlg);
    top.port->setCurrentIndex(0);
    top.device->setCurrentIndex(1);
    top.connect->click();
    QVERIFY(m_app->frame()->m_pLinkport->GetConnectStatus());
    // The dialog underneath tells the truth, so pressing it disconnects.
    QCOMPARE(below.connect->text(), QStringLiteral("断开"));
    below.port->setCurrentIndex(0);
    below.connect->click();
    QVERIFY(!m_app->frame()->m_pLinkport->GetConnectStatus());
    QCOMPARE(below.connect->text(), QStringLiteral("连接"));
    QCOMPARE(top.connect->text(), QStringLiteral("连接"));

    // A caption changed behind the dialog's back is mended when it is shown
    // or activated again.
    top.connect->setText(QStringLiteral("断开"));
    top.dlg->subWindow()->show();
    top.dlg->show();
    QCOMPARE(top.connect->text(), QStringLiteral("连接"));
    top.connect->setText(QStringLiteral("断开"));
    // The other window is activated first, because activating the one already active changes
    // nothing and would mend nothing.
    m_app->view()->setActiveSubWindow(below.dlg->subWindow());
    m_app->view()->setActiveSubWindow(top.dlg->subWindow());
    QCOMPARE(top.connect->text(), QStringLiteral("连接"));

    // Offline mode closes nothing: every dialog offers "连接".
    below.offline->click();
    QCOMPARE(top.connect->text(), QStringLiteral("连接"));
}

void TestCommDlg::typedPortIsOpened()
{
    // A simulator that is not published: only the typed path reaches it.
    m_sim = std::make_unique<drivesim::DriveSim>(1);
    QVERIFY(m_sim->start());
    const QString port = QString::fromStdString(m_sim->portPath());
    m_systemPorts = {QStringLiteral("/nonexistent/ttyS0")};
    startProgram();
    const Comm c = openDialog();
    QCOMPARE(c.ports(), QStringList{"/nonexistent/ttyS0"});
    // The order counts: selecting an entry writes its text into the edit field, so doing it after
    // setEditText would wipe out the typed path.
    c.port->setCurrentIndex(0);
    c.device->setCurrentIndex(1);
    c.port->setEditText(port);
    c.connect->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QVERIFY(m_app->frame()->m_pLinkport->GetConnectStatus());
    QVERIFY(m_sim->requestCount() >= 1);
    // The file keeps the index of the entry last selected.
    QSettings ini(m_app->settingsFile(), QSettings::IniFormat);
    // setEditText leaves the current index alone, so COM is 0 although the port opened was the
    // typed one.
    QCOMPARE(ini.value("COMSetting/COM").toString(), QStringLiteral("0"));

    // Text that names an entry opens that entry. The connection hid the
    // dialog; it is pressed as a user sees it, shown.
    c.dlg->subWindow()->show();
    c.dlg->show();
    // The port has to be closed first, since the same button would otherwise disconnect instead of
    // trying the second path.
    c.connect->click(); // disconnect
    c.port->setEditText(QStringLiteral("/nonexistent/ttyS0"));
    m_app->dialogs.answerNext(QMessageBox::Ok);
    c.connect->click();
    expectBox(QStringLiteral("连接失败,可能线路异常或端口被占用!"), QStringLiteral("连接失败"));
}

// The offline link answers every call with -1 and sends nothing. Connecting must bring back the
// real one, which the request counter of the simulator proves.
void TestCommDlg::connectAfterOfflineMode()
{
    const QString port = startSimulator();
    QVERIFY(!port.isEmpty());
    startProgram();
    CMainWnd *f = m_app->frame();
    openDialog().offline->click();
    QCOMPARE(f->m_pLinkport->ReadValue(1, 2), std::int16_t(-1)); // offline: no traffic

    const Comm c = openDialog();
    c.port->setCurrentIndex(0);
    c.device->setCurrentIndex(1);
    c.connect->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QCOMPARE(c.connect->text(), QStringLiteral("断开"));
    QCOMPARE(f->mainWindow()->windowTitle(), QStringLiteral("AxtuneSoft"));
    QCOMPARE(f->m_bLinkActive, 1);
    // Back in online use: drive calls reach the drive again.
    const quint64 before = m_sim->requestCount();
    QVERIFY(f->m_pLinkport->ReadValue(1, 2) != -1);
    QCOMPARE(m_sim->requestCount(), before + 1);
}

void TestCommDlg::stateFollowsEverySequence_data()
{
    // Each step is a press in a newly opened connection dialog, as a user
    // reaches it through 连接伺服: "连接" and "断开" press the connect button
    // (which must read so), "离线" presses 离线模式, "无应答" connects to a
    // device number no drive answers, "掉线" takes the drive away while the
    // port is open.
    QTest::addColumn<QStringList>("steps");
    // This and the next three columns give the state after the last step. The button text is
    // expected of every dialog still there, not only of the last one. Going offline after
    // connecting, for instance, closes the port but leaves linkActive at 1, since the drive
    // commands stay enabled.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<int>("linkActive");
    const QString online = QStringLiteral("AxtuneSoft");
    const QString offline = QStringLiteral("AxtuneSoft[离线模式]");
    const QString conn = QStringLiteral("连接"), disc = QStringLiteral("断开");
    QTest::newRow("连接") << QStringList{"连接"} << online << disc << true << 1;
    QTest::newRow("离线") << QStringList{"离线"} << offline << conn << false << 1;
    QTest::newRow("连接→离线") << QStringList{"连接", "离线"} << offline << conn << false << 1;
    QTest::newRow("离线→连接") << QStringList{"离线", "连接"} << online << disc << true << 1;
    QTest::newRow("连接→断开") << QStringList{"连接", "断开"} << online << conn << false << 0;
    QTest::newRow("连接→断开→离线")
        << QStringList{"连接", "断开", "离线"} << offline << conn << false << 1;
    QTest::newRow("离线→连接→断开")
        << QStringList{"离线", "连接", "断开"} << online << conn << false << 0;
    QTest::newRow("连接→离线→连接→断开")
        << QStringList{"连接", "离线", "连接", "断开"} << online << conn << false << 0;
    QTest::newRow("离线→离线") << QStringList{"离线", "离线"} << offline << conn << false << 1;
    QTest::newRow("离线→无应答") << QStringList{"离线", "无应答"} << online << conn << false << 0;
    QTest::newRow("连接→离线→无应答→离线")
        << QStringList{"连接", "离线", "无应答", "离线"} << offline << conn << false << 1;
    QTest::newRow("连接→掉线→离线") << QStringList{"连接", "掉线", "离线"} << offline << conn << false << 1;
}

void TestCommDlg::stateFollowsEverySequence()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, title);
    QFETCH(QString, button);
    QFETCH(bool, portOpen);
    QFETCH(int, linkActive);
    const QString port = startSimulator();
    QVERIFY(!port.isEmpty());
    startProgram();
    CMainWnd *f = m_app->frame();
    CLinkport *link = f->m_pLinkport;
    // A dialog opened first and left open throughout must follow as well.
    const Comm witness = openDialog();
    for (const QString &step : steps) {
        if (step == u"掉线") {
            m_sim.reset();
            // Taking the simulator away changes nothing in the link by itself. This failing read
            // is what makes it record the loss, so that LinkLost becomes true.
            QCOMPARE(link->ReadValue(1, 2), std::int16_t(-1)); // the link notices
            QVERIFY(link->LinkLost());
            continue;
        }
        const Comm c = openDialog();
        QVERIFY(c.dlg);
        if (step == u"离线") {
            c.offline->click();
            QVERIFY2(!c.dlg->isVisible(), "offline mode hides the dialog");
            continue;
        }
        QCOMPARE(c.connect->text(), step == u"断开" ? QStringLiteral("断开") : QStringLiteral("连接"));
        c.port->setCurrentIndex(0);
        // The simulator answers at address 1 only, so 5 stands for the drive that does not answer.
        c.device->setCurrentIndex(step == u"无应答" ? 5 : 1);
        if (step == u"无应答")
            m_app->dialogs.answerNext(QMessageBox::Ok);
        c.connect->click();
        if (step == u"无应答")
            expectBox(QStringLiteral("连接设备失败，请检查线路或设备情况！"), QStringLiteral("Axtune"));
        QVERIFY(m_app->dialogs.boxes().isEmpty());
    }

    QCOMPARE(f->mainWindow()->windowTitle(), title);
    QCOMPARE(f->m_bLinkActive, linkActive);
    QCOMPARE(link->GetConnectStatus() != 0, portOpen);
    // A step that ends the connection, such as offline mode after a lost drive, must also withdraw
    // the loss recorded by the link.
    QVERIFY(!link->LinkLost()); // nothing left for the link watch to open again
    const QList<CCommDlg *> open = m_app->view()->findChildren<CCommDlg *>();
    // Each step opens one dialog except the loss of the drive, and the witness is added. For 连接,
    // 掉线, 离线 that makes 3 + 1 - 1 = 3.
    QCOMPARE(open.size(), steps.size() + 1 - steps.count(QStringLiteral("掉线")));
    for (CCommDlg *d : open)
        QCOMPARE(d->findChild<QPushButton *>(idName(commdlg::IDC_CONNECT))->text(), button);
    QCOMPARE(witness.connect->text(), button);
    // After the loss of the drive there is no pseudo-terminal left to probe.
    if (!m_sim)
        return;
    // Whether the port is really held: another link can open it only once
    // this program has let it go. And only a connected link reaches the drive.
    CLinkport probe;
    probe.ConfigCom(port.toLocal8Bit().constData(), "9600", "8", "ODD", "1");
    const bool probeOpened = probe.OpenCom() != 0;
    // The probe is closed before the result is compared, since a failing QCOMPARE returns at once,
    // and the read below must have the port to itself.
    probe.CloseCom();
    QCOMPARE(probeOpened, !portOpen);
    if (portOpen) {
        const quint64 before = m_sim->requestCount();
        QVERIFY(link->ReadValue(1, 2) != -1);
        QCOMPARE(m_sim->requestCount(), before + 1);
    }
}

// The rows fix three things: the order of the system's list is kept, an index outside the list
// falls back to the first entry, and an unreadable list is told apart from an empty one.
void TestCommDlg::portList_data()
{
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<int>("com");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("selected");
    QTest::newRow("system order kept, COM=2 selects the third")
        << true << QStringList{"A", "B", "C"} << 2 << QStringList{"A", "B", "C"} << 2;
    QTest::newRow("not sorted")
        << true << QStringList{"/dev/ttyS3", "/dev/ttyS1", "/dev/ttyS7"} << 2
        << QStringList{"/dev/ttyS3", "/dev/ttyS1", "/dev/ttyS7"} << 2;
    QTest::newRow("no ports: empty list, no selection")
        << true << QStringList{} << 0 << QStringList{} << -1;
    // The list has one entry, so only index 0 exists and COM=1 falls back to it.
    QTest::newRow("index beyond the list selects the first") << true << QStringList{"A"} << 1 << QStringList{"A"} << 0;
    // COM=2 counts from zero here as well and selects COM3.
    QTest::newRow("system list unreadable: template entries")
        << false << QStringList{} << 2
        << QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"} << 2;
}

void TestCommDlg::portList()
{
    QFETCH(bool, readable);
    QFETCH(QStringList, system);
    QFETCH(int, com);
    QFETCH(QStringList, expected);
    QFETCH(int, selected);
    m_systemReadable = readable;
    m_systemPorts = system;
    startProgram();
    // This comes after startProgram, which provides the path, and before openDialog, which reads
    // the file.
    writeFile(m_app->settingsFile(), QStringLiteral("[COMSetting]\nCOM=%1\n").arg(com).toUtf8());
    Comm c = openDialog();
    QCOMPARE(c.ports(), expected);
    QCOMPARE(c.port->currentIndex(), selected);

    // A running simulator joins the end of the list.
    const QString sim = startSimulator();
    QVERIFY(!sim.isEmpty());
    // The first dialog keeps the list it was filled with, so a second one is opened. With the nine
    // template entries the simulator becomes the tenth, with an empty list the first.
    c = openDialog();
    QCOMPARE(c.ports(), expected + QStringList{sim});
}

// The model is 0 in every row, because the first opening takes the first model whatever DeviceType
// says. The lists hold 3 ports, 5 baud rates and 128 devices, which decides which indexes are
// valid.
void TestCommDlg::loadSettings_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QList<int>>("selection"); // port list holds 3 ports
    QTest::newRow("no settings file") << QByteArray() << QList<int>{0, 0, 0, 0};
    QTest::newRow("all four keys")
        << QByteArray("[COMSetting]\nDeviceType=2\nCOM=1\nBaudrate=3\nDeviceNo=17\n")
        << QList<int>{0, 1, 3, 17};
    QTest::newRow("keys missing") << QByteArray("[COMSetting]\nBaudrate=4\n") << QList<int>{0, 0, 4, 0};
    QTest::newRow("other section only") << QByteArray("[Other]\nCOM=2\n") << QList<int>{0, 0, 0, 0};
    // Leading blanks are skipped and reading stops at the first character that is no digit: "  2x"
    // gives 2 and "3 baud" gives 3.
    QTest::newRow("blanks and trailing letters")
        << QByteArray("[COMSetting]\nCOM=  2x\nBaudrate=3 baud\n") << QList<int>{0, 2, 3, 0};
    QTest::newRow("text without digits") << QByteArray("[COMSetting]\nBaudrate=abc\n")
                                         << QList<int>{0, 0, 0, 0};
    // 000017 is cut to 00001 and selects device 1. 123456 is cut to 12345, which no baud rate has,
    // so the first is selected.
    QTest::newRow("only five characters count")
        << QByteArray("[COMSetting]\nDeviceNo=000017\nBaudrate=123456\n") << QList<int>{0, 0, 0, 1};
    QTest::newRow("no selection stored") << QByteArray("[COMSetting]\nCOM=-1\nBaudrate=9\n")
                                         << QList<int>{0, 0, 0, 0};
    QTest::newRow("indices that name no entry select the first")
        << QByteArray("[COMSetting]\nDeviceType=7\nCOM=42\nBaudrate=99\nDeviceNo=-5\n")
        << QList<int>{0, 0, 0, 0};
    // Only 99999 is read of this number, so nothing can overflow. It is beyond the 128 devices and
    // falls back to 0.
    QTest::newRow("beyond 32 bits") << QByteArray("[COMSetting]\nDeviceNo=99999999999\n")
                                    << QList<int>{0, 0, 0, 0};
    // Reading stops at the comma, so the value gives 1.
    QTest::newRow("comma-separated value") << QByteArray("[COMSetting]\nCOM=1,2\n")
                                           << QList<int>{0, 1, 0, 0};
    QTest::newRow("quoted value") << QByteArray("[COMSetting]\nCOM=\"2\"\n") << QList<int>{0, 2, 0, 0};
    QTest::newRow("single quotes") << QByteArray("[COMSetting]\nCOM='2'\n") << QList<int>{0, 2, 0, 0};
    // The open quote spoils only its own line. The three keys after it still give 2, 3 and 4.
    QTest::newRow("a quote left open does not swallow the next keys")
        << QByteArray("[COMSetting]\nDeviceType=\"1\nCOM=2\nBaudrate=3\nDeviceNo=4\n")
        << QList<int>{0, 2, 3, 4};
    // The values begin with an @ or a backslash, not a digit, and nothing is decoded, so each list
    // falls back to its first entry.
    QTest::newRow("typed and escaped texts are plain text")
        << QByteArray("[COMSetting]\nCOM=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x2)\n"
                      "Baudrate=@ByteArray(3)\nDeviceNo=\\x32\n")
        << QList<int>{0, 0, 0, 0};
    QTest::newRow("names in another case are other names")
        << QByteArray("[comsetting]\nCOM=2\n[COMSetting]\ncom=1\nBAUDRATE=3\n") << QList<int>{0, 0, 0, 0};
    // COM=1 comes first and wins over COM=2. Baudrate=3 stands in another section and is not seen,
    // so the baud rate stays at 0.
    QTest::newRow("the first line of a key counts")
        << QByteArray("[COMSetting]\nCOM=1\nCOM=2\n[Other]\nBaudrate=3\n") << QList<int>{0, 1, 0, 0};
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. The literal is split because the C of COM would otherwise be read as one more hex digit
    // of the escape before it.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[[[=\x01\n\x80" "COM==", 16)
                                    << QList<int>{0, 0, 0, 0};
}

void TestCommDlg::loadSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, selection);
    m_systemPorts = {QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P2")};
    startProgram();
    // An empty array means that no file is written at all, so the dialog meets a missing file and
    // not an empty one.
    if (!file.isEmpty())
        writeFile(m_app->settingsFile(), file);
    const Comm c = openDialog();
    QCOMPARE(c.selection(), selection);
    // Also holds in the row without a file, where readAll gives an empty array.
    QCOMPARE(readAll(m_app->settingsFile()), file); // opening writes nothing
}

void TestCommDlg::settingsAreReadAfresh()
{
    // A file rewritten within one timestamp tick with the same size is read
    // anew, not taken from what an earlier reading kept. The file keeps one
    // modification time throughout, as such a quick rewrite leaves it.
    m_systemPorts = {QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P2")};
    startProgram();
    const QDateTime stamp = QDateTime::currentDateTimeUtc().addSecs(-60);
    // Neighbouring values differ, so an index kept from the pass before would show. Each is one
    // digit, so the size of the file never changes.
    for (int com : {1, 2, 0, 2}) {
        writeFile(m_app->settingsFile(), QStringLiteral("[COMSetting]\nCOM=%1\n").arg(com).toUtf8());
        QFile f(m_app->settingsFile());
        // setFileTime needs an open file, and ReadWrite opens it without cutting off what was just
        // written. The time is set after writing, which would otherwise move it.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(openDialog().port->currentIndex(), com);
    }
}

// A failed attempt normally saves the choices. Without the folder they are not saved, the folder
// is not created, and the only box shown is the one about the connection.
void TestCommDlg::settingsNeedTheSettingsFolder()
{
    m_systemPorts = {QStringLiteral("/nonexistent/ttyAX0")};
    startProgram(false);
    Comm c = openDialog();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    c.connect->click();
    expectBox(QStringLiteral("连接失败,可能线路异常或端口被占用!"), QStringLiteral("连接失败"));
    QVERIFY(!QFileInfo::exists(m_app->programDir() + QStringLiteral("/Settings")));
}

void TestCommDlg::installedProgramKeepsTheChoicesInTheUsersConfig()
{
    const QString port = startSimulator();
    QVERIFY(!port.isEmpty());
    startProgram();
    // Installed: no database beside the program, the sample in ../share/axtune/.
    const QString prefix = QFileInfo(m_app->programDir()).path();
    // The program is already running, so this works only because the place of the settings is
    // looked up when they are needed, not once at the start.
    QFile::remove(m_app->programDir() + QStringLiteral("/LumoDB.db"));
    QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/axtune")));
    writeFile(prefix + QStringLiteral("/share/axtune/LumoDB.db"), QByteArray());
    const QString config = prefix + QStringLiteral("/xdg-config");
    QDir(config).removeRecursively();
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // The guard runs on every way out, also when a QVERIFY returns early. If the variable was not
    // set before, it is left empty, which the XDG rules treat as not set.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_CONFIG_HOME", oldConfig);
        QDir(prefix + QStringLiteral("/share")).removeRecursively();
        QDir(config).removeRecursively();
    });

    Comm c = openDialog();
    c.port->setCurrentIndex(0);
    c.baud->setCurrentIndex(3);
    c.device->setCurrentIndex(1);
    c.connect->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QVERIFY(m_app->frame()->m_pLinkport->GetConnectStatus());

    QVERIFY(!QFileInfo::exists(m_app->settingsFile()));
    QSettings ini(config + QStringLiteral("/Axtune/Setting.ini"), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("COMSetting"));
    QCOMPARE(ini.value("Baudrate").toString(), QStringLiteral("3"));
    QCOMPARE(ini.value("DeviceNo").toString(), QStringLiteral("1"));
    // A new dialog shows the same choices, so they are read from the user's configuration as well
    // as written there.
    QCOMPARE(openDialog().selection(), (QList<int>{0, 0, 3, 1}));
}

// Provides main with the QApplication the widgets need. The .moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCommDlg)
#include "tst_link_commdlg.moc"
