/*
 * Builds basic shapes (boxes, cylinders, wheels, ramps, walls, terrain strips, planes and spheres)
 * and merges finished meshes into one. A shape builder fills a MeshData and ends in Finish, which
 * turns the triangles to agree with the normals, hands the arrays to a Mesh and computes its
 * bounds. A builder therefore has to get its normals right but may list triangles in either
 * winding. Merge does not use MeshData, so it keeps the winding right by itself. Counts of sides,
 * segments, cells, rings and sectors that are too small are raised to the least that works.
 */
#include "engine/core/MeshBuilders.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/Log.h"

namespace engine::MeshBuilders {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;

// Vertices and per-sub-mesh triangles while a mesh is being built.
struct MeshData {
    // These three arrays grow together in AddVertex, so one index means the same vertex in each.
    // Their equal lengths are what lets Mesh accept the normals and uvs in Finish.
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    // The 1 is a count: one empty list, so sub-mesh 0 exists even before a triangle is added.
    std::vector<std::vector<uint32_t>> subMeshes{1};

    uint32_t AddVertex(const Vector3& p, const Vector3& n, const Vector2& uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<uint32_t>(positions.size() - 1);
    }

    void AddTriangle(uint32_t a, uint32_t b, uint32_t c, int subMesh = 0) {
        // Jumping ahead to a higher number creates the lists between as empty ones, so sub-mesh
        // numbers keep matching the material slots.
        if (static_cast<size_t>(subMesh) >= subMeshes.size()) subMeshes.resize(subMesh + 1);
        auto& list = subMeshes[static_cast<size_t>(subMesh)];
        list.insert(list.end(), {a, b, c});
    }

    // A flat convex face with its own vertices. `outward` says which side is the front; the
    // points go round the face in either direction.
    void AddFlat(const std::vector<Vector3>& points, const std::vector<Vector2>& faceUvs,
                 const Vector3& outward, int subMesh = 0) {
        // The first three points alone decide the normal. They must not lie on one line, or the
        // cross product is zero and cannot be normalised, and the rest should lie in the same
        // plane.
        Vector3 normal = glm::cross(points[1] - points[0], points[2] - points[0]);
        if (glm::dot(normal, outward) < 0.0f) normal = -normal;
        normal = glm::normalize(normal);
        const uint32_t first = static_cast<uint32_t>(positions.size());
        for (size_t i = 0; i < points.size(); ++i) AddVertex(points[i], normal, faceUvs[i]);
        // A fan from the first point: five points give (0, 1, 2), (0, 2, 3) and (0, 3, 4), counted
        // from first. This covers the face properly only if it is convex.
        for (uint32_t i = 1; i + 1 < points.size(); ++i) {
            AddTriangle(first, first + i, first + i + 1, subMesh);
        }
    }

    void AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                 const Vector3& outward, int subMesh = 0) {
        // The corners must follow one another round the edge, so that a and c are opposite; they
        // get the opposite uv corners (0, 0) and (1, 1).
        AddFlat({a, b, c, d}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, outward, subMesh);
    }

    // Winds every triangle so that cross(b - a, c - a) agrees with its vertices' normals:
    // the builders give the right normals, this makes the faces agree with them.
    void OrientToNormals() {
        for (auto& list : subMeshes) {
            for (size_t t = 0; t + 2 < list.size(); t += 3) {
                const Vector3& a = positions[list[t]];
                const Vector3 face =
                    glm::cross(positions[list[t + 1]] - a, positions[list[t + 2]] - a);
                // Only the sign of the dot product matters, so the sum need not be normalised.
                // Swapping two indices reverses the winding; a triangle without area gives 0 and
                // is left alone.
                const Vector3 wanted =
                    normals[list[t]] + normals[list[t + 1]] + normals[list[t + 2]];
                if (glm::dot(face, wanted) < 0.0f) std::swap(list[t + 1], list[t + 2]);
            }
        }
    }

