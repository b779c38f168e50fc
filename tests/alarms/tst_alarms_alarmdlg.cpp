// The alarm window against a simulated drive on a pseudo-terminal and a
// real SQLite drive database made here from a small alarm table.
#include "AppFixture.h"
#include "DbFixture.h"

#include "alarms/AlarmDlgIds.h"
#include "alarms/CAlarmDlg.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "common/DriveCommands.h"
#include "linkport/CLinkport.h"

#include "sim/DriveSim.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using drivesim::LoggedRequest;
using drivesim::NamedFault;
using dbfixture::makeDatabase;

// The tests' own alarm table: AL-7 comes before AL-12, so rows in register order
// would differ from rows in the database's order.
const QStringList kAlarmTable = {
    "CREATE TABLE AlarmTable (ID INTEGER PRIMARY KEY, Code TEXT, Name TEXT, Reason TEXT, Level INTEGER)",
    "INSERT INTO AlarmTable (Code, Name, Reason, Level) VALUES ('AL-3', '编码器断线', '编码器线缆未接好', 1)",
    "INSERT INTO AlarmTable (Code, Name, Reason, Level) VALUES ('AL-7', '过压', '母线电压过高', 2)",
    "INSERT INTO AlarmTable (Code, Name, Reason, Level) VALUES ('AL-12', '过流', '输出电流超过限值', 1)",
    "INSERT INTO AlarmTable (Code, Name, Reason, Level) VALUES ('AL-120', '位置超差', '跟随误差过大', 1)",
};

QStringList withRow(QStringList table, const QString &code, const QString &name, const QString &reason)
{
    table << QStringLiteral("INSERT INTO AlarmTable (Code, Name, Reason) VALUES ('%1', '%2', '%3')")
                 .arg(code, name, reason);
    return table;
}

QStringList column(const QTableWidget *list, int c)
{
    QStringList texts;
    for (int r = 0; r < list->rowCount(); ++r)
        texts << (list->item(r, c) ? list->item(r, c)->text() : QStringLiteral("<none>"));
    return texts;
}

// The registers the window read, and the writes it made (address=value).
QList<int> readsOf(const std::vector<LoggedRequest> &log)
{
    QList<int> regs;
    for (const LoggedRequest &r : log)
        if (r.function == 3)
            regs << r.address;
    return regs;
}

QStringList writesOf(const std::vector<LoggedRequest> &log)
{
    QStringList writes;
    for (const LoggedRequest &r : log)
        if (r.function == 6 || r.function == 16)
            for (std::size_t i = 0; i < r.values.size(); ++i)
                writes << QStringLiteral("%1=%2").arg(r.address + int(i)).arg(r.values[i]);
    return writes;
}

const QString kConnectionError = QStringLiteral("Connection error:");

} // namespace

class TestAlarmDlg : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowLayout();
    void listsTheDriveAlarms_data();
    void listsTheDriveAlarms();
    void failedReadIsToldNotListed_data();
    void failedReadIsToldNotListed();
    void databaseErrors_data();
    void databaseErrors();
    void noDatabaseFile_data();
    void noDatabaseFile();
    void lockedDatabase();
    void historyAcrossARestart();
    void historyTellsDamagedLines();
    void vanishedDatabaseKeepsTheRows_data();
    void vanishedDatabaseKeepsTheRows();
    void clearAlarms_data();
    void clearAlarms();
    void sampleDatabase_data();
    void sampleDatabase();
    void drivesimProgram_data();
    void drivesimProgram();

private:
    // The drive of a model with two alarm codes (registers 160 and 202),
    // connected as the connection dialog does it.
    void connectDrive(const QString &model, int first, int second = 0);
    CAlarmDlg *openWindow();
    QTableWidget *listOf(CAlarmDlg *dlg) const;
    QTableWidget *historyOf(CAlarmDlg *dlg) const;
    QString databasePath() const { return m_app->programDir() + QStringLiteral("/LumoDB.db"); }
    // The sample drive database of the build, as the program directory's.
    bool useSampleDatabase();
    // The codes the sample database returns for a filter, in its order, and
    // one text of a code's row.
    static QStringList sampleCodes(const QString &filter);
    static QString sampleText(const QString &column, const QString &code);

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<drivesim::DriveSim> m_sim;
};

