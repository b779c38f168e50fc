// The parameter window in the started program, against a simulated drive on
// a pseudo-terminal (real Modbus RTU frames) and a drive database made as a
// real SQLite file in the program directory.
#include "AppFixture.h"
#include "DbFixture.h"
#include "FileSizeLimit.h"

#include "ui/DialogUnits.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"
#include "common/DriveCommands.h"
#include "common/PostedMessage.h"
#include "linkport/CLinkport.h"
#include "params/CParamDlg.h"
#include "params/CParamEdit.h"
#include "params/CParamListCtrl.h"
#include "params/ParamDlgIds.h"
#include "params/ParamTable.h"

#include "sim/DriveSim.h"

#include <QFile>
#include <QStandardPaths>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <memory>
#include <unistd.h>

using namespace paramdlg;
using drivesim::LoggedRequest;
using drivesim::NamedFault;
Q_DECLARE_METATYPE(drivesim::NamedFault)
Q_DECLARE_METATYPE(std::vector<drivesim::NamedFault>)

namespace {
const QString kCommFault = QStringLiteral("通信故障");
constexpr int kLinkButtons[] = {IDC_UPLOAD, IDC_DOWNLOAD, IDC_DOWNLOADEACH, IDC_SAVE, IDC_READFILE};

// The drive's value of a parameter in these tests.
std::uint16_t driveValue(int a) { return static_cast<std::uint16_t>(a * 7 - 100); }

struct Req {
    int function, address, count;
    bool operator==(const Req &o) const
    {
        return function == o.function && address == o.address && count == o.count;
    }
};
// The simulated drive's ranges for a model: those of the sample database,
// which the simulator is built from.
struct Range {
    int min = 0, max = 0;
    bool holds(int v) const { return v >= min && v <= max; }
};
QList<Range> sampleRanges(const QString &model)
{
    QList<Range> ranges;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sample"));
        db.setDatabaseName(QStringLiteral(AXTUNE_SAMPLE_DB));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT Address, Scope FROM \"ParametersTable%1\" ORDER BY Address").arg(model));
            while (q.next()) {
                Range r;
                paramtable::ParseScope(q.value(1).toString(), r.min, r.max);
                ranges.append(r);
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sample"));
    return ranges;
}
int clampTo(const Range &r, int v) { return std::clamp(v, r.min, r.max); }

char *toString(const Req &r) { return QTest::toString(QStringLiteral("f%1 @%2 x%3").arg(r.function).arg(r.address).arg(r.count)); }
} // namespace

class TestParamDlg : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensWithTableAndDriveValues();
    void opensWithoutDatabase_data();
    void opensWithoutDatabase();
    void opensWithATableThatFails_data();
    void opensWithATableThatFails();
    void uploadKeepsWhatItHas_data();
    void uploadKeepsWhatItHas();
    void openingReadKeepsTheTable();
    void download_data();
    void download();
    void downloadEach();
    void downloadEachStopsAtAFailure_data();
    void downloadEachStopsAtAFailure();
    void closingDuringDownloadEachJoinsTheWorker();
    void filters();
    void editInPlace_data();
    void editInPlace();
    void editReadBackLost_data();
    void editReadBackLost();
    void enterIsSwallowed();
    void tabEndsTheEdit_data();
    void tabEndsTheEdit();
    void tabWalksTheValues();
    void saveToDrive_data();
    void saveToDrive();
    void aRefusedSaveWordIsAFailedSave();
    void saveWithAnUnwritableDatabase_data();
    void saveWithAnUnwritableDatabase();
    void closingDuringTheSavePollWritesTheFlags();
    void filtersHeldDuringTheSavePoll();
    void factoryComparison();
    void hiddenDuringTheSavePollTellsWhenShown();
    void parameterFileRoundTrip();
    void parameterFileFailures();
    void parameterFileCommentsAndHeadings();
    void refusedValuesAreNamed();
    void downloadEachReportsRefusalsOnce();
    void rowMarksAfterFileLoad_data();
    void rowMarksAfterFileLoad();
    void layoutFollowsTheSize();
    void sessionWithTheSampleDatabase();

private:
    // The program with an open link to the simulated drive, model KTB.
    void startProgram();
    // The model's table with n parameters; the addresses in blank get a
    // blank name; every third parameter is common.
    // The model's table of n rows (those in blank without a name), then the
    // statements of extra.
    void makeTable(const QString &model, int n, const QList<int> &blank = {}, const QStringList &extra = {});
    CParamDlg *openWindow();
    QPushButton *button(CParamDlg *dlg, int id) const;
    QList<Req> requests() const;
    QList<int> listedAddresses(CParamDlg *dlg) const;
    QList<int> markedAddresses(CParamDlg *dlg) const;
    // Answers the next box and checks it was this one.
    void expectBox(const QString &text, const QString &caption,
                   QMessageBox::Icon icon = QMessageBox::NoIcon);
    void setFaults(std::vector<NamedFault> named, int wireBaud = 0);

    std::unique_ptr<QTemporaryDir> m_tmp;
    QTemporaryDir m_linkDir; // the drive's name, apart from the files the tests count
    std::unique_ptr<drivesim::DriveSim> m_sim;
    std::unique_ptr<AppFixture> m_app;
    QList<Range> m_ranges; // the drive's, model KTB
    // A value the drive takes at address a and does not hold now.
    int newValueFor(int a) const;
    // Opens the editor on a row's value with a double click, as a user does.
    void editRow(CParamListCtrl *list, int row);
};

void TestParamDlg::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_sim = std::make_unique<drivesim::DriveSim>(1);
    std::string error;
    QVERIFY2(m_sim->start(&error), error.c_str());
    QVERIFY(m_sim->setModel("KTB"));
    m_ranges = sampleRanges(QStringLiteral("KTB"));
    QVERIFY(m_ranges.size() >= 45);
    for (int a = 0; a < 200; ++a)
        m_sim->setRegister(std::uint16_t(a), driveValue(a));
}

void TestParamDlg::cleanup()
{
    QStringList unexpected;
    if (m_app)
        unexpected = m_app->dialogs.reset();
    m_app.reset();
    m_sim.reset();
    m_tmp.reset();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

void TestParamDlg::startProgram()
{
    m_app = std::make_unique<AppFixture>(m_tmp->filePath(QStringLiteral("prog")));
    QVERIFY(m_app->started());
    // Through a name that goes with the drive: the program's link watch
    // looks for it again once a hang-up took the port.
    const std::string name = m_linkDir.filePath(QStringLiteral("drive")).toStdString();
    std::string error;
    QVERIFY2(m_sim->addName(name, &error), error.c_str());
    CLinkport *link = m_app->frame()->m_pLinkport;
    QVERIFY(link->ConfigCom(name.c_str(), "115200", "8", "NONe", "1"));
    QVERIFY(link->OpenCom());
    link->SetCurrentUseMode(1);
    g_nDeviceNo = 1;
    g_strModel = QStringLiteral("KTB");
    m_app->mainFrame()->EnableDriveCommands();
}

void TestParamDlg::makeTable(const QString &model, int n, const QList<int> &blank, const QStringList &extra)
{
    const QString t = QStringLiteral("ParametersTable") + model;
    QStringList sql{dbfixture::createParamTable(t)};
    for (int a = 0; a < n; ++a)
        sql << dbfixture::insertParam(t, a, QStringLiteral("P0-%1").arg(a, 2, 10, QLatin1Char('0')),
                                      blank.contains(a) ? QStringLiteral("  ") : QStringLiteral("参数%1").arg(a),
                                      QStringLiteral("-1000~1000"), QStringLiteral("10"), QStringLiteral("ms"),
                                      QStringLiteral("备注%1").arg(a), a % 3 == 0 ? 1 : 0);
    sql << extra;
    const QString path = m_app->programDir() + QStringLiteral("/LumoDB.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maketable"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : sql)
            QVERIFY2(q.exec(s), qPrintable(s));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maketable"));
}

CParamDlg *TestParamDlg::openWindow()
{
    m_sim->clearRequests();
    m_app->command(res::ID_PARAMETERS)->trigger();
    CParamDlg *newest = nullptr;
    for (CParamDlg *d : m_app->view()->findChildren<CParamDlg *>())
        if (!newest || d->handle() > newest->handle())
            newest = d;
    return newest;
}

QPushButton *TestParamDlg::button(CParamDlg *dlg, int id) const
{
    return dlg->findChild<QPushButton *>(idName(id));
}

QList<Req> TestParamDlg::requests() const
{
    // The link's own markers (function 4), which settle the line after a
    // failed exchange, are none of the window's requests.
    QList<Req> l;
    for (const LoggedRequest &r : m_sim->requests())
        if (r.function != 4)
            l.append({r.function, r.address, r.count});
    return l;
}

QList<int> TestParamDlg::listedAddresses(CParamDlg *dlg) const
{
    QList<int> l;
    for (int r = 0; r < dlg->list()->GetItemCount(); ++r)
        l << dlg->list()->GetItemText(r, 0).toInt();
    return l;
}

QList<int> TestParamDlg::markedAddresses(CParamDlg *dlg) const
{
    QList<int> l;
    for (int r = 0; r < dlg->list()->GetItemCount(); ++r)
        if (!dlg->list()->RowMark(r).isEmpty())
            l << dlg->list()->GetItemText(r, 0).toInt();
    return l;
}

void TestParamDlg::expectBox(const QString &text, const QString &caption, QMessageBox::Icon icon)
{
    const auto &boxes = m_app->dialogs.boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, text);
    QCOMPARE(boxes[0].caption, caption);
    QCOMPARE(boxes[0].icon, icon);
    QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    m_app->dialogs.clearBoxes();
}

void TestParamDlg::setFaults(std::vector<NamedFault> named, int wireBaud)
{
    drivesim::FaultOptions f;
    f.named = std::move(named);
    f.wireBaud = wireBaud;
    m_sim->setFaults(f);
}

