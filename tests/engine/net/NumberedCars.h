#pragma once

#include <map>
#include <vector>

#include "engine/net/Client.h"
#include "tests/fuzz/FuzzSeeds.h"

// Cars whose every update carries its number, so a reader can tell which of the owner's
// updates it got, whether whole and in order.
namespace engine::net::testing {

constexpr size_t kCounterSlot = 7;  // the gear's slot carries the update's number here

// A car driving on: update k is the race's k-th, its number in the gear's slot.
struct DrivingCar : StreamObserver {
    int32_t next = 1;
    std::map<int32_t, List> written;
    void WriteState(List& values) override {
        values = fuzz::CarUpdate(next);
        values[kCounterSlot] = Value(next);
        written[next++] = values;
    }
    void ReadState(const List&) override {}
};

// Another player's copy of a car: every update it was handed, in the order it was.
struct CarCopy : StreamObserver {
    std::vector<List> read;
    void WriteState(List&) override {}
    void ReadState(const List& values) override { read.push_back(values); }
};

}  // namespace engine::net::testing
