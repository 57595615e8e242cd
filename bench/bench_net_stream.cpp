// The car state stream on the wire, measured on a recorded race: five cars on the first lap
// track for three minutes from the start signal, every car's 68 values recorded 20 times a
// second (bench/support/RaceStreamRecording.h). Reports the bytes per car update (the whole
// stream message: header, frame, and the schema when it rides along), mean and worst, next to
// the tagged form every value took before; and the time and heap allocations to encode and to
// decode one update. Goals: mean_B at most 64 and worst_B at most 120; encoding and decoding
// each under 1 µs.
//   build/bench/bench_net_stream
// RUSTWING_STREAM_SECONDS sets the seconds recorded (180 by default).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "bench/support/CountingAllocator.h"
#include "bench/support/RaceStreamRecording.h"
#include "engine/net/Messages.h"
#include "engine/net/protocol/StreamCodec.h"

namespace {

using namespace engine::net;

constexpr int kRate = 20;
constexpr int32_t kFirstCar = 1001;  // player 1's first object; the next player's is 2001 ...

const benchsupport::RaceStreamRecording& Recording() {
    static const benchsupport::RaceStreamRecording recording = [] {
        const char* text = std::getenv("RUSTWING_STREAM_SECONDS");
        const double seconds = text && *text ? std::atof(text) : 180.0;
        return benchsupport::RecordRace(0, seconds, 7, kRate);
    }();
    return recording;
}

StreamEncoder::Options ClientOptions() {
    StreamEncoder::Options options;
    options.keyframeEvery = kRate / 2;  // as the client sets them at the default send rate
    options.schemaEvery = 2 * kRate;
    return options;
}

int32_t CarId(size_t car) {
    return kFirstCar + static_cast<int32_t>(car) * 1000;
}

// Every message of the recorded race in the new form and in the tagged one, and whether each
// update reads back as sent.
void BM_RaceStreamBytes(benchmark::State& state) {
    const auto& recording = Recording();
    if (recording.cars.size() != 5 || recording.Updates() == 0) {
        state.SkipWithError("the race did not record five cars");
        return;
    }
    for (const auto& car : recording.cars) {
        for (const List& update : car) {
            if (update.size() != 68) {
                state.SkipWithError("an update of other than 68 values was recorded");
                return;
            }
        }
    }
    size_t messages = 0, keyframes = 0, unread = 0, mismatches = 0;
    double total = 0, tagged = 0, keyframeBytes = 0;
    size_t worst = 0, worstKeyframe = 0, worstDelta = 0;
    for (auto _ : state) {
        for (size_t car = 0; car < recording.cars.size(); ++car) {
            StreamEncoder encoder(ClientOptions());
            StreamDecoder decoder;
            std::vector<uint8_t> frame, message;
            int32_t sequence = 0;
            for (const List& update : recording.cars[car]) {
                ++sequence;
                frame.clear();
                encoder.Encode(update, static_cast<uint32_t>(sequence), frame);
                message.clear();
                EncodeStreamMessage(static_cast<uint16_t>(MessageType::StreamState), CarId(car),
                                    sequence, frame, message);
                ++messages;
                total += static_cast<double>(message.size());
                worst = std::max(worst, message.size());
                if (encoder.LastWasKeyframe()) {
                    ++keyframes;
                    keyframeBytes += static_cast<double>(message.size());
                    worstKeyframe = std::max(worstKeyframe, message.size());
                } else {
                    worstDelta = std::max(worstDelta, message.size());
                }
                tagged += static_cast<double>(
                    EncodeMessage(Message{14, {Value(CarId(car)), Value(sequence), Value(update)}})
                        .size());
                const auto header = DecodeStreamHeader(message);
                // The first update's keyframe waits for the schema, which comes with the next.
                if (decoder.Read(header.frame, static_cast<uint32_t>(header.sequence)) !=
                    StreamDecoder::Outcome::Updated) {
                    ++unread;
                    continue;
                }
                const List& read = decoder.Values();
                bool same = read.size() == update.size();
                for (size_t i = 0; same && i < update.size(); ++i) {
                    same = read[i] == StreamCanonical(update[i]);
                }
                if (!same) ++mismatches;
            }
        }
    }
    const double deltas = static_cast<double>(messages - keyframes);
    state.counters["updates"] = static_cast<double>(messages);
    state.counters["mean_B"] = total / static_cast<double>(messages);
    state.counters["worst_B"] = static_cast<double>(worst);
    state.counters["keyframe_mean_B"] = keyframes ? keyframeBytes / keyframes : 0.0;
    state.counters["keyframe_worst_B"] = static_cast<double>(worstKeyframe);
    state.counters["delta_mean_B"] = deltas > 0 ? (total - keyframeBytes) / deltas : 0.0;
    state.counters["delta_worst_B"] = static_cast<double>(worstDelta);
    state.counters["keyframes"] = static_cast<double>(keyframes);
    state.counters["tagged_mean_B"] = tagged / static_cast<double>(messages);
    state.counters["unread"] = static_cast<double>(unread);
    state.counters["mismatches"] = static_cast<double>(mismatches);
    state.counters["raced_s"] = recording.racedSeconds;
}
BENCHMARK(BM_RaceStreamBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// The recorded updates take far more memory than any cache, while a client encodes the values
// its observer has just written: the timed runs go through the race a second at a time and
// stay on each second for a few rounds, so the values are as near at hand as they would be.
constexpr size_t kWindow = kRate;
constexpr size_t kRounds = 8;

struct Walk {
    size_t cars, length, index = 0;
    size_t Car() const { return index % cars; }
    // The update of this step: second after second, each gone through kRounds times.
    size_t Update() const {
        const size_t step = index / cars;
        const size_t window = step / (kWindow * kRounds);
        return (window * kWindow + step % kWindow) % length;
    }
};

// One car update encoded (the five cars in turn), as the owner's client does at every send.
void BM_EncodeRaceUpdate(benchmark::State& state) {
    const auto& cars = Recording().cars;
    if (cars.empty() || cars[0].empty()) {
        state.SkipWithError("nothing recorded");
        return;
    }
    std::vector<StreamEncoder> encoders(cars.size(), StreamEncoder(ClientOptions()));
    std::vector<uint8_t> frame;
    frame.reserve(1024);
    std::vector<uint32_t> sequences(cars.size(), 0);
    Walk walk{cars.size(), cars[0].size()};
    size_t bytes = 0;
    const long long before = benchsupport::HeapAllocations();
    for (auto _ : state) {
        const size_t car = walk.Car();
        const List& update = cars[car][std::min(walk.Update(), cars[car].size() - 1)];
        frame.clear();
        encoders[car].Encode(update, ++sequences[car], frame);
        bytes += frame.size();
        benchmark::DoNotOptimize(frame.data());
        ++walk.index;
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(benchsupport::HeapAllocations() - before),
                           benchmark::Counter::kAvgIterations);
    state.counters["frame_B"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EncodeRaceUpdate);

// One car update decoded, as every copy's client does for each update that arrives.
void BM_DecodeRaceUpdate(benchmark::State& state) {
    const auto& cars = Recording().cars;
    if (cars.empty() || cars[0].empty()) {
        state.SkipWithError("nothing recorded");
        return;
    }
    std::vector<std::vector<std::vector<uint8_t>>> frames(cars.size());
    for (size_t car = 0; car < cars.size(); ++car) {
        StreamEncoder encoder(ClientOptions());
        uint32_t sequence = 0;
        for (const List& update : cars[car]) {
            frames[car].emplace_back();
            encoder.Encode(update, ++sequence, frames[car].back());
        }
    }
    std::vector<StreamDecoder> decoders(cars.size());
    size_t index = 0, updated = 0;
    const size_t length = frames[0].size();
    const long long before = benchsupport::HeapAllocations();
    for (auto _ : state) {
        const size_t car = index % cars.size();
        const size_t update = (index / cars.size()) % length;
        if (update == 0 && car == 0 && index > 0) {
            // Round again: the same sequences would be stale to these decoders.
            state.PauseTiming();
            decoders.assign(cars.size(), StreamDecoder());
            state.ResumeTiming();
        }
        const auto& frame = frames[car][std::min(update, frames[car].size() - 1)];
        if (decoders[car].Read(frame, static_cast<uint32_t>(update + 1)) ==
            StreamDecoder::Outcome::Updated) {
            ++updated;
        }
        benchmark::DoNotOptimize(decoders[car].Values().data());
        ++index;
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(benchsupport::HeapAllocations() - before),
                           benchmark::Counter::kAvgIterations);
    state.counters["updated"] =
        benchmark::Counter(static_cast<double>(updated), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DecodeRaceUpdate);

}  // namespace

BENCHMARK_MAIN();
