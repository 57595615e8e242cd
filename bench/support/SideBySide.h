#pragma once

// The game's figure beside a bare program doing the same job, measured in the same process in
// alternating rounds, so that the machine's load weighs on both alike: only the ratio carries
// from one run to the next.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace benchsupport {

// Median of the samples (0 for none).
inline double Median(std::vector<double> samples) {
    if (samples.empty()) return 0.0;
    const size_t middle = samples.size() / 2;
    std::nth_element(samples.begin(), samples.begin() + static_cast<long>(middle), samples.end());
    return samples[middle];
}

// Per-call times of both, one sample per round.
struct SideBySide {
    std::vector<double> project, reference;  // seconds per call

    double projectMedian() const { return Median(project); }
    double referenceMedian() const { return Median(reference); }
    double ratio() const {
        const double bare = referenceMedian();
        return bare > 0.0 ? projectMedian() / bare : 0.0;
    }

    // Times `calls` calls of job as one round's sample: wall time, or with
    // RUSTWING_BENCH_CPU_TIME set the thread's CPU time, which a machine loaded far beyond its
    // cores disturbs much less (time spent waiting for a core is left out).
    static bool CpuTime() {
        static const bool cpu = std::getenv("RUSTWING_BENCH_CPU_TIME") != nullptr;
        return cpu;
    }
    template <class Job>
    static double Time(int calls, Job&& job) {
        if (CpuTime()) {
            timespec a{}, b{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
            for (int i = 0; i < calls; ++i) job();
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
            return ((b.tv_sec - a.tv_sec) + 1e-9 * (b.tv_nsec - a.tv_nsec)) / std::max(calls, 1);
        }
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) job();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return took.count() / std::max(calls, 1);
    }
    // One round: the project's calls, then the reference's.
    template <class Project, class Reference>
    void Round(int calls, Project&& projectJob, Reference&& referenceJob) {
        project.push_back(Time(calls, projectJob));
        reference.push_back(Time(calls, referenceJob));
    }

    // Writes both medians (in `unit` per call: 1e3 ms, 1e6 µs) and the ratio into the
    // benchmark's counters and as one plain line on stdout.
    void Report(benchmark::State& state, const std::string& what, double unit,
                const char* unitName) const {
        const double game = projectMedian() * unit, bare = referenceMedian() * unit;
        state.counters[std::string("game_") + unitName] = game;
        state.counters[std::string("bare_") + unitName] = bare;
        state.counters["ratio"] = ratio();
        std::printf(
            "%s: game %.3f %s, bare reference %.3f %s, ratio %.2fx (medians of %zu "
            "rounds%s)\n",
            what.c_str(), game, unitName, bare, unitName, ratio(), project.size(),
            CpuTime() ? ", thread CPU time" : "");
        std::fflush(stdout);
    }
};

}  // namespace benchsupport