void TestAlarmDlg::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    // The alarm history of this test only.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_tmp->filePath(QStringLiteral("data"))));
    m_app = std::make_unique<AppFixture>(m_tmp->filePath(QStringLiteral("prog")));
    QVERIFY(m_app->started());
    m_sim = std::make_unique<drivesim::DriveSim>(1);
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
}

void TestAlarmDlg::cleanup()
{
    QStringList unexpected;
    if (m_app)
        unexpected = m_app->dialogs.reset();
    m_app.reset();
    m_sim.reset();
    m_tmp.reset();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

void TestAlarmDlg::connectDrive(const QString &model, int first, int second)
{
    // The simulator knows the models of the connection dialog; KTA is of
    // the KTA_X drive's family.
    const QString simModel = model == QLatin1String("KTA") ? QStringLiteral("KTA_X") : model;
    QVERIFY(m_sim->setModel(simModel.toStdString()));
    m_sim->setAlarms(std::uint16_t(first), std::uint16_t(second));
    g_strModel = model;
    g_nDeviceNo = 1;
    CLinkport *link = m_app->frame()->m_pLinkport;
    QVERIFY(link->ConfigCom(m_sim->portPath().c_str(), "115200", "8", "ODD", "1"));
    QVERIFY(link->OpenCom());
    link->SetCurrentUseMode(1);
    m_app->frame()->EnableDriveCommands();
    m_sim->clearRequests();
}

CAlarmDlg *TestAlarmDlg::openWindow()
{
    const QList<CAlarmDlg *> before = m_app->view()->findChildren<CAlarmDlg *>();
    m_app->command(res::ID_ALARMS)->trigger();
    for (CAlarmDlg *d : m_app->view()->findChildren<CAlarmDlg *>())
        if (!before.contains(d))
            return d;
    return nullptr;
}

QTableWidget *TestAlarmDlg::listOf(CAlarmDlg *dlg) const
{
    return dlg ? dlg->findChild<QTableWidget *>(idName(alarmdlg::IDC_ALARM_LIST)) : nullptr;
}

void TestAlarmDlg::windowLayout()
{
    QVERIFY(makeDatabase(databasePath(), kAlarmTable));
    connectDrive(QStringLiteral("KTA_X"), 12);
    CAlarmDlg *dlg = openWindow();
    QVERIFY(dlg);
    QCOMPARE(dlg->objectName(), idName(alarmdlg::IDD_ALARMS));
    QCOMPARE(dlg->windowTitle(), QStringLiteral("警报"));
    QCOMPARE(dlg->subWindow()->windowTitle(), QStringLiteral("警报"));
    // The window opens at (20, 100) of the view, with the template's size.
    QCOMPARE(dlg->subWindow()->pos(), QPoint(20, 100));
    QCOMPARE(dlg->size(), QSize(813, 470)); // 542 by 289 dialog units of 6 by 13 pixels
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());

    QTableWidget *list = listOf(dlg);
    auto *clear = dlg->findChild<QPushButton *>(idName(alarmdlg::IDC_CLEAR_ALARMS));
    auto *tabs = dlg->findChild<QTabWidget *>(idName(alarmdlg::IDC_ALARM_TABS));
    QVERIFY(list && clear && tabs);
    // The list is the first of two tabs in the list's place.
    QCOMPARE(tabs->geometry(), QRect(3, 7, 807, 411));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("当前报警"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("报警历史"));
    QCOMPARE(tabs->currentWidget(), list);
    QCOMPARE(clear->geometry(), QRect(344, 423, 131, 33));
    QCOMPARE(clear->text(), QStringLiteral("清除报警"));
    QCOMPARE(list->columnCount(), 3);
    const QStringList headings = {"编号", "报警名称", "原因"};
    const int widths[] = {100, 300, 400};
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(list->horizontalHeaderItem(c)->text(), headings[c]);
        QCOMPARE(list->columnWidth(c), widths[c]);
        QVERIFY(list->horizontalHeader()->defaultAlignment() & Qt::AlignLeft);
    }
    QCOMPARE(list->font().pixelSize(), 16);
    QVERIFY(list->showGrid());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);

    // What it read and found: AL-12 with its name and cause, nothing else.
    QCOMPARE(column(list, 0), QStringList{"AL-12"});
    QCOMPARE(column(list, 1), QStringList{"过流"});
    QCOMPARE(column(list, 2), QStringList{"输出电流超过限值"});
    QVERIFY(list->item(0, 1)->textAlignment() & Qt::AlignLeft);
    QCOMPARE(readsOf(m_sim->requests()), QList<int>{160});
    QVERIFY(m_app->dialogs.boxes().isEmpty());

    // Its close box destroys it, like every child window.
    QPointer<CAlarmDlg> guard(dlg);
    QVERIFY(dlg->subWindow()->close());
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 5000);
}

