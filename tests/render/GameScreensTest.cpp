// The game's own screens drawn through the offscreen driver: real frames, read back.
#include <gtest/gtest.h>

#include "engine/ui/FadeGroup.h"
#include "tests/render/GameScreenFixture.h"

namespace {

using namespace engine;
using gamescreens::IsAccent;
using gamescreens::IsBright;

using GameScreensTest = gamescreens::GameScreenTest;

TEST_F(GameScreensTest, TheBootSceneShowsItsTitleAndTheGarageItsNamePanel) {
    engine->Frame(1.0f / 60.0f);
    ASSERT_EQ(engine->scenes().activeScene().name(), "boot");
    // The title is drawn in the accent colour.
    EXPECT_GT(Count(Capture(), RectOf("Title"), IsAccent), 100);

    RunUntil([&] { return engine->scenes().activeScene().name() == "garage"; });
    GameObject* panel = engine->Find("playerNameMenu");
    ASSERT_TRUE(panel);
    const Rect ok = RectOf("OnPlayerNameOkClick");
    const Rect title = panel->transform().Find("Title")->gameObject().GetComponent<RectTransform>()->CanvasRect();
    // While the panel is still transparent its button and title are not there yet.
    FrameCapture hidden = Capture();
    EXPECT_LT(Count(hidden, ok, IsAccent), 10);

    RunUntil([&] { return panel->GetComponent<FadeGroup>()->alpha == 1.0f; });
    FrameCapture shown = Capture();
    const int okArea = static_cast<int>(ok.width * ok.height * 0.4f * 0.4f);  // in pixels at 2/3 scale
    EXPECT_GT(Count(shown, ok, IsAccent), okArea);
    EXPECT_GT(Count(shown, title, IsBright), 200);
    EXPECT_EQ(Count(hidden, title, IsBright), 0);
}

}  // namespace
