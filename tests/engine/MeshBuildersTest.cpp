/*
 * Checks the meshes made by MeshBuilders through their geometry: bounds, winding, normals, volume,
 * texture coordinates and submeshes. A table of sample solids and surfaces runs through shared
 * helpers that test winding in three ways: against the stored normals, against the centre, and by
 * the sign of the enclosed volume. Separate tests then cover what is particular to one builder,
 * such as the mitred corners of a strip or the normals of a stretched part in a merge.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/MeshBuilders.h"

using namespace engine;
namespace mb = engine::MeshBuilders;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Compares component by component, so the tolerance bounds each axis and not the distance between
// the points.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance,
                const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Volume enclosed by a closed mesh, positive when its faces point outward.
float SignedVolume(const Mesh& mesh) {
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    float volume = 0.0f;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        // Each triangle forms a tetrahedron with the origin, with a volume signed by its winding.
        // Over a closed mesh the parts outside the solid cancel, so the origin need not lie
        // inside; with a hole in the mesh the sum would depend on its position.
        volume += glm::dot(v[t[i]], glm::cross(v[t[i + 1]], v[t[i + 2]])) / 6.0f;
    }
    return volume;
}

// Every triangle's winding agrees with its vertices' normals, and normals are unit length.
void ExpectFacesAgreeWithNormals(const Mesh& mesh, const std::string& what) {
    // A failed ASSERT returns from this helper only, so the calling test goes on with its next
    // check.
    ASSERT_TRUE(mesh.hasNormals()) << what;
    ASSERT_TRUE(mesh.hasUVs()) << what;
    for (const Vector3& n : mesh.normals()) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << what;
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vector3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
        // A triangle without area has no direction: its dot product would be 0 and fail the strict
        // check below.
        if (glm::length(face) < 1e-9f) continue;
        // The sum is not normalised, because only the sign of the dot product is used.
        const Vector3 normal =
            mesh.normals()[t[i]] + mesh.normals()[t[i + 1]] + mesh.normals()[t[i + 2]];
        ASSERT_GT(glm::dot(face, normal), 0.0f) << what << " triangle " << i / 3;
    }
}

// For a convex solid: every face points away from its centre.
void ExpectFacesPointOutward(const Mesh& mesh, const Vector3& centre, const std::string& what) {
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    // Uses positions alone, so it also catches a mesh whose winding and normals are both flipped,
    // which agree with each other and pass the check above. On a solid with recesses a correct
    // face may point toward the centre, so this holds for convex shapes only.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vector3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
        if (glm::length(face) < 1e-9f) continue;
        const Vector3 middle = (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3.0f;
        ASSERT_GT(glm::dot(face, middle - centre), 0.0f) << what << " triangle " << i / 3;
    }
}

// The kinds build on each other: an open surface gets just the normals check, a solid also the
// volume sign, and a convex solid the centre test on top.
enum class Kind {
    Open,         // a surface, not a solid
    Solid,        // encloses a positive volume
    ConvexSolid,  // and every face points away from the centre
};

struct BuilderCase {
    std::string name;
    std::shared_ptr<Mesh> mesh;
    Vector3 min, max;
    Kind kind;
    float volume;  // expected enclosed volume, 0: not checked
};

// Builds new meshes on each call. Volumes are worked out by hand: the ramp is half its box, 4 * 1
// * 6 / 2 = 12, and the wall is 10 * 2 * 0.5 = 10. The rounded box asked for a radius of 5 must
// still fit its unit size.
std::vector<BuilderCase> Builders() {
    const float hexArea = 3.0f * std::sqrt(3.0f) / 2.0f;  // a hexagon of radius 1
    // The sine of 60 degrees. A six-sided cylinder with corners on the X axis reaches 1 along X
    // but just 0.866 along Z, which the bounds expect.
    const float z60 = std::sqrt(3.0f) / 2.0f;
    using K = Kind;
    // clang-format off
    return {
        {"Box", mb::Box({2, 1, 4}), {-1, -0.5f, -2}, {1, 0.5f, 2}, K::ConvexSolid, 8.0f},
        {"RoundedBox", mb::RoundedBox({2, 1, 4}, 0.25f, 3), {-1, -0.5f, -2}, {1, 0.5f, 2},
         K::ConvexSolid, 0.0f},
        {"RoundedBox radius too large", mb::RoundedBox({1, 1, 1}, 5.0f, 2),
         {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, K::ConvexSolid, 0.0f},
        {"RoundedBox radius 0", mb::RoundedBox({1, 2, 3}, 0.0f, 2), {-0.5f, -1, -1.5f},
         {0.5f, 1, 1.5f}, K::ConvexSolid, 6.0f},
        {"Cylinder", mb::Cylinder(1.0f, 3.0f, 6), {-1, -1.5f, -z60}, {1, 1.5f, z60},
         K::ConvexSolid, hexArea * 3.0f},
        {"Wheel", mb::Wheel(0.4f, 0.3f, 16), {-0.15f, -0.4f, -0.4f}, {0.15f, 0.4f, 0.4f},
         K::Solid, 0.0f},
        {"Ramp", mb::Ramp({4, 1, 6}), {-2, 0, -3}, {2, 1, 3}, K::ConvexSolid, 12.0f},
        {"Wall", mb::Wall(10, 2, 0.5f), {-5, 0, -0.25f}, {5, 2, 0.25f}, K::ConvexSolid, 10.0f},
        {"Plane", mb::Plane(8, 4, 4, 2), {-4, 0, -2}, {4, 0, 2}, K::Open, 0.0f},
        {"Sphere", mb::Sphere(2.0f, 8, 12), {-2, -2, -2}, {2, 2, 2}, K::ConvexSolid, 0.0f},
    };
    // clang-format on
}

}  // namespace

TEST(MeshBuildersTest, BoundsMatchTheSizeAsked) {
    for (const BuilderCase& c : Builders()) {
        const auto& mesh = c.mesh;
        ASSERT_TRUE(mesh) << c.name;
        ExpectNear(mesh->bounds().min(), c.min, 1e-4f, c.name);
        ExpectNear(mesh->bounds().max(), c.max, 1e-4f, c.name);
    }
}

TEST(MeshBuildersTest, FacesAgreeWithNormalsAndPointOutOfTheSolid) {
    for (const BuilderCase& c : Builders()) {
        const Mesh& mesh = *c.mesh;
        // An empty mesh would pass the loops in the helpers without a single check, so it is ruled
        // out first.
        ASSERT_GT(mesh.triangleCount(), 0u) << c.name;
        ExpectFacesAgreeWithNormals(mesh, c.name);
        if (c.kind == Kind::ConvexSolid) {
            ExpectFacesPointOutward(mesh, mesh.bounds().center, c.name);
        }
        if (c.kind != Kind::Open) {
            const float volume = SignedVolume(mesh);
            EXPECT_GT(volume, 0.0f) << c.name;
            // The table uses 0 for shapes without a hand-worked volume; those are still held to a
            // positive one above.
            if (c.volume > 0.0f) {
                EXPECT_NEAR(volume, c.volume, 1e-3f) << c.name;
            }
        }
    }
}

TEST(MeshBuildersTest, BoxNormalsFaceOutwardOnePerFace) {
    auto box = mb::Box({1, 1, 1});
    ASSERT_EQ(box->vertexCount(), 24u);  // flat: every face its own four vertices
    ASSERT_EQ(box->triangleCount(), 12u);
    for (size_t i = 0; i < box->vertexCount(); ++i) {
        const Vector3 n = box->normals()[i];
        const Vector3 p = box->vertices()[i];
        // The normal is the axis the vertex lies furthest out on.
        const Vector3 expected = glm::abs(n) * glm::sign(p);
        ExpectNear(n, expected, 1e-5f, "vertex " + std::to_string(i));
        // Each face of a unit box lies 0.5 from the centre. This also rejects slanted normals,
        // which the sign check above would let through: a diagonal one at a corner gives about
        // 0.87.
        EXPECT_NEAR(glm::dot(p, n), 0.5f, 1e-5f);
    }
}

TEST(MeshBuildersTest, SmoothBuildersShareNormalsAlongTheSurface) {
    auto sphere = mb::Sphere(3.0f, 6, 8);
    for (size_t i = 0; i < sphere->vertexCount(); ++i) {
        // With the sphere centred on the origin, a smooth normal is the position divided by the
        // radius.
        ExpectNear(sphere->normals()[i], sphere->vertices()[i] / 3.0f, 1e-4f, "sphere");
    }
    // A rounded box's corner vertices point diagonally out of the corner.
    auto rounded = mb::RoundedBox({2, 2, 2}, 0.5f, 2);
    bool foundCorner = false;
    for (size_t i = 0; i < rounded->vertexCount(); ++i) {
        const Vector3 n = rounded->normals()[i];
        // At the middle of a rounded corner the components are all about 0.577, so 0.5 picks out
        // those vertices and skips faces and edges.
        if (std::abs(n.x) > 0.5f && std::abs(n.y) > 0.5f && std::abs(n.z) > 0.5f) {
            foundCorner = true;
            // Going back along the normal by the radius leads to the centre of the corner's
            // rounding, at half size minus radius: 1 - 0.5 = 0.5 on each axis.
            const Vector3 corner = rounded->vertices()[i] - n * 0.5f;
            ExpectNear(glm::abs(corner), {0.5f, 0.5f, 0.5f}, 1e-4f, "corner centre");
        }
    }
    EXPECT_TRUE(foundCorner);
}

TEST(MeshBuildersTest, RampRisesTowardForward) {
    auto ramp = mb::Ramp({2, 1, 4});
    // Starts far below the ramp, so finding no vertex at the front fails the check after the loop.
    float highestAtFront = -10.0f;
    for (const Vector3& v : ramp->vertices()) {
        if (v.z > 1.9f) highestAtFront = std::max(highestAtFront, v.y);
        if (v.z < -1.9f) {
            EXPECT_NEAR(v.y, 0.0f, 1e-5f);  // flush with the ground at the back
        }
    }
    EXPECT_NEAR(highestAtFront, 1.0f, 1e-5f);
    // The slope's normal leans back toward -Z, where a car drives up from.
    bool foundSlope = false;
    for (const Vector3& n : ramp->normals()) {
        // Picks the slope alone: upright sides have a y of 0 and the underside a negative one.
        if (n.y > 0.1f) {
            foundSlope = true;
            EXPECT_LT(n.z, 0.0f);
        }
    }
    EXPECT_TRUE(foundSlope);
}

TEST(MeshBuildersTest, WheelHubSitsInsideTheTyre) {
    const float radius = 0.5f, width = 0.4f;
    auto wheel = mb::Wheel(radius, width, 12);
    // Submesh 1 is the hub, and its triangles index into the vertex arrays of the whole wheel.
    ASSERT_EQ(wheel->subMeshCount(), 2);
    const auto hub = wheel->SubMeshTriangles(1);
    ASSERT_FALSE(hub.empty());
    float outermostHubFace = 0.0f;
    for (uint32_t index : hub) {
        const Vector3 n = wheel->normals()[index];
        const Vector3 p = wheel->vertices()[index];
        // The axle runs along X, so a normal almost parallel to X marks a flat hub face. The
        // largest |x| among those is how far the hub reaches sideways.
        if (std::abs(n.x) > 0.99f) outermostHubFace = std::max(outermostHubFace, std::abs(p.x));
        EXPECT_LE(glm::length(Vector2(p.y, p.z)), radius * 0.7f);
    }
    // Fails if no flat hub face was found, in which case the inset check below would pass on the
    // starting 0.
    EXPECT_GT(outermostHubFace, 0.0f);
    EXPECT_LT(outermostHubFace, width * 0.5f - 1e-3f);  // inset, not flush
}

TEST(MeshBuildersTest, TerrainStripRunsAlongTheLineWithDistanceInV) {
    const std::vector<Vector3> line = {{0, 0, 0}, {0, 0, 10}, {0, 0, 10}, {10, 0, 10}};
    auto road = mb::TerrainStrip(line, 4.0f, false);
    // Three distinct points remain, with a left and a right vertex each. A zero-length segment
    // would have no direction to take the sides from.
    ASSERT_EQ(road->vertexCount(), 6u);  // the repeated point is dropped
    ExpectFacesAgreeWithNormals(*road, "road");
    for (const Vector3& n : road->normals()) ExpectNear(n, {0, 1, 0}, 1e-5f, "road normal");
    // The start is square to the line: left at -X, right at +X (forward +Z).
    ExpectNear(road->vertices()[0], {-2, 0, 0}, 1e-4f, "start left");
    ExpectNear(road->vertices()[1], {2, 0, 0}, 1e-4f, "start right");
    EXPECT_FLOAT_EQ(road->uvs()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(road->uvs()[1].x, 1.0f);
    // Vertex 5 belongs to the last point, where v is the distance covered: 10 + 10 = 20.
    EXPECT_NEAR(road->uvs()[5].y, 20.0f, 1e-4f);
    // The corner is mitred: both sides stay 2 m from each straight.
    ExpectNear(road->vertices()[2], {-2, 0, 12}, 1e-3f, "outer corner");
    // To keep both edges 2 m from the line, the corner vertices move out to 2 * sqrt(2), about
    // 2.83 m, from the corner point.
    ExpectNear(road->vertices()[3], {2, 0, 8}, 1e-3f, "inner corner");
}

TEST(MeshBuildersTest, ClosedTerrainStripJoinsItsEnds) {
    const std::vector<Vector3> square = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
    auto lap = mb::TerrainStrip(square, 2.0f, true);
    // Four corners plus the repeated start make five pairs, and the four stretches between them
    // two triangles each. Reusing the first pair would make v run back from 30 to 0 over the last
    // side instead of on to 40.
    ASSERT_EQ(lap->vertexCount(), 10u);  // the start repeats with v = the lap's length
    ASSERT_EQ(lap->triangleCount(), 8u);
    ExpectNear(lap->vertices()[8], lap->vertices()[0], 1e-5f, "seam left");
    ExpectNear(lap->vertices()[9], lap->vertices()[1], 1e-5f, "seam right");
    EXPECT_NEAR(lap->uvs()[8].y, 40.0f, 1e-4f);
    ExpectFacesAgreeWithNormals(*lap, "lap");
}

TEST(MeshBuildersTest, TerrainStripOfTooFewPointsIsEmptyNotACrash) {
    // Has to exist before the builders run, so that it can collect their warnings.
    MemoryLogSink log;
    EXPECT_EQ(mb::TerrainStrip({}, 3.0f, true)->vertexCount(), 0u);
    // Two equal points collapse into one, which is as little to build from as none. Each of the
    // two calls logs one line.
    EXPECT_EQ(mb::TerrainStrip({{1, 0, 1}, {1, 0, 1}}, 3.0f, false)->vertexCount(), 0u);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].level, LogLevel::Warning);
}

TEST(MeshBuildersTest, PlaneIsAGridFacingUp) {
    auto plane = mb::Plane(10, 6, 5, 3);
    // Five by three cells need 6 * 4 = 24 shared vertices and 5 * 3 * 2 = 30 triangles.
    EXPECT_EQ(plane->vertexCount(), 24u);
    EXPECT_EQ(plane->triangleCount(), 30u);
    for (const Vector3& n : plane->normals()) ExpectNear(n, {0, 1, 0}, 1e-6f, "plane");
    ExpectFacesAgreeWithNormals(*plane, "plane");
}

TEST(MeshBuildersTest, MergeMovesEachPartByItsMatrix) {
    auto unit = mb::Box({1, 1, 1});
    const Matrix4 left = glm::translate(Matrix4(1.0f), Vector3(-3, 0, 0));
    // GLM applies the last factor first: the box turns about its own centre and then moves to (3,
    // 1, 0). The other order would swing it around the origin.
    const Matrix4 right = glm::rotate(glm::translate(Matrix4(1.0f), Vector3(3, 1, 0)),
                                      glm::radians(90.0f), Vector3(0, 0, 1));
    auto merged = mb::Merge({{unit, left}, {unit, right}});
    // Parts are appended in order with 24 vertices each, so index 24 below is the first vertex of
    // the second part.
    EXPECT_EQ(merged->vertexCount(), 48u);
    EXPECT_EQ(merged->triangleCount(), 24u);
    ExpectNear(merged->bounds().min(), {-3.5f, -0.5f, -0.5f}, 1e-4f, "min");
    ExpectNear(merged->bounds().max(), {3.5f, 1.5f, 0.5f}, 1e-4f, "max");
    // The rotated part's +X face now looks up.
    ExpectNear(merged->normals()[24], glm::mat3(right) * unit->normals()[0], 1e-5f, "normal");
    ExpectFacesAgreeWithNormals(*merged, "merged");
    EXPECT_NEAR(SignedVolume(*merged), 2.0f, 1e-3f);
    // The parts are copied: the source mesh is untouched.
    ExpectNear(unit->bounds().center, {0, 0, 0}, 1e-6f, "source");
}

TEST(MeshBuildersTest, MergeKeepsMirroredAndScaledPartsFacingOut) {
    auto ramp = mb::Ramp({2, 1, 2});
    // A mirror reverses the winding, so the merge has to swap the triangle order back; otherwise
    // the faces would point inward and the volume come out negative.
    const Matrix4 mirrored = glm::scale(Matrix4(1.0f), Vector3(-1, 1, 1));
    const Matrix4 stretched = glm::scale(Matrix4(1.0f), Vector3(3, 1, 1));
    for (const Matrix4& m : {mirrored, stretched}) {
        auto merged = mb::Merge({{ramp, m}});
        ExpectFacesAgreeWithNormals(*merged, "transformed ramp");
        EXPECT_GT(SignedVolume(*merged), 0.0f);
    }
    // A stretched slope's normal is not the stretched normal: it tilts toward the stretch.
    auto slopeNormal = [](const Mesh& mesh) {
        for (const Vector3& n : mesh.normals()) {
            if (n.y > 0.1f && n.z < -0.1f) return n;
        }
        // A zero vector cannot match the unit normal expected below, so a missing slope fails the
        // test.
        return Vector3(0.0f);
    };
    // The ramp rises 1 over 2, with a normal along (0, 2, -1). Four times as tall it rises 4 over
    // 2, which gives (0, 2, -4). Multiplying the normal by the matrix would give (0, 8, -1), so
    // normals need the inverse transpose.
    const Matrix4 tall = glm::scale(Matrix4(1.0f), Vector3(1, 4, 1));
    const Vector3 n = slopeNormal(*mb::Merge({{ramp, tall}}));
    ExpectNear(n, glm::normalize(Vector3(0, 2, -4)), 1e-4f, "stretched slope");
}

TEST(MeshBuildersTest, MergeSortsPartsIntoSubMeshesAndFillsMissingColours) {
    auto painted = mb::Box({1, 1, 1});
    painted->SetColors(std::vector<Color>(painted->vertexCount(), Color{1, 0, 0, 1}));
    auto glass = mb::Box({1, 1, 1});
    const Matrix4 up = glm::translate(Matrix4(1.0f), Vector3(0, 1, 0));
    // The second list gives the submesh of each part by position. The null part adds nothing, as
    // the index counts below show: 12 triangles * 3 = 36 per box.
    auto merged = mb::Merge({{painted, Matrix4(1.0f)}, {glass, up}, {nullptr, up}}, {0, 1});
    ASSERT_EQ(merged->subMeshCount(), 2);
    EXPECT_EQ(merged->subMeshes()[0].indexCount, 36u);
    EXPECT_EQ(merged->subMeshes()[1].indexCount, 36u);
    for (uint32_t index : merged->SubMeshTriangles(1)) {
        EXPECT_GE(index, 24u);  // the glass part's own vertices
    }
    ASSERT_TRUE(merged->hasColors());
    EXPECT_EQ(merged->colors()[0], (Color{1, 0, 0, 1}));
    // Vertex 30 belongs to the glass, which has no colours of its own. Once one part is coloured
    // the array must cover every vertex, so the rest get the default Color.
    EXPECT_EQ(merged->colors()[30], Color{});
}