void TestParamDlg::opensWithTableAndDriveValues()
{
    startProgram();
    makeTable(QStringLiteral("KTB"), 45, {7, 30});
    m_sim->setRegister(3, 0xFFFE);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QCOMPARE(g_nParamCount, 45);
    // Blocks of 20, 20 and 5.
    QCOMPARE(requests(), (QList<Req>{{3, 0, 20}, {3, 20, 20}, {3, 40, 5}}));
    QList<int> listed;
    for (int a = 0; a < 45; ++a)
        if (a != 7 && a != 30)
            listed << a;
    QCOMPARE(listedAddresses(dlg), listed);
    CParamListCtrl *list = dlg->list();
    QStringList row3;
    for (int c = 0; c < 8; ++c)
        row3 << list->GetItemText(3, c);
    QCOMPARE(row3, (QStringList{"3", "P0-03", "参数3", "-2", "-1000 ~ 1000", "10", "ms", "备注3"}));
    QCOMPARE(list->GetItemText(40, 3), QString::number(std::int16_t(driveValue(42))));
    QCOMPARE(dlg->paramSlots().m_nValue[44], std::int16_t(driveValue(44)));
    for (int r = 0; r < list->GetItemCount(); ++r)
        QCOMPARE(list->GetCheck(r), list->GetItemText(r, 0).toInt() % 3 == 0);
    auto *progress = dlg->findChild<QProgressBar *>(idName(IDC_PROGRESS));
    QCOMPARE(progress->maximum(), 3);
    QCOMPARE(progress->value(), 3);

    // The window of template 143 at (20, 100), the controls where the template puts them.
    QCOMPARE(dlg->objectName(), idName(IDD_PARAMS));
    QCOMPARE(dlg->windowTitle(), QStringLiteral("参数管理"));
    QCOMPARE(dlg->subWindow()->pos(), QPoint(20, 100));
    const QFont f = dlg->font();
    QCOMPARE(dlg->size(), dlgunits::toPixels(f, QSize(648, 336)));
    QCOMPARE(list->geometry(), dlgunits::toPixels(f, QRect(2, 31, 578, 287)));
    const QList<std::pair<int, QString>> texts = {
        {IDC_READFILE, "读取"}, {IDC_SAVEFILE, "另存"},     {IDC_UPLOAD, "上传"},
        {IDC_DOWNLOAD, "下发"}, {IDC_DOWNLOADEACH, "逐个下发"}, {IDC_SAVE, "保存"},
        {IDC_SHOWALL, "全部参数"}, {IDC_SHOWCOMMON, "常规参数"}};
    for (const auto &[id, text] : texts) {
        QVERIFY2(button(dlg, id), qPrintable(idName(id)));
        QCOMPARE(button(dlg, id)->text(), text);
    }
    QCOMPARE(button(dlg, IDC_UPLOAD)->geometry(), dlgunits::toPixels(f, QRect(154, 3, 76, 26)));
}

