#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace physics_test {

using namespace engine;

// Remembers every contact and trigger entry its object receives.
struct ContactLog : Component {
    std::vector<Collision> collisions;
    std::vector<Matrix4> worldToLocalAtContact;  // the object's frame when each one came
    std::vector<Collider*> triggers;
    void OnCollisionEnter(const Collision& collision) override {
        collisions.push_back(collision);
        worldToLocalAtContact.push_back(transform().worldToLocalMatrix());
    }
    void OnTriggerEnter(Collider& other) override { triggers.push_back(&other); }
};

// An engine with its physics world and a few ready-made bodies.
struct PhysicsScene {
    Engine engine{3};
    PhysicsWorld& world = PhysicsWorld::Of(engine);

    // A static slab whose top face is at height y.
    GameObject* Ground(float y = 0.0f) {
        GameObject* ground = engine.CreateObject("Ground");
        ground->transform().SetPosition(Vector3(0.0f, y - 0.5f, 0.0f));
        ground->AddComponent<BoxCollider>()->SetSize(Vector3(200.0f, 1.0f, 200.0f));
        return ground;
    }

    GameObject* Box(const std::string& name, const Vector3& position,
                    const Vector3& size = Vector3(1.0f), float mass = 1.0f) {
        GameObject* box = engine.CreateObject(name);
        box->transform().SetPosition(position);
        box->AddComponent<Rigidbody>()->SetMass(mass);
        box->AddComponent<BoxCollider>()->SetSize(size);
        return box;
    }

    GameObject* Ball(const std::string& name, const Vector3& position, float radius = 0.5f) {
        GameObject* ball = engine.CreateObject(name);
        ball->transform().SetPosition(position);
        ball->AddComponent<Rigidbody>();
        ball->AddComponent<SphereCollider>()->SetRadius(radius);
        return ball;
    }

    // Frames of exactly one fixed step each.
    void Simulate(float seconds) {
        const int frames = static_cast<int>(seconds / 0.02f + 0.5f);
        for (int i = 0; i < frames; ++i) engine.Frame(0.02f);
    }
};

struct PhysicsTest : ::testing::Test, PhysicsScene {};

}  // namespace physics_test
