/*
 * Turns a read-back capture into figures per channel. Each channel is first decoded to numbers,
 * then its signal type decides which measurement runs on it. A motor position is also compared
 * with the position command if that was recorded, which is why decoding and measuring are two
 * separate passes.
 */
#include "trial/RunFigures.h"

#include "common/DriveSignals.h"
#include "trial/CCaptureWorker.h"
#include "trial/CaptureDecode.h"
#include "wave/ChannelSignals.h"

namespace runfigures {

Kind kindOf(std::uint16_t typeCode)
{
    switch (channelsignals::signalNumber(typeCode)) {
    case drivesignal::ActualSpeed:
    case drivesignal::SpeedCommand:
        return Kind::Speed;
    case drivesignal::MotorPosition:
    case drivesignal::PositionCommand:
    case drivesignal::AbsolutePosition:
        return Kind::Position;
    case drivesignal::FollowingError:
        return Kind::Error;
    default:
        return Kind::None;
    }
}

std::array<ChannelFigures, 4> compute(const CaptureResult &r, double intervalSeconds,
                                      const tuning::MovePlan &plan)
{
    std::array<ChannelFigures, 4> out;
    std::array<std::vector<double>, 4> s;
    int command = -1; // the channel of the position command
    for (int ch = 0; ch < 4; ++ch) {
        out[ch].type = r.types[ch];
        s[ch] = capturedecode::channel(r, ch);
        // A command channel without samples does not count; if several channels recorded the
        // command, the last one is used.
        if (!s[ch].empty() && channelsignals::signalNumber(r.types[ch]) == drivesignal::PositionCommand)
            command = ch;
    }
    for (int ch = 0; ch < 4; ++ch) {
        // An empty channel keeps its type, but its figures stay NaN.
        if (s[ch].empty())
            continue;
        switch (kindOf(r.types[ch])) {
        case Kind::Speed:
            out[ch].step = tuning::speedStep(s[ch], intervalSeconds, plan);
            break;
        case Kind::Position:
            out[ch].step = tuning::positionStep(s[ch], intervalSeconds, plan);
            if (command >= 0 &&
                channelsignals::signalNumber(r.types[ch]) == drivesignal::MotorPosition) {
                // The following error as the drive counts it: command - position.
                std::vector<double> e(s[ch].size());
                // Indexing by this channel's length relies on the command channel holding at least
                // as many samples. A NaN on either side makes the difference NaN, so that sample
                // is skipped in the error figures too.
                for (std::size_t k = 0; k < e.size(); ++k)
                    e[k] = s[command][k] - s[ch][k];
                out[ch].error = tuning::followingError(e, intervalSeconds, plan);
            }
            break;
        case Kind::Error:
            out[ch].error = tuning::followingError(s[ch], intervalSeconds, plan);
            break;
        case Kind::None:
            break;
        }
    }
    return out;
}

} // namespace runfigures