// A missing file, and files SQLite opens but cannot read (it reads a file
// only at its first statement): the same failed open.
void TestParamDlg::opensWithoutDatabase_data()
{
    QTest::addColumn<QString>("kind"); // empty: no file
    QTest::newRow("no file") << QString();
    for (const QString &kind : dbfixture::notDatabaseKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestParamDlg::opensWithoutDatabase()
{
    QFETCH(QString, kind);
    startProgram();
    const QString path = m_app->programDir() + QStringLiteral("/LumoDB.db");
    QByteArray before;
    if (!kind.isEmpty()) {
        QVERIFY(dbfixture::makeNotDatabase(path, kind));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }
    m_app->dialogs.answerNext(QMessageBox::Ok);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    expectBox(QStringLiteral("数据连接库失败！"), QStringLiteral("Axtune"));
    QCOMPARE(g_nParamCount, 160);
    // The drive is read all the same; nothing has a name, so nothing is listed.
    QCOMPARE(requests().size(), 8);
    QCOMPARE(requests().last(), (Req{3, 140, 20}));
    QCOMPARE(dlg->paramSlots().m_nValue[120], std::int16_t(driveValue(120)));
    QCOMPARE(dlg->list()->GetItemCount(), 0);
    if (kind.isEmpty()) {
        QVERIFY(!QFile::exists(path));
    } else { // left as it was
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

// What goes wrong reading the table is told in boxes of the program's title,
// one per message and in the order they arose; the drive is read all the same.
void TestParamDlg::opensWithATableThatFails_data()
{
    const QString t = QStringLiteral("ParametersTableKTB");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("count");
    QTest::newRow("a NULL name: where, then why")
        << QStringList{QStringLiteral("UPDATE %1 SET Name=NULL WHERE Address=14").arg(t)}
        << QStringList{"error address:13,err line:14", "Connection error:column Name holds NULL"} << 160;
    QTest::newRow("a second record for an address")
        << QStringList{dbfixture::insertParam(t, 3, "X", "Again", "0~1", "0", "", "", 0)}
        << QStringList{"参数表 ParametersTableKTB 中地址 3 有不止一条记录：每个地址只能有一条，参数表未读入。"} << 160;
    QTest::newRow("records outside the slots: read all the same")
        << QStringList{dbfixture::insertParam(t, 200, "X", "Outside", "0~1", "0", "", "", 0),
                       dbfixture::insertParam(t, -1, "X", "Outside", "0~1", "0", "", "", 0)}
        << QStringList{"参数表 ParametersTableKTB 中有 2 条记录未读入：地址不在 0~199 之内，或已超过 200 条。"} << 45;
}

void TestParamDlg::opensWithATableThatFails()
{
    QFETCH(QStringList, extra);
    QFETCH(QStringList, boxes);
    QFETCH(int, count);
    startProgram();
    makeTable(QStringLiteral("KTB"), 45, {}, extra);
    for (qsizetype i = 0; i < boxes.size(); ++i)
        m_app->dialogs.answerNext(QMessageBox::Ok);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QStringList shown;
    for (const auto &b : m_app->dialogs.boxes()) {
        shown << b.text;
        QCOMPARE(b.caption, QStringLiteral("Axtune"));
        QCOMPARE(b.icon, QMessageBox::NoIcon);
    }
    QCOMPARE(shown, boxes);
    m_app->dialogs.clearBoxes();
    QCOMPARE(int(g_nParamCount), count);
    QCOMPARE(requests().first(), (Req{3, 0, 20}));
}

void TestParamDlg::uploadKeepsWhatItHas_data()
{
    QTest::addColumn<std::vector<NamedFault>>("faults");
    QTest::addColumn<QList<Req>>("reads");
    QTest::addColumn<QString>("box"); // empty: none
    QTest::addColumn<QList<int>>("fresh"); // the blocks (by first address) read anew
    const NamedFault lostOnce{NamedFault::Kind::LoseReply, 20, NamedFault::Access::Read, 1, 4};
    NamedFault lostAlways = lostOnce;
    lostAlways.nth = 0;
    const NamedFault cutShort{NamedFault::Kind::ShortReply, 20, NamedFault::Access::Read, 1, 4};
    const NamedFault lostSecond{NamedFault::Kind::LoseReply, 20, NamedFault::Access::Read, 2, 4};
    const NamedFault hangUp{NamedFault::Kind::HangUp, 0, NamedFault::Access::Read, 1, 4};
    const QString head = QStringLiteral("读取参数过程中出错!可能是数据丢失或通信出现故障!\n");
    const QList<Req> retried{{3, 0, 20}, {3, 20, 20}, {3, 20, 20}, {3, 40, 5}};
    QTest::newRow("a reply lost once: tried again, all read")
        << std::vector<NamedFault>{lostOnce} << retried << QString() << QList<int>{0, 20, 40};
    QTest::newRow("a reply lost twice: that block keeps its values, the next is read")
        << std::vector<NamedFault>{lostAlways} << retried
        << head + QStringLiteral("寄存器 20~39 未能读取：驱动器无应答") << QList<int>{0, 40};
    QTest::newRow("cut short, then lost: the same")
        << std::vector<NamedFault>{cutShort, lostSecond} << retried
        << head + QStringLiteral("寄存器 20~39 未能读取：驱动器无应答") << QList<int>{0, 40};
    QTest::newRow("the port hangs up after the first block: nothing more is asked")
        << std::vector<NamedFault>{hangUp} << QList<Req>{{3, 0, 20}}
        << head + QStringLiteral("寄存器 20~39 未能读取：串口已断开\n寄存器 40~44 未读取。") << QList<int>{0};
}

// 上传 under a line that loses replies: a reply lost once costs nothing, a
// block that cannot be read keeps what the window had (the drive's values of
// the opening read), and the list shows the blocks that came in.
void TestParamDlg::uploadKeepsWhatItHas()
{
    QFETCH(std::vector<NamedFault>, faults);
    QFETCH(QList<Req>, reads);
    QFETCH(QString, box);
    QFETCH(QList<int>, fresh);
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    for (int a = 0; a < 45; ++a)
        m_sim->setRegister(std::uint16_t(a), std::uint16_t(1000 + a));
    m_sim->clearRequests();
    setFaults(faults);
    if (!box.isEmpty())
        m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_UPLOAD)->click();
    if (!box.isEmpty())
        expectBox(box, kCommFault, QMessageBox::Warning);
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QCOMPARE(requests(), reads);
    for (int a = 0; a < 45; ++a) {
        const int expected = fresh.contains(a / 20 * 20) ? 1000 + a : std::int16_t(driveValue(a));
        QCOMPARE(dlg->paramSlots().m_nValue[a], expected);
        QCOMPARE(dlg->list()->GetItemText(a, 3), QString::number(expected));
    }
    QVERIFY(markedAddresses(dlg).isEmpty()); // every value is one the drive gave
}

void TestParamDlg::openingReadKeepsTheTable()
{
    // The second block of the opening read never comes: the list holds the
    // whole table all the same, that block's values unknown; nothing
    // unknown is saved to a file or sent; 上传 then reads them.
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    setFaults({NamedFault{NamedFault::Kind::LoseReply, 20, NamedFault::Access::Read, 0, 4}});
    m_app->dialogs.answerNext(QMessageBox::Ok);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    expectBox(QStringLiteral("读取参数过程中出错!可能是数据丢失或通信出现故障!\n寄存器 20~39 未能读取：驱动器无应答\n"
                             "值未知的参数显示为 ?。"),
              kCommFault, QMessageBox::Warning);
    QCOMPARE(requests(), (QList<Req>{{3, 0, 20}, {3, 20, 20}, {3, 20, 20}, {3, 40, 5}}));
    QList<int> all, unknown;
    for (int a = 0; a < 45; ++a) {
        all << a;
        if (a >= 20 && a < 40)
            unknown << a;
    }
    QCOMPARE(listedAddresses(dlg), all);
    CParamListCtrl *list = dlg->list();
    for (int a = 0; a < 45; ++a)
        QCOMPARE(list->GetItemText(a, 3),
                 unknown.contains(a) ? QStringLiteral("?") : QString::number(std::int16_t(driveValue(a))));
    QCOMPARE(markedAddresses(dlg), unknown);
    QCOMPARE(list->RowMark(25), QStringLiteral("参数值未知：未能从驱动器读取：驱动器无应答"));
    QCOMPARE(list->GetItemText(25, 2), QStringLiteral("参数25")); // the table's texts are there

    // 另存, 下发 and 逐个下发 say which values are unknown, and do nothing.
    const QString names = QStringLiteral("20(P0-20)、21(P0-21)、22(P0-22)、23(P0-23)、24(P0-24)、25(P0-25)、"
                                         "26(P0-26)、27(P0-27)、28(P0-28)、29(P0-29) 等，共 20 个");
    bool asked = false;
    m_app->dialogs.onFileDialog = [&](const FileDialogRequest &) {
        asked = true;
        return m_tmp->filePath(QStringLiteral("never.para"));
    };
    m_sim->clearRequests();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_SAVEFILE)->click();
    expectBox(QStringLiteral("以下参数的值未知，不能另存！请先上传，读回驱动器中的值。\n") + names,
              QStringLiteral("另存参数"), QMessageBox::Warning);
    QVERIFY(!asked);
    for (int id : {IDC_DOWNLOAD, IDC_DOWNLOADEACH}) {
        m_app->dialogs.answerNext(QMessageBox::Ok);
        button(dlg, id)->click();
        expectBox(QStringLiteral("以下参数的值未知，不能下发！请先上传，读回驱动器中的值。\n") + names,
                  QStringLiteral("下发参数"), QMessageBox::Warning);
        QVERIFY(!dlg->isBusy());
    }
    QVERIFY(requests().isEmpty());

    // A file gives a value to the parameter it names; the others stay unknown.
    const QString path = m_tmp->filePath(QStringLiteral("one.para"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("25=7\r\n");
    f.close();
    m_app->dialogs.onFileDialog = [&](const FileDialogRequest &) { return path; };
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_READFILE)->click();
    expectBox(QStringLiteral("读取参数列表完毕!"), QStringLiteral("读参数"));
    QCOMPARE(list->GetItemText(25, 3), QStringLiteral("7"));
    unknown.removeOne(25);
    QCOMPARE(markedAddresses(dlg), unknown);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_DOWNLOAD)->click();
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QVERIFY(m_app->dialogs.boxes()[0].text.endsWith(QStringLiteral("29(P0-29)、30(P0-30) 等，共 19 个")));
    m_app->dialogs.clearBoxes();

    setFaults({});
    button(dlg, IDC_UPLOAD)->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QVERIFY(markedAddresses(dlg).isEmpty());
    QCOMPARE(list->GetItemText(25, 3), QString::number(std::int16_t(driveValue(25))));
}

void TestParamDlg::download_data()
{
    QTest::addColumn<int>("fault"); // -1 none, else the kind at register 20
    QTest::addColumn<int>("nth");   // which of the writes there it hits, 0: every one
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QList<Req>>("writes");
    QTest::addColumn<bool>("secondBlockWritten");
    const QList<Req> all = {{16, 0, 20}, {16, 20, 20}, {16, 40, 5}};
    QTest::newRow("all blocks") << -1 << 0 << "" << "" << all << true;
    QTest::newRow("a reply lost once: sent again")
        << int(NamedFault::Kind::LoseReply) << 1 << "" << "" << QList<Req>{{16, 0, 20}, {16, 20, 20}, {16, 20, 20}, {16, 40, 5}}
        << true;
    QTest::newRow("drive refuses the second: the third goes")
        << int(NamedFault::Kind::Exception) << 1
        << "下发参数到伺服驱动器中出错！\n寄存器 20~39 被拒绝，整块未写入：驱动器拒绝了该值(异常码 3)" << "传输出错"
        << all << false;
    QTest::newRow("link fails at the second, twice")
        << int(NamedFault::Kind::LoseReply) << 0
        << "下传参数过程中出错!可能是数据丢失或通信出现故障!\n寄存器 20~39 未确认写入：驱动器无应答\n寄存器 40~44 未发送。"
        << kCommFault << QList<Req>{{16, 0, 20}, {16, 20, 20}, {16, 20, 20}} << true;
}

void TestParamDlg::download()
{
    QFETCH(int, fault);
    QFETCH(QString, box);
    QFETCH(QString, caption);
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    // Values the drive takes; -2 where the range holds it, and above 16
    // bits (its low 16 bits go out) where 5 is in range in the last block.
    int minus2 = -1, wide = -1;
    for (int a = 0; a < 45; ++a) {
        dlg->paramSlots().m_nValue[a] = clampTo(m_ranges[a], a + 1);
        if (minus2 < 0 && m_ranges[a].holds(-2))
            minus2 = a;
        if (wide < 0 && a >= 40 && m_ranges[a].holds(5))
            wide = a;
    }
    QVERIFY(minus2 >= 0 && wide >= 0);
    dlg->paramSlots().m_nValue[minus2] = -2;
    dlg->paramSlots().m_nValue[wide] = 65536 + 5;
    m_sim->clearRequests();
    QFETCH(int, nth);
    if (fault >= 0)
        setFaults({NamedFault{NamedFault::Kind(fault), 20, NamedFault::Access::Write, std::uint64_t(nth), 3}});
    if (!box.isEmpty())
        m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_DOWNLOAD)->click();
    if (!box.isEmpty())
        expectBox(box, caption,
                  caption == kCommFault ? QMessageBox::Warning : QMessageBox::NoIcon);
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QFETCH(QList<Req>, writes);
    QCOMPARE(requests(), writes);
    auto logged = m_sim->requests();
    std::erase_if(logged, [](const LoggedRequest &r) { return r.function == 4; });
    QFETCH(bool, secondBlockWritten);
    const std::size_t k = std::size_t(minus2 / 20);
    QVERIFY(k < logged.size());
    QCOMPARE(logged[k].values.at(std::size_t(minus2 % 20)), std::uint16_t(0xFFFE));
    if (k != 1 || secondBlockWritten)
        QCOMPARE(m_sim->registerValue(std::uint16_t(minus2)), std::uint16_t(0xFFFE));
    if (writes.last().address == 40) {
        // The last block: count 5, so 10 data bytes.
        std::vector<std::uint16_t> last;
        for (int a = 40; a < 45; ++a)
            last.push_back(std::uint16_t(a == wide ? 5 : clampTo(m_ranges[a], a + 1)));
        QCOMPARE(logged.back().values, last);
        QCOMPARE(m_sim->registerValue(std::uint16_t(wide)), std::uint16_t(5));
    } else {
        QCOMPARE(m_sim->registerValue(44), driveValue(44)); // never sent
    }
    QCOMPARE(m_sim->registerValue(25),
             secondBlockWritten ? std::uint16_t(clampTo(m_ranges[25], 26)) : driveValue(25));
}

void TestParamDlg::downloadEach()
{
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    auto valueOf = [&](int a) { return clampTo(m_ranges[a], 500 + a); };
    for (int a = 0; a < 45; ++a)
        dlg->paramSlots().m_nValue[a] = valueOf(a);
    const int row12 = listedAddresses(dlg).indexOf(12);
    m_sim->clearRequests();
    setFaults({}, 9600); // a line slow enough to act while the worker runs
    button(dlg, IDC_DOWNLOADEACH)->click();
    for (int id : kLinkButtons)
        QVERIFY2(!button(dlg, id)->isEnabled(), qPrintable(idName(id)));
    QVERIFY(button(dlg, IDC_SAVEFILE)->isEnabled());
    QVERIFY(dlg->isBusy());
    dlg->OnDownloadEach(); // a second start is refused
    // An edit that arrives now is not sent; the cell shows the slot again.
    dlg->list()->SetItemText(row12, 3, QStringLiteral("999"));
    postMessage(dlg, WM_PARAM_EDITED, CParamListCtrl::PackEdited(12, row12, 3), 999);
    QTRY_VERIFY_WITH_TIMEOUT(dlg->list()->GetItemText(row12, 3) == QString::number(valueOf(12)), 5000);
    QVERIFY(dlg->isBusy());

    QTRY_VERIFY_WITH_TIMEOUT(!dlg->isBusy(), 30000);
    for (int id : kLinkButtons)
        QVERIFY(button(dlg, id)->isEnabled());
    QList<Req> expected;
    for (int a = 1; a < 45; ++a)
        expected.append({6, a, 1});
    QCOMPARE(requests(), expected);
    for (int a = 1; a < 45; ++a)
        QCOMPARE(m_sim->registerValue(std::uint16_t(a)), std::uint16_t(valueOf(a)));
    QCOMPARE(m_sim->registerValue(0), driveValue(0)); // register 0 is never written
    auto *progress = dlg->findChild<QProgressBar *>(idName(IDC_PROGRESS));
    QCOMPARE(progress->minimum(), 1);
    QCOMPARE(progress->maximum(), 45);
    QCOMPARE(progress->value(), 45);
}

void TestParamDlg::downloadEachStopsAtAFailure_data()
{
    QTest::addColumn<NamedFault>("fault");
    QTest::addColumn<int>("stopsAt"); // the register whose write failed
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("caption");
    const QString link = kCommFault;
    NamedFault hangUp{NamedFault::Kind::HangUp, -1, NamedFault::Access::Any, 10};
    QTest::newRow("the port hung up after 10 requests") << hangUp << 11 << QStringLiteral("串口已断开") << link;
    NamedFault lost{NamedFault::Kind::LoseReply, 44, NamedFault::Access::Write, 0};
    QTest::newRow("no reply at the last, twice") << lost << 44 << QStringLiteral("驱动器无应答") << link;
    NamedFault lost20{NamedFault::Kind::LoseReply, 20, NamedFault::Access::Write, 0};
    QTest::newRow("no reply at 20, twice") << lost20 << 20 << QStringLiteral("驱动器无应答") << link;
}

void TestParamDlg::downloadEachStopsAtAFailure()
{
    QFETCH(NamedFault, fault);
    QFETCH(int, stopsAt);
    QFETCH(QString, cause);
    QFETCH(QString, caption);
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    auto valueOf = [&](int a) { return clampTo(m_ranges[a], 500 + a); };
    for (int a = 0; a < 45; ++a)
        dlg->paramSlots().m_nValue[a] = valueOf(a);
    m_sim->clearRequests();
    setFaults({fault});
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_DOWNLOADEACH)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->isBusy(), 30000);

    // One box: where it stopped, why, and what landed.
    QString landed = stopsAt > 1 ? QStringLiteral("寄存器 1~%1 已写入，").arg(stopsAt - 1) : QString();
    landed += stopsAt < 44 ? QStringLiteral("寄存器 %1~44 未写入。").arg(stopsAt)
                           : QStringLiteral("寄存器 %1 未写入。").arg(stopsAt);
    expectBox(QStringLiteral("逐个下发在寄存器 %1 处中止：%2。\n").arg(stopsAt).arg(cause) + landed, caption,
              QMessageBox::Warning);
    // Nothing was sent after the failed write (a port that hung up did not
    // take that one either; a lost reply got its one retry), and the bar
    // stands where it stopped.
    QList<Req> expected;
    const bool hungUp = fault.kind == NamedFault::Kind::HangUp;
    for (int a = 1; a <= (hungUp ? stopsAt - 1 : stopsAt); ++a)
        expected.append({6, a, 1});
    if (!hungUp)
        expected.append({6, stopsAt, 1});
    QCOMPARE(requests(), expected);
    for (int a = 1; a < 45; ++a)
        QCOMPARE(m_sim->registerValue(std::uint16_t(a)),
                 std::uint16_t(a < stopsAt || (a == stopsAt && fault.kind == NamedFault::Kind::LoseReply)
                                   ? valueOf(a)
                                   : driveValue(a)));
    auto *progress = dlg->findChild<QProgressBar *>(idName(IDC_PROGRESS));
    QCOMPARE(progress->value(), stopsAt);
    QVERIFY(progress->value() < progress->maximum());
    for (int id : kLinkButtons)
        QVERIFY(button(dlg, id)->isEnabled());
}

