// The static worlds of the four tracks: what a race scene relies on being there, and where.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>

#include "engine/core/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/blockScript.h"
#include "tests/game/tracks/TrackTestSupport.h"

using namespace engine;

namespace {

// Builds each track's world in a headless scene and checks the finished geometry and markers,
// mostly without driving anything. The fixtures hold a TrackScene and a reference to its world,
// and each test measures positions, directions, colliders or meshes against limits a race depends
// on. Tests for all four tracks come first, then those for the two lap tracks, then single tests
// for the derby start, invalid indices and the render settings. Direction checks use dot products
// with unit axes, so their limits read as metres along an axis or as the cosine of an angle.
struct TrackCase {
    int track;
    const char* name;
    bool laps;
};

void PrintTo(const TrackCase& c, std::ostream* out) {
    *out << c.name;
}

// The order matters: the lap-only suite below picks entries 0 and 1.
const TrackCase kTracks[] = {{0, "HarborRing", true},
                             {1, "RedCanyon", true},
                             {2, "ScrapyardBowl", false},
                             {3, "ThePit", false}};

// Tests the point in the volume's own space, so a turned box needs no special handling. Points on
// a face count as inside: with a size of 10 along x, a local x of 5 is in and 5.1 is out. A volume
// without a BoxCollider contains nothing, so this can't reveal a missing box; the marker test
// checks for that.
bool Inside(const Transform& volume, const Vector3& point) {
    const auto* box = volume.gameObject().GetComponent<BoxCollider>();
    if (!box) return false;
    const Vector3 local = volume.InverseTransformPoint(point) - box->center();
    const Vector3 half = box->size() * 0.5f;
    return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y &&
           std::abs(local.z) <= half.z;
}

// Distance over the ground with height ignored, so a slope or a raised marker doesn't count as
// being farther away.
float Flat(const Vector3& a, const Vector3& b) {
    return glm::length(Vector3(a.x - b.x, 0.0f, a.z - b.z));
}

class TrackWorldTest : public ::testing::TestWithParam<TrackCase> {
  protected:
    tracktest::TrackScene scene{GetParam().track};
    // Refers into scene, so it must stay declared after it: members are initialised in order of
    // declaration.
    const TrackWorld& world = scene.world;
};

TEST_P(TrackWorldTest, HoldsTheMarkersARaceNeedsUnderOneRoot) {
    ASSERT_NE(world.root, nullptr);
    EXPECT_EQ(world.root->name(), "TrackWorld");
    EXPECT_EQ(world.laps, GetParam().laps);
    EXPECT_GE(world.respawns.size(), 6u);
    EXPECT_GE(world.cameraTargets.size(), 2u);
    ASSERT_FALSE(world.deathTriggers.empty());
    // Collects every kind of marker so that one loop can check them all. Each must hang under the
    // root, which is how the world is handled as one object.
    std::vector<Transform*> all = world.respawns;
    all.insert(all.end(), world.checkpoints.begin(), world.checkpoints.end());
    all.insert(all.end(), world.waypoints.begin(), world.waypoints.end());
    all.insert(all.end(), world.cameraTargets.begin(), world.cameraTargets.end());
    all.insert(all.end(), world.deathTriggers.begin(), world.deathTriggers.end());
    for (Transform* marker : all) {
        // Stops on a null marker, because the next line reads through it.
        ASSERT_NE(marker, nullptr);
        EXPECT_TRUE(marker->IsChildOf(world.root->transform())) << marker->gameObject().name();
    }
    for (Transform* gate : world.checkpoints) {
        EXPECT_TRUE(gate->gameObject().CompareTag("checkpoint"));
        // LapRecorder learns of a gate only through its trigger callback and the tag, so both are
        // needed for a lap to count.
        auto* box = gate->gameObject().GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger());
    }
    for (Transform* volume : world.deathTriggers) {
        EXPECT_TRUE(volume->gameObject().CompareTag("deathTrigger")) << volume->gameObject().name();
        auto* box = volume->gameObject().GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger());
    }
    // A track has either gates and waypoints or breakable blocks, never a mixture.
    if (GetParam().laps) {
        EXPECT_GE(world.checkpoints.size(), 8u);
        EXPECT_GE(world.waypoints.size(), 20u);
        EXPECT_GT(world.lapLength, 800.0f);
        EXPECT_TRUE(world.blocks.empty());
    } else {
        EXPECT_TRUE(world.checkpoints.empty());
        EXPECT_TRUE(world.waypoints.empty());
        EXPECT_FALSE(world.blocks.empty());
    }
}

