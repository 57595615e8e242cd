#include <gtest/gtest.h>

#include "engine/audio/AudioLibrary.h"
#include "engine/audio/AudioSource.h"
#include "engine/vehicle/VehicleSounds.h"
#include "tests/engine/VehicleTestSupport.h"

namespace vehicle_test {
namespace {

// Short clips in place of the generated ones: the tests hear levels, not music.
std::shared_ptr<AudioClip> Tone(const char* name) {
    return std::make_shared<AudioClip>(name, 1, std::vector<int16_t>(4410, 1000));
}

struct VehicleSoundsTest : VehicleTest {
    AudioLibrary library;
    VehicleSoundsTest() {
        for (const char* name : {"engine", "squeal", "impactSoft", "impactHard"}) {
            // The library receives a function that makes the clip; the name is captured by value
            // because the loop variable changes on each pass.
            library.Define(name, [name] { return Tone(name); });
        }
        engine.Provide<AudioLibrary>(&library);
    }
};

}  // namespace

TEST_F(VehicleSoundsTest, TheEngineRisesInPitchAndVolumeWithThrottleAndStopsWithTheEngine) {
    TestCar car = MakeCar("car");
    auto* sounds = car.object->AddComponent<VehicleSounds>();
    Simulate(0.5f);
    AudioSource* engineSound = sounds->engineSource();
    ASSERT_TRUE(engineSound && engineSound->isPlaying());
    const float idlePitch = engineSound->pitch;
    const float idleVolume = engineSound->volume;
    Drive(car, 1.0f);
    Simulate(3.0f);
    EXPECT_GT(engineSound->pitch, idlePitch);
    EXPECT_GT(engineSound->volume, idleVolume);
    car.controller->KillOrStartEngine();
    Simulate(0.1f);
    EXPECT_EQ(engineSound->volume, 0.0f);
}

TEST_F(VehicleSoundsTest, TyresSquealOnlyWhileTheCarSlides) {
    TestCar car = MakeCar("car");
    auto* sounds = car.object->AddComponent<VehicleSounds>();
    Drive(car, 1.0f);
    Simulate(4.0f);
    EXPECT_EQ(sounds->squealSource()->volume, 0.0f);  // straight, gripping
    Drive(car, 0.0f, 0.8f, 0.0f, 1.0f);               // handbrake turn
    float loudest = 0.0f;
    // The condition returns false every time, so the full second runs and it serves as a per-frame
    // hook. Keeping the peak catches a squeal that has faded by the end.
    Simulate(1.0f, [&] {
        loudest = std::max(loudest, sounds->squealSource()->volume);
        return false;
    });
    EXPECT_GT(loudest, 0.0f);
}

}  // namespace vehicle_test
