/*
 * Builds the main menu and the question asked before a new game, and stores their roots in the
 * garage's mainMenu and sureNewGame fields. Presses go to the garage's handlers through lambdas
 * that hold it by reference, so it must outlive both panels. The community link is the exception:
 * its press goes to a socNetOpen component on the button itself.
 */
#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/garageScript.h"
#include "game/garage/socNetOpen.h"

using namespace engine;

namespace GarageParts {

void BuildMainMenu(Engine& e, Transform* canvas, garageScript& g) {
    g.mainMenu = Widgets::HiddenPanel(e, canvas, "mainMenu", Style::Centered(0, -40, 1000, 800),
                                      Style::panel);
    Transform* panel = &g.mainMenu->transform();
    Label(e, panel, "Title", Style::At(0.5f, 1, 0, -40, 900, 120), "RUSTWING", 96, Style::accent)
        ->bold = true;

    // Two columns centred at -235 and 235, each 450 wide, leave 20 between them and 40 to each
    // side of the 1000 wide panel. The next row starts at 430, which is 30 below these buttons'
    // foot at 400.
    GameObject* single = Widgets::Button(
        e, panel, "OnSinglePlayerClick", Style::At(0.5f, 1, -235, -200, 450, 200), "SINGLE\nPLAYER",
        [&g] { g.OnSinglePlayerClick(); }, Style::accent);
    Icon(e, &single->transform(), "Icon", Style::At(0, 1, 16, -16, 56, 56), "flag");
    GameObject* multi = Widgets::Button(
        e, panel, "OnMultiplayerClick", Style::At(0.5f, 1, 235, -200, 450, 200), "MULTI\nPLAYER",
        [&g] { g.OnMultiplayerClick(); }, Style::accent);
    Icon(e, &multi->transform(), "Icon", Style::At(0, 1, 16, -16, 56, 56), "people");

    Widgets::Button(
        e, panel, "OnOptionsClick", Style::At(0.5f, 1, -235, -430, 450, 140), "OPTIONS",
        [&g] { g.OnOptionsClick(); }, Style::panelLight);
    Widgets::Button(
        e, panel, "OnNewGameClick", Style::At(0.5f, 1, 235, -430, 450, 140), "NEW GAME",
        [&g] { g.OnNewGameClick(); }, Style::panelLight);
    Widgets::Button(
        e, panel, "OnExitClick", Style::At(0.5f, 0, 0, 50, 450, 140), "EXIT",
        [&g] { g.OnExitClick(); }, Style::panelLight);

    // The community link, shown only where one is configured.
    GameObject* link = Widgets::Button(e, panel, "socNetOpen", Style::At(1, 0, -40, 50, 140, 140),
                                       "", nullptr, Style::panelLight);
    Icon(e, &link->transform(), "Icon", Style::Centered(0, 0, 90, 90), "link");
    auto* opener = link->AddComponent<socNetOpen>();
    // The link is looked up in the folder that holds the preference file. Without a store netURL
    // keeps its initial value.
    if (auto* store = e.Get<PreferenceStore>()) {
        opener->netURL = socNetOpen::ConfiguredLink(store->file().parent_path());
    }
    // Bound only now because the opener has to be added to the button before a lambda can point to
    // it; the button was therefore created with no action.
    link->GetComponent<Button>()->onClick.AddListener([opener] { opener->OnClick(); });
    // Decided once, while building: a link configured later does not bring the button up until the
    // menu is built again.
    link->SetActive(!opener->netURL.empty());
}

void BuildNewGameDialog(Engine& e, Transform* canvas, garageScript& g) {
    g.sureNewGame = ModalPanel(e, canvas, "sureNewGame", {1100, 600});
    // The content goes into the box, not the full-screen backdrop, so the offsets below are
    // measured from the edges of the 1100 by 600 box.
    Transform* box = g.sureNewGame->transform().Find("Box");
    PanelTitle(e, box, "START A NEW GAME?");
    Label(e, box, "Text", Style::At(0.5f, 1, 0, -150, 960, 200),
          "Your cars, tuning, career and money start over. Your name and options stay.",
          Style::labelSize, Style::text);
    // NEW GAME in the main menu calls OnNewGameClick, while YES calls NewGame itself.
    Widgets::Button(
        e, box, "NewGame", Style::At(0.5f, 0, -230, 50, 420, 140), "YES", [&g] { g.NewGame(); },
        Style::accent);
    Widgets::Button(
        e, box, "OnNewGameNoClick", Style::At(0.5f, 0, 230, 50, 420, 140), "NO",
        [&g] { g.OnNewGameNoClick(); }, Style::panelLight);
}

}  // namespace GarageParts
