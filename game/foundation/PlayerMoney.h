#pragma once

#include "engine/core/Component.h"

namespace engine {
class Engine;
}

// The player's money lives in the store; the garage, while it is loaded, keeps a copy for its
// labels and purchases. Money paid from elsewhere goes through here, so the copy never holds an
// amount the store does not: a race's rewarded video usually ends after the garage has opened.

// The garage's side: its copy and its label take the stored amount at once.
class StoredMoneyHolder : public engine::Component {
  public:
    virtual void OnStoredMoneyChanged(int money) = 0;
};

// What a player starts with, and what unreadable stored money reads as.
inline constexpr int kStartingMoney = 10000;

// Adds amount to the money in the store as it stands now, within 0 .. the most money can be,
// and hands the sum to the loaded garage, if there is one (on its "MainObject"). Returns the new
// amount.
int AddStoredMoney(engine::Engine& engine, int amount);