void TestParamDlg::closingDuringDownloadEachJoinsTheWorker()
{
    startProgram();
    makeTable(QStringLiteral("KTB"), 160);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QPointer<CParamDlg> guard(dlg);
    m_sim->clearRequests();
    setFaults({}, 9600);
    button(dlg, IDC_DOWNLOADEACH)->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->requestCount() >= 3, 10000);
    QVERIFY(dlg->subWindow()->close());
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 10000);
    // The worker has ended with its window: the drive hears nothing more.
    const std::uint64_t atClose = m_sim->requestCount();
    QVERIFY(atClose < 159);
    QTest::qWait(200);
    QCOMPARE(m_sim->requestCount(), atClose);
}

void TestParamDlg::filters()
{
    startProgram();
    makeTable(QStringLiteral("KTB"), 160, {9, 150});
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QList<int> all, common;
    for (int a = 0; a < 160; ++a) {
        if (a == 9 || a == 150)
            continue;
        all << a;
        if (a % 3 == 0 && a <= 127)
            common << a;
    }
    QCOMPARE(listedAddresses(dlg), all);
    button(dlg, IDC_SHOWCOMMON)->click();
    QCOMPARE(listedAddresses(dlg), common);
    for (int r = 0; r < dlg->list()->GetItemCount(); ++r)
        QVERIFY(dlg->list()->GetCheck(r));
    // Ticks changed in the list live only there: a refill shows the slots' flags.
    dlg->list()->SetCheck(0, false);
    button(dlg, IDC_SHOWALL)->click();
    QCOMPARE(listedAddresses(dlg), all);
    QVERIFY(dlg->list()->GetCheck(0));
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

void TestParamDlg::editInPlace_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("sent");  // what goes to the drive, as a signed 16-bit value
    QTest::addColumn<int>("shown"); // what the drive holds then
    QTest::newRow("-5") << "-5" << -5 << -5;
    QTest::newRow("beyond 16 bits") << "65541" << 5 << 5;
    QTest::newRow("digits then text") << "12abc" << 12 << 12;
    QTest::newRow("no digits") << "abc" << 0 << 0;
    QTest::newRow("out of range: the drive keeps its value") << "20000" << 20000 << 40;
}

void TestParamDlg::editInPlace()
{
    QFETCH(QString, typed);
    QFETCH(int, sent);
    QFETCH(int, shown);
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    // A parameter whose range holds -5..40 but not 20000.
    int address = -1;
    for (int a = 0; a < 45 && address < 0; ++a)
        if (m_ranges[a].holds(-5) && m_ranges[a].holds(40) && !m_ranges[a].holds(20000))
            address = a;
    QVERIFY(address >= 0);
    m_sim->setRegister(std::uint16_t(address), 40);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QApplication::setActiveWindow(m_app->mainFrame());
    QVERIFY(QTest::qWaitForWindowActive(m_app->mainFrame()));
    CParamListCtrl *list = dlg->list();
    const int row = listedAddresses(dlg).indexOf(address);
    list->scrollToItem(list->item(row, 3));
    const QPoint at = list->visualItemRect(list->item(row, 3)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(list->isEditing());
    QCOMPARE(list->editor()->text(), QStringLiteral("40"));
    list->editor()->selectAll();
    QTest::keyClicks(list->editor(), typed);
    m_sim->clearRequests();
    list->setFocus(); // the editor loses the focus
    QCOMPARE(list->GetItemText(row, 3), typed);
    QTRY_COMPARE(requests().size(), 2);
    QCOMPARE(requests(), (QList<Req>{{6, address, 1}, {3, address, 1}}));
    QCOMPARE(m_sim->requests().front().values.at(0), std::uint16_t(std::int16_t(sent)));
    QTRY_COMPARE(list->GetItemText(row, 3), QString::number(shown));
    QCOMPARE(dlg->paramSlots().m_nValue[address], shown);
    QCOMPARE(std::int16_t(m_sim->registerValue(std::uint16_t(address))), std::int16_t(shown));
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

void TestParamDlg::editReadBackLost_data()
{
    QTest::addColumn<std::vector<NamedFault>>("faults"); // at the edited address 13
    QTest::addColumn<QList<Req>>("sent");
    QTest::addColumn<bool>("known"); // the cell shows the drive's value
    QTest::addColumn<QString>("tip");
    const NamedFault readLost{NamedFault::Kind::LoseReply, 13, NamedFault::Access::Read, 1, 4};
    NamedFault readAlways = readLost;
    readAlways.nth = 0;
    NamedFault writeAlways = readAlways;
    writeAlways.access = NamedFault::Access::Write;
    const NamedFault readGarbled{NamedFault::Kind::WrongByteCount, 13, NamedFault::Access::Read, 1, 4};
    const NamedFault readLostSecond{NamedFault::Kind::LoseReply, 13, NamedFault::Access::Read, 2, 4};
    const Req w{6, 13, 1}, r{3, 13, 1};
    QTest::newRow("clean line") << std::vector<NamedFault>{} << QList<Req>{w, r} << true << QString();
    QTest::newRow("read-back lost once: read again")
        << std::vector<NamedFault>{readLost} << QList<Req>{w, r, r} << true << QString();
    QTest::newRow("the write's reply lost twice: the read-back tells")
        << std::vector<NamedFault>{writeAlways} << QList<Req>{w, w, r} << true << QString();
    QTest::newRow("read-back lost twice: unknown")
        << std::vector<NamedFault>{readAlways} << QList<Req>{w, r, r} << false
        << QStringLiteral("参数值未知：未能从驱动器读回：驱动器无应答");
    QTest::newRow("read-back garbled, then lost: unknown")
        << std::vector<NamedFault>{readGarbled, readLostSecond} << QList<Req>{w, r, r} << false
        << QStringLiteral("参数值未知：未能从驱动器读回：驱动器无应答");
}

// An edit of P0-13 whose read-back suffers: one lost reply costs nothing; a
// read-back that fails leaves the cell unknown, never -1, until 上传 reads
// it. The drive holds the typed value in every case.
void TestParamDlg::editReadBackLost()
{
    QFETCH(std::vector<NamedFault>, faults);
    QFETCH(QList<Req>, sent);
    QFETCH(bool, known);
    QFETCH(QString, tip);
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    const int address = 13, row = listedAddresses(dlg).indexOf(13);
    const int value = newValueFor(address), before = dlg->paramSlots().m_nValue[address];
    CParamListCtrl *list = dlg->list();
    m_sim->clearRequests();
    setFaults(faults);
    list->SetItemText(row, 3, QString::number(value)); // as the editor leaves it
    postMessage(dlg, WM_PARAM_EDITED, CParamListCtrl::PackEdited(address, row, 3), value);
    QCoreApplication::sendPostedEvents(dlg);
    QCOMPARE(requests(), sent);
    QCOMPARE(std::int16_t(m_sim->registerValue(address)), std::int16_t(value));
    QVERIFY(m_app->dialogs.boxes().isEmpty()); // an edit says nothing: the cell tells
    QCOMPARE(list->GetItemText(row, 3), known ? QString::number(value) : QStringLiteral("?"));
    QCOMPARE(list->RowMark(row), tip);
    QCOMPARE(dlg->paramSlots().m_nValue[address], known ? value : before);
    if (known)
        return;

    // Nothing unknown leaves the window.
    const QString path = m_tmp->filePath(QStringLiteral("p.para"));
    m_app->dialogs.onFileDialog = [&](const FileDialogRequest &) { return path; };
    m_sim->clearRequests();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_SAVEFILE)->click();
    expectBox(QStringLiteral("以下参数的值未知，不能另存！请先上传，读回驱动器中的值。\n13(P0-13)"),
              QStringLiteral("另存参数"), QMessageBox::Warning);
    QVERIFY(!QFile::exists(path));
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_DOWNLOAD)->click();
    expectBox(QStringLiteral("以下参数的值未知，不能下发！请先上传，读回驱动器中的值。\n13(P0-13)"),
              QStringLiteral("下发参数"), QMessageBox::Warning);
    QVERIFY(requests().isEmpty());
    QCOMPARE(std::int16_t(m_sim->registerValue(address)), std::int16_t(value));
    // A refill keeps the cell unknown.
    button(dlg, IDC_SHOWALL)->click();
    QCOMPARE(list->GetItemText(row, 3), QStringLiteral("?"));

    setFaults({});
    button(dlg, IDC_UPLOAD)->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QCOMPARE(list->GetItemText(row, 3), QString::number(value));
    QVERIFY(list->RowMark(row).isEmpty());
    button(dlg, IDC_SAVEFILE)->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("\r\n13=" + QByteArray::number(value) + "\r\n"));
}

