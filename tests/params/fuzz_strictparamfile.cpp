// The command line's parameter file reader on arbitrary bytes: a file it
// takes names only addresses inside the table, each once, with values inside
// their rows' ranges, as many addresses as parameter lines, at least one; a
// file it refuses leaves the contents as they were and says why; and what it
// takes, written by the program and read again, comes back the same.
//
// Input: one byte giving the table's size (0..255, beyond the 200 slots too),
// then the file. The ranges vary by address, some of them empty.
#include "params/ParamFile.h"
#include "params/StrictParamFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_strictparamfile: %s\n", what);
        std::abort();
    }
}

CParamSlots ranges()
{
    CParamSlots s;
    for (int a = 0; a < kParamSlotCount; ++a) {
        s.m_nMin[a] = a % 4 == 0 ? -32768 : a % 4 == 1 ? 1 : 0;
        s.m_nMax[a] = a % 4 == 2 ? 65535 : a % 4 == 3 ? 10 : 32767;
    }
    s.m_nMin[9] = 5, s.m_nMax[9] = 4; // a row whose range holds nothing
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const CParamSlots rows = ranges();
    const int count = data[0];
    const int limit = count < kParamSlotCount ? count : kParamSlotCount;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    strictparamfile::Contents c;
    c.values.fill(0x5A5A5A5A);
    c.lines = -1;
    QString error;
    if (!strictparamfile::Parse(bytes, QStringLiteral("f"), rows, count, c, &error)) {
        check(error.startsWith(QStringLiteral("f")), "a refusal that does not name the file");
        check(c.lines == -1 && c.values[0] == 0x5A5A5A5A, "a refused file changed the contents");
        return 0;
    }
    check(c.lines >= 1, "a file without a parameter line taken");
    int named = 0;
    for (int a = 0; a < kParamSlotCount; ++a) {
        if (!c.named[a]) {
            check(c.values[a] == 0, "a value at an address the file does not name");
            continue;
        }
        ++named;
        check(a < limit, "an address outside the table taken");
        check(c.values[a] >= rows.m_nMin[a] && c.values[a] <= rows.m_nMax[a], "a value outside its range taken");
        check(c.values[a] >= -32768 && c.values[a] <= 65535, "a value beyond 16 bits taken");
    }
    check(named == c.lines, "addresses named and parameter lines differ");

    // What was taken, as the program writes it, reads back the same.
    strictparamfile::Contents again;
    const QByteArray written = paramfile::Format(c.values, limit);
    CParamSlots wide = rows;
    for (int a = 0; a < kParamSlotCount; ++a)
        if (!c.named[a])
            wide.m_nMin[a] = wide.m_nMax[a] = 0; // the zeros Format writes there
    check(strictparamfile::Parse(written, QStringLiteral("w"), wide, limit, again, &error),
          "a file the program wrote is refused");
    check(again.values == c.values, "a value changed through a write and a read");
    return 0;
}
