/*
 * Turns recorded sample words into numbers, and those numbers into wave file rows; toWave gets its
 * samples through channel(), so both agree on values and gaps.
 */
#include "trial/CaptureDecode.h"

#include "trial/CCaptureWorker.h"
#include "trial/CapturePlan.h"
#include "wave/ChannelSignals.h"

#include <algorithm>
#include <limits>

namespace capturedecode {

std::vector<double> channel(const CaptureResult &r, int ch)
{
    const std::uint16_t type = r.types[std::size_t(ch)];
    const auto &w = r.words[std::size_t(ch)];
    const auto &missing = r.missing[std::size_t(ch)];
    const int cls = channelsignals::signalClass(type);
    // A negative point count is refused before the cast to size_t would make it huge, and the size
    // tests keep the loop inside both vectors.
    if (type == 0 || (cls != 1 && cls != 2) || r.points < 0 || w.size() != std::size_t(r.points) ||
        missing.size() != w.size())
        return {};
    std::vector<double> s(w.size());
    // The same word 0xFFFFFFFF is -1 in class 1 but NaN as a float.
    for (std::size_t k = 0; k < w.size(); ++k)
        s[k] = missing[k] ? std::numeric_limits<double>::quiet_NaN()
               : cls == 1 ? double(static_cast<std::int32_t>(w[k]))
                          : double(capture::asFloat(w[k]));
    return s;
}

wavefile::Content toWave(const CaptureResult &r, const std::array<QString, 4> &names, int interval,
                         const QDateTime &savedAt)
{
    wavefile::Content c;
    c.savedAt = savedAt;
    c.interval = interval;
    c.screenPoints = r.points;
    c.names = names;
    const int points = std::max(r.points, 0);
    c.rows.resize(std::size_t(points));
    for (int i = 0; i < points; ++i)
        c.rows[std::size_t(i)].time = std::int64_t(i) * interval;
    for (int ch = 0; ch < 4; ++ch) {
        // An empty result means no usable recording and becomes zeros, while the NaN of a lost
        // sample passes through.
        const std::vector<double> s = channel(r, ch);
        for (int i = 0; i < points; ++i)
            c.rows[std::size_t(i)].value[std::size_t(ch)] = s.empty() ? 0.0f : float(s[std::size_t(i)]);
    }
    return c;
}

} // namespace capturedecode
