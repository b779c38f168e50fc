// The alarm history read back from any bytes: every line is either an entry
// or counted as damaged, never both; an entry written again reads back the
// same; a last line without its line end is never taken as an entry (a
// lone carriage return after the last line end is no line at all).
#include "alarms/AlarmHistory.h"

#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_alarmhistory: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const alarmhistory::Contents c = alarmhistory::Parse(text);
    int entries = 0;
    for (const alarmhistory::Line &l : c.lines) {
        check(!l.raw.contains('\n'), "a line holds a line end");
        if (!l.entry)
            continue;
        ++entries;
        const QByteArray again = alarmhistory::FormatLine(*l.entry);
        const auto back = alarmhistory::ParseLine(again);
        check(back.has_value(), "a written entry does not read back");
        check(alarmhistory::FormatLine(*back) == again, "an entry changes when written again");
        check(back->code == l.entry->code && back->station == l.entry->station, "code or station changed");
    }
    check(entries + c.damaged == c.lines.size(), "a line is neither an entry nor damaged");
    // What follows the last line end is a line cut short, unless it is empty
    // (a lone carriage return counts as empty): that one is never an entry.
    QByteArray tail = text.mid(text.lastIndexOf('\n') + 1);
    if (tail.endsWith('\r'))
        tail.chop(1);
    if (!tail.isEmpty()) {
        check(!c.lines.isEmpty() && c.lines.last().cut, "a line cut short is not marked cut");
        check(!c.lines.last().entry, "a line cut short was taken as an entry");
    }
    return 0;
}
