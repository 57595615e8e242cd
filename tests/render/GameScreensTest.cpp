// The game's own screens drawn through the offscreen driver: real frames, read back.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/graphics/Bitmap.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/content/GameSetup.h"
#include "game/foundation/GameConstants.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine;

// Counts the framebuffer pixels inside a canvas rect for which the test holds.
int CountPixels(const FrameCapture& frame, const Window& window, Rect rect,
                const std::function<bool(Color)>& test) {
    const Vector2 drawable = window.drawableSize();
    const CanvasFit fit = FitCanvas(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
    const int x0 = static_cast<int>(fit.offset.x + rect.x * fit.scale);
    const int x1 = static_cast<int>(fit.offset.x + (rect.x + rect.width) * fit.scale);
    const int y0 = static_cast<int>(fit.offset.y + (Canvas::kReferenceHeight - rect.y - rect.height) * fit.scale);
    const int y1 = static_cast<int>(fit.offset.y + (Canvas::kReferenceHeight - rect.y) * fit.scale);
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) count += test(frame.At(x, y)) ? 1 : 0;
    }
    return count;
}

bool IsBright(Color c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; }
bool IsAccent(Color c) { return c.r > 0.85f && c.g > 0.4f && c.g < 0.65f && c.b < 0.2f; }

class GameScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions options;
        options.offscreen = true;
        std::string error;
        window = Window::Open(options, error);
        ASSERT_TRUE(window) << error;
        services.catalogue =
            GameConstants::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/catalogue.json");
        services.carModels = CarModels::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/cars.json");
        store = std::make_unique<PreferenceStore>(dir.path() / "prefs.sqlite3");
        engine = std::make_unique<Engine>(5);
        services.audioOutput = AudioOutput::Silent;
        InstallGame(*engine, *store, services);
        render = &engine->AddSystem<RenderSystem>(*engine, *window);
        ASSERT_TRUE(render->ready()) << render->error();
        engine->scenes().LoadScene("boot");
    }
    void TearDown() override {
        engine.reset();
        window.reset();
    }

    FrameCapture Capture() {
        FrameCapture frame;
        std::string error;
        EXPECT_TRUE(render->CaptureFrame(frame, error)) << error;
        return frame;
    }
    void RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) engine->Frame(1.0f / 60.0f);
        ASSERT_TRUE(done());
    }
    Rect RectOf(const char* name) {
        GameObject* object = engine->Find(name);
        EXPECT_TRUE(object) << name;
        return object ? object->GetComponent<RectTransform>()->CanvasRect() : Rect{};
    }

    testsupport::TempDir dir{"rustwing-screens"};
    std::unique_ptr<Window> window;
    GameServices services;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<Engine> engine;
    RenderSystem* render = nullptr;
};

TEST_F(GameScreensTest, TheBootSceneShowsItsTitleAndTheGarageItsNamePanel) {
    engine->Frame(1.0f / 60.0f);
    ASSERT_EQ(engine->scenes().activeScene().name(), "boot");
    // The title is drawn in the accent colour.
    EXPECT_GT(CountPixels(Capture(), *window, RectOf("Title"), IsAccent), 100);

    RunUntil([&] { return engine->scenes().activeScene().name() == "garage"; });
    GameObject* panel = engine->Find("playerNameMenu");
    ASSERT_TRUE(panel);
    const Rect ok = RectOf("OnPlayerNameOkClick");
    const Rect title = panel->transform().Find("Title")->gameObject().GetComponent<RectTransform>()->CanvasRect();
    // While the panel is still transparent its button and title are not there yet.
    FrameCapture hidden = Capture();
    EXPECT_LT(CountPixels(hidden, *window, ok, IsAccent), 10);

    RunUntil([&] { return panel->GetComponent<FadeGroup>()->alpha == 1.0f; });
    FrameCapture shown = Capture();
    const int okArea = static_cast<int>(ok.width * ok.height * 0.4f * 0.4f);  // in pixels at 2/3 scale
    EXPECT_GT(CountPixels(shown, *window, ok, IsAccent), okArea);
    EXPECT_GT(CountPixels(shown, *window, title, IsBright), 200);
    EXPECT_EQ(CountPixels(hidden, *window, title, IsBright), 0);
}

}  // namespace
