#pragma once

#include <cstdint>
#include <string>

#include "engine/net/Client.h"
#include "game/online/OnlineSession.h"

// Everything the game puts on the room service, in one place: two builds meet only when they
// agree on all of it, spelling and types included.
namespace RoomVocabulary {

// Peers meet only with this exact version.
inline constexpr const char* kGameVersion = OnlineSession::kGameVersion;

// Room properties. "l" (text) is the map's name, "s" (bool) whether the room has raced, "li"
// (int) the map's catalogue index. Only "l" and "s" are shown in the lobby's list.
inline constexpr const char* kMapName = "l";
inline constexpr const char* kRaceStarted = "s";
inline constexpr const char* kMapIndex = "li";
// The map name a new room carries until its creator's room screen writes the real one.
inline constexpr const char* kNoMap = "N/A";

// The one player property, an int: 0 waiting, 1 ready, 2 racing.
inline constexpr const char* kPlayerReady = "PLAYER_READY";
enum ReadyValue : int32_t { kWaiting = 0, kReady = 1, kRacing = 2 };

// Remote calls, each to every player of the room, the sender included.
inline constexpr const char* kChatMessage = "ChatMessage";  // (text) one chat line
inline constexpr const char* kStartRace = "StartRace";      // (text) the race scene
inline constexpr const char* kCountdownMultiplayer = "CountdownMultiplayer";  // ()
inline constexpr const char* kRemoveOldRooms = "RemoveOldRooms";              // ()

// The network identities of the scene objects that answer the calls; they stand in every
// lobby under the same identity. Networked objects take theirs from a player's block, above
// these.
inline constexpr int32_t kRoomScreenId = 1;   // PlayerListDisplay: StartRace
inline constexpr int32_t kRoomChatId = 2;     // PlayerChat: ChatMessage
inline constexpr int32_t kRoomBrowserId = 3;  // RoomListDisplay: RemoveOldRooms
inline constexpr int32_t kRaceSceneId = 4;    // mainSceneScript: CountdownMultiplayer

inline constexpr int32_t kMaxPlayers = 5;

// What the game accepts from its players before anything is sent.
inline constexpr size_t kMaxRoomNameChars = 32;
inline constexpr size_t kMaxChatMessageChars = 200;
// The chat keeps this many of the newest lines on screen.
inline constexpr size_t kMaxChatRows = 100;

// The options of every room the game creates: 5 players, listed and open, a leaving player's
// networked objects removed, "l" = "N/A" and "s" = false to start with, both shown in the list.
engine::net::RoomOptions NewRoomOptions();

// The networked twin of a car template is its name with this suffix:
// "car" + N + "prefab" + "Skylink".
inline constexpr const char* kNetworkedTemplateSuffix = "Skylink";
std::string NetworkedCarTemplate(int carNumber);

}  // namespace RoomVocabulary