void TestAlarmDlg::listsTheDriveAlarms_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<int>>("reads");
    const QList<int> one{160}, two{160, 202};
    QTest::newRow("KTA_X reads 160 only") << "KTA_X" << 12 << 7 << QStringList{"AL-12"} << one;
    QTest::newRow("KTA reads 160 only") << "KTA" << 7 << 12 << QStringList{"AL-7"} << one;
    QTest::newRow("KTB: both, in the database's order")
        << "KTB" << 12 << 7 << QStringList{"AL-7", "AL-12"} << two;
    QTest::newRow("KTA_W is no KTA model") << "KTA_W" << 3 << 120 << QStringList{"AL-3", "AL-120"} << two;
    QTest::newRow("same code twice lists one row") << "KTE" << 12 << 12 << QStringList{"AL-12"} << two;
    QTest::newRow("empty model, one code unknown") << "" << 0 << 7 << QStringList{"AL-7"} << two;
    QTest::newRow("codes not in the table") << "KTB" << 0 << 1 << QStringList{} << two;
    QTest::newRow("no prefix match: 12 is not 120") << "KTE" << 120 << 0 << QStringList{"AL-120"} << two;
    QTest::newRow("negative code") << "KTE" << 0xFFF9 << 0 << QStringList{"AL--7"} << two;
}

void TestAlarmDlg::listsTheDriveAlarms()
{
    QFETCH(QString, model);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QStringList, codes);
    QFETCH(QList<int>, reads);
    // A row for AL--7 shows the code is read as a signed number.
    QVERIFY(makeDatabase(databasePath(), withRow(kAlarmTable, "AL--7", "负码", "不应出现")));
    connectDrive(model, first, second);
    CAlarmDlg *dlg = openWindow();
    QTableWidget *list = listOf(dlg);
    QVERIFY(list);
    QCOMPARE(column(list, 0), codes);
    QCOMPARE(readsOf(m_sim->requests()), reads);
    QVERIFY(writesOf(m_sim->requests()).isEmpty());
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

// A read of an alarm register whose reply is lost is sent once more; one
// that still fails is no alarm code (the drive did not say): the list holds
// one row "?" that says so, and one box names the cause, whatever the table
// holds for "AL--1".
void TestAlarmDlg::failedReadIsToldNotListed_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("reg");     // the register whose replies are lost
    QTest::addColumn<int>("losses");  // 0: every reply
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("KTA_X, 160 lost once: read again") << "KTA_X" << 160 << 1 << QStringList{"AL-12"};
    QTest::newRow("KTB, 202 lost once: read again") << "KTB" << 202 << 1 << QStringList{"AL-7", "AL-12"};
    QTest::newRow("KTA_X, 160 lost for good") << "KTA_X" << 160 << 0 << QStringList{"?"};
    QTest::newRow("KTB, 202 lost for good") << "KTB" << 202 << 0 << QStringList{"?"};
}

