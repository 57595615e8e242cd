#include <gtest/gtest.h>

#include "tests/render/WorldScene.h"

namespace engine {
namespace {

const Color kWhite{1, 1, 1, 1};

std::shared_ptr<Material> Glass(Color color) {
    auto material = WorldScene::Unlit(color);
    material->transparent = true;
    return material;
}

// Unlit surfaces in front of a camera at the origin looking down +Z, over a white wall.
class WorldTransparencyTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        scene = std::make_unique<WorldScene>(f());
        scene->AddCamera({0, 0, 0}, {0, 0, 1});
        scene->AddBox("Wall", {6, 6, 0.2f}, WorldScene::Unlit(kWhite), {0, 0, 6});
    }
    MeshRenderer* Pane(const char* name, Color color, float z) {
        return scene->AddBox(name, {2, 2, 0.05f}, Glass(color), {0, 0, z});
    }
    Color Centre() { return scene->ColorAtView(f().Capture(), 0.5f, 0.5f); }

    std::unique_ptr<WorldScene> scene;
};

TEST_P(WorldTransparencyTest, TransparentPaneMixesWithWhatIsBehindIt) {
    Pane("Red glass", {1, 0, 0, 0.5f}, 3);
    EXPECT_TRUE(SameColor(Centre(), {1, 0.5f, 0.5f, 1}, 0.02f));
}

TEST_P(WorldTransparencyTest, PanesBlendBackToFrontWhateverTheirOrder) {
    // The near one is made first: drawn in that order the far one would end up on top.
    Pane("Near red", {1, 0, 0, 0.5f}, 2);
    Pane("Far blue", {0, 0, 1, 0.5f}, 4);
    // White under blue (0.5, 0.5, 1), then red over that.
    EXPECT_TRUE(SameColor(Centre(), {0.75f, 0.25f, 0.5f, 1}, 0.02f));
}

TEST_P(WorldTransparencyTest, PaneBehindAnOpaqueSurfaceIsHidden) {
    Pane("Hidden glass", {1, 0, 0, 0.5f}, 8);
    EXPECT_TRUE(SameColor(Centre(), kWhite, 0.02f));
}

RENDER_TEST_APIS(WorldTransparencyTest);

}  // namespace
}  // namespace engine
