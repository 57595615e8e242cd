/*
 * Hands out a renderer's own materials and works out the material and bounds to draw with.
 * material() and materials() both go through OwnCopy, which fills an empty slot with a default and
 * replaces a material not yet in ownCopies_ by a copy. Enabling and disabling keep the renderer
 * listed in GraphicsScene.
 */
#include "engine/graphics/MeshRenderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/graphics/GraphicsScene.h"
#include "engine/graphics/MeshFilter.h"

namespace engine {

bool MeshRenderer::IsOwn(const std::shared_ptr<Material>& material) const {
    return std::find(ownCopies_.begin(), ownCopies_.end(), material.get()) != ownCopies_.end();
}

std::shared_ptr<Material> MeshRenderer::OwnCopy(std::shared_ptr<Material>& slot) {
    if (!slot) slot = MakeMaterial("Default", Color{});
    if (!IsOwn(slot)) {
        auto copy = std::make_shared<Material>(*slot);
        copy->name = slot->name + " (Instance)";
        slot = std::move(copy);
        ownCopies_.push_back(slot.get());
    }
    return slot;
}

std::shared_ptr<Material> MeshRenderer::material() {
    // An empty slot is enough here, as OwnCopy puts the default into it.
    if (sharedMaterials.empty()) sharedMaterials.push_back(nullptr);
    return OwnCopy(sharedMaterials[0]);
}

std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
    for (auto& slot : sharedMaterials) OwnCopy(slot);
    return sharedMaterials;
}

const Material* MeshRenderer::MaterialForSubMesh(int subMesh) const {
    if (sharedMaterials.empty()) return nullptr;
    // Negative indices give the first material: with two materials, -1 gives 0 and 5 gives 1. The
    // empty check above keeps size() - 1 from wrapping.
    const size_t index =
        std::min(static_cast<size_t>(std::max(subMesh, 0)), sharedMaterials.size() - 1);
    return sharedMaterials[index].get();
}

Bounds MeshRenderer::worldBounds() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return Bounds{transform().position(), Vector3(0.0f)};
    return filter->mesh->bounds().Transformed(transform().localToWorldMatrix());
}

void MeshRenderer::OnEnable() {
    GraphicsScene::Of(engine()).Add(this);
}

void MeshRenderer::OnDisable() {
    GraphicsScene::Of(engine()).Remove(this);
}

}  // namespace engine
