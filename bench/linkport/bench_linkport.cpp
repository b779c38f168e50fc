// Link throughput against the simulated drive over a pty. Each CLinkport case
// has a reference case that does the same exchanges with plain libmodbus on
// the same drive in the same run. Two figures sum it up at the end:
//   (a) one 40-register BatchRead over a bare pty against libmodbus's
//       modbus_read_registers of the same block (target <= 1.10);
//   (b) 410 consecutive 40-register reads, a whole capture channel read
//       back, on a line emulated at 115200 baud 8O1 against the time their
//       frames take on such a line (target <= 1.05);
//   (c) the longest call of a caller reading one register every 50 ms beside
//       a worker looping 40-register BatchReads (115200 baud 8O1) against one
//       such BatchRead alone (target <= 3: two exchanges and its own, which
//       is shorter); the same with a plain std::mutex deciding who goes next
//       is printed as the reference, and both again with 5 % lost replies
//       (against a time-out plus one BatchRead: the exchange under way may be
//       one whose reply was lost).
//
//   build/bin/bench_linkport            (Google Benchmark flags work too)
//   build/bin/bench_linkport --port_wait_only     figure (c) alone
#include "PortWait.h"

#include "linkport/CLinkport.h"
#include "sim/DriveSim.h"

#include <benchmark/benchmark.h>
#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

drivesim::DriveSim *g_sim = nullptr;

struct Wire {
    int baud;      // emulated line speed, 0 = as fast as the pty goes
    char parity;
};

void setWire(const Wire &w)
{
    drivesim::FaultOptions f;
    f.wireBaud = w.baud;
    f.wireParity = w.parity;
    g_sim->setFaults(f);
}

// Blocks of one transfer: first register and count of each request.
struct Transfer {
    int first, count, blocks;
};
constexpr Transfer kBlock{10000, 40, 1};        // one capture block
constexpr Transfer kCapture{10000, 40, 410};    // one channel of 8192 samples
constexpr Transfer kParameters{0, 20, 8};       // 160 parameters

void rawLibmodbus(benchmark::State &state, Transfer t, Wire w)
{
    setWire(w);
    modbus_t *mb = modbus_new_rtu(g_sim->portPath().c_str(), w.baud ? w.baud : 115200,
                                  w.parity, 8, 1);
    if (!mb || modbus_connect(mb) != 0) {
        state.SkipWithError("cannot open the simulated drive's pty");
        modbus_free(mb);
        return;
    }
    modbus_set_slave(mb, 1);
    modbus_set_response_timeout(mb, 2, 0);
    uint16_t regs[125];
    for (auto _ : state)
        for (int b = 0; b < t.blocks; ++b)
            if (modbus_read_registers(mb, t.first + b * t.count, t.count, regs) != t.count)
                state.SkipWithError("read failed");
    modbus_close(mb);
    modbus_free(mb);
}

void linkport(benchmark::State &state, Transfer t, Wire w)
{
    setWire(w);
    CLinkport link;
    const std::string baud = std::to_string(w.baud ? w.baud : 115200);
    const char parity[] = {w.parity, 0};
    link.ConfigCom(g_sim->portPath().c_str(), baud.c_str(), "8", parity, "1");
    if (!link.OpenCom()) {
        state.SkipWithError(("cannot open: " + link.LastOpenError()).c_str());
        return;
    }
    link.SetReceiveTimeOut(2000);
    try {
        for (auto _ : state)
            for (int b = 0; b < t.blocks; ++b) {
                const auto frame = link.BatchRead(1, uint16_t(t.first + b * t.count),
                                                  uint16_t(t.count));
                benchmark::DoNotOptimize(frame.data());
            }
    } catch (const CLinkError &e) {
        state.SkipWithError(e.what());
    }
}

// Figure (a): CLinkport and plain libmodbus take turns, a round of calls each,
// so that a busy machine slows both alike; the median of the per-round ratios
// is the figure. Times are per call.
struct Paired {
    double linkMs = 0, rawMs = 0, ratio = 0;
    bool ok = false;
};

