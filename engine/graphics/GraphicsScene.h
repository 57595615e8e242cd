#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class Text3D;

// The enabled, active cameras, lights, mesh renderers and particle systems of one engine, in
// the order they were enabled, so the renderer need not walk the object tree. The components
// add and remove themselves in OnEnable and OnDisable. Created on first use as an engine
// system (also found with engine.Get<GraphicsScene>()).
class GraphicsScene : public EngineSystem {
  public:
    static GraphicsScene& Of(Engine& engine);

    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<MeshRenderer*>& meshRenderers() const { return meshRenderers_; }
    const std::vector<ParticleSystem*>& particleSystems() const { return particleSystems_; }
    const std::vector<Text3D*>& texts() const { return texts_; }

    void Add(Camera* c) { cameras_.push_back(c); }
    void Add(Light* l) { lights_.push_back(l); }
    void Add(MeshRenderer* r) { meshRenderers_.push_back(r); }
    void Add(ParticleSystem* p) { particleSystems_.push_back(p); }
    void Add(Text3D* t) { texts_.push_back(t); }
    void Remove(Camera* c) { Erase(cameras_, c); }
    void Remove(Light* l) { Erase(lights_, l); }
    void Remove(MeshRenderer* r) { Erase(meshRenderers_, r); }
    void Remove(ParticleSystem* p) { Erase(particleSystems_, p); }
    void Remove(Text3D* t) { Erase(texts_, t); }

  private:
    template <class T>
    static void Erase(std::vector<T*>& list, T* item) {
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
    }

    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<MeshRenderer*> meshRenderers_;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<Text3D*> texts_;
};

}  // namespace engine
