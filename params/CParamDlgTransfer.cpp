#include "params/CParamDlg.h"

// The transfers with the drive: read all (上传), write all in blocks (下发),
// one by one in the background (逐个下发), and the value edited in the list,
// written and read back.

#include "params/CParamListCtrl.h"
#include "params/RegisterBlocks.h"
#include "params/TransferText.h"

#include "ui/DialogSeam.h"
#include "ui/LinkFailureText.h"
#include "ui/LinkState.h"
#include "linkport/CLinkport.h"
#include "linkport/LinkRetry.h"

#include <QProgressBar>

#include <algorithm>

using transfertext::registerRange;

namespace {
const char *const kCommFault = QT_TRANSLATE_NOOP("CParamDlg", "通信故障");
} // namespace

void CParamDlg::OnUpload()
{
    const auto blocks = paramblocks::Blocks(paramCount());
    m_progress->setRange(0, int(blocks.size()));
    m_progress->setValue(0);
    QStringList failures; // one line per block that did not come in
    QString lastCause;
    int failedInARow = 0;
    bool portGone = false;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const paramblocks::Block &b = blocks[k];
        const int last = b.start + b.count - 1;
        // A port that is gone, or a drive that has not answered two blocks
        // in a row: the rest is not asked for.
        if (portGone || failedInARow >= 2) {
            failures << registerRange(b.start, paramCount() - 1) + tr(" 未读取。");
            for (int a = b.start; a < paramCount(); ++a)
                m_states.ReadFailed(a, tr("未能从驱动器读取：") + lastCause);
            break;
        }
        std::vector<std::uint8_t> reply;
        CLinkport *l = link();
        try {
            if (!l)
                throw CLinkError(LinkErrorKind::PortClosed, "no link");
            reply = linkretry::batchRead(*l, deviceAddress(), std::uint16_t(b.start), std::uint16_t(b.count));
        } catch (const CLinkError &e) {
            lastCause = linkfailure::causeText(e, l);
            failures << registerRange(b.start, last) + tr(" 未能读取：") + lastCause;
            for (int a = b.start; a <= last; ++a)
                m_states.ReadFailed(a, tr("未能从驱动器读取：") + lastCause);
            portGone = e.kind() == LinkErrorKind::PortClosed || e.kind() == LinkErrorKind::Io;
            ++failedInARow;
            continue;
        }
        failedInARow = 0;
        const int taken = paramblocks::TakeReply(reply, b.start, b.count, m_slots.m_nValue);
        for (int a = b.start; a < b.start + taken; ++a) {
            m_drive.Took(a, m_slots.m_nValue[a]);
            m_states.Read(a);
        }
        m_progress->setValue(int(k) + 1);
    }
    // The list shows what came in; a block that did not keeps its values,
    // and a value never read shows as unknown.
    FillList(0, paramCount() - 1, false);
    if (failures.isEmpty())
        return;
    QString text = tr("读取参数过程中出错!可能是数据丢失或通信出现故障!\n") + failures.join(u'\n');
    if (!m_states.UnknownAmong(0, paramCount() - 1).empty())
        text += tr("\n值未知的参数显示为 ?。");
    AxMessageBox(this, text, tr(kCommFault), QMessageBox::Ok, QMessageBox::Warning);
}

