/*
 * Finds the engine's one GraphicsScene, adding it as a system on first request.
 */
#include "engine/graphics/GraphicsScene.h"

namespace engine {

GraphicsScene& GraphicsScene::Of(Engine& engine) {
    if (GraphicsScene* existing = engine.Get<GraphicsScene>()) return *existing;
    return engine.AddSystem<GraphicsScene>();
}

}  // namespace engine
