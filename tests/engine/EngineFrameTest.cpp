/*
 * Drives a real Engine frame by frame and checks what it promises to game code: how many fixed
 * steps a frame runs, when component hooks fire, what Find and Ref see, and how transforms
 * combine. Most tests share a fixture whose log is filled by Recorder components through a
 * file-level pointer, so an expected hook order can be written as a plain list of strings.
 * Creating and activating objects takes effect at once, while Start and removal wait for a call to
 * Frame, which is why the tests step a frame before checking those.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// Points at the running test's log. Recorder reaches it this way because AddComponent creates the
// component without being handed a log. Null means hooks are not recorded.
std::vector<std::string>* journal = nullptr;

class Recorder : public Component {
  public:
    std::string label = "r";
    int fixedSteps = 0;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    // Counted, not journalled, so the expected hook lists do not depend on how many fixed steps a
    // frame happens to run.
    void FixedUpdate() override { ++fixedSteps; }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

  private:
    // Joins label and hook with a dot: label "r" and hook "Awake" give "r.Awake".
    void Note(const char* hook) {
        if (journal) journal->push_back(label + "." + hook);
    }
};

// Members are destroyed in reverse order, so log goes before engine. TearDown clears journal ahead
// of both, and a hook that ran during the engine's destruction would find null instead of a dead
// vector.
struct EngineTest : ::testing::Test {
    Engine engine{7};
    std::vector<std::string> log;
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
};

}  // namespace

// The expected counts fit a 0.02 s step with the remainder carried over. At 0.05 s a frame the
// running total is 2.5, 5, 7.5 and 10 steps, so 2, 3, 2 and 3 are run. The one-second hitch counts
// as a third of a second, 16.67 steps: 16 run first, and the total of 33.33 leaves 17 for the
// second frame.
TEST_F(EngineTest, FixedStepCountFollowsAccumulatedScaledTime) {
    struct Case {
        float frame;
        float scale;
        std::vector<int> expectedSteps;
    };
    const Case cases[] = {
        {1.0f / 60.0f, 1.0f, {0, 1, 1, 1, 1, 1}},  // 16.7 ms frames: 5 steps in 6 frames
        {0.05f, 1.0f, {2, 3, 2, 3}},               // 50 ms frames: 2.5 steps each
        {0.02f, 1.0f, {1, 1, 1}},
        {0.02f, 0.0f, {0, 0, 0}},  // paused: no physics
        {1.0f, 1.0f, {16, 17}},    // a hitch is capped at a third of a second
    };
    for (const Case& c : cases) {
        // A new engine for each case, since time left over from the previous one would shift the
        // counts.
        Engine e;
        e.time().timeScale = c.scale;
        std::vector<int> steps;
        // The length of the expected list decides how many frames are run.
        for (size_t i = 0; i < c.expectedSteps.size(); ++i) {
            e.Frame(c.frame);
            steps.push_back(e.lastFixedStepCount());
        }
        EXPECT_EQ(steps, c.expectedSteps) << "frame " << c.frame << " scale " << c.scale;
    }
}

TEST_F(EngineTest, HooksRunInLifecycleOrder) {
    GameObject* object = engine.CreateObject("a");
    // The object is already active, so Awake and OnEnable run inside AddComponent, before any
    // frame.
    object->AddComponent<Recorder>();
    EXPECT_EQ(log, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    log.clear();
    engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
    log.clear();
    engine.Destroy(object);
    EXPECT_NE(engine.Find("a"), nullptr);  // removal waits for the end of the frame
    // The object still gets its Update and LateUpdate in the frame that removes it. Start is
    // absent because it ran in the frame before.
    engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
    EXPECT_EQ(engine.Find("a"), nullptr);
}

TEST_F(EngineTest, FindSeesOnlyActiveObjects) {
    GameObject* parent = engine.CreateObject("parent");
    GameObject* child = engine.CreateObject("child", &parent->transform());
    EXPECT_EQ(engine.Find("child"), child);
    // Switching off the parent hides the child too, yet the child's own flag stays true. That is
    // why switching the parent back on is enough to bring the child back.
    parent->SetActive(false);
    EXPECT_EQ(engine.Find("child"), nullptr);
    EXPECT_EQ(engine.Find("parent"), nullptr);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    // A path lookup through children still sees inactive ones.
    EXPECT_EQ(parent->transform().Find("child"), &child->transform());
    parent->SetActive(true);
    EXPECT_EQ(engine.Find("child"), child);
}

TEST_F(EngineTest, ActivationNotifiesComponentsOnce) {
    GameObject* parent = engine.CreateObject("parent");
    parent->SetActive(false);
    GameObject* child = engine.CreateObject("child", &parent->transform());
    child->AddComponent<Recorder>();
    EXPECT_TRUE(log.empty());  // inactive objects do not wake
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    parent->SetActive(false);
    // The second call changes nothing and must not notify again: the log holds Awake, OnEnable and
    // a single OnDisable, three entries.
    parent->SetActive(false);
    EXPECT_EQ(log.back(), "r.OnDisable");
    EXPECT_EQ(log.size(), 3u);
}

// A Ref follows the object's real lifetime, not the request to destroy it, so it stays valid until
// the frame has ended.
TEST_F(EngineTest, RefReadsNullAfterDestroy) {
    GameObject* object = engine.CreateObject("gone");
    Ref<GameObject> ref(object);
    engine.Destroy(object);
    EXPECT_TRUE(ref);
    engine.Frame(0.01f);
    EXPECT_FALSE(ref);
}

namespace {
struct ChildCounter : Component {
    // Stays at -1 if Awake never ran, which tells that apart from an Awake that saw no children.
    int childrenSeenInAwake = -1;
    std::string fieldSeenInAwake;
    std::string field;
    void Awake() override {
        childrenSeenInAwake = transform().childCount();
        fieldSeenInAwake = field;
    }
};
}  // namespace

TEST_F(EngineTest, InstantiateRunsAwakeAfterTheTemplateIsBuilt) {
    engine.templates().Register("thing", [](Engine& e) {
        GameObject* root = e.CreateObject("thing");
        // Added before the wheels and before the field is set. An Awake run at once, as in a plain
        // AddComponent, would record 0 children and an empty string.
        auto* counter = root->AddComponent<ChildCounter>();
        e.CreateObject("wheel", &root->transform());
        e.CreateObject("wheel", &root->transform());
        counter->field = "set by the template";
        return root;
    });
    GameObject* made = engine.Instantiate("thing", {1, 2, 3}, IdentityRotation());
    ASSERT_NE(made, nullptr);
    auto* counter = made->GetComponent<ChildCounter>();
    EXPECT_EQ(counter->childrenSeenInAwake, 2);
    EXPECT_EQ(counter->fieldSeenInAwake, "set by the template");
    EXPECT_EQ(made->transform().position(), Vector3(1, 2, 3));

    // Has to exist before the failing call, whose message it collects.
    MemoryLogSink sink;
    EXPECT_EQ(engine.Instantiate("nothing", {}, IdentityRotation()), nullptr);
    EXPECT_TRUE(sink.Contains("Template 'nothing' is not registered"));
}

TEST_F(EngineTest, WorldTransformsComposeThroughParents) {
    GameObject* parent = engine.CreateObject("p");
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    GameObject* child = engine.CreateObject("c", &parent->transform());
    child->transform().SetLocalPosition({0, 0, 1});
    // Turning 90 degrees about Y carries the child's local (0, 0, 1) to (1, 0, 0); adding the
    // parent's (10, 0, 0) gives x = 11 and z = 0.
    const Vector3 world = child->transform().position();
    EXPECT_NEAR(world.x, 11.0f, 1e-5f);
    EXPECT_NEAR(world.z, 0.0f, 1e-5f);
    child->transform().SetParent(nullptr);  // keeps its world position
    EXPECT_NEAR(child->transform().localPosition().x, 11.0f, 1e-5f);
}

namespace {

// A transform's world matrix and rotation made afresh from the locals, from it up to the root.
Matrix4 FreshWorld(const Transform& t) {
    // Translation times rotation times scale: a point is scaled first, then turned, then moved.
    const auto local = [](const Transform& x) {
        Matrix4 m = glm::translate(Matrix4(1.0f), x.localPosition());
        m *= glm::mat4_cast(x.localRotation());
        return glm::scale(m, x.localScale());
    };
    Matrix4 m = local(t);
    // Each ancestor multiplies from the left, so the root's matrix is applied last.
    for (const Transform* p = t.parent(); p; p = p->parent()) m = local(*p) * m;
    return m;
}

// Multiplies rotations alone, leaving scale out, because a rotation read back from a matrix with
// uneven scale would not be reliable.
Quaternion FreshRotation(const Transform& t) {
    Quaternion r = t.localRotation();
    for (const Transform* p = t.parent(); p; p = p->parent()) r = p->localRotation() * r;
    return r;
}

}  // namespace

// World matrices are kept between changes; whatever changes above a transform, what it answers
// is exactly what working it out afresh gives.
TEST_F(EngineTest, KeptWorldTransformsFollowEveryChangeAbove) {
    std::vector<Transform*> chain;
    Transform* above = nullptr;
    for (int i = 0; i < 4; ++i) {
        Transform& t = engine.CreateObject("t" + std::to_string(i), above)->transform();
        t.SetLocalPosition({1.0f + i, 0.5f * i, -0.25f});
        // Every link gets its own angle, axis and scale, so a skipped or swapped ancestor shows in
        // the result. For i = 2 the angle is 0.7 and the scale 1.2.
        t.SetLocalRotation(glm::angleAxis(0.3f + 0.2f * i, glm::normalize(Vector3(1, 2, 3 + i))));
        t.SetLocalScale(Vector3(1.0f + 0.1f * i));
        chain.push_back(&t);
        above = &t;
    }
    Transform& side = engine.CreateObject("side")->transform();
    side.SetLocalPosition({-4, 2, 1});
    side.SetLocalRotation(glm::angleAxis(1.1f, Vector3(0, 1, 0)));

    // Compares floats exactly, with no tolerance. The engine therefore has to combine matrices in
    // the same order as FreshWorld, since another grouping can round differently.
    const auto expectFresh = [&](const char* after) {
        SCOPED_TRACE(after);
        for (Transform* t : chain) {
            EXPECT_EQ(t->localToWorldMatrix(), FreshWorld(*t));
            EXPECT_EQ(t->worldToLocalMatrix(), glm::inverse(FreshWorld(*t)));
            EXPECT_EQ(t->rotation(), FreshRotation(*t));
        }
    };
    // The changes build on each other: every entry starts from the state the one before it left,
    // so their order matters. Moving side, for example, tests something only while chain[1] hangs
    // under it.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"nothing", [] {}},
        {"local position at the root",
         [&] {
             chain[0]->SetLocalPosition({3, 1, 2});
         }},
        {"local rotation in the middle",
         [&] { chain[1]->SetLocalRotation(glm::angleAxis(2.0f, Vector3(0, 0, 1))); }},
        {"local scale in the middle",
         [&] {
             chain[2]->SetLocalScale({2, 1, 0.5f});
         }},
        {"world position",
         [&] {
             chain[1]->SetPosition({0, 5, 0});
         }},
        {"world rotation",
         [&] { chain[2]->SetRotation(glm::angleAxis(0.7f, glm::normalize(Vector3(1, 1, 0)))); }},
        {"another parent", [&] { chain[1]->SetParent(&side, false); }},
        {"that parent moved",
         [&] {
             side.SetLocalPosition({9, 9, 9});
         }},
        {"back at the root", [&] { chain[1]->SetParent(chain[0], true); }},
    };
    for (const auto& [what, change] : changes) {
        // Asked first from the bottom only, then everywhere: a change must reach both.
        chain.back()->localToWorldMatrix();
        change();
        expectFresh(what);
    }
}

TEST(RandomTest, RangeStaysWithinItsExclusiveBoundAndRepeatsWithTheSeed) {
    Random a(42), b(42);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const int n = a.Range(10000, 10003);
        ASSERT_GE(n, 10000);
        ASSERT_LT(n, 10003);
        sawLow |= n == 10000;
        sawHigh |= n == 10002;
        // Both generators are drawn once per turn, which keeps them in step; an extra draw from
        // either would break the match.
        EXPECT_EQ(n, b.Range(10000, 10003));
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // An empty range gives back its lower bound.
    EXPECT_EQ(a.Range(5, 5), 5);
}

namespace {
// Takes a child out of its tree while the tree wakes, as a car drops a loose panel.
struct Detacher : Component {
    void Awake() override {
        // The guard lets a childless object wake without asking for child 0.
        if (transform().childCount() > 0) transform().GetChild(0)->SetParent(nullptr);
    }
};
struct Woken : Component {
    bool awake = false;
    void Awake() override { awake = true; }
};
}  // namespace

// The root's Awake removes the panel from the child list while the tree is being woken. Waking
// that merely walked the children left at that point would pass the panel by.
TEST_F(EngineTest, AChildMovedOutOfAWakingTreeStillWakes) {
    engine.templates().Register("car", [](Engine& e) {
        GameObject* root = e.CreateObject("car");
        root->AddComponent<Detacher>();
        e.CreateObject("panel", &root->transform())->AddComponent<Woken>();
        return root;
    });
    engine.Instantiate("car", {}, IdentityRotation());
    GameObject* panel = engine.Find("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->transform().parent(), nullptr);
    EXPECT_TRUE(panel->GetComponent<Woken>()->awake);
}
