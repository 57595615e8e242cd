/*
 * Fills a fixture's engine with objects one call at a time and turns world points into colours
 * read from a captured frame. Objects are created in the engine and handed back as raw pointers,
 * and destroying the scene removes none of them. The only state kept is the fixture and the last
 * camera added. A colour lookup by world point projects through that camera, then lets the fixture
 * read the frame, so a camera has to be added first.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/MeshBuilders.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "tests/render/RenderFixture.h"

namespace engine {

// Builds small 3D scenes in a RenderFixture's engine and finds where world points land in the
// captured frame.
class WorldScene {
  public:
    // Keeps a reference, so the fixture has to outlive the scene.
    explicit WorldScene(RenderFixture& fixture) : f_(fixture) {}

    Engine& engine() { return *f_.engine; }

    // The main camera at a point, looking at another.
    Camera* AddCamera(const Vector3& position, const Vector3& target,
                      const Vector3& up = Vector3(0, 1, 0)) {
        GameObject* object = engine().CreateObject("Main Camera");
        object->SetTag("MainCamera");
        object->transform().SetPosition(position);
        object->transform().LookAt(target, up);
        // A second call replaces the camera used for projection, though the earlier object stays
        // in the engine under the same tag.
        camera_ = object->AddComponent<Camera>();
        return camera_;
    }

    // A directional light shining along a direction.
    Light* AddSun(const Vector3& direction, float intensity = 1.0f) {
        GameObject* object = engine().CreateObject("Sun");
        // LookAt takes a point, so the direction serves as one seen from the origin, and the
        // object is left unmoved for that. A zero direction cannot be normalised.
        object->transform().LookAt(glm::normalize(direction));
        Light* light = object->AddComponent<Light>();
        light->type = Light::Type::Directional;
        light->intensity = intensity;
        return light;
    }

    MeshRenderer* AddMesh(const std::string& name, std::shared_ptr<Mesh> mesh,
                          std::shared_ptr<Material> material, const Vector3& position,
                          const Quaternion& rotation = IdentityRotation()) {
        GameObject* object = engine().CreateObject(name);
        object->transform().SetPositionAndRotation(position, rotation);
        // The mesh is shared, not copied: passing one pointer to several calls gives several
        // renderers of the same mesh.
        object->AddComponent<MeshFilter>()->mesh = std::move(mesh);
        MeshRenderer* renderer = object->AddComponent<MeshRenderer>();
        renderer->sharedMaterials = {std::move(material)};
        return renderer;
    }

    MeshRenderer* AddBox(const std::string& name, const Vector3& size,
                         std::shared_ptr<Material> material, const Vector3& position,
                         const Quaternion& rotation = IdentityRotation()) {
        // Builds a new mesh per call, so equal boxes do not share one.
        return AddMesh(name, MeshBuilders::Box(size), std::move(material), position, rotation);
    }

    static std::shared_ptr<Material> Unlit(Color color) {
        auto material = MakeMaterial("Unlit", color);
        // Alpha below 1 does not set transparency here; a caller wanting glass sets that flag
        // itself.
        material->unlit = true;
        return material;
    }
    static std::shared_ptr<Material> Lit(Color color) {
        auto material = MakeMaterial("Lit", color);
        material->smoothness = 0.0f;
        return material;
    }

    // The canvas point a world point is drawn at.
    Vector2 CanvasPointOf(const Vector3& world) const {
        // The projection uses the reference canvas's aspect ratio, and its 0..1 result is scaled
        // to canvas units: (0.5, 0.5) becomes the canvas centre. Depth is dropped, so a point
        // hidden behind something yields the colour of what covers it.
        const Vector3 viewport =
            camera_->WorldToViewport(world, Canvas::kReferenceWidth / Canvas::kReferenceHeight);
        return {viewport.x * Canvas::kReferenceWidth, viewport.y * Canvas::kReferenceHeight};
    }
    Color ColorOf(const FrameCapture& frame, const Vector3& world) const {
        return f_.ColorAt(frame, CanvasPointOf(world));
    }
    // The colour at a point of the view: 0..1 across, 0 at the bottom (edges included).
    Color ColorAtView(const FrameCapture& frame, float x, float y) const {
        // Kept half a unit inside the canvas: x = 0 reads at 0.5 and x = 1 at the width less 0.5,
        // not on the border itself.
        const float px =
            std::clamp(x * Canvas::kReferenceWidth, 0.5f, Canvas::kReferenceWidth - 0.5f);
        const float py =
            std::clamp(y * Canvas::kReferenceHeight, 0.5f, Canvas::kReferenceHeight - 0.5f);
        return f_.ColorAt(frame, {px, py});
    }

    // Null until AddCamera has run.
    Camera* camera() const { return camera_; }

  private:
    RenderFixture& f_;
    Camera* camera_ = nullptr;
};

inline float Brightness(const Color& c) {
    // A plain mean without weights for the eye, alpha ignored: pure red gives 0.333.
    return (c.r + c.g + c.b) / 3.0f;
}

inline float Distance(const Color& a, const Color& b) {
    // Straight-line distance in RGB, alpha ignored: black to white is about 1.732.
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}

}  // namespace engine
