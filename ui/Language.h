#pragma once
// The language of the windows: Chinese, the texts the program is written
// with, or English from the translation data/translations/axtune_en.ts (built
// into translations/axtune_en.qm beside the program, or
// ../share/axtune/translations/ when installed). Texts that come from the
// drive database (parameter names, remarks, alarm texts) are shown as the
// database has them in either language.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace language {

enum class Language { Chinese, English };

// The language a --lang value names: "en" or "zh" (a region may follow:
// "en_GB", "zh-CN"); nothing for any other value.
std::optional<Language> FromOption(const QString &value);

// The language for a locale name as LC_ALL, LC_MESSAGES or LANG give it
// ("en_US.UTF-8", "zh_CN.GBK"): Chinese for zh_*, and for no language at all
// ("", "C", "C.UTF-8", "POSIX"), since Chinese is what the program is written
// in; English for every other language, the one translation there is.
Language FromLocaleName(const QString &name);

// The locale name that decides the language of messages: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty (lookup reads one
// environment variable).
QString MessagesLocaleName(const std::function<QString(const char *)> &lookup);

// Takes "--lang VALUE" or "--lang=VALUE" out of a program's arguments and
// stores the language in *chosen. Returns what is wrong with the option (no
// value, an unknown language), else an empty text; the last one wins.
QString TakeLanguageOption(QStringList &args, std::optional<Language> *chosen);

// The translation file for English, found like the drive database: beside
// the program (translations/axtune_en.qm) or where an installation keeps it;
// empty when there is none.
QString EnglishTranslationFile();

// Installs the translations of lang in the running application, in place of
// those installed before: English, the program's translation (false when its file is missing or
// cannot be loaded: the texts stay Chinese); Chinese, Qt's own texts
// (是/否/确定, the file and colour dialogs) in Chinese when Debian's
// translation of Qt is there. Qt's texts are English by themselves.
bool Install(Language lang);

} // namespace language
