#include "ui/DialogSeam.h"

#include "ui/CChildDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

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
    fitTitle(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int titleWidth(const QWidget &box)
{
    // The caption in the title bar's font, and room for the frame's icon and
    // its buttons (close, and what the desktop adds) on either side.
    const QFont font = QApplication::font("QMdiSubWindowTitleBar");
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    return QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 4 * std::max(bar, 20);
}

void fitTitle(QMessageBox &box)
{
    // QMessageBox sizes itself to its text and buttons alone; a spanning
    // spacer in its grid keeps it at least as wide as its caption needs.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(titleWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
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
