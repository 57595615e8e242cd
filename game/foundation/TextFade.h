#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Text3D;
}

// Floating text in the world (a reward or a hit shown over a car) that fades out, optionally
// rising, and optionally removes itself when gone.
class TextFade : public engine::Component {
  public:
    float moveUpSpeed = 2.0f;

    void Awake() override;

    engine::Text3D* TextField() const { return _textField; }
    void UpdateText(const std::string& value, engine::Color newColor);
    void StartFade(bool moveUp, bool destroy, float delayToHide);
    engine::Routine FadeText(bool moveUp, bool destroy, float delayToHide);

  private:
    engine::Text3D* _textField = nullptr;
    engine::RoutineId fadeCor;
};

// A scene prop that drifts: moves its object by movementVector per second, in world space.
class Movement : public engine::Component {
  public:
    engine::Vector3 movementVector{0.0f};

    void Update() override;
};
