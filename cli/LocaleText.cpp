/*
 * Converts the program's arguments and output between the locale's character set and QString.
 * localeCodeset() asks the C library first and falls back to the locale name in the environment;
 * decodeText() and encodeText() then convert with the set it found. UTF-8 is the way out wherever
 * a set is missing or Qt has no converter for it.
 */
#include "cli/LocaleText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <clocale>
#include <cstdlib>
#include <langinfo.h>

namespace cli {

namespace {

bool isUtf8(const QByteArray &codeset)
{
    const QByteArray c = codeset.toUpper();
    // ASCII counts as UTF-8 because its bytes mean the same there; "ANSI_X3.4-1968" is another
    // name for ASCII.
    return c.isEmpty() || c == "UTF-8" || c == "UTF8" || c == "ANSI_X3.4-1968" || c == "ASCII" ||
           c == "US-ASCII";
}

QByteArray environmentLocale()
{
    // The order matters: LC_ALL overrides LC_CTYPE, which overrides LANG. A variable set to
    // nothing counts as not set.
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char *v = std::getenv(name); v && *v)
            return QByteArray(v);
    return QByteArray();
}

} // namespace

QByteArray codesetOfLocaleName(const QByteArray &name)
{
    const qsizetype dot = name.indexOf('.');
    if (dot < 0)
        return QByteArray();
    QByteArray set = name.mid(dot + 1);
    if (const qsizetype at = set.indexOf('@'); at >= 0)
        set.truncate(at);
    return set;
}

QByteArray localeCodeset()
{
    // The C library knows the locale when it is installed; then its answer
    // covers names such as "zh_CN" that carry no character set.
    if (std::setlocale(LC_CTYPE, "")) {
        // nl_langinfo() describes the locale now in force, so it must come after the setlocale()
        // call, which changes LC_CTYPE for the whole process.
        const QByteArray set(nl_langinfo(CODESET));
        if (!isUtf8(set))
            return set;
        return QByteArrayLiteral("UTF-8");
    }
    const QByteArray set = codesetOfLocaleName(environmentLocale());
    return isUtf8(set) ? QByteArrayLiteral("UTF-8") : set;
}

QString decodeText(const QByteArray &bytes, const QByteArray &codeset)
{
    if (!isUtf8(codeset)) {
        QStringDecoder decoder(codeset.constData());
        if (decoder.isValid())
            return decoder(bytes);
    }
    return QString::fromUtf8(bytes);
}

QByteArray encodeText(const QString &text, const QByteArray &codeset)
{
    if (!isUtf8(codeset)) {
        QStringEncoder encoder(codeset.constData());
        if (encoder.isValid())
            return encoder(text);
    }
    return text.toUtf8();
}

QStringList localeArguments(int argc, char **argv)
{
    const QByteArray set = localeCodeset();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << decodeText(QByteArray(argv[i]), set);
    return args;
}

QByteArray localeBytes(const QString &text)
{
    // Worked out on the first call and kept, so a later change of locale does not alter the
    // output.
    static const QByteArray set = localeCodeset();
    return encodeText(text, set);
}

} // namespace cli