TEST_P(TrackWorldTest, EverySpawnPointStandsOnGroundApartAndOutsideEveryDeathTrigger) {
    PhysicsWorld& physics = PhysicsWorld::Of(scene.engine);
    for (size_t i = 0; i < world.respawns.size(); ++i) {
        SCOPED_TRACE("Respawn" + std::to_string(i));
        const Vector3 at = world.respawns[i]->position();
        RaycastHit hit;
        // The ray starts 1 m above the spawn point, so ground level with the point is hit at
        // distance 1.0. The 1.3 limit below therefore allows the point to float at most 0.3 m
        // above the ground.
        ASSERT_TRUE(physics.Raycast(at + Vector3(0, 1, 0), Vector3(0, -1, 0), 20.0f, hit));
        EXPECT_LT(hit.distance, 1.3f);
        // An upward normal above 0.95 keeps the slope under about 18 degrees.
        EXPECT_GT(hit.normal.y, 0.95f);
        EXPECT_EQ(hit.rigidbody, nullptr) << "stands on a loose body";
        // Upright, facing somewhere level.
        EXPECT_NEAR(world.respawns[i]->up().y, 1.0f, 1e-4f);
        // Checked at the ground and 1 m up, since a volume hanging just above the point would
        // still touch a car placed there.
        for (Transform* volume : world.deathTriggers) {
            EXPECT_FALSE(Inside(*volume, at)) << volume->gameObject().name();
            EXPECT_FALSE(Inside(*volume, at + Vector3(0, 1, 0))) << volume->gameObject().name();
        }
        // Looking only at earlier points compares each pair once and never a point with itself.
        for (size_t j = 0; j < i; ++j) {
            EXPECT_GT(glm::length(world.respawns[j]->position() - at), 5.0f) << "and " << j;
        }
    }
}

TEST_P(TrackWorldTest, TheCatchAllLiesBelowEverythingAndTheFlightEndsBehindThePlayer) {
    // The catch-all has to be the last death trigger in the list; the name check below confirms
    // it.
    const Transform& abyss = *world.deathTriggers.back();
    EXPECT_EQ(abyss.gameObject().name(), "Abyss");
    const auto* box = abyss.gameObject().GetComponent<BoxCollider>();
    const float top = abyss.position().y + box->size().y * 0.5f;
    for (MeshFilter* filter : world.root->GetComponentsInChildren<MeshFilter>()) {
        const Bounds bounds =
            filter->mesh->bounds().Transformed(filter->transform().localToWorldMatrix());
        // The 20 m gap leaves room to fall clear of the scenery before the catch-all is reached.
        EXPECT_GT(bounds.min().y, top + 20.0f) << filter->gameObject().name();
        // Extents are half sizes, so they are compared with half the box's width: a mesh 400 m
        // across has an extent of 200 and needs a box wider than 400.
        EXPECT_LT(std::max(bounds.extents.x, bounds.extents.z), box->size().x * 0.5f);
    }
    // The flight starts high and ends just behind and above the player's car, looking at it.
    const Transform& player = *world.respawns.front();
    const Transform& first = *world.cameraTargets.front();
    const Transform& last = *world.cameraTargets.back();
    EXPECT_GT(first.position().y, player.position().y + 50.0f);
    EXPECT_LT(glm::length(last.position() - player.position()), 8.0f);
    // A negative dot product puts the camera behind the player, whichever way the grid faces.
    EXPECT_LT(glm::dot(last.position() - player.position(), player.forward()), 0.0f);
    // Above 0.8 means the two directions differ by less than about 37 degrees.
    EXPECT_GT(glm::dot(last.forward(), player.forward()), 0.8f);
}

