#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Engine;

// A view into the scene from the object's transform, looking down its +Z. The renderer draws
// every enabled camera in order of depth (lowest first).
class Camera : public Component {
  public:
    enum class ClearFlags { Sky, SolidColor, DepthOnly };

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;            // half the view's height in world units
    ClearFlags clearFlags = ClearFlags::Sky;  // Sky: RenderSettings' gradient
    Color backgroundColor = Color::FromHex(0x1E2430);
    int depth = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;  // bit n draws objects of layer n

    bool DrawsLayer(int layer) const;

    // OpenGL clip space (depth -1..1), left-handed: +Z in view space is in front.
    Matrix4 ProjectionMatrix(float aspect) const;
    // World to view space: the camera at the origin looking down +Z, +Y up. Scale is ignored.
    Matrix4 ViewMatrix() const;
    // x, y in 0..1 across the view (0,0 bottom left), z the distance in front of the camera
    // along its forward (negative behind).
    Vector3 WorldToViewport(const Vector3& worldPoint, float aspect) const;
    // The inverse: a viewport point at distance z in front of the camera.
    Vector3 ViewportToWorldPoint(const Vector3& viewportPoint, float aspect) const;

    // The enabled camera with the highest depth among those tagged "MainCamera", else among
    // all; nullptr when there is none.
    static Camera* main(Engine& engine);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
