#pragma once
// The program's pictures (toolbar icons, the program icon, the pictures of
// the connection dialog and the About box), drawn as SVG in data/ and
// rendered at the size asked for.

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace pictures {

// Resource path of a picture id ("icon138.svg", "bitmap163.svg", ...).
QString path(int id);
QSize naturalSize(int id);
QPixmap pixmap(int id, const QSize &size);
QIcon icon(int id, const QSize &size);
QIcon programIcon();

} // namespace pictures
