/*
 * Builds the career screen: a hidden panel carrying a carrierDisplayScript, which is handed its
 * constants, its division label and its list of race slots. The slots are made once, enough for
 * the longest division, and start switched off; CentredRow then lines up whichever of them are on.
 * A press on a slot goes to the script with the slot's zero-based index, while BACK goes to the
 * garage.
 */
#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/foundation/GameConstants.h"
#include "game/garage/carrierDisplayScript.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

constexpr float kSlotWidth = 320.0f;
constexpr float kSlotHeight = 192.0f;  // the track pictures' 5:3
// Measured from centre to centre, so slots 320 wide stand 20 apart.
constexpr float kSlotSpacing = 340.0f;

size_t LongestDivision(const GameConstants* constants) {
    // Starting from 1 keeps at least one slot in the row when there are no constants, no divisions
    // or only empty ones. Divisions of 3, 5 and 4 races give 5.
    size_t longest = 1;
    if (!constants) return longest;
    for (const division& d : constants->divisions) longest = std::max(longest, d.races.size());
    return longest;
}

}  // namespace

namespace GarageParts {

void BuildCarrierMenu(Engine& e, Transform* canvas, garageScript& g) {
    g.carrierMenu = Widgets::HiddenPanel(e, canvas, "carrierMenu",
                                         Style::Centered(0, -60, 1760, 900), Style::panel);
    Transform* panel = &g.carrierMenu->transform();
    auto* career = g.carrierMenu->AddComponent<carrierDisplayScript>();
    // Read while building, as is the slot count below, so the garage's constants must be set
    // before this call.
    career->constants = g.constants;
    Widgets::Button(
        e, panel, "OnCarrierBackClick", Style::At(0, 1, 40, -30, 260, 120), "BACK",
        [&g] { g.OnCarrierBackClick(); }, Style::panelLight);
    Label(e, panel, "CareerCaption", Style::At(0.5f, 1, 0, -40, 900, 50), "CAREER",
          Style::labelSize, Style::money)
        ->bold = true;
    // What a finished career leaves on the screen: the screen changes nothing then.
    career->divisionText = Label(e, panel, "divisionText", Style::At(0.5f, 1, 0, -90, 1100, 100),
                                 "ALL DIVISIONS COMPLETE", Style::titleSize, Style::text);
    career->divisionText->bold = true;
    Icon(e, panel, "Trophy", Style::Centered(0, 200, 120, 120), "trophy");
    Label(e, panel, "Hint", Style::At(0.5f, 0, 0, 50, 1400, 60),
          "Finish a race in the top three to open the next one", 34, Style::money);

    // The division's races side by side, centred whatever their number.
    GameObject* row =
        CreateImage(e, panel, "Races", Style::Centered(0, -30, 0, kSlotHeight), "", Style::clear);
    row->GetComponent<Image>()->raycastTarget = false;
    // The row can have zero width because CentredRow places the slots around its centre and takes
    // no account of its size. It also overrides the slots' own positions, which are all created at
    // 0, 0.
    row->AddComponent<CentredRow>()->spacing = kSlotSpacing;
    const size_t slots = LongestDivision(g.constants);
    for (size_t j = 0; j < slots; ++j) {
        // Captured by value, so each button keeps its own number after the loop has moved on. The
        // script pointer beside it belongs to the menu that holds the slots.
        const int index = static_cast<int>(j);
        GameObject* slot = Widgets::Button(
            e, &row->transform(), "OnSelectRaceClick(" + std::to_string(index) + ")",
            Style::Centered(0, 0, kSlotWidth, kSlotHeight), "",
            [career, index] { career->OnSelectRaceClick(index); }, Color{});
        Transform* s = &slot->transform();
        // Hangs above the picture: its top is 64 over the slot and it is 56 high, which leaves a
        // gap of 8. The place text below mirrors this with a gap of 76 - 64 = 12.
        Label(e, s, "RaceNumber", Style::At(0.5f, 1, 0, 64, kSlotWidth, 56),
              "RACE " + std::to_string(index + 1), Style::labelSize, Style::text)
            ->bold = true;
        Label(e, s, "PlaceText", Style::At(0.5f, 0, 0, -76, kSlotWidth, 64), "", Style::labelSize,
              Style::gold)
            ->bold = true;
        Icon(e, s, "Lock", Style::Centered(0, 0, 96, 96), "lock");
        // A slot that is off takes no room in CentredRow, so a division with fewer races still
        // comes out centred.
        slot->SetActive(false);
        // Pushed in loop order, so a slot's position in races equals the index its button sends.
        career->races.push_back(slot);
    }
}

}  // namespace GarageParts
