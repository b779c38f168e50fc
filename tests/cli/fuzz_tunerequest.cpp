// axtune-cli tune's reader of its command line on arbitrary argument lists:
// it either refuses the line as a usage error or gives back a run the
// assistant can take: one station 1..247 and limits inside their ranges
// (a finite overshoot 0.1..100 %, ringing 1..60 dB, margin 10..100 %).
//
// Input: arguments separated by NUL bytes.
#include "cli/TuneRequest.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_tunerequest: %s\n", what);
        std::abort();
    }
}

bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    QStringList args{QStringLiteral("tune")};
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &part : bytes.split('\0'))
        args << QString::fromUtf8(part);
    try {
        const cli::TuneRequest r = cli::parseTuneRequest(args);
        check(r.drive.devices.size() == 1 && r.device() >= 1 && r.device() <= 247, "not one station 1..247");
        check(within(r.overshootPct, 0.1, 100), "an overshoot limit out of range");
        check(within(r.ringingDb, 1, 60), "a ringing limit out of range");
        check(within(r.marginPct, 10, 100), "a margin out of range");
    } catch (const cli::UsageError &) {
    }
    return 0;
}
