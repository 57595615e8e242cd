#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/DialogKeys.h"
#include "game/content/Scenes.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/GamePrices.h"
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

GameObject* PanelNamed(Transform* canvas, const char* name) {
    Transform* panel = canvas->Find(name);
    return panel ? &panel->gameObject() : nullptr;
}

void AddKeyboardShortcuts(Transform* canvas, garageScript& g) {
    Shortcuts(g.playerNameMenu, "OnPlayerNameOkClick", nullptr);
    Shortcuts(g.optionsMenu, nullptr, "OnOptionsBackClick");
    Shortcuts(g.raceTypeMenu, nullptr, "OnRaceTypeBackClick");
    Shortcuts(g.garageMenu, nullptr, "OnGarageBackClick");
    Shortcuts(g.selectTrack, "OnSelectTrackNextClick", "OnSelectTrackBackClick");
    Shortcuts(g.carrierMenu, nullptr, "OnCarrierBackClick");
    Shortcuts(g.sureNewGame, "NewGame", "OnNewGameNoClick");
    Shortcuts(g.carShopMenu, "BuyCar", "OnCarShopBackClick");
    Shortcuts(g.generalTuning, nullptr, "OnGeneralTuningBackClick");
    Shortcuts(g.bodyTuning, nullptr, "OnBodyTuningBackClick");
    Shortcuts(g.PartsTuning, nullptr, "OnBodyPartsBackClick");
    // The purchase dialogs press the buttons the garage bound for the purchase on hand.
    Shortcuts(PanelNamed(canvas, "SureBuyMenu"), "OK", "NO");
    Shortcuts(PanelNamed(canvas, "NotEnoughMoney"), "OK", "OK");
    Shortcuts(PanelNamed(canvas, "MoneyShop"), "OnWatchAdsClick", "OnMoneyShopBackClick");
}

// The garage's price fields, from the data files: the shop's car prices in catalogue order, the
// price of each tuning level (levels 1 to 3 in money, 4 in gold) and the body shop's prices.
void SetPrices(Engine& e, garageScript& g) {
    if (const GameConstants* catalogue = g.constants) {
        g.carPrices.clear();
        for (const vehicle& car : catalogue->vehicles) g.carPrices.push_back(car.price);
    }
    if (const GamePrices* prices = e.Get<GamePrices>()) {
        g.engineTuninigPrices = prices->engineTuninigPrices;
        g.brakesTuninigPrices = prices->brakesTuninigPrices;
        g.controlTuninigPrices = prices->controlTuninigPrices;
        g.itemPrices = ItemPrices::From(*prices);
    }
}

}  // namespace

void BuildGarageScene(SceneBuild& build) {
    Engine& e = build.engine();
    GameObject* mainObject = e.CreateObject("MainObject");
    auto* g = mainObject->AddComponent<garageScript>();
    g->constants = e.Get<GameConstants>();
    SetPrices(e, *g);
    GarageParts::ProvideGarageIcons(e);
    GarageParts::BuildRooms(e, *g);

    // The panels are built a few per frame while the garage loads in the background. Later
    // panels draw over earlier ones: the dialogs, the progress bar and the overlay come last.
    Transform* root = &CreateCanvas(e, "Canvas")->transform();
    build.Then([&e, g, root] {
        GarageParts::BuildTopBar(e, root, *g);
        GarageParts::BuildGarageMenu(e, root, *g);
        GarageParts::BuildCarSpecs(e, *g);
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
        GarageParts::BuildCarShopMenu(e, root, *g);
        GarageParts::BuildTuningMenu(e, root, *g);
        GarageParts::BuildPerformancePanels(e, root, *g);
    });
    build.Then([&e, g, root] {
        GarageParts::BuildBodyTuning(e, root, *g);
        GarageParts::BuildPartsTuning(e, root, *g);
    });
    // The showroom's cars, one a frame: building a car the first time takes a while.
    const int shopCars = g->constants ? static_cast<int>(g->constants->vehicles.size()) : 0;
    for (int i = 0; i < shopCars; ++i) {
        build.Then([&e, g, i] { GarageParts::BuildShopCar(e, *g, i); });
    }
    build.Then([&e, g, root] {
        // The money shop first: its open button at the top must lie under every dialog.
        GarageParts::BuildMoneyShop(e, root, *g);
        GarageParts::BuildNewGameDialog(e, root, *g);
        GarageParts::BuildPurchaseDialogs(e, root, *g);
        // Along the foot of the screen, under the panel that started the load.
        g->progressBar =
            Widgets::ProgressBar(e, root, "progressBar", Style::At(0.5f, 0, 0, 4, 1400, 22));
        g->progressBar->SetActive(false);
        GarageParts::BuildFadeEffect(e, root, *g);
        GarageParts::BuildMusicPlayer(e);
        AddKeyboardShortcuts(root, *g);
    });
}
