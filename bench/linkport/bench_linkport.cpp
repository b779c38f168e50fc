// Link throughput against the simulated drive over a pty. Each CLinkport case
// has a reference case that does the same exchanges with plain libmodbus on
// the same drive in the same run; the ratio of the two is what to watch.
//
//   build/bin/bench_linkport            (Google Benchmark flags work too)
#include "CLinkport.h"
#include "DriveSim.h"

#include <benchmark/benchmark.h>
#include <modbus.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <string>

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
    modbus_connect(mb);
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
    link.OpenCom();
    link.SetReceiveTimeOut(2000);
    for (auto _ : state)
        for (int b = 0; b < t.blocks; ++b) {
            const auto frame = link.BatchRead(1, uint16_t(t.first + b * t.count),
                                              uint16_t(t.count));
            benchmark::DoNotOptimize(frame.data());
        }
}

// Keeps every case's time per iteration for the ratios at the end.
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The median of repeated runs where there is one, else the run itself.
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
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

    struct Case {
        const char *name;
        Transfer transfer;
        Wire wire;
        int iterations; // 0: let the library decide, median of 5 runs
    };
    const Case cases[] = {
        {"block40/pty", kBlock, {0, 'N'}, 0},
        {"parameters/9600-8O1", kParameters, {9600, 'O'}, 5},
        {"capture/115200-8O1", kCapture, {115200, 'O'}, 2},
    };
    for (const Case &c : cases) {
        for (int which = 0; which < 2; ++which) {
            const std::string name = std::string(which ? "linkport/" : "libmodbus/") + c.name;
            auto *b = benchmark::RegisterBenchmark(name.c_str(), [c, which](benchmark::State &s) {
                which ? linkport(s, c.transfer, c.wire) : rawLibmodbus(s, c.transfer, c.wire);
            });
            b->Unit(benchmark::kMillisecond)->UseRealTime();
            if (c.iterations)
                b->Iterations(c.iterations);
            else
                b->Repetitions(5)->ReportAggregatesOnly(true);
        }
    }
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // What the frames alone take on a real line: request 8 bytes, reply
    // 2 x count + 5, and two 3.5-character gaps per exchange.
    auto lineMs = [](const Case &c) {
        if (!c.wire.baud)
            return 0.0;
        const double bits = 10.0 + (c.wire.parity == 'N' ? 0 : 1);
        const double chars = 8 + 2 * c.transfer.count + 5 + 7;
        return c.transfer.blocks * chars * bits * 1000.0 / c.wire.baud;
    };
    std::printf("\nCLinkport time / libmodbus time (same drive, same run):\n");
    for (const Case &c : cases) {
        const auto a = collector.times.find(std::string("linkport/") + c.name);
        const auto r = collector.times.find(std::string("libmodbus/") + c.name);
        if (a == collector.times.end() || r == collector.times.end() || r->second <= 0)
            continue;
        std::printf("  %-22s %.3f  (%.3f ms vs %.3f ms", c.name, a->second / r->second,
                    a->second, r->second);
        if (const double line = lineMs(c))
            std::printf("; line time %.1f ms", line);
        std::printf(")\n");
    }
    return 0;
}
