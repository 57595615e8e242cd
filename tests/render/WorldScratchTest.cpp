/*
 * Draws one mixed scene of lit boxes, glass, 3D text and additive particles at quality levels 0 to
 * 3, then once more with post-processing, and saves each as a PNG. It checks only that the saves
 * succeed and that no GL error is left at the end; the pictures themselves are compared with
 * nothing.
 */
#include <gtest/gtest.h>
#include "engine/graphics/QualitySettings.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/PostProcess.h"
#include "engine/ui/Text3D.h"
#include "tests/render/WorldScene.h"
namespace engine {
TEST(WorldScratch, Shots) {
    RenderFixture f(GlApi::Core33);
    ASSERT_TRUE(f.window);
    WorldScene s(f);
    QualitySettings q;
    f.engine->Provide<QualitySettings>(&q);
    s.AddCamera({0, 6, -14}, {0, 1, 0});
    s.AddSun({0.6f, -0.45f, 0.65f});
    s.AddMesh("Ground", MeshBuilders::Plane(200, 200, 4, 4), WorldScene::Lit(Color::FromHex(0x7FA850)), {0,0,0});
    s.AddBox("Box", {2,2,2}, WorldScene::Lit(Color::FromHex(0xE04030)), {0,1,0}, glm::angleAxis(glm::radians(30.0f), Vector3(0,1,0)));
    // A row running away from the camera, from (-20, 30) in x and z to (25, 390), which puts
    // shapes at many depths.
    for (int i = 0; i < 10; ++i) s.AddBox("B", {1.5f,3,1.5f}, WorldScene::Lit(Color::FromHex(0x3060E0)), {-20.0f + i*5, 1.5f, 30.0f + i*40});
    auto glass = MakeMaterial("Glass", Color{0.6f, 0.8f, 1.0f, 0.4f}); glass->transparent = true;
    s.AddBox("Glass", {3, 2, 0.1f}, glass, {3, 1, -3});
    GameObject* t = f.engine->CreateObject("Text");
    t->transform().SetPosition({0, 3.5f, 0});
    // Copies the camera's rotation so the text is turned the same way as the view.
    t->transform().SetRotation(s.camera()->transform().rotation());
    auto* text = t->AddComponent<Text3D>(); text->text = "+500"; text->color = Color::FromHex(0xFFD000);
    GameObject* p = f.engine->CreateObject("Fire"); p->transform().SetPosition({-3, 0.5f, 0});
    auto* ps = p->AddComponent<ParticleSystem>(); ps->additive = true; ps->startColor = Color::FromHex(0xFF8000); ps->rateOverTime = 80; ps->startSpeed = FloatRange(2.0f); ps->startLifetime = FloatRange(1.0f); ps->startSize = FloatRange(0.6f);
    for (int level = 0; level < 4; ++level) {
        q.SetQualityLevel(level);
        // Half a second of game time per level. At 80 particles a second with one-second lives,
        // the fire is still filling at level 0.
        for (int i = 0; i < 30; ++i) f.engine->Frame(1/60.0f);
        std::string error;
        ASSERT_TRUE(f.render->SaveScreenshot("/tmp/w3d/level" + std::to_string(level) + ".png", error)) << error;
    }
    // Added after the loop, so this shot keeps level 3 and the four before it have no
    // post-processing.
    s.camera()->gameObject().AddComponent<PostProcess>();
    std::string error;
    ASSERT_TRUE(f.render->SaveScreenshot("/tmp/w3d/post.png", error)) << error;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
}
