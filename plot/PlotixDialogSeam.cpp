/*
 * Opens the plot's modal windows, looking up one shared set of hooks on each call, so a hook
 * replaced or emptied at run time counts from the next call. Without a hook, a Qt dialog blocks
 * until it is closed.
 */
#include "plot/PlotixDialogSeam.h"

#include "plot/PlotixSizeDialog.h"

#include <QColorDialog>
#include <QFileDialog>

namespace plotixseam {

PlotixDialogs &dialogs()
{
    // Built on first use and returned by reference, so assigning through it changes what later
    // calls see.
    static PlotixDialogs d;
    return d;
}

std::function<QString(unsigned)> &stringTable()
{
    // Starts empty; test it before calling, as an empty std::function throws.
    static std::function<QString(unsigned)> t;
    return t;
}

void messageBox(QWidget *parent, const QString &text, const QString &caption, QMessageBox::Icon icon)
{
    if (dialogs().messageBox) {
        dialogs().messageBox(parent, text, caption, icon);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

QString saveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &suffix)
{
    if (dialogs().saveFileName)
        return dialogs().saveFileName(parent, title, filter, suffix);
    QFileDialog dlg(parent, title, QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // Completes a name typed without an extension: "wave" with suffix "png" comes back as
    // "wave.png".
    dlg.setDefaultSuffix(suffix);
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                             : QString();
}

std::optional<QColor> chooseColor(QWidget *parent, const QColor &preset)
{
    if (dialogs().chooseColor)
        return dialogs().chooseColor(parent, preset);
    const QColor c = QColorDialog::getColor(preset, parent);
    // QColorDialog reports a cancel as an invalid colour.
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

std::optional<QSize> pictureSize(QWidget *parent, const QSize &preset)
{
    if (dialogs().pictureSize)
        return dialogs().pictureSize(parent, preset);
    PlotixSizeDialog dlg(preset, parent);
    return dlg.exec() == QDialog::Accepted ? std::optional<QSize>(dlg.chosenSize()) : std::nullopt;
}

} // namespace plotixseam
