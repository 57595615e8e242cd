#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/render/Texture.h"

namespace engine {

class Picture;
class Scene;
class SpriteLibrary;

// The pictures UI images name in their sprite field: name → texture. Pictures taken from the
// SpriteLibrary are painted and uploaded the first time something draws them, so the many a run
// never shows (every car's paint, every track's picture) cost no texture memory. Needs the window's
// context to be current. Images whose sprite is not registered draw as their plain colour.
class SpriteRegistry {
  public:
    // Adds or replaces a picture, uploaded at once; rgba holds width × height pixels of 8-bit
    // RGBA, rows top first. False, leaving any previous picture of that name in place, when the
    // size does not match the pixels or the texture cannot be made.
    bool Register(std::string name, int width, int height, std::span<const uint8_t> rgba);
    // Takes on the library's pictures whose names it does not know yet, each uploaded when
    // first drawn. Cheap when the library has not changed since the last call. When the scene
    // shown is another than at the last call, the textures made from library pictures are freed
    // first: those the new scene shows come back as it draws them.
    void Follow(const SpriteLibrary& library, const Scene* shown = nullptr);
    void Remove(std::string_view name);
    void Clear() {
        sprites_.clear();
        libraryVersion_ = 0;
        shown_ = nullptr;
    }
    // Frees the textures made from library pictures; each is made again when next drawn.
    void FreeUploads();

    // nullptr when no picture has that name (or its texture cannot be made).
    const Texture* Find(std::string_view name) const;
    bool Has(std::string_view name) const;
    size_t size() const { return sprites_.size(); }
    // Textures made so far and alive.
    size_t uploadedCount() const;

  private:
    struct Sprite {
        std::shared_ptr<const Picture> source;  // the library's picture; none when registered
        Texture texture;
        bool failed = false;  // could not be uploaded: not tried again
    };
    // Uploading on first use changes only this cache, not what a name stands for.
    mutable std::map<std::string, Sprite, std::less<>> sprites_;
    uint64_t libraryVersion_ = 0;
    const Scene* shown_ = nullptr;
};

}  // namespace engine
