/*
 * Cuts the help for one command out of the whole usage text. commandHelp() takes up to two leading
 * command words, has entries() collect the matching lines with their section heading, and puts a
 * short usage line above them. The layout of the usage text steers it: unindented lines are
 * headings, two spaces start an entry, and three or more continue it.
 */
#include "cli/CommandHelp.h"

namespace cli {

namespace {

bool isEntry(const QString &line) { return line.startsWith(QLatin1String("  ")) && line.size() > 2 && line[2] != u' '; }

// The entries of usage that start with key, each with its continuation
// lines; heading: the section line above the first.
QStringList entries(const QStringList &usage, const QString &key, QString &heading)
{
    QStringList found;
    QString section;
    bool inEntry = false;
    for (const QString &line : usage) {
        if (!line.isEmpty() && !line.startsWith(u' '))
            section = line;
        if (isEntry(line)) {
            const QString rest = line.mid(2);
            // The key must end at a word boundary: "params" matches "params read" but would not
            // match "paramsx".
            inEntry = rest.startsWith(key) && (rest.size() == key.size() || rest[key.size()] == u' ');
            if (inEntry && found.isEmpty())
                heading = section;
        } else if (!line.startsWith(QLatin1String("   "))) {
            // A blank line or a heading ends the entry; deeper indented lines leave inEntry as it
            // was.
            inEntry = false;
        }
        if (inEntry)
            found << line;
    }
    return found;
}

} // namespace

bool asksForHelp(const QStringList &args)
{
    for (const QString &arg : args) {
        // After "--" the arguments are plain words, so a "--help" there is not a request for help.
        if (arg == QLatin1String("--"))
            return false;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return true;
    }
    return false;
}

QString commandHelp(const QString &usage, const QStringList &args)
{
    QStringList words;
    for (const QString &arg : args) {
        // Stopping at the first option keeps an option's value from being taken for a command
        // word.
        if (arg.startsWith(u'-') || words.size() == 2)
            break;
        words << arg;
    }
    if (words.isEmpty())
        return {};
    const QStringList lines = usage.split(u'\n');
    QString heading;
    QStringList found = entries(lines, words.join(u' '), heading);
    if (found.isEmpty() && words.size() == 2) {
        words.removeLast(); // "params frob --help": what params takes
        found = entries(lines, words[0], heading);
    }
    if (found.isEmpty())
        return {};
    QString text = QStringLiteral("usage: axtune-cli %1 ...\n\n").arg(words.join(u' '));
    if (!heading.isEmpty())
        text += heading + u'\n';
    text += found.join(u'\n') + u'\n';
    // The drive commands' defaults belong with them: their paragraph.
    if (heading.startsWith(QLatin1String("Drive"))) {
        // Without a "Defaults:" line, at ends at lines.size() and the next loop adds nothing.
        // Otherwise the paragraph runs to the first empty line.
        qsizetype at = 0;
        while (at < lines.size() && !lines[at].startsWith(QLatin1String("Defaults:")))
            ++at;
        for (qsizetype i = at; i < lines.size() && !lines[i].isEmpty(); ++i)
            text += (i == at ? QStringLiteral("\n") : QString()) + lines[i] + u'\n';
    }
    return text;
}

} // namespace cli
