// Any bytes as a wave file: a file that is taken has a usable interval and
// point count and no more rows than lines, every value a finite number or a
// missing sample (NaN, never infinite), and what it holds survives being
// written and read again (values to the six decimals of the format, a
// missing sample as missing). Under the trial run's rules a file is either
// refused with a message or keeps its interval, one of 1..32767, and only lines at a
// point of 0 or above, in their order.
#include "wave/WaveFile.h"

#include <cmath>
#include <optional>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    wavefile::Content c;
    QString error;
    if (!wavefile::parse(bytes, c, &error)) {
        check(!error.isEmpty());
        return 0;
    }
    check(c.interval != 0);
    check(c.screenPoints >= 0 && c.screenPoints <= 65535);
    check(qsizetype(c.rows.size()) + wavefile::kHeaderLines <= bytes.count('\n') + 1);

    wavefile::Content again;
    check(wavefile::parse(wavefile::format(c), again, &error));
    check(again.interval == c.interval && again.screenPoints == c.screenPoints);
    check(again.rows.size() == c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        check(again.rows[i].time == c.rows[i].time);
        for (int ch = 0; ch < wavefile::kChannels; ++ch) {
            const float a = c.rows[i].value[ch], b = again.rows[i].value[ch];
            check(!std::isinf(a) && std::isnan(a) == std::isnan(b));
            if (std::isnan(a))
                continue;
            check(std::isfinite(b));
            check(std::fabs(double(a) - double(b)) <= 1e-6 + 1e-6 * std::fabs(double(a)));
        }
    }
    for (int ch = 0; ch < wavefile::kChannels; ++ch) {
        bool ascii = true;
        for (QChar q : c.names[ch])
            ascii = ascii && q.unicode() < 0x80;
        if (ascii)
            check(again.names[ch] == c.names[ch]);
    }

    wavefile::PlotRules trial;
    trial.interval16Bits = true;
    trial.dropBeforeZero = true;
    wavefile::Content shown = c;
    if (const std::optional<QString> refused = wavefile::applyPlotRules(shown, trial)) {
        check(!refused->isEmpty() && (c.interval <= 0 || c.interval > 32767));
        return 0;
    }
    check(shown.interval > 0 && shown.interval <= 32767 && shown.interval == c.interval);
    check(shown.rows.size() <= c.rows.size());
    size_t next = 0; // the kept lines are those of the file, in order
    for (const wavefile::Row &row : shown.rows) {
        check(wavefile::pointIndex(row.time, shown.interval) >= 0);
        while (next < c.rows.size() && c.rows[next].time != row.time)
            check(wavefile::pointIndex(c.rows[next++].time, shown.interval) < 0);
        check(next < c.rows.size());
        ++next;
    }
    wavefile::Content asIs = c;
    check(!wavefile::applyPlotRules(asIs, wavefile::PlotRules{}) && asIs.rows.size() == c.rows.size() &&
          asIs.interval == c.interval);
    return 0;
}
