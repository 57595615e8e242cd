#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/controls/OrbitCamera.h"

namespace engine {
namespace {

using Type = PointerEvent::Type;

float AngleBetween(const Quaternion& a, const Quaternion& b) {
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2 * std::acos(d));
}

// A camera orbiting a point above the origin, and a canvas with one button on it.
class OrbitCameraTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    const Vector3 kTarget{0, 1, 0};

    void SetUp() override {
        orbit->targetPoint = kTarget;
        orbit->SetOrbit(0, 20, 6);
        Frame();
    }
    void Frame() { engine.Frame(kFrame); }
    // A one-finger drag: pressed at from, moved by `by` in `steps` frames, released.
    void Drag(Vector2 from, Vector2 by, int steps = 4, int pointerId = 0) {
        input.QueuePointer({Type::Down, from, pointerId});
        Frame();
        for (int i = 1; i <= steps; ++i) {
            input.QueuePointer({Type::Move, from + by * (float(i) / steps), pointerId});
            Frame();
        }
        input.QueuePointer({Type::Up, from + by, pointerId});
        Frame();
    }
    Vector3 position() const { return camera->transform().position(); }
    void ExpectAimedAtTarget() {
        const Vector3 toTarget = glm::normalize(kTarget - position());
        EXPECT_GT(glm::dot(camera->transform().forward(), toTarget), 0.9999f);
        EXPECT_NEAR(glm::length(kTarget - position()), orbit->distance(), 1e-3f);
    }

    Engine engine;
    Input& input = engine.AddSystem<Input>();
    UiEventSystem& events = engine.AddSystem<UiEventSystem>(engine);
    GameObject* canvas = CreateCanvas(engine, "Canvas");
    GameObject* button = [this] {
        UiRect rect;
        rect.anchor = {0, 1};
        rect.position = {40, -40};
        rect.size = {300, 120};
        return CreateButton(engine, &canvas->transform(), "Shop", rect, "SHOP");
    }();
    GameObject* camera = engine.CreateObject("Main Camera");
    OrbitCamera* orbit = camera->AddComponent<OrbitCamera>();
    const Vector2 kEmpty{960, 540};
};

TEST_F(OrbitCameraTest, PlacesTheCameraOnItsOrbitLookingAtTheTarget) {
    ExpectAimedAtTarget();
    EXPECT_GT(position().y, kTarget.y);  // positive pitch looks down from above
    EXPECT_NEAR(orbit->distance(), 6, 1e-4f);
}

TEST_F(OrbitCameraTest, ADragOnEmptyCanvasOrbits) {
    const Vector3 before = position();
    Drag(kEmpty, {200, 0});
    EXPECT_GT(orbit->yaw(), 30);  // 200 units × 0.2 degrees, plus what the momentum carried
    EXPECT_NEAR(orbit->pitch(), 20, 1e-3f);
    EXPECT_NEAR(position().y, before.y, 1e-3f);  // round the up axis only
    EXPECT_GT(glm::length(position() - before), 1);
    ExpectAimedAtTarget();
}

TEST_F(OrbitCameraTest, DraggingUpLowersTheCamera) {
    Drag(kEmpty, {0, 50});
    EXPECT_LT(orbit->pitch(), 20);
    ExpectAimedAtTarget();
}

TEST_F(OrbitCameraTest, ADragThatStartsOnAButtonDoesNotOrbit) {
    const Vector2 onButton = button->GetComponent<RectTransform>()->CanvasRect().center();
    const Vector3 before = position();
    Drag(onButton, {600, -300});  // ends on empty canvas
    EXPECT_EQ(position(), before);
    EXPECT_FALSE(orbit->dragging());
}

TEST_F(OrbitCameraTest, AFingerOnAButtonDoesNotTurnAnotherFingersDragIntoAPinch) {
    const Vector2 onButton = button->GetComponent<RectTransform>()->CanvasRect().center();
    input.QueuePointer({Type::Down, onButton, 1});
    Frame();
    Drag(kEmpty, {100, 0}, 4, 2);
    EXPECT_NEAR(orbit->distance(), 6, 1e-4f);
    EXPECT_GT(orbit->yaw(), 10);
}

TEST_F(OrbitCameraTest, PitchStaysWithinItsLimits) {
    Drag(kEmpty, {0, -2000});  // down: up and over the top
    EXPECT_FLOAT_EQ(orbit->pitch(), orbit->maxPitch);
    ExpectAimedAtTarget();
    Drag(kEmpty, {0, 2000});
    EXPECT_FLOAT_EQ(orbit->pitch(), orbit->minPitch);
    ExpectAimedAtTarget();
}

TEST_F(OrbitCameraTest, MomentumCarriesTheTurnOnAndDiesAway) {
    input.QueuePointer({Type::Down, kEmpty, 0});
    Frame();
    input.QueuePointer({Type::Move, kEmpty + Vector2(60, 0), 0});
    Frame();
    input.QueuePointer({Type::Up, kEmpty + Vector2(60, 0), 0});
    Frame();
    const float released = orbit->yaw();
    Frame();
    const float step1 = orbit->yaw() - released;
    Frame();
    const float step2 = orbit->yaw() - released - step1;
    EXPECT_GT(step1, 0);
    EXPECT_GT(step2, 0);
    EXPECT_LT(step2, step1);  // slowing, smoothly
    for (int i = 0; i < 600; ++i) Frame();
    EXPECT_EQ(orbit->momentum(), Vector2(0, 0));
    const float resting = orbit->yaw();
    Frame();
    EXPECT_EQ(orbit->yaw(), resting);
}

