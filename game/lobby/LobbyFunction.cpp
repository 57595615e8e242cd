/*
 * Turns the lobby's two clicks into a join request on the shared connection and a return to the
 * garage scene.
 */
#include "game/lobby/LobbyFunction.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Client.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"
#include "game/lobby/LobbyService.h"

void LobbyFunction::OnClickRoom(const std::string& roomName) {
    engine::net::Client* client = LobbyService::Client(engine());
    // True only means the request went out; the lobby's joined-room callback tells of the join.
    if (client && client->JoinRoom(roomName)) {
        engine::Log::Info("Player Joined in the Room");
    } else {
        engine::Log::Info("Failed to join in the room, please fix the error!");
    }
}

void LobbyFunction::OnBackClick() {
    // Stored before the load, so the value is in place when the garage starts.
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::menuIndex, 1);
    engine().scenes().LoadScene(SceneNames::garage);
}
