// The shell's bytes as axtune-cli reads them: arguments in a locale's
// character set (GBK, GB18030, UTF-8) decode to text that encodes and decodes
// again unchanged; --db is taken out of an argument list, leaving every other
// word in its order; a channel name maps to a signal of the trial run's list
// or stays as given.
//
// Input: one byte choosing the character set, then arguments separated by
// NUL bytes.
#include "cli/CaptureRequest.h"
#include "cli/LocaleText.h"
#include "common/ProgramDir.h"
#include "wave/ChannelSignals.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_localetext: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QByteArray kSets[] = {"GBK", "GB18030", "UTF-8", "ANSI_X3.4-1968"};
    const QByteArray set = kSets[data[0] % 4];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QStringList args;
    for (const QByteArray &part : bytes.split('\0')) {
        const QString text = cli::decodeText(part, set);
        // Text decoded from valid bytes survives a round trip (bytes the set
        // lacks decode to U+FFFD, which GBK cannot hold).
        if (!text.contains(QChar::ReplacementCharacter))
            check(cli::decodeText(cli::encodeText(text, set), set) == text, "text changed by a round trip");
        args << text;
        const QString signal = cli::signalName(text);
        check(signal == text || channelsignals::typeCode(signal) != 0, "a name mapped to no signal");
    }
    QStringList left = args;
    const QString problem = programdir::TakeDatabaseOption(left);
    const QString chosen = programdir::GivenDatabase();
    programdir::ChooseDatabase(QString());
    if (problem.isEmpty()) {
        check(!left.contains(QStringLiteral("--db")), "--db left in the arguments");
        for (const QString &w : left)
            check(!w.startsWith(QLatin1String("--db=")), "--db= left in the arguments");
        qsizetype from = 0;
        for (const QString &w : left) {
            from = args.indexOf(w, from);
            check(from >= 0, "a word moved or made up");
            ++from;
        }
        const bool given = args.contains(QStringLiteral("--db")) ||
                           std::any_of(args.begin(), args.end(), [](const QString &a) { return a.startsWith(QLatin1String("--db=")); });
        check(!given || !chosen.isEmpty(), "--db taken without a database");
    }
    return 0;
}
