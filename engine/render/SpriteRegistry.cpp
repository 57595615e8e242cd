/*
 * Maps sprite names to textures from two origins: pixels registered directly, uploaded at once,
 * and library pictures, uploaded by the first Find. A null source marks the first kind. That
 * difference decides what may be freed, since a texture can be remade only from a source.
 */
#include "engine/render/SpriteRegistry.h"

#include <algorithm>
#include <utility>

#include "engine/graphics/Bitmap.h"

namespace engine {

namespace {

// The signs are checked first, as a negative size would turn huge in the cast. A 2 × 3 picture
// needs exactly 24 bytes.
bool Fits(int width, int height, size_t bytes) {
    return width > 0 && height > 0 &&
           bytes == static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

}  // namespace

bool SpriteRegistry::Register(std::string name, int width, int height,
                              std::span<const uint8_t> rgba) {
    if (!Fits(width, height, rgba.size())) return false;
    Texture texture;
    if (!texture.Upload(width, height, rgba.data(), Texture::Filter::Mipmapped)) return false;
    sprites_.insert_or_assign(std::move(name), Sprite{nullptr, std::move(texture), false});
    return true;
}

void SpriteRegistry::Follow(const SpriteLibrary& library, const Scene* shown) {
    if (shown != shown_) {
        // With no earlier scene recorded, nothing is freed.
        if (shown_) FreeUploads();
        shown_ = shown;
    }
    if (library.version() == libraryVersion_) return;
    libraryVersion_ = library.version();
    for (const auto& [name, picture] : library.all()) {
        // A name already present keeps its entry, so a registered picture wins over the library's.
        if (sprites_.find(name) == sprites_.end()) {
            sprites_.emplace(name, Sprite{picture, Texture(), false});
        }
    }
}

void SpriteRegistry::Remove(std::string_view name) {
    auto it = sprites_.find(name);
    if (it != sprites_.end()) sprites_.erase(it);
}

void SpriteRegistry::FreeUploads() {
    for (auto& [name, sprite] : sprites_) {
        // Registered sprites are skipped: without a source their texture could not come back.
        if (sprite.source) sprite.texture.Release();
    }
}

const Texture* SpriteRegistry::Find(std::string_view name) const {
    auto it = sprites_.find(name);
    if (it == sprites_.end()) return nullptr;
    Sprite& sprite = it->second;
    // Runs again after FreeUploads, but not after a failure.
    if (!sprite.texture && sprite.source && !sprite.failed) {
        const Bitmap& bitmap = sprite.source->bitmap();
        sprite.failed = !Fits(bitmap.width, bitmap.height, bitmap.rgba.size()) ||
                        !sprite.texture.Upload(bitmap.width, bitmap.height, bitmap.rgba.data(),
                                               Texture::Filter::Mipmapped);
    }
    return sprite.texture ? &sprite.texture : nullptr;
}

bool SpriteRegistry::Has(std::string_view name) const {
    auto it = sprites_.find(name);
    // Answers without uploading, so it can say yes to a picture whose first upload then fails.
    return it != sprites_.end() &&
           (it->second.texture || (it->second.source && !it->second.failed));
}

size_t SpriteRegistry::uploadedCount() const {
    return static_cast<size_t>(std::count_if(sprites_.begin(), sprites_.end(),
                                             [](const auto& s) { return bool(s.second.texture); }));
}

}  // namespace engine
