/*
 * Column 0 ties a row to its parameter: FillList writes the address there and ShowMarks parses it
 * back, so rows need not match slot numbers. FillList rebuilds the rows, while ShowMarks refreshes
 * only value and mark and leaves the ticks alone. Both take their text from valueText and markTip.
 */
#include "params/CParamDlg.h"

// The rows of the list: which parameters it shows, their values (or "?"),
// and the marks of values unknown, outside their range or unlike the drive's.

#include "params/CParamListCtrl.h"
#include "params/TransferText.h"

#include "ui/DialogSeam.h"
#include "common/DecimalText.h"

#include <algorithm>

QString CParamDlg::valueText(int address) const
{
    return m_states.IsUnknown(address) ? QStringLiteral("?") : QString::number(m_slots.m_nValue[address]);
}

QString CParamDlg::markTip(int address) const
{
    // Several reasons can hold at once, each on its own line: a value loaded from a file may be
    // out of range and also differ from the drive's.
    QStringList tips;
    if (m_states.IsUnknown(address))
        tips << tr("参数值未知：") + m_states.Reason(address);
    if (m_states.IsOutOfRange(address))
        tips << tr("超出范围 %1 ~ %2").arg(m_slots.m_nMin[address]).arg(m_slots.m_nMax[address]);
    if (m_drive.IsMarked(address))
        tips << tr("驱动器中的值: %1").arg(m_drive.DriveValue(address));
    if (const QString tip = factoryTip(address); !tip.isEmpty())
        tips << tip;
    return tips.join(u'\n');
}

void CParamDlg::ShowMarks()
{
    for (int r = 0; r < m_list->GetItemCount(); ++r) {
        const int a = DecimalToInt(m_list->GetItemText(r, 0));
        m_list->SetItemText(r, CParamListCtrl::kValueColumn, valueText(a));
        // An empty tip is passed on too, since this row may still carry an earlier mark.
        m_list->SetRowMark(r, markTip(a));
    }
}

// Both bounds are inclusive; OnDownloadEach starts at 1, so an unknown register 0 does not stop
// it.
bool CParamDlg::RefuseUnknown(int first, int last, const QString &what, const QString &caption)
{
    const std::vector<int> unknown = m_states.UnknownAmong(first, last);
    if (unknown.empty())
        return false;
    AxMessageBox(this,
                 tr("以下参数的值未知，不能%1！请先上传，读回驱动器中的值。\n").arg(what)
                     + transfertext::nameList(m_slots, unknown),
                 caption, QMessageBox::Ok, QMessageBox::Warning);
    return true;
}

void CParamDlg::FillList(int first, int last, bool commonOnly)
{
    // With no parameters the callers pass last as -1; the loop then does nothing and the list ends
    // up empty.
    first = std::max(first, 0);
    last = std::min(last, kParamSlotCount - 1);
    std::vector<int> listed;
    for (int a = first; a <= last; ++a) {
        // Bit 0 is the common flag, which also sets the row's tick below: 5 passes the filter, 4
        // does not.
        if (commonOnly && !(m_slots.m_nAttr[a] & 1u))
            continue;
        // Trimmed in the slot itself, so a name of blanks alone counts as unnamed.
        m_slots.m_strName[a] = m_slots.m_strName[a].trimmed();
        if (!m_slots.m_strName[a].isEmpty())
            listed.push_back(a);
    }
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    m_list->setRowCount(int(listed.size())); // all rows at once, then their cells
    for (int i = 0; i < int(listed.size()); ++i) {
        const int a = listed[std::size_t(i)];
        m_list->SetRow(i,
                       {QString::number(a), m_slots.m_strPN[a], m_slots.m_strName[a],
                        valueText(a),
                        QStringLiteral("%1 ~ %2").arg(m_slots.m_nMin[a]).arg(m_slots.m_nMax[a]),
                        m_slots.m_strDefault[a], m_slots.m_strUnit[a], m_slots.m_strRemark[a]},
                       (m_slots.m_nAttr[a] & 1u) != 0);
        if (const QString tip = markTip(a); !tip.isEmpty())
            m_list->SetRowMark(i, tip);
    }
    m_list->setUpdatesEnabled(true);
}

void CParamDlg::OnShowAll()
{
    // A refill sets the ticks from m_nAttr again, so it must not run during a save, even when
    // called without the button.
    if (!isBusy())
        FillList(0, paramCount() - 1, false);
}

void CParamDlg::OnShowCommon()
{
    if (!isBusy())
        FillList(0, 127, true);
}