    std::shared_ptr<Mesh> Finish(std::string name) {
        // Has to run first, since it reads the positions and normals that are moved away below.
        OrientToNormals();
        auto mesh = std::make_shared<Mesh>(std::move(name));
        // Vertices go in before the rest, because Mesh checks the other arrays and the indices
        // against its vertex count. The MeshData is used up afterwards.
        mesh->SetVertices(std::move(positions));
        mesh->SetNormals(std::move(normals));
        mesh->SetUVs(std::move(uvs));
        mesh->SetSubMeshes(subMeshes);
        mesh->RecalculateBounds();
        return mesh;
    }
};

// Two axes across a face with that normal: cross(u, v) == normal, v up on the side faces.
void FaceAxes(const Vector3& normal, Vector3& u, Vector3& v) {
    // For the top and bottom the cross product with up would be zero, so X serves as u there. For
    // the +X face, u is -Z and v is +Y.
    u = std::abs(normal.y) > 0.5f ? Vector3(1, 0, 0) : glm::cross(Vector3(0, 1, 0), normal);
    v = glm::cross(normal, u);
}

const Vector3 kFaceNormals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                 {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};

// A box with its centre at `center`; uvs 0..1 per face, or in metres when `uvInMetres`.
void AddBox(MeshData& data, const Vector3& center, const Vector3& size, bool uvInMetres) {
    const Vector3 half = size * 0.5f;
    for (const Vector3& n : kFaceNormals) {
        Vector3 u, v;
        FaceAxes(n, u, v);
        // The dot product with the absolute normal picks out one half size: a box of size (2, 4,
        // 6) has its top face 2 above the centre. The lines for hu and hv use the same trick.
        const Vector3 faceCenter = center + n * glm::dot(glm::abs(n), half);
        const float hu = glm::dot(glm::abs(u), half), hv = glm::dot(glm::abs(v), half);
        // In metres, the front of a wall 10 long and 3 high runs from 0 to 10 and 0 to 3, so a
        // repeating texture keeps its scale whatever the wall's size.
        const Vector2 uvSize = uvInMetres ? Vector2(2 * hu, 2 * hv) : Vector2(1, 1);
        data.AddFlat({faceCenter - u * hu - v * hv, faceCenter + u * hu - v * hv,
                      faceCenter + u * hu + v * hv, faceCenter - u * hu + v * hv},
                     {{0, 0}, {uvSize.x, 0}, uvSize, {0, uvSize.y}}, n);
    }
}

// Angle 0 lies on +X and a quarter turn on +Z.
Vector3 OnCircle(float radius, float angle, float y) {
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

}  // namespace

std::shared_ptr<Mesh> Box(const Vector3& size) {
    MeshData data;
    AddBox(data, Vector3(0.0f), size, false);
    return data.Finish("Box");
}