Paired pairedBlockRead(int rounds, int calls)
{
    using Clock = std::chrono::steady_clock;
    setWire({0, 'N'});
    const std::string port = g_sim->portPath();
    std::vector<double> linkMs, rawMs, ratios;
    uint16_t regs[125];
    for (int round = 0; round < rounds; ++round) {
        double ms[2] = {0, 0}; // libmodbus, CLinkport
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (turn + round) % 2; // who goes first alternates
            if (which == 0) {
                modbus_t *mb = modbus_new_rtu(port.c_str(), 115200, 'N', 8, 1);
                if (!mb || modbus_connect(mb) != 0)
                    return {};
                modbus_set_slave(mb, 1);
                modbus_set_response_timeout(mb, 2, 0);
                const auto t0 = Clock::now();
                for (int i = 0; i < calls; ++i)
                    if (modbus_read_registers(mb, kBlock.first, kBlock.count, regs) != kBlock.count)
                        return {};
                ms[0] = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                modbus_close(mb);
                modbus_free(mb);
            } else {
                CLinkport link;
                link.ConfigCom(port.c_str(), "115200", "8", "NONe", "1");
                if (!link.OpenCom())
                    return {};
                link.SetReceiveTimeOut(2000);
                const auto t0 = Clock::now();
                try {
                    for (int i = 0; i < calls; ++i) {
                        const auto frame = link.BatchRead(1, uint16_t(kBlock.first),
                                                          uint16_t(kBlock.count));
                        benchmark::DoNotOptimize(frame.data());
                    }
                } catch (const CLinkError &) {
                    return {};
                }
                ms[1] = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            }
        }
        rawMs.push_back(ms[0] / calls);
        linkMs.push_back(ms[1] / calls);
        ratios.push_back(ms[1] / ms[0]);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(linkMs), median(rawMs), median(ratios), true};
}

// Keeps every case's time per iteration for the ratios at the end.
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
    bool failed = false;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The median of repeated runs where there is one, else the run itself.
        for (const Run &r : runs) {
            if (r.error_occurred) {
                failed = true;
                continue;
            }
            const std::string &name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && !medians.count(name))
                times[name] = r.GetAdjustedRealTime();
        }
        for (const auto &[name, t] : medians)
            times[name] = t;
        ConsoleReporter::ReportRuns(runs);
    }
};

