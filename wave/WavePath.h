#pragma once
// The file dialog of a window's wave files (另存, 读取, 导出显示范围), the same
// for the wave monitor and the trial run.

#include "ui/DialogSeam.h"

#include <QString>

class QWidget;

namespace wavepath {

// The path the user chose in the wave file dialog (filter "Wave Files(*.csv)",
// suffix csv), checked before anything is created or read: empty when the
// dialog was cancelled or the path is refused (the user was told why).
QString choose(QWidget *parent, FileDialogRequest::Mode mode, const QString &title);

} // namespace wavepath