std::shared_ptr<Mesh> RoundedBox(const Vector3& size, float radius, int segments) {
    const Vector3 half = glm::abs(size) * 0.5f;
    // The rounds cannot be wider than half the thinnest side: a box of size (2, 2, 1) allows at
    // most 0.5.
    radius = std::min(radius, std::min({half.x, half.y, half.z}));
    // A zero or negative radius ends here. Without a radius, grid points would coincide with the
    // inner box and leave no direction to normalise below.
    if (radius <= 1e-5f) return Box(size);
    segments = std::max(segments, 1);

    // Each face is a grid on the outer box, denser over the rounds; every grid point is pushed
    // onto the rounded surface: the nearest point of the inner box plus radius along the way out.
    const Vector3 inner = half - Vector3(radius);
    // Lists the grid positions from -h to h: one run over each round, with a single wide cell
    // between them. With h 1, radius 0.25 and two segments they are -1, -0.875, -0.75, 0.75, 0.875
    // and 1. If the radius equals h, the runs meet at 0 and the test against s.back() drops the
    // repeat.
    auto stations = [&](float h) {
        std::vector<float> s;
        for (int i = 0; i <= segments; ++i) s.push_back(-h + radius * i / segments);
        for (int i = 0; i <= segments; ++i) {
            const float x = h - radius + radius * i / segments;
            if (x > s.back() + 1e-6f) s.push_back(x);
        }
        return s;
    };
    MeshData data;
    for (const Vector3& n : kFaceNormals) {
        Vector3 u, v;
        FaceAxes(n, u, v);
        const float hn = glm::dot(glm::abs(n), half);
        const float hu = glm::dot(glm::abs(u), half), hv = glm::dot(glm::abs(v), half);
        const std::vector<float> su = stations(hu), sv = stations(hv);
        const uint32_t first = static_cast<uint32_t>(data.positions.size());
        for (float b : sv) {
            for (float a : su) {
                const Vector3 onBox = n * hn + u * a + v * b;
                // In the flat middle of a face only the coordinate along n is clamped, so out
                // equals n. At an edge two are clamped: with half size 1 and radius 0.25, the
                // point (1, 1, 0) has core (0.75, 0.75, 0) and moves in to about (0.927, 0.927,
                // 0).
                const Vector3 core = glm::clamp(onBox, -inner, inner);
                const Vector3 out = glm::normalize(onBox - core);
                data.AddVertex(core + out * radius, out,
                               {(a + hu) / (2 * hu), (b + hv) / (2 * hv)});
            }
        }
        // Vertices were added row by row with u running fastest, so a + 1 is the next point along
        // u and a + columns the next along v.
        const uint32_t columns = static_cast<uint32_t>(su.size());
        for (uint32_t j = 0; j + 1 < sv.size(); ++j) {
            for (uint32_t i = 0; i + 1 < columns; ++i) {
                const uint32_t a = first + j * columns + i;
                data.AddTriangle(a, a + 1, a + columns + 1);
                data.AddTriangle(a, a + columns + 1, a + columns);
            }
        }
    }
    return data.Finish("RoundedBox");
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int sides) {
    sides = std::max(sides, 3);
    const float top = height * 0.5f, bottom = -height * 0.5f;
    MeshData data;
    std::vector<Vector3> topCap, bottomCap;
    std::vector<Vector2> capUvs;
    for (int i = 0; i < sides; ++i) {
        const float a0 = kTwoPi * i / sides, a1 = kTwoPi * (i + 1) / sides;
        // The normal is taken at the middle angle of the side, and each side has its own four
        // vertices, so the sides are shaded flat.
        const Vector3 outward = OnCircle(1.0f, (a0 + a1) * 0.5f, 0.0f);
        data.AddFlat({OnCircle(radius, a0, bottom), OnCircle(radius, a1, bottom),
                      OnCircle(radius, a1, top), OnCircle(radius, a0, top)},
                     {{float(i) / sides, 0},
                      {float(i + 1) / sides, 0},
                      {float(i + 1) / sides, 1},
                      {float(i) / sides, 1}},
                     outward);
        // Only the starting corner is stored, as the next side's start is this side's end; storing
        // both would double the cap's points.
        topCap.push_back(OnCircle(radius, a0, top));
        bottomCap.push_back(OnCircle(radius, a0, bottom));
        capUvs.push_back({0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0)});
    }
    // Both caps run round in the same direction. AddFlat picks the normal from the given direction
    // and Finish corrects the winding.
    data.AddFlat(topCap, capUvs, {0, 1, 0});
    data.AddFlat(bottomCap, capUvs, {0, -1, 0});
    return data.Finish("Cylinder");
}

