#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Engine;
class GameObject;
class Transform;
class Text;
class ScrollRect;
struct UiRect;
}  // namespace engine
class CreateNewRoom;
class LobbyFunction;
class LobbyGameNetwork;
class PanelMover;
class PlayerChat;
class PlayerListDisplay;
class RoomListDisplay;

// Shows its text only while the list it watches has no rows: the player sees that the list is
// empty rather than wondering whether it is still coming.
class EmptyListHint : public engine::Component {
  public:
    engine::Ref<engine::GameObject> list;
    void LateUpdate() override;
};

// While the car stage is out, the screen's backdrop gives way to it and a drag turns the
// camera round the car; otherwise the backdrop is drawn and the camera stays put.
class StageView : public engine::Component {
  public:
    engine::GameObject* stage = nullptr;
    engine::Component* backdrop = nullptr;  // the backdrop's picture
    engine::Component* orbit = nullptr;     // the camera's drag
    void LateUpdate() override;
};

// The lobby scene "multiplayer", built in code: the room list face with the creation form, the
// room face with the players, map, car and chat, the kick question, and the car stage. Objects
// are named after the controller fields that hold them, buttons after the handler they call.
namespace LobbyParts {

// Names of the row templates.
inline constexpr const char* kRoomRow = "RoomRow";
inline constexpr const char* kPlayerRow = "PlayerRow";
inline constexpr const char* kMessageRow = "MessageRow";
// Registers the room, player and message row templates.
void RegisterRowTemplates(engine::Engine& e);

// The controllers every face reaches.
struct Lobby {
    LobbyGameNetwork* network = nullptr;
    LobbyFunction* functions = nullptr;
    PanelMover* panels = nullptr;
};

// The room list with its header and footer (`rooms`) and the creation form (`createButton`).
void BuildRoomListFace(engine::Engine& e, engine::Transform* canvas, const Lobby& lobby);
// The room screen (`createdRoom`), the kick question (`kickMenu`) and the car stage's panel
// (`selectCarMenu`).
PlayerListDisplay* BuildRoomFace(engine::Engine& e, engine::Transform* canvas, const Lobby& lobby);
// The stage the chosen car stands on (`garage`, hidden), its `spawnPoint` and the camera; the
// backdrop gives way while the stage is out.
void BuildCarStage(engine::Engine& e, PlayerListDisplay& screen, engine::Component& backdrop);

// Puts an icon at the button's left and its label in the room that is left.
void AddButtonIcon(engine::Engine& e, engine::GameObject& button, const std::string& sprite);

// A scrolling window under parent with its content object `contentName` in it; the content
// stacks its children from the top. Returns the content.
engine::GameObject* ScrollingList(engine::Engine& e, engine::Transform* parent,
                                  const std::string& windowName, const engine::UiRect& rect,
                                  const std::string& contentName, float spacing,
                                  engine::ScrollRect** scroll = nullptr);

}  // namespace LobbyParts
