// The two pages of the trial run, the loop gains and the trial move, against a
// simulated drive on a pseudo-terminal: what they read, what they write, and
// in which order.
#include "TrialFixture.h"

#include "ui/ControlId.h"
#include "trial/CGainPage.h"
#include "trial/CRunParamPage.h"
#include "trial/GainPageIds.h"
#include "trial/LongRegister.h"
#include "trial/RunParamPageIds.h"

#include "DbFixture.h"
#include "common/ProgramDir.h"
#include "ui/LinkState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using Writes = std::vector<std::pair<int, int>>;
using Bytes = std::vector<std::uint8_t>;

// Gain page rows in the order of traffic: edit id and register.
const std::vector<std::pair<int, int>> kGainRows = {
    {gainpage::IDC_POS_GAIN, 5},           {gainpage::IDC_POS_FEEDFORWARD, 6},
    {gainpage::IDC_GEAR_NUMERATOR, 9},     {gainpage::IDC_GEAR_DENOMINATOR, 10},
    {gainpage::IDC_SPEED_FILTER, 19},      {gainpage::IDC_SPEED_FEEDFORWARD, 80},
    {gainpage::IDC_SPEED_GAIN, 17},        {gainpage::IDC_SPEED_INTEGRAL, 18},
    {gainpage::IDC_TORQUE_FILTER, 50},     {gainpage::IDC_CURRENT_GAIN, 43},
    {gainpage::IDC_CURRENT_INTEGRAL, 44},
};

// Motion page edits of one register each, in the order of traffic.
const std::vector<std::pair<int, int>> kMoveRows = {
    {runparampage::IDC_REVOLUTIONS, 97}, {runparampage::IDC_PULSES, 98},
    {runparampage::IDC_SPEED, 99},       {runparampage::IDC_ACCELERATION, 109},
    {runparampage::IDC_ACCEL_TIME, 29},  {runparampage::IDC_DECEL_TIME, 30},
};

// The window around a page; it counts the Enter keys that reach it (the
// program's child windows take Enter as "done" and hide).
class Host : public QDialog {
public:
    // Main Return key and keypad Enter both add one here, and a key counts only if the focused
    // control let it travel up to the window.
    int enters = 0;

protected:
    // Counts first and then hands the key to QDialog, so the window still reacts to Enter as a
    // dialog does.
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            ++enters;
        QDialog::keyPressEvent(e);
    }
};

// Finds a control by the object name that idName makes from its id. When there is none it returns
// null after a warning carrying the id, which tells the reader which control was asked for.
template <class T> T *child(QWidget *w, int id)
{
    T *c = w->findChild<T *>(idName(id));
    if (!c)
        qWarning("no control %d", id);
    return c;
}
} // namespace

// Each test row runs against its own drive: init starts it, the test presets registers directly in
// the simulator, drives the page, and compares the requests the simulator recorded with the
// expected list. Because whole lists are compared, an extra, missing or reordered request fails
// the test just as a wrong value does.
class TestTrialPages : public QObject {
    Q_OBJECT
private:
    TrialFixture m_fx;
    // Owns the page through Qt's parent link. It is null between rows, so cleanup also works for a
    // test that ended before making a page.
    Host *m_host = nullptr; // a window around the page, as the tab is
    drivesim::DriveSim &sim() { return m_fx.sim(); }
    // Call it once per test: a second call would overwrite m_host, and cleanup would then delete
    // only the later window. A test that needs another page gives it m_host as parent, as
    // enterIsSwallowed does.
    template <class Page> Page *makePage()
    {
        m_host = new Host;
        auto *p = new Page(m_host);
        m_host->show();
        return p;
    }
    // 3 is the Modbus function code for reading holding registers. The list holds the start
    // address of each request, so a read of two registers shows up as one entry.
    std::vector<int> reads() const { return m_fx.addresses(3); }

private slots:
    // Qt Test calls this before every data row, not just before every function. A test that needs
    // line faults has to stop this drive and start another with them.
    void init() { QVERIFY(m_fx.start()); }
    // Runs after a failed row too. The window and its page go first, while the drive they talk to
    // is still running.
    void cleanup()
    {
        delete m_host;
        m_host = nullptr;
        m_fx.stop();
    }