void TestAlarmDlg::failedReadIsToldNotListed()
{
    QFETCH(QString, model);
    QFETCH(int, reg);
    QFETCH(int, losses);
    QFETCH(QStringList, codes);
    QVERIFY(makeDatabase(databasePath(), withRow(kAlarmTable, "AL--1", "通信", "读取失败")));
    connectDrive(model, 12, 7);
    drivesim::FaultOptions faults;
    NamedFault lose;
    lose.kind = NamedFault::Kind::LoseReply;
    lose.reg = reg;
    lose.access = NamedFault::Access::Read;
    lose.nth = std::uint64_t(losses);
    faults.named.push_back(lose);
    m_sim->setFaults(faults);
    if (losses == 0)
        m_app->dialogs.answerNext(QMessageBox::Ok);

    QTableWidget *list = listOf(openWindow());
    QVERIFY(list);
    QCOMPARE(column(list, 0), codes);
    const auto &boxes = m_app->dialogs.boxes();
    if (losses == 0) {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("无法读取警报：驱动器无应答！"));
    } else {
        QVERIFY(boxes.isEmpty());
    }
}

void TestAlarmDlg::databaseErrors_data()
{
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QString>("driverText"); // part of the driver's error text
    QTest::addColumn<QStringList>("codes");  // the rows that stay

    QStringList noReason = {
        "CREATE TABLE AlarmTable (Code TEXT, Name TEXT, Cause TEXT)",
        "INSERT INTO AlarmTable VALUES ('AL-12', '过流', '输出电流超过限值')"};
    QTest::newRow("no Reason column") << noReason << "Reason" << QStringList{};
    QTest::newRow("no alarm table")
        << QStringList{"CREATE TABLE Other (Code TEXT)"} << "AlarmTable" << QStringList{};
    // AL-7 is read whole, then the NULL name of AL-12 stops the read.
    QStringList nullName = kAlarmTable;
    nullName << "UPDATE AlarmTable SET Name = NULL WHERE Code = 'AL-12'";
    QTest::newRow("NULL name in the second row") << nullName << "Name" << QStringList{"AL-7"};
    // An unmatched row with NULLs is never read.
    QStringList nullElsewhere = kAlarmTable;
    nullElsewhere << "UPDATE AlarmTable SET Reason = NULL WHERE Code = 'AL-3'";
    QTest::newRow("NULL in a row that does not match")
        << nullElsewhere << QString() << QStringList{"AL-7", "AL-12"};
}

void TestAlarmDlg::databaseErrors()
{
    QFETCH(QStringList, table);
    QFETCH(QString, driverText);
    QFETCH(QStringList, codes);
    QVERIFY(makeDatabase(databasePath(), table));
    connectDrive(QStringLiteral("KTB"), 12, 7);
    if (!driverText.isEmpty())
        m_app->dialogs.answerNext(QMessageBox::Ok);
    QTableWidget *list = listOf(openWindow());
    QVERIFY(list);
    if (!driverText.isEmpty()) {
        const auto &boxes = m_app->dialogs.boxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.startsWith(kConnectionError), qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(driverText), qPrintable(boxes[0].text));
        QCOMPARE(boxes[0].caption, QStringLiteral("Axtune"));
    } else {
        QVERIFY(m_app->dialogs.boxes().isEmpty());
    }
    QCOMPARE(column(list, 0), codes);
    // The codes were read before the query ran.
    QCOMPARE(readsOf(m_sim->requests()), (QList<int>{160, 202}));
}

