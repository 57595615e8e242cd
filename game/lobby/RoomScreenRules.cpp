/*
 * Works out what the room screen shows and permits from plain values, without touching the screen.
 * StepToOwned repeats WrapStep until it meets an owned entry. A player's properties go through
 * ReadyValueOf into RowStateOf, which picks the row's look and lowers a flag shared by the rows;
 * AllReady sends a whole list of players down the same path, so both answers follow one rule.
 */
#include "game/lobby/RoomScreenRules.h"

#include <algorithm>

#include "game/lobby/RoomVocabulary.h"

namespace RoomScreenRules {

// With 3 entries, 2 and +1 make 3, hence 0; 0 and -1 make -1, hence 2. For a positive count the
// result is a valid index even if the start was not; an empty list gives 0, which must not be used
// as an index.
int WrapStep(int index, int step, int count) {
    if (count <= 0) return 0;
    index += step;
    if (index < 0) return count - 1;
    if (index >= count) return 0;
    return index;
}

bool AnyOwned(const std::vector<bool>& owned) {
    return std::find(owned.begin(), owned.end(), true) != owned.end();
}

std::optional<int> StepToOwned(int index, int step, const std::vector<bool>& owned) {
    if (!AnyOwned(owned)) return std::nullopt;
    const int count = static_cast<int>(owned.size());
    // An owned entry lies within one round, wherever the walk starts.
    for (int tries = 0; tries <= count; ++tries) {
        // Stepping comes before testing, so the start is tried last: with only entry 0 of 3 owned,
        // +1 from 0 visits 1, 2, then 0 and returns 0.
        index = WrapStep(index, step, count);
        if (owned[static_cast<size_t>(index)]) return index;
    }
    return std::nullopt;
}

std::optional<int32_t> ReadyValueOf(const engine::net::Table& properties) {
    auto it = properties.find(RoomVocabulary::kPlayerReady);
    if (it == properties.end()) return std::nullopt;
    if (const int32_t* value = it->second.Get<int32_t>()) return *value;
    return std::nullopt;
}

// allReady is only ever lowered here, so the caller sets it to true once and passes the same
// variable for each row. A missing ready value leaves it untouched.
RowState RowStateOf(std::optional<int32_t> ready, bool rowIsMaster, bool localIsMaster,
                    bool& allReady) {
    RowState state;
    if (ready) {
        if (*ready == RoomVocabulary::kReady) state.look = RowLook::Ready;
        if (*ready == RoomVocabulary::kWaiting) {
            state.look = RowLook::Waiting;
            allReady = allReady && rowIsMaster;
        }
        if (rowIsMaster) {
            state.look = RowLook::Ready;
            state.hideKick = true;
        }
        // Stands after the master check so that a racing master reads as racing, not ready.
        if (*ready == RoomVocabulary::kRacing) {
            state.look = RowLook::Racing;
            allReady = false;
        }
    }
    if (!localIsMaster) state.hideKick = true;
    return state;
}

bool AllReady(const std::vector<engine::net::NetPlayer>& players) {
    bool allReady = true;
    for (const engine::net::NetPlayer& player : players) {
        // Only the flag is wanted, so the returned state is dropped; the true passed for
        // localIsMaster affects nothing but the kick mark. An empty list counts as ready.
        RowStateOf(ReadyValueOf(player.properties), player.isMaster, true, allReady);
    }
    return allReady;
}

std::string LookText(RowLook look) {
    switch (look) {
        case RowLook::Ready:
            return "READY";
        case RowLook::Waiting:
            return "WAIT";
        case RowLook::Racing:
            return "RACE";
        case RowLook::Template:
            break;
    }
    return "";
}

engine::Color LookColor(RowLook look) {
    switch (look) {
        case RowLook::Ready:
            return {0.0f, 1.0f, 0.0f, 1.0f};
        case RowLook::Waiting:
            return {1.0f, 0.0f, 0.0f, 1.0f};
        case RowLook::Racing:
            return {1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
        case RowLook::Template:
            break;
    }
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

engine::Color ReadyButtonColor(bool isReady) {
    return isReady ? engine::Color{0.0f, 1.0f, 0.0f, 1.0f} : engine::Color{1.0f, 0.0f, 0.0f, 1.0f};
}

}  // namespace RoomScreenRules
