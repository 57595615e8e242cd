#pragma once

// The fuzz corpus's seeds: messages of the shapes the game really sends and one of every type at
// its edges, and streams (a car's, one whose schema changes, one of every type). MakeCorpus.cpp
// writes them to tests/fuzz/corpus/; ProtocolTest checks that the checked-in files still are
// their encodings.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/Messages.h"
#include "engine/net/protocol/Codec.h"
#include "engine/net/protocol/StreamCodec.h"

namespace engine::net::fuzz {

// One update of a car's state stream with four wheels: 68 values.
inline Message CarStateSeed() {
    Message message{.type = 40, .fields = {}};
    List& f = message.fields;
    for (float input : {0.8f, 0.0f, -0.25f, 0.0f, 1.0f, 0.0f, 0.0f}) f.push_back(input);
    f.insert(f.end(), {int32_t{3}, int32_t{1}, false, true, 1.0f, true, true, false, int32_t{0}});
    for (float camber : {-1.5f, -1.5f, 0.5f, 0.5f}) f.push_back(camber);
    f.insert(f.end(), {false, int32_t{2}, 0.5f, true, 2200.0f, 3500.0f, 750.0f, 7600.0f, 0.15f});
    f.insert(f.end(), {true, true, true, 25.0f, 120.0f, 1500.0f, 1200.0f, 500.0f, 260.0f, 87.5f,
                       0.25f, int32_t{6}, 0.3f, 0.8f, 0.25f, false, 0.0f});
    f.insert(f.end(), {true, true, false, true, true, false, true, false});
    f.push_back(engine::Vector3(152.25f, 0.73f, -408.5f));
    f.push_back(engine::Quaternion(0.92f, 0.0f, 0.39f, 0.0f));
    f.push_back(engine::Vector3(21.5f, -0.1f, -9.75f));
    for (int32_t part : {2, 1, 0, 5, 1, 0, 0, 3}) f.push_back(part);
    f.insert(f.end(), {87.5f, int32_t{2}, int32_t{4}});
    return message;
}

// Update k of a car's stream during a race: the seed's values with the inputs, gear, heat,
// position, rotation, velocity, health, place and lap moving on as a race would move them.
// Plain arithmetic only, so the same k gives the same bits everywhere.
inline List CarUpdate(int k) {
    List f = CarStateSeed().fields;
    const float t = static_cast<float>(k);
    f[0] = k % 30 < 20 ? 1.0f : 0.0f;                                         // throttle
    f[1] = k % 30 >= 25 ? 0.6f : 0.0f;                                        // brake
    f[2] = static_cast<float>((k * 37) % 200 - 100) / 213.0f;                 // steering
    f[5] = static_cast<float>((k * 11) % 97) / 97.0f;                         // clutch
    f[7] = int32_t{(k / 40) % 5};                                             // gear
    f[9] = k % 40 < 3;                                                        // changing gear
    f[38] = 40.0f + t * 0.173f;                                               // engine heat
    f[45] = k < 10 ? t / 10.0f : 0.0f;                                        // launched
    f[54] = engine::Vector3(152.25f + 0.9f * t, 0.73f, -408.5f + 0.45f * t);  // position
    const float turn = 0.01f * t;
    const float length = std::sqrt(1.0f + turn * turn);
    f[55] = engine::Quaternion(1.0f / length, 0.0f, turn / length, 0.0f);  // rotation
    f[56] = engine::Vector3(18.0f + 0.05f * t, -0.1f, 9.0f - 0.02f * t);   // velocity
    f[65] = 87.5f - static_cast<float>(k / 50) * 3.25f;                    // health
    f[66] = int32_t{1 + (k / 60) % 5};                                     // race position
    f[67] = int32_t{k / 120};                                              // lap
    return f;
}

// Stream seeds: stream messages, each after its length in one byte, as fuzz_decode reads them.
inline std::vector<uint8_t> StreamChunks(const std::vector<List>& updates, int32_t objectId) {
    StreamEncoder::Options options;
    options.keyframeEvery = 4;
    options.schemaEvery = 8;
    StreamEncoder encoder(options);
    std::vector<uint8_t> chunks, frame, message;
    int32_t sequence = 0;
    for (const List& update : updates) {
        frame.clear();
        encoder.Encode(update, static_cast<uint32_t>(++sequence), frame);
        message.clear();
        EncodeStreamMessage(static_cast<uint16_t>(MessageType::StateUpdate), objectId, sequence,
                            frame, message);
        chunks.push_back(static_cast<uint8_t>(message.size()));
        chunks.insert(chunks.end(), message.begin(), message.end());
    }
    return chunks;
}

inline std::vector<std::pair<std::string, std::vector<uint8_t>>> StreamSeeds() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    std::vector<List> race;
    for (int k = 1; k <= 6; ++k) race.push_back(CarUpdate(k));
    seeds.emplace_back("stream_car", StreamChunks(race, 2001));
    // The list grows by a text and a table: a new schema in the middle.
    std::vector<List> grown = race;
    for (size_t k = 3; k < grown.size(); ++k) {
        grown[k].push_back("Åsa");
        grown[k].push_back(Table{{"lap", int32_t{1}}});
    }
    seeds.emplace_back("stream_schema_change", StreamChunks(grown, 3001));
    // One of every type in the short and the exact forms, then each changed.
    const float nan = std::bit_cast<float>(uint32_t{0x7FC01234});
    std::vector<List> types = {
        List{Value{}, true, int32_t{-5}, 0.25f, nan, "text", engine::Vector3(1.5f, -2.0f, 3.0f),
             engine::Vector3(nan, 0.0f, 1e9f), engine::IdentityRotation(),
             engine::Quaternion(0.0f, 0.0f, 0.0f, 0.0f), List{int32_t{1}, "a"}, Table{}},
        List{Value{}, false, int32_t{70000}, -1.0e-7f, 3.5f, "", engine::Vector3(1.5f, -1.0f, 3.0f),
             engine::Vector3(4.0f, 0.0f, 1e9f), engine::Quaternion(0.0f, 0.6f, 0.0f, -0.8f),
             engine::Quaternion(nan, 1.0f, 0.0f, 0.0f), List{}, Table{{"k", Value{}}}},
    };
    types.push_back(types[0]);
    seeds.emplace_back("stream_every_type", StreamChunks(types, 4001));
    return seeds;
}

