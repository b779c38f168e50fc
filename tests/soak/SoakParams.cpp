/*
 * Works the parameter window as a user would, by uploads and cell edits, and checks the result
 * after each. checkCells() makes two comparisons: the cells against the live drive, then the live
 * drive against the shadow of what it is meant to hold. An edit therefore has to update the shadow
 * before the cells are checked, or its own change would count as a wrong value. checkButtons()
 * looks for link buttons left disabled once a transfer is over.
 */
#include "SoakParams.h"

#include "AppFixture.h"

#include "ui/ControlId.h"
#include "ui/DecimalText.h"
#include "params/CParamDlg.h"
#include "params/CParamEdit.h"
#include "params/CParamListCtrl.h"
#include "params/ParamDlgIds.h"
#include "params/ParamTable.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QPushButton>

#include <chrono>

using namespace std::chrono_literals;

namespace {
// Parameters no other window writes and the drive's motion does not use:
// positioning window, internal speeds, thresholds, analogue offsets.
constexpr int kEdited[] = {13, 20, 21, 22, 25, 26, 32, 33, 46, 47};
constexpr int kLinkButtons[] = {paramdlg::IDC_UPLOAD, paramdlg::IDC_DOWNLOAD, paramdlg::IDC_DOWNLOADEACH,
                                paramdlg::IDC_SAVE, paramdlg::IDC_READFILE};
constexpr auto kUploadBound = 60s;
} // namespace

bool SoakParams::open()
{
    m_cx.app.command(res::ID_PARAMETERS)->trigger();
    for (CParamDlg *d : m_cx.app.view()->findChildren<CParamDlg *>())
        m_dlg = d;
    if (!m_dlg)
        return false;
    checkCells("opening");
    return true;
}

// Searches by the address text in column 0, so it does not rely on row and address being equal; -1
// when the address is not listed.
int SoakParams::rowOf(int address) const
{
    CParamListCtrl *list = m_dlg->list();
    for (int r = 0; r < list->GetItemCount(); ++r)
        if (DecimalToInt(list->GetItemText(r, 0)) == address)
            return r;
    return -1;
}

void SoakParams::checkCells(const char *after)
{
    CParamListCtrl *list = m_dlg->list();
    int marked = 0;
    for (int r = 0; r < list->GetItemCount(); ++r) {
        const int a = DecimalToInt(list->GetItemText(r, 0));
        if (!DriveShadow::watched(a))
            continue;
        const QString where = QStringLiteral("parameter cell %1").arg(a);
        const QString shown = list->GetItemText(r, CParamListCtrl::kValueColumn);
        bool number = false;
        const int value = shown.toInt(&number);
        // Signed, so a cell showing -5 matches a register holding 65531.
        const std::int16_t held = m_cx.driveValue(a);
        // Tested before the value: a marked row passes even if its number differs from the drive,
        // and so does an empty or non-numeric cell.
        if (!list->RowMark(r).isEmpty() || !number) {
            ++marked; // the window says it does not know
            m_cx.tally.fine(where);
        } else if (value == held) {
            m_cx.tally.fine(where);
        } else {
            m_cx.tally.wrong(where, shown,
                             QStringLiteral("after %1 the cell shows %2, the drive holds %3")
                                 .arg(QLatin1String(after), shown)
                                 .arg(held));
        }
    }
    // Set rather than added up, so it gives the unknown rows of the latest check only.
    m_cx.tally.unknownMarks = marked;
    // Catches what the cells cannot show: a stray write that was read back correctly leaves cell
    // and drive agreeing on the wrong value.
    m_cx.shadow.check(*m_cx.line.drive(), m_cx.tally);
}

