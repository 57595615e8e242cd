#pragma once

#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace engine {

class Input;
class InputField;
class Selectable;

// Turns the frame's pointer, text and key input into UI actions. Add it after Input: its
// OnInput reads what Input's OnInput moved into the frame.
//   Down picks the input target under the pointer and remembers it per pointer;
//   Up over the same Selectable clicks it: Button presses, Toggle flips, InputField takes focus;
//   Down and Move on a Slider set its value from the pointer's x within the slider's rect;
//   the frame's text goes to the InputField focused after the frame's pointer events; "return"
//   ends the edit, and so does a press anywhere else.
class UiEventSystem : public EngineSystem {
  public:
    explicit UiEventSystem(Engine& engine) : engine_(engine) {}

    InputField* focusedField() const { return focused_.get(); }
    // Focuses the field (nullptr: none), ending the edit of the previous one.
    void SetFocus(InputField* field);
    // The Selectable a held pointer went down on, or nullptr.
    Selectable* pressedBy(int pointerId) const;

    void OnInput() override;

  private:
    void PointerDown(int pointerId, Vector2 position);
    void PointerMove(int pointerId, Vector2 position);
    void PointerUp(int pointerId, Vector2 position);
    void TypeIntoFocused();
    // Enter and Escape press the topmost dialog's confirm and cancel buttons.
    void PressDialogKeys(const Input& input);

    Engine& engine_;
    std::unordered_map<int, Ref<Selectable>> pressed_;
    Ref<InputField> focused_;
};

}  // namespace engine
