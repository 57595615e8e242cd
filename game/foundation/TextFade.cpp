/*
 * Fades and lifts a world text frame by frame, and drifts scene props at a steady speed. StartFade
 * keeps the id of the running fade so that a new one replaces it instead of both lowering the same
 * opacity.
 */
#include "game/foundation/TextFade.h"

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/ui/Text3D.h"

namespace {

// Moves current toward target by at most maxDistance.
engine::Vector3 MoveTowards(const engine::Vector3& current, const engine::Vector3& target,
                            float maxDistance) {
    const engine::Vector3 delta = target - current;
    const float distance = glm::length(delta);
    // Returning the target when it is within reach prevents overshoot, and the zero test keeps the
    // division below from a zero length.
    if (distance <= maxDistance || distance == 0.0f) return target;
    return current + delta / distance * maxDistance;
}

}  // namespace

void TextFade::Awake() {
    _textField = GetComponent<engine::Text3D>();
}

void TextFade::UpdateText(const std::string& value, engine::Color newColor) {
    if (!_textField) return;
    _textField->text = value;
    _textField->color = newColor;
}

void TextFade::StartFade(bool moveUp, bool destroy, float delayToHide) {
    if (fadeCor) StopRoutine(fadeCor);
    fadeCor = StartRoutine(FadeText(moveUp, destroy, delayToHide));
}

engine::Routine TextFade::FadeText(bool moveUp, bool destroy, float delayToHide) {
    co_await engine::Seconds{delayToHide};
    // The first step after the delay runs whatever the opacity.
    do {
        const float dt = engine().time().deltaTime;
        // At 0.5 a second, a fully opaque text takes two seconds to vanish. Without a text field
        // the loop ends after a single step.
        if (_textField) _textField->color.a -= 0.5f * dt;
        if (moveUp) {
            engine::Transform& t = transform();
            // The target is set anew each frame, so the rise goes on, but no frame moves more than
            // 0.1: at speed 2, a frame of 0.1 s would otherwise move 0.2.
            const engine::Vector3 above = t.position() + engine::Vector3(0.0f, 0.1f, 0.0f);
            t.SetPosition(MoveTowards(t.position(), above, moveUpSpeed * dt));
        }
        co_await engine::NextFrame{};
    } while (_textField && _textField->color.a > 0.0f);

    StopRoutine(fadeCor);
    if (destroy) {
        // From here TextField() returns null and UpdateText does nothing.
        _textField = nullptr;
        fadeCor = {};
        engine().Destroy(&gameObject());
    }
}

void Movement::Update() {
    transform().Translate(movementVector * engine().time().deltaTime);
}
