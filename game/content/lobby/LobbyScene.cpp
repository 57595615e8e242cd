/*
 * Assembles the multiplayer lobby scene. One object carries the panel, network and function
 * controllers, and their pointers travel in a Lobby struct to the builders of both faces, which
 * are queued as steps on the SceneBuild. The struct must therefore be filled before the steps are
 * queued. The helpers above the scene builder make an icon button, a scrolling list and the hint
 * for an empty list.
 */
#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ClipRect.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayout.h"
#include "game/content/Scenes.h"
#include "game/content/Style.h"
#include "game/content/garage/GarageParts.h"
#include "game/content/lobby/LobbyParts.h"
#include "game/lobby/LobbyFunction.h"
#include "game/lobby/LobbyGameNetwork.h"
#include "game/lobby/LobbyNotice.h"
#include "game/lobby/PanelMover.h"
#include "game/lobby/PlayerGameNetwork.h"
#include "game/lobby/PlayerListDisplay.h"

using namespace engine;

void EmptyListHint::LateUpdate() {
    auto* text = GetComponent<Text>();
    GameObject* rows = list.get();
    // Without a Text on its own object or a list to watch, the hint stays as it is.
    if (!text || !rows) return;
    bool empty = true;
    for (const Transform* child : rows->transform().children()) {
        const GameObject& row = child->gameObject();
        // Hidden rows and rows already marked for destruction do not count, so the hint need not
        // wait until a removed row is really gone.
        if (row.activeSelf() && !row.destroyRequested()) {
            empty = false;
            break;
        }
    }
    if (text->enabled() != empty) text->SetEnabled(empty);
}

namespace LobbyParts {

void AddButtonIcon(Engine& e, GameObject& button, const std::string& sprite) {
    const Rect rect = button.GetComponent<RectTransform>()->CanvasRect();
    // The icon keeps 15 free above and below up to a size of 80: a button 90 high gets 60, one 120
    // high gets 80. The button needs its RectTransform and a height above 30.
    const float iconSize = std::min(80.0f, rect.height - 30.0f);
    GarageParts::Icon(e, &button.transform(), "Icon", Style::At(0, 0.5f, 24, 0, iconSize, iconSize),
                      sprite);
    if (Transform* label = button.transform().Find("Text")) {
        // The 44 is the icon's left margin of 24, a gap of 10 and the label's right margin of 10.
        // On a button 300 wide with an 80 icon the label gets 176.
        ApplyUiRect(*label->gameObject().GetComponent<RectTransform>(),
                    Style::At(1, 0.5f, -10, 0, rect.width - iconSize - 44, rect.height));
    }
}

GameObject* ScrollingList(Engine& e, Transform* parent, const std::string& windowName,
                          const UiRect& rect, const std::string& contentName, float spacing,
                          ScrollRect** scroll) {
    // The window's own picture catches the drags between the rows.
    GameObject* window = CreateImage(e, parent, windowName, rect, "", Style::field);
    // Rows scrolled past the window's edge are cut off here.
    window->AddComponent<ClipRect>();
    auto* scrolling = window->AddComponent<ScrollRect>();
    GameObject* content = e.CreateObject(contentName, &window->transform());
    auto* contentRect = content->AddComponent<RectTransform>();
    auto* layout = content->AddComponent<VerticalLayout>();
    layout->spacing = spacing;
    layout->padding = 12;
    scrolling->SetContent(contentRect);
    // Callers that don't need to steer the scrolling leave this pointer null.
    if (scroll) *scroll = scrolling;
    return content;
}

}  // namespace LobbyParts

void BuildLobbyScene(SceneBuild& build) {
    Engine& e = build.engine();
    // The player's network name, kept for the rest of the run.
    e.CreateObject("PlayerGameNetwork")->AddComponent<PlayerGameNetwork>();

    GameObject* controller = e.CreateObject("LobbyGameNetwork");
    LobbyParts::Lobby lobby;
    lobby.panels = controller->AddComponent<PanelMover>();
    lobby.network = controller->AddComponent<LobbyGameNetwork>();
    lobby.functions = controller->AddComponent<LobbyFunction>();
    lobby.network->panels = lobby.panels;

    GameObject* canvasObject = CreateCanvas(e, "Canvas");
    canvasObject->AddComponent<CanvasManager>()->_lobbyFunction = lobby.functions;
    Transform* canvas = &canvasObject->transform();
    // Behind both faces; the car stage takes its place while it is out.
    auto* backdrop =
        CreateImage(e, canvas, "Background", Style::Fill(), "", Color::FromHex(0x0B0E12))
            ->GetComponent<Image>();

    // The lobby struct is captured by value because it is a local of this function, and a step
    // must not depend on it still being there.
    build.Then([&e, canvas, lobby] { LobbyParts::BuildRoomListFace(e, canvas, lobby); });
    build.Then([&e, canvas, lobby, backdrop] {
        PlayerListDisplay* screen = LobbyParts::BuildRoomFace(e, canvas, lobby);
        // The room face comes first: the stage stores its garage and spawn point in the screen
        // that call returns.
        LobbyParts::BuildCarStage(e, *screen, *backdrop);
        // Over both faces: what the connection is doing.
        Text* status =
            GarageParts::Label(e, canvas, "statusLine", Style::At(1, 1, -40, -40, 760, 70), "",
                               Style::labelSize, Style::text, Text::Align::Right);
        status->bold = true;
        // The network controller has no status line from this scene until this step has run.
        lobby.network->statusLine = status;
    });
}
