#pragma once

// The fuzz corpus's seed messages: the shapes the game really sends, and one of every type at
// its edges. MakeCorpus.cpp writes them to tests/fuzz/corpus/; ProtocolTest checks that the
// checked-in files still are their encodings.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/protocol/Codec.h"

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

inline std::vector<std::pair<std::string, Message>> FuzzSeeds() {
    std::vector<std::pair<std::string, Message>> seeds;
    seeds.emplace_back("empty", Message{});
    seeds.emplace_back("car_state", CarStateSeed());
    seeds.emplace_back("room_properties",
                       Message{.type = 20, .fields = {Table{{"l", "N/A"}, {"s", false}}}});
    seeds.emplace_back("player_ready",
                       Message{.type = 21, .fields = {int32_t{7}, Table{{"PLAYER_READY", 1}}}});
    seeds.emplace_back(
        "chat_call",
        Message{.type = 30,
                .fields = {int32_t{3}, "ChatMessage", List{"Åsa: hej \u2713 \U0001F697"}}});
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