void TestParamDlg::refusedValuesAreNamed()
{
    // The sample database and the drive built from it: a file sets P0-18 to
    // 5000 (range 1 ~ 1000) beside legal changes in its block and the next.
    startProgram();
    QVERIFY(QFile::copy(QStringLiteral(AXTUNE_SAMPLE_DB), m_app->programDir() + QStringLiteral("/LumoDB.db")));
    QVERIFY(m_sim->setModel("KTB"));
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QCOMPARE(m_ranges[18].max, 1000);
    QVERIFY(!m_ranges[18].holds(5000));
    const int v5 = newValueFor(5), v17 = newValueFor(17), v25 = newValueFor(25);
    const QString path = m_tmp->filePath(QStringLiteral("bad.para"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("5=%1\r\n17=%2\r\n18=5000\r\n25=%3\r\n").arg(v5).arg(v17).arg(v25).toLatin1());
    f.close();
    m_app->dialogs.onFileDialog = [&](const FileDialogRequest &) { return path; };
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_READFILE)->click();
    expectBox(QStringLiteral("读取参数列表完毕!"), QStringLiteral("读参数"));
    // 读取 marks the value outside its range, with the range.
    const int row18 = listedAddresses(dlg).indexOf(18);
    QCOMPARE(dlg->list()->RowMark(row18),
             QStringLiteral("超出范围 1 ~ 1000\n驱动器中的值: %1").arg(std::int16_t(m_sim->registerValue(18))));
    QCOMPARE(dlg->list()->GetItemText(row18, 3), QStringLiteral("5000"));
    QCOMPARE(markedAddresses(dlg), (QList<int>{5, 17, 18, 25}));

    const std::uint16_t held5 = m_sim->registerValue(5), held18 = m_sim->registerValue(18);
    m_sim->clearRequests();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_DOWNLOAD)->click();
    expectBox(QStringLiteral("下发参数到伺服驱动器中出错！\n"
                             "寄存器 0~19 被拒绝，整块未写入：驱动器拒绝了该值(异常码 3)\n"
                             "  参数 18(P0-18) = 5000，超出范围 1 ~ 1000"),
              QStringLiteral("传输出错"));
    // The drive holds its own values in the refused block, the new one after it.
    QCOMPARE(m_sim->registerValue(5), held5);
    QCOMPARE(m_sim->registerValue(18), held18);
    QCOMPARE(std::int16_t(m_sim->registerValue(25)), std::int16_t(v25));
    QCOMPARE(requests().size(), (m_ranges.size() + 19) / 20);
    QCOMPARE(markedAddresses(dlg), (QList<int>{5, 17, 18}));
}

void TestParamDlg::downloadEachReportsRefusalsOnce()
{
    // Two registers the drive will not take (a value outside its range, a
    // device failure) and one lost reply: every other register is written,
    // the lost one on its retry, and one message at the end names the two.
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    auto valueOf = [&](int a) { return clampTo(m_ranges[a], 500 + a); };
    for (int a = 0; a < 45; ++a)
        dlg->paramSlots().m_nValue[a] = valueOf(a);
    QVERIFY(!m_ranges[18].holds(5000));
    dlg->paramSlots().m_nValue[18] = 5000;
    m_sim->clearRequests();
    setFaults({NamedFault{NamedFault::Kind::Exception, 30, NamedFault::Access::Write, 1, 4},
               NamedFault{NamedFault::Kind::LoseReply, 10, NamedFault::Access::Write, 1, 4}});
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_DOWNLOADEACH)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->isBusy(), 30000);
    expectBox(QStringLiteral("逐个下发完成，驱动器拒绝了 2 个寄存器，其余已写入：\n"
                             "  寄存器 18(P0-18) = 5000，超出范围 -1000 ~ 1000：驱动器拒绝了该值(异常码 3)\n"
                             "  寄存器 30(P0-30) = %1：驱动器内部故障(异常码 4)")
                  .arg(valueOf(30)),
              QStringLiteral("传输出错"), QMessageBox::Warning);
    QList<Req> expected;
    for (int a = 1; a < 45; ++a) {
        expected.append({6, a, 1});
        if (a == 10)
            expected.append({6, a, 1});
    }
    QCOMPARE(requests(), expected);
    for (int a = 1; a < 45; ++a)
        QCOMPARE(m_sim->registerValue(std::uint16_t(a)),
                 a == 18 || a == 30 ? driveValue(a) : std::uint16_t(valueOf(a)));
    auto *progress = dlg->findChild<QProgressBar *>(idName(IDC_PROGRESS));
    QCOMPARE(progress->value(), 45);
}

void TestParamDlg::enterIsSwallowed()
{
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QApplication::setActiveWindow(m_app->mainFrame());
    QVERIFY(QTest::qWaitForWindowActive(m_app->mainFrame()));
    CParamListCtrl *list = dlg->list();
    list->BeginEdit(2, 3);
    QVERIFY(list->editor()->hasFocus());
    m_sim->clearRequests();
    QTest::keyClick(list->editor(), Qt::Key_Return);
    QVERIFY(list->isEditing());
    QVERIFY(dlg->isVisible());
    button(dlg, IDC_UPLOAD)->setFocus(); // commits the edit: one write, one read
    QTRY_COMPARE(requests().size(), 2);
    QTest::keyClick(button(dlg, IDC_UPLOAD), Qt::Key_Return);
    QTest::keyClick(button(dlg, IDC_UPLOAD), Qt::Key_Enter);
    QTest::qWait(50);
    QCOMPARE(requests().size(), 2); // Enter pressed no button
    QVERIFY(dlg->isVisible());
}

int TestParamDlg::newValueFor(int a) const
{
    const int now = std::int16_t(m_sim->registerValue(std::uint16_t(a)));
    const int up = clampTo(m_ranges[a], now + 1);
    return up != now ? up : clampTo(m_ranges[a], now - 1);
}

void TestParamDlg::editRow(CParamListCtrl *list, int row)
{
    list->scrollToItem(list->item(row, 3));
    const QPoint at = list->visualItemRect(list->item(row, 3)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void TestParamDlg::tabEndsTheEdit_data()
{
    QTest::addColumn<int>("row"); // -1: the last row
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("step"); // to the editor that opens; 0: none opens
    QTest::newRow("Tab") << 5 << int(Qt::Key_Tab) << 0 << 1;
    QTest::newRow("Shift+Tab") << 5 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << -1;
    QTest::newRow("Tab with Shift held") << 5 << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << -1;
    QTest::newRow("Tab on the last row") << -1 << int(Qt::Key_Tab) << 0 << 0;
    QTest::newRow("Shift+Tab on the first row") << 0 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 0;
}

void TestParamDlg::tabEndsTheEdit()
{
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, step);
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QApplication::setActiveWindow(m_app->mainFrame());
    QVERIFY(QTest::qWaitForWindowActive(m_app->mainFrame()));
    CParamListCtrl *list = dlg->list();
    if (row < 0)
        row = list->GetItemCount() - 1;
    const int address = list->GetItemText(row, 0).toInt();
    const int value = newValueFor(address);
    editRow(list, row);
    QVERIFY(list->isEditing());
    list->editor()->selectAll();
    QTest::keyClicks(list->editor(), QString::number(value));
    m_sim->clearRequests();
    QTest::keyClick(list->editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Committed as a loss of the focus commits: written, read back, shown.
    QTRY_COMPARE(requests(), (QList<Req>{{6, address, 1}, {3, address, 1}}));
    QCOMPARE(std::int16_t(m_sim->registerValue(std::uint16_t(address))), std::int16_t(value));
    QTRY_COMPARE(list->GetItemText(row, 3), QString::number(value));
    QCOMPARE(dlg->paramSlots().m_nValue[address], value);
    if (step == 0) {
        // Nowhere further to go: the focus stays on the list, at that value.
        QVERIFY(!list->isEditing());
        QVERIFY(!list->editor()->isVisible());
        QVERIFY(list->hasFocus());
        QCOMPARE(list->currentRow(), row);
    } else {
        const int next = row + step;
        QVERIFY(list->isEditing());
        QVERIFY(list->editor()->hasFocus());
        QCOMPARE(list->editor()->geometry(), list->visualItemRect(list->item(next, 3)));
        QCOMPARE(list->editor()->text(), list->GetItemText(next, 3));
        QCOMPARE(list->currentRow(), next);
    }
    QTest::qWait(50);
    QCOMPARE(requests().size(), 2); // one commit, nothing sent twice
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

void TestParamDlg::tabWalksTheValues()
{
    // Three values typed one after the other, moving on with Tab, then back
    // with Shift+Tab: every Tab ends its edit, none waits for a later one.
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QApplication::setActiveWindow(m_app->mainFrame());
    QVERIFY(QTest::qWaitForWindowActive(m_app->mainFrame()));
    CParamListCtrl *list = dlg->list();
    const int first = 10;
    editRow(list, first);
    m_sim->clearRequests();
    QList<Req> expected;
    QList<int> values;
    for (int i = 0; i < 3; ++i) {
        const int address = list->GetItemText(first + i, 0).toInt();
        values << newValueFor(address);
        QVERIFY(list->isEditing());
        list->editor()->selectAll();
        QTest::keyClicks(list->editor(), QString::number(values.last()));
        QTest::keyClick(list->editor(), Qt::Key_Tab);
        expected << Req{6, address, 1} << Req{3, address, 1};
        QTRY_COMPARE(requests(), expected);
    }
    QTest::keyClick(list->editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    for (int i = 0; i < 3; ++i) {
        const int address = list->GetItemText(first + i, 0).toInt();
        QCOMPARE(std::int16_t(m_sim->registerValue(std::uint16_t(address))), std::int16_t(values[i]));
        QCOMPARE(list->GetItemText(first + i, 3), QString::number(values[i]));
    }
    // Back on the last value written: its editor shows what the drive said.
    QVERIFY(list->isEditing());
    QCOMPARE(list->currentRow(), first + 2);
    QCOMPARE(list->editor()->text(), QString::number(values[2]));
    // The untouched value of the fourth row went nowhere (Shift+Tab commits
    // it unchanged: written back as it stood, and read).
    const int fourth = list->GetItemText(first + 3, 0).toInt();
    QTRY_COMPARE(requests().size(), 8);
    QCOMPARE(requests().mid(6), (QList<Req>{{6, fourth, 1}, {3, fourth, 1}}));

    // Enter still does nothing; the editor stays.
    QTest::keyClick(list->editor(), Qt::Key_Return);
    QTest::qWait(50);
    QVERIFY(list->isEditing());
    QCOMPARE(requests().size(), 8);
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

void TestParamDlg::saveToDrive_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("saveMs");
    QTest::addColumn<int>("statusReg");
    QTest::addColumn<int>("attempts");
    QTest::newRow("KTB at the first attempt") << "KTB" << 0 << 200 << 1;
    QTest::newRow("KTA_X at the first attempt") << "KTA_X" << 0 << 500 << 1;
    QTest::newRow("KTA_W never done") << "KTA_W" << -1 << 200 << 10;
    QTest::newRow("KTA_X never done") << "KTA_X" << -1 << 500 << 10;
}

void TestParamDlg::saveToDrive()
{
    QFETCH(QString, model);
    QFETCH(int, saveMs);
    QFETCH(int, statusReg);
    QFETCH(int, attempts);
    startProgram();
    g_strModel = model;
    QVERIFY(m_sim->setModel(model.toStdString()));
    makeTable(model, 45);
    drivesim::Timing timing;
    timing.saveMs = saveMs;
    m_sim->setTiming(timing);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    // Address 0 is common and gets unticked, address 1 gets ticked.
    dlg->list()->SetCheck(0, false);
    dlg->list()->SetCheck(1, true);
    m_sim->clearRequests();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_SAVE)->click();
    // The wait runs on a timer: the handler has returned, the link buttons are held.
    QVERIFY(dlg->isBusy());
    QVERIFY(!button(dlg, IDC_UPLOAD)->isEnabled());
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_app->dialogs.boxes().size(), 1, 20000);
    expectBox(saveMs >= 0 ? QStringLiteral("保存参数  成功!") : QStringLiteral("保存参数  失败!"),
              QStringLiteral("保存参数"));
    QVERIFY(!dlg->isBusy());
    QVERIFY(button(dlg, IDC_UPLOAD)->isEnabled());
    QList<Req> expected{{6, 500, 1}};
    for (int i = 0; i < attempts; ++i)
        expected << Req{3, 200, 1} << Req{3, statusReg, 1};
    QCOMPARE(requests(), expected);
    QCOMPARE(m_sim->requests().front().values.at(0), std::uint16_t(DRIVE_SAVE_WORD));
    // The flags of the listed rows are written back either way.
    const QString db = m_app->programDir() + QStringLiteral("/LumoDB.db");
    const QString t = QStringLiteral("ParametersTable") + model;
    auto attr = [&](int a) {
        return dbfixture::queryValue(db, QStringLiteral("SELECT Attribute FROM %1 WHERE Address=%2").arg(t).arg(a)).toInt();
    };
    QCOMPARE(attr(0), 0);
    QCOMPARE(attr(1), 1);
    QCOMPARE(attr(3), 1);
    QCOMPARE(int(dlg->paramSlots().m_nAttr[1]), 1);
}

void TestParamDlg::saveWithAnUnwritableDatabase_data()
{
    QTest::addColumn<bool>("readOnly"); // else another program holds the database locked
    QTest::addColumn<QString>("reason"); // the box's first line
    QTest::newRow("a read-only file") << true << "Connection error:attempt to write a readonly database";
    // The lock keeps even the table's layout from being read: no connection.
    QTest::newRow("locked by another program") << false << "数据连接库失败！";
}

// 保存 with a drive database that cannot take the ticks: the failure box
// comes before anything else, the drive's save still runs and its success
// box follows; the ticks stay as the database held them.
void TestParamDlg::saveWithAnUnwritableDatabase()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    dlg->list()->SetCheck(1, true);
    const QString db = m_app->programDir() + QStringLiteral("/LumoDB.db");
    // Root writes a file whatever its mode: the file is made immutable too
    // (by the ioctl itself: a child process would be forked from a process
    // with threads, which ThreadSanitizer does not allow).
    auto setImmutable = [](const QString &path, bool on) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    };
    struct Immutable {
        QString path;
        std::function<bool(const QString &, bool)> set;
        ~Immutable()
        {
            if (!path.isEmpty())
                set(path, false);
        }
    } immutable{QString(), setImmutable};
    QSqlDatabase lock;
    if (readOnly) {
        QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        if (::geteuid() == 0 && setImmutable(db, true))
            immutable.path = db;
        const int fd = ::open(QFile::encodeName(db).constData(), O_RDWR);
        if (fd >= 0) {
            ::close(fd);
            QSKIP("the database file stays writable here (root on a file system without the immutable flag)");
        }
    } else {
        lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock"));
        lock.setDatabaseName(db);
        QVERIFY(lock.open());
        QVERIFY(QSqlQuery(lock).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    m_sim->clearRequests();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_SAVE)->click();
    // Said at once, before the drive is asked anything.
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QCOMPARE(m_app->dialogs.boxes()[0].text, reason + QStringLiteral("\n常规参数的勾选不能保存, 驱动器参数照常保存."));
    QCOMPARE(m_app->dialogs.boxes()[0].caption, QStringLiteral("保存参数"));
    QTRY_COMPARE_WITH_TIMEOUT(m_app->dialogs.boxes().size(), 2, 20000);
    QCOMPARE(m_app->dialogs.boxes()[1].text, QStringLiteral("保存参数  成功!"));
    QTest::qWait(50);
    QCOMPARE(m_app->dialogs.boxes().size(), 2); // no box after it
    QCOMPARE(requests().value(0), (Req{6, 500, 1}));
    if (lock.isValid()) {
        QSqlQuery(lock).exec(QStringLiteral("ROLLBACK"));
        lock.close();
        lock = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("lock"));
    }
    const auto attr = dbfixture::queryValue(db, QStringLiteral("SELECT Attribute FROM ParametersTableKTB WHERE Address=1"));
    QCOMPARE(attr.toInt(), 0);
}

