#include <gtest/gtest.h>

#include "engine/render/MeshCache.h"
#include "tests/render/WorldScene.h"

namespace engine {
namespace {

const Color kWhite{1, 1, 1, 1};
const Color kRed{1, 0, 0, 1};

class WorldMeshCacheTest : public RenderTest {
  protected:
    const MeshCache& cache() { return f().render->world()->meshes(); }
};

// A car body dented by moving its vertices: drawn moved in the next frame, uploaded once for
// the change and not again while it stays as it is.
TEST_P(WorldMeshCacheTest, MovedVerticesDrawMovedNextFrameAndUploadOnce) {
    ASSERT_NE(f().render->world(), nullptr);
    WorldScene scene(f());
    scene.AddCamera({0, 0, -8}, {0, 0, 0});
    MeshRenderer* box = scene.AddBox("Body", {2, 2, 2}, WorldScene::Unlit(kRed), {0, 0, 0});
    Mesh* mesh = box->GetComponent<MeshFilter>()->OwnMesh();

    FrameCapture frame = f().Capture();
    EXPECT_TRUE(SameColor(scene.ColorOf(frame, {0, 0, -1}), kRed));
    EXPECT_FALSE(SameColor(scene.ColorOf(frame, {3, 0, -1}), kRed));
    f().Capture();
    EXPECT_EQ(cache().UploadsOf(mesh->id()), 1);

    for (Vector3& v : mesh->MutableVertices()) v.x += 3.0f;
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    frame = f().Capture();
    EXPECT_FALSE(SameColor(scene.ColorOf(frame, {0, 0, -1}), kRed));
    EXPECT_TRUE(SameColor(scene.ColorOf(frame, {3, 0, -1}), kRed));
    EXPECT_EQ(cache().UploadsOf(mesh->id()), 2);

    for (int i = 0; i < 3; ++i) f().Capture();
    EXPECT_EQ(cache().UploadsOf(mesh->id()), 2);
}

TEST_P(WorldMeshCacheTest, MeshSharedByManyRenderersIsUploadedOnce) {
    WorldScene scene(f());
    scene.AddCamera({0, 0, -10}, {0, 0, 0});
    auto shared = MeshBuilders::Box({1, 1, 1});
    for (int i = 0; i < 5; ++i) {
        scene.AddMesh("Crate", shared, WorldScene::Unlit(kWhite), {i * 1.5f - 3.0f, 0, 0});
    }
    const uint64_t before = cache().uploadCount();
    f().Capture();
    f().Capture();
    EXPECT_EQ(cache().uploadCount() - before, 1u);
    EXPECT_EQ(cache().UploadsOf(shared->id()), 1);
}

// The cache on its own, frame numbers given by hand.
TEST_P(WorldMeshCacheTest, MeshesNotDrawnForAWhileGiveTheirBuffersBack) {
    MeshCache meshes;
    auto kept = MeshBuilders::Box({1, 1, 1});
    auto dropped = MeshBuilders::Box({1, 1, 1});
    ASSERT_NE(meshes.Prepare(*kept, 1), nullptr);
    ASSERT_NE(meshes.Prepare(*dropped, 1), nullptr);

    const int64_t lastKeptFrame = 1 + MeshCache::kKeepFrames;
    const int64_t sweep =
        (lastKeptFrame / MeshCache::kSweepInterval + 1) * MeshCache::kSweepInterval;
    meshes.Prepare(*kept, sweep);
    meshes.EndFrame(sweep);
    EXPECT_TRUE(meshes.IsResident(kept->id()));
    EXPECT_FALSE(meshes.IsResident(dropped->id()));

    // Drawn again, it comes back with a fresh upload.
    ASSERT_NE(meshes.Prepare(*dropped, sweep + 1), nullptr);
    EXPECT_EQ(meshes.UploadsOf(dropped->id()), 1);
    EXPECT_EQ(meshes.uploadCount(), 3u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(WorldMeshCacheTest, MeshesWithNothingToDrawAreSkipped) {
    MeshCache meshes;
    Mesh empty("Empty");
    EXPECT_EQ(meshes.Prepare(empty, 1), nullptr);
    Mesh pointsOnly("Points");
    pointsOnly.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(meshes.Prepare(pointsOnly, 1), nullptr);
    EXPECT_EQ(meshes.uploadCount(), 0u);

    // Without normals or bounds of its own a triangle is still drawn (normals are made for it,
    // and it is never culled by bounds it does not have).
    WorldScene scene(f());
    scene.AddCamera({0, 0, -5}, {0, 0, 0});
    auto triangle = std::make_shared<Mesh>("Triangle");
    triangle->SetVertices({{-2, -2, 0}, {0, 2, 0}, {2, -2, 0}});
    triangle->SetTriangles({0, 1, 2});
    scene.AddMesh("Sign", triangle, WorldScene::Unlit(kRed), {0, 0, 0});
    EXPECT_TRUE(SameColor(scene.ColorAtView(f().Capture(), 0.5f, 0.45f), kRed));
}

RENDER_TEST_APIS(WorldMeshCacheTest);

}  // namespace
}  // namespace engine
