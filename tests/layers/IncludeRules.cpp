#include "IncludeRules.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace layers {

namespace {

const QStringList kFeatures = {"link", "params", "alarms", "wave", "trial"};
const QStringList kBottom = {"plot", "linkport", "common"};

// The floors each production floor may include besides its own.
const QHash<QString, QStringList> &allowed()
{
    static const QHash<QString, QStringList> rules = [] {
        QHash<QString, QStringList> r;
        r["common"] = {};
        r["linkport"] = {"common"};
        r["plot"] = {"common"};
        r["simports"] = {"common"};
        r["sim"] = {"simports", "common"};
        r["data"] = {}; // the build's own tool for the sample database
        r["ui"] = kBottom;
        for (const QString &f : kFeatures)
            r[f] = QStringList{"ui"} + kBottom;
        r["link"] << "simports";
        r["alarms"] << "params";
        r["trial"] << "wave";
        r["app"] = QStringList{"ui"} + kFeatures + kBottom;
        r["cli"] = QStringList{"ui"} + kFeatures + kBottom;
        // The tools' programs (the screenshot tool) stand on the program's top.
        r["tools"] = QStringList{"app", "ui"} + kFeatures + kBottom;
        return r;
    }();
    return rules;
}

// A window, page or control of a feature folder.
bool isWindowHeader(const QString &header)
{
    static const QRegularExpression re(QStringLiteral("/C\\w*(Dlg|Ctrl|Edit|Page)\\.h$"));
    return re.match(header).hasMatch();
}

} // namespace

QString floorOf(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return QString();
    if (parts[0] == QLatin1String("tests"))
        return parts.size() > 2 ? QStringLiteral("tests/") + parts[1] : QString();
    return parts[0];
}

bool mayInclude(const QString &file, const QString &header, QString *reason)
{
    auto no = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString from = floorOf(file);
    const bool testOrBench = from.startsWith(QLatin1String("tests/")) || from == QLatin1String("bench");
    if (!header.contains(u'/'))
        return testOrBench ? true : no(QStringLiteral("spell every include as \"folder/File.h\""));
    const QString to = floorOf(header);
    if (to.isEmpty() || !(allowed().contains(to) || to == QLatin1String("sim")))
        return testOrBench ? true : no(QStringLiteral("no such folder"));

    if (testOrBench) {
        // Only the program's own tests start the whole program.
        if (to == QLatin1String("app") && from != QLatin1String("tests/app"))
            return no(QStringLiteral("the top of app/ is reached through tests/app/support only"));
        return true;
    }
    if (!allowed().contains(from))
        return no(QStringLiteral("file of no floor"));
    if (to == from) {
        // A feature folder's windows are included by the view alone.
        return true;
    }
    if (!allowed()[from].contains(to))
        return no(QStringLiteral("%1/ may not include %2/").arg(from, to));
    if (isWindowHeader(header) && kFeatures.contains(to)) {
        if (from != QLatin1String("app") || !file.startsWith(QLatin1String("app/CAxtuneView.")))
            return no(QStringLiteral("only the view includes the windows' headers"));
    }
    return true;
}

QStringList violations(const QString &root)
{
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString rel = path.mid(root.size());
        while (rel.startsWith(u'/'))
            rel.remove(0, 1);
        if (rel.startsWith(QLatin1String("build")) || floorOf(rel).isEmpty())
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int line = 0;
        while (!f.atEnd()) {
            ++line;
            const QString text = QString::fromUtf8(f.readLine());
            const auto m = includeLine.match(text);
            if (!m.hasMatch() || m.captured(1).endsWith(QLatin1String(".moc")))
                continue;
            QString why;
            if (!mayInclude(rel, m.captured(1), &why))
                found << QStringLiteral("%1:%2: includes \"%3\": %4").arg(rel).arg(line).arg(m.captured(1), why);
        }
    }
    found.sort();
    return found;
}

} // namespace layers
