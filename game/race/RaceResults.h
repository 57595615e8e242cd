#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class GameObject;
}
class CarControl;
class GameConstants;

// How every car of a race is doing and how it ended: its laps and best lap, the race time at
// which it finished or the order in which it was wrecked. The race controller keeps it as it
// learns of laps, finishes and wrecks; the race screen reads the player's lap times from it and
// the result panel its rows.
class RaceResults {
  public:
    enum class Outcome { Racing, Finished, Wrecked };

    struct Car {
        engine::Ref<engine::GameObject> car;
        engine::Ref<CarControl> control;
        std::string name;  // the model's name in the catalogue
        bool player = false;
        Outcome outcome = Outcome::Racing;
        double endSeconds = 0.0;  // race time of the finish or the wreck
        int wreckOrder = 0;       // 1 for the first car wrecked
        int lap = 0;              // the lap counter last seen
        double lapStart = 0.0;    // race time the current lap began; lap 0 has none
        double bestLap = 0.0;     // 0 until a lap is complete
    };

    struct Row {
        int place = 0;
        std::string name;
        std::string time;  // "1:23.45", "WRECKED" or "RACING"
        bool player = false;
    };

    static constexpr const char* kWrecked = "WRECKED";
    static constexpr const char* kRacing = "RACING";

    RaceResults() { cars_.reserve(kExpectedCars); }

    // The car's entry, added the first time the car is seen.
    Car& Enter(engine::GameObject& car, const GameConstants* catalogue);
    Car* Find(const engine::GameObject* car);
    const Car* Find(const engine::GameObject* car) const;

    // The lap counter of a car read `lap` at race time `now`: a new lap began, and the one
    // before it, unless it was the run up to the line, is complete.
    void NoteLap(Car& car, int lap, double now);
    void Finish(Car& car, double now);
    void Wreck(Car& car, double now);
    // The one car not yet wrecked, when only one is left: the last one standing.
    Car* LastStanding();

    // Every car by place: the finished by time, then those still racing in the order given
    // (the ranking), then the wrecked, the last one wrecked first. The player's car stands at
    // playerPlace when that is set (the place its race ended with), the others around it.
    std::vector<Row> Rows(const std::vector<engine::Ref<engine::GameObject>>& racingOrder,
                          int playerPlace) const;

    const std::vector<Car>& cars() const { return cars_; }
    std::vector<Car>& cars() { return cars_; }
    // Changes with every finish and wreck: when the rows are worth building again.
    int version() const { return version_; }

  private:
    // A race holds the player's car and a few computer cars; room for them from the start.
    static constexpr size_t kExpectedCars = 8;

    std::vector<Car> cars_;
    int wrecks_ = 0;
    int version_ = 0;
};

// A race time as minutes, seconds and `decimals` (1 or 2) digits of the second, "1:23.45",
// written into out; returns its length. Negative times read as 0.
size_t FormatRaceTime(double seconds, int decimals, char* out, size_t size);
std::string FormatRaceTime(double seconds);
// The catalogue name of the car model a CarControl's carName ("car3") belongs to; the carName
// itself when the catalogue has no such car.
std::string ModelName(const GameConstants* catalogue, const std::string& carName);
