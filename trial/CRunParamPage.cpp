/*
 * Carries settings between the drive's registers and the page's fields. ReadAll fills the fields
 * and WriteAll sends them back, while a click on a check box writes at once without touching the
 * fields. A register that could not be read leaves a mark, an unknown field or a list without
 * selection, and WriteAll relies on it to leave that register alone, so both must treat the mark
 * alike. trialMove and speedSetting read only the fields, so they give what is typed now, whether
 * or not it was written.
 */
#include "trial/CRunParamPage.h"

#include "common/DriveRegisters.h"
#include "ui/ControlId.h"
#include "common/DecimalText.h"
#include "ui/DialogUnits.h"
#include "ui/LinkState.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"
#include "trial/LongRegister.h"
#include "trial/RunParamPageIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace runparampage;

namespace {
using drivereg::kControlMode;
using drivereg::kEnable;
// Address of a 32-bit value, so it goes through ReadLong and WriteLong and not through the 16-bit
// readRegister and writeRegister.
constexpr std::uint16_t kIncrement = drivereg::kPositionIncrement;
// The simulated-run set-up: the control mode and the five set-up values
// with these values.
constexpr std::uint16_t kSimRegs[] = {
    drivereg::kControlMode,          drivereg::kSimulatedRunFirst,     drivereg::kSimulatedRunFirst + 1,
    drivereg::kSimulatedRunFirst + 2, drivereg::kSimulatedRunFirst + 3, drivereg::kSimulatedRunFirst + 4};
static_assert(std::size(kSimRegs) == 1 + drivereg::kSimulatedRunCount);
// Parallel to kSimRegs and indexed with the same i in ReadAll and OnSimulate, so both need the
// same length and order: 1 belongs to the control mode, 18 to the first set-up register and 17 to
// the fifth.
constexpr std::int16_t kSimValues[] = {1, 18, 19, 20, 16, 17};

// The number in front of the colon of a list entry such as "13:PC控制";
// nothing when the colon is missing or first.
bool entryNumber(const QString &text, int *number)
{
    // For "13:PC控制" the colon is at index 2 and the two characters before it give 13. A missing
    // colon gives -1 and a leading one 0; both fail and leave *number untouched.
    const qsizetype colon = text.indexOf(u':');
    if (colon < 1)
        return false;
    *number = DecimalToInt(QStringView(text).left(colon));
    return true;
}
} // namespace

CRunParamPage::CRunParamPage(QWidget *parent) : CTrialPage(parent)
{
    setObjectName(idName(IDD_RUN_PARAM));
    const QFont f = font();
    resize(dlgunits::toPixels(f, QSize(475, 83)));

    auto *travel = new QGroupBox(tr("总行程 ="), this);
    dlgunits::place(travel, f, 4, 2, 226, 28);
    m_edRevolutions = addEdit(IDC_REVOLUTIONS, tr("圈数(R)"), 10, 12, 30, 50);
    m_edPulses = addEdit(IDC_PULSES, tr("+ 脉冲数(P)"), 96, 12, 44, 70);
    m_edSpeed = addEdit(IDC_SPEED, tr("速度(rpm)"), 4, 36, 56, 50);
    m_edAcceleration = addEdit(IDC_ACCELERATION, tr("加速度(r/s^2)"), 4, 54, 56, 50);
    m_edAccelTime = addEdit(IDC_ACCEL_TIME, tr("加速度时间(ms)"), 120, 36, 60, 50);
    m_edDecelTime = addEdit(IDC_DECEL_TIME, tr("减速度时间(ms)"), 120, 54, 60, 50);
    m_edIncrement = addEdit(IDC_INCREMENT, tr("位置增量(P)"), 240, 12, 50, 60);

    auto addList = [this, &f](int id, const QString &label, int y) {
        auto *l = new QLabel(label, this);
        dlgunits::place(l, f, 240, y + 2, 50, 10);
        auto *cb = new QComboBox(this);
        cb->setObjectName(idName(id));
        // Must come before lineEdit() is asked for, which is null for a list that is not editable.
        cb->setEditable(true);
        // Text typed and confirmed with Enter does not become a new entry, so the list keeps the
        // entries OnInitDialog gave it.
        cb->setInsertPolicy(QComboBox::NoInsert);
        // The text part of an editable list is a widget of its own and gets its own key and focus
        // events, so the filter goes on both.
        cb->installEventFilter(this);
        if (cb->lineEdit())
            cb->lineEdit()->installEventFilter(this);
        dlgunits::place(cb, f, 292, y, 70, 14);
        return cb;
    };
    m_cbControlMode = addList(IDC_CONTROL_MODE, tr("控制模式"), 36);
    m_cbForceEnable = addList(IDC_FORCE_ENABLE, tr("强制使能"), 54);

    m_chkSimulate = new QCheckBox(tr("模拟运行"), this);
    m_chkSimulate->setObjectName(idName(IDC_SIMULATE));
    dlgunits::place(m_chkSimulate, f, 380, 14, 60, 12);
    m_chkEnable = new QCheckBox(tr("电机使能"), this);
    m_chkEnable->setObjectName(idName(IDC_MOTOR_ENABLE));
    dlgunits::place(m_chkEnable, f, 380, 38, 60, 12);
    // Only a click writes; the page's own ticking while reading does not.
    connect(m_chkEnable, &QCheckBox::clicked, this, &CRunParamPage::OnEnable);
    connect(m_chkSimulate, &QCheckBox::clicked, this, &CRunParamPage::OnSimulate);

    // Comes last because it fills the two lists created above.
    OnInitDialog();
}

