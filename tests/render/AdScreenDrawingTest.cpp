#include <gtest/gtest.h>

#include "engine/ads/Ads.h"
#include "engine/core/Engine.h"
#include "tests/render/RenderFixture.h"

namespace engine {
namespace {

const Color kGame = Color::FromHex(0xFF8A00);

// The game's screen under the advertisements: one bright panel over the whole canvas.
class AdScreenDrawingTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        f().Panel("Game", {0, 0}, {Canvas::kReferenceWidth, Canvas::kReferenceHeight}, kGame);
        ads = std::make_unique<AdSystems>(InstallAds(*f().engine));
        ads->presenter.SetWindowed(true);
    }

    // Canvas points in the area that differ from its plain colour, a few units apart.
    int InkIn(const FrameCapture& frame, const Rect& area, const Color& plain) {
        int pixels = 0;
        for (float y = area.y; y < area.y + area.height; y += 4) {
            for (float x = area.x; x < area.x + area.width; x += 4) {
                if (!SameColor(f().ColorAt(frame, {x, y}), plain, 24.0f / 255.0f)) ++pixels;
            }
        }
        return pixels;
    }

    std::unique_ptr<AdSystems> ads;
};

TEST_P(AdScreenDrawingTest, TheTestAdvertisementCoversTheGameWithItsTitleAndSkipButton) {
    ASSERT_TRUE(ads->mediation.ShowInterstitial());
    const FrameCapture frame = f().Capture();
    for (Vector2 empty : {Vector2{200, 200}, Vector2{1700, 200}, Vector2{960, 100}}) {
        EXPECT_TRUE(SameColor(f().ColorAt(frame, empty), TestAdScreen::kBackground));
    }
    // "TEST ADVERTISEMENT" across the middle, above the countdown.
    EXPECT_GT(InkIn(frame, {360, 640, 1200, 160}, TestAdScreen::kBackground), 100);
    EXPECT_GT(InkIn(frame, {860, 380, 200, 200}, TestAdScreen::kBackground), 10);
    // The skip button in the top-right corner, beside its label.
    EXPECT_FALSE(SameColor(f().ColorAt(frame, {1640, 985}), TestAdScreen::kBackground));
}

TEST_P(AdScreenDrawingTest, TheBannerIsAStripAtTheTopCentreOverTheGame) {
    ads->presenter.ShowBanner(BannerPosition::TopCenter);
    const FrameCapture frame = f().Capture();
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960 - 350, 1075}), TestBanner::kColor));
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960 + 350, 1075}), TestBanner::kColor));
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {960, 1080 - TestBanner::kHeight - 10}), kGame));
    EXPECT_TRUE(SameColor(f().ColorAt(frame, {200, 1075}), kGame));
}

RENDER_TEST_APIS(AdScreenDrawingTest);

}  // namespace
}  // namespace engine
