/*
 * Builds the hidden race type menu: a back button and two large tiles, single race and career. A
 * tile is a button with an empty caption, carrying an icon, a bold title and an explanatory line
 * as its children. A click passes the tile's index to the garage script, 0 for the single race and
 * 1 for the career.
 */
#include "engine/core/Engine.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

// A big choice tile: its icon, its name and a line saying what it leads to.
void RaceTypeTile(Engine& e, Transform* panel, garageScript& g, int index, float x,
                  const char* title, const char* line, const char* icon) {
    // The index sets the object's name, the value reported and the colour: tile 0 alone gets the
    // accent.
    GameObject* tile = Widgets::Button(
        e, panel, "OnRaceTypeSelectClick(" + std::to_string(index) + ")",
        Style::Centered(x, -20, 560, 460), "", [&g, index] { g.OnRaceTypeSelectClick(index); },
        index == 0 ? Style::accent : Style::panelLight);
    Transform* t = &tile->transform();
    GarageParts::Icon(e, t, "Icon", Style::At(0.5f, 1, 0, -40, 170, 170), icon);
    GarageParts::Label(e, t, "Title", Style::At(0.5f, 1, 0, -230, 520, 80), title,
                       Style::buttonTextSize + 8, Style::text)
        ->bold = true;
    GarageParts::Label(e, t, "Line", Style::At(0.5f, 0, 0, 30, 500, 110), line, 32, Style::text);
}

}  // namespace

namespace GarageParts {

void BuildRaceTypeMenu(Engine& e, Transform* canvas, garageScript& g) {
    g.raceTypeMenu = Widgets::HiddenPanel(e, canvas, "raceTypeMenu",
                                          Style::Centered(0, -50, 1400, 800), Style::panel);
    Transform* panel = &g.raceTypeMenu->transform();
    PanelTitle(e, panel, "RACE TYPE");
    Widgets::Button(
        e, panel, "OnRaceTypeBackClick", Style::At(0, 1, 40, -30, 260, 120), "BACK",
        [&g] { g.OnRaceTypeBackClick(); }, Style::panelLight);
    // Tiles 560 wide centred at -320 and 320 leave 80 between them.
    RaceTypeTile(e, panel, g, 0, -320, "SINGLE RACE", "Any open track, any time", "flag");
    RaceTypeTile(e, panel, g, 1, 320, "CAREER", "Climb the divisions race by race", "trophy");
}

}  // namespace GarageParts
