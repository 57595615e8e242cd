#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/net/Client.h"

// The room screen's rules, apart from the screen: stepping through maps and cars, and how a
// player's row reads from its "PLAYER_READY".
namespace RoomScreenRules {

// index + step for a step of -1 or +1 through count entries: below 0 it becomes the last,
// at count it becomes 0.
int WrapStep(int index, int step, int count);

// Steps as WrapStep, on past every entry that is not owned. Nothing when no entry is owned
// (the search would never end).
std::optional<int> StepToOwned(int index, int step, const std::vector<bool>& owned);

// Whether any entry is owned.
bool AnyOwned(const std::vector<bool>& owned);

// A row's mark: the row template's own look while the player's "PLAYER_READY" has not arrived.
enum class RowLook { Template, Ready, Waiting, Racing };

// "PLAYER_READY" as an int; absent, or of another type, it is nothing.
std::optional<int32_t> ReadyValueOf(const engine::net::Table& properties);

struct RowState {
    RowLook look = RowLook::Template;
    bool hideKick = false;
};

// One row of the refresh: 1 reads ready, 0 waiting (and holds the race back unless the row is
// the master's), the master's row reads ready, 2 racing (and holds the race back); the checks
// run in that order, so a later one wins. Only the master sees kick buttons, and never on a
// master's row.
RowState RowStateOf(std::optional<int32_t> ready, bool rowIsMaster, bool localIsMaster,
                    bool& allReady);

// Whether the master may start: no player waiting but the master, nobody racing.
bool AllReady(const std::vector<engine::net::NetPlayer>& players);

// "READY", "WAIT", "RACE"; the template look has no words of its own.
std::string LookText(RowLook look);
// Green, red, yellow.
engine::Color LookColor(RowLook look);
// The ready button: green while ready, red while not.
engine::Color ReadyButtonColor(bool isReady);

}  // namespace RoomScreenRules
