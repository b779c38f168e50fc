/*
 * Decides the language of the windows and installs the translator for it. The choice can come from
 * the command line through TakeLanguageOption, or from the environment by giving the result of
 * MessagesLocaleName to FromLocaleName. Install needs the application object to exist, since it
 * becomes the translator's parent.
 */
#include "ui/Language.h"

#include "ui/ProgramDir.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace language {

std::optional<Language> FromOption(const QString &value)
{
    const QString lang = value.left(2).toLower();
    // Either two letters alone, or a separator in third place with something after it: "en_GB"
    // passes, "eng" and "en_" do not. The size is tested first, so value[2] exists when it is
    // read.
    if (value.size() != 2 && (value.size() < 4 || (value[2] != u'_' && value[2] != u'-')))
        return std::nullopt;
    if (lang == QLatin1String("zh"))
        return Language::Chinese;
    if (lang == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

Language FromLocaleName(const QString &name)
{
    // The language is what stands before the territory, codeset and modifier.
    qsizetype end = 0;
    // "zh_CN.GBK" stops at the underscore and gives "zh"; "C.UTF-8" stops at the dot and gives
    // "C".
    while (end < name.size() && name[end] != u'_' && name[end] != u'.' && name[end] != u'@')
        ++end;
    const QString lang = name.left(end);
    if (lang.isEmpty() || lang == QLatin1String("C") || lang == QLatin1String("POSIX") ||
        lang.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0)
        return Language::Chinese;
    return Language::English;
}

QString MessagesLocaleName(const std::function<QString(const char *)> &lookup)
{
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = lookup(var);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString TakeLanguageOption(QStringList &args, std::optional<Language> *chosen)
{
    for (qsizetype i = 0; i < args.size();) {
        QString value;
        if (args[i] == QLatin1String("--lang")) {
            if (i + 1 >= args.size())
                return QStringLiteral("option --lang needs a language: en or zh");
            value = args[i + 1];
            // The index stays, because the next argument has moved into this place.
            args.remove(i, 2);
        } else if (args[i].startsWith(QLatin1String("--lang="))) {
            value = args[i].mid(7);
            args.remove(i);
        } else {
            ++i;
            continue;
        }
        const std::optional<Language> lang = FromOption(value);
        // By now the option is already out of args, and *chosen still holds what an earlier valid
        // option set.
        if (!lang)
            return QStringLiteral("option --lang: unknown language \"%1\" (en or zh)").arg(value);
        *chosen = lang;
    }
    return QString();
}

QString EnglishTranslationFile()
{
    const QString path = programdir::DataFile(QStringLiteral("translations/axtune_en.qm"));
    return QFileInfo(path).isFile() ? path : QString();
}

bool Install(Language lang)
{
    // The translator installed last; a new choice replaces it.
    static QPointer<QTranslator> installed;
    // The pointer turns null if the application has deleted the translator with its other
    // children. The old one goes before the new one is loaded, so a failed load leaves none
    // installed.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    auto *t = new QTranslator(QCoreApplication::instance());
    const bool loaded = lang == Language::English
                            ? t->load(EnglishTranslationFile())
                            : t->load(QStringLiteral("qtbase_zh_CN"),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded) {
        delete t;
        // Chinese succeeds even without Qt's translation, as the program's own texts need none.
        return lang == Language::Chinese;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

} // namespace language
