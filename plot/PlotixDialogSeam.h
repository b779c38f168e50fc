#pragma once
// The modal windows the plot opens and the program's string table: each goes
// through the member the program set with Plotix::setDialogs (or
// setStringTable), or the Qt dialog when that member is empty.

#include "plot/Plotix.h"

#include <QColor>
#include <QMessageBox>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace plotixseam {

PlotixDialogs &dialogs();
std::function<QString(unsigned)> &stringTable();

void messageBox(QWidget *parent, const QString &text, const QString &caption,
                QMessageBox::Icon icon = QMessageBox::NoIcon);
// The path chosen to save to, or an empty one when cancelled.
QString saveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &suffix);
// The chosen colour, or nothing when cancelled.
std::optional<QColor> chooseColor(QWidget *parent, const QColor &preset);
// The size to export the picture at, or nothing when cancelled.
std::optional<QSize> pictureSize(QWidget *parent, const QSize &preset);

} // namespace plotixseam
