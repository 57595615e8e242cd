/*
 * Finds objects of the garage scene by name and changes the buttons, labels and images on them.
 * The lookups return null when the object or its component is not there, and the setters ignore
 * null, so a lookup can go straight into a setter and a missing name changes nothing.
 */
#include "game/foundation/GarageUi.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace GarageUi {

namespace {
// Only the first object of that name is tried: if it has no T the result is null, even if another
// object of the same name has one.
template <class T>
T* ComponentBelow(engine::GameObject* root, std::string_view name) {
    if (!root) return nullptr;
    engine::Transform* found = root->transform().FindInChildren(name);
    return found ? found->gameObject().GetComponent<T>() : nullptr;
}
}  // namespace

engine::Button* ButtonNamed(engine::Engine& engine, std::string_view name) {
    engine::GameObject* object = engine.Find(name);
    return object ? object->GetComponent<engine::Button>() : nullptr;
}

engine::Button* ButtonBelow(engine::GameObject* root, std::string_view name) {
    return ComponentBelow<engine::Button>(root, name);
}

engine::Text* TextBelow(engine::GameObject* root, std::string_view name) {
    return ComponentBelow<engine::Text>(root, name);
}

engine::Image* ImageBelow(engine::GameObject* root, std::string_view name) {
    return ComponentBelow<engine::Image>(root, name);
}

void SetInteractable(engine::Button* button, bool interactable) {
    if (button) button->interactable = interactable;
}

void Bind(engine::Button* button, std::function<void()> action) {
    if (!button) return;
    // Clearing first makes repeated binding harmless: a panel that binds its button each time it
    // opens still runs one action per click.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(std::move(action));
}

void SetText(engine::Text* label, std::string text) {
    if (label) label->text = std::move(text);
}

void SetTextNamed(engine::Engine& engine, std::string_view name, std::string text) {
    engine::GameObject* object = engine.Find(name);
    SetText(object ? object->GetComponentInChildren<engine::Text>() : nullptr, std::move(text));
}

void SetActiveBelow(engine::GameObject* root, std::string_view name, bool active) {
    if (!root) return;
    if (engine::Transform* found = root->transform().FindInChildren(name)) {
        found->gameObject().SetActive(active);
    }
}

engine::Color CurrencyColour(bool gold) {
    return engine::Color::FromHex(gold ? 0xE0BC12 : 0x9F9F9F);
}

}  // namespace GarageUi
