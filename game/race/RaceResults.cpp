/*
 * Keeps one entry per car and turns the entries into result rows and time texts. Enter adds a car,
 * NoteLap times its laps, and Finish or Wreck closes the entry; once closed, it ignores further
 * laps and endings. Rows sorts the entries by outcome without changing them, using FormatRaceTime
 * for the finishers. Times passed in must all come from the same race clock, because lap times are
 * differences between them.
 */
#include "game/race/RaceResults.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/GameObject.h"
#include "game/foundation/GameConstants.h"
#include "game/vehicle/CarControl.h"

namespace {

// The race clock adds up 20 ms steps: a hair under a whole tick is that tick.
constexpr double kTickSlack = 1e-4;

}  // namespace

RaceResults::Car& RaceResults::Enter(engine::GameObject& car, const GameConstants* catalogue) {
    // Entering a car again returns its existing entry unchanged. The reference holds only until a
    // later Enter makes the vector grow past its capacity.
    if (Car* known = Find(&car)) return *known;
    Car entry;
    entry.car = &car;
    entry.control = car.GetComponent<CarControl>();
    if (const CarControl* control = entry.control.get()) {
        entry.name = ModelName(catalogue, control->carName);
        entry.player = control->human;
        // Starting from the car's present counter keeps the first NoteLap from taking that lap for
        // a new one.
        entry.lap = control->currentLap;
    }
    cars_.push_back(std::move(entry));
    return cars_.back();
}

RaceResults::Car* RaceResults::Find(const engine::GameObject* car) {
    for (Car& entry : cars_) {
        if (entry.car.get() == car) return &entry;
    }
    return nullptr;
}

const RaceResults::Car* RaceResults::Find(const engine::GameObject* car) const {
    for (const Car& entry : cars_) {
        if (entry.car.get() == car) return &entry;
    }
    return nullptr;
}

void RaceResults::NoteLap(Car& car, int lap, double now) {
    if (lap == car.lap || car.outcome != Outcome::Racing) return;
    // Lap 0 is not timed. If the counter turns 1 at 4.0 s and 2 at 64.5 s, the first call only
    // sets the lap start and the second records a lap of 60.5 s.
    if (car.lap >= 1) {
        const double lapTime = now - car.lapStart;
        if (car.bestLap <= 0.0 || lapTime < car.bestLap) car.bestLap = lapTime;
    }
    car.lap = lap;
    car.lapStart = now;
}

void RaceResults::Finish(Car& car, double now) {
    if (car.outcome != Outcome::Racing) return;
    // The line ends the last lap too.
    if (car.lap >= 1) {
        const double lapTime = now - car.lapStart;
        if (car.bestLap <= 0.0 || lapTime < car.bestLap) car.bestLap = lapTime;
    }
    car.outcome = Outcome::Finished;
    car.endSeconds = now;
    // The result table compares this number to decide whether to rebuild, so a change of outcome
    // has to raise it.
    ++version_;
}

void RaceResults::Wreck(Car& car, double now) {
    if (car.outcome != Outcome::Racing) return;
    car.outcome = Outcome::Wrecked;
    car.endSeconds = now;
    car.wreckOrder = ++wrecks_;
    ++version_;
}

RaceResults::Car* RaceResults::LastStanding() {
    Car* standing = nullptr;
    for (Car& entry : cars_) {
        // Finished cars count as standing too. The result is null when two or more remain and also
        // when none does.
        if (entry.outcome == Outcome::Wrecked) continue;
        if (standing) return nullptr;
        standing = &entry;
    }
    return standing;
}

