#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/render/Gl.h"
#include "engine/render/Texture.h"

namespace engine {

class SpriteLibrary;
class SpriteRegistry;

// Textures for world materials and particles by name: a picture the UI's SpriteRegistry holds,
// else one uploaded here from the SpriteLibrary (once, again after the library changed). A
// name found in neither draws white, reported once. Also makes the plain white texture and the
// soft round particle sprite. Needs the window's context to be current.
class WorldTextures {
  public:
    static constexpr int kSoftSpriteSize = 64;

    WorldTextures();

    // Where this frame's names are looked up; either may be nullptr.
    void BeginFrame(const SpriteRegistry* registry, const SpriteLibrary* library);
    // The texture of that name; white for an empty or unknown name.
    GLuint Find(std::string_view name);
    // True when Find gives a picture of that name (not the white stand-in).
    bool Has(std::string_view name);

    GLuint white() const { return white_.id(); }
    GLuint softSprite() const { return softSprite_.id(); }

  private:
    const Texture* Lookup(std::string_view name);

    const SpriteRegistry* registry_ = nullptr;
    const SpriteLibrary* library_ = nullptr;
    uint64_t libraryVersion_ = 0;
    std::map<std::string, Texture, std::less<>> uploaded_;
    std::set<std::string, std::less<>> reported_;  // missing names already logged
    Texture white_;
    Texture softSprite_;
};

}  // namespace engine
