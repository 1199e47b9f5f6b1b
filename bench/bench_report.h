#pragma once

// What every benchmark program prints beside its figures: the machine's load
// average when the run starts and ends (a shared machine skews the figures),
// and a helper for the ratio of our figure to the bare one measured in the
// same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench_report {

inline std::string loadAverage()
{
    double one = 0, five = 0, fifteen = 0;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &one, &five, &fifteen) != 3)
            one = five = fifteen = 0;
        std::fclose(f);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

// Call before RunSpecifiedBenchmarks: the load goes into the context header.
inline void addLoadContext() { benchmark::AddCustomContext("load_average_at_start", loadAverage()); }

// Call after RunSpecifiedBenchmarks.
inline void printLoadAtEnd() { std::printf("load_average_at_end: %s\n", loadAverage().c_str()); }

// The whole of a benchmark program's main once its application object
// exists: the figures between the two load readings.
inline int runAll(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    addLoadContext();
    benchmark::RunSpecifiedBenchmarks();
    printLoadAtEnd();
    benchmark::Shutdown();
    return 0;
}

// ours / bare, with the one-minute load as a counter, on the state.
inline void setRatio(benchmark::State &state, double ours, double bare)
{
    state.counters["ratio"] = bare > 0 ? ours / bare : 0.0;
    double one = 0;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1)
            one = 0;
        std::fclose(f);
    }
    state.counters["load1"] = one;
}

// The middle of the figures (the mean of the two middle ones for an even
// count), 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Ours and the bare one, one after the other, the one or the other first in
// turn: neither always meets the warmer caches or the quieter machine.
class Turns {
public:
    explicit Turns(bool oursFirst = true) : _oursFirst(oursFirst) {}

    template <typename Ours, typename Bare>
    void run(Ours &&ours, Bare &&bare)
    {
        if (_oursFirst) {
            ours();
            bare();
        } else {
            bare();
            ours();
        }
        _oursFirst = !_oursFirst;
    }

private:
    bool _oursFirst = true;
};

} // namespace bench_report
