#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// A picture in memory: 8-bit RGBA, rows top first. Drawn in code, headless; the renderer turns
// the ones in the SpriteLibrary into textures.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

    Color At(int x, int y) const;
    void Set(int x, int y, Color c);
    // Blends c over the pixel by c.a.
    void Blend(int x, int y, Color c);
};

// Pictures by name, for UI images' sprite field. A service: engine.Get<SpriteLibrary>().
// A picture made once for the whole run (a car's paint) is shared rather than copied into each
// library that shows it.
class SpriteLibrary {
public:
    void Add(std::string name, Bitmap bitmap);
    void Add(std::string name, std::shared_ptr<const Bitmap> bitmap);
    const Bitmap* Find(std::string_view name) const;
    const std::map<std::string, std::shared_ptr<const Bitmap>, std::less<>>& all() const {
        return bitmaps_;
    }
    // Grows with every Add, so a renderer knows when to pick up new pictures.
    uint64_t version() const { return version_; }

private:
    std::map<std::string, std::shared_ptr<const Bitmap>, std::less<>> bitmaps_;
    uint64_t version_ = 0;
};

}  // namespace engine