std::shared_ptr<Mesh> Wheel(float radius, float width, int sides) {
    sides = std::max(sides, 3);
    const float rimRadius = radius * 0.62f;
    const float halfWidth = width * 0.5f;
    // Taking the smaller depth keeps hubX at 0.2 of the width or more, so the two hub faces cannot
    // meet inside the wheel. Radius 0.4 and width 0.25 give a depth of 0.06 and hubX 0.065.
    const float hubX = halfWidth - std::min(width * 0.3f, radius * 0.15f);  // hub face depth
    // A point at angle a around the X axis.
    auto ring = [](float r, float a, float x) {
        return Vector3(x, r * std::cos(a), r * std::sin(a));
    };
    constexpr int kTyre = 0, kHub = 1;
    MeshData data;
    // The sign mirrors the sidewall and hub onto each end of the X axis. The tread spans the full
    // width, so building it in both passes would lay two surfaces on top of each other.
    for (int side = -1; side <= 1; side += 2) {
        std::vector<Vector3> hubFace;
        std::vector<Vector2> hubUvs;
        for (int i = 0; i < sides; ++i) {
            const float a0 = kTwoPi * i / sides, a1 = kTwoPi * (i + 1) / sides;
            const float mid = (a0 + a1) * 0.5f;
            const Vector3 radial = ring(1.0f, mid, 0.0f);
            if (side > 0) {  // the tread once
                data.AddQuad(ring(radius, a0, -halfWidth), ring(radius, a1, -halfWidth),
                             ring(radius, a1, halfWidth), ring(radius, a0, halfWidth), radial,
                             kTyre);
            }
            // sx is the outer end of the wheel on this side and hx the sunken hub face; the
            // inset's wall joins the two at the rim radius.
            const float sx = side * halfWidth, hx = side * hubX;
            data.AddQuad(ring(rimRadius, a0, sx), ring(radius, a0, sx), ring(radius, a1, sx),
                         ring(rimRadius, a1, sx), {float(side), 0, 0}, kTyre);
            // The inset's wall faces the axle: it is seen from outside the hub.
            data.AddQuad(ring(rimRadius, a0, sx), ring(rimRadius, a1, sx), ring(rimRadius, a1, hx),
                         ring(rimRadius, a0, hx), -radial, kHub);
            hubFace.push_back(ring(rimRadius, a0, hx));
            hubUvs.push_back({0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0)});
        }
        data.AddFlat(hubFace, hubUvs, {float(side), 0, 0}, kHub);
    }
    return data.Finish("Wheel");
}

// The base lies at y = 0 and is centred in X and Z; the ramp rises from -Z to its full height at
// +Z.
std::shared_ptr<Mesh> Ramp(const Vector3& size) {
    const float hx = size.x * 0.5f, hz = size.z * 0.5f, h = size.y;
    const Vector3 lowL(-hx, 0, -hz), lowR(hx, 0, -hz);
    const Vector3 backL(-hx, 0, hz), backR(hx, 0, hz);
    const Vector3 topL(-hx, h, hz), topR(hx, h, hz);
    MeshData data;
    data.AddQuad(lowL, lowR, backR, backL, {0, -1, 0});          // floor
    data.AddQuad(backL, backR, topR, topL, {0, 0, 1});           // back wall
    // (0, size.z, -size.y) is at right angles to the slope's direction (0, size.y, size.z) and
    // points up and back. It need not have length 1, as AddFlat uses it only to choose the side.
    data.AddQuad(lowL, lowR, topR, topL, {0, size.z, -size.y});  // the slope
    data.AddFlat({lowL, backL, topL}, {{0, 0}, {1, 0}, {1, 1}}, {-1, 0, 0});
    data.AddFlat({lowR, backR, topR}, {{0, 0}, {1, 0}, {1, 1}}, {1, 0, 0});
    return data.Finish("Ramp");
}

std::shared_ptr<Mesh> Wall(float length, float height, float thickness) {
    MeshData data;
    // Raising the centre by half the height puts the foot of the wall at y = 0.
    AddBox(data, {0, height * 0.5f, 0}, {length, height, thickness}, true);
    return data.Finish("Wall");
}

