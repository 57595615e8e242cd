#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"

// Procedural meshes for content built in code. Every builder returns a mesh with normals, uvs,
// bounds and outward-facing triangles (+Y up, +Z forward, left-handed like Transform::LookAt).
// Faces are flat-shaded (each face has its own vertices) for the low-poly look, unless a
// builder says smooth. Every mesh is centred on its origin unless noted.
//
// Winding, as Mesh says: counter-clockwise about the outward normal by the right-hand rule,
// cross(b - a, c - a) pointing out. Seen on screen through a Camera (left-handed view, x right,
// y up, looking down +Z) a front face therefore runs clockwise: glFrontFace(GL_CW).
namespace engine::MeshBuilders {

// A box of that size.
std::shared_ptr<Mesh> Box(const Vector3& size);
// A box whose edges and corners are rounded with `radius` (clamped to half the smallest side)
// in `segments` steps per quarter turn; smooth on the rounds, flat on the faces.
std::shared_ptr<Mesh> RoundedBox(const Vector3& size, float radius, int segments);
// Axis Y, from -height/2 to +height/2, with caps; flat sides (at least 3).
std::shared_ptr<Mesh> Cylinder(float radius, float height, int sides);
// A tyre on axis X: tread and sidewalls, and on each side a hub inset into the rim.
// Spans -width/2..+width/2 on X, within -radius..+radius on Y and Z. Sub-mesh 0 is the
// rubber, 1 the hub (a rim material), so one material or two may draw it.
std::shared_ptr<Mesh> Wheel(float radius, float width, int sides);
// A wedge: floor size.x × size.z, rising from height 0 at -Z to size.y at +Z. Its origin is
// the centre of the floor, so it sits on the ground (y from 0 to size.y).
std::shared_ptr<Mesh> Ramp(const Vector3& size);
// A wall along X (length), standing on y = 0 up to height, thickness along Z.
std::shared_ptr<Mesh> Wall(float length, float height, float thickness);
// A flat road ribbon following a polyline (points on the road's centre line), `width` wide,
// facing up. uv u runs 0..1 across, v is the distance along the line (metres), so a texture
// tiles along the road. `closed` joins the last point to the first (a lap). Corners are mitred.
// Smooth (shared vertices along the strip). Positions are where the points are (not centred).
std::shared_ptr<Mesh> TerrainStrip(const std::vector<Vector3>& centreLine, float width,
                                   bool closed);
// A flat grid on y = 0 facing up, centred, cells shared (smooth), uv 0..1 over the whole.
std::shared_ptr<Mesh> Plane(float width, float depth, int cellsX, int cellsZ);
// A UV sphere, smooth. rings >= 2 (latitude bands), sectors >= 3 (longitude).
std::shared_ptr<Mesh> Sphere(float radius, int rings, int sectors);

// Joins parts, each moved by its matrix, into one mesh (a car body from its panels). Normals
// follow the matrix (inverse transpose); a mirroring matrix keeps faces outward. When any part
// has colours, parts without get white. `subMeshOfPart` (empty: all 0) puts each part's
// triangles into that sub-mesh, so one mesh can carry paint, glass and tyres for
// MeshRenderer::sharedMaterials.
std::shared_ptr<Mesh> Merge(const std::vector<std::pair<std::shared_ptr<Mesh>, Matrix4>>& parts,
                            const std::vector<int>& subMeshOfPart = {});

}  // namespace engine::MeshBuilders