void CParamDlg::OnDownload()
{
    if (RefuseUnknown(0, paramCount() - 1, tr("下发"), tr("下发参数")))
        return;
    const auto blocks = paramblocks::Blocks(paramCount());
    m_progress->setRange(0, int(blocks.size()));
    m_progress->setValue(0);
    QStringList refused; // the blocks the drive would not take, with the reason
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const paramblocks::Block &b = blocks[k];
        CLinkport *l = link();
        try {
            if (!l)
                throw CLinkError(LinkErrorKind::PortClosed, "no link");
            linkretry::writeRegisters(*l, deviceAddress(), std::uint16_t(b.start), std::uint16_t(b.count),
                                      paramblocks::BlockBytes(m_slots.m_nValue, b.start, b.count));
        } catch (const CLinkError &e) {
            const QString cause = linkfailure::causeText(e, l);
            if (e.kind() == LinkErrorKind::Exception) {
                // The drive answered: the line works, the next block goes.
                refused << transfertext::refusedBlock(m_slots, b.start, b.count, cause);
                continue;
            }
            ShowMarks();
            QStringList lines{tr("下传参数过程中出错!可能是数据丢失或通信出现故障!"),
                              registerRange(b.start, b.start + b.count - 1) + tr(" 未确认写入：") + cause};
            if (const int next = b.start + b.count; next < paramCount())
                lines << registerRange(next, paramCount() - 1) + tr(" 未发送。");
            lines << refused;
            AxMessageBox(this, lines.join(u'\n'), tr(kCommFault), QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        // The drive took the block: it holds these values now.
        for (int a = b.start; a < b.start + b.count; ++a)
            m_drive.Took(a, m_slots.m_nValue[a]);
        m_progress->setValue(int(k) + 1);
    }
    ShowMarks();
    if (!refused.isEmpty())
        AxMessageBox(this, tr("下发参数到伺服驱动器中出错！\n") + refused.join(u'\n'), tr("传输出错"));
}

void CParamDlg::OnDownloadEach()
{
    if (isBusy())
        return; // one run at a time
    if (RefuseUnknown(1, paramCount() - 1, tr("下发"), tr("下发参数")))
        return;
    const int n = paramCount();
    std::vector<std::int16_t> values(std::size_t(std::max(n, 0)));
    for (int a = 0; a < n; ++a)
        values[std::size_t(a)] = static_cast<std::int16_t>(m_slots.m_nValue[a]);
    m_progress->setRange(1, std::max(n, 1));
    m_progress->setValue(1);
    if (!m_worker.start(link(), deviceAddress(), std::move(values), this))
        return;
    m_bDownloading = true;
    UpdateLinkButtons();
}

void CParamDlg::ReportDownloadEach()
{
    const auto failed = m_worker.failure();
    const auto refusals = m_worker.refusals();
    if (!failed && refusals.empty())
        return;
    // One box for the run: the bar stays where a link failure stopped it.
    AxMessageBox(this, transfertext::downloadEachReport(m_slots, failed, refusals),
                 failed ? tr(kCommFault) : tr("传输出错"), QMessageBox::Ok, QMessageBox::Warning);
}

void CParamDlg::OnParamEdited(std::uintptr_t p, std::int32_t v)
{
    const int address = CParamListCtrl::EditedAddress(p);
    const int row = CParamListCtrl::EditedRow(p);
    const int column = CParamListCtrl::EditedColumn(p);
    if (address >= kParamSlotCount)
        return;
    if (isBusy()) {
        // Not sent while another transfer uses the link: the cell shows the
        // value the window holds again.
        m_list->SetItemText(row, column, valueText(address));
        return;
    }
    WriteAndReadBack(address, row, v);
}

void CParamDlg::WriteAndReadBack(int address, int row, std::int32_t v)
{
    const int column = CParamListCtrl::kValueColumn;
    CLinkport *l = link();
    try {
        if (!l)
            throw CLinkError(LinkErrorKind::PortClosed, "no link");
        try {
            linkretry::writeValue(*l, deviceAddress(), std::uint16_t(address), static_cast<std::int16_t>(v));
        } catch (const CLinkError &) {
            // Refused, or its reply lost: the read-back tells what the drive holds.
        }
        m_slots.m_nValue[address] = linkretry::readValue(*l, deviceAddress(), std::uint16_t(address));
        m_drive.Took(address, m_slots.m_nValue[address]); // read back: what the drive holds
        m_states.Read(address);
    } catch (const CLinkError &e) {
        // The drive may hold the old value or the typed one: the window
        // holds neither, and shows it unknown until a read says.
        m_states.SetUnknown(address, tr("未能从驱动器读回：") + linkfailure::causeText(e, l));
        m_drive.Forget(address);
    }
    m_list->SetItemText(row, column, valueText(address));
    m_list->SetRowMark(row, markTip(address));
}

