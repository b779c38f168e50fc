#pragma once
// The program's pictures (toolbar icons, the program icon, the pictures of
// the connection dialog and the About box), drawn as SVG in data/ and
// rendered at the size asked for.

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace res {
constexpr int IDR_MAINFRAME_ICON = 128; // the program icon
constexpr int IDI_CONNECT = 138;
constexpr int IDB_COMM = 141;
constexpr int IDI_PARAMETERS = 149;
constexpr int IDI_TRIAL_RUN = 150;
constexpr int IDI_ALARMS = 155;
constexpr int IDI_EXIT = 157;
constexpr int IDI_WAVE_MONITOR = 162;
constexpr int IDB_ABOUT = 163;
} // namespace res

namespace pictures {

// Resource path of a picture id ("icon138.svg", "bitmap163.svg", ...).
QString path(int id);
QSize naturalSize(int id);
QPixmap pixmap(int id, const QSize &size);
QIcon icon(int id, const QSize &size);
QIcon programIcon();

} // namespace pictures