void TestParamDlg::aRefusedSaveWordIsAFailedSave()
{
    // A drive that refuses the save word stores nothing, and one that is not
    // saving reads 0 in its save status: polling would report a success.
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    dlg->list()->SetCheck(1, true);
    NamedFault refuse;
    refuse.kind = NamedFault::Kind::Exception;
    refuse.access = NamedFault::Access::Write;
    refuse.reg = 500;
    setFaults({refuse});
    const std::uint64_t saves = m_sim->saveCount();
    m_sim->clearRequests();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_SAVE)->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_app->dialogs.boxes().size(), 1, 5000);
    expectBox(QStringLiteral("保存参数  失败!"), QStringLiteral("保存参数"));
    QVERIFY(!dlg->isBusy());
    QCOMPARE(requests(), (QList<Req>{{6, 500, 1}}));
    QCOMPARE(m_sim->saveCount(), saves);
    // The flags are written all the same.
    const QString db = m_app->programDir() + QStringLiteral("/LumoDB.db");
    QCOMPARE(dbfixture::queryValue(db, QStringLiteral("SELECT Attribute FROM ParametersTableKTB WHERE Address=1")).toInt(), 1);
}

// The filters refill the list from the database's flags: pressed during the
// save poll they would drop the ticks the save then writes. They are held
// with the other link buttons, and the ticks reach the database.
void TestParamDlg::filtersHeldDuringTheSavePoll()
{
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    drivesim::Timing timing;
    timing.saveMs = 300;
    m_sim->setTiming(timing);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    const int rows = dlg->list()->GetItemCount();
    dlg->list()->SetCheck(0, false);
    dlg->list()->SetCheck(1, true);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_SAVE)->click();
    QVERIFY(dlg->isBusy());
    for (int id : {IDC_SHOWALL, IDC_SHOWCOMMON}) {
        QVERIFY(!button(dlg, id)->isEnabled());
        button(dlg, id)->click();
    }
    dlg->OnShowCommon(); // not by the button either
    QCOMPARE(dlg->list()->GetItemCount(), rows);
    QVERIFY(!dlg->list()->GetCheck(0));
    QVERIFY(dlg->list()->GetCheck(1));
    QTRY_COMPARE_WITH_TIMEOUT(m_app->dialogs.boxes().size(), 1, 20000);
    expectBox(QStringLiteral("保存参数  成功!"), QStringLiteral("保存参数"));
    const QString db = m_app->programDir() + QStringLiteral("/LumoDB.db");
    auto attr = [&](int a) {
        return dbfixture::queryValue(db, QStringLiteral("SELECT Attribute FROM ParametersTableKTB WHERE Address=%1")
                                             .arg(a)).toInt();
    };
    QCOMPARE(attr(0), 0);
    QCOMPARE(attr(1), 1);
    for (int id : {IDC_SHOWALL, IDC_SHOWCOMMON})
        QVERIFY(button(dlg, id)->isEnabled());
}

