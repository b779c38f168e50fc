// The language choice on arbitrary locale names and arguments: the first
// NUL-separated part is a locale name, the rest the program's arguments, one
// a line. What must hold: a locale name decides by its language alone (a
// codeset added changes nothing), --lang takes only en and zh (with or
// without a region) and, when accepted, leaves no --lang behind while every
// other argument stays in its order.
#include "ui/Language.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void fail(const char *what, const QString &input)
{
    std::fprintf(stderr, "fuzz_language: %s (%s)\n", what, qPrintable(input));
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString name = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    const QStringList args = nul < 0 ? QStringList() : QString::fromUtf8(bytes.mid(nul + 1)).split(u'\n');

    if (language::FromLocaleName(name) != language::FromLocaleName(name + QStringLiteral(".UTF-8")))
        fail("a codeset changed the language", name);

    for (const QString &a : args) {
        const auto lang = language::FromOption(a);
        const QString code = a.left(2).toLower();
        if (lang && code != QLatin1String("en") && code != QLatin1String("zh"))
            fail("--lang took a language other than en and zh", a);
        if (lang && (*lang == language::Language::English) != (code == QLatin1String("en")))
            fail("--lang chose the other language", a);
    }

    QStringList left = args;
    std::optional<language::Language> chosen;
    const QString problem = language::TakeLanguageOption(left, &chosen);
    if (!problem.isEmpty()) {
        if (!problem.contains(QLatin1String("--lang")))
            fail("a refusal that does not name --lang", problem);
        return 0;
    }
    QStringList others;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--lang"))
            ++i;
        else if (!args[i].startsWith(QLatin1String("--lang=")))
            others << args[i];
    }
    if (left != others)
        fail("accepted, but the other arguments changed", args.join(u' '));
    if (chosen.has_value() != (others.size() != args.size()))
        fail("a language chosen without --lang, or none with it", args.join(u' '));
    return 0;
}
