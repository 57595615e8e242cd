// The multiplayer protocol's cost for the message sent most: one car state update (68 values:
// 31 floats, 19 booleans, 15 integers, two vectors and a quaternion), sent by every networked
// car at the service's send rate. Reports bytes on the wire and heap allocations per message.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "bench/support/CountingAllocator.h"
#include "engine/net/protocol/Codec.h"
#include "tests/fuzz/FuzzSeeds.h"

namespace {

using engine::net::DecodeMessage;
using engine::net::EncodeMessage;
using engine::net::Message;

void ReportPerMessage(benchmark::State& state, size_t bytes, long long allocationsBefore) {
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(benchsupport::HeapAllocations() - allocationsBefore),
                           benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// Encoding into a reused buffer, as the client does for each update it sends.
void BM_EncodeCarState(benchmark::State& state) {
    const Message update = engine::net::fuzz::CarStateSeed();
    std::vector<uint8_t> out;
    EncodeMessage(update, out);
    const long long before = benchsupport::HeapAllocations();
    for (auto _ : state) {
        out.clear();
        EncodeMessage(update, out);
        benchmark::DoNotOptimize(out.data());
    }
    ReportPerMessage(state, out.size(), before);
}
BENCHMARK(BM_EncodeCarState);

// Decoding into a fresh message each time.
void BM_DecodeCarState(benchmark::State& state) {
    const std::vector<uint8_t> bytes = EncodeMessage(engine::net::fuzz::CarStateSeed());
    const long long before = benchsupport::HeapAllocations();
    for (auto _ : state) {
        Message message = DecodeMessage(bytes);
        benchmark::DoNotOptimize(message.fields.data());
    }
    ReportPerMessage(state, bytes.size(), before);
}
BENCHMARK(BM_DecodeCarState);

// Decoding into a message kept from the last update, as a stream of updates can.
void BM_DecodeCarStateReused(benchmark::State& state) {
    const std::vector<uint8_t> bytes = EncodeMessage(engine::net::fuzz::CarStateSeed());
    Message message;
    DecodeMessage(bytes, message);
    const long long before = benchsupport::HeapAllocations();
    for (auto _ : state) {
        DecodeMessage(bytes, message);
        benchmark::DoNotOptimize(message.fields.data());
    }
    ReportPerMessage(state, bytes.size(), before);
}
BENCHMARK(BM_DecodeCarStateReused);

// A room property update: a one-key table, the shape of every room and player property write.
void BM_RoundTripRoomProperty(benchmark::State& state) {
    const Message write{.type = 20, .fields = {engine::net::Table{{"l", "Desert Ring"}}}};
    std::vector<uint8_t> out;
    Message message;
    EncodeMessage(write, out);
    DecodeMessage(out, message);
    const long long before = benchsupport::HeapAllocations();
    for (auto _ : state) {
        out.clear();
        EncodeMessage(write, out);
        DecodeMessage(out, message);
        benchmark::DoNotOptimize(message.fields.data());
    }
    ReportPerMessage(state, out.size(), before);
}
BENCHMARK(BM_RoundTripRoomProperty);

}  // namespace

BENCHMARK_MAIN();
