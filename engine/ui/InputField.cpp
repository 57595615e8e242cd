/*
 * Edits one line of UTF-8 text and keeps its label and placeholder in step. Type cleans and cuts
 * the input, then hands the result to SetText, which notifies only on a real change and stores
 * through SetTextWithoutNotify.
 */
#include "engine/ui/InputField.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Utf8.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEventSystem.h"

namespace engine {

namespace {

// Typed text without control characters (line breaks, tabs, escapes): the field is one line.
std::string Printable(std::string_view utf8) {
    std::string clean;
    for (char c : utf8::Sanitize(utf8)) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of multi-byte characters are 0x80 or more and pass; as a signed char they could be
        // negative and get dropped here.
        if (byte < 0x20 || byte == 0x7F) continue;
        clean.push_back(c);
    }
    return clean;
}

}  // namespace

std::string InputField::Limited(std::string text) const {
    if (characterLimit <= 0) return text;
    return std::string(utf8::TruncateCodePoints(text, static_cast<size_t>(characterLimit)));
}

void InputField::SetText(std::string text) {
    std::string limited = Limited(std::move(text));
    // Compared after the cut, so text lost to the limit notifies nobody.
    if (limited == text_) return;
    SetTextWithoutNotify(std::move(limited));
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string text) {
    text_ = Limited(std::move(text));
    UpdateVisuals();
}

// With limit 3 and text "abc", typing "d\be" gives "abe": d is cut, the backspace removes c, and e
// fits.
void InputField::Type(std::string_view utf8) {
    std::string edited = text_;
    size_t start = 0;
    while (start <= utf8.size()) {
        const size_t backspace = utf8.find('\b', start);
        const std::string_view piece = utf8.substr(start, backspace - start);
        edited += Printable(piece);
        // Typing past the limit is lost, as on a full field; a later backspace frees room.
        edited = Limited(std::move(edited));
        if (backspace == std::string_view::npos) break;
        utf8::PopBackCodePoint(edited);
        start = backspace + 1;
    }
    SetText(std::move(edited));
}

void InputField::Focus() {
    if (auto* system = engine().Get<UiEventSystem>()) {
        system->SetFocus(this);
    } else {
        focused_ = true;
    }
}

void InputField::EndEdit() {
    if (!focused_) return;
    // Cleared before the listeners run, so an EndEdit called from one returns at once.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::Awake() {
    UpdateVisuals();
}

void InputField::OnDisable() {
    Unfocus();
}

void InputField::UpdateVisuals() {
    if (textComponent) textComponent->text = text_;
    if (placeholder) placeholder->SetActive(text_.empty());
}

}  // namespace engine
