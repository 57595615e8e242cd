/*
 * Saves a rendered frame as a PNG, loads it back and samples its pixels, once per GL API; a save
 * that cannot succeed must report an error.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <string>

#include "tests/render/RenderFixture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

using ScreenshotTest = RenderTest;

// The colour of a pixel of a surface in any format.
Color PixelOf(SDL_Surface* surface, int x, int y) {
    // RGBA32 fixes the byte order as R, G, B, A on any machine, so channels can be read by index.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    // Rows advance by pitch, which can exceed width * 4 through padding.
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
    const uint8_t* p = row + x * 4;
    const Color color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    SDL_FreeSurface(rgba);
    return color;
}

TEST_P(ScreenshotTest, WritesAPngOfTheWindowTheRightWayUp) {
    // A panel in the canvas's top-left corner: it must come out at the top of the picture.
    f().Panel("Corner", {0, 0}, {480, 270}, Color::FromHex(0xFF8A00), nullptr, {0, 1});
    f().engine->Frame(1.0f / 60.0f);
    const testsupport::TempDir folder("rustwing-screenshot");
    const std::filesystem::path file = folder.path() / "shot.png";
    std::string error;
    ASSERT_TRUE(f().render->SaveScreenshot(file.string(), error)) << error;

    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    // Stops here on a failed load, before the null surface is dereferenced.
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    EXPECT_EQ(loaded->w, 1280);
    EXPECT_EQ(loaded->h, 720);
    EXPECT_TRUE(SameColor(PixelOf(loaded, 100, 60), Color::FromHex(0xFF8A00)));
    // Row 660 mirrors row 60: GL reads rows bottom-up, so an unflipped picture would show the
    // panel here.
    EXPECT_FALSE(SameColor(PixelOf(loaded, 100, 720 - 60), Color::FromHex(0xFF8A00)));
    EXPECT_FLOAT_EQ(PixelOf(loaded, 100, 60).a, 1.0f) << "screenshots are opaque";
    SDL_FreeSurface(loaded);
}

TEST_P(ScreenshotTest, AnUnwritablePathIsAnErrorNotASuccess) {
    std::string error;
    EXPECT_FALSE(f().render->SaveScreenshot("/nonexistent-dir/shot.png", error));
    EXPECT_FALSE(error.empty());
}

// Without this instantiation the TEST_P bodies would never run.
RENDER_TEST_APIS(ScreenshotTest);

}  // namespace
}  // namespace engine
