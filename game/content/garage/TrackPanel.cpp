/*
 * Builds the hidden track selection panel: a large picture carrying the track's name and type, an
 * arrow at either side and a start button. The picture opens on the first track of the catalogue,
 * while both texts start empty. The arrows pass a step of -1 or 1 to the garage script, and
 * nothing here handles the ends of the list.
 */
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/foundation/GameConstants.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace GarageParts {

void BuildSelectTrack(Engine& e, Transform* canvas, garageScript& g) {
    g.selectTrack = Widgets::HiddenPanel(e, canvas, "selectTrack",
                                         Style::Centered(0, -60, 1500, 900), Style::panel);
    Transform* panel = &g.selectTrack->transform();
    PanelTitle(e, panel, "SELECT TRACK");
    Widgets::Button(
        e, panel, "OnSelectTrackBackClick", Style::At(0, 1, 40, -30, 260, 120), "BACK",
        [&g] { g.OnSelectTrackBackClick(); }, Style::panelLight);

    // The picture the garage closes and opens again when the track changes; its texts sit on
    // the dark band along its foot.
    GameObject* picture =
        CreateImage(e, panel, "TrackImage", Style::Centered(0, 10, 1000, 600), "", Color{});
    // The picture is for show only and must not catch clicks.
    picture->GetComponent<Image>()->raycastTarget = false;
    // Without constants, or with no tracks in them, the sprite name stays empty; calling front()
    // on an empty list would be undefined.
    if (g.constants && !g.constants->tracks.empty()) {
        picture->GetComponent<Image>()->sprite = g.constants->tracks.front().image;
    }
    // The texts are children of the picture, so they follow it when it is scaled or moved.
    Transform* p = &picture->transform();
    Label(e, p, "TrackNameText", Style::At(0, 0, 36, 20, 620, 80), "", Style::buttonTextSize,
          Style::text, Text::Align::Left)
        ->bold = true;
    Label(e, p, "TrackTypeText", Style::At(1, 0, -36, 20, 340, 80), "", Style::labelSize,
          Style::accent, Text::Align::Right)
        ->bold = true;

    Widgets::Button(
        e, panel, "OnSelectTrackChangeClick(-1)", Style::Centered(-620, 10, 140, 220), "<",
        [&g] { g.OnSelectTrackChangeClick(-1); }, Style::panelLight);
    Widgets::Button(
        e, panel, "OnSelectTrackChangeClick(1)", Style::Centered(620, 10, 140, 220), ">",
        [&g] { g.OnSelectTrackChangeClick(1); }, Style::panelLight);
    GameObject* start = Widgets::Button(
        e, panel, "OnSelectTrackNextClick", Style::At(0.5f, 0, 0, 40, 460, 130), "START",
        [&g] { g.OnSelectTrackNextClick(); }, Style::accent);
    Icon(e, &start->transform(), "Icon", Style::At(0, 0.5f, 20, 0, 80, 80), "flag");
}

}  // namespace GarageParts
