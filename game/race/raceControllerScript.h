#pragma once

#include <optional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/vehicle/TransformRef.h"
#include "game/race/RaceResults.h"
#include "game/race/RaceSettings.h"
#include "game/vehicle/CarLinks.h"

namespace engine {
class GameObject;
}
class GameConstants;
class mainSceneScript;

// The referee of a race, on the track's "RaceController" object: keeps the cars in the race,
// ranks them every physics step, decides what a car's death means (a respawn on a battle-royal
// track, a better place for the player, or the end of the player's race) and, at the end, pays
// the reward, records career progress and shows the result panel.
//
// It owns the race's state: the one list of cars in the race and the race settings, which the
// race scene reads from here. The race scene creates the cars and hands them over; this never
// writes into the race scene, and the race scene never into this.
class raceControllerScript : public RaceControllerLink {
  public:
    // The cars in the race, the player's first; re-ordered by the ranking.
    std::vector<engine::Ref<engine::GameObject>> sceneCars;
    // The player's place counted by deaths: one better for every other car that dies.
    int playerPlace = 5;
    // Money by place outside the career: entry place - 1 (half of it is paid).
    std::vector<int> placeBonus;
    std::vector<engine::TransformRef> checkpoints;  // driving order; entry 0 the finish line
    // Battle-royal replacements are any of the car models 1 to this; the track scene sets it
    // to the number of car shapes, 0 leaves the dead cars gone.
    int respawnCarModels = 0;
    int playerMoney = 0;
    bool isRace = true;  // the race still runs for the player
    GameConstants* constants = nullptr;
    engine::Ref<mainSceneScript> mainSceneObject;
    int raceReward = 0;
    // Gold paid with this race's result: first places and completed divisions earn it.
    int goldReward = 0;
    // Race time since "GO!!!", in physics steps, so a pause holds it.
    double raceSeconds = 0.0;
    // The place the player's race ended with; 0 while it runs.
    int resultPlace = 0;

    // The race settings, read from the store the first time anyone asks (the race scene may
    // ask before this controller has started), with this controller's catalogue.
    const RaceSettings& Settings() const;
    const RaceMode& Mode() const { return Settings().mode; }
    // Views of the settings under the names the race rules use.
    bool isMultiplayer() const { return Mode().Online(); }
    // Career: the best place recorded before this race, 0 = none.
    int lastPlace() const { return Settings().lastPlace; }
    int currentCarrierDivision() const { return Settings().careerDivision; }
    int currentCarrierRace() const { return Settings().careerRace; }

    void Start() override;
    void FixedUpdate() override;

    int RaceCarCount() const override;
    engine::GameObject* RaceCar(int index) const override;
    const std::vector<engine::TransformRef>& Checkpoints() const override;
    void OnCarDeath(engine::GameObject& car) override;
    void RaceOver(int place) override;
    void AddRaceCar(engine::GameObject& car) override;
    void RemoveRaceCar(engine::GameObject& car) override;

    engine::Routine RespawnBot(engine::Ref<engine::GameObject> car);
    engine::Routine RespawnPlayer();
    // The vertical slide of the result panel.
    void MoveMenu(engine::GameObject* menu, bool visible);

    // Orders the cars by progress, highest first, and writes each car's racePosition.
    void RankCars();
    // "GO!!!": the race clock starts. Online the player's place is counted from the cars
    // racing here at that moment.
    void Go();
    // Laps, finishes and wrecks of every car, the player's lap times among them.
    const RaceResults& Results() const { return results_; }
    // The result panel's rows: every car by place.
    std::vector<RaceResults::Row> ResultRows() const;
    // The race time the player's race has lasted: it stops at the finish or the wreck.
    double PlayerRaceSeconds() const;

  private:
    // Every car of the list has its entry in the results.
    void EnterCars();
    // Each step: lap times, and computer cars that completed their laps.
    void NoteLaps();
    // A wreck counts for the results even after the player's race is over; in a derby the last
    // car standing has won.
    void NoteWreck(engine::GameObject& car);
    // Career bookkeeping of a finished race; returns the reward.
    int RecordCareerResult(int place);

    mutable std::optional<RaceSettings> settings_;
    bool clockRunning_ = false;
    RaceResults results_;
};

// The money for a place from a list by place (entry place - 1); 0 for a place the list does not
// cover, so a short list never pays from past its end.
int RewardForPlace(const std::vector<int>& rewards, int place);

// Gold for a race result: 1 for a first place, 5 more for completing a career division.
inline constexpr int kGoldForFirstPlace = 1;
inline constexpr int kGoldForDivision = 5;
