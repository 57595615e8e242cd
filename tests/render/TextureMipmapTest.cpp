#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/MipLevel.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

namespace engine {
namespace {

// Mipmapped textures carry the levels made on the CPU, a whole chain down to 1×1, each within a
// step of what the driver's own mipmap generation makes (read back on desktop GL, which can read
// a texture's levels).
class TextureMipmapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowOptions options;
        options.width = 64;
        options.height = 64;
        options.offscreen = true;
        window = Window::Open(options, error);
        ASSERT_TRUE(window) << error;
        if (window->api() != GlApi::Core33) GTEST_SKIP() << "levels cannot be read back on GLES";
    }

    static std::vector<uint8_t> Noise(int width, int height, unsigned seed) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        for (uint8_t& value : rgba) {
            seed = seed * 1103515245u + 12345u;
            value = static_cast<uint8_t>(seed >> 16);
        }
        return rgba;
    }

    // Every level of the bound texture, level 0 first.
    static std::vector<Bitmap> Levels(GLuint id) {
        std::vector<Bitmap> levels;
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (GLint level = 0;; ++level) {
            GLint width = 0, height = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
            if (width == 0 || height == 0) break;
            Bitmap bitmap(width, height);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.rgba.data());
            levels.push_back(std::move(bitmap));
            if (width == 1 && height == 1) break;
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        return levels;
    }

    std::unique_ptr<Window> window;
    std::string error;
};

TEST_F(TextureMipmapTest, LevelsAreTheBoxFilteredChainDownToOneTexel) {
    struct Case {
        int width, height;
        size_t levels;
    } cases[] = {{64, 64, 7}, {256, 32, 9}, {75, 25, 7}, {1, 9, 4}, {1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<uint8_t> pixels = Noise(c.width, c.height, 7);
        Texture texture;
        ASSERT_TRUE(texture.Upload(c.width, c.height, pixels.data(), Texture::Filter::Mipmapped));
        const std::vector<Bitmap> levels = Levels(texture.id());
        ASSERT_EQ(levels.size(), c.levels);
        EXPECT_EQ(levels[0].rgba, pixels);
        for (size_t i = 1; i < levels.size(); ++i) {
            const Bitmap& above = levels[i - 1];
            EXPECT_EQ(levels[i].rgba,
                      NextMipLevel(above.rgba.data(), above.width, above.height).rgba)
                << "level " << i;
        }
    }
}

TEST_F(TextureMipmapTest, EachEvenSidedLevelIsTheDriversHalvingWithinOneStep) {
    // The driver rounds its halves a little differently; each level is compared with what the
    // driver makes of the same level above it, so the differences cannot add up down the chain.
    const std::vector<uint8_t> pixels = Noise(128, 64, 11);
    Texture ours;
    ASSERT_TRUE(ours.Upload(128, 64, pixels.data(), Texture::Filter::Mipmapped));
    const std::vector<Bitmap> levels = Levels(ours.id());
    ASSERT_EQ(levels.size(), 8u);
    for (size_t i = 1; i < levels.size(); ++i) {
        const Bitmap& above = levels[i - 1];
        GLuint driver = 0;
        glGenTextures(1, &driver);
        glBindTexture(GL_TEXTURE_2D, driver);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, above.width, above.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, above.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        const Bitmap halved = Levels(driver).at(1);
        glDeleteTextures(1, &driver);
        ASSERT_EQ(halved.rgba.size(), levels[i].rgba.size());
        int worst = 0;
        for (size_t k = 0; k < halved.rgba.size(); ++k) {
            worst = std::max(worst, std::abs(halved.rgba[k] - levels[i].rgba[k]));
        }
        EXPECT_LE(worst, 1) << "level " << i;
    }
}

}  // namespace
}  // namespace engine