std::shared_ptr<Mesh> TerrainStrip(const std::vector<Vector3>& centreLine, float width,
                                   bool closed) {
    // Points that repeat their predecessor give no direction: drop them.
    std::vector<Vector3> points;
    for (const Vector3& p : centreLine) {
        if (points.empty() || glm::distance(points.back(), p) > 1e-4f) points.push_back(p);
    }
    // A closed line may list its start again at the end. That point is dropped because the loop
    // leads back to the start by itself, and a zero-length segment has no direction.
    if (closed && points.size() > 2 && glm::distance(points.front(), points.back()) <= 1e-4f) {
        points.pop_back();
    }
    MeshData data;
    if (points.size() < 2) {
        Log::Warning("TerrainStrip needs at least two distinct points");
        // Too few points still give a mesh, though an empty one, so the caller does not get null.
        return data.Finish("TerrainStrip");
    }
    const size_t count = points.size();
    // Two points cannot enclose anything, so such a line is built as an open strip.
    closed = closed && count > 2;
    const Vector3 up(0, 1, 0);
    auto segmentDirection = [&](size_t i) {  // from point i to the next
        // The wrap makes the last point of a closed strip lead to the first. Open strips never ask
        // for the segment after their last point.
        return glm::normalize(points[(i + 1) % count] - points[i]);
    };
    auto flatRight = [&](const Vector3& direction) {
        const Vector3 r = glm::cross(up, direction);  // +Z forward and +Y up give +X right
        // A vertical direction has no sideways of its own, so +X stands in for it.
        return glm::length(r) > 1e-5f ? glm::normalize(r) : Vector3(1, 0, 0);
    };

    const float halfWidth = width * 0.5f;
    // The repeated start gets its own two vertices, so that v can run on to the full length there
    // while it is 0 at the first station. Four closed points make five stations.
    const size_t stations = closed ? count + 1 : count;  // a closed strip repeats its start
    float distance = 0.0f;
    for (size_t s = 0; s < stations; ++s) {
        const size_t i = s % count;
        if (s > 0) distance += glm::distance(points[(s - 1) % count], points[i]);
        Vector3 before, after;
        if (!closed && i == 0) {
            before = after = segmentDirection(0);
        } else if (!closed && i == count - 1) {
            before = after = segmentDirection(count - 2);
        } else {
            before = segmentDirection((i + count - 1) % count);
            after = segmentDirection(i);
        }
        // The sum of the two unit directions points halfway between them, so both segments at a
        // corner share one cross edge and leave no gap.
        Vector3 tangent = before + after;
        if (glm::length(tangent) < 1e-5f) tangent = after;  // a hairpin folding back
        tangent = glm::normalize(tangent);
        const Vector3 right = flatRight(tangent);
        // Mitre: widen the corner so each side keeps its width; capped on sharp turns.
        const float mitre = 1.0f / std::max(glm::dot(right, flatRight(after)), 0.3f);
        const Vector3 normal = glm::normalize(glm::cross(tangent, right));
        // On a right-angled flat bend the dot product is 0.707 and the mitre 1.414. The floor of
        // 0.3 limits it to about 3.33, so a sharp turn cannot throw the edge far out.
        const Vector3 offset = right * halfWidth * mitre;
        // Left goes in before right: station s owns vertices 2s and 2s + 1, and the triangle loop
        // relies on this.
        data.AddVertex(points[i] - offset, normal, {0.0f, distance});
        data.AddVertex(points[i] + offset, normal, {1.0f, distance});
    }
    for (uint32_t s = 0; s + 1 < stations; ++s) {
        const uint32_t l0 = 2 * s, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
        data.AddTriangle(l0, l1, r1);
        data.AddTriangle(l0, r1, r0);
    }
    return data.Finish("TerrainStrip");
}

std::shared_ptr<Mesh> Plane(float width, float depth, int cellsX, int cellsZ) {
    cellsX = std::max(cellsX, 1);
    cellsZ = std::max(cellsZ, 1);
    MeshData data;
    for (int z = 0; z <= cellsZ; ++z) {
        for (int x = 0; x <= cellsX; ++x) {
            const float u = float(x) / cellsX, v = float(z) / cellsZ;
            data.AddVertex({(u - 0.5f) * width, 0.0f, (v - 0.5f) * depth}, {0, 1, 0}, {u, v});
        }
    }
    // One more column than cells: 2 by 1 cells use 3 by 2 vertices, and the cell above starts a
    // whole row of 3 further on.
    const uint32_t columns = static_cast<uint32_t>(cellsX + 1);
    for (uint32_t z = 0; z < uint32_t(cellsZ); ++z) {
        for (uint32_t x = 0; x < uint32_t(cellsX); ++x) {
            const uint32_t a = z * columns + x;
            data.AddTriangle(a, a + columns, a + columns + 1);
            data.AddTriangle(a, a + columns + 1, a + 1);
        }
    }
    return data.Finish("Plane");
}