    // Qt Test takes a slot ending in _data as the table of the test with the same name, so the two
    // names must change together.
    void gainReadAllInTableOrder();
    void gainUnitsFromTheDatabase_data();
    void gainUnitsFromTheDatabase();
    void gainWriteAll_data();
    void gainWriteAll();
    void moveReadAll();
    void controlModeSelection_data();
    void controlModeSelection();
    void enableReadsAndClicks();
    void simulationBoxReadsTheSetUp_data();
    void simulationBoxReadsTheSetUp();
    void simulationBoxWritesTheSetUp();
    void moveWriteAll();
    void writeLongBytes_data();
    void writeLongBytes();
    void readLongNeedsBothRegisters_data();
    void readLongNeedsBothRegisters();
    void readLongFailedExchange();
    void unknownValuesAreNeverWritten_data();
    void unknownValuesAreNeverWritten();
    void enterIsSwallowed();
};

void TestTrialPages::gainReadAllInTableOrder()
{
    auto *page = makePage<CGainPage>();
    // Each register gets a different value, so two fields that swapped registers would show in the
    // comparison.
    for (std::size_t i = 0; i < kGainRows.size(); ++i)
        sim().setRegister(std::uint16_t(kGainRows[i].second), std::uint16_t(100 + i));
    // Replaces the 107 the loop put there. All 16 bits set must appear as -1, which shows that the
    // field reads the register as signed.
    sim().setRegister(18, 0xFFFF);
    // Drops whatever was sent while the page was being built, so the list below holds the traffic
    // of ReadAll alone.
    sim().clearRequests();
    page->ReadAll();
    std::vector<int> order;
    for (const auto &r : kGainRows)
        order.push_back(r.second);
    QCOMPARE(reads(), order);
    for (std::size_t i = 0; i < kGainRows.size(); ++i) {
        const QString want = kGainRows[i].second == 18 ? QStringLiteral("-1") : QString::number(100 + i);
        QCOMPARE(child<QLineEdit>(page, kGainRows[i].first)->text(), want);
    }
}

// Each gain field shows its unit as the model's parameter table gives it; a
// database that cannot be read leaves every unit blank (the values are read
// all the same).
void TestTrialPages::gainUnitsFromTheDatabase_data()
{
    QTest::addColumn<QString>("kind"); // "table", "no file" or a dbfixture kind
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("units"); // in the order of kGainRows
    const QStringList units = {"1/s", "%", "", "", "0.01ms", "%", "Hz", "0.1ms", "0.01ms", "", "0.01ms"};
    const QStringList blank(11, QString());
    QTest::newRow("the model's table") << "table" << "KTX" << units;
    // The database in this row is valid and holds units, but only in the table for KTX, so looking
    // up KTY finds nothing to show.
    QTest::newRow("another model: no such table") << "table" << "KTY" << blank;
    QTest::newRow("no database file") << "no file" << "KTX" << blank;
    for (const QString &kind : dbfixture::notDatabaseKinds())
        QTest::newRow(qPrintable(kind)) << kind << "KTX" << blank;
}

