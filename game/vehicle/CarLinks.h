#pragma once

#include "engine/core/Component.h"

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
    // The catalogue, for the smoke, fire and explosion effects and the track flags.
    virtual const GameConstants* Catalogue() const = 0;
};

// The race controller on the track's "RaceController" object (raceControllerScript).
class RaceControllerLink : public engine::Component {
  public:
    // The cars in the race (its sceneCars), in the controller's current order.
    virtual int RaceCarCount() const = 0;
    // Entry index of that list; null for a car that is gone.
    virtual engine::GameObject* RaceCar(int index) const = 0;
};
