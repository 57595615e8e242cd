#pragma once

#include <string>

#include "engine/core/Component.h"

// The lobby's two actions: join a room by name (a room row's connect button), and go back to
// the garage, keeping the connection.
class LobbyFunction : public engine::Component {
  public:
    // Asks to join the room; logs whether the request could be sent.
    void OnClickRoom(const std::string& roomName);
    // The garage opens on its main menu.
    void OnBackClick();
};
