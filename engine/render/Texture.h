#pragma once

#include <cstdint>
#include <utility>

#include "engine/render/Gl.h"

namespace engine {

// A 2D RGBA texture owned by this object (move-only). Pixels are 8-bit RGBA, rows top first, so
// texture coordinate v = 0 is the top row.
class Texture {
  public:
    enum class Filter { Linear, Mipmapped };

    Texture() = default;
    ~Texture() { Release(); }
    Texture(Texture&& other) noexcept { *this = std::move(other); }
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // rowPixels is the distance between rows in pixels (0: tightly packed). A previous image is
    // replaced. False (and no texture) when the size is empty or beyond the context's limit.
    bool Upload(int width, int height, const uint8_t* rgba, Filter filter = Filter::Linear,
                int rowPixels = 0);
    void Release();

    GLuint id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }
    explicit operator bool() const { return id_ != 0; }

    // The context's largest texture side.
    static int MaxSize();

  private:
    GLuint id_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine
