#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/vehicle/TransformRef.h"

namespace engine {
class GameObject;
}
class GameConstants;

// What a car uses of the scene around it. The garage and the race create cars, so the car
// cannot name their controllers; each of them derives from one of these, and the car finds it
// on the scene object of that name when it assembles itself.

// The car specs panel on the garage's "CarSpecs" object (carSpecsScript).
class CarSpecsLink : public engine::Component {
  public:
    // Shows the figures of a car standing in the garage, once it has applied its tuning.
    virtual void UpdateSpecs(engine::GameObject& car) = 0;
};

// The race scene controller on the track's "mainSceneScript" object (mainSceneScript).
class RaceSceneLink : public engine::Component {
  public:
    // The track's derby flag: the car's own race decisions follow this, not its isDerby copy.
    virtual bool IsDerbyTrack() const = 0;
    // A battle royal: a dead car makes room for the one that replaces it.
    virtual bool IsBattleRoyalTrack() const = 0;
    // The catalogue, for the smoke, fire and explosion effects and the track flags.
    virtual const GameConstants* Catalogue() const = 0;
};

// The race controller on the track's "RaceController" object (raceControllerScript).
//
// A car calls it from its first frame, its physics steps, its contacts and its trigger entries.
// The last three have defaults only so that a controller for a scene without laps or deaths
// stays small; raceControllerScript overrides all of them.
class RaceControllerLink : public engine::Component {
  public:
    // The cars in the race (its sceneCars), in the controller's current order.
    virtual int RaceCarCount() const = 0;
    // Entry index of that list; null for a car that is gone.
    virtual engine::GameObject* RaceCar(int index) const = 0;

    // The track's checkpoints in driving order (its checkpoints); entry 0 is the start and
    // finish line. Each car of a lap race copies them on its first frame. Default: none.
    virtual const std::vector<engine::TransformRef>& Checkpoints() const;
    // A car died: by running out of hit points or in a death trigger. Called once per car,
    // from inside the physics step; the car is still in the scene (on a battle royal track it
    // removes itself 3 s later). Default: nothing.
    virtual void OnCarDeath(engine::GameObject& car);
    // The player's car completed its last lap; place is its racePosition (1-based) at that
    // moment. A finished car that rolls over the line again calls it again: the first call
    // counts. Default: nothing.
    virtual void RaceOver(int place);
    // Another player's car has come into the race on this device (online): it races from now
    // on, after the cars already in the list. Default: nothing.
    virtual void AddRaceCar(engine::GameObject& car);
    // Another player's car has gone from this device (its owner left): it is out of the list.
    // Default: nothing.
    virtual void RemoveRaceCar(engine::GameObject& car);
};
