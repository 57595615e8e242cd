#include "engine/render/WorldTextures.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/graphics/Bitmap.h"
#include "engine/render/SpriteRegistry.h"

namespace engine {

namespace {

// White with alpha falling smoothly from the centre to nothing at the rim: smoke, fire and
// sparks all start from it.
std::vector<uint8_t> SoftSpritePixels(int size) {
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 255);
    const float half = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
            const float t = Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
            const float alpha = t * t * (3.0f - 2.0f * t);  // smoothstep: no hard rim
            rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] =
                static_cast<uint8_t>(alpha * 255.0f + 0.5f);
        }
    }
    return rgba;
}

}  // namespace

WorldTextures::WorldTextures() {
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    white_.Upload(1, 1, whitePixel);
    const std::vector<uint8_t> soft = SoftSpritePixels(kSoftSpriteSize);
    softSprite_.Upload(kSoftSpriteSize, kSoftSpriteSize, soft.data(), Texture::Filter::Mipmapped);
}

void WorldTextures::BeginFrame(const SpriteRegistry* registry, const SpriteLibrary* library) {
    registry_ = registry;
    library_ = library;
    // A picture added or replaced in the library is uploaded again when next asked for.
    const uint64_t version = library ? library->version() : 0;
    if (version != libraryVersion_) {
        uploaded_.clear();
        reported_.clear();
        libraryVersion_ = version;
    }
}

const Texture* WorldTextures::Lookup(std::string_view name) {
    if (name.empty()) return nullptr;
    if (registry_) {
        if (const Texture* texture = registry_->Find(name)) return texture;
    }
    if (auto it = uploaded_.find(name); it != uploaded_.end()) {
        return it->second ? &it->second : nullptr;
    }
    if (library_) {
        if (const Bitmap* bitmap = library_->Find(name)) {
            Texture texture;
            if (static_cast<size_t>(bitmap->width) * bitmap->height * 4 == bitmap->rgba.size()) {
                texture.Upload(bitmap->width, bitmap->height, bitmap->rgba.data(),
                               Texture::Filter::Mipmapped);
            }
            // Kept even when empty, so a picture that cannot be uploaded is tried only once.
            auto& stored =
                uploaded_.insert_or_assign(std::string(name), std::move(texture)).first->second;
            if (stored) return &stored;
        }
    }
    return nullptr;
}

GLuint WorldTextures::Find(std::string_view name) {
    if (name.empty()) return white_.id();
    if (const Texture* texture = Lookup(name)) return texture->id();
    if (reported_.find(name) == reported_.end()) {
        reported_.emplace(name);
        Log::Warning("render: no texture named \"" + std::string(name) + "\"; drawing white");
    }
    return white_.id();
}

bool WorldTextures::Has(std::string_view name) {
    return Lookup(name) != nullptr;
}

}  // namespace engine
