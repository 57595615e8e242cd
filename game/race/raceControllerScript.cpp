/*
 * Keeps the running order of the cars, times their laps, and turns a death or a finish into a
 * place, money, gold and career progress. In modes without respawns each physics step sorts
 * sceneCars by progress and then feeds the lap counters to results_; deaths come in through
 * OnCarDeath and the player's end through RaceOver. The ranking, the results, the death rules and
 * the respawn routines share sceneCars, so an index into it holds only until the next sort or
 * removal. Go has to be called before times count, because raceSeconds stands still until then.
 */
#include "game/race/raceControllerScript.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/MoveMenu.h"
#include "game/foundation/PlayerMoney.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/race/RaceCars.h"
#include "game/race/mainSceneScript.h"
#include "game/vehicle/CarControl.h"

namespace {

constexpr float kRespawnDelay = 3.0f;
// Battle-royal replacements come at any spawn point but the player's.
constexpr int kRespawnPoints = 5;

// Null for an empty reference or an object without a CarControl, so callers test the result before
// using it.
CarControl* ControlOf(const engine::Ref<engine::GameObject>& car) {
    return car ? car->GetComponent<CarControl>() : nullptr;
}

// A missing object or one without a Text is skipped, so a scene that lacks a label can still
// finish the race.
void SetLabel(engine::Engine& engine, const char* name, const std::string& text) {
    engine::GameObject* object = engine.Find(name);
    if (!object) return;
    if (auto* label = object->GetComponentInChildren<engine::Text>()) label->text = text;
}

}  // namespace

// With rewards {500, 300, 100}, place 2 reads entry 1 and gives 300, while places 0 and 4 give 0.
// The range test has to come before the subtraction and cast, which would turn place 0 into a huge
// index.
int RewardForPlace(const std::vector<int>& rewards, int place) {
    if (place < 1 || place > static_cast<int>(rewards.size())) return 0;
    return rewards[static_cast<size_t>(place - 1)];
}

// The first call fixes the settings for the whole life of this object. constants has to be set
// before that call, since the value it holds then is the one used for reading.
const RaceSettings& raceControllerScript::Settings() const {
    if (!settings_) settings_ = RaceSettings::Read(SavedProgress::Of(engine()), constants);
    return *settings_;
}

void raceControllerScript::Start() {
    // RaceOver adds the reward to this member instead of reading the balance again, so it has to
    // be loaded before a race can end.
    playerMoney = SavedProgress::Of(engine()).ReadAmount(PrefKeys::playerMoney, kStartingMoney);
    // Read now at the latest: the race goes by the choices it began with.
    Settings();
    if (engine::GameObject* scene = engine().Find("mainSceneScript")) {
        mainSceneObject = scene->GetComponent<mainSceneScript>();
    }
}

void raceControllerScript::FixedUpdate() {
    // Ranking reorders the list, and RespawnPlayer overwrites its front entry, so modes that
    // respawn cars must not sort here.
    if (!Mode().RespawnsCars()) {
        if (isRace) RankCars();
        // The cars behind the player race on after its finish: their times still count.
        NoteLaps();
    }
    // The step is a float (0.02 reads 0.0199999996): to the microsecond, hours add up right.
    if (clockRunning_) raceSeconds += std::round(engine().time().fixedDeltaTime * 1e6) / 1e6;
}

void raceControllerScript::Go() {
    // With four cars listed the place starts at 4, and OnCarDeath lowers it by one for each other
    // car that dies. Offline the value set beforehand stays.
    if (Mode().Online()) playerPlace = static_cast<int>(sceneCars.size());
    clockRunning_ = true;
    EnterCars();
}

void raceControllerScript::EnterCars() {
    for (const engine::Ref<engine::GameObject>& car : sceneCars) {
        // Runs again on every step with the same cars, so it counts on Enter returning the entry
        // of a car it already knows.
        if (engine::GameObject* object = car.get()) results_.Enter(*object, constants);
    }
}

void raceControllerScript::NoteLaps() {
    // New cars have to be entered before the loop, which holds references into the same
    // collection.
    EnterCars();
    for (RaceResults::Car& entry : results_.cars()) {
        const CarControl* control = entry.control.get();
        // Cars that finished or were wrecked are passed over, so their recorded times are not
        // touched again.
        if (!control || entry.outcome != RaceResults::Outcome::Racing) continue;
        results_.NoteLap(entry, control->currentLap, raceSeconds);
        // The player's finish comes through RaceOver, which holds its lap at the last one.
        if (!entry.player && control->currentLap > CarControl::kRaceLaps) {
            // currentLap is the lap being driven, so a car is done when the counter goes past the
            // last lap: in a race of 3 laps, when it turns 4.
            results_.Finish(entry, raceSeconds);
        }
    }
}

void raceControllerScript::NoteWreck(engine::GameObject& car) {
    EnterCars();
    // The dead car may no longer be in sceneCars, so it is entered by itself as well.
    RaceResults::Car& entry = results_.Enter(car, constants);
    results_.Wreck(entry, raceSeconds);
    if (!Mode().LastCarStandingWins()) return;
    // Asked only after the wreck is recorded, so that the car just lost no longer counts as
    // standing. A null answer means the derby goes on.
    if (RaceResults::Car* last = results_.LastStanding()) results_.Finish(*last, raceSeconds);
}

