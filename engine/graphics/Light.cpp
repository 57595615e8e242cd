/*
 * Keeps the light listed in its engine's GraphicsScene between enabling and disabling.
 */
#include "engine/graphics/Light.h"

#include "engine/graphics/GraphicsScene.h"

namespace engine {

void Light::OnEnable() {
    GraphicsScene::Of(engine()).Add(this);
}

void Light::OnDisable() {
    GraphicsScene::Of(engine()).Remove(this);
}

}  // namespace engine
