#include "game/content/ProgressNoticePanel.h"

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/foundation/ProgressNotice.h"

using namespace engine;

void BuildProgressNotice(Engine& e) {
    // A canvas of its own, over every screen of the game and under a full-screen advertisement:
    // a box along the top, in the dialogs' look, that takes presses on itself only.
    GameObject* canvas = CreateCanvas(e, ProgressNotice::kObjectName, kProgressNoticeSortOrder);
    auto* notice = canvas->AddComponent<ProgressNotice>();
    notice->panel =
        Widgets::HiddenPanel(e, &canvas->transform(), "Panel",
                             Style::At(0.5f, 1, 0, -130, 1560, 230), GarageParts::kDialogBox);
    Transform* box = &notice->panel->transform();
    Text* message = GarageParts::Label(e, box, "Message", Style::At(0, 0.5f, 40, 0, 1160, 200), "",
                                       Style::labelSize, Style::text, Text::Align::Left);
    message->bestFit = true;
    message->minFontSize = 26;
    notice->message = message;
    Widgets::Button(
        e, box, "OnProgressNoticeOkClick", Style::At(1, 0.5f, -40, 0, 280, 140), "OK",
        [notice] { notice->OnProgressNoticeOkClick(); }, Style::accent);
}
