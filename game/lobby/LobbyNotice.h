#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class Text;
}

// A line on the lobby's screens that tells the player why something did not happen (a room
// name taken, a message too long) and clears itself after a few seconds.
class LobbyNotice : public engine::Component {
  public:
    engine::Text* text = nullptr;
    float seconds = 4.0f;

    void Show(const std::string& words);
    void Clear();
    const std::string& shown() const;
    void Update() override;

  private:
    double clearAt_ = 0.0;
};
