// The settings file's reader on arbitrary file contents: every rule of
// SettingsChecks.h must hold (values from the file's own text, the first
// line of a key counts, a stored index always selects an entry).
#include "SettingsChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString failure = settingschecks::check(content);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "fuzz_settings: %s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
