/*
 * Checks the include lines of a source tree against a table of which folder, or floor, may include
 * which. violations walks the tree and hands each include to maySystemInclude or mayInclude, which
 * answer yes or no and give a reason. Both judge a file by its path relative to the root, whose
 * leading folder floorOf turns into a floor. The facts from readBuildFacts add stricter rules for
 * the plain modules and the command line; without them mayInclude applies the folder rules alone
 * and system headers are not checked.
 */
#include "IncludeRules.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace layers {

namespace {

const QStringList kFeatures = {"link", "params", "alarms", "wave", "trial"};
const QStringList kBottom = {"plot", "linkport", "dsp", "common"};

// The floors each production floor may include besides its own.
const QHash<QString, QStringList> &allowed()
{
    // Built once, at the first call. An empty list means a floor that may include only itself,
    // while a missing key means that the folder is no floor at all.
    static const QHash<QString, QStringList> rules = [] {
        QHash<QString, QStringList> r;
        r["common"] = {};
        r["linkport"] = {"common"};
        r["dsp"] = {"common"}; // signal processing: spectra, digital filters
        r["plot"] = {"dsp", "common"};
        r["simports"] = {"common"};
        r["sim"] = {"simports", "dsp", "common"};
        r["data"] = {}; // the build's own tool for the sample database
        r["ui"] = kBottom;
        for (const QString &f : kFeatures)
            r[f] = QStringList{"ui"} + kBottom;
        // These additions must follow the loop above, which assigns each feature's list and would
        // overwrite them.
        r["link"] << "simports";
        r["alarms"] << "params";
        r["trial"] << "wave" << "params"; // the gain page's units, the tuning page's ranges
        r["app"] = QStringList{"ui"} + kFeatures + kBottom;
        r["cli"] = kFeatures + kBottom; // their plain parts (see mayInclude)
        return r;
    }();
    return rules;
}

// A window, page or control of a feature folder.
bool isWindowHeader(const QString &header)
{
    // "wave/CWaveDlg.h" matches; "wave/WavePlot.h" does not, as its name lacks both the leading C
    // and one of the endings.
    static const QRegularExpression re(QStringLiteral("/C\\w*(Dlg|Ctrl|Edit|Page)\\.h$"));
    return re.match(header).hasMatch();
}

} // namespace

// "ui/A.h" gives "ui" and "tests/app/a.cpp" gives "tests/app". A file directly in the root or in
// tests/ has no floor and gives an empty string.
QString floorOf(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return QString();
    if (parts[0] == QLatin1String("tests"))
        return parts.size() > 2 ? QStringLiteral("tests/") + parts[1] : QString();
    return parts[0];
}

// The list holds one path per line, spelled relative to the root as violations spells them. If it
// cannot be opened, plainFiles stays empty and no file counts as plain.
BuildFacts readBuildFacts(const QString &plainList, const QStringList &guiIncludeDirs)
{
    BuildFacts facts;
    QFile list(plainList);
    if (list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!list.atEnd()) {
            const QString line = QString::fromUtf8(list.readLine()).trimmed();
            if (!line.isEmpty())
                facts.plainFiles.insert(line);
        }
    }
    for (const QString &dir : guiIncludeDirs) {
        const QString folder = QFileInfo(dir).fileName(); // "QtGui", "QtWidgets"
        for (const QString &name : QDir(dir).entryList(QDir::Files)) {
            // Stored under both spellings, since code may write <QWidget> or <QtWidgets/QWidget>.
            facts.guiHeaders.insert(name);
            facts.guiHeaders.insert(folder + u'/' + name);
        }
    }
    return facts;
}

bool maySystemInclude(const QString &file, const QString &header, const BuildFacts &facts,
                      QString *reason)
{
    if (!facts.plainFiles.contains(file) || !facts.guiHeaders.contains(header))
        return true;
    if (reason)
        *reason = QStringLiteral("a plain module includes no header of Qt Gui or Qt Widgets");
    return false;
}

