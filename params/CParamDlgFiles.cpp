#include "params/CParamDlg.h"

// 读取 and 另存: the parameter file read into the window's values (the rows
// unlike the drive marked) and the values saved to a file.

#include "params/ParamFile.h"
#include "params/TransferText.h"

#include "ui/DialogSeam.h"
#include <QCoreApplication>

namespace {
const QString kFileFilter = QStringLiteral("Para Files(*.para);;All Files(*.*)");
} // namespace

// The parameter file dialog of 读取 and 另存.
static QString chooseParamFile(QWidget *parent, FileDialogRequest::Mode mode, const QString &title)
{
    FileDialogRequest req;
    req.parent = parent;
    req.mode = mode;
    req.title = title;
    req.filter = kFileFilter;
    req.defaultSuffix = QStringLiteral("para");
    return AxFileDialog(req);
}

// "已跳过无法识别的行: 3, 7-9": runs of line numbers as ranges, the first
// few of them, and the count of them all when there are more.
static QString skippedLinesText(const paramfile::Unrecognised &skipped)
{
    constexpr int kShownRuns = 10;
    QStringList runs;
    const QList<qint64> &l = skipped.lines;
    qsizetype i = 0;
    while (i < l.size() && runs.size() < kShownRuns) {
        qsizetype j = i;
        while (j + 1 < l.size() && l[j + 1] == l[j] + 1)
            ++j;
        runs << (j == i ? QString::number(l[i]) : QStringLiteral("%1-%2").arg(l[i]).arg(l[j]));
        i = j + 1;
    }
    QString text =
        QCoreApplication::translate("CParamDlg", "已跳过无法识别的行: ") + runs.join(QStringLiteral(", "));
    if (i < l.size() || skipped.count > l.size())
        text += QCoreApplication::translate("CParamDlg", " 等，共 %1 行").arg(skipped.count);
    return text;
}

void CParamDlg::OnReadFile()
{
    const QString path = chooseParamFile(this, FileDialogRequest::Open, tr("读取参数列表"));
    if (path.isEmpty())
        return;
    QString error;
    paramfile::Unrecognised skipped;
    paramfile::Addresses applied{};
    if (!paramfile::Load(path, paramCount(), m_slots.m_nValue, &error, &skipped, &applied)) {
        AxMessageBox(this, tr("无法读取参数文件 %1：%2").arg(path, error), tr("读参数"), QMessageBox::Ok,
                     QMessageBox::Warning);
        return;
    }
    for (int a = 0; a < paramCount(); ++a)
        if (applied[std::size_t(a)])
            m_states.Loaded(a, transfertext::outsideRange(m_slots, a, m_slots.m_nValue[a]));
    m_drive.MarkDiffering(m_slots.m_nValue, paramCount());
    FillList(0, 127, false);
    QString text = tr("读取参数列表完毕!");
    if (skipped.count > 0)
        text += u'\n' + skippedLinesText(skipped);
    AxMessageBox(this, text, tr("读参数"));
}

void CParamDlg::OnSaveFile()
{
    if (RefuseUnknown(0, paramCount() - 1, tr("另存"), tr("另存参数")))
        return;
    const QString path = chooseParamFile(this, FileDialogRequest::Save, tr("另存参数"));
    if (path.isEmpty())
        return;
    QString error;
    if (!paramfile::Save(path, m_slots.m_nValue, paramCount(), &error))
        AxMessageBox(this, tr("参数文件 %1 未能保存，原有文件保持不变：%2").arg(path, error), tr("另存参数"),
                     QMessageBox::Ok, QMessageBox::Warning);
}

