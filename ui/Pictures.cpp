/*
 * Renders the program's SVG pictures from its built-in resources into pixmaps and icons. The other
 * functions reach a picture through path(), which registers the resources before it gives a name.
 */
#include "ui/Pictures.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside pictures.
static void initDataResources() { Q_INIT_RESOURCE(axtune_data); }

namespace pictures {

QString path(int id)
{
    initDataResources();
    const bool bitmap = id == res::IDB_COMM || id == res::IDB_ABOUT;
    return QStringLiteral(":/axtune/%1%2.svg").arg(bitmap ? "bitmap" : "icon").arg(id);
}

QSize naturalSize(int id)
{
    QSvgRenderer r(path(id));
    return r.isValid() ? r.defaultSize() : QSize();
}

QPixmap pixmap(int id, const QSize &size)
{
    QSvgRenderer r(path(id));
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    // A picture that cannot be read gives a fully transparent pixmap of the size asked for, not a
    // null one.
    if (!r.isValid())
        return pm;
    QPainter p(&pm);
    r.render(&p);
    return pm;
}

QIcon icon(int id, const QSize &size)
{
    QIcon i;
    const QPixmap pm = pixmap(id, size);
    i.addPixmap(pm, QIcon::Normal);
    // The grayed look of a command that cannot be chosen: the picture in
    // light gray, half transparent.
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Squeezes the gray into the light half of the range: black (0) becomes 128 and white
            // (255) stays 255. An opaque pixel's alpha drops from 255 to 127.
            const int g = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
        }
    }
    i.addPixmap(QPixmap::fromImage(img), QIcon::Disabled);
    return i;
}

QIcon programIcon()
{
    initDataResources();
    QIcon i;
    for (int s : {16, 32, 48, 64})
        i.addPixmap(pixmap(res::IDR_MAINFRAME_ICON, QSize(s, s)));
    return i;
}

} // namespace pictures
