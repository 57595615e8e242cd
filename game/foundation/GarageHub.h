#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
class GameConstants;

// What the garage's parts (the car shop, the tuning panels, the options, the race choice) may
// ask of the garage that holds them. A part owns its own panels and state; whatever it needs
// beyond them goes through here, never into another part's panels.
class GarageHub {
  public:
    virtual engine::Engine& garageEngine() const = 0;
    virtual GameConstants* catalogue() const = 0;

    // The garage's panel fade: the newest fade of a panel wins.
    virtual void MoveMenu(engine::GameObject* menu, bool visible) = 0;
    // Routines run on the garage itself, so that its stop-all ends every one of them.
    virtual engine::RoutineId Run(engine::Routine routine) = 0;
    virtual void StopAll() = 0;

    // The pivot the garage camera glides to, by name or as an object.
    virtual void SetViewpoint(const char* pivotName) = 0;
    virtual void SetTarget(engine::GameObject* pivot) = 0;

    // The car on show in the garage room, or nullptr.
    virtual engine::GameObject* shownCar() const = 0;

    // The player's purse: its copies, and a charge written through to the store at once.
    virtual int money() const = 0;
    virtual int gold() const = 0;
    virtual void Spend(int amount, bool inGold) = 0;

  protected:
    ~GarageHub() = default;
};

// The common base of the garage's parts: the hub they belong to and its services.
class GaragePart {
  public:
    explicit GaragePart(GarageHub& hub) : hub_(hub) {}
    GaragePart(const GaragePart&) = delete;
    GaragePart& operator=(const GaragePart&) = delete;

  protected:
    GarageHub& hub() const { return hub_; }
    engine::Engine& engine() const { return hub_.garageEngine(); }
    void MoveMenu(engine::GameObject* menu, bool visible) const { hub_.MoveMenu(menu, visible); }

  private:
    GarageHub& hub_;
};
