/*
 * Runs the FadeMenu and SlideMenu routines on one panel and checks opacity, flags, position and
 * hit testing frame by frame. The routines belong to a bare component, so a test can count them or
 * stop them apart from the panel they move. Time moves on when a test calls engine.Frame, with a
 * fixed step of 1/60 s. A routine already does its first step inside StartRoutine, so many checks
 * come before a single frame has run.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "game/foundation/MoveMenu.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Plays the part of a controller that owns the panel routines.
struct Controller : Component {};

struct MoveMenuTest : ::testing::Test {
    Engine engine;
    // Members are initialised in the order they are declared: the controller and canvas need the
    // engine, the panel needs the canvas, and the group is read from the panel. Keep this order.
    Controller* controller = engine.CreateObject("controller")->AddComponent<Controller>();
    GameObject* canvas = CreateCanvas(engine, "Canvas");
    GameObject* panel = CreatePanel(engine, &canvas->transform(), "panel", UiRect{}, Color{});
    FadeGroup* group = panel->GetComponent<FadeGroup>();

    // Frames until the controller has no routine left, the start frame included.
    int FramesUntilDone() {
        int frames = 1;  // the start runs the first step in the frame it is started
        while (controller->runningRoutineCount() > 0) {
            engine.Frame(kFrame);
            ++frames;
            // A cap for a routine that does not end: the loop gives up and returns 1001, so the
            // caller's comparison fails instead of the test hanging.
            if (frames > 1000) break;
        }
        return frames;
    }
};

}  // namespace

TEST_F(MoveMenuTest, FullFadesTakeTenStepsAndLandExactly) {
    group->alpha = 0.0f;
    controller->StartRoutine(FadeMenu(panel, true));
    // Ten steps of +0.1 and the check that ends it on the eleventh frame.
    EXPECT_EQ(FramesUntilDone(), 11);
    // Compared exactly on purpose. 0.1 has no exact float form, so ten plain additions could end
    // slightly off 1; the fade has to land on the target itself.
    EXPECT_EQ(group->alpha, 1.0f);

    controller->StartRoutine(FadeMenu(panel, false));
    EXPECT_EQ(FramesUntilDone(), 11);
    EXPECT_EQ(group->alpha, 0.0f);
}

TEST_F(MoveMenuTest, FlagsChangeBeforeAnyOpacity) {
    group->alpha = 1.0f;
    controller->StartRoutine(FadeMenu(panel, false));
    // No frame has run yet. StartRoutine alone has cleared both flags and taken the first step,
    // from 1.0 to 0.9.
    EXPECT_FALSE(group->interactable);
    EXPECT_FALSE(group->blocksRaycasts);
    EXPECT_FLOAT_EQ(group->alpha, 0.9f);

    // The fade out still has steps left. It is stopped so that the flags below come from the fade
    // in alone.
    controller->StopAllRoutines();
    group->alpha = 0.0f;
    controller->StartRoutine(FadeMenu(panel, true));
    EXPECT_TRUE(group->interactable);
    EXPECT_TRUE(group->blocksRaycasts);
}

TEST_F(MoveMenuTest, HidingAPanelStopsItTakingTouchesAtOnce) {
    GameObject* button = CreateButton(engine, &panel->transform(), "ok", UiRect{}, "OK");
    const Vector2 centre{960.0f, 540.0f};
    // Shows that the button does lie under this point. Without it the null result below could
    // simply mean that the point missed.
    ASSERT_EQ(InputTargetAt(engine, centre), button->GetComponent<Selectable>());
    controller->StartRoutine(FadeMenu(panel, false));
    // One fade step has run at this point, so the button is out of reach because of the panel's
    // flags and not because the fade is over.
    EXPECT_EQ(InputTargetAt(engine, centre), nullptr);
}

TEST_F(MoveMenuTest, APanelAtItsTargetOnlyChangesTheFlags) {
    group->alpha = 1.0f;
    group->interactable = false;
    controller->StartRoutine(FadeMenu(panel, true));
    // The routine ended inside StartRoutine: with the opacity already at its target there is no
    // step to wait for, and no frame is needed.
    EXPECT_EQ(controller->runningRoutineCount(), 0);
    EXPECT_TRUE(group->interactable);
    EXPECT_EQ(group->alpha, 1.0f);
}

TEST_F(MoveMenuTest, OppositeFadesOnOnePanelNeverFinishUntilOneIsStopped) {
    group->alpha = 0.5f;
    controller->StartRoutine(FadeMenu(panel, true));
    controller->StartRoutine(FadeMenu(panel, false));
    // In each frame one routine adds 0.1 and the other takes 0.1 away, so the opacity keeps coming
    // back to 0.5 and neither reaches its end. Code that reverses a fade must stop the running one
    // first.
    for (int i = 0; i < 60; ++i) engine.Frame(kFrame);
    EXPECT_EQ(controller->runningRoutineCount(), 2);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
}

TEST_F(MoveMenuTest, StoppedMidFadeKeepsOpacityAndFlags) {
    group->alpha = 0.0f;
    controller->StartRoutine(FadeMenu(panel, true));
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    controller->StopAllRoutines();
    engine.Frame(kFrame);
    // Three steps of 0.1: one in StartRoutine and one in each of the two frames. The frame after
    // the stop adds nothing.
    EXPECT_NEAR(group->alpha, 0.3f, 1e-5f);
    EXPECT_TRUE(group->interactable);
}

TEST_F(MoveMenuTest, SlideOutEndsAboveTheCanvasAfterThreeTenths) {
    // x and z start away from 0 so that the reset by the slide can be seen.
    panel->transform().SetLocalPosition({30.0f, 0.0f, 5.0f});
    controller->StartRoutine(SlideMenu(panel, false));
    // Every step puts x and z back to 0.
    EXPECT_EQ(panel->transform().localPosition().x, 0.0f);
    for (int i = 0; i < 18; ++i) engine.Frame(kFrame);  // 0.3 s
    EXPECT_EQ(panel->transform().localPosition(), Vector3(0.0f, 1500.0f, 0.0f));
    // The panel is in place after 18 frames, but the routine needs one more to end, which is why
    // other slide tests run 19.
    engine.Frame(kFrame);
    EXPECT_EQ(controller->runningRoutineCount(), 0);
}

// A window taller than 1500 canvas units (portrait): hidden means above all of it.
TEST_F(MoveMenuTest, SlideOutClearsACanvasTallerThanTheUsualHeight) {
    CanvasScreen screen;
    screen.SetWindowSize(720, 1280);  // a canvas 1920 × 3413 units
    engine.Provide<CanvasScreen>(&screen);
    UiRect full;
    full.stretch = true;
    GameObject* dim = CreatePanel(engine, &canvas->transform(), "Dim", full, Color{});
    controller->StartRoutine(SlideMenu(dim, false));
    for (int i = 0; i < 19; ++i) engine.Frame(kFrame);
    const float canvasTop = canvas->GetComponent<RectTransform>()->CanvasRect().height;
    // y is the lower edge of the panel, so the whole panel is above the canvas. A fixed shift of
    // 1500 would leave the part from 1500 to about 3413 covered.
    EXPECT_GE(dim->GetComponent<RectTransform>()->CanvasRect().y, canvasTop);
    EXPECT_EQ(RaycastUi(engine, {960, canvasTop - 10}), nullptr);
    // Shown again, it covers the window.
    controller->StartRoutine(SlideMenu(dim, true));
    for (int i = 0; i < 19; ++i) engine.Frame(kFrame);
    EXPECT_EQ(dim->transform().localPosition().y, 0.0f);
    EXPECT_EQ(RaycastUi(engine, {960, canvasTop - 10}), dim);
}

TEST_F(MoveMenuTest, SlideInOfAPanelAlreadyInPlaceChangesNothing) {
    // Being in place is judged by y alone: x = 30 and z = 5 do not start a slide, and they are
    // kept because no step runs.
    panel->transform().SetLocalPosition({30.0f, 0.0f, 5.0f});
    controller->StartRoutine(SlideMenu(panel, true));
    EXPECT_EQ(controller->runningRoutineCount(), 0);
    EXPECT_EQ(panel->transform().localPosition(), Vector3(30.0f, 0.0f, 5.0f));
}

TEST_F(MoveMenuTest, SlideRunsWhileTheGameIsPaused) {
    panel->transform().SetLocalPosition({0.0f, 1500.0f, 0.0f});
    // Game time stands still at scale 0, so the slide can finish only if it counts unscaled time.
    engine.time().timeScale = 0.0f;
    controller->StartRoutine(SlideMenu(panel, true));
    for (int i = 0; i < 19; ++i) engine.Frame(kFrame);
    EXPECT_EQ(panel->transform().localPosition().y, 0.0f);
}

TEST_F(MoveMenuTest, APanelDestroyedMidFadeEndsTheFade) {
    group->alpha = 0.0f;
    controller->StartRoutine(FadeMenu(panel, true));
    // The controller lives on while its routine loses the panel. Three frames are far fewer than a
    // full fade needs, so the routine must end because the panel is gone.
    engine.Destroy(panel);
    for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
    EXPECT_EQ(controller->runningRoutineCount(), 0);
}