// A drive with three values changed from the factory's (the database's
// defaults): 出厂比较 marks exactly those, the factory value in the tip; 恢复出厂
// writes it to the selected rows and shows what the drive read back. A
// parameter without a factory value, one the drive refuses and one whose
// value is unknown are named, never marked nor written silently.
void TestParamDlg::factoryComparison()
{
    startProgram();
    QStringList defaults;
    QMap<int, int> factory;
    for (int a = 0; a < 45; ++a) {
        factory[a] = clampTo(m_ranges[a], a);
        m_sim->setRegister(std::uint16_t(a), std::uint16_t(factory[a]));
        defaults << QStringLiteral("UPDATE ParametersTableKTB SET DefaultValue='%1' WHERE Address=%2")
                        .arg(a == 12 ? QStringLiteral("-") : QString::number(factory[a]))
                        .arg(a);
    }
    makeTable(QStringLiteral("KTB"), 45, {}, defaults);
    const QList<int> changed{5, 9, 33};
    for (int a : changed + QList<int>{12})
        m_sim->setRegister(std::uint16_t(a), std::uint16_t(newValueFor(a)));
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QVERIFY(markedAddresses(dlg).isEmpty());
    QPushButton *compare = button(dlg, IDC_FACTORY);
    QPushButton *reset = button(dlg, IDC_FACTORYRESET);
    QVERIFY(compare && reset && compare->isCheckable());
    QCOMPARE(compare->text(), QStringLiteral("出厂比较"));
    QCOMPARE(reset->text(), QStringLiteral("恢复出厂"));

    compare->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QCOMPARE(markedAddresses(dlg), changed);
    for (int a : changed)
        QCOMPARE(dlg->list()->RowMark(a), QStringLiteral("与出厂值不同，出厂值: %1").arg(factory[a]));
    // The rows keep showing the drive's values.
    QCOMPARE(dlg->list()->GetItemText(5, 3), QString::number(std::int16_t(m_sim->registerValue(5))));

    // 5, 9 and 12 selected; 33 refuses writes.
    NamedFault refuse;
    refuse.kind = NamedFault::Kind::Exception;
    refuse.reg = 33;
    refuse.access = NamedFault::Access::Write;
    refuse.exceptionCode = 3;
    setFaults({refuse});
    auto select = [&](const QList<int> &rows) {
        dlg->list()->clearSelection();
        for (int r : rows)
            dlg->list()->selectionModel()->select(dlg->list()->model()->index(r, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    select({5, 9, 12});
    m_sim->clearRequests();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    reset->click();
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QVERIFY2(m_app->dialogs.boxes()[0].text.contains(QStringLiteral("数据库中没有出厂值，未写入：12(P0-12)")),
             qPrintable(m_app->dialogs.boxes()[0].text));
    m_app->dialogs.clearBoxes();
    QCOMPARE(requests(), (QList<Req>{{6, 5, 1}, {3, 5, 1}, {6, 9, 1}, {3, 9, 1}}));
    for (int a : {5, 9}) {
        QCOMPARE(std::int16_t(m_sim->registerValue(std::uint16_t(a))), std::int16_t(factory[a]));
        QCOMPARE(dlg->list()->GetItemText(a, 3), QString::number(factory[a]));
    }
    QCOMPARE(markedAddresses(dlg), QList<int>{33});

    // Refused: the row shows what the drive still holds, and stays marked.
    const int held33 = std::int16_t(m_sim->registerValue(33));
    select({33});
    m_app->dialogs.answerNext(QMessageBox::Ok);
    reset->click();
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QVERIFY2(m_app->dialogs.boxes()[0].text.contains(QStringLiteral("驱动器未取出厂值")),
             qPrintable(m_app->dialogs.boxes()[0].text));
    m_app->dialogs.clearBoxes();
    QCOMPARE(dlg->list()->GetItemText(33, 3), QString::number(held33));
    QCOMPARE(markedAddresses(dlg), QList<int>{33});

    // Its read-back lost for good: unknown, so neither compared nor reset.
    NamedFault lose;
    lose.kind = NamedFault::Kind::LoseReply;
    lose.reg = 33;
    lose.access = NamedFault::Access::Read;
    setFaults({refuse, lose});
    m_app->dialogs.answerNext(QMessageBox::Ok);
    reset->click();
    m_app->dialogs.clearBoxes();
    QCOMPARE(dlg->list()->GetItemText(33, 3), QStringLiteral("?"));
    QVERIFY(!dlg->list()->RowMark(33).contains(QStringLiteral("出厂值")));
    setFaults({});
    m_sim->clearRequests();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    reset->click();
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QVERIFY2(m_app->dialogs.boxes()[0].text.contains(QStringLiteral("值未知，未写入：33(P0-33)")),
             qPrintable(m_app->dialogs.boxes()[0].text));
    m_app->dialogs.clearBoxes();
    QVERIFY(requests().isEmpty());
    compare->click(); // off: the factory marks go, the unknown one stays
    QCOMPARE(markedAddresses(dlg), QList<int>{33});
    m_app->dialogs.answerNext(QMessageBox::Ok);
    compare->click(); // on again: the unknown value is named
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QVERIFY2(m_app->dialogs.boxes()[0].text.contains(QStringLiteral("未与出厂值比较")),
             qPrintable(m_app->dialogs.boxes()[0].text));
    m_app->dialogs.clearBoxes();
}

void TestParamDlg::hiddenDuringTheSavePollTellsWhenShown()
{
    // The wait for the drive's save is the save's own end, not a monitor: it
    // runs out while the window is hidden, and its result waits for the window.
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    const std::uint64_t saves = m_sim->saveCount();
    button(dlg, IDC_SAVE)->click();
    QVERIFY(dlg->isBusy());
    QTest::keyClick(dlg, Qt::Key_Escape);
    QVERIFY(!dlg->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->isBusy(), 20000);
    QCOMPARE(m_sim->saveCount(), saves + 1);
    QTest::qWait(20);
    QVERIFY(m_app->dialogs.boxes().isEmpty());

    m_app->dialogs.answerNext(QMessageBox::Ok);
    dlg->subWindow()->show();
    dlg->show();
    QTRY_COMPARE(m_app->dialogs.boxes().size(), 1);
    expectBox(QStringLiteral("保存参数  成功!"), QStringLiteral("保存参数"));
}

void TestParamDlg::closingDuringTheSavePollWritesTheFlags()
{
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    drivesim::Timing timing;
    timing.saveMs = -1; // the drive never finishes
    m_sim->setTiming(timing);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QPointer<CParamDlg> guard(dlg);
    dlg->list()->SetCheck(1, true);
    button(dlg, IDC_SAVE)->click();
    QVERIFY(dlg->isBusy());
    QVERIFY(dlg->subWindow()->close());
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 10000);
    QTest::qWait(300);
    // No save message for a closed window, but the flags are in the database.
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    const QString db = m_app->programDir() + QStringLiteral("/LumoDB.db");
    QCOMPARE(dbfixture::queryValue(db, QStringLiteral("SELECT Attribute FROM ParametersTableKTB WHERE Address=1")).toInt(), 1);
}

void TestParamDlg::parameterFileRoundTrip()
{
    startProgram();
    makeTable(QStringLiteral("KTB"), 160);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    const QString path = m_tmp->filePath(QStringLiteral("drive.para"));
    QList<FileDialogRequest> asked;
    m_app->dialogs.onFileDialog = [&](const FileDialogRequest &r) {
        asked << r;
        return path;
    };
    button(dlg, IDC_SAVEFILE)->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].mode, FileDialogRequest::Save);
    QCOMPARE(asked[0].title, QStringLiteral("另存参数"));
    QCOMPARE(asked[0].filter, QStringLiteral("Para Files(*.para);;All Files(*.*)"));
    QCOMPARE(asked[0].defaultSuffix, QStringLiteral("para"));
    QVERIFY(m_app->dialogs.boxes().isEmpty()); // saving says nothing
    // The values as the drive gave them; its monitor block from 140 on
    // moves on by itself, so there the slots are the reference.
    QByteArray expected;
    for (int a = 0; a < 160; ++a) {
        const std::int32_t v = dlg->paramSlots().m_nValue[a];
        if (a < 140)
            QCOMPARE(v, std::int16_t(driveValue(a)));
        expected += QByteArray::number(a) + '=' + QByteArray::number(v) + "\r\n";
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
    f.close();

    // Read back with changes: the list shows 0..127 and the drive hears nothing.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write("5=111\r\n150=-222\r\nnot a line\r\n300=1\r\n");
    f.close();
    dlg->paramSlots().m_nValue[5] = 0;
    m_sim->clearRequests();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_READFILE)->click();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].mode, FileDialogRequest::Open);
    QCOMPARE(asked[1].title, QStringLiteral("读取参数列表"));
    QCOMPARE(asked[1].filter, QStringLiteral("Para Files(*.para);;All Files(*.*)"));
    // "not a line" is line 163 of the file; "300=1" lies beyond the table.
    expectBox(QStringLiteral("读取参数列表完毕!\n已跳过无法识别的行: 163"), QStringLiteral("读参数"));
    QCOMPARE(dlg->paramSlots().m_nValue[5], 111);
    QCOMPARE(dlg->paramSlots().m_nValue[150], -222);
    QCOMPARE(dlg->paramSlots().m_nValue[130], std::int16_t(driveValue(130)));
    QCOMPARE(dlg->list()->GetItemCount(), 128);
    QCOMPARE(dlg->list()->GetItemText(5, 3), QStringLiteral("111"));
    QVERIFY(requests().isEmpty());

    // Cancelled dialogs do nothing.
    m_app->dialogs.onFileDialog = [](const FileDialogRequest &) { return QString(); };
    button(dlg, IDC_READFILE)->click();
    button(dlg, IDC_SAVEFILE)->click();
    QVERIFY(m_app->dialogs.boxes().isEmpty());
}

void TestParamDlg::parameterFileFailures()
{
    startProgram();
    makeTable(QStringLiteral("KTB"), 160);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    const QString old = m_tmp->filePath(QStringLiteral("old.para"));
    {
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("0=42\r\n");
    }
    m_app->dialogs.onFileDialog = [&](const FileDialogRequest &) { return old; };
    m_app->dialogs.answerNext(QMessageBox::Ok);
    {
        const FileSizeLimit full(100); // the disk fills up during the write
        button(dlg, IDC_SAVEFILE)->click();
    }
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QVERIFY(m_app->dialogs.boxes()[0].text.startsWith(QStringLiteral("参数文件 %1 未能保存，原有文件保持不变").arg(old)));
    QCOMPARE(m_app->dialogs.boxes()[0].caption, QStringLiteral("另存参数"));
    m_app->dialogs.clearBoxes();
    QFile f(old);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("0=42\r\n"));
    QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files), QStringList{"old.para"});

    // A file that cannot be opened changes no slot and refills nothing.
    const auto before = dlg->paramSlots().m_nValue;
    dlg->list()->SetItemText(0, 3, QStringLiteral("marker"));
    const QString missing = m_tmp->filePath(QStringLiteral("missing.para"));
    m_app->dialogs.onFileDialog = [&](const FileDialogRequest &) { return missing; };
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_READFILE)->click();
    QCOMPARE(m_app->dialogs.boxes().size(), 1);
    QVERIFY(m_app->dialogs.boxes()[0].text.startsWith(QStringLiteral("无法读取参数文件 %1").arg(missing)));
    QCOMPARE(m_app->dialogs.boxes()[0].caption, QStringLiteral("读参数"));
    m_app->dialogs.clearBoxes();
    QCOMPARE(dlg->paramSlots().m_nValue, before);
    QCOMPARE(dlg->list()->GetItemText(0, 3), QStringLiteral("marker"));
}

void TestParamDlg::parameterFileCommentsAndHeadings()
{
    startProgram();
    makeTable(QStringLiteral("KTB"), 160);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    const QString path = m_tmp->filePath(QStringLiteral("notes.para"));
    auto write = [&](const QByteArray &text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // A heading, a comment whose text holds "=", a named heading line.
    write("[KTB drive 1]\r\n# P0-17=1 was too soft\r\n5=111\r\nP0-00 写入保护=1\r\n\r\n6=222\r\n");
    m_app->dialogs.onFileDialog = [&](const FileDialogRequest &) { return path; };
    m_sim->clearRequests();
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_READFILE)->click();
    expectBox(QStringLiteral("读取参数列表完毕!\n已跳过无法识别的行: 1-2, 4"), QStringLiteral("读参数"));
    QCOMPARE(dlg->paramSlots().m_nValue[0], std::int16_t(driveValue(0))); // never taken as address 0
    QCOMPARE(dlg->list()->GetItemText(0, 3), QString::number(std::int16_t(driveValue(0))));
    QCOMPARE(dlg->paramSlots().m_nValue[5], 111);
    QCOMPARE(dlg->paramSlots().m_nValue[6], 222);

    // Many of them: the first runs, and how many there are.
    QByteArray text;
    for (int i = 0; i < 15; ++i)
        text += "# note\n" + QByteArray::number(10 + i) + "=7\n";
    write(text);
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_READFILE)->click();
    expectBox(QStringLiteral("读取参数列表完毕!\n已跳过无法识别的行: 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 等，共 15 行"),
              QStringLiteral("读参数"));
    QCOMPARE(dlg->paramSlots().m_nValue[24], 7);
    QVERIFY(requests().isEmpty());
}

