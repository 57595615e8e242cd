#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine
class GameConstants;
struct division;

// How one race slot of the career screen shows.
struct RaceSlot {
    bool open = false;
    int place = 0;  // best place labelled under it, 1 to 3; 0 shows no label
};

// The division the career screen plays: the first, in catalogue order, whose status is at most 1;
// -1 once every division is complete.
int DivisionInPlay(const std::vector<division>& divisions);

// The slots of a division's races, in race order. A race finished in the top three is open with
// its place; the first race not yet finished there is open without a label, and the races after
// it stay locked. A negative recorded place (never written by the game) leaves its race locked.
std::vector<RaceSlot> RaceSlots(const division& d);

// The place label of a slot: "2 Place".
std::string PlaceLabel(int place);

// The career screen, on the garage's career panel: shows the races of the division in play and
// launches one.
class carrierDisplayScript : public engine::Component {
  public:
    engine::Text* divisionText = nullptr;
    // One slot per race, in race order: an image with a button, a child text "PlaceText" and an
    // optional child "Lock" shown while the race is locked. At least as many as the longest
    // division has races.
    std::vector<engine::GameObject*> races;
    int division = 0;
    GameConstants* constants = nullptr;

    // Fills the screen for the division in play; changes nothing when every division is done.
    void CheckOpenedRaces();
    // Stores the race and its track and loads the track's scene at once.
    void OnSelectRaceClick(int index);
    // Shows the track pictures of division div's races, all locked and unlabelled.
    void SetDefaultRacesStatus(int div);

  private:
    void SetSlotOpen(engine::GameObject& slot, bool open);
    void SetSlotLabel(engine::GameObject& slot, const std::string& label);
};
