// A dent shows in the next frame: the body's own mesh is uploaded again once, and drawn dented.
#include <gtest/gtest.h>

#include "engine/render/MeshCache.h"
#include "game/vehicle/CarDamageCharp.h"
#include "tests/render/WorldScene.h"

namespace engine {
namespace {

const Color kRed{1, 0, 0, 1};

class CarDentDrawingTest : public RenderTest {};

// A red panel seen from above, dented outwards at its right edge by a hit along +X.
TEST_P(CarDentDrawingTest, ADentIsDrawnInTheNextFrameAfterOneUpload) {
    WorldScene scene(f());
    scene.AddCamera({0, 10, 0}, {0, 0, 0}, {0, 0, 1});
    GameObject* car = f().engine->CreateObject("car");
    car->SetActive(false);
    auto* damage = car->AddComponent<CarDamageCharp>();
    MeshRenderer* panel = scene.AddMesh("Body", MeshBuilders::Plane(4, 4, 20, 20),
                                        WorldScene::Unlit(kRed), {0, 0, 0});
    panel->transform().SetParent(&car->transform());
    damage->DeformMeshes = {panel->GetComponent<MeshFilter>()};
    damage->deformNoise = 0.0f;
    car->SetActive(true);
    const Mesh& mesh = *panel->GetComponent<MeshFilter>()->mesh;
    const MeshCache& cache = f().render->world()->meshes();

    const Vector3 bulge(2.3f, 0, 0), farAlongTheEdge(2.3f, 0, 1.8f);
    FrameCapture frame = f().Capture();
    EXPECT_FALSE(SameColor(scene.ColorOf(frame, bulge), kRed));
    EXPECT_TRUE(SameColor(scene.ColorOf(frame, {1.8f, 0, 0}), kRed));
    EXPECT_EQ(cache.UploadsOf(mesh.id()), 1);

    Collision hit;
    hit.relativeVelocity = {50, 0, 0};
    ContactPoint contact;
    contact.point = {2, 0, 0};
    hit.contacts = {contact};
    damage->OnCollisionEnter(hit);

    frame = f().Capture();
    EXPECT_TRUE(SameColor(scene.ColorOf(frame, bulge), kRed));
    EXPECT_FALSE(SameColor(scene.ColorOf(frame, farAlongTheEdge), kRed));
    EXPECT_EQ(cache.UploadsOf(mesh.id()), 2);
    f().Capture();
    EXPECT_EQ(cache.UploadsOf(mesh.id()), 2);
}

RENDER_TEST_APIS(CarDentDrawingTest);

}  // namespace
}  // namespace engine
