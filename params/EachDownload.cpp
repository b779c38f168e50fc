/*
 * Writes the values one register at a time from kFirstRegister up and returns the step it stopped
 * at, or nothing when it ran to the end.
 */
#include "params/EachDownload.h"

#include "linkport/LinkRetry.h"

namespace eachdownload {

std::optional<Step> WriteEach(CLinkport *link, std::uint8_t device, const std::vector<std::int16_t> &values,
                  const Caller &caller)
{
    const int n = static_cast<int>(values.size());
    for (int a = kFirstRegister; a < n; ++a) {
        Step step{a, values[std::size_t(a)], std::nullopt};
        try {
            if (!link)
                throw CLinkError(LinkErrorKind::PortClosed, "no link");
            linkretry::writeValue(*link, device, static_cast<std::uint16_t>(a), step.value);
        } catch (const CLinkError &e) {
            step.error = e;
        }
        const bool goOn = caller.onStep(step);
        // A refused register does not end the run; another link error does, after onStep has seen
        // it and without a pause.
        if ((step.error && !step.refused()) || !goOn || !caller.pause(kPause))
            return step;
    }
    return std::nullopt;
}

} // namespace eachdownload