std::vector<RaceResults::Row> raceControllerScript::ResultRows() const {
    return results_.Rows(sceneCars, resultPlace);
}

// raceSeconds keeps running for the other cars after the player is done, so the player's stored
// end time is preferred once there is one.
double raceControllerScript::PlayerRaceSeconds() const {
    for (const RaceResults::Car& entry : results_.cars()) {
        if (entry.player && entry.outcome != RaceResults::Outcome::Racing) return entry.endSeconds;
    }
    return raceSeconds;
}

void raceControllerScript::RankCars() {
    // An exchange sort: equal scores never swap, so the order among them is the list's own.
    const size_t count = sceneCars.size();
    // A car that is gone or has no CarControl gets a score far below the rest and sinks to the end
    // of the list. Scores are looked up by index at each comparison, so they follow the swaps.
    auto score = [this](size_t i) {
        const CarControl* car = ControlOf(sceneCars[i]);
        return car ? car->resultPosition : -1.0e30f;
    };
    // Scores 10, 30, 20 become 30, 10, 20 in the first pass and 30, 20, 10 in the second.
    for (size_t i = 0; i + 1 < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            if (score(i) < score(j)) std::swap(sceneCars[i], sceneCars[j]);
        }
    }
    // Entries without a CarControl sit at the end by now, so the cars that have one are numbered
    // 1, 2, 3 without gaps.
    for (size_t i = 0; i < count; ++i) {
        if (CarControl* car = ControlOf(sceneCars[i])) car->racePosition = static_cast<int>(i) + 1;
    }
}

int raceControllerScript::RaceCarCount() const {
    return static_cast<int>(sceneCars.size());
}

// The index follows the current ranking, so entry 0 need not be the player. A valid index can
// still give null when the car itself is gone.
engine::GameObject* raceControllerScript::RaceCar(int index) const {
    if (index < 0 || index >= RaceCarCount()) return nullptr;
    return sceneCars[static_cast<size_t>(index)].get();
}

const std::vector<engine::TransformRef>& raceControllerScript::Checkpoints() const {
    return checkpoints;
}

void raceControllerScript::OnCarDeath(engine::GameObject& car) {
    const bool battleRoyal = Mode().RespawnsCars();
    // Has to stay above the isRace test, or wrecks after the player's finish would be lost.
    if (!battleRoyal) NoteWreck(car);
    if (!isRace) return;
    const CarControl* control = car.GetComponent<CarControl>();
    if (control && control->human) {
        if (battleRoyal) {
            StartRoutine(RespawnPlayer());
        } else {
            // The place already reflects earlier deaths: starting from 5, a player who dies after
            // two others ends in place 3.
            RaceOver(playerPlace);
        }
        return;
    }
    if (battleRoyal) {
        // Online the other cars are players': each owner brings its own car back, and the new
        // one joins the race by itself.
        if (Mode().RespawnsComputerCars()) {
            StartRoutine(RespawnBot(engine::Ref<engine::GameObject>(&car)));
        } else {
            RemoveRaceCar(car);
        }
        return;
    }
    // From 5 the place goes 4, 3, 2, 1, and the death that finds it at 2 makes the player the
    // winner. RaceOver runs before the removal, so the dying car is still listed while the results
    // are closed.
    const int before = playerPlace;
    --playerPlace;
    if (before == 2) RaceOver(1);
    RemoveRaceCar(car);
}

// A second entry for the same car would take two places in the ranking and raise the car count, so
// a listed car is left alone.
void raceControllerScript::AddRaceCar(engine::GameObject& car) {
    const bool listed = std::any_of(
        sceneCars.begin(), sceneCars.end(),
        [&car](const engine::Ref<engine::GameObject>& entry) { return entry.get() == &car; });
    if (!listed) sceneCars.emplace_back(&car);
}

void raceControllerScript::RemoveRaceCar(engine::GameObject& car) {
    std::erase_if(sceneCars, [&car](const engine::Ref<engine::GameObject>& entry) {
        return entry.get() == &car;
    });
}