void TestTrialPages::gainUnitsFromTheDatabase()
{
    QFETCH(QString, kind);
    QFETCH(QString, model);
    QFETCH(QStringList, units);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("units.db"));
    // The table is filled from this list and not from the row's units. In the KTY row the expected
    // units are blank while the database still holds real ones, so a page that read the wrong
    // model's table would be caught.
    const QStringList want = {"1/s", "%", "", "", "0.01ms", "%", "Hz", "0.1ms", "0.01ms", "", "0.01ms"};
    if (kind == QLatin1String("table")) {
        const QString table = QStringLiteral("ParametersTableKTX");
        QStringList sql{dbfixture::createParamTable(table)};
        for (std::size_t i = 0; i < kGainRows.size(); ++i)
            sql << dbfixture::insertParam(table, kGainRows[i].second, QStringLiteral("P"), QStringLiteral("n"),
                                          QStringLiteral("0~1000"), QStringLiteral("0"), want[qsizetype(i)],
                                          QString(), 0);
        QVERIFY(dbfixture::makeDatabase(db, sql));
    } else if (kind != QLatin1String("no file")) {
        QVERIFY(dbfixture::makeNotDatabase(db, kind));
    }
    // The database and the model are program-wide settings, so both are set before the page is
    // made and the old model is kept for restoring.
    programdir::ChooseDatabase(db);
    const QString model0 = g_strModel;
    g_strModel = model;
    auto *page = makePage<CGainPage>();
    for (std::size_t i = 0; i < kGainRows.size(); ++i)
        sim().setRegister(std::uint16_t(kGainRows[i].second), std::uint16_t(7 + i));
    page->ReadAll();
    // Put back before the first check that follows, because a failing QCOMPARE or QVERIFY returns
    // from the function at once and would leave the settings changed for later tests.
    programdir::ChooseDatabase(QString());
    g_strModel = model0;
    for (std::size_t i = 0; i < kGainRows.size(); ++i) {
        auto *edit = child<QLineEdit>(page, kGainRows[i].first);
        auto *unit = page->findChild<QLabel *>(idName(kGainRows[i].first) + QStringLiteral("_unit"));
        QVERIFY(edit && unit);
        QCOMPARE(unit->text(), units[qsizetype(i)]);
        QCOMPARE(edit->text(), QString::number(7 + i));
        // The unit stands right of its field, on its row, inside the page.
        QVERIFY(unit->geometry().left() >= edit->geometry().right());
        QVERIFY(unit->geometry().right() < page->width());
        // "0.01ms" fits its label.
        QVERIFY(unit->fontMetrics().horizontalAdvance(QStringLiteral("0.01ms")) <= unit->width());
        // The integer division allows a few pixels of difference: centres at 41 and 43 both give
        // 10. It sorts into bands of four pixels, so 43 and 44 already count as different rows.
        QCOMPARE(unit->geometry().center().y() / 4, edit->geometry().center().y() / 4);
    }
}

void TestTrialPages::gainWriteAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("written"); // the register's 16 bits
    // An edit emptied by setText counts as 0 and is written. This differs from an edit left empty
    // by a failed read, which unknownValuesAreNeverWritten covers.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("digits then letters") << "12ab" << 12;
    // Two's complement in 16 bits: 65536 - 5 = 65531, which is 0xFFFB.
    QTest::newRow("negative") << "-5" << 0xFFFB;
    // Only the low 16 bits go out: 65541 - 65536 = 5. The value is neither clamped nor refused.
    QTest::newRow("beyond 16 bits") << "65541" << 5;
    QTest::newRow("blanks and sign") << "  +7" << 7;
}

void TestTrialPages::gainWriteAll()
{
    QFETCH(QString, text);
    QFETCH(int, written);
    auto *page = makePage<CGainPage>();
    // Each edit holds its own register number, so a value sent to the wrong register is visible in
    // the list of writes. Only the speed gain, register 17, then takes the row's text.
    for (const auto &r : kGainRows)
        child<QLineEdit>(page, r.first)->setText(QString::number(r.second));
    child<QLineEdit>(page, gainpage::IDC_SPEED_GAIN)->setText(text);
    page->WriteAll();
    Writes expected;
    for (const auto &r : kGainRows)
        expected.emplace_back(r.second, r.second == 17 ? written : r.second);
    QCOMPARE(m_fx.writes(), expected);
}