// The order of the checks matters: tests and benches are answered before the table is asked, and
// the rules for plain modules come before the one that lets a folder include itself. reason is
// written only on a refusal and may be null.
bool mayInclude(const QString &file, const QString &header, QString *reason,
                const BuildFacts *facts)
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
    // A production file that includes "tests/app/X.h" is refused here, as "tests/app" is not in
    // the table. Tests and benches may use folders the table does not know.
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
    // Applies inside one folder too: a plain file in wave/ may not include a header of wave/ that
    // is not plain. After the same-folder return below, this would go unnoticed.
    if (facts && kFeatures.contains(to) && !facts->plainFiles.contains(header)) {
        // The plain part of a folder stands on no window, and the command
        // line on no window code at all.
        if (facts->plainFiles.contains(file))
            return no(QStringLiteral("a plain module includes only plain modules"));
        // `wave png` draws a wave file the way the wave monitor does, on
        // Plotix: that one piece of window code is the command line's too.
        if (from == QLatin1String("cli") && header != QLatin1String("wave/WavePlot.h"))
            return no(QStringLiteral("the command line includes only the plain modules"));
    }
    if (facts && (to == QLatin1String("ui") || to == QLatin1String("plot"))
        && facts->plainFiles.contains(file))
        return no(QStringLiteral("a plain module includes no window floor"));
    // The table refuses this as well, having no ui entry for cli; the check here gives the clearer
    // reason.
    if (facts && to == QLatin1String("ui") && from == QLatin1String("cli"))
        return no(QStringLiteral("the command line includes no window floor"));
    if (to == from) {
        // A feature folder's windows are included by the view alone.
        return true;
    }
    // For example, wave may include ui and the bottom floors but not params, so that include gives
    // "wave/ may not include params/".
    if (!allowed()[from].contains(to))
        return no(QStringLiteral("%1/ may not include %2/").arg(from, to));
    if (isWindowHeader(header) && kFeatures.contains(to)) {
        // The dot ends the file's name, so CAxtuneView.h and CAxtuneView.cpp pass but a file named
        // CAxtuneViewX.cpp does not.
        if (from != QLatin1String("app") || !file.startsWith(QLatin1String("app/CAxtuneView.")))
            return no(QStringLiteral("only the view includes the windows' headers"));
    }
    return true;
}

QStringList violations(const QString &root, const BuildFacts *facts)
{
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    static const QRegularExpression systemLine(QStringLiteral("^\\s*#\\s*include\\s*<([^>]+)>"));
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString rel = path.mid(root.size());
        // Lets the root be given with or without a trailing slash; a slash left in front would
        // defeat the comparisons with relative paths.
        while (rel.startsWith(u'/'))
            rel.remove(0, 1);
        // Skips folders such as "build" or "build-debug", whose files are generated, and files
        // that lie directly in the root.
        if (rel.startsWith(QLatin1String("build")) || floorOf(rel).isEmpty())
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int line = 0;
        while (!f.atEnd()) {
            ++line;
            const QString text = QString::fromUtf8(f.readLine());
            QString why;
            const auto sys = systemLine.match(text);
            if (facts && sys.hasMatch() && !maySystemInclude(rel, sys.captured(1), *facts, &why)) {
                found << QStringLiteral("%1:%2: includes <%3>: %4").arg(rel).arg(line).arg(sys.captured(1), why);
                continue;
            }
            const auto m = includeLine.match(text);
            // Moc output is included by its bare name, which the folder/File.h rule would refuse
            // in production code.
            if (!m.hasMatch() || m.captured(1).endsWith(QLatin1String(".moc")))
                continue;
            if (!mayInclude(rel, m.captured(1), &why, facts))
                found << QStringLiteral("%1:%2: includes \"%3\": %4").arg(rel).arg(line).arg(m.captured(1), why);
        }
    }
    found.sort();
    return found;
}

} // namespace layers
