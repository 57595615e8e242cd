/*
 * Four race screen displays that read the race in LateUpdate and write it to UI elements. Speed,
 * lap times and the result table remember what they last showed and leave their labels alone until
 * it changes, while the map moves its dots every frame. Speed and map follow the scene's current
 * vehicle, and the lap display uses that same car to find its entry in the race results. Without a
 * race controller, the displays that depend on it keep their last state.
 */
#include "game/race/RaceScreenDisplays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/VehicleController.h"
#include "game/race/RaceResults.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"

namespace {

// Writes the characters into the label's own string: no new string while the figure fits the
// room it already has.
void Write(engine::Text* label, const char* characters, size_t length) {
    if (label) label->text.assign(characters, length);
}

long long Tenths(double seconds) {
    // The small addition keeps a time stored a hair below a tenth from dropping to the one before.
    // It also lets a tenth count survive division by 10 and formatting: 834 becomes 83.4 and reads
    // 1:23.4.
    return static_cast<long long>(std::floor(std::max(0.0, seconds) * 10.0 + 1e-4));
}

// A time to the tenth on the label when it differs from the one shown; -1 is no time.
void ShowTenths(engine::Text* label, long long tenths, long long& shown) {
    // Without a label the remembered value stays as it was, so a label set later still gets its
    // text.
    if (!label || tenths == shown) return;
    shown = tenths;
    if (tenths < 0) {
        Write(label, LapTimesDisplay::kNoTime,
              std::char_traits<char>::length(LapTimesDisplay::kNoTime));
        return;
    }
    char characters[24];
    const size_t length =
        FormatRaceTime(static_cast<double>(tenths) / 10.0, 1, characters, sizeof characters);
    Write(label, characters, length);
}

}  // namespace

void SpeedDisplay::LateUpdate() {
    const mainSceneScript* race = scene.get();
    engine::GameObject* car = race ? race->currentVehicle.get() : nullptr;
    if (car_.get() != car) {
        car_ = car;
        vehicle_ = car ? car->GetComponent<engine::VehicleController>() : nullptr;
        // A full interval makes the check below pass at once, so a new car's speed shows in this
        // same frame.
        sinceRefresh_ = kRefreshSeconds;
    }
    // Unscaled time keeps the refresh rate independent of the game's time scale.
    sinceRefresh_ += engine().time().unscaledDeltaTime;
    if (sinceRefresh_ < kRefreshSeconds) return;
    sinceRefresh_ = 0.0f;
    const engine::VehicleController* vehicle = vehicle_.get();
    const int speed = vehicle ? static_cast<int>(std::lround(vehicle->speed())) : 0;
    if (speed == shown_) return;
    shown_ = speed;
    char characters[16];
    const int length = std::snprintf(characters, sizeof characters, "%d", speed);
    Write(speedText.get(), characters, static_cast<size_t>(std::max(length, 0)));
}

void LapTimesDisplay::LateUpdate() {
    const raceControllerScript* controller = race.get();
    const mainSceneScript* raceScene = scene.get();
    if (!controller) return;
    ShowTenths(raceTimeText.get(), Tenths(controller->PlayerRaceSeconds()), shownRace_);

    const engine::GameObject* car = raceScene ? raceScene->currentVehicle.get() : nullptr;
    const RaceResults::Car* player = controller->Results().Find(car);
    long long lap = -1, best = -1;
    if (player) {
        // The running lap shows only while the car races and has begun lap 1; otherwise -1 blanks
        // it. The best lap stays on show after the race ends.
        if (player->outcome == RaceResults::Outcome::Racing && player->lap >= 1) {
            lap = Tenths(controller->raceSeconds - player->lapStart);
        }
        if (player->bestLap > 0.0) best = Tenths(player->bestLap);
    }
    ShowTenths(lapTimeText.get(), lap, shownLap_);
    ShowTenths(bestLapText.get(), best, shownBest_);
}

void TrackMapDisplay::LateUpdate() {
    const raceControllerScript* controller = race.get();
    const mainSceneScript* raceScene = scene.get();
    if (!controller) return;
    const engine::GameObject* player = raceScene ? raceScene->currentVehicle.get() : nullptr;
    size_t next = 0;
    for (const engine::Ref<engine::GameObject>& entry : controller->sceneCars) {
        const engine::GameObject* car = entry.get();
        if (!car || car == player) continue;
        // Dots are handed out in list order and belong to no particular car, so one may stand for
        // another car when the list changes. Cars beyond the last dot aren't drawn.
        if (next >= carDots.size()) break;
        if (engine::RectTransform* dot = carDots[next++].get()) Place(*dot, car);
    }
    // Cars out of the race leave the map.
    for (; next < carDots.size(); ++next) {
        if (engine::RectTransform* dot = carDots[next].get()) Place(*dot, nullptr);
    }
    if (engine::RectTransform* dot = playerDot.get()) Place(*dot, player);
}

void TrackMapDisplay::Place(engine::RectTransform& dot, const engine::GameObject* car) {
    engine::GameObject& object = dot.gameObject();
    if (object.activeSelf() != (car != nullptr)) object.SetActive(car != nullptr);
    if (!car) return;
    const engine::Vector3 at = car->transform().position();
    // World x and z become map fractions from 0 to 1. Clamping keeps a car outside the mapped area
    // on the edge: 1.2 becomes 1.
    const engine::Vector2 uv{origin.x + at.x * scale.x, origin.y + at.z * scale.y};
    const engine::Vector2 clamped = glm::clamp(uv, engine::Vector2(0.0f), engine::Vector2(1.0f));
    // The vertical fraction is flipped: 0.25 on a map 200 high lands at 150.
    dot.SetAnchoredPosition({clamped.x * mapSize.x, (1.0f - clamped.y) * mapSize.y});
}

void ResultTableDisplay::LateUpdate() {
    const raceControllerScript* controller = race.get();
    if (!controller) return;
    const int version = controller->Results().version();
    // Rows are rebuilt only when a car finishes or is wrecked, or when the player's result place
    // changes, which spares building strings every frame.
    if (version == shownVersion_ && controller->resultPlace == shownPlace_) return;
    shownVersion_ = version;
    shownPlace_ = controller->resultPlace;
    const std::vector<RaceResults::Row> filled = controller->ResultRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        engine::GameObject* root = row.root.get();
        if (!root) continue;
        // Table rows beyond the number of cars are hidden; results beyond the number of table rows
        // are not shown.
        const bool used = i < filled.size();
        if (root->activeSelf() != used) root->SetActive(used);
        if (!used) continue;
        const RaceResults::Row& result = filled[i];
        if (engine::Text* place = row.place.get()) place->text = std::to_string(result.place);
        if (engine::Text* name = row.name.get()) name->text = result.name;
        if (engine::Text* time = row.time.get()) time->text = result.time;
        if (engine::Image* background = row.background.get()) {
            background->color = result.player ? kPlayerRowColour : kRowColour;
        }
        if (engine::GameObject* mark = row.playerMark.get()) {
            if (mark->activeSelf() != result.player) mark->SetActive(result.player);
        }
    }
}
