// rendericon: draws an SVG picture into square PNG files for the icon theme.
//   rendericon IN.svg OUTDIR SIZE...   writes OUTDIR/SIZE/NAME.png for each SIZE,
//                                      NAME the input's base name unless --name
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Returns 2 for bad arguments and 1 for a picture that cannot be read or a file that cannot be
// written. Sizes are handled in turn, so files written before a failure stay.
int main(int argc, char **argv)
{
    // Must be set before the application object exists, which picks its platform when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString name;
    if (args.size() >= 2 && args[0] == QLatin1String("--name")) {
        name = args[1];
        args = args.mid(2);
    }
    if (args.size() < 3) {
        std::fputs("usage: rendericon [--name NAME] IN.svg OUTDIR SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer svg(args[0]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "rendericon: %s is not an SVG picture\n", qPrintable(args[0]));
        return 1;
    }
    // Only the last suffix is dropped: "a.b.svg" gives "a.b".
    if (name.isEmpty())
        name = QFileInfo(args[0]).completeBaseName();
    for (const QString &text : args.mid(2)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 1 || size > 4096) {
            std::fprintf(stderr, "rendericon: bad size %s\n", qPrintable(text));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and parts the picture leaves open must be
        // transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        // Painting has to be finished before the image is saved.
        painter.end();
        // The folder takes the size as typed, so "016" draws 16 pixels into a folder named 016.
        const QString dir = args[1] + u'/' + text;
        const QString out = dir + u'/' + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !image.save(out, "PNG")) {
            std::fprintf(stderr, "rendericon: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
