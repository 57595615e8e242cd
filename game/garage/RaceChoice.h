#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "game/foundation/GarageHub.h"

struct track;

// What the player races next: the race type (single race or career) and, for a single race,
// the track, chosen on the track panel with its animated picture. The choices are stored at
// once; the career panel opens for a career.
class RaceChoice : public GaragePart {
  public:
    using GaragePart::GaragePart;

    int raceType = 0;    // copy of the stored race type: 0 single race, 1 career
    int trackIndex = 0;  // the track on show
    // Panels, set by the scene.
    engine::GameObject* selectTrack = nullptr;
    engine::GameObject* carrierMenu = nullptr;

    void SetRaceType(int index);
    // Opens the panel of the race type for the car at carIndex: the track panel for a single
    // race, the career panel (which stores the car) for a career. False for any other type.
    bool OpenPanel(int carIndex);
    void OnSelectTrackChangeClick(int index);
    // Stores the chosen track and the car at carIndex for the race scene.
    void StoreChoice(int carIndex) const;
    void HideTracks() const { MoveMenu(selectTrack, false); }
    void HideCareer() const { MoveMenu(carrierMenu, false); }
    // Closes the track picture, swaps in the track at index, opens it again: 21 frames.
    engine::Routine ChangeTrackImage(int index);

  private:
    void ShowTrack(engine::GameObject& picture, int index) const;
};

// The next open track from `from` in the direction of step (-1 or +1), wrapping round the list:
// the search ends after one round. `from` stays the choice when no track is open, when the list
// is empty or when step is 0.
int NextOpenTrack(const std::vector<track>& tracks, int from, int step);

// The colour a track's mode is shown in: RACE orange, DERBY red, BATTLE ROYAL violet.
engine::Color TrackModeColor(const track& t);