TEST_P(TrackWorldTest, ScenerySharesAFewMaterialsAndStaysWithinAPhoneBudget) {
    size_t triangles = 0;
    int renderers = 0;
    std::set<const Material*> materials;
    for (MeshRenderer* renderer : world.root->GetComponentsInChildren<MeshRenderer>()) {
        ++renderers;
        // The set holds material pointers, so a material shared by many renderers counts once,
        // while two equal copies count as two.
        for (const auto& material : renderer->sharedMaterials) materials.insert(material.get());
        // Adds up per renderer, so a mesh used by three renderers counts three times, as it would
        // when drawn. Each renderer needs a MeshFilter on the same object.
        triangles += renderer->GetComponent<MeshFilter>()->mesh->triangleCount();
    }
    // Static scenery is merged: one material per finish, few objects however big the world.
    EXPECT_LE(materials.size(), 6u);
    EXPECT_LE(renderers, 120);
    EXPECT_LT(triangles, 60000u);
    // The lower bound catches a world that came out nearly empty and would pass all the upper
    // limits.
    EXPECT_GT(triangles, 2000u);
    RecordProperty("triangles", std::to_string(triangles));
    RecordProperty("renderers", std::to_string(renderers));
    std::printf("[ world    ] %s: %zu triangles in %d renderers\n", GetParam().name, triangles,
                renderers);
    // Nothing of the world moves but the breakable blocks.
    for (Rigidbody* body : world.root->GetComponentsInChildren<Rigidbody>()) {
        // A Rigidbody anywhere else would let a car push part of the scenery away.
        EXPECT_NE(body->GetComponent<blockScript>(), nullptr) << body->gameObject().name();
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackWorldTest, ::testing::ValuesIn(kTracks),
                         [](const auto& info) { return std::string(info.param.name); });

// Lap tracks: the checkpoints lie along the computer drivers' path in the same order, and the
// grid stands behind the start line.
class LapTrackOrderTest : public ::testing::TestWithParam<TrackCase> {
  protected:
    tracktest::TrackScene scene{GetParam().track};
    const TrackWorld& world = scene.world;
};

TEST_P(LapTrackOrderTest, CheckpointsFollowThePathFromTheStartLineAndTheGridIsBehindIt) {
    ASSERT_GE(world.checkpoints.size(), 8u);
    // Scans all waypoints by ground distance. The strict comparison keeps the lower index on a
    // tie.
    auto nearestWaypoint = [&](const Vector3& p) {
        int best = 0;
        for (size_t i = 1; i < world.waypoints.size(); ++i) {
            if (Flat(world.waypoints[i]->position(), p) <
                Flat(world.waypoints[static_cast<size_t>(best)]->position(), p)) {
                best = static_cast<int>(i);
            }
        }
        return best;
    };
    // Waypoint 0 must be the one nearest the start line, which is why the order check below can
    // start from 0.
    EXPECT_EQ(nearestWaypoint(world.checkpoints.front()->position()), 0);
    int previous = 0;
    for (size_t k = 1; k < world.checkpoints.size(); ++k) {
        const int index = nearestWaypoint(world.checkpoints[k]->position());
        // Strictly rising, so two gates may not share a nearest waypoint: 0, 5, 11 passes but 0,
        // 5, 5 fails. A driver following the path then meets the gates in the order LapRecorder
        // expects.
        EXPECT_GT(index, previous) << "Checkpoint" << k;
        previous = index;
        // Each gate stands on the path, across it.
        const Vector3 along =
            world.waypoints[static_cast<size_t>((index + 1) % world.waypoints.size())]->position() -
            world.waypoints[static_cast<size_t>(index)]->position();
        // The absolute value lets a gate face either way along the path, as long as it is within
        // about 37 degrees of it.
        EXPECT_GT(std::abs(glm::dot(glm::normalize(along), world.checkpoints[k]->forward())), 0.8f);
    }
    const Transform& line = *world.checkpoints.front();
    for (Transform* spawn : world.respawns) {
        const Vector3 from = spawn->position() - line.position();
        // The offset along the line's forward axis is negative behind the line, so every slot lies
        // between 8 and 60 m short of it. The first crossing then comes after the start, and
        // LapRecorder counts laps from there.
        EXPECT_LT(glm::dot(from, line.forward()), -8.0f) << spawn->gameObject().name();
        EXPECT_GT(glm::dot(from, line.forward()), -60.0f) << spawn->gameObject().name();
        EXPECT_GT(glm::dot(spawn->forward(), line.forward()), 0.9f);
        // Slides the slot straight forward onto the line, keeping only its sideways offset, and
        // asks whether that point is inside the gate. A slot 4 m to the right needs a box reaching
        // at least 4 m that way, or a car driving straight off would miss the line.
        EXPECT_TRUE(Inside(line, line.position() + line.right() * glm::dot(from, line.right())))
            << "the line spans the grid's lanes";
    }
}

// The computer drivers seldom pass a car ahead of them: from behind the whole grid a starter car
// could not win, so the player starts on the front row.
TEST_P(LapTrackOrderTest, ThePlayerStartsOnTheFrontRowBesideTheOnlyComputerCarAheadOfIt) {
    ASSERT_GE(world.respawns.size(), 5u);
    const Transform& line = *world.checkpoints.front();
    const Vector3 player = world.respawns[0]->position();
    // How far a spawn point stands ahead of the player's along the start, and on which side.
    auto ahead = [&](size_t k) {
        // Signed metres along the start direction, with the player's slot at 0 and positive values
        // nearer the line.
        return glm::dot(world.respawns[k]->position() - player, line.forward());
    };
    auto side = [&](size_t k) {
        // Signed metres from the line's centre, positive to the right.
        return glm::dot(world.respawns[k]->position() - line.position(), line.right());
    };
    // Pole, in the other lane, half a row ahead.
    EXPECT_GT(ahead(1), 2.0f);
    EXPECT_LT(ahead(1), 6.0f);
    // The product is negative only when the two cars stand on opposite sides of the centre: 3 and
    // -3 give -9, while 3 and 3 give 9.
    EXPECT_LT(side(0) * side(1), 0.0f) << "the pole car and the player share a lane";
    // Slots 2 to 4 complete the field of five, and each must be more than 2 m behind the player.
    for (size_t k = 2; k < 5; ++k) {
        EXPECT_LT(ahead(k), -2.0f) << "Respawn" << k << " is not behind the player's";
    }
}

INSTANTIATE_TEST_SUITE_P(LapTracks, LapTrackOrderTest, ::testing::Values(kTracks[0], kTracks[1]),
                         [](const auto& info) { return std::string(info.param.name); });

// Every computer car chases a car drawn at random, the player's most often: in the derby pen none
// starts near enough to ram the player before it is under way.
TEST(TrackWorldBuild, InScrapyardBowlEveryComputerCarStartsFarFromThePlayer) {
    tracktest::TrackScene scene(2);
    const TrackWorld& world = scene.world;
    ASSERT_GE(world.respawns.size(), 5u);
    const Vector3 player = world.respawns[0]->position();
    // Compares only the player with each of the four computer cars; how close those stand to one
    // another is not limited to 60 m here.
    for (size_t k = 1; k < 5; ++k) {
        EXPECT_GT(Flat(world.respawns[k]->position(), player), 60.0f) << "Respawn" << k;
    }
}

TEST(TrackWorldBuild, AnIndexWithoutATrackBuildsNothing) {
    tracktest::TrackScene scene(0);
    // Counted after track 0 is built, so the comparison at the end shows that the failed builds
    // left no objects behind.
    const size_t objects = scene.engine.objectCount();
    // One index below the range, the first one past the last track, and one far beyond it.
    for (const int index : {-1, 4, 99}) {
        const TrackWorld none = BuildTrackWorld(scene.engine, index);
        EXPECT_EQ(none.root, nullptr) << index;
        EXPECT_TRUE(none.respawns.empty());
    }
    EXPECT_EQ(scene.engine.objectCount(), objects);
}

TEST(TrackWorldBuild, TheTracksLookHoldsWhileItsWorldStandsAndGoesWithIt) {
    tracktest::TrackScene scene(1);
    RenderSettings* settings = scene.engine.Get<RenderSettings>();
    ASSERT_NE(settings, nullptr);
    // A freshly constructed RenderSettings supplies the expected defaults, so the test holds no
    // colour values of its own.
    const RenderSettings defaults;
    // The fog must differ first, or the comparison after the scene change would pass even if
    // nothing had been restored.
    EXPECT_NE(settings->fogColor, defaults.fogColor) << "the canyon's own haze";
    scene.engine.scenes().Register("empty", [](SceneBuild&) {});
    scene.engine.scenes().LoadScene("empty");
    // A frame is run after LoadScene, as in TrackScene's constructor, before the result of the
    // change is read.
    scene.engine.Frame(0.02f);
    // Read through the pointer taken before the change, so the same settings object must have gone
    // back to its defaults.
    EXPECT_EQ(settings->fogColor, defaults.fogColor);
    EXPECT_EQ(settings->skyTop, defaults.skyTop);
}

}  // namespace