std::vector<RaceResults::Row> RaceResults::Rows(
    const std::vector<engine::Ref<engine::GameObject>>& racingOrder, int playerPlace) const {
    std::vector<const Car*> finished, racing, wrecked;
    const Car* player = nullptr;
    for (const Car& entry : cars_) {
        // With a place set, the player is left out of the groups and inserted at the end; with 0
        // or less, the player is sorted like the other cars.
        if (entry.player && playerPlace > 0) {
            player = &entry;
        } else if (entry.outcome == Outcome::Finished) {
            finished.push_back(&entry);
        } else if (entry.outcome == Outcome::Wrecked) {
            wrecked.push_back(&entry);
        }
    }
    // Stable, so cars with equal finish times keep the order in which they were entered.
    std::stable_sort(finished.begin(), finished.end(),
                     [](const Car* a, const Car* b) { return a->endSeconds < b->endSeconds; });
    std::sort(wrecked.begin(), wrecked.end(),
              [](const Car* a, const Car* b) { return a->wreckOrder > b->wreckOrder; });
    // Cars still racing in the ranking's order; any the ranking does not hold after them.
    for (const engine::Ref<engine::GameObject>& car : racingOrder) {
        const Car* entry = Find(car.get());
        if (entry && entry != player && entry->outcome == Outcome::Racing) racing.push_back(entry);
    }
    for (const Car& entry : cars_) {
        if (&entry == player || entry.outcome != Outcome::Racing) continue;
        if (std::find(racing.begin(), racing.end(), &entry) == racing.end()) {
            racing.push_back(&entry);
        }
    }

    std::vector<const Car*> order = finished;
    order.insert(order.end(), racing.begin(), racing.end());
    order.insert(order.end(), wrecked.begin(), wrecked.end());
    if (player) {
        // Place 2 inserts at index 1, behind one other car. A place beyond the list is cut to its
        // end: place 5 with three others puts the player fourth.
        const size_t at = std::min(static_cast<size_t>(playerPlace - 1), order.size());
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), player);
    }

    std::vector<Row> rows;
    rows.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Car& entry = *order[i];
        Row row;
        row.place = static_cast<int>(i) + 1;
        row.name = entry.name;
        row.player = entry.player;
        switch (entry.outcome) {
            case Outcome::Finished:
                row.time = FormatRaceTime(entry.endSeconds);
                break;
            case Outcome::Wrecked:
                row.time = kWrecked;
                break;
            case Outcome::Racing:
                row.time = kRacing;
                break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

size_t FormatRaceTime(double seconds, int decimals, char* out, size_t size) {
    if (size == 0) return 0;
    const int scale = decimals >= 2 ? 100 : 10;
    // Whole ticks are cut, not rounded, so a time never reads ahead of the clock by more than the
    // slack. With two decimals, 83.45 s gives 8345 ticks: 1 minute and 2345 ticks over, written as
    // 1:23.45.
    const long long ticks =
        static_cast<long long>(std::floor(std::max(0.0, seconds) * scale + kTickSlack));
    const long long minutes = ticks / (60LL * scale);
    const long long secondTicks = ticks % (60LL * scale);
    const int n = std::snprintf(out, size, "%lld:%02lld.%0*lld", minutes, secondTicks / scale,
                                decimals >= 2 ? 2 : 1, secondTicks % scale);
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    // snprintf returns the length the full text would need, so a cut text is reported at the
    // length that fits before the terminator.
    return std::min(static_cast<size_t>(n), size - 1);
}

std::string FormatRaceTime(double seconds) {
    char text[32];
    const size_t length = FormatRaceTime(seconds, 2, text, sizeof text);
    return std::string(text, length);
}

std::string ModelName(const GameConstants* catalogue, const std::string& carName) {
    // carName is "car" + N for catalogue vehicle N.
    constexpr size_t kPrefix = 3;
    if (catalogue && carName.size() > kPrefix && carName.compare(0, kPrefix, "car") == 0) {
        // "car3" gives 3 and so index 2. Without leading digits atoi gives 0, which fails the
        // range check, and carName is returned as it is.
        const int number = std::atoi(carName.c_str() + kPrefix);
        if (number >= 1 && number <= static_cast<int>(catalogue->vehicles.size())) {
            const std::string& name = catalogue->vehicles[static_cast<size_t>(number - 1)].name;
            if (!name.empty()) return name;
        }
    }
    return carName;
}
