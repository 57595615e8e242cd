#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

// How a surface is drawn. Shared between renderers through std::shared_ptr<Material>;
// MeshRenderer::material() gives a renderer its own copy to change.
struct Material {
    std::string name;
    Color color;
    // A texture by name in the renderer's texture registry; empty: none (colour only).
    std::string mainTexture;
    Vector2 textureScale{1.0f, 1.0f};
    Vector2 textureOffset{0.0f, 0.0f};
    bool transparent = false;  // blended with colour alpha, drawn after the opaque ones
    bool unlit = false;        // colour as it stands, no lighting or shadows
    bool doubleSided = false;  // no back-face culling
    float smoothness = 0.2f;   // 0 matte .. 1 glossy highlight
    Color emission{0.0f, 0.0f, 0.0f, 0.0f};  // added light (neon strips, lamps); alpha unused
};

inline std::shared_ptr<Material> MakeMaterial(std::string name, Color color) {
    auto material = std::make_shared<Material>();
    material->name = std::move(name);
    material->color = color;
    return material;
}

}  // namespace engine