void TestTrialPages::moveReadAll()
{
    // Gives 11, 22, 33 and so on in row order; the 55 for register 29 is replaced just below by a
    // negative time.
    for (std::size_t i = 0; i < kMoveRows.size(); ++i)
        sim().setRegister(std::uint16_t(kMoveRows[i].second), std::uint16_t(11 * (i + 1)));
    sim().setRegister(29, 0xFF9C); // -100
    // The low half sits at the lower address: 0xFFFF from 331 above 0xFFFE from 330 makes
    // 0xFFFFFFFE, which is -2 as a signed 32-bit number.
    sim().setRegister(330, 0xFFFE); // 330/331: -2
    sim().setRegister(331, 0xFFFF);
    // With control mode 0 the check for the simulation set-up, which wants 1 in register 4, ends
    // at its first read. That is why the expected order finishes with a single 4.
    sim().setRegister(4, 0);
    sim().setRegister(95, 0);
    // Cleared before the page is made, so a read sent by its constructor would also break the
    // expected order.
    sim().clearRequests();
    auto *page = makePage<CRunParamPage>();
    page->ReadAll();
    for (std::size_t i = 0; i < kMoveRows.size(); ++i) {
        const QString want = kMoveRows[i].second == 29 ? QStringLiteral("-100")
                                                       : QString::number(11 * (i + 1));
        QCOMPARE(child<QLineEdit>(page, kMoveRows[i].first)->text(), want);
    }
    QCOMPARE(child<QLineEdit>(page, runparampage::IDC_INCREMENT)->text(), QStringLiteral("-2"));
    // 97, 98, 99, 109, 29, 30, 95, the pair at 330, 4, 95 again, 4 for the set-up.
    QCOMPARE(reads(), (std::vector<int>{97, 98, 99, 109, 29, 30, 95, 330, 4, 95, 4}));
    // The address list cannot tell one register from two, so the request itself is looked up. The
    // comparison above has already shown that a read of 330 exists, so the search result can be
    // dereferenced.
    const auto blockReads = m_fx.requests();
    const auto pair = std::find_if(blockReads.begin(), blockReads.end(),
                                   [](const auto &r) { return r.address == 330; });
    QCOMPARE(int(pair->count), 2);
}

void TestTrialPages::controlModeSelection_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("selected"); // after the list was on "1:模拟运行"
    QTest::newRow("13") << 13 << "13:PC控制";
    QTest::newRow("0") << 0 << "0:位置控制";
    // No entry starts with this number, so the list must stay on what it showed before the read.
    QTest::newRow("7 matches nothing") << 7 << "1:模拟运行";
}

void TestTrialPages::controlModeSelection()
{
    QFETCH(int, mode);
    QFETCH(QString, selected);
    auto *page = makePage<CRunParamPage>();
    auto *list = child<QComboBox>(page, runparampage::IDC_CONTROL_MODE);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(0), QStringLiteral("0:位置控制"));
    QCOMPARE(list->currentIndex(), 0);
    // Moves the list off its initial entry. Otherwise the row for mode 0 would pass even if
    // ReadAll never touched the list.
    list->setCurrentIndex(1);
    sim().setRegister(4, std::uint16_t(mode));
    page->ReadAll();
    QCOMPARE(list->currentText(), selected);
}

void TestTrialPages::enableReadsAndClicks()
{
    auto *page = makePage<CRunParamPage>();
    auto *box = child<QCheckBox>(page, runparampage::IDC_MOTOR_ENABLE);
    auto *list = child<QComboBox>(page, runparampage::IDC_FORCE_ENABLE);
    sim().setRegister(95, 0);
    page->ReadAll();
    QVERIFY(!box->isChecked());
    QCOMPARE(list->currentText(), QStringLiteral("0:不使能"));
    sim().setRegister(95, 1);
    page->ReadAll();
    QVERIFY(box->isChecked());
    QCOMPARE(list->currentText(), QStringLiteral("1:使能"));
    // Reading 0 later leaves the tick: only a value above 0 changes it.
    sim().setRegister(95, 0);
    page->ReadAll();
    QVERIFY(box->isChecked());

    sim().clearRequests();
    box->click();
    box->click();
    // The box is still ticked here, so the first click clears it and writes 0, and the second
    // ticks it and writes 1.
    QCOMPARE(m_fx.writes(), (Writes{{95, 0}, {95, 1}}));
    QCOMPARE(list->currentText(), QStringLiteral("0:不使能")); // a click leaves the list
}

void TestTrialPages::simulationBoxReadsTheSetUp_data()
{
    QTest::addColumn<int>("differs"); // index into 4, 111..115 of the register that differs, -1 none
    QTest::addColumn<bool>("ticked");
    QTest::newRow("all six") << -1 << true;
    QTest::newRow("control mode") << 0 << false;
    QTest::newRow("111") << 1 << false;
    QTest::newRow("113") << 3 << false;
    QTest::newRow("115") << 5 << false;
}

