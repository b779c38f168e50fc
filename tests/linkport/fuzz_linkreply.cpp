// CLinkport on arbitrary replies from a peer on a pty: every call's outcome
// must fit the reply it got (see LinkReplyChecks.h).
#include "LinkReplyChecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static linkreply::Peer peer;
    if (!peer.ok()) {
        std::fprintf(stderr, "fuzz_linkreply: no pty\n");
        std::abort();
    }
    const std::string failure = peer.check(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_linkreply: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
