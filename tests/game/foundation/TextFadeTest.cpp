/*
 * Checks TextFade, which fades and lifts a 3D text and can destroy its object at the end, and
 * Movement, which moves an object at a steady speed. StartFade takes whether to rise, whether to
 * destroy the object afterwards, and a delay in seconds. The tests step frames of 1/60 s and watch
 * the text colour, the position, or a reference that turns empty when the object is gone.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Text3D.h"
#include "game/foundation/TextFade.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct TextFadeTest : ::testing::Test {
    Engine engine;
    GameObject* object = engine.CreateObject("reward");
    Text3D* text = object->AddComponent<Text3D>();
    TextFade* fade = object->AddComponent<TextFade>();
    // Turns false once the object is destroyed. The raw pointers above give no such sign and must
    // not be used after that.
    Ref<GameObject> ref{object};

    // Returns the frames run, or limit if done never came true. With a condition that is always
    // false it simply runs limit frames.
    int FramesUntil(const std::function<bool()>& done, int limit = 1000) {
        int frames = 0;
        while (!done() && frames < limit) {
            engine.Frame(kFrame);
            ++frames;
        }
        return frames;
    }
};

}  // namespace

TEST_F(TextFadeTest, FindsItsTextAndUpdatesIt) {
    ASSERT_EQ(fade->TextField(), text);
    fade->UpdateText("+500", Color{1, 0.5f, 0, 1});
    EXPECT_EQ(text->text, "+500");
    EXPECT_EQ(text->color, (Color{1, 0.5f, 0, 1}));
}

TEST_F(TextFadeTest, FadesOutInAboutTwoSecondsAndRemovesItself) {
    fade->StartFade(false, true, 0.0f);
    const int frames = FramesUntil([&] { return !ref; });
    // 2 s at 60 frames a second is 120; the margin allows for the frames at the start and the end.
    EXPECT_NEAR(frames, 120, 3);
}

TEST_F(TextFadeTest, WithoutDestroyItStaysFullyTransparent) {
    fade->StartFade(false, false, 0.0f);
    FramesUntil([&] { return fade->runningRoutineCount() == 0; });
    EXPECT_TRUE(ref);
    // The last step may go past 0, so the check allows a value below it.
    EXPECT_LE(text->color.a, 0.0f);
}

TEST_F(TextFadeTest, RisesAtItsSpeedButNeverMoreThanATenthPerFrame) {
    fade->moveUpSpeed = 2.0f;  // 2/60 per frame, under the 0.1 limit
    fade->StartFade(true, false, 0.0f);
    engine.Frame(kFrame);  // even a wait of 0 s lasts until the next frame
    EXPECT_NEAR(object->transform().position().y, 2.0f / 60.0f, 1e-5f);
    // 100 / 60 is about 1.67 for one frame, which the limit cuts to 0.1.
    fade->moveUpSpeed = 100.0f;
    engine.Frame(kFrame);
    EXPECT_NEAR(object->transform().position().y, 2.0f / 60.0f + 0.1f, 1e-5f);
}

TEST_F(TextFadeTest, TheDelayHoldsTheFadeInGameTime) {
    fade->StartFade(false, false, 1.0f);
    // 59 frames are just short of the 1 s delay; the two after them pass it.
    FramesUntil([] { return false; }, 59);
    EXPECT_EQ(text->color.a, 1.0f);
    FramesUntil([] { return false; }, 2);
    EXPECT_LT(text->color.a, 1.0f);
}

TEST_F(TextFadeTest, StartingAgainRestartsFromTheCurrentOpacity) {
    fade->StartFade(false, true, 0.0f);
    FramesUntil([] { return false; }, 60);  // half faded
    const float halfway = text->color.a;
    fade->StartFade(false, false, 0.5f);
    // 20 frames are about 0.33 s, still within the new delay of 0.5 s. Had the first fade kept
    // running, the opacity would have dropped.
    FramesUntil([] { return false; }, 20);
    EXPECT_EQ(text->color.a, halfway);  // held by the new delay
    FramesUntil([&] { return fade->runningRoutineCount() == 0; });
    EXPECT_TRUE(ref);  // the new arguments hold: not destroyed
}

TEST(MovementTest, MovesByItsVectorPerSecondInWorldSpace) {
    Engine engine;
    GameObject* parent = engine.CreateObject("parent");
    // With the parent turned by 90 degrees, a move along local x would show up in world z.
    // Reaching x = 3 with z = 0 after 60 frames of 3/60 proves the world axes are used.
    parent->transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    GameObject* prop = engine.CreateObject("prop", &parent->transform());
    prop->AddComponent<Movement>()->movementVector = {3.0f, 0.0f, 0.0f};
    for (int i = 0; i < 60; ++i) engine.Frame(kFrame);
    EXPECT_NEAR(prop->transform().position().x, 3.0f, 1e-3f);
    EXPECT_NEAR(prop->transform().position().z, 0.0f, 1e-3f);
}
