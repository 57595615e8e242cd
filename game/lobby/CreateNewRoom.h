#pragma once

#include "engine/core/Component.h"

namespace engine {
class Text;
}
class LobbyNotice;

// The room creation form: opens a room under the typed name. What becomes of the request
// reaches the game through the lobby's joined-room callback (or its refusal).
class CreateNewRoom : public engine::Component {
  public:
    engine::Text* _roomName = nullptr;     // the text of the name input
    LobbyNotice* refusalNotice = nullptr;  // why a name is not sent
    engine::Text* RoomName() const { return _roomName; }

    void OnClick_CreateRoom();
};
