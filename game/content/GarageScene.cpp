#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/DialogKeys.h"
#include "game/content/Scenes.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/foundation/GameConstants.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

Button* ButtonBelow(GameObject& panel, const char* name) {
    for (Button* button : panel.GetComponentsInChildren<Button>(true)) {
        if (button->gameObject().name() == name) return button;
    }
    return nullptr;
}

// Enter confirms and Escape goes back on the panel that is on top.
void Shortcuts(GameObject* panel, const char* confirm, const char* cancel) {
    if (!panel) return;
    auto* keys = panel->AddComponent<DialogKeys>();
    if (confirm) keys->confirmButton = ButtonBelow(*panel, confirm);
    if (cancel) keys->cancelButton = ButtonBelow(*panel, cancel);
}

void AddKeyboardShortcuts(garageScript& g) {
    Shortcuts(g.playerNameMenu, "OnPlayerNameOkClick", nullptr);
    Shortcuts(g.optionsMenu, nullptr, "OnOptionsBackClick");
    Shortcuts(g.raceTypeMenu, nullptr, "OnRaceTypeBackClick");
    Shortcuts(g.garageMenu, nullptr, "OnGarageBackClick");
    Shortcuts(g.selectTrack, "OnSelectTrackNextClick", "OnSelectTrackBackClick");
    Shortcuts(g.carrierMenu, nullptr, "OnCarrierBackClick");
    Shortcuts(g.sureNewGame, "NewGame", "OnNewGameNoClick");
}

}  // namespace

void BuildGarageScene(SceneBuild& build) {
    Engine& e = build.engine();
    GameObject* mainObject = e.CreateObject("MainObject");
    auto* g = mainObject->AddComponent<garageScript>();
    g->constants = e.Get<GameConstants>();
    GarageParts::BuildRooms(e, *g);

    // The panels are built a few per frame while the garage loads in the background. Later
    // panels draw over earlier ones: the dialogs and the progress bar come last.
    Transform* root = &CreateCanvas(e, "Canvas")->transform();
    build.Then([&e, g, root] {
        GarageParts::BuildTopBar(e, root, *g);
        GarageParts::BuildGarageMenu(e, root, *g);
    });
    build.Then([&e, g, root] {
        GarageParts::BuildMainMenu(e, root, *g);
        GarageParts::BuildPlayerNameMenu(e, root, *g);
        GarageParts::BuildRaceTypeMenu(e, root, *g);
    });
    build.Then([&e, g, root] {
        GarageParts::BuildOptionsMenu(e, root, *g);
        GarageParts::BuildSelectTrack(e, root, *g);
        GarageParts::BuildCarrierMenu(e, root, *g);
    });
    build.Then([&e, g, root] {
        GarageParts::BuildNewGameDialog(e, root, *g);
        // Along the foot of the screen, under the panel that started the load.
        g->progressBar =
            Widgets::ProgressBar(e, root, "progressBar", Style::At(0.5f, 0, 0, 4, 1400, 22));
        g->progressBar->SetActive(false);
        GarageParts::BuildMusicPlayer(e);
        AddKeyboardShortcuts(*g);
    });
}