std::shared_ptr<Mesh> Sphere(float radius, int rings, int sectors) {
    rings = std::max(rings, 2);
    sectors = std::max(sectors, 3);
    MeshData data;
    for (int r = 0; r <= rings; ++r) {
        const float polar = kPi * r / rings;  // 0 at the top
        for (int s = 0; s <= sectors; ++s) {  // the seam repeats for its uvs
            const float azimuth = kTwoPi * s / sectors;
            // For a sphere about the origin the unit direction is also the normal. In the first
            // and last ring the sine is about 0, so all their vertices gather at the pole and
            // differ only in u.
            const Vector3 n(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                            std::sin(polar) * std::sin(azimuth));
            data.AddVertex(n * radius, n, {float(s) / sectors, 1.0f - float(r) / rings});
        }
    }
    const uint32_t columns = static_cast<uint32_t>(sectors + 1);
    for (uint32_t r = 0; r < uint32_t(rings); ++r) {
        for (uint32_t s = 0; s < uint32_t(sectors); ++s) {
            const uint32_t a = r * columns + s, b = a + columns;
            // In the first row a and a + 1 both lie on the top pole, so this triangle would have
            // no area; in the last row the same holds for b and b + 1.
            if (r != 0) data.AddTriangle(a, a + 1, b + 1);  // the poles need one triangle
            if (r != uint32_t(rings) - 1) data.AddTriangle(a, b + 1, b);
        }
    }
    return data.Finish("Sphere");
}

std::shared_ptr<Mesh> Merge(const std::vector<std::pair<std::shared_ptr<Mesh>, Matrix4>>& parts,
                            const std::vector<int>& subMeshOfPart) {
    // Settled before the loop because Mesh takes colours for all vertices or for none. If one part
    // has colours, those without get opaque white.
    bool anyColors = false;
    for (const auto& [mesh, matrix] : parts) anyColors = anyColors || (mesh && mesh->hasColors());

    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uvs;
    std::vector<Color> colors;
    std::vector<std::vector<uint32_t>> subMeshes(1);
    for (size_t p = 0; p < parts.size(); ++p) {
        const auto& [mesh, matrix] = parts[p];
        // A null part is skipped but keeps its place, so subMeshOfPart still matches the parts
        // after it.
        if (!mesh) continue;
        // Indices of this part shift by the vertices already merged: after a part with 24
        // vertices, its index 0 becomes 24.
        const uint32_t base = static_cast<uint32_t>(positions.size());
        // The inverse transpose keeps normals at right angles to their surface under uneven
        // scaling, where the plain matrix would tilt them. The matrix must be invertible, so no
        // axis may be scaled to 0.
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(matrix));
        for (size_t v = 0; v < mesh->vertexCount(); ++v) {
            positions.push_back(Vector3(matrix * glm::vec4(mesh->vertices()[v], 1.0f)));
            // A part without normals gets zero vectors to keep the arrays level, and the length
            // test below leaves them zero rather than dividing by it. The merged mesh then reports
            // hasNormals() as true all the same.
            const Vector3 n = mesh->hasNormals() ? normalMatrix * mesh->normals()[v] : Vector3(0);
            normals.push_back(glm::length(n) > 1e-12f ? glm::normalize(n) : n);
            uvs.push_back(mesh->hasUVs() ? mesh->uvs()[v] : Vector2(0.0f));
            if (anyColors) colors.push_back(mesh->hasColors() ? mesh->colors()[v] : Color{});
        }
        // A mirroring matrix turns the faces inside out unless the winding turns with it.
        const bool mirrored = glm::determinant(glm::mat3(matrix)) < 0.0f;
        // Parts beyond the end of subMeshOfPart, and those with a negative number, go into
        // sub-mesh 0; an empty list therefore joins everything into one.
        const int target = p < subMeshOfPart.size() ? std::max(subMeshOfPart[p], 0) : 0;
        if (static_cast<size_t>(target) >= subMeshes.size()) subMeshes.resize(target + 1);
        auto& list = subMeshes[static_cast<size_t>(target)];
        const auto& indices = mesh->triangles();
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            list.push_back(base + indices[t]);
            list.push_back(base + indices[mirrored ? t + 2 : t + 1]);
            list.push_back(base + indices[mirrored ? t + 1 : t + 2]);
        }
    }
    auto merged = std::make_shared<Mesh>("Merged");
    merged->SetVertices(std::move(positions));
    merged->SetNormals(std::move(normals));
    merged->SetUVs(std::move(uvs));
    merged->SetColors(std::move(colors));
    merged->SetSubMeshes(subMeshes);
    merged->RecalculateBounds();
    return merged;
}

}  // namespace engine::MeshBuilders
