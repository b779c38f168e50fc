#include "cli/SignalWatch.h"

#include <atomic>
#include <csignal>

namespace cli {

namespace {

constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free, so the handler may store to it; any thread may receive the signal.
std::atomic<int> g_caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction g_previous[std::size(kWatched)];

extern "C" void noteSignal(int signal)
{
    int none = 0;
    g_caught.compare_exchange_strong(none, signal);
}

} // namespace

SignalWatch::SignalWatch()
{
    g_caught = 0;
    struct sigaction a = {};
    a.sa_handler = noteSignal;
    a.sa_flags = SA_RESTART; // a read or write under way goes on; the checks come after it
    sigemptyset(&a.sa_mask);
    for (int s : kWatched)
        sigaddset(&a.sa_mask, s);
    for (std::size_t i = 0; i < std::size(kWatched); ++i)
        sigaction(kWatched[i], &a, &g_previous[i]);
}

SignalWatch::~SignalWatch()
{
    for (std::size_t i = 0; i < std::size(kWatched); ++i)
        sigaction(kWatched[i], &g_previous[i], nullptr);
}

int SignalWatch::caught() { return g_caught.load(); }

const char *signalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

} // namespace cli
