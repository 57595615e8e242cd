#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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

// A picture painted the first time its pixels are wanted, at most once, on whichever thread
// wants them first: a run pays only for the pictures it shows (a headless run for none).
class Picture {
  public:
    using Painter = std::function<Bitmap()>;

    explicit Picture(Bitmap bitmap);
    explicit Picture(Painter paint);
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Paints it now if it is not yet.
    const Bitmap& bitmap() const;
    bool painted() const { return painted_.load(std::memory_order_acquire); }

  private:
    mutable std::once_flag once_;
    mutable Painter paint_;
    mutable Bitmap bitmap_;
    mutable std::atomic<bool> painted_{false};
};

// Pictures by name, for UI images' sprite field. A service: engine.Get<SpriteLibrary>().
// A picture made once for the whole run (a car's paint) is shared rather than copied into each
// library that shows it. Pictures given as painters are painted when first looked at.
class SpriteLibrary {
  public:
    void Add(std::string name, Bitmap bitmap);
    void Add(std::string name, std::shared_ptr<const Picture> picture);
    // Paints the picture when it is first found, not now.
    void Paint(std::string name, Picture::Painter paint);
    // The picture's pixels (painted now if need be); nullptr for an unknown name.
    const Bitmap* Find(std::string_view name) const;
    // Whether a picture has that name, without painting it.
    bool Has(std::string_view name) const { return pictures_.find(name) != pictures_.end(); }
    const std::map<std::string, std::shared_ptr<const Picture>, std::less<>>& all() const {
        return pictures_;
    }
    // Grows with every Add, so a renderer knows when to pick up new pictures.
    uint64_t version() const { return version_; }

  private:
    std::map<std::string, std::shared_ptr<const Picture>, std::less<>> pictures_;
    uint64_t version_ = 0;
};

}  // namespace engine
