/*
 * Adds the component to the engine's GraphicsScene on enable and removes it on disable.
 */
#include "engine/ui/Text3D.h"

#include "engine/graphics/GraphicsScene.h"

namespace engine {

void Text3D::OnEnable() {
    GraphicsScene::Of(engine()).Add(this);
}
void Text3D::OnDisable() {
    GraphicsScene::Of(engine()).Remove(this);
}

}  // namespace engine
