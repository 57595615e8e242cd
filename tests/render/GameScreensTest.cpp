// The game's own screens drawn through the offscreen driver: real frames, read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/HitTest.h"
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
    const Rect title =
        panel->transform().Find("Title")->gameObject().GetComponent<RectTransform>()->CanvasRect();
    // While the panel is still transparent its button and title are not there yet.
    FrameCapture hidden = Capture();
    EXPECT_LT(Count(hidden, ok, IsAccent), 10);

    RunUntil([&] { return panel->GetComponent<FadeGroup>()->alpha == 1.0f; });
    FrameCapture shown = Capture();
    const int okArea =
        static_cast<int>(ok.width * ok.height * 0.4f * 0.4f);  // in pixels at 2/3 scale
    EXPECT_GT(Count(shown, ok, IsAccent), okArea);
    EXPECT_GT(Count(shown, title, IsBright), 200);
    EXPECT_EQ(Count(hidden, title, IsBright), 0);
}

// The garage in windows of other shapes than 16:9: the picture reaches every edge, and the
// top bar's money button, anchored to the top-right corner, is drawn there and takes a press
// at its place in the window.
TEST_F(GameScreensTest, TheGarageFillsWindowsOfOtherShapesToTheirEdges) {
    const struct {
        const char* name;
        int width, height;
    } shapes[] = {{"4-3", 640, 480}, {"21-9", 840, 360}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Open(shape.width, shape.height);
        RunUntil([&] { return engine->scenes().activeScene().name() == "garage"; });
        GameObject* panel = engine->Find("playerNameMenu");
        ASSERT_TRUE(panel);
        RunUntil([&] { return panel->GetComponent<FadeGroup>()->alpha == 1.0f; });
        const FrameCapture frame = Capture();
        KeepScreenshot(std::string("garage-") + shape.name);
        ASSERT_EQ(frame.width, shape.width);
        ASSERT_EQ(frame.height, shape.height);

        // Every edge shows the garage, not the near-black of bars (brightness 0.02).
        const auto edge = [&](int x0, int y0, int dx, int dy, int steps) {
            int dark = 0;
            float sum = 0;
            for (int i = 0; i < steps; ++i) {
                const Color c = frame.At(x0 + dx * i, y0 + dy * i);
                const float b = (c.r + c.g + c.b) / 3.0f;
                dark += b < 0.03f ? 1 : 0;
                sum += b;
            }
            EXPECT_LT(dark, steps / 20) << "edge from " << x0 << "," << y0;
            EXPECT_GT(sum / static_cast<float>(steps), 0.05f) << "edge from " << x0 << "," << y0;
        };
        const int w = shape.width, h = shape.height;
        edge(0, 0, 1, 0, w);      // top
        edge(0, h - 1, 1, 0, w);  // bottom
        edge(0, 0, 0, 1, h);      // left
        edge(w - 1, 0, 0, 1, h);  // right

        // The canvas is the window's shape, and the corner-anchored button sits by its corner.
        const Vector2 canvas = CanvasScreen::Of(*engine).size;
        EXPECT_NEAR(canvas.x / canvas.y, static_cast<float>(w) / static_cast<float>(h), 0.01f);
        const Rect money = RectOf("OnMoneyButtonClick");
        EXPECT_NEAR(canvas.x - (money.x + money.width), 650, 0.5f);
        EXPECT_NEAR(canvas.y - (money.y + money.height), 20, 0.5f);
        const float scale = CanvasScreen::Of(*engine).scale;
        EXPECT_GT(Count(frame, money, IsAccent),
                  static_cast<int>(money.width * money.height * scale * scale * 0.5f));
        // A press at the button's window pixel reaches it.
        const Vector2 pixel = CanvasToWindow(money.center(), w, h);
        EXPECT_EQ(InputTargetAt(*engine, WindowToCanvas(pixel, w, h)),
                  engine->Find("OnMoneyButtonClick")->GetComponent<Selectable>());
    }
}

}  // namespace
