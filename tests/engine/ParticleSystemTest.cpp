/*
 * Drives particle systems through whole engine frames and checks what is left in their pools:
 * counts, ages, velocities, colours and positions. The fixture wraps a setup function in a
 * template, instantiates it and hands back the system, and Run then advances time in steps of 0.02
 * s. Several tests spend one frame on firing a burst before they measure elapsed time, so that the
 * particles' ages are known exactly. The engine is seeded, which makes the random draws
 * repeatable.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/graphics/GraphicsScene.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/QualitySettings.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;  // frames of one fixed step keep the arithmetic plain

// Systems are built through a template, as content builds them: their fields are set before
// Awake, where playOnAwake starts them.
struct ParticleTest : ::testing::Test {
    Engine engine{11};
    // Numbers the templates, so that systems made in one test register under different names.
    int built = 0;

    ParticleSystem* Make(const std::function<void(ParticleSystem&)>& setup,
                         const Vector3& at = Vector3(0.0f)) {
        const std::string name = "system" + std::to_string(built++);
        // Name and setup are captured by value because the engine keeps the template after this
        // call returns. What a setup itself captures by reference has to live until Instantiate
        // below has run it.
        engine.templates().Register(name, [name, setup](Engine& e) {
            GameObject* object = e.CreateObject(name);
            setup(*object->AddComponent<ParticleSystem>());
            return object;
        });
        return engine.Instantiate(name, at, IdentityRotation())->GetComponent<ParticleSystem>();
    }

    void Run(float seconds) {
        // The margin absorbs rounding in the summed t, which could otherwise add a frame:
        // Run(0.1f) sees t = 0, 0.02, 0.04, 0.06 and 0.08, five frames. A length that is no
        // multiple of the step is rounded up to a whole frame.
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) engine.Frame(kStep);
    }
};

// Sets up a single volley: the zero rate leaves the burst as the one source of particles, and
// without looping it is not repeated.
void OneBurst(ParticleSystem& s, int count, float lifetime) {
    s.looping = false;
    s.duration = 0.1f;
    s.rateOverTime = 0.0f;
    s.bursts = {{0.0f, count}};
    s.startLifetime = lifetime;
}

}  // namespace

TEST_F(ParticleTest, BurstEmitsItsCountUpToThePool) {
    struct Case {
        int burst;
        int maxParticles;
        int expected;
    };
    // The pool is the cap: 150 into 100 leaves 100, and a pool of zero takes none.
    const Case cases[] = {{1, 100, 1}, {25, 100, 25}, {100, 100, 100}, {150, 100, 100}, {10, 0, 0}};
    for (const Case& c : cases) {
        ParticleSystem* s = Make([&](ParticleSystem& p) {
            OneBurst(p, c.burst, 5.0f);
            p.maxParticles = c.maxParticles;
        });
        engine.Frame(kStep);
        EXPECT_EQ(s->particleCount(), c.expected) << c.burst << " into " << c.maxParticles;
        // Half a second is past the 0.1 s duration but far short of the 5 s lifetime, so the count
        // could change only through a second burst.
        Run(0.5f);  // fired once, not again
        EXPECT_EQ(s->particleCount(), c.expected) << c.burst << " into " << c.maxParticles;
    }
}

TEST_F(ParticleTest, PoolNeverGrowsPastMaxParticlesNorReallocates) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        // 5000 per second is 100 a step. Together with the burst of 500 this fills the pool of 200
        // in the first frame and keeps pressing on it as particles die.
        p.rateOverTime = 5000.0f;
        p.bursts = {{0.0f, 500}};
        p.startLifetime = {0.5f, 2.0f};
        p.maxParticles = 200;
    });
    engine.Frame(kStep);
    // Taken once the pool is filled; the same address and capacity 200 frames later show that the
    // vector did not grow in between.
    const Particle* storage = s->particles().data();
    const size_t capacity = s->particles().capacity();
    for (int frame = 0; frame < 200; ++frame) {
        engine.Frame(kStep);
        ASSERT_LE(s->particleCount(), 200);
    }
    EXPECT_EQ(s->particleCount(), 200);
    EXPECT_EQ(s->particles().data(), storage);
    EXPECT_EQ(s->particles().capacity(), capacity);

    s->maxParticles = 50;  // shrinking trims the live ones
    engine.Frame(kStep);
    EXPECT_LE(s->particleCount(), 50);
}

TEST_F(ParticleTest, ParticlesDieAtTheEndOfTheirLifetime) {
    ParticleSystem* s = Make([](ParticleSystem& p) { OneBurst(p, 10, 0.5f); });
    engine.Frame(kStep);  // emitted this frame, age 0
    // 0.46 s is 23 steps, still below the lifetime of 0.5. The 0.06 s further down adds three
    // more, for an age of 0.52.
    Run(0.46f);
    EXPECT_EQ(s->particleCount(), 10);
    for (const Particle& p : s->particles()) EXPECT_LT(p.age, p.lifetime);
    Run(0.06f);
    EXPECT_EQ(s->particleCount(), 0);
}

TEST_F(ParticleTest, RateEmitsPerSecondAndStopsWithTheCycle) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        p.looping = false;
        p.duration = 1.0f;
        p.rateOverTime = 50.0f;
        p.startLifetime = 10.0f;
    });
    Run(1.0f);
    EXPECT_NEAR(s->particleCount(), 50, 1);
    // Playing and alive are different things: emission ends with the cycle, while particles with a
    // 10 s life keep the system alive.
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->IsAlive());
    Run(1.0f);
    EXPECT_NEAR(s->particleCount(), 50, 1);  // no more after the cycle
}

TEST_F(ParticleTest, LoopingRepeatsItsBurstsEveryCycle) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        p.looping = true;
        p.duration = 0.5f;
        p.rateOverTime = 0.0f;
        p.bursts = {{0.0f, 5}, {0.25f, 3}};
        p.startLifetime = 10.0f;
    });
    // A cycle fires 5 + 3 = 8, and with a 10 s lifetime none has died yet, so the count is the
    // total emitted.
    Run(2.0f);  // four cycles
    EXPECT_EQ(s->particleCount(), 4 * 8);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(ParticleTest, StopEndsEmissionAndClearRemovesTheLiving) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        p.rateOverTime = 100.0f;
        p.startLifetime = 10.0f;
    });
    Run(0.2f);
    const int before = s->particleCount();
    ASSERT_GT(before, 0);
    // A plain Stop leaves the living particles alone. Passing true, as below, also drops them, at
    // once and without a frame in between.
    s->Stop();
    Run(0.2f);
    EXPECT_EQ(s->particleCount(), before);
    EXPECT_FALSE(s->isPlaying());
    s->Stop(true);
    EXPECT_EQ(s->particleCount(), 0);
    EXPECT_FALSE(s->IsAlive());

    s->Play();
    Run(0.2f);
    EXPECT_GT(s->particleCount(), 0);
}

TEST_F(ParticleTest, PlayOnAwakeOffWaitsForPlay) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        p.playOnAwake = false;
        p.rateOverTime = 100.0f;
    });
    Run(0.2f);
    EXPECT_EQ(s->particleCount(), 0);
    EXPECT_FALSE(s->isPlaying());
    // Emit works on a system that was never played, and its particles are there without a frame.
    s->Emit(7);
    EXPECT_EQ(s->particleCount(), 7);
}

TEST_F(ParticleTest, SizeAndColourFollowTheLifetime) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        OneBurst(p, 1, 1.0f);
        p.startSize = 2.0f;
        p.sizeOverLifetimeEnd = 3.0f;
        p.startColor = {1.0f, 0.5f, 0.0f, 1.0f};
        p.endColor = {0.0f, 0.5f, 1.0f, 0.0f};
        p.startSpeed = 0.0f;
    });
    engine.Frame(kStep);
    // After the emitting frame, 25 steps bring the particle to age 0.5, half its life. The size
    // factor runs from 1 to 3 and is 2 there, so the start size of 2 becomes 4. Red and alpha fall
    // from 1 to 0 and blue rises from 0 to 1, so all three read 0.5.
    Run(0.5f);
    ASSERT_EQ(s->particleCount(), 1);
    const Particle& p = s->particles()[0];
    EXPECT_NEAR(p.size, 4.0f, 1e-3f);
    EXPECT_NEAR(p.color.r, 0.5f, 1e-3f);
    EXPECT_NEAR(p.color.b, 0.5f, 1e-3f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-3f);
}

TEST_F(ParticleTest, GravityPullsDownAndNegativeGravityLifts) {
    for (float modifier : {1.0f, -0.5f}) {
        ParticleSystem* s = Make([&](ParticleSystem& p) {
            OneBurst(p, 1, 5.0f);
            p.startSpeed = 0.0f;
            p.gravityModifier = modifier;
        });
        engine.Frame(kStep);
        Run(1.0f);
        ASSERT_EQ(s->particleCount(), 1);
        // One second from rest gives about -9.81 for a modifier of 1 and +4.905 for -0.5. One step
        // adds 0.196 or 0.098, more than the tolerance, so a step too many or too few would show.
        EXPECT_NEAR(s->particles()[0].velocity.y, -9.81f * modifier, 0.05f) << modifier;
    }
}

TEST_F(ParticleTest, ConeSpraysAroundLocalUpWithinItsAngle) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        OneBurst(p, 200, 5.0f);
        p.maxParticles = 200;
        p.shape = ParticleSystem::Shape::Cone;
        p.coneAngle = 20.0f;
        p.startSpeed = 1.0f;
    });
    engine.Frame(kStep);
    const float cosLimit = std::cos(glm::radians(20.0f));
    for (const Particle& p : s->particles()) {
        // The emitter is not rotated, so its up is world Y, and the y of a unit velocity is the
        // cosine of the angle to that axis. A wider angle has a smaller cosine, which makes cos
        // 20° ≈ 0.94 the lower bound.
        EXPECT_GE(glm::normalize(p.velocity).y, cosLimit - 1e-4f);
    }
}

TEST_F(ParticleTest, WorldSpaceParticlesStayBehindAMovingEmitter) {
    for (auto space :
         {ParticleSystem::SimulationSpace::World, ParticleSystem::SimulationSpace::Local}) {
        ParticleSystem* s = Make([&](ParticleSystem& p) {
            OneBurst(p, 1, 5.0f);
            p.startSpeed = 0.0f;
            p.shape = ParticleSystem::Shape::Point;
            p.simulationSpace = space;
        });
        engine.Frame(kStep);
        // Positions are stored in the simulation space, so both cases expect zero although the two
        // particles end up 10 units apart in the world.
        s->transform().SetPosition({10, 0, 0});
        Run(0.1f);
        ASSERT_EQ(s->particleCount(), 1);
        // World: left at the origin. Local: carried along, at the emitter's own origin.
        EXPECT_NEAR(glm::length(s->particles()[0].position), 0.0f, 1e-4f);
    }
}

TEST_F(ParticleTest, MovingWorldEmitterLaysItsParticlesAlongThePath) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        p.rateOverTime = 500.0f;  // ten a step
        p.startSpeed = 0.0f;
        p.startLifetime = 5.0f;
        p.shape = ParticleSystem::Shape::Point;
        p.simulationSpace = ParticleSystem::SimulationSpace::World;
    });
    engine.Frame(kStep);
    // No particle dies within two frames of a 5 s life, so those from index first onward are the
    // second step's.
    const int first = s->particleCount();
    s->transform().SetPosition({1, 0, 0});
    engine.Frame(kStep);
    ASSERT_GT(s->particleCount(), first + 5);
    // Starts at the emitter's new x, so only a particle laid short of that place can lower it.
    float lowest = 1.0f;
    for (int i = first; i < s->particleCount(); ++i) {
        lowest = std::min(lowest, s->particles()[static_cast<size_t>(i)].position.x);
    }
    EXPECT_LT(lowest, 0.5f);  // not all in a clump at the new place
}

TEST_F(ParticleTest, QualityDensityThinsEmission) {
    QualitySettings quality;
    quality.SetQualityLevel(1);  // particleDensity 0.5
    engine.Provide(&quality);
    ParticleSystem* s = Make([](ParticleSystem& p) { OneBurst(p, 20, 5.0f); });
    ParticleSystem* flash = Make([](ParticleSystem& p) { OneBurst(p, 1, 5.0f); });
    engine.Frame(kStep);
    // 20 at density 0.5 is 10. A burst of 1 would come to half a particle, and rounding that down
    // would lose the flash altogether.
    EXPECT_EQ(s->particleCount(), 10);
    EXPECT_EQ(flash->particleCount(), 1);  // a lone particle is kept
}

TEST_F(ParticleTest, StopActionDestroyRemovesTheObjectAfterTheLastParticle) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        OneBurst(p, 5, 0.4f);
        p.stopAction = ParticleSystem::StopAction::Destroy;
    });
    // The Ref turns false when its object is destroyed, whereas s would dangle; s must not be used
    // after the last Run.
    Ref<GameObject> object(&s->gameObject());
    Run(0.3f);
    ASSERT_TRUE(object);
    EXPECT_GT(s->particleCount(), 0);
    // The total of 0.5 s passes the 0.4 s lifetime with five steps to spare for the removal.
    Run(0.2f);
    EXPECT_FALSE(object);
    EXPECT_TRUE(GraphicsScene::Of(engine).particleSystems().empty());
}

TEST_F(ParticleTest, StopActionDestroyWaitsForChildSystems) {
    engine.templates().Register("parent", [](Engine& e) {
        GameObject* root = e.CreateObject("parent");
        auto* flash = root->AddComponent<ParticleSystem>();
        // The root's flash is over after about 0.1 s, its child's smoke after about 1 s.
        // Destroying the root takes the child along, so the root has to stand at 0.5 s and be gone
        // by 1.1 s.
        OneBurst(*flash, 1, 0.1f);
        flash->stopAction = ParticleSystem::StopAction::Destroy;
        auto* smoke = e.CreateObject("smoke", &root->transform())->AddComponent<ParticleSystem>();
        OneBurst(*smoke, 3, 1.0f);
        return root;
    });
    Ref<GameObject> root(engine.Instantiate("parent", Vector3(0.0f), IdentityRotation()));
    Run(0.5f);
    EXPECT_TRUE(root);  // the flash is gone, the smoke is not
    Run(0.6f);
    EXPECT_FALSE(root);
}

TEST_F(ParticleTest, LoopingSystemWithStopActionLivesUntilStopped) {
    ParticleSystem* s = Make([](ParticleSystem& p) {
        p.duration = 0.2f;
        p.rateOverTime = 20.0f;
        p.startLifetime = 0.3f;
        p.stopAction = ParticleSystem::StopAction::Destroy;
    });
    Ref<GameObject> object(&s->gameObject());
    // Ten cycles of 0.2 s: going round the loop does not count as stopping. After Stop, 0.4 s
    // outlasts the 0.3 s lifetime, and the action can run.
    Run(2.0f);
    ASSERT_TRUE(object);
    s->Stop();
    Run(0.4f);
    EXPECT_FALSE(object);
}

TEST_F(ParticleTest, SameSeedGivesTheSameParticles) {
    // A fresh engine per call leaves the seed as the one thing that differs between runs.
    auto positions = [](uint64_t seed) {
        Engine e(seed);
        // A burst of sparks: random speeds and directions in a cone.
        e.templates().Register("sparks", [](Engine& engine) {
            GameObject* object = engine.CreateObject("sparks");
            auto* p = object->AddComponent<ParticleSystem>();
            p->looping = false;
            p->duration = 0.05f;
            p->rateOverTime = 0.0f;
            p->bursts = {{0.0f, 24}};
            p->shape = ParticleSystem::Shape::Cone;
            p->coneAngle = 60.0f;
            p->startSpeed = {4.0f, 9.0f};
            p->startLifetime = {0.25f, 0.6f};
            return object;
        });
        GameObject* sparks = e.Instantiate("sparks", Vector3(0.0f), IdentityRotation());
        // Ten frames are 0.2 s, less than the shortest lifetime of 0.25 s, so all 24 sparks are
        // still there to compare.
        for (int i = 0; i < 10; ++i) e.Frame(kStep);
        std::vector<Vector3> result;
        for (const Particle& p : sparks->GetComponent<ParticleSystem>()->particles()) {
            result.push_back(p.position);
        }
        return result;
    };
    EXPECT_EQ(positions(5), positions(5));
    // Without this check, an engine that ignored its seed would pass too.
    EXPECT_NE(positions(5), positions(6));
}