void TestTrialPages::simulationBoxReadsTheSetUp()
{
    QFETCH(int, differs);
    QFETCH(bool, ticked);
    const int regs[] = {4, 111, 112, 113, 114, 115};
    const int values[] = {1, 18, 19, 20, 16, 17};
    // The chosen register is set one too high. With differs = 3, register 113 holds 21 instead of
    // 20 while the other five match.
    for (int i = 0; i < 6; ++i)
        sim().setRegister(std::uint16_t(regs[i]), std::uint16_t(values[i] + (i == differs ? 1 : 0)));
    auto *page = makePage<CRunParamPage>();
    auto *box = child<QCheckBox>(page, runparampage::IDC_SIMULATE);
    // Ticked beforehand so that the rows with a differing register show ReadAll taking the tick
    // away.
    box->setChecked(true);
    sim().clearRequests();
    page->ReadAll();
    QCOMPARE(box->isChecked(), ticked);
    // The test reads the set-up registers up to the first that differs.
    std::vector<int> tail = reads();
    // ReadAll reads the motion fields first, so only the end of the list belongs to this check.
    // With differs = 3 the last four reads are kept and must be 4, 111, 112, 113; a read past the
    // mismatch would shift them and fail.
    tail.erase(tail.begin(), tail.end() - (differs < 0 ? 6 : differs + 1));
    std::vector<int> want(regs, regs + (differs < 0 ? 6 : differs + 1));
    QCOMPARE(tail, want);
}

void TestTrialPages::simulationBoxWritesTheSetUp()
{
    auto *page = makePage<CRunParamPage>();
    auto *box = child<QCheckBox>(page, runparampage::IDC_SIMULATE);
    auto *mode = child<QComboBox>(page, runparampage::IDC_CONTROL_MODE);
    box->click();
    // The same six registers and values that simulationBoxReadsTheSetUp expects for a ticked box,
    // so the two tests must change together.
    QCOMPARE(m_fx.writes(), (Writes{{4, 1}, {111, 18}, {112, 19}, {113, 20}, {114, 16}, {115, 17}}));
    sim().clearRequests();
    box->click();
    QCOMPARE(m_fx.writes(), (Writes{{4, 0}, {111, 0}, {112, 0}, {113, 0}, {114, 0}, {115, 0}}));
    QCOMPARE(mode->currentIndex(), 0);
}

void TestTrialPages::moveWriteAll()
{
    auto *page = makePage<CRunParamPage>();
    // Twice the register number, for example 198 for register 99. The first two rows are then
    // replaced by an overflowing and an empty text.
    for (const auto &r : kMoveRows)
        child<QLineEdit>(page, r.first)->setText(QString::number(r.second * 2));
    child<QLineEdit>(page, runparampage::IDC_REVOLUTIONS)->setText(QStringLiteral("65541"));
    child<QLineEdit>(page, runparampage::IDC_PULSES)->setText(QString());
    // Needs both halves: 70000 = 1 * 65536 + 4464, so 4464 goes to 330 and 1 to 331.
    child<QLineEdit>(page, runparampage::IDC_INCREMENT)->setText(QStringLiteral("70000"));
    // The third entry is "13:PC控制". The write must carry the number in the text, 13, and not the
    // index 2.
    child<QComboBox>(page, runparampage::IDC_CONTROL_MODE)->setCurrentIndex(2);
    child<QComboBox>(page, runparampage::IDC_FORCE_ENABLE)->setCurrentIndex(1);
    page->WriteAll();
    std::vector<std::tuple<int, int, std::vector<std::uint16_t>>> got;
    // Function code, address and values are compared together, because the 32-bit increment must
    // leave as one write of two registers (function 16) while the others are single writes
    // (function 6).
    for (const auto &r : m_fx.requests())
        got.emplace_back(r.function, r.address, r.values);
    using V = std::vector<std::uint16_t>;
    const decltype(got) want = {
        {6, 97, V{5}},         {6, 98, V{0}},    {6, 99, V{198}}, {6, 109, V{218}},
        {6, 29, V{58}},        {6, 30, V{60}},
        {16, 330, V{70000 & 0xFFFF, 1}}, // low half first
        {6, 4, V{13}},         {6, 95, V{1}},
    };
    QCOMPARE(got, want);
    QCOMPARE(int(sim().registerValue(330)) | int(sim().registerValue(331)) << 16, 70000);
}

