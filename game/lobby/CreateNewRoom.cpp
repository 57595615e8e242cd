#include "game/lobby/CreateNewRoom.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Client.h"
#include "engine/ui/Text.h"
#include "game/lobby/LobbyNotice.h"
#include "game/lobby/LobbyRules.h"
#include "game/lobby/LobbyService.h"
#include "game/lobby/RoomVocabulary.h"

void CreateNewRoom::OnClick_CreateRoom() {
    // The name goes as typed: no trimming, no default (the service names an unnamed room).
    const std::string name = _roomName ? _roomName->text : std::string();
    const engine::net::RoomOptions options = RoomVocabulary::NewRoomOptions();
    if (auto refusal = LobbyRules::RoomNameRefusal(name)) {
        // Refused here, the typed name stays in the field to be shortened.
        if (refusalNotice) refusalNotice->Show(*refusal);
        engine::Log::Info("Create room failed");
        return;
    }
    engine::net::Client* client = LobbyService::Client(engine());
    if (client && client->CreateRoom(name, options)) {
        engine::Log::Info("Create room successfully");
    } else {
        engine::Log::Info("Create room failed");
        // A second press while the first is on its way needs no words; no connection does.
        if (refusalNotice && !(client && client->IsConnected())) {
            refusalNotice->Show("Not connected to the server yet");
        }
    }
}
