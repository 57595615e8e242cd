#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Mesh.h"
#include "engine/graphics/Material.h"

namespace engine {

// Draws the object's MeshFilter mesh. Sub-mesh i uses sharedMaterials[i]; sub-meshes past the
// last material use the last one (MaterialForSubMesh). Drawn while active and enabled.
class MeshRenderer : public Component {
  public:
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    bool castShadows = true;
    bool receiveShadows = true;

    // This renderer's own first material: the first call replaces sharedMaterials[0] with a
    // copy (a white default when there is none), so changing its colour or texture changes
    // only this renderer. Later calls give the same copy.
    std::shared_ptr<Material> material();
    // Every material as this renderer's own copy (copied on first use, as material()).
    std::vector<std::shared_ptr<Material>>& materials();
    // The material the renderer uses for a sub-mesh; nullptr without materials.
    const Material* MaterialForSubMesh(int subMesh) const;

    // The mesh's bounds in world space (a zero box at the object without a mesh).
    Bounds worldBounds() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    bool IsOwn(const std::shared_ptr<Material>& material) const;
    std::shared_ptr<Material> OwnCopy(std::shared_ptr<Material>& slot);

    std::vector<const Material*> ownCopies_;
};

}  // namespace engine