inline std::vector<std::pair<std::string, Message>> FuzzSeeds() {
    std::vector<std::pair<std::string, Message>> seeds;
    seeds.emplace_back("empty", Message{});
    seeds.emplace_back("car_state", CarStateSeed());
    seeds.emplace_back("room_properties",
                       Message{.type = 20, .fields = {Table{{"l", "N/A"}, {"s", false}}}});
    seeds.emplace_back("player_ready",
                       Message{.type = 21, .fields = {int32_t{7}, Table{{"PLAYER_READY", 1}}}});
    seeds.emplace_back("chat_call", Message{.type = 30,
                                            .fields = {int32_t{3}, "ChatMessage",
                                                       List{"Åsa: hej \u2713 \U0001F697"}}});
    seeds.emplace_back("start_call",
                       Message{.type = 30, .fields = {int32_t{3}, "StartRace", List{"track3"}}});
    List nested = List{int32_t{1}};
    for (int level = 1; level < Limits{}.maxDepth; ++level) {
        List outer;
        outer.push_back(std::move(nested));
        nested = std::move(outer);
    }
    const float nan = std::bit_cast<float>(uint32_t{0x7FC01234});
    seeds.emplace_back(
        "every_type",
        Message{.type = 0xFFFF,
                .fields = {Value{}, true, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max(), -0.0f, nan,
                           std::numeric_limits<float>::infinity(), "", "text",
                           engine::Vector3(1.0f, -2.0f, 3.5f),
                           engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f), List{}, Table{},
                           Table{{"a", List{1, 2.5f, "b"}}, {"nested", Table{{"x", Value{}}}}},
                           std::move(nested)}});
    return seeds;
}

}  // namespace engine::net::fuzz