// Figure (c); false when a run could not be made.
bool printPortWait(drivesim::DriveSim &sim)
{
    constexpr int kSeconds = 6;
    std::printf("  (c) longest call of a caller reading one register every 50 ms beside a worker "
                "looping\n      40-register BatchReads, 115200 baud 8O1, time-out %d ms, %d s "
                "each,\n      / one such BatchRead alone (with lost replies: / time-out + one "
                "BatchRead):\n",
                portwait::kTimeoutMs, kSeconds);
    bool ok = true;
    for (const double lost : {0.0, 0.05}) {
        for (const bool outerMutex : {false, true}) {
            const portwait::Result r = portwait::measure(sim, lost, kSeconds, outerMutex);
            if (!r.ok) {
                std::printf("      not measured\n");
                ok = false;
                continue;
            }
            // With lost replies the exchange under way may be one that waits
            // out its time-out: the unit is then the time-out plus an exchange.
            const double unitMs = r.exchangeMs + (lost > 0 ? portwait::kTimeoutMs : 0);
            const double ratio = r.longestMs / unitMs;
            std::printf("      %-19s %-29s %7.1f ms / %5.1f ms = %6.2f",
                        lost > 0 ? "5 % lost replies," : "clean line,",
                        outerMutex ? "reference: plain std::mutex:" : "link's own lock:",
                        r.longestMs, unitMs, ratio);
            if (!outerMutex)
                std::printf("   (target <= 3: %s)", ratio <= 3 ? "met" : "MISSED");
            std::printf("\n      %19s median %.1f ms, %d calls (%d failed), %d worker reads\n", "",
                        r.medianMs, r.calls, r.failedCalls, r.workerReads);
        }
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    drivesim::DriveSim sim;
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "bench_linkport: %s\n", error.c_str());
        return 1;
    }
    g_sim = &sim;
    if (argc > 1 && std::strcmp(argv[1], "--port_wait_only") == 0) {
        std::printf("Figures:\n");
        return printPortWait(sim) ? 0 : 1;
    }

    struct Case {
        const char *name;
        Transfer transfer;
        Wire wire;
        // 1: median of 3 runs of one iteration; 5: one run of 5 iterations.
        int iterations;
    };
    const Case cases[] = {
        // Figure (a) is measured apart, below: these runs take too long each
        // to take turns.
        {"parameters/9600-8O1", kParameters, {9600, 'O'}, 5},
        // One run would do for figure (b); the median of three takes out a
        // disturbed one.
        {"capture/115200-8O1", kCapture, {115200, 'O'}, 1},
    };
    for (const Case &c : cases) {
        for (int which = 0; which < 2; ++which) {
            const std::string name = std::string(which ? "linkport/" : "libmodbus/") + c.name;
            auto *b = benchmark::RegisterBenchmark(name.c_str(), [c, which](benchmark::State &s) {
                which ? linkport(s, c.transfer, c.wire) : rawLibmodbus(s, c.transfer, c.wire);
            });
            b->Unit(benchmark::kMillisecond)->UseRealTime();
            b->Iterations(c.iterations);
            if (c.iterations == 1)
                b->Repetitions(3)->ReportAggregatesOnly(true);
        }
    }
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    const Paired paired = pairedBlockRead(41, 300);

    // What the frames alone take on a real line: request 8 bytes, reply
    // 2 x count + 5, 11 bits a character with parity (10 without), and after
    // each frame the silent interval of 3.5 characters, 1.75 ms above 19200
    // baud.
    auto lineMs = [](const Case &c) {
        if (!c.wire.baud)
            return 0.0;
        const double charMs = (10.0 + (c.wire.parity == 'N' ? 0 : 1)) * 1000.0 / c.wire.baud;
        const double gapMs = c.wire.baud > 19200 ? 1.75 : 3.5 * charMs;
        const double exchangeMs = (8 + 2 * c.transfer.count + 5) * charMs + 2 * gapMs;
        return c.transfer.blocks * exchangeMs;
    };
    auto timeOf = [&](const std::string &name) {
        const auto t = collector.times.find(name);
        return t == collector.times.end() ? 0.0 : t->second;
    };
    auto verdict = [](double ratio, double target) {
        return ratio <= target ? "met" : "MISSED";
    };

    std::printf("\nOther figures, CLinkport time / libmodbus time (same drive, same run):\n");
    for (const Case &c : cases) {
        const double a = timeOf(std::string("linkport/") + c.name);
        const double r = timeOf(std::string("libmodbus/") + c.name);
        if (a <= 0 || r <= 0)
            continue;
        std::printf("  %-22s %.3f  (%.3f ms vs %.3f ms", c.name, a / r, a, r);
        if (const double line = lineMs(c))
            std::printf("; line time %.1f ms", line);
        std::printf(")\n");
    }

    std::printf("\nFigures:\n");
    if (paired.ok) {
        std::printf("  (a) one BatchRead of 40 registers, bare pty, / libmodbus "
                    "modbus_read_registers of the same block\n"
                    "      (41 rounds of 300 calls each, taking turns; median):\n"
                    "      %.4f ms / %.4f ms = %.3f   (target <= 1.10: %s)\n",
                    paired.linkMs, paired.rawMs, paired.ratio, verdict(paired.ratio, 1.10));
    } else {
        std::printf("  (a) not measured\n");
    }
    const Case &capture = cases[1];
    const double linkCapture = timeOf(std::string("linkport/") + capture.name);
    if (linkCapture > 0) {
        const double line = lineMs(capture);
        const double ratio = linkCapture / line;
        std::printf("  (b) 410 consecutive BatchReads of 40 registers, wire-speed emulation "
                    "115200 baud 8O1, / line time of their frames:\n"
                    "      %.1f ms / %.1f ms = %.3f   (target <= 1.05: %s)\n",
                    linkCapture, line, ratio, verdict(ratio, 1.05));
    } else {
        std::printf("  (b) not measured\n");
    }
    const bool portWaitOk = printPortWait(sim);
    // A filter that leaves figure (b) out is no failure; a case that failed is.
    if (!paired.ok || collector.failed || !portWaitOk)
        return 1;
    return 0;
}
