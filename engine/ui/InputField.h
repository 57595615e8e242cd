#pragma once

#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Text;

// A one-line text entry. A click focuses it; the UiEventSystem then types the frame's text into
// it and ends the edit on "return" or a press elsewhere.
class InputField : public Selectable {
  public:
    // Maximum length in UTF-8 code points; 0 = no limit.
    int characterLimit = 0;
    // Kept showing text().
    Text* textComponent = nullptr;
    // Shown (active) only while the text is empty.
    Ref<GameObject> placeholder;
    UiEvent<std::string> onValueChanged;
    UiEvent<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    // Cuts the text to characterLimit code points and notifies onValueChanged when it changes.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);

    // Typing: appends printable text, "\b" removes the last code point; invalid UTF-8 and control
    // characters are dropped; the limit holds. Notifies onValueChanged once when it changes.
    void Type(std::string_view utf8);

    bool focused() const { return focused_; }
    // Takes the focus (through the UiEventSystem when there is one, so one field has it).
    void Focus();
    // Leaves the field and notifies onEndEdit with the text, when it was focused.
    void EndEdit();
    // Leaves the field without notifying (the field was hidden or disabled).
    void Unfocus() { focused_ = false; }

    void Awake() override;
    void OnDisable() override;

  private:
    friend class UiEventSystem;

    std::string Limited(std::string text) const;
    void UpdateVisuals();

    std::string text_;
    bool focused_ = false;
};

}  // namespace engine