TEST_F(OrbitCameraTest, HoldingStillBeforeLettingGoLeavesNoMomentum) {
    input.QueuePointer({Type::Down, kEmpty, 0});
    Frame();
    input.QueuePointer({Type::Move, kEmpty + Vector2(60, 0), 0});
    Frame();
    Frame();  // held still
    input.QueuePointer({Type::Up, kEmpty + Vector2(60, 0), 0});
    Frame();
    EXPECT_EQ(orbit->momentum(), Vector2(0, 0));
}

TEST_F(OrbitCameraTest, PinchingApartComesCloserWithinTheLimit) {
    input.QueuePointer({Type::Down, {860, 540}, 1});
    input.QueuePointer({Type::Down, {1060, 540}, 2});
    Frame();
    input.QueuePointer({Type::Move, {760, 540}, 1});
    input.QueuePointer({Type::Move, {1160, 540}, 2});
    Frame();
    EXPECT_NEAR(orbit->distance(), 3, 1e-3f);  // twice the span, half the distance
    EXPECT_NEAR(orbit->yaw(), 0, 1e-4f);       // a pinch is no turn
    input.QueuePointer({Type::Move, {160, 540}, 1});
    input.QueuePointer({Type::Move, {1760, 540}, 2});
    Frame();
    EXPECT_FLOAT_EQ(orbit->distance(), orbit->minDistance);
    ExpectAimedAtTarget();
}

TEST_F(OrbitCameraTest, TheWheelZooms) {
    input.QueueWheel(1);
    Frame();
    EXPECT_NEAR(orbit->distance(), 5.4f, 1e-3f);
    input.QueueWheel(-100);
    Frame();
    EXPECT_FLOAT_EQ(orbit->distance(), orbit->maxDistance);
}

TEST_F(OrbitCameraTest, DisabledItLeavesTheCameraAlone) {
    orbit->SetEnabled(false);
    const Vector3 elsewhere{4, 3, -2};
    camera->transform().SetPosition(elsewhere);
    Drag(kEmpty, {300, 0});
    input.QueueWheel(3);
    Frame();
    EXPECT_EQ(position(), elsewhere);
}

TEST_F(OrbitCameraTest, ReEnablingPicksUpWhereTheCameraIsWithoutAJump) {
    Drag(kEmpty, {200, 0});
    orbit->SetEnabled(false);
    // Meanwhile the camera glides to a viewpoint that does not look straight at the target.
    const Vector3 viewpoint{3, 2.5f, 4};
    const Quaternion view = glm::angleAxis(glm::radians(200.0f), Vector3(0, 1, 0)) *
                            glm::angleAxis(glm::radians(25.0f), Vector3(1, 0, 0));
    camera->transform().SetPositionAndRotation(viewpoint, view);
    Frame();

    const Quaternion aimed = glm::quatLookAtLH(glm::normalize(kTarget - viewpoint), {0, 1, 0});
    ASSERT_GT(AngleBetween(view, aimed), 10);

    orbit->SetEnabled(true);
    Frame();
    EXPECT_LT(glm::length(position() - viewpoint), 1e-4f);
    // The aim starts to ease toward the target: a small share of the gap in one frame.
    EXPECT_LT(AngleBetween(camera->transform().rotation(), view),
              0.15f * AngleBetween(view, aimed));
    EXPECT_NEAR(orbit->distance(), glm::length(viewpoint - kTarget), 1e-4f);
    EXPECT_EQ(orbit->momentum(), Vector2(0, 0));  // the old drag's momentum is gone

    // A small drag moves it a little, then its aim settles onto the target.
    Drag(kEmpty, {10, 0});
    EXPECT_LT(glm::length(position() - viewpoint), 0.5f);
    for (int i = 0; i < 180; ++i) Frame();
    ExpectAimedAtTarget();
}

TEST_F(OrbitCameraTest, APoseOutsideTheLimitsIsKeptAndOnlyEasedBack) {
    orbit->SetEnabled(false);
    // Straight in from below the lowest pitch and from beyond the farthest distance.
    const Vector3 low = kTarget + Vector3(0, -2, -20);
    camera->transform().SetPosition(low);
    camera->transform().LookAt(kTarget);
    orbit->SetEnabled(true);
    Frame();
    EXPECT_LT(glm::length(position() - low), 1e-4f);
    const float pickedPitch = orbit->pitch();
    ASSERT_LT(pickedPitch, orbit->minPitch);
    ASSERT_GT(orbit->distance(), orbit->maxDistance);

    Drag(kEmpty, {0, 50});  // dragging up would lower it further: held where it is
    EXPECT_NEAR(orbit->pitch(), pickedPitch, 1e-4f);
    Drag(kEmpty, {0, -20});  // dragging down raises it back toward the limit: allowed
    EXPECT_GT(orbit->pitch(), pickedPitch);
    input.QueueWheel(-1);  // further out: held
    Frame();
    EXPECT_NEAR(orbit->distance(), glm::length(low - kTarget), 1e-3f);
}

TEST_F(OrbitCameraTest, FollowsAMovingTargetObject) {
    GameObject* car = engine.CreateObject("Car");
    car->transform().SetPosition(kTarget);
    orbit->SetTarget(&car->transform());
    Frame();
    car->transform().SetPosition(kTarget + Vector3(2, 0, 0));
    Frame();
    EXPECT_NEAR(glm::length(position() - car->transform().position()), 6, 1e-3f);
    engine.Destroy(car);
    Frame();
    Frame();  // with the target gone it orbits targetPoint again
    EXPECT_NEAR(glm::length(position() - kTarget), 6, 1e-3f);
}

}  // namespace
}  // namespace engine
