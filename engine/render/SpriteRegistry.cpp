#include "engine/render/SpriteRegistry.h"

#include <utility>

namespace engine {

bool SpriteRegistry::Register(std::string name, int width, int height,
                              std::span<const uint8_t> rgba) {
    if (width <= 0 || height <= 0) return false;
    const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (rgba.size() != expected) return false;
    Texture texture;
    if (!texture.Upload(width, height, rgba.data(), Texture::Filter::Mipmapped)) return false;
    sprites_.insert_or_assign(std::move(name), std::move(texture));
    return true;
}

void SpriteRegistry::Remove(std::string_view name) {
    auto it = sprites_.find(name);
    if (it != sprites_.end()) sprites_.erase(it);
}

const Texture* SpriteRegistry::Find(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : &it->second;
}

}  // namespace engine
