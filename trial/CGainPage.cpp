/*
 * Builds a page of edit fields from one table of drive registers and moves values between fields
 * and drive. A row's index ties everything together: the same i picks its entry in kRows, its
 * edit, its unit label and its place in registers(). The constructor must have made the widgets
 * before ReadAll, ShowUnits or WriteAll can use them, and both transfers walk the table from top
 * to bottom.
 */
#include "trial/CGainPage.h"

#include "common/DriveRegisters.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "trial/GainPageIds.h"
#include "params/ParamTable.h"
#include "ui/LinkState.h"

#include <QLabel>
#include <QLineEdit>
#include <memory>

using namespace gainpage;

namespace {
// The loops run to the size of the 11-element arrays, not of the table, so kRows must keep exactly
// as many rows as m_edits, m_units and registers() have elements.
struct Row {
    int id;
    const char *label; // translated as CGainPage
    std::uint16_t reg;
    int column, row; // place in the page's three columns
};
// Table order is the order of traffic (not the control numbers).
constexpr Row kRows[] = {
    {IDC_POS_GAIN, QT_TRANSLATE_NOOP("CGainPage", "位置比例增益"), drivereg::kPositionGain, 0, 0},
    {IDC_POS_FEEDFORWARD, QT_TRANSLATE_NOOP("CGainPage", "位置前馈"), drivereg::kPositionFeedForward, 0, 1},
    {IDC_GEAR_NUMERATOR, QT_TRANSLATE_NOOP("CGainPage", "脉冲齿轮分子"), drivereg::kGearNumerator, 0, 2},
    {IDC_GEAR_DENOMINATOR, QT_TRANSLATE_NOOP("CGainPage", "脉冲齿轮分母"), drivereg::kGearDenominator, 0, 3},
    {IDC_SPEED_FILTER, QT_TRANSLATE_NOOP("CGainPage", "速度滤波器"), drivereg::kSpeedFilter, 1, 0},
    {IDC_SPEED_FEEDFORWARD, QT_TRANSLATE_NOOP("CGainPage", "速度前馈"), drivereg::kSpeedFeedForward, 1, 1},
    {IDC_SPEED_GAIN, QT_TRANSLATE_NOOP("CGainPage", "速度比例增益"), drivereg::kSpeedGain, 1, 2},
    {IDC_SPEED_INTEGRAL, QT_TRANSLATE_NOOP("CGainPage", "速度积分时间常数"), drivereg::kSpeedIntegralTime, 1,
     3},
    {IDC_TORQUE_FILTER, QT_TRANSLATE_NOOP("CGainPage", "转矩指令滤波器"), drivereg::kTorqueFilter, 2, 1},
    {IDC_CURRENT_GAIN, QT_TRANSLATE_NOOP("CGainPage", "电流环比例增益"), drivereg::kCurrentGain, 2, 2},
    {IDC_CURRENT_INTEGRAL, QT_TRANSLATE_NOOP("CGainPage", "电流积分时间常数"), drivereg::kCurrentIntegralTime,
     2, 3},
};
} // namespace

const std::array<std::uint16_t, 11> &CGainPage::registers()
{
    // Filled from kRows on the first call and kept for the life of the program, so the returned
    // reference stays valid.
    static const std::array<std::uint16_t, 11> regs = [] {
        std::array<std::uint16_t, 11> r{};
        for (std::size_t i = 0; i < r.size(); ++i)
            r[i] = kRows[i].reg;
        return r;
    }();
    return regs;
}

CGainPage::CGainPage(QWidget *parent) : CTrialPage(parent)
{
    setObjectName(idName(IDD_GAIN));
    resize(dlgunits::toPixels(font(), QSize(478, 79)));
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        const Row &r = kRows[i];
        // Label 74, edit 46 and the unit 30 dialog units wide ("0.01ms"), in
        // a column of 158.
        const int x = 6 + 158 * r.column, y = 6 + 18 * r.row;
        m_edits[i] = addEdit(r.id, tr(r.label), x, y, 74, 46);
        m_units[i] = new QLabel(this);
        m_units[i]->setObjectName(idName(r.id) + QStringLiteral("_unit"));
        // For column 2, row 1, x is 322 and y is 24: the unit starts at 322 + 125 = 447 and ends
        // at 477, just inside the page width of 478.
        dlgunits::place(m_units[i], font(), x + 74 + 2 + 46 + 3, y + 2, 30, 10);
    }
}

void CGainPage::ReadAll()
{
    ShowUnits();
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        showRegister(m_edits[i], kRows[i].reg);
}

void CGainPage::ShowUnits()
{
    // The units live in the model's parameter table, a row per register.
    auto table = std::make_unique<CParamSlots>();
    const bool read = paramtable::LoadParamTable(g_strModel, *table).count.has_value();
    // m_strUnit is indexed by register number, not by row. A failed load clears the labels, so
    // units shown earlier for another model do not linger.
    for (std::size_t i = 0; i < m_units.size(); ++i)
        m_units[i]->setText(read ? table->m_strUnit[kRows[i].reg] : QString());
}

void CGainPage::WriteAll()
{
    // Table order puts the gear numerator on its way before the denominator.
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        writeRegister(m_edits[i], kRows[i].reg);
}
