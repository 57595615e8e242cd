/*
 * Checks bounding boxes, the mesh container and the corner topology on small shapes whose right
 * answers can be worked out by hand. Most mesh tests start from one shared quad, change it through
 * setters or mutable access, then compare counts, versions, normals or bounds. Vertices go in
 * before triangles, because indices are checked against the current vertex count. The derived
 * data, normals and bounds, is remade only when a test asks for it, so each edit is followed by a
 * recalculation. Where arithmetic by hand is impractical, a slow, plain computation inside the
 * test gives the expected result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/MeshBuilders.h"
#include "engine/core/MeshTopology.h"

using namespace engine;

namespace {

// Each axis is compared on its own, so a failure names the axis that is off. The tolerance is
// absolute, and a NaN fails because it is not within any distance of a number.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Two triangles on y = 0 sharing the diagonal 0-2, wound to face up.
std::shared_ptr<Mesh> Quad() {
    // The winding gives (v1 - v0) x (v2 - v0) = (0,0,1) x (1,0,1) = (0,1,0), so both faces point
    // up. No normals or bounds are computed here; tests that need them ask for them.
    auto mesh = std::make_shared<Mesh>("quad");
    mesh->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    return mesh;
}

}  // namespace

TEST(BoundsTest, ContainsIsInclusiveOfTheFaces) {
    const Bounds box = Bounds::FromMinMax({-1, 0, -2}, {1, 3, 2});
    // Extents are half sizes: y runs from 0 to 3, which gives centre 1.5 and extent 1.5.
    ExpectNear(box.center, {0, 1.5f, 0});
    ExpectNear(box.extents, {1, 1.5f, 2});
    EXPECT_TRUE(box.Contains({1, 3, 2}));
    EXPECT_TRUE(box.Contains({0, 0, 0}));
    EXPECT_FALSE(box.Contains({1.01f, 1, 0}));
    EXPECT_FALSE(box.Contains({0, -0.01f, 0}));
}

TEST(BoundsTest, EncapsulateGrowsToPointsAndBoxes) {
    Bounds box = Bounds::FromMinMax({0, 0, 0}, {1, 1, 1});
    box.Encapsulate(Vector3(-2, 0.5f, 0.5f));
    ExpectNear(box.min(), {-2, 0, 0});
    ExpectNear(box.max(), {1, 1, 1});
    // A box without thickness still counts. Only its top at y = 5 lies outside, so max.y is the
    // one value that changes.
    box.Encapsulate(Bounds::FromMinMax({0, 0, 0}, {0, 5, 0}));
    ExpectNear(box.max(), {1, 5, 1});
    box.Encapsulate(Vector3(0, 0, 0));  // already inside: unchanged
    ExpectNear(box.min(), {-2, 0, 0});
}

TEST(BoundsTest, TransformedBoxCoversTheRotatedCorners) {
    const Bounds box = Bounds::FromMinMax({-2, -1, -0.5f}, {2, 1, 0.5f});
    // glm::rotate multiplies on the right, so a point is turned about the origin first and then
    // moved by 10 along x. The other order would swing the box round the origin and put its centre
    // elsewhere.
    const Matrix4 m = glm::rotate(glm::translate(Matrix4(1.0f), Vector3(10, 0, 0)),
                                  glm::radians(90.0f), Vector3(0, 1, 0));
    const Bounds moved = box.Transformed(m);
    ExpectNear(moved.center, {10, 0, 0});
    // A quarter turn about y swaps the x and z half sizes: (2, 1, 0.5) becomes (0.5, 1, 2).
    ExpectNear(moved.extents, {0.5f, 1, 2});
    // The probe sits near z = 1.9, which is reached only if the extents were swapped; the unturned
    // box ends at z = 0.5. The second probe starts at x = 10.6, just past the box's end at 10.5.
    EXPECT_TRUE(moved.Intersects(Bounds{{10.4f, 0, 1.9f}, {0.01f, 0.01f, 0.01f}}));
    EXPECT_FALSE(moved.Intersects(Bounds{{11, 0, 0}, {0.4f, 0.4f, 0.4f}}));
}

TEST(MeshTest, EverySetAndMutableAccessBumpsTheVersionAndReadsDoNot) {
    auto mesh = Quad();
    uint64_t last = mesh->version();
    // Moves last forward after each check, so every call is measured against the version just
    // before it. Only growth is required, not a step of exactly one.
    auto expectBump = [&](const char* what) {
        EXPECT_GT(mesh->version(), last) << what;
        last = mesh->version();
    };
    mesh->SetNormals(std::vector<Vector3>(4, Vector3(0, 1, 0)));
    expectBump("SetNormals");
    mesh->SetUVs(std::vector<Vector2>(4, Vector2(0)));
    expectBump("SetUVs");
    mesh->SetColors(std::vector<Color>(4));
    expectBump("SetColors");
    mesh->SetTriangles({0, 2, 1});
    expectBump("SetTriangles");
    // Four vertices again, so the four normals set above still match and MutableNormals()[0] below
    // has an element to write to.
    mesh->SetVertices({{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}});
    expectBump("SetVertices");
    mesh->MutableVertices()[0].y = 1.0f;
    expectBump("MutableVertices");
    mesh->MutableNormals()[0] = Vector3(1, 0, 0);
    expectBump("MutableNormals");
    mesh->RecalculateNormals();
    expectBump("RecalculateNormals");
    mesh->RecalculateBounds();
    expectBump("RecalculateBounds");

    // A const reference picks the const members, which must leave the version as it is; otherwise
    // anything that compares versions would see a change after a mere read.
    const Mesh& reader = *mesh;
    (void)reader.vertices();
    (void)reader.normals();
    (void)reader.triangles();
    (void)reader.bounds();
    (void)reader.SubMeshTriangles(0);
    EXPECT_EQ(mesh->version(), last);
}

TEST(MeshTest, RejectsTrianglesThatDoNotFitAndKeepsTheOldOnes) {
    struct Case {
        const char* what;
        std::vector<uint32_t> triangles;
    };
    // The quad has vertices 0 to 3, so index 4 is one past the end. In the second case each index
    // is valid, but four of them make one triangle with one left over.
    const Case cases[] = {
        {"index past the vertices", {0, 1, 4}},
        {"not whole triangles", {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the error found at the back of the list comes from this case
        // and not from an earlier one.
        MemoryLogSink log;
        auto mesh = Quad();
        const uint64_t version = mesh->version();
        EXPECT_FALSE(mesh->SetTriangles(c.triangles)) << c.what;
        EXPECT_EQ(mesh->triangles(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3})) << c.what;
        EXPECT_EQ(mesh->version(), version) << c.what;
        ASSERT_FALSE(log.lines.empty()) << c.what;
        EXPECT_EQ(log.lines.back().level, LogLevel::Error) << c.what;
    }
}

TEST(MeshTest, RejectsAttributesOfTheWrongLengthAndVerticesTheTrianglesOutgrow) {
    MemoryLogSink log;
    auto mesh = Quad();
    // The lengths 3, 5 and 1 against 4 vertices cover attributes that are too short as well as too
    // long.
    EXPECT_FALSE(mesh->SetNormals(std::vector<Vector3>(3, Vector3(0, 1, 0))));
    EXPECT_FALSE(mesh->SetUVs(std::vector<Vector2>(5)));
    EXPECT_FALSE(mesh->SetColors(std::vector<Color>(1)));
    EXPECT_FALSE(mesh->hasNormals());
    // Three vertices would leave triangle index 3 dangling.
    EXPECT_FALSE(mesh->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}));
    EXPECT_EQ(mesh->vertexCount(), 4u);
    // After Clear a smaller mesh can be built.
    mesh->Clear();
    EXPECT_TRUE(mesh->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}));
    EXPECT_TRUE(mesh->SetTriangles({0, 1, 2}));
}

TEST(MeshTest, AttributeThatNoLongerMatchesTheVertexCountIsNotUsable) {
    auto mesh = Quad();
    mesh->RecalculateNormals();
    EXPECT_TRUE(mesh->hasNormals());
    // Growing to five vertices is accepted, since the highest index in use is 3. The four normals
    // are kept or dropped as the mesh likes, but they no longer cover each vertex and so must not
    // be reported as present.
    mesh->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 0}});
    EXPECT_FALSE(mesh->hasNormals());
}

TEST(MeshTest, RecalculateNormalsFollowsAMovedVertex) {
    auto mesh = Quad();
    mesh->RecalculateNormals();
    for (const Vector3& n : mesh->normals()) ExpectNear(n, {0, 1, 0});

    // Lift corner 3: only triangle 0-2-3 tilts, so vertex 3 takes its normal alone while the
    // shared vertices 0 and 2 average both faces.
    mesh->MutableVertices()[3].y = 1.0f;
    mesh->RecalculateNormals();
    // With corner 3 at (1,1,0) the face 0-2-3 gives (1,0,1) x (1,1,0) = (-1,1,1).
    const Vector3 tilted = glm::normalize(Vector3(-1, 1, 1));
    ExpectNear(mesh->normals()[3], tilted);
    ExpectNear(mesh->normals()[1], {0, 1, 0});
    const Vector3 shared = mesh->normals()[0];
    EXPECT_NEAR(glm::length(shared), 1.0f, 1e-5f);
    EXPECT_GT(shared.z, 0.0f);
    // Summing both faces at vertex 0 gives (0,1,0) + (-1,1,1) = (-1,2,1), whose unit y is about
    // 0.82, steeper than the tilted face's 0.58.
    EXPECT_GT(shared.y, tilted.y);
}

TEST(MeshTest, RecalculateNormalsWeighsFacesByArea) {
    // Vertex 0 is shared by a big triangle facing +Y and a small one facing +Z.
    Mesh mesh;
    mesh.SetVertices({{0, 0, 0}, {0, 0, 10}, {10, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.SetTriangles({0, 1, 2, 0, 3, 4});
    mesh.RecalculateNormals();
    const Vector3 n = mesh.normals()[0];
    // The cross products are (0,100,0) and (0,0,1), so the weighted sum points almost straight up
    // with z near 0.01. Equal weights would give y of about 0.71 and fail here.
    EXPECT_GT(n.y, 0.99f);
    EXPECT_GT(n.z, 0.0f);
}

TEST(MeshTest, RecalculateBoundsCoversEveryVertex) {
    Mesh mesh;
    // Without vertices there is no first point to start from; the result must be an empty extent
    // and not leftover limits.
    mesh.RecalculateBounds();
    ExpectNear(mesh.bounds().extents, {0, 0, 0});
    mesh.SetVertices({{1, 2, 3}, {-1, 5, 3}, {0, 2, -4}});
    mesh.RecalculateBounds();
    ExpectNear(mesh.bounds().min(), {-1, 2, -4});
    ExpectNear(mesh.bounds().max(), {1, 5, 3});
}

// Bounds are worked out several points at a time; they must be bit for bit those of one point
// at a time, whatever the count, with NaNs (passed over unless first) and zeros of both signs.
TEST(MeshTest, RecalculateBoundsMatchesOnePointAtATimeBitForBit) {
    // Needs at least one point. The running value is the first argument of glm::min and glm::max,
    // which keep it when a comparison is false: a later NaN is passed over, a NaN at the start
    // stays, and of two equal zeros the earlier one remains.
    const auto inOrder = [](const std::vector<Vector3>& points) {
        Vector3 lo = points[0], hi = points[0];
        for (const Vector3& p : points) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        return Bounds::FromMinMax(lo, hi);
    };
    // Compares raw bits because == calls 0.0 and -0.0 equal and a NaN unequal to itself.
    const auto bits = [](const Vector3& v) {
        std::array<uint32_t, 3> b;
        std::memcpy(b.data(), &v, sizeof b);
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t seed = 7;
    // A fixed seed makes the points the same on each run; unsigned overflow wraps by definition.
    // The upper 24 bits fit a float exactly, so the result lies from -4 up to but not including 4.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 8.0f - 4.0f;
    };
    struct Case {
        const char* name;
        size_t count;
        int special;  // 0 none, 1 NaN at 0, 2 NaN at 5, 3 zeros of both signs at the edge
    };
    const Case cases[] = {{"one", 1, 0},        {"seven", 7, 0},        {"eight", 8, 0},
                          {"thirteen", 13, 0},  {"many", 4212, 0},      {"NaN first", 40, 1},
                          {"NaN later", 40, 2}, {"signed zeros", 41, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vector3> points(c.count);
        // A braced list is evaluated left to right, so x, y and z draw their numbers in a fixed
        // order.
        for (Vector3& p : points) p = {next(), next(), next()};
        if (c.special == 1) points[0].y = nan;
        if (c.special == 2) points[5] = {nan, nan, nan};
        if (c.special == 3) {
            // Pushes x to at least 0.5, leaving the two zeros below as the smallest values. They
            // compare equal, so -0.0 at index 2 must win over 0.0 at index 9 for having come
            // first.
            for (Vector3& p : points) p.x = std::abs(p.x) + 0.5f;
            points[9].x = 0.0f;
            points[2].x = -0.0f;
        }
        Mesh mesh;
        mesh.SetVertices(points);
        mesh.RecalculateBounds();
        const Bounds expected = inOrder(points);
        EXPECT_EQ(bits(mesh.bounds().center), bits(expected.center));
        EXPECT_EQ(bits(mesh.bounds().extents), bits(expected.extents));
    }
}

TEST(MeshTest, CloneIsADeepCopyWithItsOwnIdentity) {
    auto original = Quad();
    original->RecalculateNormals();
    original->RecalculateBounds();
    auto copy = original->Clone();
    EXPECT_NE(copy->id(), original->id());
    EXPECT_EQ(copy->name, "quad");
    EXPECT_EQ(copy->triangles(), original->triangles());
    EXPECT_EQ(copy->normals(), original->normals());
    ExpectNear(copy->bounds().max(), original->bounds().max());

    // A write to the copy must not show in the original, which it would if the two shared their
    // vertex storage.
    copy->MutableVertices()[0] = Vector3(5, 5, 5);
    ExpectNear(original->vertices()[0], {0, 0, 0});
}

TEST(MeshTest, SubMeshesAreRangesOfOneIndexList) {
    auto mesh = Quad();
    EXPECT_EQ(mesh->subMeshes(), (std::vector<SubMesh>{{0, 6}}));
    ASSERT_TRUE(mesh->SetSubMeshes({{0, 1, 2}, {}, {0, 2, 3}}));
    EXPECT_EQ(mesh->subMeshCount(), 3);
    // Each pair is a start and a count in indices. The three lists are joined end to end, and the
    // empty one keeps its place as {3, 0}, so later submeshes keep their numbers.
    EXPECT_EQ(mesh->subMeshes(), (std::vector<SubMesh>{{0, 3}, {3, 0}, {3, 3}}));
    EXPECT_EQ(mesh->SubMeshTriangles(2), (std::vector<uint32_t>{0, 2, 3}));
    // A submesh number out of range yields an empty list.
    EXPECT_TRUE(mesh->SubMeshTriangles(7).empty());
    EXPECT_EQ(mesh->triangleCount(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Topology: corners and the triangles that meet there

// A flat-shaded box has each of its 8 corners three times, once per face.
TEST(MeshTopologyTest, VerticesOnTheSameSpotShareACornerWithEveryTriangleThere) {
    const auto box = MeshBuilders::Box({2, 1, 3});
    const MeshTopology topology(*box);
    ASSERT_EQ(box->vertexCount(), 24u);
    EXPECT_EQ(topology.vertexCount(), 24u);
    EXPECT_EQ(topology.cornerCount(), 8u);
    EXPECT_EQ(topology.triangleCount(), box->triangleCount());
    const auto& v = box->vertices();
    const auto& t = box->triangles();
    for (uint32_t corner = 0; corner < topology.cornerCount(); ++corner) {
        const auto copies = topology.VerticesAt(corner);
        ASSERT_EQ(copies.size(), 3u);
        EXPECT_TRUE(std::is_sorted(copies.begin(), copies.end()));
        // Finds the triangles the slow way, by scanning the whole index list for each copy;
        // dividing the position by 3 gives the triangle number.
        std::set<uint32_t> expected;
        for (uint32_t copy : copies) {
            EXPECT_EQ(topology.CornerOf(copy), corner);
            EXPECT_EQ(v[copy], v[copies[0]]);
            for (size_t i = 0; i < t.size(); ++i) {
                if (t[i] == copy) expected.insert(static_cast<uint32_t>(i / 3));
            }
        }
        const auto around = topology.TrianglesAt(corner);
        EXPECT_EQ(std::set<uint32_t>(around.begin(), around.end()), expected);
        // Turning the result into a set above hides repeats, so the size is compared as well.
        EXPECT_EQ(around.size(), expected.size());  // each once
    }
    // Corners are numbered by their lowest vertex.
    EXPECT_EQ(topology.CornerOf(0), 0u);
}

TEST(MeshTopologyTest, OnlyVerticesWithinTheToleranceOnEveryAxisShareACorner) {
    auto mesh = std::make_shared<Mesh>("near");
    // Vertex 1 is 5e-6 from vertex 0 on two axes and joins it; vertex 4 is 2e-5 from vertex 3 and
    // stays apart by default. At a tolerance of 1e-4 those two merge as well, while vertex 2, 1e-3
    // away, still stands alone: 4 corners become 3.
    mesh->SetVertices({{0, 0, 0}, {5e-6f, -5e-6f, 0}, {0, 0, 1e-3f}, {1, 0, 0}, {1, 2e-5f, 0}});
    mesh->SetTriangles({0, 3, 2, 1, 4, 2});
    const MeshTopology topology(*mesh);
    EXPECT_EQ(topology.cornerCount(), 4u);
    EXPECT_EQ(topology.CornerOf(1), topology.CornerOf(0));
    EXPECT_NE(topology.CornerOf(2), topology.CornerOf(0));
    EXPECT_NE(topology.CornerOf(4), topology.CornerOf(3));
    EXPECT_EQ(MeshTopology(*mesh, 1e-4f).cornerCount(), 3u);
}

// After a few vertices moved, the normals made again from the face normals where they changed
// are those RecalculateNormals makes, on smooth and on flat-shaded meshes.
TEST(MeshTopologyTest, NormalsFromFaceNormalsMatchRecalculateNormals) {
    for (const auto& mesh : {MeshBuilders::Sphere(1.0f, 6, 10), MeshBuilders::Box({1, 2, 3})}) {
        // Built before the vertices move and used afterwards, so the connectivity it recorded has
        // to stay valid when only positions change.
        const MeshTopology topology(*mesh);
        std::vector<Vector3>& v = mesh->MutableVertices();
        // Scales every third vertex from the origin by a varying factor: vertex 3 by 1.3, vertex 6
        // by 1.6, vertex 9 by 1.2.
        for (size_t k = 0; k < v.size(); k += 3) v[k] *= 1.0f + 0.1f * static_cast<float>(k % 7);
        mesh->RecalculateNormals();
        const auto& t = mesh->triangles();
        std::vector<Vector3> faces;
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            // Left unnormalised on purpose: the length is twice the triangle's area, which carries
            // the area weighting. The list is in triangle order, so a triangle's number is also
            // its index here.
            faces.push_back(glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]));
        }
        for (uint32_t k = 0; k < mesh->vertexCount(); ++k) {
            ExpectNear(topology.NormalOf(k, faces), mesh->normals()[k], 1e-6f);
        }
    }
}
