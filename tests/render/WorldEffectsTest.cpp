/*
 * Draws particles, world text and post-processing in front of a plain wall and judges them by the
 * colours in captured frames. Each test adds its effect to the scene that SetUp builds, captures a
 * frame and samples it either at a fraction of the view or where a world point is seen. Since the
 * wall is unlit and fog is off, a sample that is not grey comes from the effect. Tests that loop
 * over cases switch the old object off before the next pass, so that it cannot colour the next
 * frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/PostProcess.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/Text3D.h"
#include "tests/render/WorldScene.h"

namespace engine {
namespace {

const Color kRed{1, 0, 0, 1};
const Color kWhite{1, 1, 1, 1};

// A camera at the origin looking down +Z at a flat unlit grey wall: whatever is drawn in front
// of the wall shows as a change of its colour.
class WorldEffectsTest : public RenderTest {
  protected:
    void SetUp() override {
        // The base class has to go first: f() is used from the next lines on.
        RenderTest::SetUp();
        settings.fog = false;
        f().engine->Provide<RenderSettings>(&settings);
        scene = std::make_unique<WorldScene>(f());
        camera = scene->AddCamera({0, 0, 0}, {0, 0, 1});
        scene->AddBox("Wall", {40, 40, 0.2f}, WorldScene::Unlit(kGrey), {0, 0, 12});
    }

    // A system that emits only when told, particles that stand still and live long.
    ParticleSystem* AddParticles(const Vector3& position, Color color) {
        GameObject* object = scene->engine().CreateObject("Particles");
        object->transform().SetPosition(position);
        auto* system = object->AddComponent<ParticleSystem>();
        // Stopped so that Emit alone adds particles. With no speed and no radius they all sit at
        // the object's position, and equal start and end colours keep their age from showing, so a
        // test knows where and in what colour to look.
        system->Stop(true);
        system->startSpeed = 0.0f;
        system->startSize = 0.6f;
        system->startLifetime = 10.0f;
        system->startColor = color;
        system->endColor = color;
        system->shapeRadius = 0.0f;
        return system;
    }

    // Pixels of the view's area (0..1 across, 0 at the bottom) that are not the wall's grey.
    int Changed(const FrameCapture& frame, float x0, float y0, float x1, float y1) {
        int changed = 0;
        // This samples a grid in steps of a hundredth of the view, not each real pixel: an area
        // 0.2 wide and high gives about 21 × 21 samples. Counts are therefore the same scale at
        // any frame size.
        for (float y = y0; y <= y1; y += 0.01f) {
            for (float x = x0; x <= x1; x += 0.01f) {
                if (!SameColor(scene->ColorAtView(frame, x, y), kGrey, 0.03f)) ++changed;
            }
        }
        return changed;
    }

    static constexpr Color kGrey{0.4f, 0.4f, 0.4f, 1};
    RenderSettings settings;
    std::unique_ptr<WorldScene> scene;
    Camera* camera = nullptr;
};

TEST_P(WorldEffectsTest, ParticleBurstDrawsBlendedOrGlowing) {
    for (const bool additive : {false, true}) {
        SCOPED_TRACE(additive ? "additive" : "blended");
        ParticleSystem* system = AddParticles({0, 0, 5}, kRed);
        system->additive = additive;
        system->Emit(30);
        const FrameCapture frame = f().Capture();
        const Color centre = scene->ColorAtView(frame, 0.5f, 0.5f);
        // Red is 1 in the particles and 0.4 in the wall, so it rises whether the particles cover
        // the wall or add to it; one threshold serves both modes.
        EXPECT_GT(centre.r, kGrey.r + 0.2f) << centre;
        EXPECT_GT(f().render->world()->stats().particles, 0);
        system->gameObject().SetActive(false);
        EXPECT_EQ(Changed(f().Capture(), 0.3f, 0.3f, 0.7f, 0.7f), 0);
    }
}

TEST_P(WorldEffectsTest, LocalParticlesFollowTheirObjectWorldOnesStay) {
    const struct {
        ParticleSystem::SimulationSpace space;
        bool followed;
    } cases[] = {{ParticleSystem::SimulationSpace::Local, true},
                 {ParticleSystem::SimulationSpace::World, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.followed ? "local" : "world");
        ParticleSystem* system = AddParticles({0, 0, 5}, kRed);
        system->simulationSpace = c.space;
        system->Emit(20);
        // Moved after the emission, so the simulation space alone decides where the particles
        // show. The 2 m step is wider than a 0.6 m particle, so the two sample points cannot catch
        // the same one.
        system->transform().SetPosition({2, 0, 5});
        const FrameCapture frame = f().Capture();
        const bool atStart = scene->ColorOf(frame, {0, 0, 5}).r > kGrey.r + 0.2f;
        const bool atObject = scene->ColorOf(frame, {2, 0, 5}).r > kGrey.r + 0.2f;
        EXPECT_EQ(atObject, c.followed);
        EXPECT_EQ(atStart, !c.followed);
        system->gameObject().SetActive(false);
    }
}

TEST_P(WorldEffectsTest, FastParticlesStretchAlongTheirVelocity) {
    for (const float stretch : {0.0f, 0.3f}) {
        SCOPED_TRACE(stretch);
        ParticleSystem* system = AddParticles({0, 0, 5}, kRed);
        system->startSize = 0.3f;
        system->startSpeed = 10.0f;  // straight up: a cone of 0° around local +Y
        system->coneAngle = 0.0f;
        // The streak's length is speed times stretch: 10 × 0.3 = 3 m. The sample 1.2 m below is
        // inside it, but far outside an unstretched particle 0.3 m across.
        system->velocityStretch = stretch;
        system->Emit(1);
        const FrameCapture frame = f().Capture();
        // 3 m of streak at 10 m/s trail below the particle, which has risen a few cm.
        const bool streak = scene->ColorOf(frame, {0, -1.2f, 5}).r > kGrey.r + 0.2f;
        EXPECT_EQ(streak, stretch > 0.0f);
        system->gameObject().SetActive(false);
    }
}

TEST_P(WorldEffectsTest, ParticlesShowThroughGlassInFrontOfThem) {
    auto glass = WorldScene::Unlit({0.8f, 0.9f, 1.0f, 0.3f});
    glass->transparent = true;
    scene->AddBox("Window", {4, 4, 0.05f}, glass, {0, 0, 2});
    AddParticles({0, 0, 5}, kRed)->Emit(30);
    const Color centre = scene->ColorAtView(f().Capture(), 0.5f, 0.5f);
    // The bluish glass over the grey wall has no surplus of red, so red can lead green only if the
    // particles behind the glass were drawn and not hidden by it.
    EXPECT_GT(centre.r, centre.g + 0.2f) << centre;
}

TEST_P(WorldEffectsTest, Text3DDrawsInTheWorldAndFadesWithItsAlpha) {
    GameObject* object = scene->engine().CreateObject("Reward");
    object->transform().SetPosition({0, 0, 6});
    object->transform().SetRotation(camera->transform().rotation());
    auto* text = object->AddComponent<Text3D>();
    text->text = "+500";
    text->fontSize = 100;  // a line 1 m tall
    text->color = kWhite;
    ASSERT_GT(Changed(f().Capture(), 0.4f, 0.4f, 0.6f, 0.6f), 20);
    EXPECT_EQ(f().render->world()->stats().texts, 1);
    EXPECT_EQ(Changed(f().Capture(), 0.0f, 0.0f, 0.3f, 1.0f), 0);

    const struct {
        const char* name;
        float alpha;
        bool enabled;
        bool drawn;
    } cases[] = {
        {"half faded", 0.5f, true, true},
        {"faded out", 0.0f, true, false},
        {"switched off", 1.0f, false, false},
    };
    // Alpha and the enabled flag are set anew in each pass. The last case has full alpha, so there
    // the flag alone must hide the text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        text->color.a = c.alpha;
        text->SetEnabled(c.enabled);
        EXPECT_EQ(Changed(f().Capture(), 0.4f, 0.4f, 0.6f, 0.6f) > 0, c.drawn);
    }
}

TEST_P(WorldEffectsTest, DisabledPostProcessChangesNothingEnabledOneDoes) {
    scene->AddBox("Lamp", {1, 1, 1}, WorldScene::Unlit(kWhite), {0, 0, 6});
    const FrameCapture plain = f().Capture();

    auto* post = camera->gameObject().AddComponent<PostProcess>();
    post->SetEnabled(false);
    const FrameCapture disabled = f().Capture();
    // The frames must match byte for byte: a disabled component may not even cause rounding
    // differences.
    EXPECT_EQ(disabled.rgba, plain.rgba);
    EXPECT_FALSE(f().render->world()->stats().postProcessed);

    post->SetEnabled(true);
    const FrameCapture enabled = f().Capture();
    EXPECT_TRUE(f().render->world()->stats().postProcessed);
    // The vignette darkens the corners; the bright lamp blooms onto the wall beside it.
    EXPECT_LT(Brightness(scene->ColorAtView(enabled, 0.02f, 0.02f)),
              Brightness(scene->ColorAtView(plain, 0.02f, 0.02f)) - 0.05f);
    // The lamp's front face ends at x 0.5, z 5.5, so this point is 3 cm past its edge. The wall
    // shows there, and extra brightness must have spread from the lamp.
    const Vector3 besideLamp{0.53f, 0, 5.5f};
    EXPECT_GT(Brightness(scene->ColorOf(enabled, besideLamp)),
              Brightness(scene->ColorOf(plain, besideLamp)) + 0.02f);
}

RENDER_TEST_APIS(WorldEffectsTest);

}  // namespace
}  // namespace engine