// A missing file, and files SQLite opens but cannot read: the same failed
// open, before the drive is asked.
void TestAlarmDlg::noDatabaseFile_data()
{
    QTest::addColumn<QString>("kind"); // empty: no file
    QTest::newRow("no file") << QString();
    for (const QString &kind : dbfixture::notDatabaseKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestAlarmDlg::noDatabaseFile()
{
    QFETCH(QString, kind);
    if (!kind.isEmpty())
        QVERIFY(dbfixture::makeNotDatabase(databasePath(), kind));
    connectDrive(QStringLiteral("KTB"), 12);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    QTableWidget *list = listOf(openWindow());
    QVERIFY(list);
    const auto &boxes = m_app->dialogs.boxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.startsWith(kConnectionError), qPrintable(boxes[0].text));
    QVERIFY2(boxes[0].text.size() > kConnectionError.size(), "the reason is missing");
    QCOMPARE(boxes[0].caption, QStringLiteral("Axtune"));
    QCOMPARE(list->rowCount(), 0);
    QCOMPARE(m_sim->requestCount(), std::uint64_t(0)); // the drive is not read
    if (kind.isEmpty()) {
        QVERIFY(!QFile::exists(databasePath())); // and no empty database made
        QCOMPARE(QDir(m_app->programDir()).entryList(QDir::Files), QStringList{});
    }
}

// Another program writes the database and holds it locked: the lookup gives
// up after SQLite's wait with the driver's reason, and the window stays usable.
void TestAlarmDlg::lockedDatabase()
{
    QVERIFY(makeDatabase(databasePath(), kAlarmTable));
    connectDrive(QStringLiteral("KTB"), 12, 7);
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        writer.setDatabaseName(databasePath());
        QVERIFY(writer.open());
        QSqlQuery lock(writer);
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(lock.exec(QStringLiteral("UPDATE AlarmTable SET Name = 'x'")));

        m_app->dialogs.answerNext(QMessageBox::Ok);
        QTableWidget *list = listOf(openWindow());
        QVERIFY(list);
        QCOMPARE(m_app->dialogs.boxes().size(), 1);
        const QString text = m_app->dialogs.boxes()[0].text;
        QVERIFY2(text.startsWith(kConnectionError) && text.contains(QStringLiteral("locked")), qPrintable(text));
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    // Unlocked, the next window finds the rows as they were.
    QTableWidget *list = listOf(openWindow());
    QVERIFY(list);
    QCOMPARE(column(list, 0), (QStringList{"AL-7", "AL-12"}));
    QCOMPARE(column(list, 1), (QStringList{"过压", "过流"}));
}

QTableWidget *TestAlarmDlg::historyOf(CAlarmDlg *dlg) const
{
    return dlg ? dlg->findChild<QTableWidget *>(idName(alarmdlg::IDC_ALARM_HISTORY)) : nullptr;
}

// The alarms a window saw are on its history tab, newest first, cleared by
// 清除; a second program start finds them and adds what it sees.
void TestAlarmDlg::historyAcrossARestart()
{
    QVERIFY(makeDatabase(databasePath(), kAlarmTable));
    connectDrive(QStringLiteral("KTB"), 12, 7);
    CAlarmDlg *dlg = openWindow();
    QTableWidget *history = historyOf(dlg);
    QVERIFY(history);
    const QString port = QString::fromStdString(m_sim->portPath());
    // One read found both; the second code is the newer row.
    QCOMPARE(column(history, 5), (QStringList{"AL-7", "AL-12"}));
    QCOMPARE(column(history, 1), (QStringList{"仍未清除", "仍未清除"}));
    QCOMPARE(column(history, 2), (QStringList{port, port}));
    QCOMPARE(column(history, 3), (QStringList{"1", "1"}));
    QCOMPARE(column(history, 4), (QStringList{"KTB", "KTB"}));
    QCOMPARE(column(history, 6), (QStringList{"过压", "过流"}));
    // Read again while active: still one row each.
    dlg->RefreshAlarms();
    QCOMPARE(history->rowCount(), 2);
    dlg->findChild<QPushButton *>(idName(alarmdlg::IDC_CLEAR_ALARMS))->click();
    QCOMPARE(listOf(dlg)->rowCount(), 0);
    for (const QString &cleared : column(history, 1))
        QVERIFY2(QDateTime::fromString(cleared, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid(), qPrintable(cleared));

    // The program ends and starts again; the drive trips AL-12 once more.
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    m_app.reset();
    m_app = std::make_unique<AppFixture>(m_tmp->filePath(QStringLiteral("prog")));
    QVERIFY(m_app->started());
    QVERIFY(makeDatabase(databasePath(), kAlarmTable)); // a new program folder
    connectDrive(QStringLiteral("KTB"), 12, 0);
    dlg = openWindow();
    history = historyOf(dlg);
    QVERIFY(history);
    QCOMPARE(column(history, 5), (QStringList{"AL-12", "AL-7", "AL-12"}));
    QCOMPARE(column(history, 1).first(), QStringLiteral("仍未清除"));
    QVERIFY(column(history, 1).last() != QStringLiteral("仍未清除"));
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

// Damaged lines in the history are told on its tab, not listed.
void TestAlarmDlg::historyTellsDamagedLines()
{
    QVERIFY(makeDatabase(databasePath(), kAlarmTable));
    const QString file = m_tmp->filePath(QStringLiteral("data/Axtune/alarm-history.tsv"));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("garbage\n\xff\xfe\t\t\n");
    }
    connectDrive(QStringLiteral("KTA_X"), 12);
    CAlarmDlg *dlg = openWindow();
    QTableWidget *history = historyOf(dlg);
    QVERIFY(history);
    QCOMPARE(column(history, 5), QStringList{"AL-12"});
    auto *note = dlg->findChild<QLabel *>(idName(alarmdlg::IDC_HISTORY_NOTE));
    QVERIFY(note);
    QVERIFY(!note->isHidden());
    QVERIFY2(note->text().contains(QStringLiteral("2 行")), qPrintable(note->text()));
}

void TestAlarmDlg::vanishedDatabaseKeepsTheRows_data()
{
    QTest::addColumn<QString>("kind"); // empty: the file removed
    QTest::newRow("removed") << QString();
    for (const QString &kind : dbfixture::notDatabaseKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestAlarmDlg::vanishedDatabaseKeepsTheRows()
{
    QFETCH(QString, kind);
    QVERIFY(makeDatabase(databasePath(), kAlarmTable));
    connectDrive(QStringLiteral("KTB"), 12, 7);
    CAlarmDlg *dlg = openWindow();
    QTableWidget *list = listOf(dlg);
    QVERIFY(list);
    QCOMPARE(column(list, 0), (QStringList{"AL-7", "AL-12"}));

    // The clear still goes to the drive; the refresh stops at the database
    // and the list keeps what the last refresh found.
    QVERIFY(QFile::remove(databasePath()));
    if (!kind.isEmpty())
        QVERIFY(dbfixture::makeNotDatabase(databasePath(), kind));
    m_sim->clearRequests();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    dlg->findChild<QPushButton *>(idName(alarmdlg::IDC_CLEAR_ALARMS))->click();
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QVERIFY(m_app->dialogs.boxes()[0].text.startsWith(kConnectionError));
    QCOMPARE(column(list, 0), (QStringList{"AL-7", "AL-12"}));
    QCOMPARE(readsOf(m_sim->requests()), QList<int>{});
    QCOMPARE(writesOf(m_sim->requests()), QStringList{QStringLiteral("201=%1").arg(DRIVE_ALARM_CLEAR_WORD)});
    QCOMPARE(QFile::exists(databasePath()), !kind.isEmpty());
}

void TestAlarmDlg::clearAlarms_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("clearRegister");
    QTest::addColumn<bool>("refused"); // the drive answers the clear with an exception
    QTest::addColumn<QStringList>("after");
    QTest::newRow("KTA_X") << "KTA_X" << 501 << false << QStringList{};
    QTest::newRow("KTA") << "KTA" << 501 << false << QStringList{};
    QTest::newRow("KTE") << "KTE" << 201 << false << QStringList{};
    QTest::newRow("empty model") << "" << 201 << false << QStringList{};
    QTest::newRow("KTB") << "KTB" << 201 << false << QStringList{};
    QTest::newRow("KTB, clear refused") << "KTB" << 201 << true << QStringList{"AL-7", "AL-12"};
    QTest::newRow("KTA_X, clear refused") << "KTA_X" << 501 << true << QStringList{"AL-12"};
}

void TestAlarmDlg::clearAlarms()
{
    QFETCH(QString, model);
    QFETCH(int, clearRegister);
    QFETCH(bool, refused);
    QFETCH(QStringList, after);
    QVERIFY(makeDatabase(databasePath(), kAlarmTable));
    connectDrive(model, 12, 7);
    if (refused) {
        drivesim::FaultOptions faults;
        NamedFault refuse;
        refuse.kind = NamedFault::Kind::Exception;
        refuse.reg = clearRegister;
        refuse.access = NamedFault::Access::Write;
        refuse.exceptionCode = 4;
        faults.named.push_back(refuse);
        m_sim->setFaults(faults);
    }
    CAlarmDlg *dlg = openWindow();
    QTableWidget *list = listOf(dlg);
    QVERIFY(list);
    QVERIFY(list->rowCount() > 0);
    m_sim->clearRequests();

    dlg->findChild<QPushButton *>(idName(alarmdlg::IDC_CLEAR_ALARMS))->click();
    QCOMPARE(writesOf(m_sim->requests()),
             QStringList{QStringLiteral("%1=%2").arg(clearRegister).arg(DRIVE_ALARM_CLEAR_WORD)});
    // The refresh after the write reads the codes again.
    const QList<int> reads = readsOf(m_sim->requests());
    QCOMPARE(reads, isKtaFamily(model) ? QList<int>{160} : (QList<int>{160, 202}));
    QCOMPARE(column(list, 0), after);
    QVERIFY(m_app->dialogs.boxes().isEmpty()); // a refused clear is not detected
}

bool TestAlarmDlg::useSampleDatabase()
{
    QFile::remove(databasePath());
    return QFile::copy(QStringLiteral(LUMODB_DB), databasePath());
}

QStringList TestAlarmDlg::sampleCodes(const QString &filter)
{
    const QVariant codes = dbfixture::queryValue(
        QStringLiteral(LUMODB_DB),
        QStringLiteral("SELECT group_concat(Code, ',') FROM (SELECT Code FROM AlarmTable WHERE %1)").arg(filter));
    return codes.isNull() ? QStringList() : codes.toString().split(u',');
}

QString TestAlarmDlg::sampleText(const QString &column, const QString &code)
{
    return dbfixture::queryValue(QStringLiteral(LUMODB_DB),
                                 QStringLiteral("SELECT %1 FROM AlarmTable WHERE Code='%2'").arg(column, code))
        .toString();
}

// The sample database has the alarms the simulated drive raises, with their
// names and causes; a clear in the family's register empties the list.
void TestAlarmDlg::sampleDatabase_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("followingError"); // the drive raises alarm 15 itself
    QTest::addColumn<QString>("filter");
    QTest::newRow("KTA_X, AL-12") << "KTA_X" << 12 << 0 << false << "Code='AL-12'";
    QTest::newRow("KTB, AL-12 and AL-7") << "KTB" << 12 << 7 << false << "Code='AL-12' or Code='AL-7'";
    QTest::newRow("KTE, following error") << "KTE" << 0 << 0 << true << "Code='AL-15'";
    QTest::newRow("empty model, following error beside AL-4")
        << "" << 4 << 0 << true << "Code='AL-4' or Code='AL-15'";
}

void TestAlarmDlg::sampleDatabase()
{
    QFETCH(QString, model);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, followingError);
    QFETCH(QString, filter);
    QVERIFY(useSampleDatabase());
    connectDrive(model, first, second);
    if (followingError)
        m_sim->raiseAlarm(15);
    const QStringList codes = sampleCodes(filter);
    QVERIFY2(!codes.isEmpty(), qPrintable(filter));

    CAlarmDlg *dlg = openWindow();
    QTableWidget *list = listOf(dlg);
    QVERIFY(list);
    QCOMPARE(column(list, 0), codes);
    for (int r = 0; r < codes.size(); ++r) {
        QCOMPARE(list->item(r, 1)->text(), sampleText(QStringLiteral("Name"), codes[r]));
        QCOMPARE(list->item(r, 2)->text(), sampleText(QStringLiteral("Reason"), codes[r]));
        QCOMPARE(list->item(r, 2)->toolTip(), list->item(r, 2)->text());
        QVERIFY(!list->item(r, 1)->text().isEmpty());
    }

    dlg->findChild<QPushButton *>(idName(alarmdlg::IDC_CLEAR_ALARMS))->click();
    QCOMPARE(column(list, 0), QStringList{}); // the drive reports 0 now, which has no row
    QCOMPARE(m_sim->registerValue(160), std::uint16_t(0));
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

// What a user does: start drivesim with an alarm, open 警报, see it, clear it.
void TestAlarmDlg::drivesimProgram_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("filter");
    QTest::newRow("--alarm 12") << QStringList{"--alarm", "12"} << "KTA_X" << "Code='AL-12'";
    QTest::newRow("KTB, --alarm 12 --alarm2 7")
        << QStringList{"--model", "KTB", "--alarm", "12", "--alarm2", "7"} << "KTB"
        << "Code='AL-12' or Code='AL-7'";
}

void TestAlarmDlg::drivesimProgram()
{
    QFETCH(QStringList, args);
    QFETCH(QString, model);
    QFETCH(QString, filter);
    QVERIFY(useSampleDatabase());
    QProcess drive;
    drive.start(QStringLiteral(DRIVESIM_PROGRAM), QStringList{"--no-publish", "--station", "1"} + args);
    QVERIFY(drive.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(drive.canReadLine() || drive.state() != QProcess::Running, 10000);
    const QByteArray path = drive.readLine().trimmed();
    QVERIFY2(path.startsWith("/dev/"), path + drive.readAllStandardError());

    g_strModel = model;
    g_nDeviceNo = 1;
    CLinkport *link = m_app->frame()->m_pLinkport;
    QVERIFY(link->ConfigCom(path.constData(), "115200", "8", "ODD", "1"));
    QVERIFY(link->OpenCom());
    link->SetCurrentUseMode(1);
    m_app->frame()->EnableDriveCommands();

    CAlarmDlg *dlg = openWindow();
    QTableWidget *list = listOf(dlg);
    QVERIFY(list);
    const QStringList codes = sampleCodes(filter);
    QVERIFY(!codes.isEmpty());
    QCOMPARE(column(list, 0), codes);
    QCOMPARE(list->item(0, 1)->text(), sampleText(QStringLiteral("Name"), codes[0]));
    dlg->findChild<QPushButton *>(idName(alarmdlg::IDC_CLEAR_ALARMS))->click();
    QCOMPARE(list->rowCount(), 0);
    QVERIFY(m_app->dialogs.boxes().isEmpty());

    link->CloseCom();
    drive.terminate();
    QVERIFY(drive.waitForFinished(10000));
}

QTEST_MAIN(TestAlarmDlg)
#include "tst_alarms_alarmdlg.moc"
