/*
 * Reads the messages of a Qt .ts file and finds what is wrong with a translation. readTsFile()
 * streams through the XML and appends a message at each translation element, so those read before
 * an error stay in the list although it returns false. translationProblem() judges one message by
 * itself and returns the first problem, or an empty string.
 */
#include "TsFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

bool readTsFile(const QString &path, QList<TsMessage> *messages, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    QXmlStreamReader xml(&f);
    QString context;
    TsMessage m;
    bool sawTs = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("TS")) {
            sawTs = true;
        } else if (name == QLatin1String("context")) {
            // Otherwise a context without a name element would pass for the one before it.
            context.clear();
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starting afresh keeps the previous message's source out of this one. The source has
            // to come before the translation, which completes the message.
            m = TsMessage{context, {}, {}, {}};
        } else if (name == QLatin1String("source")) {
            m.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // Read before the text, because readElementText() moves on to the end tag, where there
            // are no attributes.
            m.type = xml.attributes().value(QLatin1String("type")).toString();
            m.translation = xml.readElementText();
            messages->append(m);
        }
    }
    // Well-formed XML of another kind is refused as well, for want of a TS element.
    if (xml.hasError() || !sawTs) {
        *error = QStringLiteral("%1: %2").arg(path, xml.hasError() ? xml.errorString()
                                                                   : QStringLiteral("no TS element"));
        return false;
    }
    return true;
}

namespace {
// The markers as a set, with %L1 taken as %1, so a translation may reorder or repeat them: "%2 of
// %1" agrees with "%1: %2".
QSet<QString> placeMarkers(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%L?[1-9][0-9]?"));
    QSet<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured().remove(u'L'));
    return found;
}

// A single & before a letter marks the shortcut; && is a plain ampersand.
bool hasShortcutMark(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            // Skips the second & as well, or the one in "A&&B" would pass for a mark before B.
            ++i;
            continue;
        }
        if (text[i + 1].isLetterOrNumber())
            return true;
    }
    return false;
}
} // namespace

bool hasChinese(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Ideographs, CJK punctuation and full-width forms, so a lone "：" left in a translation is
        // found too.
        if ((u >= 0x4e00 && u <= 0x9fff) || (u >= 0x3000 && u <= 0x303f) || (u >= 0xff00 && u <= 0xffef))
            return true;
    }
    return false;
}

QString translationProblem(const TsMessage &m)
{
    // A type such as "unfinished" is itself the problem and is returned as it stands.
    if (!m.type.isEmpty())
        return m.type;
    if (m.translation.trimmed().isEmpty())
        return QStringLiteral("empty translation");
    if (hasChinese(m.translation))
        return QStringLiteral("translation still Chinese");
    if (placeMarkers(m.source) != placeMarkers(m.translation))
        return QStringLiteral("place markers %1 unlike the source's")
            .arg(QStringList(placeMarkers(m.translation).values()).join(u' '));
    if (hasShortcutMark(m.source) != hasShortcutMark(m.translation))
        return QStringLiteral("shortcut mark unlike the source's");
    return QString();
}
