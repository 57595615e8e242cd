/*
 * Turns the career's recorded results into a row of race slots and starts the race the player
 * taps. CheckOpenedRaces picks the division in play, resets the slots, opens those already earned
 * and remembers the division in the member that OnSelectRaceClick later reads. A tap stores the
 * race and its track before it asks for the scene. Missing slots, pictures, buttons and labels are
 * skipped.
 */
#include "game/garage/carrierDisplayScript.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"

namespace {

constexpr int kBestPlaceThatOpens = 3;
const engine::Color kLockedTint{0.35f, 0.35f, 0.35f, 1.0f};

}  // namespace

int DivisionInPlay(const std::vector<division>& divisions) {
    for (size_t i = 0; i < divisions.size(); ++i) {
        if (divisions[i].status <= 1) return static_cast<int>(i);
    }
    return -1;
}

// Walks the races until one is not finished in the top three. Places 1, 3, 0, 0 give a slot open
// with 1, one open with 3, one open without a label, and one locked. Place 5 ends the walk just as
// 0 does.
std::vector<RaceSlot> RaceSlots(const division& d) {
    std::vector<RaceSlot> slots(d.races.size());
    for (size_t j = 0; j < d.races.size(); ++j) {
        const int place = d.races[j].lastPlace;
        // A negative place does not end the walk: the next race is still judged on its own place.
        if (place < 0) continue;
        slots[j].open = true;
        if (place == 0 || place > kBestPlaceThatOpens) break;
        slots[j].place = place;
    }
    return slots;
}

std::string PlaceLabel(int place) {
    return std::to_string(place) + " Place";
}

void carrierDisplayScript::CheckOpenedRaces() {
    if (!constants) return;
    const int inPlay = DivisionInPlay(constants->divisions);
    if (inPlay < 0) return;
    // The reset comes first: the loop below writes a label only for a place above 0, so an old
    // label would otherwise stay.
    SetDefaultRacesStatus(inPlay);

    // The member named division hides the struct of the same name here, hence the leading colons.
    const ::division& shown = constants->divisions[static_cast<size_t>(inPlay)];
    const std::vector<RaceSlot> slots = RaceSlots(shown);
    for (size_t j = 0; j < slots.size() && j < races.size(); ++j) {
        if (!races[j]) continue;
        SetSlotOpen(*races[j], slots[j].open);
        if (slots[j].place > 0) SetSlotLabel(*races[j], PlaceLabel(slots[j].place));
    }
    if (divisionText) divisionText->text = shown.name;
    division = inPlay;
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::currentCarrierDivision, inPlay);
}

void carrierDisplayScript::SetDefaultRacesStatus(int div) {
    if (!constants || div < 0 || div >= static_cast<int>(constants->divisions.size())) return;
    const ::division& d = constants->divisions[static_cast<size_t>(div)];
    const int trackCount = static_cast<int>(constants->tracks.size());
    for (size_t j = 0; j < races.size(); ++j) {
        engine::GameObject* slot = races[j];
        if (!slot) continue;
        // Slots past the division's races would show another division's races: they go.
        const bool used = j < d.races.size();
        slot->SetActive(used);
        if (!used) continue;
        const int trackIndex = d.races[j].trackIndex;
        // A track index outside the catalogue leaves the slot's picture as it was.
        if (auto* image = slot->GetComponent<engine::Image>();
            image && trackIndex >= 0 && trackIndex < trackCount) {
            image->sprite = constants->GetTrackImage(trackIndex);
        }
        SetSlotOpen(*slot, false);
        SetSlotLabel(*slot, "");
    }
}

// The division member starts at 0 and follows CheckOpenedRaces, so a tap is looked up in the
// division last shown.
void carrierDisplayScript::OnSelectRaceClick(int index) {
    if (!constants || division < 0 || division >= static_cast<int>(constants->divisions.size())) {
        return;
    }
    const ::division& d = constants->divisions[static_cast<size_t>(division)];
    if (index < 0 || index >= static_cast<int>(d.races.size())) return;
    const int trackIndex = d.races[static_cast<size_t>(index)].trackIndex;
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    store.SetInt(PrefKeys::currentCarrierRace, index);
    store.SetInt(PrefKeys::trackIndex, trackIndex);
    engine().scenes().LoadScene(SceneNames::Track(trackIndex));
}

void carrierDisplayScript::SetSlotOpen(engine::GameObject& slot, bool open) {
    if (auto* button = slot.GetComponent<engine::Button>()) button->interactable = open;
    if (auto* image = slot.GetComponent<engine::Image>()) {
        image->color = open ? engine::Color{} : kLockedTint;
    }
    if (engine::Transform* lock = slot.transform().Find("Lock"))
        lock->gameObject().SetActive(!open);
}

void carrierDisplayScript::SetSlotLabel(engine::GameObject& slot, const std::string& label) {
    engine::Transform* child = slot.transform().Find("PlaceText");
    if (auto* text = child ? child->gameObject().GetComponent<engine::Text>() : nullptr) {
        text->text = label;
    }
}
