/*
 * Installs one hook for each kind of dialog and removes them in the destructor, because the hooks
 * capture this object. A dialog without a queued answer or handler gets a refusing result and a
 * line in m_unexpected, which reset() returns.
 */
#include "DialogInterceptor.h"

#include <QDialog>

DialogInterceptor::DialogInterceptor()
{
    DialogHooks h;
    h.messageBox = [this](const MessageBoxRequest &r) {
        m_boxes << Box{r.text, r.caption, r.icon, r.buttons};
        if (m_answers.isEmpty()) {
            m_unexpected << QStringLiteral("box: %1 / %2").arg(r.caption, r.text);
            // A box without a No button gets Cancel, even if it offers only OK.
            return r.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Cancel;
        }
        return m_answers.takeFirst();
    };
    h.modalDialog = [this](QDialog *d) {
        if (onModal)
            return onModal(d);
        m_unexpected << QStringLiteral("modal dialog: %1").arg(d->windowTitle());
        return int(QDialog::Rejected);
    };
    h.fileDialog = [this](const FileDialogRequest &r) {
        if (onFileDialog)
            return onFileDialog(r);
        m_unexpected << QStringLiteral("file dialog: %1").arg(r.title);
        return QString();
    };
    h.colorDialog = [this](const ColorDialogRequest &r) {
        if (onColorDialog)
            return onColorDialog(r);
        m_unexpected << QStringLiteral("colour dialog");
        return QColor();
    };
    setDialogHooks(h);
}

DialogInterceptor::~DialogInterceptor() { clearDialogHooks(); }

QStringList DialogInterceptor::reset()
{
    QStringList u = m_unexpected;
    // An unused answer means that an expected box never appeared, so it is reported too.
    if (!m_answers.isEmpty())
        u << QStringLiteral("%1 queued answer(s) not used").arg(m_answers.size());
    m_answers.clear();
    m_boxes.clear();
    m_unexpected.clear();
    onModal = nullptr;
    onFileDialog = nullptr;
    onColorDialog = nullptr;
    return u;
}
