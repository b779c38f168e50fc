/*
 * Gives the plot library four functions that show its message boxes and its colour, file and size
 * dialogs through the program's dialog seam. Each one translates between the library's arguments
 * and the seam's requests, and turns the seam's sign for a cancelled dialog into the one the
 * library takes.
 */
#include "ui/PlotDialogs.h"

#include "ui/DialogSeam.h"

#include "plot/Plotix.h"
#include "plot/PlotixSizeDialog.h"

void RoutePlotDialogs()
{
    PlotixDialogs d;
    d.messageBox = [](QWidget *parent, const QString &text, const QString &caption,
                      QMessageBox::Icon icon) {
        AxMessageBox(parent, text, caption, QMessageBox::Ok, icon);
    };
    d.chooseColor = [](QWidget *parent, const QColor &preset) -> std::optional<QColor> {
        const QColor c = AxColorDialog(ColorDialogRequest{parent, preset});
        // The seam reports a cancelled choice as an invalid colour; the library gets no value
        // instead.
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    };
    d.saveFileName = [](QWidget *parent, const QString &title, const QString &filter,
                        const QString &suffix) {
        FileDialogRequest r;
        r.parent = parent;
        r.mode = FileDialogRequest::Save;
        r.title = title;
        r.filter = filter;
        r.defaultSuffix = suffix;
        return AxFileDialog(r);
    };
    d.pictureSize = [](QWidget *parent, const QSize &preset) -> std::optional<QSize> {
        PlotixSizeDialog dlg(preset, parent);
        // The dialog lives on this stack frame, so the chosen size can still be read after it has
        // closed.
        if (AxExecModal(&dlg) != QDialog::Accepted)
            return std::nullopt;
        return dlg.chosenSize();
    };
    Plotix::setDialogs(std::move(d));
}
