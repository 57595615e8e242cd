/*
 * Copies one set of renderer statistics into the benchmark's named counters and onto stdout; it
 * draws nothing itself, so the frame must already have been drawn.
 */
#pragma once

// What the world renderer did in its last frame, as benchmark counters and one plain line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/render/WorldRenderer.h"

namespace benchsupport {

// Counters are assigned, not added, so a second call on the same state replaces the first.
inline void ReportFrameStats(benchmark::State& state, const std::string& what,
                             const engine::WorldRenderer::Stats& stats) {
    state.counters["drawCalls"] = stats.drawCalls;
    state.counters["triangles"] = stats.triangles;
    state.counters["shadowDrawCalls"] = stats.shadowDrawCalls;
    state.counters["shadowTriangles"] = stats.shadowTriangles;
    state.counters["passes"] = stats.passes;
    state.counters["samples"] = stats.samples;
    // Shadow map size, smoothing and post-processing appear only in this line, not among the
    // counters.
    std::printf(
        "%s: %d draw calls, %d triangles; shadow map %d (%d calls, %d triangles); %d passes; "
        "%d samples%s%s\n",
        what.c_str(), stats.drawCalls, stats.triangles, stats.shadowResolution,
        stats.shadowDrawCalls, stats.shadowTriangles, stats.passes, stats.samples,
        stats.smoothed ? ", edges smoothed" : "", stats.postProcessed ? ", post-processed" : "");
    // Piped stdout is usually block-buffered; flushing gets the line out now.
    std::fflush(stdout);
}

}  // namespace benchsupport
