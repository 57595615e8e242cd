#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class Engine;
}

// Holds the local player's network name for the rest of the run: the name given to the service
// as nickname on every connection. Kept across scene loads; the newest holder is the Instance,
// and older ones stay alive unread.
class PlayerGameNetwork : public engine::Component {
  public:
    // The holder created last in this game, or null before the first.
    static PlayerGameNetwork* Instance(const engine::Engine& engine);

    std::string Name;

    // Marks itself to survive scene loads, becomes the Instance and reads the stored
    // "playerName".
    void Awake() override;
    void OnDestroy() override;
};

class LobbyFunction;

// Makes the lobby screen's actions reachable from the room rows built at run time.
class CanvasManager : public engine::Component {
  public:
    // The CanvasManager created last in this game, or null.
    static CanvasManager* Instance(const engine::Engine& engine);

    LobbyFunction* _lobbyFunction = nullptr;
    LobbyFunction* lobbyFunction() const { return _lobbyFunction; }

    void Awake() override;
    void OnDestroy() override;
};
