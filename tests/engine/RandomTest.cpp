#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/core/Random.h"

using namespace engine;

TEST(RandomTest, OnUnitSphereGivesUnitVectorsThatRepeatWithTheSeed) {
    Random a(7), b(7);
    for (int i = 0; i < 1000; ++i) {
        const Vector3 v = a.OnUnitSphere();
        ASSERT_NEAR(glm::length(v), 1.0f, 1e-5f);
        const Vector3 w = b.OnUnitSphere();
        ASSERT_EQ(v, w);
    }
}

// Uniform on the sphere: each coordinate is uniform on [-1, 1] (so equal slices along any axis
// get equal shares) and every octant gets an eighth. Normalising a random point of a cube, or
// drawing two angles uniformly, crowds the corners or the poles and fails this.
TEST(RandomTest, OnUnitSphereCoversTheSphereEvenly) {
    Random random(11);
    constexpr int kDraws = 80000;
    constexpr int kSlices = 5;
    std::array<std::array<int, kSlices>, 3> slices{};
    std::array<int, 8> octants{};
    Vector3 sum(0.0f);
    for (int i = 0; i < kDraws; ++i) {
        const Vector3 v = random.OnUnitSphere();
        sum += v;
        for (int axis = 0; axis < 3; ++axis) {
            const int slice =
                std::min(kSlices - 1, static_cast<int>((v[axis] + 1.0f) * 0.5f * kSlices));
            ++slices[static_cast<size_t>(axis)][static_cast<size_t>(slice)];
        }
        ++octants[(v.x > 0 ? 1 : 0) | (v.y > 0 ? 2 : 0) | (v.z > 0 ? 4 : 0)];
    }
    const Vector3 mean = sum / static_cast<float>(kDraws);
    EXPECT_LT(glm::length(mean), 0.02f);
    for (int axis = 0; axis < 3; ++axis) {
        for (int slice = 0; slice < kSlices; ++slice) {
            const double share =
                slices[static_cast<size_t>(axis)][static_cast<size_t>(slice)] / double(kDraws);
            EXPECT_NEAR(share, 1.0 / kSlices, 0.01) << "axis " << axis << " slice " << slice;
        }
    }
    for (int count : octants) EXPECT_NEAR(count / double(kDraws), 1.0 / 8.0, 0.01);
}