void TestTrialPages::writeLongBytes_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("-1") << -1 << Bytes{0xFF, 0xFF, 0xFF, 0xFF} << 0xFFFF << 0xFFFF;
    // The row that tells the halves apart: only the high word is set, so its 1 must come last in
    // the bytes and land in 331.
    QTest::newRow("65536") << 65536 << Bytes{0x00, 0x00, 0x00, 0x01} << 0 << 1;
    // Within a word the high byte goes first, as Modbus sends it, but the low word precedes the
    // high one: 0x5678, then 0x1234.
    QTest::newRow("0x12345678") << 0x12345678 << Bytes{0x56, 0x78, 0x12, 0x34} << 0x5678 << 0x1234;
}

void TestTrialPages::writeLongBytes()
{
    QFETCH(int, value);
    QFETCH(Bytes, bytes);
    QFETCH(int, low);
    QFETCH(int, high);
    QCOMPARE(longregister::encode(value), bytes);
    auto *page = makePage<CRunParamPage>();
    QCOMPARE(int(page->WriteLong(330, value)), 2);
    // Both halves are checked in the drive itself. The read back below would also succeed if
    // encoding and decoding swapped the words in the same way.
    QCOMPARE(int(sim().registerValue(330)), low);
    QCOMPARE(int(sim().registerValue(331)), high);
    QCOMPARE(page->ReadLong(330), value);
}

void TestTrialPages::readLongNeedsBothRegisters_data()
{
    QTest::addColumn<Bytes>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("empty") << Bytes{} << false << 0;
    // A reply is the station address, the function, the count of data bytes, the data and two
    // closing bytes. Here the count is 2, so there is just one register.
    QTest::newRow("one register") << Bytes{1, 3, 2, 0x12, 0x34, 0xAA, 0xBB} << false << 0;
    // The count promises four data bytes, which needs 3 + 4 + 2 = 9 bytes, but only 8 are there.
    QTest::newRow("one byte short") << Bytes{1, 3, 4, 0x12, 0x34, 0x56, 0x78, 0xAA} << false << 0;
    // The first register, 0x1234, is the low half and the second, 0x5678, the high half.
    QTest::newRow("two registers") << Bytes{1, 3, 4, 0x12, 0x34, 0x56, 0x78, 0xAA, 0xBB} << true
                                   << 0x56781234;
}

void TestTrialPages::readLongNeedsBothRegisters()
{
    QFETCH(Bytes, reply);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // A marker that no row decodes to, so finding it afterwards shows that a refused reply left
    // the output untouched.
    std::int32_t got = -7;
    QCOMPARE(longregister::decode(reply, &got), ok);
    QCOMPARE(got, ok ? value : -7);
}

void TestTrialPages::readLongFailedExchange()
{
    // The drive answers the read of 330 with one register fewer, then not at all.
    m_fx.stop();
    // Faults are handed over when the drive starts, hence the stop of the one that init started.
    drivesim::FaultOptions faults;
    drivesim::NamedFault shortReply;
    shortReply.kind = drivesim::NamedFault::Kind::WrongByteCount;
    shortReply.reg = 330;
    shortReply.nth = 1;
    drivesim::NamedFault lost;
    lost.reg = 330;
    lost.nth = 2;
    faults.named = {shortReply, lost};
    QVERIFY(m_fx.start(faults));
    sim().setRegister(330, 5);
    auto *page = makePage<CRunParamPage>();
    // The short reply is tried once more, and that reply is lost: unknown.
    QCOMPARE(page->ReadLong(330), std::optional<std::int32_t>());
    // By now both faults are used up: the first call took the short reply and the lost one, so
    // this call's request is the third and is answered normally.
    QCOMPARE(page->ReadLong(330), std::optional<std::int32_t>(5));
}