int raceControllerScript::RecordCareerResult(int place) {
    const int currentCarrierDivision = this->currentCarrierDivision();
    const int currentCarrierRace = this->currentCarrierRace();
    // A division or race outside the catalogue pays nothing and leaves the store untouched.
    if (!constants || currentCarrierDivision < 0 ||
        currentCarrierDivision >= static_cast<int>(constants->divisions.size())) {
        return 0;
    }
    const division& d = constants->divisions[static_cast<size_t>(currentCarrierDivision)];
    if (currentCarrierRace < 0 || currentCarrierRace >= static_cast<int>(d.races.size())) return 0;
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    const int lastPlace = this->lastPlace();
    const int reward =
        RewardForPlace(d.races[static_cast<size_t>(currentCarrierRace)].reward, place);
    const std::string statusKey = PrefKeys::DivisionStatus(currentCarrierDivision);
    const bool completeBefore = store.GetInt(statusKey) == 2;
    // Zero has to be tested by itself, because no real place is below it. With a best of 3, a
    // second place is stored and a fourth is not.
    if (lastPlace == 0 || place < lastPlace) {
        store.SetInt(PrefKeys::DivisionRaceLastPlace(currentCarrierDivision, currentCarrierRace),
                     place);
        store.SetInt(statusKey, 1);
    }
    const bool lastRace = currentCarrierRace == static_cast<int>(d.races.size()) - 1;
    // This looks at the place just reached, not at the best one, so it also applies when the
    // result is no improvement.
    if (place <= 3 && lastRace) {
        store.SetInt(statusKey, 2);
        // A division pays its gold the first time it is completed.
        if (!completeBefore) goldReward += kGoldForDivision;
    }
    store.SetInt(PrefKeys::menuIndex, 2);
    return reward;
}

void raceControllerScript::RaceOver(int place) {
    if (!isRace) return;
    resultPlace = place;
    // The player's car finished its laps or outlived the others: its time stops here.
    EnterCars();
    for (RaceResults::Car& entry : results_.cars()) {
        if (entry.player) results_.Finish(entry, raceSeconds);
    }
    // Must be set before RecordCareerResult, which adds to it: a win that also completes a
    // division for the first time gives 1 + 5 = 6.
    goldReward = place == 1 ? kGoldForFirstPlace : 0;
    const SavedProgress saved = SavedProgress::Of(engine());
    engine::PreferenceStore& store = saved.store();
    {
        // The result, the money and the gold reach the file together or not at all.
        engine::PreferenceStore::Transaction result(store);
        if (Mode().Career()) {
            raceReward = RecordCareerResult(place);
        } else {
            // Integer division drops the odd unit: a bonus of 75 pays 37.
            raceReward = RewardForPlace(placeBonus, place) / 2;
        }
        playerMoney = AddAmount(playerMoney, raceReward);
        store.SetInt(PrefKeys::playerMoney, playerMoney);
        if (goldReward > 0) {
            store.SetInt(PrefKeys::playerGold,
                         AddAmount(saved.ReadAmount(PrefKeys::playerGold, 0), goldReward));
        }
    }
    SetLabel(engine(), "RewardText", std::to_string(raceReward));
    SetLabel(engine(), "PlaceText", std::to_string(place));
    SetLabel(engine(), "GoldRewardText", goldReward > 0 ? "+" + std::to_string(goldReward) : "");
    MoveMenu(engine().Find("PlayerPlaceInfo"), true);
    // From here FixedUpdate stops ranking, and another call of RaceOver returns at once, so the
    // reward is not paid twice.
    isRace = false;
}

engine::Routine raceControllerScript::RespawnBot(engine::Ref<engine::GameObject> car) {
    co_await engine::Seconds{kRespawnDelay};
    // Fetched after the wait, since the scene object may have gone in the meantime.
    mainSceneScript* scene = mainSceneObject.get();
    if (!scene || respawnCarModels < 1) co_return;
    engine::Random& random = engine().random();
    for (size_t k = 0; k < sceneCars.size(); ++k) {
        // The dead car may be gone already (it removes itself); its entry still reads as it.
        if (!sceneCars[k].SameObject(car)) continue;
        // Range leaves out its upper bound: with 4 models, Range(1, 5) gives 1 to 4.
        const int model = random.Range(1, respawnCarModels + 1);
        const int point = random.Range(1, kRespawnPoints + 1);
        engine::GameObject* fresh =
            scene->SpawnCar(PrefKeys::CarTemplate(model), scene->SpawnPoint(point), false, false);
        // Written into the dead car's slot, so the list keeps its length and the other cars their
        // indexes. The slot also takes a null if no car was spawned.
        sceneCars[k] = fresh;
        const int a = random.Range(0, static_cast<int>(sceneCars.size()));
        // A car must not chase itself, so drawing its own index falls back to entry 0. For slot 2
        // of 4, draws 0, 1 and 3 stand and 2 becomes 0.
        const size_t chased = a == static_cast<int>(k) ? 0 : static_cast<size_t>(a);
        if (fresh) ChaseCar(*fresh, sceneCars[chased].get());
    }
}

engine::Routine raceControllerScript::RespawnPlayer() {
    co_await engine::Seconds{kRespawnDelay};
    mainSceneScript* scene = mainSceneObject.get();
    if (!scene) co_return;
    engine::GameObject* car = scene->RespawnPlayerCar();
    // The player's car belongs at the front in this mode, so the new one takes over that slot, or
    // starts the list if it is empty.
    if (sceneCars.empty()) {
        sceneCars.emplace_back(car);
    } else {
        sceneCars.front() = car;
    }
}

// Returns at once; the panel goes on sliding as a routine of this object.
void raceControllerScript::MoveMenu(engine::GameObject* menu, bool visible) {
    StartRoutine(SlideMenu(menu, visible));
}
