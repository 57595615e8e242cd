#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/MeshBuilders.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"

namespace vehicle_test {

using namespace engine;

// A test car: a 1200 kg box chassis and four wheel nodes, each with its own wheel collider mount.
struct TestCar {
    GameObject* object = nullptr;
    Rigidbody* body = nullptr;
    VehicleController* controller = nullptr;
    Transform* nodes[4] = {};  // front left, front right, rear left, rear right
    WheelCollider* wheels[4] = {};

    Vector3 position() const { return body->position(); }
    Vector3 forward() const { return body->rotation() * Vector3(0, 0, 1); }
    Vector3 up() const { return body->rotation() * Vector3(0, 1, 0); }
    float yawDegrees() const {
        const Vector3 f = forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
    // Signed km/h along the nose.
    float forwardSpeed() const { return glm::dot(body->velocity(), forward()) * 3.6f; }
};

// Half the track and half the wheelbase of the test car; the wheel mounts' height.
constexpr float kHalfTrack = 0.8f;
constexpr float kHalfBase = 1.35f;
constexpr float kMountHeight = 0.35f;

// An engine with a physics world, a flat static ground whose top is at y = 0, and cars on it.
struct VehicleScene {
    Engine engine{7};
    PhysicsWorld& world = PhysicsWorld::Of(engine);
    GameObject* ground = nullptr;

    // A triangle mesh: rays read it exactly (Bullet's rays against one huge box are off by
    // centimetres, which a suspension feels).
    VehicleScene() {
        ground = engine.CreateObject("Ground");
        ground->AddComponent<MeshCollider>()->SetSharedMesh(
            MeshBuilders::Plane(12000.0f, 12000.0f, 60, 60));
    }

    // A car standing at `at` (its wheels on the ground there), nose along yawDegrees (0: +Z).
    TestCar MakeCar(const std::string& name, const Vector3& at = Vector3(0.0f),
                    float yawDegrees = 0.0f) {
        TestCar car;
        car.object = engine.CreateObject(name);
        car.object->transform().SetPositionAndRotation(
            at + Vector3(0.0f, 0.12f, 0.0f),
            glm::angleAxis(glm::radians(yawDegrees), Vector3(0, 1, 0)));
        car.body = car.object->AddComponent<Rigidbody>();
        car.body->SetMass(1200.0f);
        auto* chassis = car.object->AddComponent<BoxCollider>();
        chassis->SetSize(Vector3(1.8f, 0.6f, 4.2f));
        chassis->SetCenter(Vector3(0.0f, 0.55f, 0.0f));
        const char* names[4] = {"FrontLeftWheel", "FrontRightWheel", "RearLeftWheel",
                                "RearRightWheel"};
        const Vector3 corners[4] = {{-kHalfTrack, kMountHeight, kHalfBase},
                                    {kHalfTrack, kMountHeight, kHalfBase},
                                    {-kHalfTrack, kMountHeight, -kHalfBase},
                                    {kHalfTrack, kMountHeight, -kHalfBase}};
        for (int i = 0; i < 4; ++i) {
            GameObject* node = engine.CreateObject(names[i], &car.object->transform());
            node->transform().SetLocalPosition(corners[i]);
            GameObject* mount =
                engine.CreateObject(std::string(names[i]) + "Collider", &car.object->transform());
            mount->transform().SetLocalPosition(corners[i]);
            car.wheels[i] = mount->AddComponent<WheelCollider>();
            car.wheels[i]->SetWheelModel(&node->transform());
            car.nodes[i] = &node->transform();
        }
        car.controller = car.object->AddComponent<VehicleController>();
        car.controller->FrontLeftWheel = car.nodes[0];
        car.controller->FrontRightWheel = car.nodes[1];
        car.controller->RearLeftWheel = car.nodes[2];
        car.controller->RearRightWheel = car.nodes[3];
        car.controller->externalController = true;  // the tests write the inputs
        return car;
    }

    void Drive(TestCar& car, float gas, float steer = 0.0f, float brake = 0.0f,
               float handbrake = 0.0f) {
        car.controller->gasInput = gas;
        car.controller->steerInput = steer;
        car.controller->brakeInput = brake;
        car.controller->handbrakeInput = handbrake;
    }

    // Frames of one fixed step each; `each` runs after every step. Returns the seconds run.
    float Simulate(float seconds, const std::function<bool()>& untilTrue = nullptr) {
        const int steps = static_cast<int>(seconds / 0.02f + 0.5f);
        for (int i = 0; i < steps; ++i) {
            engine.Frame(0.02f);
            if (untilTrue && untilTrue()) return static_cast<float>(i + 1) * 0.02f;
        }
        return static_cast<float>(steps) * 0.02f;
    }
};

struct VehicleTest : ::testing::Test, VehicleScene {};

}  // namespace vehicle_test
