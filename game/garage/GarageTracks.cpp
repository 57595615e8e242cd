// Race type, the garage's race button and the track selection with its animated picture.
#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"
#include "game/garage/carrierDisplayScript.h"
#include "game/garage/garageScript.h"

namespace {

// Step size times step count must equal the full height, here 60 * 10 = 600. OnRaceClick compares
// the height with kPictureHeight exactly, so a picture that ended at another value would be opened
// again at each visit.
constexpr float kPictureWidth = 1000.0f;
constexpr float kPictureHeight = 600.0f;
constexpr float kPictureStep = 60.0f;
constexpr int kPictureSteps = 10;

// Looks the child up by name; null when the child is missing or has no Text, which ShowTrack
// checks for.
engine::Text* ChildText(engine::GameObject& parent, const char* name) {
    engine::Transform* child = parent.transform().Find(name);
    return child ? child->gameObject().GetComponent<engine::Text>() : nullptr;
}

}  // namespace

// The battle royal flag is tested first, so a track with both flags set gets its colour and not
// the derby one.
engine::Color TrackModeColor(const track& t) {
    if (t.isBattleRoyal) return engine::Color::FromHex(0xB45CFF);
    if (t.isDerby) return engine::Color::FromHex(0xFF4B3A);
    return engine::Color::FromHex(0xFF8A00);
}

// Returns from itself when no other track is open, which callers use as the sign that nothing
// changed. With tracks 0 and 2 open, a step of +1 from 2 wraps to 0.
int NextOpenTrack(const std::vector<track>& tracks, int from, int step) {
    return NextOpenEntry(tracks, from, step);
}

// The multiplayer flag wins over the race type and loads its scene at once. Otherwise type 0 opens
// the track selection and type 1 the career panel; another type opens neither.
void garageScript::OnRaceClick() {
    MoveMenu(carSpecsMenu, false);
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    if (store.GetInt(PrefKeys::isMultiplayer) != 0) {
        // The car is stored before the scene load is requested. For a single race that waits until
        // OnSelectTrackNextClick, when the track is known too.
        store.SetInt(PrefKeys::carIndex, currentVehicleIndex);
        engine().scenes().LoadScene(SceneNames::multiplayer);
        return;
    }
    if (raceType == 0) {
        MoveMenu(garageMenu, false);
        MoveMenu(selectTrack, true);
        // A picture cut short by an earlier stop-all is opened again for the current track.
        engine::GameObject* picture = engine().Find("TrackImage");
        auto* rect = picture ? picture->GetComponent<engine::RectTransform>() : nullptr;
        // A height other than the full one means the animation did not finish. Running it again
        // for the current track brings the picture back to 600.
        if (rect && rect->sizeDelta.y != kPictureHeight) StartRoutine(ChangeTrackImage(trackIndex));
    }
    if (raceType == 1) {
        store.SetInt(PrefKeys::carIndex, currentVehicleIndex);
        MoveMenu(garageMenu, false);
        MoveMenu(carrierMenu, true);
        if (auto* career =
                carrierMenu ? carrierMenu->GetComponent<carrierDisplayScript>() : nullptr) {
            // Refreshes the career panel's races as it opens, since they may have changed since it
            // was last shown.
            career->CheckOpenedRaces();
        }
    }
}

void garageScript::OnSelectTrackChangeClick(int index) {
    if (!constants) return;
    const int next = NextOpenTrack(constants->tracks, trackIndex, index);
    // With no other open track the choice stays as it is shown.
    if (next == trackIndex) return;
    trackIndex = next;
    StartRoutine(ChangeTrackImage(trackIndex));
}

// Track and car are both written before the load, because the garage's own members do not outlive
// the scene change.
void garageScript::OnSelectTrackNextClick() {
    if (progressBar) progressBar->SetActive(true);
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    store.SetInt(PrefKeys::trackIndex, trackIndex);
    store.SetInt(PrefKeys::carIndex, currentVehicleIndex);
    LoadScene(SceneNames::Track(trackIndex));
}

// Brings back the specs panel as well, which OnRaceClick moved away before choosing a panel.
void garageScript::OnSelectTrackBackClick() {
    MoveMenu(garageMenu, true);
    MoveMenu(carSpecsMenu, true);
    MoveMenu(selectTrack, false);
}

void garageScript::OnCarrierBackClick() {
    MoveMenu(garageMenu, true);
    MoveMenu(carSpecsMenu, true);
    MoveMenu(carrierMenu, false);
}

// Closes the picture, swaps its content and opens it again. The heights run 600, 540 down to 60
// one frame apart, then 0 with the new track, then 60 up to 600. That is 20 waits in all, as the
// last step does not wait.
engine::Routine garageScript::ChangeTrackImage(int index) {
    // Held by a Ref because the picture may be destroyed while the routine waits for a frame. It
    // is tested after each wait, before it is used again.
    engine::Ref<engine::GameObject> picture(engine().Find("TrackImage"));
    if (!picture) co_return;
    for (int step = 0; step < kPictureSteps && picture; ++step) {
        SetTrackPictureHeight(*picture, kPictureHeight - kPictureStep * static_cast<float>(step));
        co_await engine::NextFrame{};
    }
    if (!picture) co_return;
    // The content changes just before the height is set to 0, so the next frame shows the picture
    // closed and the swap itself is not seen.
    ShowTrack(*picture, index);
    SetTrackPictureHeight(*picture, 0.0f);
    co_await engine::NextFrame{};
    for (int step = 1; step <= kPictureSteps && picture; ++step) {
        SetTrackPictureHeight(*picture, kPictureStep * static_cast<float>(step));
        if (step < kPictureSteps) co_await engine::NextFrame{};
    }
}

void garageScript::SetTrackPictureHeight(engine::GameObject& picture, float height) {
    if (auto* rect = picture.GetComponent<engine::RectTransform>()) {
        rect->sizeDelta = {kPictureWidth, height};
    }
}

void garageScript::ShowTrack(engine::GameObject& picture, int index) {
    // An index outside the catalogue leaves the old image and texts in place.
    if (!constants || index < 0 || index >= static_cast<int>(constants->tracks.size())) return;
    const track& shown = constants->tracks[static_cast<size_t>(index)];
    if (auto* image = picture.GetComponent<engine::Image>()) image->sprite = shown.image;
    if (engine::Text* name = ChildText(picture, "TrackNameText")) name->text = shown.name;
    if (engine::Text* mode = ChildText(picture, "TrackTypeText")) {
        mode->text = TrackModeText(shown);
        mode->color = TrackModeColor(shown);
    }
}