void CRunParamPage::OnInitDialog()
{
    m_cbControlMode->clear();
    // The number before the colon is the register's value, not the position: 13 stands at index 2.
    // Code that sets or sends a mode must therefore go through entryNumber and not use the index.
    m_cbControlMode->addItems({tr("0:位置控制"), tr("1:模拟运行"), tr("13:PC控制")});
    m_cbControlMode->setCurrentIndex(0);
    m_cbForceEnable->clear();
    m_cbForceEnable->addItems({tr("0:不使能"), tr("1:使能")});
    m_cbForceEnable->setCurrentIndex(0);
}

std::optional<std::int16_t> CRunParamPage::readRegister(std::uint16_t reg)
{
    CLinkport *l = link();
    // No link and a failed read give the same empty result, so callers need only one test and no
    // link error leaves this method.
    if (!l)
        return std::nullopt;
    try {
        return linkretry::readValue(*l, deviceAddress(), reg);
    } catch (const CLinkError &) {
        return std::nullopt;
    }
}

void CRunParamPage::selectNumbered(QComboBox *list, int value)
{
    for (int i = 0; i < list->count(); ++i) {
        int number = 0;
        // Entries without a readable number are passed over. For value 13 the numbers 0 and 1 do
        // not match and index 2 is selected.
        if (entryNumber(list->itemText(i), &number) && number == value) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

void CRunParamPage::writeSelected(QComboBox *list, std::uint16_t reg)
{
    const int i = list->currentIndex();
    int number = 0;
    CLinkport *l = link();
    // Index -1, which ReadAll sets after a failed read, writes nothing. The number comes from the
    // selected entry's own text.
    if (l && i >= 0 && entryNumber(list->itemText(i), &number))
        l->WriteValue(deviceAddress(), reg, static_cast<std::int16_t>(number));
}

void CRunParamPage::ReadAll()
{
    showRegister(m_edRevolutions, drivereg::kRevolutions);
    showRegister(m_edPulses, drivereg::kPulses);
    showRegister(m_edSpeed, drivereg::kSpeed);
    showRegister(m_edAcceleration, drivereg::kAcceleration);
    showRegister(m_edAccelTime, drivereg::kAccelTime);
    showRegister(m_edDecelTime, drivereg::kDecelTime);
    // A failed read counts as 0 here and does not tick the box.
    if (readRegister(kEnable).value_or(0) > 0)
        m_chkEnable->setChecked(true);
    if (const auto increment = ReadLong(kIncrement)) {
        markKnown(m_edIncrement);
        m_edIncrement->setText(QString::number(*increment));
    } else {
        markUnknown(m_edIncrement, tr("读取失败"));
    }
    // A list whose register could not be read selects nothing, so WriteAll
    // leaves the drive's value as it is.
    for (auto [list, reg] : {std::pair{m_cbControlMode, kControlMode}, std::pair{m_cbForceEnable, kEnable}}) {
        if (const auto v = readRegister(reg))
            selectNumbered(list, *v);
        else
            list->setCurrentIndex(-1);
    }

    // The simulated-run set-up counts only when all six registers hold it;
    // the first register that differs ends the test.
    m_chkSimulate->setChecked(false);
    // A failed read is an empty optional, which differs from every number, so it ends the test
    // like a wrong value. The return leaves ReadAll itself, so anything added after this loop
    // would run only when the whole set-up matches.
    for (std::size_t i = 0; i < std::size(kSimRegs); ++i)
        if (readRegister(kSimRegs[i]) != kSimValues[i])
            return;
    m_chkSimulate->setChecked(true);
}

void CRunParamPage::WriteAll()
{
    writeRegister(m_edRevolutions, drivereg::kRevolutions);
    writeRegister(m_edPulses, drivereg::kPulses);
    writeRegister(m_edSpeed, drivereg::kSpeed);
    writeRegister(m_edAcceleration, drivereg::kAcceleration);
    writeRegister(m_edAccelTime, drivereg::kAccelTime);
    writeRegister(m_edDecelTime, drivereg::kDecelTime);
    // An unknown field holds no value from the drive; writing its text would overwrite the
    // register with a number nobody read or entered.
    if (!isUnknown(m_edIncrement))
        WriteLong(kIncrement, DecimalToInt(m_edIncrement->text()));
    // The lists go last, so the forced enable is sent after the move's settings and the control
    // mode.
    writeSelected(m_cbControlMode, kControlMode);
    writeSelected(m_cbForceEnable, kEnable);
}

tuning::TrialMove CRunParamPage::trialMove() const
{
    // Each setting travels in 16 bits, as writeRegister sends it.
    auto value = [](const QLineEdit *e) {
        // The narrowing makes the result match the drive's value even out of range: 40000 typed
        // becomes -25536 here too. The double is made after it, so the travel below is computed
        // without a 16-bit limit.
        return double(static_cast<std::int16_t>(DecimalToInt(e->text())));
    };
    tuning::TrialMove m;
    m.travelPulses = value(m_edRevolutions) * tuning::kPulsesPerRev + value(m_edPulses);
    m.speedRpm = value(m_edSpeed);
    m.accelMs = value(m_edAccelTime);
    m.decelMs = value(m_edDecelTime);
    return m;
}

std::optional<std::int16_t> CRunParamPage::speedSetting() const
{
    // Keeps the text of an unread field from being taken for a speed; the caller has to handle the
    // empty result.
    if (isUnknown(m_edSpeed))
        return std::nullopt;
    return static_cast<std::int16_t>(DecimalToInt(m_edSpeed->text()));
}

void CRunParamPage::OnEnable()
{
    // The click has already changed the box, so isChecked() is the new state. This is the same
    // register the forced enable list writes.
    if (CLinkport *l = link())
        l->WriteValue(deviceAddress(), kEnable, m_chkEnable->isChecked() ? 1 : 0);
}

void CRunParamPage::OnSimulate()
{
    CLinkport *l = link();
    if (!l)
        return;
    const bool on = m_chkSimulate->isChecked();
    // Ticking writes the values ReadAll looks for. Unticking writes 0 to all six registers, which
    // also puts the control mode to 0, the entry "0:位置控制".
    for (std::size_t i = 0; i < std::size(kSimRegs); ++i)
        l->WriteValue(deviceAddress(), kSimRegs[i], on ? kSimValues[i] : std::int16_t(0));
}

std::optional<std::int32_t> CRunParamPage::ReadLong(std::uint16_t address)
{
    // An empty result means the value could not be read, and ReadAll then marks the increment
    // unknown.
    return longregister::ReadLong(link(), deviceAddress(), address);
}

std::int16_t CRunParamPage::WriteLong(std::uint16_t address, std::int32_t value)
{
    return longregister::WriteLong(link(), deviceAddress(), address, value);
}
