/*
 * Keeps the chosen race type and track and opens the panel that goes with them. SetRaceType
 * decides which panel OpenPanel shows, the track arrows change trackIndex, and StoreChoice writes
 * track and car to the store. The track picture is animated by a routine handed to the hub, which
 * closes it, swaps image and texts and opens it again. A routine may be stopped halfway, so
 * OpenPanel checks the picture's height and restarts it if needed.
 */
#include "game/garage/RaceChoice.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"
#include "game/garage/OpenEntries.h"
#include "game/garage/carrierDisplayScript.h"

namespace {

// The picture moves 60 units a step, and ten steps cover the 600 exactly. Change one of the three
// and the others must follow, since OpenPanel takes any height other than 600 for an unfinished
// animation.
constexpr float kPictureWidth = 1000.0f;
constexpr float kPictureHeight = 600.0f;
constexpr float kPictureStep = 60.0f;
constexpr int kPictureSteps = 10;

engine::Text* ChildText(engine::GameObject& parent, const char* name) {
    engine::Transform* child = parent.transform().Find(name);
    return child ? child->gameObject().GetComponent<engine::Text>() : nullptr;
}

// The width is written along with the height, so it stays 1000 while the picture folds.
void SetPictureHeight(engine::GameObject& picture, float height) {
    if (auto* rect = picture.GetComponent<engine::RectTransform>()) {
        rect->sizeDelta = {kPictureWidth, height};
    }
}

}  // namespace

// The order of the tests decides for a track with both flags: battle royal comes before derby, and
// the last colour is for a track with neither.
engine::Color TrackModeColor(const track& t) {
    if (t.isBattleRoyal) return engine::Color::FromHex(0xB45CFF);
    if (t.isDerby) return engine::Color::FromHex(0xFF4B3A);
    return engine::Color::FromHex(0xFF8A00);
}

int NextOpenTrack(const std::vector<track>& tracks, int from, int step) {
    return NextOpenEntry(tracks, from, step);
}

// The type goes into the store unchanged, so the isCarrier key holds the index itself: 0 for track
// selection, 1 for career.
void RaceChoice::SetRaceType(int index) {
    raceType = index;
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::isCarrier, index);
}

// The result tells the caller whether a panel was opened; a type other than 0 or 1 returns false
// and touches nothing. carIndex is stored here only for a career race. A single race leaves it to
// StoreChoice, once the track has been picked.
bool RaceChoice::OpenPanel(int carIndex) {
    if (raceType == 0) {
        MoveMenu(selectTrack, true);
        // A picture cut short by an earlier stop-all is opened again for the current track.
        engine::GameObject* picture = engine().Find("TrackImage");
        auto* rect = picture ? picture->GetComponent<engine::RectTransform>() : nullptr;
        // Compared exactly, which works because a finished animation ends on 60 * 10, a value
        // float holds without rounding.
        if (rect && rect->sizeDelta.y != kPictureHeight) hub().Run(ChangeTrackImage(trackIndex));
        return true;
    }
    if (raceType == 1) {
        SavedProgress::Of(engine()).store().SetInt(PrefKeys::carIndex, carIndex);
        MoveMenu(carrierMenu, true);
        if (auto* career =
                carrierMenu ? carrierMenu->GetComponent<carrierDisplayScript>() : nullptr) {
            career->CheckOpenedRaces();
        }
        return true;
    }
    return false;
}

// trackIndex has already moved when the routine starts, and the index is passed by value, so a
// later click does not alter the track this animation shows.
void RaceChoice::OnSelectTrackChangeClick(int index) {
    const GameConstants* constants = hub().catalogue();
    if (!constants) return;
    // With no other open track the choice stays as it is shown.
    if (StepToOpenEntry(constants->tracks, trackIndex, index)) {
        hub().Run(ChangeTrackImage(trackIndex));
    }
}

// Writes the two indices a single race needs. Changing the track with the arrows does not store
// it, so this has to be called before the race is loaded.
void RaceChoice::StoreChoice(int carIndex) const {
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    store.SetInt(PrefKeys::trackIndex, trackIndex);
    store.SetInt(PrefKeys::carIndex, carIndex);
}

// The first loop draws heights 600 to 60 and waits after each. The content is then swapped at
// height 0, and the second loop climbs from 60 to 600. The wait is left out after the last step,
// so the routine ends as soon as the full height is set.
engine::Routine RaceChoice::ChangeTrackImage(int index) {
    engine::Ref<engine::GameObject> picture(engine().Find("TrackImage"));
    if (!picture) co_return;
    for (int step = 0; step < kPictureSteps && picture; ++step) {
        SetPictureHeight(*picture, kPictureHeight - kPictureStep * static_cast<float>(step));
        co_await engine::NextFrame{};
    }
    // The loop also ends early when the picture is gone, so it has to be tested again before it is
    // dereferenced.
    if (!picture) co_return;
    ShowTrack(*picture, index);
    SetPictureHeight(*picture, 0.0f);
    co_await engine::NextFrame{};
    for (int step = 1; step <= kPictureSteps && picture; ++step) {
        SetPictureHeight(*picture, kPictureStep * static_cast<float>(step));
        if (step < kPictureSteps) co_await engine::NextFrame{};
    }
}

// Image, name and mode are filled in independently, so a picture lacking one of them still shows
// the others. Without a catalogue or with an index past its end, nothing is changed.
void RaceChoice::ShowTrack(engine::GameObject& picture, int index) const {
    const GameConstants* constants = hub().catalogue();
    if (!constants || index < 0 || index >= static_cast<int>(constants->tracks.size())) return;
    const track& shown = constants->tracks[static_cast<size_t>(index)];
    if (auto* image = picture.GetComponent<engine::Image>()) image->sprite = shown.image;
    if (engine::Text* name = ChildText(picture, "TrackNameText")) name->text = shown.name;
    if (engine::Text* mode = ChildText(picture, "TrackTypeText")) {
        mode->text = TrackModeText(shown);
        mode->color = TrackModeColor(shown);
    }
}
