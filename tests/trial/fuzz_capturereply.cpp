// The placement of a capture block's reply, on arbitrary replies and blocks:
// a reply is placed only when it is exactly the frame of the registers the
// block asked for and the block lies within its channel; then its samples
// land at the block's own indices, each word made of its two registers (low
// register first), and nothing outside them changes.
//
// Input: points (2 bytes), first sample (2 bytes), samples (1 byte), then
// the reply frame.
#include "trial/CapturePlan.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_capturereply: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 5)
        return 0;
    const int points = (data[0] << 8 | data[1]) % 8193;
    capture::Block b;
    b.firstSample = (data[2] << 8 | data[3]) % 8300;
    b.samples = data[4] % 24;
    b.registers = std::uint16_t(2 * b.samples);
    const std::vector<std::uint8_t> reply(data + 5, data + size);

    constexpr std::uint32_t kUntouched = 0xDEADBEEF;
    std::vector<std::uint32_t> words(std::size_t(points) + 1, kUntouched);
    std::vector<std::uint8_t> missing(std::size_t(points) + 1, 1);
    const bool placed = capture::placeReply(reply, b, words.data(), missing.data(), points);

    const bool fits = b.samples > 0 && b.firstSample + b.samples <= points;
    check(placed == (fits && reply.size() == 5u + 4u * unsigned(b.samples)),
          "placed a reply that is not the block's frame, or refused one that is");
    for (int i = 0; i <= points; ++i) {
        const bool inBlock = placed && i >= b.firstSample && i < b.firstSample + b.samples;
        if (!inBlock) {
            check(words[std::size_t(i)] == kUntouched && missing[std::size_t(i)] == 1,
                  "a sample outside the block changed");
            continue;
        }
        const std::uint8_t *d = reply.data() + 3 + 4 * (i - b.firstSample);
        const std::uint32_t low = std::uint32_t(d[0] << 8 | d[1]), high = std::uint32_t(d[2] << 8 | d[3]);
        check(words[std::size_t(i)] == (high << 16 | low), "sample word not low register first");
        check(missing[std::size_t(i)] == 0, "a placed sample still marked missing");
    }
    return 0;
}
