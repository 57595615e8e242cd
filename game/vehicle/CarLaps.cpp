// CarControl on a lap race: the checkpoints it follows, the laps it counts, the score the race
// controller ranks it by, and the player's lap and position labels.

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/VehicleController.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/CarLinks.h"

namespace {

constexpr const char* kCheckpointTag = "checkpoint";

void SetLabel(engine::Text& label, const char* characters, int length) {
    const std::string_view text(characters, static_cast<size_t>(std::max(length, 0)));
    if (label.text != text) label.text.assign(text);
}

engine::Text* LabelNamed(engine::Engine& engine, const char* name) {
    engine::GameObject* object = engine.Find(name);
    return object ? object->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

void CarControl::SetupRace() {
    RaceSceneLink* scene = mainScene.get();
    RaceControllerLink* race = raceController.get();
    if (!scene || scene->IsDerbyTrack() || !race) return;
    checkpoints = race->Checkpoints();
    if (static_cast<size_t>(nextCheckpointIndex) < checkpoints.size()) {
        nextCheckPoint = checkpoints[static_cast<size_t>(nextCheckpointIndex)];
    }
}

// The player's labels: bound on a lap race, bound and emptied on a derby track.
void CarControl::SetupLapLabels() {
    if (!human) return;
    RaceSceneLink* scene = mainScene.get();
    const bool derby = scene && scene->IsDerbyTrack();
    const bool lapRace = scene && !scene->IsDerbyTrack() && raceController;
    if (!derby && !lapRace) return;
    lapText = LabelNamed(engine(), "LapText");
    posText = LabelNamed(engine(), "PosText");
    if (!derby) return;
    if (engine::Text* label = lapText.get()) label->text.clear();
    if (engine::Text* label = posText.get()) label->text.clear();
}

void CarControl::HandleCheckpoint(engine::Collider& trigger) {
    if (!trigger.gameObject().CompareTag(kCheckpointTag)) return;
    const size_t count = checkpoints.size();
    const size_t next = static_cast<size_t>(nextCheckpointIndex);
    if (next < count && checkpoints[next].get() == &trigger.transform()) {
        const int old = nextCheckpointIndex;
        nextCheckpointIndex = old + 1;
        if (static_cast<size_t>(nextCheckpointIndex) == count) {
            nextCheckpointIndex = 0;
        } else if (old == 0) {
            ++currentLap;  // over the start and finish line
        }
    }
    if (currentLap <= kRaceLaps) return;
    // The last lap is complete: the car drives no more, and the player's race is over.
    if (human) {
        currentLap = kRaceLaps;
        if (RaceControllerLink* race = raceController.get()) race->RaceOver(racePosition);
    }
    if (engine::VehicleController* controller = carController()) controller->canControl = false;
}

void CarControl::CalculatePosition() {
    if (checkpoints.empty()) return;
    const int count = static_cast<int>(checkpoints.size());
    // Heading for the line means every other checkpoint of the lap is behind.
    const int passed = nextCheckpointIndex == 0 ? count : nextCheckpointIndex;
    if (nextCheckpointIndex < 0 || nextCheckpointIndex >= count) return;
    engine::Transform* next = checkpoints[static_cast<size_t>(nextCheckpointIndex)].get();
    if (!next) return;
    const float distance = glm::length(next->position() - transform().position());
    const int progress = currentLap * 1000000 + passed * 10000;
    resultPosition = (1000.0f - distance) + static_cast<float>(progress);
    if (human) ShowLapAndPosition();
}

// Each physics step: the labels change only when a figure does, written into their own strings.
void CarControl::ShowLapAndPosition() {
    char characters[32];
    if (engine::Text* label = lapText.get()) {
        const int length =
            std::snprintf(characters, sizeof characters, "LAP %d/%d", currentLap, kRaceLaps);
        SetLabel(*label, characters, length);
    }
    engine::Text* label = posText.get();
    RaceControllerLink* race = raceController.get();
    if (label && race) {
        const int length = std::snprintf(characters, sizeof characters, "POS %d/%d", racePosition,
                                         race->RaceCarCount());
        SetLabel(*label, characters, length);
    }
}
