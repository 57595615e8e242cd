#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "engine/render/Texture.h"

namespace engine {

// The pictures UI images name in their sprite field: name → texture. Needs the window's context
// to be current (textures are uploaded at once). Images whose sprite is not registered draw as
// their plain colour.
class SpriteRegistry {
public:
    // Adds or replaces a picture; rgba holds width × height pixels of 8-bit RGBA, rows top first.
    // False, leaving any previous picture of that name in place, when the size does not match
    // the pixels or the texture cannot be made.
    bool Register(std::string name, int width, int height, std::span<const uint8_t> rgba);
    void Remove(std::string_view name);
    void Clear() { sprites_.clear(); }

    // nullptr when no picture has that name.
    const Texture* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    size_t size() const { return sprites_.size(); }

private:
    std::map<std::string, Texture, std::less<>> sprites_;
};

}  // namespace engine
