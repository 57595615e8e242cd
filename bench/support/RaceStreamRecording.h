#pragma once

// A recorded car state stream: a single race of five cars on a lap track, driven headless (the
// player's car by the autopilot, the others by the computer drivers), each car's state written
// 20 times a second as a networked car writes it: 16 driving values, a camber per wheel, then the
// 48 vehicle, position and race values, in that order and with those types.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/net/protocol/Value.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/foundation/PrefKeys.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"
#include "game/vehicle/CarControl.h"
#include "tests/support/HeadlessGame.h"

namespace benchsupport {

using engine::net::List;
using engine::net::Value;

// One update of the car's stream, appended to values.
inline void WriteCarStream(const engine::GameObject& car, List& values) {
    const auto* v = car.GetComponent<engine::VehicleController>();
    const auto* control = car.GetComponent<CarControl>();
    if (!v || !control) return;
    const auto add = [&](Value value) { values.push_back(std::move(value)); };
    add(v->gasInput);
    add(v->brakeInput);
    add(v->steerInput);
    add(v->handbrakeInput);
    add(v->boostInput);
    add(v->clutchInput);
    add(v->idleInput);
    add(v->gear);
    add(v->direction);
    add(v->changingGear);
    add(v->semiAutomaticGear);
    add(v->fuelInput);
    add(v->engineRunning);
    add(v->lowBeamHeadLightsOn);
    add(v->highBeamHeadLightsOn);
    add(static_cast<int32_t>(v->indicatorsOn));
    for (const engine::WheelCollider* wheel : v->wheels()) add(wheel->camber);
    add(v->applyEngineTorqueToExtraRearWheelColliders);
    add(static_cast<int32_t>(v->_wheelTypeChoise));
    add(v->biasedWheelTorque);
    add(v->canGoReverseNow);
    add(v->engineTorque);
    add(v->brakeTorque);
    add(v->minEngineRPM);
    add(v->maxEngineRPM);
    add(v->engineInertia);
    add(v->useRevLimiter);
    add(v->useExhaustFlame);
    add(v->useClutchMarginAtFirstGear);
    add(v->highspeedsteerAngle);
    add(v->highspeedsteerAngleAtspeed);
    add(v->antiRollFrontHorizontal);
    add(v->antiRollRearHorizontal);
    add(v->antiRollVertical);
    add(v->maxspeed);
    add(v->engineHeat);
    add(v->engineHeatMultiplier);
    add(v->totalGears);
    add(v->gearShiftingDelay);
    add(v->gearShiftingThreshold);
    add(v->clutchInertia);
    add(v->NGear);
    add(v->launched);
    add(v->ABS);
    add(v->TCS);
    add(v->ESP);
    add(v->steeringHelper);
    add(v->tractionHelper);
    add(v->applyCounterSteering);
    add(v->useNOS);
    add(v->useTurbo);
    add(car.transform().position());
    add(car.transform().rotation());
    const engine::Rigidbody* body = v->rigidbody();
    add(body ? body->velocity() : engine::Vector3(0.0f));
    for (int part : {control->wheelIndex, control->frontBumperIndex, control->rearBumperIndex,
                     control->bodyTextureIndex, control->hoodIndex, control->LDoorIndex,
                     control->RDoorIndex, control->trunkIndex}) {
        add(static_cast<int32_t>(part));
    }
    add(control->hitPoints);
    add(static_cast<int32_t>(control->racePosition));
    add(static_cast<int32_t>(control->currentLap));
}

struct RaceStreamRecording {
    std::vector<std::vector<List>> cars;  // per car, its updates in order
    double racedSeconds = 0;              // from the start signal to the last update
    size_t Updates() const {
        size_t total = 0;
        for (const auto& car : cars) total += car.size();
        return total;
    }
};

// Races the lap track for seconds after the start signal and records every car's stream at
// rate updates a second (from the scene's start when fromSceneStart, else from the signal).
inline RaceStreamRecording RecordRace(int trackIndex, double seconds, uint64_t seed, int rate = 20,
                                      bool fromSceneStart = false) {
    constexpr float kFrame = 0.01f;
    testsupport::HeadlessGame game{"rustwing-bench-stream", seed};
    engine::Engine& engine = game.engine;
    game.store.SetInt(PrefKeys::CarTemplate(1), 1);
    game.store.SetInt(PrefKeys::carIndex, 0);
    game.store.SetInt(PrefKeys::trackIndex, trackIndex);
    game.store.SetInt(PrefKeys::isCarrier, 0);
    engine.scenes().LoadScene("track" + std::to_string(trackIndex + 1));
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    engine.Get<engine::Input>()->driving().autopilot = true;
    engine::GameObject* sceneObject = engine.Find("mainSceneScript");
    auto* scene = sceneObject ? sceneObject->GetComponent<mainSceneScript>() : nullptr;
    RaceStreamRecording recording;
    if (!scene || !scene->currentVehicle) return recording;
    const auto* player = scene->currentVehicle->GetComponent<engine::VehicleController>();
    std::vector<engine::GameObject*> cars;
    for (const auto& car : scene->sceneCars) {
        if (car) cars.push_back(car.get());
    }
    recording.cars.resize(cars.size());
    const int framesPerUpdate = static_cast<int>(1.0 / (kFrame * rate) + 0.5);
    bool started = false;
    double raced = 0.0;
    for (long frame = 0; raced < seconds && frame < 1000000; ++frame) {
        engine.Frame(kFrame);
        if (!started && player && player->canControl) started = true;
        if (started) raced += kFrame;
        if ((!started && !fromSceneStart) || frame % framesPerUpdate != 0) continue;
        for (size_t c = 0; c < cars.size(); ++c) {
            List update;
            update.reserve(68);
            WriteCarStream(*cars[c], update);
            if (!update.empty()) recording.cars[c].push_back(std::move(update));
        }
    }
    recording.racedSeconds = raced;
    return recording;
}

}  // namespace benchsupport
