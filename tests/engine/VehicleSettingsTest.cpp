// The shared vehicle settings: the control scheme, and the cars' own particles.
#include "VehicleTestSupport.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/input/DrivingControls.h"
#include "engine/input/Input.h"
#include "engine/vehicle/VehicleSettings.h"

namespace vehicle_test {
namespace {

TEST(VehicleSettingsTest, ControllerTypeKeepsDrivingControlsInStep) {
    Engine engine;
    engine.AddSystem<Input>();
    auto& controls = engine.AddSystem<DrivingControls>(engine);
    // Must come before the settings are constructed, since the constructor takes its starting
    // value from the scheme in use.
    controls.SetControlScheme(ControlScheme::SteeringWheel);
    VehicleSettings settings(engine);
    EXPECT_EQ(settings.controllerType(), 2);  // starts from what the controls use

    struct Case {
        int set, stored;
        ControlScheme scheme;
    };
    // The numbers 0 to 3 stand for touch buttons, tilt, steering wheel and joystick. Anything
    // outside falls back to 0 and moves the controls too: 7 comes right after 3, so a setter that
    // merely ignored it would leave 3 and the joystick in place.
    for (const Case& c :
         {Case{0, 0, ControlScheme::TouchButtons}, Case{1, 1, ControlScheme::Tilt},
          Case{3, 3, ControlScheme::Joystick}, Case{7, 0, ControlScheme::TouchButtons},
          Case{-1, 0, ControlScheme::TouchButtons}}) {
        settings.SetControllerType(c.set);
        EXPECT_EQ(settings.controllerType(), c.stored) << c.set;
        EXPECT_EQ(controls.controlScheme(), c.scheme) << c.set;
    }
}

// Without the driving controls (a server, a test) the setting starts at the touch buttons and
// keeps what it is given, cleaned up by the same rule.
TEST(VehicleSettingsTest, WorksWithoutDrivingControls) {
    Engine engine;
    ASSERT_EQ(engine.Get<DrivingControls>(), nullptr);
    VehicleSettings settings(engine);
    EXPECT_EQ(settings.controllerType(), 0);
    struct Case {
        int set, stored;
    };
    // Both out-of-range values follow a valid one other than 0 (7 after 2, -1 after 3), so the
    // stored 0 must come from the fallback and not from the value before.
    for (const Case& c : {Case{2, 2}, Case{7, 0}, Case{3, 3}, Case{-1, 0}, Case{1, 1}}) {
        settings.SetControllerType(c.set);
        EXPECT_EQ(settings.controllerType(), c.stored) << c.set;
    }
}

// The base class holds the engine and is constructed first, so the settings member can be built
// from it. The engine is given the member's address, which lets a test change a field here and
// have the running cars follow it.
struct VehicleParticlesTest : VehicleTest {
    VehicleSettings settings{engine};
    VehicleParticlesTest() { engine.Provide(&settings); }

    // Searches the car afresh on each call, so the result follows effects being removed and made
    // again.
    static std::vector<ParticleSystem*> Effects(const TestCar& car) {
        return car.object->GetComponentsInChildren<ParticleSystem>();
    }
    static int SmokeParticles(const TestCar& car) {
        int count = 0;
        for (ParticleSystem* system : Effects(car)) {
            // Counts only the wheels' smoke; exhaust particles would otherwise hide whether the
            // tyres smoke.
            if (system->gameObject().name() == "WheelSmoke") count += system->particleCount();
        }
        return count;
    }
};

TEST_F(VehicleParticlesTest, NoParticlesAtAllWhenTheSettingSaysSo) {
    settings.dontUseAnyParticleEffects = true;
    TestCar car = MakeCar("Car");
    Drive(car, 1.0f);
    Simulate(3.0f);
    EXPECT_TRUE(Effects(car).empty());
}

TEST_F(VehicleParticlesTest, SwitchingParticlesOffRemovesThem) {
    TestCar car = MakeCar("Car");
    Simulate(0.5f);
    const std::vector<ParticleSystem*> made = Effects(car);
    EXPECT_EQ(made.size(), 6u);  // smoke at each wheel, exhaust, exhaust flame
    settings.dontUseAnyParticleEffects = true;
    // Five frames: the setting is followed while the car runs, not just when its effects are first
    // made.
    Simulate(0.1f);
    EXPECT_TRUE(Effects(car).empty());
    settings.dontUseAnyParticleEffects = false;
    Simulate(0.1f);
    EXPECT_EQ(Effects(car).size(), 6u);
}

TEST_F(VehicleParticlesTest, TyresSmokeInASlideButNotWhenCruising) {
    TestCar car = MakeCar("Car");
    Drive(car, 0.5f);
    Simulate(30.0f, [&] { return car.forwardSpeed() > 60.0f; });
    // Holds the throttle for another second at speed, so the count is taken while cruising and not
    // while pulling away.
    Simulate(1.0f);
    EXPECT_EQ(SmokeParticles(car), 0);
    // No gas, steering at 0.6 and the handbrake fully on, which breaks the tyres' grip into a
    // slide.
    Drive(car, 0.0f, 0.6f, 0.0f, 1.0f);
    Simulate(1.0f);
    EXPECT_GT(SmokeParticles(car), 0);
}

}  // namespace
}  // namespace vehicle_test
