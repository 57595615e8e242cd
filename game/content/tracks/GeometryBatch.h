#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Mesh;
}

// The way level ground faces.
inline const engine::Vector3 kUp(0.0f, 1.0f, 0.0f);

// Flat-shaded, vertex-coloured triangles gathered piece by piece and handed out as one mesh:
// how a track's static scenery is drawn in a handful of calls, and how its collision surfaces
// are joined into one triangle mesh.
//
// Every face is given with a direction it should face; the batch winds it that way, so callers
// never think about winding.
class GeometryBatch {
  public:
    void Triangle(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Color color,
                  engine::Vector3 facing);
    // Corners a, b, c, d in order round the quad.
    void Quad(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Vector3 d,
              engine::Color color, engine::Vector3 facing);
    // A box of `size` centred at the matrix's origin, along its axes.
    void Box(const engine::Matrix4& place, engine::Vector3 size, engine::Color color);
    // A box standing on a point of the ground, turned by yaw degrees about +Y.
    void Block(engine::Vector3 foot, engine::Vector3 size, float yawDegrees, engine::Color color);
    // A prism or frustum about the matrix's +Y: `sides` faces, from radius `bottom` at y = 0 to
    // `top` at y = height (top 0: a cone), capped.
    void Frustum(const engine::Matrix4& place, float bottom, float top, float height, int sides,
                 engine::Color color);
    // Another mesh's triangles, moved by the matrix, in one colour.
    void Add(const engine::Mesh& mesh, const engine::Matrix4& place, engine::Color color);
    // Everything of another batch.
    void Append(const GeometryBatch& other);

    size_t triangleCount() const { return vertices_.size() / 3; }
    bool empty() const { return vertices_.empty(); }
    // The centre of the box round every vertex (the origin when empty).
    engine::Vector3 Centre() const;

    // One mesh of everything gathered so far (flat normals, the colours as vertex colours).
    std::shared_ptr<engine::Mesh> Build(std::string name) const;

  private:
    std::vector<engine::Vector3> vertices_;
    std::vector<engine::Color> colors_;
};

// A matrix placing something at a point, turned by yaw degrees about +Y.
engine::Matrix4 PlaceAt(engine::Vector3 position, float yawDegrees = 0.0f);
// A matrix placing something at a point with its +Z along a horizontal heading.
engine::Matrix4 PlaceFacing(engine::Vector3 position, engine::Vector3 heading);
