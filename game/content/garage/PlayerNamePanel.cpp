/*
 * Builds the hidden panel where the player types a name, and hands the panel, its input field and
 * the field's text to the garage script. The field is created first and then restyled through its
 * own components. The OK button does nothing here but call the script.
 */
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/foundation/SavedProgress.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace GarageParts {

void BuildPlayerNameMenu(Engine& e, Transform* canvas, garageScript& g) {
    g.playerNameMenu = Widgets::HiddenPanel(e, canvas, "playerNameMenu",
                                            Style::Centered(0, 0, 1000, 560), Style::panel);
    Transform* panel = &g.playerNameMenu->transform();
    Label(e, panel, "Title", Style::At(0.5f, 1, 0, -40, 900, 100), "YOUR NAME", Style::titleSize,
          Style::text)
        ->bold = true;
    GameObject* input =
        CreateInputField(e, panel, "playerNameInput", Style::Centered(0, 20, 840, 130), "Name");
    input->GetComponent<Image>()->color = Style::field;
    g.playerNameInput = input->GetComponent<InputField>();
    // Typing stops at the same limit the saved progress sets, so the two cannot drift apart.
    g.playerNameInput->characterLimit = static_cast<int>(SavedProgress::kPlayerNameLimit);
    // This text belongs to the input field; the script only holds a second pointer to it, valid
    // while the field exists.
    g.playerNameText = g.playerNameInput->textComponent;
    g.playerNameText->gameObject().SetName("playerNameText");
    g.playerNameText->fontSize = Style::buttonTextSize;
    g.playerNameText->color = Style::text;
    g.playerNameText->alignment = Text::Align::Center;
    // The longest name the field takes stays on one line inside it.
    g.playerNameText->bestFit = true;
    // The floor for the shrinking that bestFit does.
    g.playerNameText->minFontSize = 24;
    // Kept off the field's rounded ends.
    g.playerNameText->GetComponent<RectTransform>()->sizeDelta = {-60.0f, 0.0f};
    Widgets::Button(
        e, panel, "OnPlayerNameOkClick", Style::At(0.5f, 0, 0, 50, 420, 140), "OK",
        [&g] { g.OnPlayerNameOkClick(); }, Style::accent);
}

}  // namespace GarageParts
