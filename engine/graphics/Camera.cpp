/*
 * Converts between world and viewport coordinates for a camera and picks the main camera. The view
 * comes from the transform, the projection from the camera's fields and the caller's aspect ratio.
 * Cameras enter the GraphicsScene list in OnEnable and leave it in OnDisable, and main() chooses
 * from that list.
 */
#include "engine/graphics/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/graphics/GraphicsScene.h"

namespace engine {

bool Camera::DrawsLayer(int layer) const {
    // The range test comes first, so the shift stays within 32 bits; a mask of 8 draws layer 3
    // only.
    return layer >= 0 && layer < 32 && ((cullingMask >> layer) & 1u) != 0;
}

Matrix4 Camera::ProjectionMatrix(float aspect) const {
    if (aspect <= 0.0f) aspect = 1.0f;
    if (orthographic) {
        // orthographicSize is half the height of the view.
        const float h = orthographicSize, w = orthographicSize * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

Matrix4 Camera::ViewMatrix() const {
    // Built from position and rotation without scale, so a scaled parent does not stretch the
    // view.
    const Matrix4 cameraToWorld = glm::translate(Matrix4(1.0f), transform().position()) *
                                  glm::mat4_cast(transform().rotation());
    return glm::inverse(cameraToWorld);
}

Vector3 Camera::WorldToViewport(const Vector3& worldPoint, float aspect) const {
    const glm::vec4 view = ViewMatrix() * glm::vec4(worldPoint, 1.0f);
    const glm::vec4 clip = ProjectionMatrix(aspect) * view;
    // Behind the camera w is negative: the division mirrors the point, as it does on screen.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // Maps -1..1 to 0..1, so a point straight ahead lands at 0.5, 0.5. The z is the distance along
    // the camera's forward axis, which ViewportToWorldPoint takes back as its z.
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewportPoint, float aspect) const {
    if (aspect <= 0.0f) aspect = 1.0f;
    const float nx = viewportPoint.x * 2.0f - 1.0f, ny = viewportPoint.y * 2.0f - 1.0f;
    Vector3 view;
    if (orthographic) {
        view = {nx * orthographicSize * aspect, ny * orthographicSize, viewportPoint.z};
    } else {
        // Half the view's height at that distance: a field of view of 90 degrees at z 10 gives 10,
        // so viewport y 1 lies 10 above the centre.
        const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f) * viewportPoint.z;
        view = {nx * halfHeight * aspect, ny * halfHeight, viewportPoint.z};
    }
    return transform().position() + transform().rotation() * view;
}

Camera* Camera::main(Engine& engine) {
    Camera* best = nullptr;
    bool bestTagged = false;
    for (Camera* camera : GraphicsScene::Of(engine).cameras()) {
        const bool tagged = camera->gameObject().CompareTag("MainCamera");
        // The tag outranks depth: a tagged camera at depth -5 beats an untagged one at 10. Among
        // equals the greater depth wins, and a tie keeps the earlier camera. With no cameras the
        // result is nullptr.
        if (!best || (tagged && !bestTagged) ||
            (tagged == bestTagged && camera->depth > best->depth)) {
            best = camera;
            bestTagged = tagged;
        }
    }
    return best;
}

void Camera::OnEnable() {
    GraphicsScene::Of(engine()).Add(this);
}

void Camera::OnDisable() {
    GraphicsScene::Of(engine()).Remove(this);
}

}  // namespace engine
