// axtune-cli capture's reader of its command line on arbitrary argument
// lists: it either refuses the line as a usage error or gives back a capture
// the drive can take: one station 1..247, one to four recorded channels with
// known signals, an interval on the 100 us grid within 100..9900, a wave file
// name, each motion register at most once and a sane wait.
//
// Input: arguments separated by NUL bytes.
#include "cli/CaptureRequest.h"
#include "wave/ChannelSignals.h"
#include "wave/WaveFile.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_capturerequest: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    QStringList args{QStringLiteral("capture")};
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &part : bytes.split('\0'))
        args << QString::fromUtf8(part);
    try {
        const cli::CaptureRequest r = cli::parseCaptureRequest(args);
        check(r.drive.devices.size() == 1 && r.device() >= 1 && r.device() <= 247, "not one station 1..247");
        check(r.interval >= 100 && r.interval <= 9900 && r.interval % 100 == 0, "an interval off the grid");
        check(r.waitSeconds >= 1 && r.waitSeconds <= 3600, "a wait out of range");
        check(!wavefile::pathProblem(r.outPath), "a file name the wave files refuse");
        int channels = 0;
        for (int ch = 0; ch < 4; ++ch) {
            channels += r.types[ch] != 0;
            check(r.types[ch] == channelsignals::typeCode(r.names[ch]), "a type that is not its name's");
        }
        check(channels == r.channels && channels >= 1 && channels <= 4, "a channel count that does not add up");
        std::set<int> regs;
        for (const auto &[m, value] : r.move) {
            check(regs.insert(m->reg).second, "a motion register twice");
            check(r.moveValue(m->reg) == value, "a motion value that reads back otherwise");
        }
    } catch (const cli::UsageError &) {
    }
    return 0;
}
