// The parameter file reader on arbitrary bytes: a line sets at most one value,
// never one outside the addresses 0..n-1; the lines applied and the lines
// named as unrecognised (in order, each within the text) together are at
// most the number of lines; the addresses it names as set are those whose
// value it changed (and perhaps more: a line may set a value it held); and the values it leaves, written as a parameter
// file and read back, come back unchanged.
//
// Input: one byte giving n (0..255, beyond the 200 slots too), then the file.
#include "params/ParamFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_paramfile: %s\n", what);
        std::abort();
    }
}
constexpr std::int32_t kUntouched = 0x5A5A5A5A;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int n = data[0];
    const QByteArrayView text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    paramfile::Values values;
    values.fill(kUntouched);
    paramfile::Unrecognised skipped;
    paramfile::Addresses set{};
    const int applied = paramfile::Apply(text, n, values, &skipped, &set);
    const qint64 lines = text.count('\n') + text.count('\r') + 1;
    check(applied >= 0 && applied + skipped.count <= lines, "more lines read than there are");
    check(skipped.lines.size() == std::min<qint64>(skipped.count, paramfile::Unrecognised::kKeptLines),
          "unrecognised lines kept and counted differ");
    for (qsizetype i = 0; i < skipped.lines.size(); ++i)
        check(skipped.lines[i] >= 1 && skipped.lines[i] <= lines &&
                  (i == 0 || skipped.lines[i] > skipped.lines[i - 1]),
              "an unrecognised line's number out of order or beyond the text");
    const int limit = n < kParamSlotCount ? n : kParamSlotCount;
    for (int a = limit; a < kParamSlotCount; ++a)
        check(values[a] == kUntouched, "a value outside 0..n-1 changed");
    int changed = 0, named = 0;
    for (int a = 0; a < kParamSlotCount; ++a) {
        changed += values[a] != kUntouched;
        named += set[std::size_t(a)];
        check(values[a] == kUntouched || set[std::size_t(a)], "a value changed at an address not named as set");
        check(!set[std::size_t(a)] || a < limit, "an address outside 0..n-1 named as set");
    }
    check(changed <= applied, "more values changed than lines applied");
    check(named <= applied && (applied == 0) == (named == 0), "addresses set and lines applied disagree");

    // What was read survives a write and a read of its own file.
    paramfile::Values again;
    again.fill(0);
    check(paramfile::Apply(paramfile::Format(values, limit), limit, again) == limit,
          "a written file has a line that does not read back");
    for (int a = 0; a < limit; ++a)
        check(again[a] == values[a], "a value changed through a write and a read");
    return 0;
}