void TestParamDlg::rowMarksAfterFileLoad_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<QList<int>>("marked");
    const QList<int> all{0, 5, 25, 42};
    QTest::newRow("the load alone") << "" << all;
    QTest::newRow("上传 reads the drive's values back") << "upload" << QList<int>{};
    QTest::newRow("下发: the drive takes them") << "download" << QList<int>{};
    QTest::newRow("下发: the drive refuses the second block") << "download refused" << QList<int>{25};
    QTest::newRow("下发: the link fails at the second block") << "download lost" << QList<int>{25, 42};
    QTest::newRow("逐个下发: register 0 is never written") << "download each" << QList<int>{0};
    QTest::newRow("逐个下发: the drive refuses one, the rest goes") << "download each refused"
                                                                << QList<int>{0, 25};
    QTest::newRow("an edit the drive takes") << "edit" << QList<int>{0, 25, 42};
    QTest::newRow("an edit the drive refuses") << "edit refused" << QList<int>{0, 25, 42};
    QTest::newRow("an edit while 逐个下发 runs is not sent") << "edit while busy" << QList<int>{0};
    QTest::newRow("常规参数 lists the marks of its rows") << "common" << QList<int>{0, 42};
}

void TestParamDlg::rowMarksAfterFileLoad()
{
    QFETCH(QString, then);
    QFETCH(QList<int>, marked);
    startProgram();
    makeTable(QStringLiteral("KTB"), 45);
    // The drive holds values in its ranges, so it takes them all back.
    auto held = [&](int a) { return clampTo(m_ranges[a], a + 1); };
    for (int a = 0; a < 45; ++a)
        m_sim->setRegister(std::uint16_t(a), std::uint16_t(held(a)));
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    // A file that sets 0, 5, 25 and 42 to other values the drive accepts,
    // 6 to the drive's own and 41 to the drive's in its 16 bits.
    auto other = [&](int a) { return m_ranges[a].min != held(a) ? m_ranges[a].min : m_ranges[a].max; };
    QByteArray text;
    for (int a = 0; a < 45; ++a) {
        const int v = QList<int>{0, 5, 25, 42}.contains(a) ? other(a) : a == 41 ? 65536 + held(a) : held(a);
        QVERIFY(m_ranges[a].holds(std::int16_t(v)));
        text += QByteArray::number(a) + '=' + QByteArray::number(v) + "\r\n";
    }
    QVERIFY(other(0) != held(0) && other(25) != held(25));
    const QString path = m_tmp->filePath(QStringLiteral("other.para"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    m_app->dialogs.onFileDialog = [&](const FileDialogRequest &) { return path; };
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_READFILE)->click();
    expectBox(QStringLiteral("读取参数列表完毕!"), QStringLiteral("读参数"));
    QCOMPARE(markedAddresses(dlg), (QList<int>{0, 5, 25, 42}));
    const int row5 = listedAddresses(dlg).indexOf(5);

    if (then == "upload") {
        button(dlg, IDC_UPLOAD)->click();
        QCOMPARE(dlg->paramSlots().m_nValue[5], held(5));
    } else if (then.startsWith("download each")) {
        if (then.endsWith("refused")) {
            setFaults({NamedFault{NamedFault::Kind::Exception, 25, NamedFault::Access::Write, 1, 1}});
            m_app->dialogs.answerNext(QMessageBox::Ok);
        }
        button(dlg, IDC_DOWNLOADEACH)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->isBusy(), 30000);
        if (then.endsWith("refused"))
            expectBox(QStringLiteral("逐个下发完成，驱动器拒绝了 1 个寄存器，其余已写入：\n"
                                     "  寄存器 25(P0-25) = %1：驱动器不支持该功能(异常码 1)")
                          .arg(other(25)),
                      QStringLiteral("传输出错"), QMessageBox::Warning);
    } else if (then.startsWith("download")) {
        const bool refused = then.endsWith("refused"), lost = then.endsWith("lost");
        if (refused || lost) {
            setFaults({NamedFault{refused ? NamedFault::Kind::Exception : NamedFault::Kind::LoseReply, 20,
                                  NamedFault::Access::Write, refused ? 1u : 0u, 3}});
            m_app->dialogs.answerNext(QMessageBox::Ok);
        }
        button(dlg, IDC_DOWNLOAD)->click();
        if (refused)
            expectBox(QStringLiteral("下发参数到伺服驱动器中出错！\n"
                                     "寄存器 20~39 被拒绝，整块未写入：驱动器拒绝了该值(异常码 3)"),
                      QStringLiteral("传输出错"));
        if (lost)
            expectBox(QStringLiteral("下传参数过程中出错!可能是数据丢失或通信出现故障!\n"
                                     "寄存器 20~39 未确认写入：驱动器无应答\n寄存器 40~44 未发送。"),
                      kCommFault, QMessageBox::Warning);
    } else if (then.startsWith("edit")) {
        // 5 gets its file value again, sent by hand; refused, it keeps the drive's.
        const bool refused = then.endsWith("refused");
        if (then.endsWith("busy")) {
            setFaults({}, 9600); // slow enough to edit while the worker runs
            button(dlg, IDC_DOWNLOADEACH)->click();
            QVERIFY(dlg->isBusy());
        }
        postMessage(dlg, WM_PARAM_EDITED, CParamListCtrl::PackEdited(5, row5, 3), refused ? 30000 : other(5));
        QCoreApplication::sendPostedEvents(dlg); // handled now
        QCOMPARE(dlg->list()->GetItemText(row5, 3),
                 QString::number(then.endsWith("busy") || !refused ? other(5) : held(5)));
        QCOMPARE(dlg->list()->RowMark(row5).isEmpty(), !then.endsWith("busy"));
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->isBusy(), 30000);
    } else if (then == "common") {
        button(dlg, IDC_SHOWCOMMON)->click();
    }
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    QCOMPARE(markedAddresses(dlg), marked);
    // Each mark tells the drive's value, which is still the one it held.
    for (int r = 0; r < dlg->list()->GetItemCount(); ++r) {
        const int a = dlg->list()->GetItemText(r, 0).toInt();
        if (marked.contains(a)) {
            QCOMPARE(dlg->list()->RowMark(r), QStringLiteral("驱动器中的值: %1").arg(held(a)));
            if (then != "download lost") // there the drive took the block it did not answer
                QCOMPARE(std::int16_t(m_sim->registerValue(std::uint16_t(a))), std::int16_t(held(a)));
        }
    }
    // A refill shows the same marks.
    if (then != "common") {
        button(dlg, IDC_SHOWALL)->click();
        QCOMPARE(markedAddresses(dlg), marked);
    }
}

void TestParamDlg::layoutFollowsTheSize()
{
    startProgram();
    makeTable(QStringLiteral("KTB"), 10);
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QMdiSubWindow *sw = dlg->subWindow();
    const QPoint topButton = button(dlg, IDC_UPLOAD)->pos();
    sw->resize(sw->size() + QSize(100, 60));
    QTRY_VERIFY(dlg->width() > dlgunits::toPixels(dlg->font(), QSize(648, 336)).width());
    const int w = dlg->width(), h = dlg->height();
    QCOMPARE(dlg->list()->geometry(), QRect(5, 45, w - 110, h - 70));
    QCOMPARE(dlg->findChild<QProgressBar *>(idName(IDC_PROGRESS))->geometry(), QRect(5, h - 20, w - 110, 15));
    QCOMPARE(dlg->findChild<QWidget *>(idName(IDC_GROUP))->geometry(), QRect(w - 105, 40, 100, h - 75));
    QCOMPARE(button(dlg, IDC_SHOWALL)->geometry(), QRect(w - 100, 60, 90, 25));
    QCOMPARE(button(dlg, IDC_SHOWCOMMON)->geometry(), QRect(w - 100, 90, 90, 25));
    QCOMPARE(button(dlg, IDC_UPLOAD)->pos(), topButton);
}

void TestParamDlg::sessionWithTheSampleDatabase()
{
    // The sample database and the simulated drive built from it, as a new
    // user meets them: read, save to a file, load it back, download, save.
    startProgram();
    QVERIFY(QFile::copy(QStringLiteral(AXTUNE_SAMPLE_DB), m_app->programDir() + QStringLiteral("/LumoDB.db")));
    QVERIFY(m_sim->setModel("KTB")); // factory values again
    CParamDlg *dlg = openWindow();
    QVERIFY(dlg);
    QVERIFY(m_app->dialogs.boxes().isEmpty());
    const int n = m_ranges.size();
    QCOMPARE(int(g_nParamCount), n);
    QCOMPARE(requests().size(), (n + 19) / 20);
    CParamListCtrl *list = dlg->list();
    QVERIFY(list->GetItemCount() > 100);
    // The drive starts from the defaults the database shows, below its monitor block.
    for (int r = 0; r < list->GetItemCount(); ++r) {
        const int a = list->GetItemText(r, 0).toInt();
        if (a < 140)
            QCOMPARE(list->GetItemText(r, 3), list->GetItemText(r, 5));
    }

    const QString path = m_tmp->filePath(QStringLiteral("ktb.para"));
    m_app->dialogs.onFileDialog = [&](const FileDialogRequest &) { return path; };
    button(dlg, IDC_SAVEFILE)->click();
    const auto saved = dlg->paramSlots().m_nValue;
    for (int a = 0; a < n; ++a)
        dlg->paramSlots().m_nValue[a] = 0;
    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_READFILE)->click();
    expectBox(QStringLiteral("读取参数列表完毕!"), QStringLiteral("读参数"));
    QCOMPARE(dlg->paramSlots().m_nValue, saved);

    m_sim->clearRequests();
    button(dlg, IDC_DOWNLOAD)->click();
    QVERIFY2(m_app->dialogs.boxes().isEmpty(),
             qPrintable(m_app->dialogs.boxes().value(0).text));
    QCOMPARE(requests().size(), (n + 19) / 20);

    m_app->dialogs.answerNext(QMessageBox::Ok);
    button(dlg, IDC_SAVE)->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_app->dialogs.boxes().size(), 1, 20000);
    expectBox(QStringLiteral("保存参数  成功!"), QStringLiteral("保存参数"));
    QCOMPARE(m_sim->saveCount(), std::uint64_t(1));
}

QTEST_MAIN(TestParamDlg)
#include "tst_params_dlg.moc"