void SoakParams::checkButtons()
{
    // During a transfer a disabled button says nothing, so the check waits for an idle window.
    if (m_dlg->isBusy())
        return;
    for (int id : kLinkButtons) {
        const QString where = QStringLiteral("parameter window button %1").arg(id);
        auto *b = m_dlg->findChild<QPushButton *>(idName(id));
        if (b && !b->isEnabled())
            m_cx.tally.stuck(where, QStringLiteral("disabled"),
                             QStringLiteral("%1 is disabled with no transfer under way").arg(b->text()));
        else
            m_cx.tally.fine(where);
    }
}

void SoakParams::upload()
{
    if (!m_dlg)
        return;
    auto *b = m_dlg->findChild<QPushButton *>(idName(paramdlg::IDC_UPLOAD));
    // Comes before the early return below, so a disabled upload button is reported and not just
    // passed over.
    checkButtons();
    if (!b || !b->isEnabled())
        return;
    // Taken before the click, which may itself block for most of the transfer.
    const auto t0 = std::chrono::steady_clock::now();
    b->click();
    // 上传 runs on the user-interface thread; a transfer it leaves running
    // has to end within the bound too.
    const bool ended = m_cx.waitFor([this] { return !m_dlg || !m_dlg->isBusy(); }, kUploadBound);
    const auto took = std::chrono::steady_clock::now() - t0;
    ++m_cx.tally.uploads;
    if (!m_dlg)
        return;
    const QString where = QStringLiteral("upload %1").arg(m_cx.tally.uploads);
    // Both tests are needed: if the click alone blocks for 70 s, the wait finds the window idle at
    // once and ended is true, but took is over the 60 s bound.
    if (!ended || took > kUploadBound)
        m_cx.tally.stuck(where, QStringLiteral("long"),
                         QStringLiteral("上传 took %1 s")
                             .arg(std::chrono::duration_cast<std::chrono::seconds>(took).count()));
    checkButtons();
    checkCells("上传");
}

void SoakParams::edit()
{
    if (!m_dlg || m_dlg->isBusy())
        return;
    // Goes round the ten addresses in turn; the counter moves on even when the edit is then
    // skipped or refused.
    const int address = kEdited[m_nextEdit++ % std::size(kEdited)];
    const int row = rowOf(address);
    if (row < 0) {
        ++m_cx.tally.editsSkipped; // not listed (the window shows no list): nothing to edit
        return;
    }
    CParamListCtrl *list = m_dlg->list();
    std::int32_t min = 0, max = 0;
    paramtable::ParseScope(list->GetItemText(row, 4), min, max);
    const std::int16_t before = m_cx.driveValue(address);
    // The counter has already moved on, so the step is 1 to 5: with the counter at 7 and 100 in
    // the drive, 103 is wanted. The sum is 32 bit and cannot overflow near 32767; a result outside
    // the range falls back to the minimum.
    std::int32_t wanted = before + 1 + m_nextEdit % 5;
    if (wanted > max || wanted < min)
        wanted = min;

    list->BeginEdit(row, CParamListCtrl::kValueColumn);
    if (!list->isEditing())
        return;
    list->editor()->setText(QString::number(wanted));
    list->CommitEdit(); // posts the edit to the window, which writes and reads back
    // The edit is only queued so far; it has to be delivered before the drive is read below, or
    // the old value would be taken as the outcome.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ++m_cx.tally.edits;

    const std::int16_t held = m_cx.driveValue(address);
    const QString where = QStringLiteral("drive register %1").arg(address);
    // An unchanged register is accepted because the noisy line can make a write fail; any third
    // value is an error.
    if (held == before || held == wanted) {
        m_cx.shadow.take(address, held); // the drive took the edit, or kept its value
    } else {
        m_cx.tally.wrong(where, QString::number(held),
                         QStringLiteral("an edit from %1 to %2 left %3 in the drive")
                             .arg(before)
                             .arg(wanted)
                             .arg(held));
        m_cx.shadow.take(address, held); // counted once, here
    }
    checkButtons();
    // The shadow now holds the outcome of this edit, so its check reports only other registers
    // that moved.
    checkCells("an edit");
}
