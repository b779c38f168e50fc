#include "params/CParamDlg.h"

// 保存: the parameters stored in the drive (the save word, then the
// save-status poll on the window's timer, params/SaveInDrive.h), then the
// ticked common flags written to the drive database.

#include "params/CParamListCtrl.h"
#include "params/ParamTable.h"
#include "params/SaveInDrive.h"

#include "ui/DialogSeam.h"
#include "ui/LinkState.h"
#include "ui/MainWnd.h"

void CParamDlg::OnSaveToDrive()
{
    if (isBusy())
        return;
    // The ticks are written to the drive database after the drive's save; a
    // database that cannot take them says so before anything else, so no
    // success box comes first. The drive's own save still runs: it keeps the
    // drive's values and needs no database.
    m_bFlagsRefused = false;
    if (const auto problem = paramtable::AttributesWriteProblem(g_strModel)) {
        m_bFlagsRefused = true;
        AxMessageBox(this, *problem + tr("\n常规参数的勾选不能保存, 驱动器参数照常保存."), tr("保存参数"));
    }
    // A save word whose reply was lost may have been taken: the status poll
    // says whether the drive saved. One the drive refused started no save,
    // and a drive that is not saving reads 0 as well, so that is a failed
    // save at once.
    if (CLinkport *l = link()) {
        const auto failed = m_save.Start(*l, deviceAddress(), g_strModel);
        if (failed && failed->error.kind() == LinkErrorKind::Exception) {
            FinishSave(false);
            return;
        }
    } else {
        m_save.Restart(deviceAddress(), g_strModel);
    }
    m_bSaving = true;
    UpdateLinkButtons();
    m_saveTimer.start(drivesave::kPollInterval);
}

void CParamDlg::OnSavePollTick()
{
    // A read that failed is one more poll without the drive's 0.
    const drivesave::Poll poll = m_save.Next(link());
    if (poll.state == drivesave::Poll::Saving)
        m_saveTimer.start(drivesave::kPollInterval);
    else
        FinishSave(poll.state == drivesave::Poll::Saved);
}

void CParamDlg::FinishSave(bool saved)
{
    m_bSaving = false;
    UpdateLinkButtons();
    AxMessageBox(this, saved ? tr("保存参数  成功!") : tr("保存参数  失败!"), tr("保存参数"));
    SaveAttributes();
}

void CParamDlg::SaveAttributes()
{
    if (m_bFlagsRefused)
        return;
    QList<paramtable::ListedRow> rows;
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        rows.append({m_list->GetItemText(r, 0), m_list->GetCheck(r)});
    if (const auto failed = paramtable::SaveAttributes(g_strModel, m_slots, rows))
        AxMessageBox(this, *failed);
}
