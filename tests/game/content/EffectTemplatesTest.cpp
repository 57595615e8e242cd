// The effects the game instantiates by name: each one spawns, plays, and the one-shot ones go
// away by themselves.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/graphics/ParticleSystem.h"
#include "game/content/EffectTemplates.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;

}  // namespace

// Spawns all the effects together and looks at them twice: after 0.2 seconds each must have live
// particles, and 8 seconds later the one-shot ones must be gone while the looping ones remain.
TEST(EffectTemplatesTest, EveryEffectTemplateSpawnsAndPlays) {
    Engine engine{11};
    RegisterEffectTemplates(engine);
    const auto Run = [&engine](float seconds) {
        // The small margin keeps float rounding from adding a frame: 0.2 seconds at 0.02 a step is
        // 10 frames, not 11.
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) engine.Frame(kStep);
    };
    struct Case {
        const char* name;
        bool oneShot;
    };
    const Case cases[] = {{"smoke", false},     {"blackSmoke", false}, {"fire", false},
                          {"sparks", true},     {"explosion1", true},  {"explosion2", true},
                          {"explosion3", true}, {"glassShards", true}};
    // Ref turns false once its object is destroyed, where a raw pointer would dangle. Entries
    // share their index with cases.
    std::vector<Ref<GameObject>> spawned;
    for (const Case& c : cases) {
        ASSERT_TRUE(engine.templates().Has(c.name)) << c.name;
        GameObject* effect = engine.Instantiate(c.name, {0, 1, 0}, IdentityRotation());
        ASSERT_NE(effect, nullptr) << c.name;
        EXPECT_EQ(effect->name(), c.name);
        auto* system = effect->GetComponent<ParticleSystem>();
        ASSERT_NE(system, nullptr) << c.name;
        EXPECT_TRUE(system->isPlaying()) << c.name;
        spawned.push_back(effect);
    }
    Run(0.2f);
    for (size_t i = 0; i < spawned.size(); ++i) {
        int live = 0;
        // Sums over the children too, since an effect may be made of several systems.
        for (auto* s : spawned[i]->GetComponentsInChildren<ParticleSystem>()) {
            live += s->particleCount();
        }
        EXPECT_GT(live, 0) << cases[i].name;
    }
    Run(8.0f);
    for (size_t i = 0; i < spawned.size(); ++i) {
        EXPECT_EQ(static_cast<bool>(spawned[i]), !cases[i].oneShot) << cases[i].name;
    }
}