// A read of the page that fails after its retry leaves the edit unknown
// ("?", the reason in its tooltip), never -1; WriteAll then leaves that
// register as the drive holds it, until the user types a value. A single
// lost reply is read again and shows the drive's value.
void TestTrialPages::unknownValuesAreNeverWritten_data()
{
    QTest::addColumn<int>("losses");  // replies to the read of 17 lost in a row
    QTest::addColumn<bool>("typed");  // the user types 55 into the unknown edit
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("drive"); // register 17 after WriteAll
    QTest::newRow("one lost reply: read again") << 1 << false << "40" << 40;
    // Two losses use up the first read and its single retry.
    QTest::newRow("lost for good: unknown, not written") << 2 << false << "" << 40;
    QTest::newRow("unknown, then typed: written") << 2 << true << "55" << 55;
}

void TestTrialPages::unknownValuesAreNeverWritten()
{
    QFETCH(int, losses);
    QFETCH(bool, typed);
    QFETCH(QString, shown);
    QFETCH(int, drive);
    m_fx.stop();
    drivesim::FaultOptions faults;
    for (int i = 1; i <= losses; ++i) {
        drivesim::NamedFault lost;
        lost.reg = 17;
        // Limited to reads, so that the write of 17 in WriteAll is not hit by the fault.
        lost.access = drivesim::NamedFault::Access::Read;
        lost.nth = std::uint64_t(i);
        faults.named.push_back(lost);
    }
    QVERIFY(m_fx.start(faults));
    sim().setRegister(17, 40);
    auto *page = makePage<CGainPage>();
    page->ReadAll();
    auto *edit = child<QLineEdit>(page, gainpage::IDC_SPEED_GAIN);
    // For an unknown value the text itself stays empty and the question mark is only the
    // placeholder, so typing needs no deletion first.
    QCOMPARE(edit->text(), losses > 1 ? QString() : QStringLiteral("40"));
    QCOMPARE(edit->placeholderText(), losses > 1 ? QStringLiteral("?") : QString());
    QCOMPARE(edit->toolTip().startsWith(QStringLiteral("参数值未知")), losses > 1);
    if (typed) {
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("55"));
        // Typing must also clear the reason from the tooltip, since the edit now holds a value of
        // the user's.
        QVERIFY(edit->toolTip().isEmpty());
    }
    QCOMPARE(edit->text(), shown);
    sim().clearRequests();
    page->WriteAll();
    QCOMPARE(int(sim().registerValue(17)), drive);
    // The register alone cannot decide this: in the first row 40 is written over 40, and in the
    // second nothing is written, yet both end with 40. The recorded writes show the difference.
    bool wrote17 = false;
    for (const auto &[reg, value] : m_fx.writes())
        wrote17 = wrote17 || reg == 17;
    QCOMPARE(wrote17, !(losses > 1 && !typed));
}

void TestTrialPages::enterIsSwallowed()
{
    auto *gain = makePage<CGainPage>();
    auto *move = new CRunParamPage(m_host);
    move->show();
    QList<QWidget *> targets;
    for (const auto &r : kGainRows)
        targets << child<QLineEdit>(gain, r.first);
    // The list box and the line edit inside it are separate widgets that can each receive the key,
    // so both are tried.
    targets << child<QLineEdit>(move, runparampage::IDC_INCREMENT)
            << child<QComboBox>(move, runparampage::IDC_CONTROL_MODE)
            << child<QComboBox>(move, runparampage::IDC_CONTROL_MODE)->lineEdit();
    for (QWidget *w : targets) {
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
    }
    QCOMPARE(m_host->enters, 0);
    // Neither building the two pages nor pressing Enter in a field may send anything to the drive.
    QCOMPARE(m_fx.requests().size(), std::size_t(0));
    // A key other than Enter still reaches the window.
    QTest::keyClick(targets.first(), Qt::Key_F5);
    // Sent to the window directly, this Enter must be counted, which proves that the 0 above comes
    // from the controls holding the key back and not from a counter that does not work.
    QTest::keyClick(m_host, Qt::Key_Return);
    QCOMPARE(m_host->enters, 1);
}

// The pages are widgets, so this main creates a QApplication.
QTEST_MAIN(TestTrialPages)
#include "tst_trial_pages.moc"
