#include "ui/DialogSeam.h"

#include "ui/CChildDialog.h"

#include <QColorDialog>
#include <QFileDialog>

namespace {
DialogHooks &hooks()
{
    static DialogHooks h;
    return h;
}
} // namespace

void setDialogHooks(const DialogHooks &h) { hooks() = h; }
void clearDialogHooks() { hooks() = DialogHooks(); }

QMessageBox::StandardButton AxMessageBox(QWidget *parent, const QString &text,
                                         const QString &caption,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::Icon icon)
{
    MessageBoxRequest req{parent, text, caption.isEmpty() ? kAppTitle : caption, icon, buttons};
    // A window the user hid shows no box; it tells it when shown again. Only
    // a box that asks nothing can wait.
    if (buttons == QMessageBox::Ok) {
        if (CChildDialog *owner = CChildDialog::hiddenOwner(parent)) {
            owner->tellWhenShown(req);
            return QMessageBox::Ok;
        }
    }
    if (hooks().messageBox)
        return hooks().messageBox(req);
    QMessageBox box(req.icon, req.caption, req.text, req.buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString AxFileDialog(const FileDialogRequest &req)
{
    if (hooks().fileDialog)
        return hooks().fileDialog(req);
    QFileDialog dlg(req.parent, req.title, req.directory, req.filter);
    dlg.setAcceptMode(req.mode == FileDialogRequest::Save ? QFileDialog::AcceptSave
                                                          : QFileDialog::AcceptOpen);
    dlg.setFileMode(req.mode == FileDialogRequest::Save ? QFileDialog::AnyFile
                                                        : QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(req.defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

QColor AxColorDialog(const ColorDialogRequest &req)
{
    if (hooks().colorDialog)
        return hooks().colorDialog(req);
    return QColorDialog::getColor(req.initial, req.parent);
}

int AxExecModal(QDialog *dialog)
{
    if (hooks().modalDialog)
        return hooks().modalDialog(dialog);
    return dialog->exec();
}
