/*
 * Both features rest on one comparison: factory::DifferenceAt, fed with driveValueOf, which gives
 * a value only when the drive itself has supplied one. Switching the comparison on or off just
 * flips m_bFactory and redraws the rows; no factory mark is stored, markTip asks factoryTip afresh
 * on each redraw. The reset sends each differing row through WriteAndReadBack and then compares
 * again, so success is judged by what was read back.
 */
#include "params/CParamDlg.h"

// 出厂比较 and 恢复出厂: the drive's values against the model's factory values
// (the database's defaults, params/FactoryValues.h).

#include "params/CParamListCtrl.h"
#include "params/FactoryValues.h"
#include "params/TransferText.h"

#include "ui/DialogSeam.h"
#include "common/DecimalText.h"

#include <QPushButton>

#include <algorithm>

namespace {
const char *const kFactoryCaption = QT_TRANSLATE_NOOP("CParamDlg", "出厂值");
} // namespace

QString CParamDlg::factoryTip(int address) const
{
    if (!m_bFactory)
        return {};
    const auto d = factory::DifferenceAt(m_slots, address, driveValueOf(address));
    return d ? tr("与出厂值不同，出厂值: %1").arg(d->factory) : QString();
}

std::optional<std::int32_t> CParamDlg::driveValueOf(int address) const
{
    // Only what the drive said: a value unknown, or one a file put into the
    // slot, is not the drive's.
    if (m_states.IsUnknown(address) || !m_drive.IsKnown(address))
        return std::nullopt;
    return m_drive.DriveValue(address);
}

void CParamDlg::OnFactoryCompare(bool on)
{
    // Set before ShowMarks, because factoryTip reads the flag while the tips are rebuilt; the same
    // redraw therefore also takes the marks away.
    m_bFactory = on;
    ShowMarks();
    if (!on)
        return;
    std::vector<int> unknown;
    for (int r = 0; r < m_list->GetItemCount(); ++r) {
        const int a = DecimalToInt(m_list->GetItemText(r, 0));
        if (!driveValueOf(a))
            unknown.push_back(a);
    }
    if (!unknown.empty())
        AxMessageBox(this,
                     tr("以下参数的值未知，未与出厂值比较！请先上传，读回驱动器中的值。\n")
                         + transfertext::nameList(m_slots, unknown),
                     tr(kFactoryCaption), QMessageBox::Ok, QMessageBox::Warning);
}

void CParamDlg::OnFactoryReset()
{
    // WriteAndReadBack does not look for a running transfer itself, so its callers check first.
    if (isBusy())
        return;
    QList<int> rows;
    for (const QModelIndex &i : m_list->selectionModel()->selectedRows())
        rows << i.row();
    // The selection comes in no promised order; sorted, the writes and the reported names run from
    // top to bottom.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) {
        AxMessageBox(this, tr("请先在列表中选中要恢复出厂值的参数（Ctrl、Shift 可多选）。"),
                     tr(kFactoryCaption));
        return;
    }
    std::vector<int> unknown, noFactory, notTaken;
    for (int r : rows) {
        const int a = DecimalToInt(m_list->GetItemText(r, 0));
        if (a < 0 || a >= kParamSlotCount)
            continue;
        const auto factoryValue = factory::FactoryValue(m_slots.m_strDefault[std::size_t(a)]);
        // Tested before the missing factory value, so a row with both problems is named once, as
        // unknown.
        if (!driveValueOf(a)) {
            unknown.push_back(a); // never reset silently over a value nobody knows
            continue;
        }
        if (!factoryValue) {
            noFactory.push_back(a);
            continue;
        }
        if (!factory::DifferenceAt(m_slots, a, driveValueOf(a)))
            continue; // holds it already
        WriteAndReadBack(a, r, *factoryValue);
        // The drive's value is fetched anew. With a factory value of 100, a read-back of 80 still
        // differs; a failed read-back has made the value unknown, which the second test catches.
        if (factory::DifferenceAt(m_slots, a, driveValueOf(a)) || !driveValueOf(a))
            notTaken.push_back(a);
    }
    QStringList told;
    if (!notTaken.empty())
        told << tr("驱动器未取出厂值（行中是驱动器读回的值）：") + transfertext::nameList(m_slots, notTaken);
    if (!unknown.empty())
        told << tr("值未知，未写入：") + transfertext::nameList(m_slots, unknown);
    if (!noFactory.empty())
        told << tr("数据库中没有出厂值，未写入：") + transfertext::nameList(m_slots, noFactory);
    if (!told.isEmpty())
        AxMessageBox(this, tr("以下参数未恢复出厂值：\n") + told.join(u'\n'), tr(kFactoryCaption),
                     QMessageBox::Ok, QMessageBox::Warning);
}
