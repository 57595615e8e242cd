#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine
class mainSceneScript;

// The player's hit points on the race screen: a bar that empties as the car takes damage and
// the figure beside it. It follows whichever car is the player's now (a battle-royal respawn
// brings a new one, full again).
class HitPointsDisplay : public engine::Component {
  public:
    static constexpr float kSmokingHitPoints = 30.0f;
    static constexpr engine::Color kHealthyColour{0.25f, 0.83f, 0.42f, 1.0f};
    static constexpr engine::Color kLowColour{0.92f, 0.22f, 0.18f, 1.0f};

    engine::Ref<mainSceneScript> scene;
    engine::Image* fill = nullptr;  // a filled image
    engine::Text* label = nullptr;

    void LateUpdate() override;

  private:
    engine::Ref<engine::GameObject> shown_;
    float full_ = 1.0f;  // the hit points the shown car started with
    int shownHitPoints_ = -1;
};
