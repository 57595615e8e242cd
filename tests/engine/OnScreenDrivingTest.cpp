/*
 * Drives the on-screen controls from end to end: pointers are queued on the input system, a frame
 * runs, and the throttle, steer, brake, handbrake and boost that come out are read back. The
 * fixture holds one engine with its input, UI event and driving systems and a canvas, under which
 * a test builds one control scheme. A queued pointer is checked only after a frame, so the order
 * is queue, frame, read. Pointer ids stand for fingers and keep presses that overlap in time
 * apart. A derived fixture adds points on a circle and a stepwise turning gesture for the steering
 * wheel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/DrivingControls.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/controls/DriveButton.h"
#include "engine/ui/controls/DrivingControlsLayout.h"
#include "engine/ui/controls/Joystick.h"
#include "engine/ui/controls/SteeringWheel.h"

namespace engine {
namespace {

using Type = PointerEvent::Type;

// The game's input systems and a canvas; each test builds the controls of one scheme on it and
// drives them only through queued pointers and frames.
class OnScreenDrivingTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    // A fixed step keeps anything that moves over time repeatable: 30 frames are half a second.
    void Frame() { engine.Frame(kFrame); }
    // Points root at the new controls without removing earlier ones; a test that builds twice has
    // to destroy the old root first.
    void Build(ControlScheme scheme) {
        root = CreateDrivingControls(engine, &canvas->transform(), static_cast<int>(scheme));
    }
    // Gives null for an unknown name, which the layout test checks. RectOf and CentreOf use the
    // result unchecked, so they need a name the current scheme has.
    GameObject* Control(const std::string& name) {
        Transform* found = root->transform().Find(name);
        return found ? &found->gameObject() : nullptr;
    }
    // In canvas units. The tests pass these positions straight to the pointers, so canvas and
    // pointer coordinates have to agree in this setup.
    Rect RectOf(const std::string& name) {
        return Control(name)->GetComponent<RectTransform>()->CanvasRect();
    }
    Vector2 CentreOf(const std::string& name) { return RectOf(name).center(); }
    void Pointer(Type type, Vector2 position, int pointerId) {
        input.QueuePointer({type, position, pointerId});
    }
    // A reference to the live state, so each call after a frame reads the new values.
    const DrivingInput& driving() { return input.driving(); }

    // Must stay the first member: the ones below are initialised from it, in the order they are
    // declared.
    Engine engine;
    Input& input = engine.AddSystem<Input>();
    UiEventSystem& events = engine.AddSystem<UiEventSystem>(engine);
    DrivingControls& controls = engine.AddSystem<DrivingControls>(engine);
    GameObject* canvas = CreateCanvas(engine, "Canvas");
    GameObject* root = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Layout

TEST_F(OnScreenDrivingTest, EachSchemeLaysOutItsControlsForTwoThumbs) {
    struct Case {
        ControlScheme scheme;
        // The controls expected in each half of the screen; an empty list means that thumb has
        // nothing to press.
        std::vector<std::string> left, right;
    };
    const Case cases[] = {
        {ControlScheme::TouchButtons,
         {"SteerLeft", "SteerRight"},
         {"Gas", "Brake", "Handbrake", "Boost"}},
        {ControlScheme::Tilt, {}, {"Gas", "Brake", "Handbrake", "Boost"}},
        {ControlScheme::SteeringWheel, {"SteeringWheel"}, {"Gas", "Brake", "Handbrake", "Boost"}},
        {ControlScheme::Joystick, {"Joystick"}, {"Handbrake", "Boost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scheme " + std::to_string(static_cast<int>(c.scheme)));
        Build(c.scheme);
        EXPECT_EQ(root->name(), "DrivingControls");
        std::vector<std::string> names = c.left;
        names.insert(names.end(), c.right.begin(), c.right.end());
        // Matching the count as well as the names catches a control that the scheme should not
        // have.
        EXPECT_EQ(root->transform().childCount(), static_cast<int>(names.size()));

        std::vector<Rect> placed;
        for (const std::string& name : names) {
            ASSERT_NE(Control(name), nullptr) << name;
            const Rect r = RectOf(name);
            EXPECT_GE(r.width, 120) << name;
            EXPECT_GE(r.height, 120) << name;
            EXPECT_GE(r.x, 0) << name;
            EXPECT_GE(r.y, 0) << name;
            EXPECT_LE(r.x + r.width, Canvas::kReferenceWidth) << name;
            EXPECT_LE(r.y + r.height, Canvas::kReferenceHeight) << name;
            const bool onLeft = std::find(c.left.begin(), c.left.end(), name) != c.left.end();
            if (onLeft) {
                // A left control must end before the middle and a right one begin after it, so
                // none straddles the line between the thumbs.
                EXPECT_LT(r.x + r.width, Canvas::kReferenceWidth / 2) << name;
            } else {
                EXPECT_GT(r.x, Canvas::kReferenceWidth / 2) << name;
            }
            for (const Rect& other : placed) {
                // Two rectangles are apart if one ends before the other begins on at least one
                // axis; touching edges are allowed. Comparing only with those already placed
                // covers each pair once.
                const bool apart = r.x >= other.x + other.width || other.x >= r.x + r.width ||
                                   r.y >= other.y + other.height || other.y >= r.y + r.height;
                EXPECT_TRUE(apart) << name << " overlaps another control";
            }
            placed.push_back(r);
        }
        engine.Destroy(root);
        // Lets the engine finish with the destroyed controls before the next scheme is built on
        // the same canvas.
        Frame();
    }
}

TEST_F(OnScreenDrivingTest, AnUnknownSchemeGetsTheTouchButtons) {
    root = CreateDrivingControls(engine, &canvas->transform(), 7);
    // SteerLeft tells the touch buttons from the other three schemes; Boost alone would not, as
    // all four have it.
    EXPECT_NE(Control("SteerLeft"), nullptr);
    EXPECT_NE(Control("Boost"), nullptr);
}

TEST_F(OnScreenDrivingTest, TheControlsRootTakesNoPointer) {
    Build(ControlScheme::TouchButtons);
    // Looks at graphics on the root itself, not on its children. The root covers the whole canvas,
    // so a raycast target here would catch presses meant for the gaps between controls.
    for (const Graphic* g : root->GetComponents<Graphic>()) EXPECT_FALSE(g->raycastTarget);
    EXPECT_EQ(root->GetComponent<RectTransform>()->CanvasRect(),
              (Rect{0, 0, Canvas::kReferenceWidth, Canvas::kReferenceHeight}));
}

// ---------------------------------------------------------------------------------------------
// Touch buttons and multi-touch

TEST_F(OnScreenDrivingTest, TwoFingersHoldGasAndSteerLeftTogether) {
    Build(ControlScheme::TouchButtons);
    // Both presses arrive in the same frame under different ids, so neither may replace the other.
    Pointer(Type::Down, CentreOf("Gas"), 1);
    Pointer(Type::Down, CentreOf("SteerLeft"), 2);
    Frame();
    EXPECT_FLOAT_EQ(driving().throttle, 1);
    EXPECT_FLOAT_EQ(driving().steer, -1);
    Frame();  // held, not just pressed
    EXPECT_FLOAT_EQ(driving().throttle, 1);
    EXPECT_FLOAT_EQ(driving().steer, -1);

    // Lifting finger 1 ends the gas alone; finger 2 sends nothing new and must keep steering.
    Pointer(Type::Up, CentreOf("Gas"), 1);
    Frame();
    EXPECT_FLOAT_EQ(driving().throttle, 0);
    EXPECT_FLOAT_EQ(driving().steer, -1);

    Pointer(Type::Up, CentreOf("SteerLeft"), 2);
    Frame();
    EXPECT_FLOAT_EQ(driving().steer, 0);
}

TEST_F(OnScreenDrivingTest, EveryButtonDrivesWhileHeld) {
    Build(ControlScheme::TouchButtons);
    struct Case {
        std::string name;
        float throttle, steer, brake, handbrake;
        bool boost;
    };
    const Case cases[] = {
        {"SteerLeft", 0, -1, 0, 0, false}, {"SteerRight", 0, 1, 0, 0, false},
        {"Gas", 1, 0, 0, 0, false},        {"Brake", 0, 0, 1, 0, false},
        {"Handbrake", 0, 0, 0, 1, false},  {"Boost", 0, 0, 0, 0, true},
    };
    // The six cases share one set of controls and one finger id. Each row lists all five outputs,
    // so a button that also moves a neighbouring value fails, and the neutral check after release
    // keeps one case from leaking into the next.
    for (const Case& c : cases) {
        Pointer(Type::Down, CentreOf(c.name), 3);
        Frame();
        EXPECT_FLOAT_EQ(driving().throttle, c.throttle) << c.name;
        EXPECT_FLOAT_EQ(driving().steer, c.steer) << c.name;
        EXPECT_FLOAT_EQ(driving().brake, c.brake) << c.name;
        EXPECT_FLOAT_EQ(driving().handbrake, c.handbrake) << c.name;
        EXPECT_EQ(driving().boost, c.boost) << c.name;
        Pointer(Type::Up, CentreOf(c.name), 3);
        Frame();
        EXPECT_TRUE(IsNeutral(driving())) << c.name;
    }
}

TEST_F(OnScreenDrivingTest, AButtonFollowsTheFingerThatPressedIt) {
    Build(ControlScheme::TouchButtons);
    Pointer(Type::Down, CentreOf("Gas"), 1);
    Frame();
    // The finger slides onto the brake: still the gas, and the brake stays up.
    Pointer(Type::Move, CentreOf("Brake"), 1);
    Frame();
    // The press ties the finger to the gas, and where it goes afterwards does not matter.
    EXPECT_FLOAT_EQ(driving().throttle, 1);
    EXPECT_FLOAT_EQ(driving().brake, 0);
    // Another finger's release over the gas does not let go of it.
    Pointer(Type::Down, {960, 900}, 2);
    Pointer(Type::Up, CentreOf("Gas"), 2);
    Frame();
    EXPECT_FLOAT_EQ(driving().throttle, 1);
    // Finger 1 is over the brake when it lifts, yet the gas must end: release follows the finger
    // and not the spot beneath it.
    Pointer(Type::Up, CentreOf("Brake"), 1);
    Frame();
    EXPECT_FLOAT_EQ(driving().throttle, 0);
    EXPECT_FLOAT_EQ(driving().brake, 0);
}

TEST_F(OnScreenDrivingTest, ScriptInputHoldsBesideUntouchedControls) {
    Build(ControlScheme::TouchButtons);
    // Written straight into the driving state, as a script would. A control that wrote its zero
    // while idle would wipe this within the three frames.
    input.driving().throttle = 1;
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FLOAT_EQ(driving().throttle, 1);
    // A tap on empty canvas is no control either.
    input.QueueClick({960, 700});
    Frame();
    EXPECT_FLOAT_EQ(driving().throttle, 1);
}

TEST_F(OnScreenDrivingTest, OtherButtonsStillClickWhileAControlIsHeld) {
    Build(ControlScheme::TouchButtons);
    UiRect top;
    // Anchored to the middle of the top edge, well away from the pedals, so the click can only
    // land on this button.
    top.anchor = {0.5f, 1};
    top.position = {0, -40};
    top.size = {240, 120};
    GameObject* pause = CreateButton(engine, &canvas->transform(), "Pause", top, "II");
    int clicks = 0;
    pause->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    const Vector2 pauseAt = pause->GetComponent<RectTransform>()->CanvasRect().center();

    Pointer(Type::Down, CentreOf("Gas"), 1);
    Frame();
    // Uses id 2 because finger 1 is still on the gas; the click must reach the button without
    // ending that hold.
    input.QueueClick(pauseAt, 2);
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(driving().throttle, 1);
}

TEST_F(OnScreenDrivingTest, APanelAboveTheControlsTakesThePress) {
    Build(ControlScheme::TouchButtons);
    UiRect full;
    // Stretching makes the panel cover its whole canvas, the gas pedal included. It is half
    // transparent, and being seen through must not let the press through.
    full.stretch = true;
    GameObject* overlay = CreateCanvas(engine, "Overlay", 5);
    CreatePanel(engine, &overlay->transform(), "PauseMenu", full, {0, 0, 0, 0.5f});
    Pointer(Type::Down, CentreOf("Gas"), 1);
    Frame();
    EXPECT_FLOAT_EQ(driving().throttle, 0);
    // Checked beside the output, so a pedal that was pressed but merely ignored would also fail.
    EXPECT_FALSE(Control("Gas")->GetComponent<DriveButton>()->pressed());
}

TEST_F(OnScreenDrivingTest, AHeldControlLetsGoWhenItStopsBeingUsable) {
    Build(ControlScheme::TouchButtons);
    auto* fade = root->AddComponent<FadeGroup>();
    // The fade group sits on the root and the pedal is its child, so turning interaction off has
    // to reach down the hierarchy.
    Pointer(Type::Down, CentreOf("Gas"), 1);
    Frame();
    ASSERT_FLOAT_EQ(driving().throttle, 1);
    fade->interactable = false;  // the pause menu fades the controls out
    Frame();
    EXPECT_FLOAT_EQ(driving().throttle, 0);
    fade->interactable = true;
    Frame();  // the finger still down does not press it again
    EXPECT_FLOAT_EQ(driving().throttle, 0);

    // A new finger, since finger 1 was never lifted. This half covers the other way of becoming
    // unusable: the whole tree is switched off while a control is held.
    Pointer(Type::Down, CentreOf("Brake"), 2);
    Frame();
    ASSERT_FLOAT_EQ(driving().brake, 1);
    root->SetActive(false);
    Frame();
    EXPECT_FLOAT_EQ(driving().brake, 0);
    EXPECT_FALSE(Control("Brake")->GetComponent<DriveButton>()->pressed());
}

TEST_F(OnScreenDrivingTest, LosingFocusLetsGoOfHeldControls) {
    Build(ControlScheme::TouchButtons);
    Pointer(Type::Down, CentreOf("Gas"), 1);
    Frame();
    input.Clear();  // the window lost focus: the release will never come
    // No Up is queued for finger 1, so the pedal has to let go without one; otherwise the car
    // would keep accelerating.
    Frame();
    EXPECT_FLOAT_EQ(driving().throttle, 0);
    EXPECT_FALSE(Control("Gas")->GetComponent<DriveButton>()->pressed());
}

TEST_F(OnScreenDrivingTest, KeysOrAPadHideTheControlsUntilTheScreenIsTouched) {
    Build(ControlScheme::TouchButtons);
    const FadeGroup* group = root->GetComponent<FadeGroup>();
    ASSERT_NE(group, nullptr);
    Frame();
    EXPECT_FLOAT_EQ(group->alpha, 1);  // before any input, as on a phone

    input.SetKey("up", true);
    Frame();
    // Alpha alone would only make the controls invisible. Both flags have to go off too, or an
    // unseen pedal could still take a touch.
    EXPECT_FLOAT_EQ(group->alpha, 0);
    EXPECT_FALSE(group->interactable);
    EXPECT_FALSE(group->blocksRaycasts);
    EXPECT_FLOAT_EQ(driving().throttle, 1);  // the key drives

    // The touch that brings them back presses nothing; the next press on the pedal drives.
    input.SetKey("up", false);
    Pointer(Type::Down, CentreOf("Gas"), 1);
    Frame();
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_TRUE(group->interactable);
    EXPECT_FALSE(Control("Gas")->GetComponent<DriveButton>()->pressed());
    // The old finger's release and the new finger's press are queued for one frame and must count
    // in that order. A fresh press is needed because the touch that brought the controls back does
    // not count as one.
    Pointer(Type::Up, CentreOf("Gas"), 1);
    Pointer(Type::Down, CentreOf("Gas"), 2);
    Frame();
    EXPECT_FLOAT_EQ(driving().throttle, 1);

    // A pad in use hides them too, and lets go of the pedal held under the thumb.
    input.SetGamepadConnected(true);
    input.SetGamepadButton(GamepadButton::B, true);
    Frame();
    EXPECT_FLOAT_EQ(group->alpha, 0);
    // The first frame hides the group and this second one gives the held pedal time to notice,
    // which is why its state is read only now. Finger 2 is still down throughout.
    Frame();
    EXPECT_FALSE(Control("Gas")->GetComponent<DriveButton>()->pressed());
    EXPECT_FLOAT_EQ(driving().throttle, 0);
    EXPECT_TRUE(driving().boost);
}

// Builds its own engine because the fixture adds DrivingControls before any controls exist, the
// opposite of the order tested here.
TEST(OnScreenControls, ControlsBuiltBeforeTheSystemJoinItLater) {
    Engine engine;
    Input& input = engine.AddSystem<Input>();
    GameObject* canvas = CreateCanvas(engine, "Canvas");
    GameObject* built = CreateDrivingControls(engine, &canvas->transform(), 0);
    engine.AddSystem<DrivingControls>(engine);
    engine.Frame(1.0f / 60.0f);  // the controls find the system in their first Update
    const Vector2 gas = built->transform()
                            .Find("Gas")
                            ->gameObject()
                            .GetComponent<RectTransform>()
                            ->CanvasRect()
                            .center();
    input.QueuePointer({Type::Down, gas, 1});
    engine.Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(input.driving().throttle, 1);
}

// ---------------------------------------------------------------------------------------------
// Joystick

TEST_F(OnScreenDrivingTest, JoystickOffsetGivesSteerAndPedalsBeyondItsDeadZone) {
    Build(ControlScheme::Joystick);
    auto* stick = Control("Joystick")->GetComponent<Joystick>();
    const Vector2 centre = CentreOf("Joystick");
    // Half the width is the stick's radius, which turns the offsets in the table into canvas
    // units.
    const float r = 0.5f * RectOf("Joystick").width;
    struct Case {
        Vector2 offset;  // in radii
        float steer, throttle, brake;
    };
    // About 0.707, so the offset (d, d) has length 1 and lies exactly on the rim.
    const float d = std::sqrt(0.5f);
    // The dead zone applies to the length of the offset, not to each axis: (0.1, 0.05) is 0.112
    // long, below 0.15, and gives nothing. Beyond it the length is rescaled to run from 0 to 1, so
    // 0.8 becomes 0.65 / 0.85, about 0.76. A dead zone per axis would turn the diagonal's 0.707
    // into 0.655 and fail.
    const Case cases[] = {
        {{0, 0}, 0, 0, 0},         {{0.1f, 0.05f}, 0, 0, 0},     // within the dead zone
        {{1, 0}, 1, 0, 0},         {{-0.575f, 0}, -0.5f, 0, 0},  // (0.575 - 0.15) / 0.85
        {{0, 0.575f}, 0, 0.5f, 0}, {{0, -0.8f}, 0, 0, (0.8f - 0.15f) / 0.85f},
        {{0, -3}, 0, 0, 1},  // beyond the rim: held at it
        {{d, d}, d, d, 0},   // diagonal at the rim
    };
    Pointer(Type::Down, centre, 1);
    Frame();
    // The finger goes down once and is only moved from case to case, so each result must depend on
    // the current offset and not on the one before.
    for (const Case& c : cases) {
        Pointer(Type::Move, centre + c.offset * r, 1);
        Frame();
        EXPECT_NEAR(driving().steer, c.steer, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(driving().throttle, c.throttle, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(driving().brake, c.brake, 1e-4f) << c.offset.x << "," << c.offset.y;
    }
    // The thumb stays on the rim, the finger's way.
    const Vector2 thumb = stick->thumb->anchoredPosition();
    // The last case left the finger on the diagonal, so the thumb's offset from the middle is d
    // times the radius on both axes.
    EXPECT_NEAR(thumb.x, d * r, 1e-2f);
    EXPECT_NEAR(thumb.y, d * r, 1e-2f);
}

TEST_F(OnScreenDrivingTest, JoystickCentresWhenLetGo) {
    Build(ControlScheme::Joystick);
    auto* stick = Control("Joystick")->GetComponent<Joystick>();
    const Vector2 centre = CentreOf("Joystick");
    Pointer(Type::Down, centre + Vector2(100, 100), 1);
    Frame();
    ASSERT_GT(driving().throttle, 0);
    Pointer(Type::Up, centre + Vector2(100, 100), 1);
    Frame();
    EXPECT_TRUE(IsNeutral(driving()));
    // Compared exactly: within the one frame after release the stick is back at zero, with no
    // easing.
    EXPECT_EQ(stick->value(), Vector2(0, 0));
    EXPECT_EQ(stick->thumb->anchoredPosition(), Vector2(0, 0));
}

TEST_F(OnScreenDrivingTest, JoystickAndHandbrakeTogether) {
    Build(ControlScheme::Joystick);
    const Vector2 centre = CentreOf("Joystick");
    const float r = 0.5f * RectOf("Joystick").width;
    // Pressing at the left rim steers fully at once; no move from the centre is needed first.
    Pointer(Type::Down, centre + Vector2(-r, 0), 1);
    Pointer(Type::Down, CentreOf("Handbrake"), 2);
    Frame();
    EXPECT_FLOAT_EQ(driving().steer, -1);
    EXPECT_FLOAT_EQ(driving().handbrake, 1);
}

// ---------------------------------------------------------------------------------------------
// Steering wheel

class SteeringWheelTest : public OnScreenDrivingTest {
  protected:
    void SetUp() override {
        Build(ControlScheme::SteeringWheel);
        wheel = Control("SteeringWheel")->GetComponent<SteeringWheel>();
        centre = CentreOf("SteeringWheel");
        // Four tenths of the width keeps the points inside the half-width rim, yet far enough from
        // the centre for an angle to be read.
        radius = 0.4f * RectOf("SteeringWheel").width;
    }
    // A point on the wheel, clockwise degrees from the top.
    Vector2 At(float degrees) {
        // Sine for x and cosine for y make 0 the top and positive angles clockwise: 90 degrees
        // gives (radius, 0), the right side.
        const float a = glm::radians(degrees);
        return centre + radius * Vector2(std::sin(a), std::cos(a));
    }
    // Presses at the top and turns clockwise by degrees, in steps of at most 30.
    void Turn(float degrees) {
        Pointer(Type::Down, At(0), 1);
        Frame();
        // Rounded up, so 90 degrees takes 3 steps of 30 and 100 would take 4 of 25. Small steps
        // keep the change between two frames far below half a turn, where its direction would be
        // ambiguous. Zero degrees makes no step and leaves only the press.
        const int steps = static_cast<int>(std::ceil(std::abs(degrees) / 30));
        // Starts at 1 because the press already covered the top. The finger stays down afterwards,
        // so a caller that wants the wheel released queues the Up itself.
        for (int i = 1; i <= steps; ++i) {
            Pointer(Type::Move, At(degrees * i / steps), 1);
            Frame();
        }
    }

    SteeringWheel* wheel = nullptr;
    Vector2 centre;
    float radius = 0;
};

TEST_F(SteeringWheelTest, DraggingRoundTheCentreTurnsIt) {
    Turn(90);
    EXPECT_NEAR(wheel->angle(), 90, 1e-3f);
    // Full lock is 180 degrees, so 90 gives half steer, and turning back to 45 gives a quarter.
    EXPECT_NEAR(driving().steer, 0.5f, 1e-4f);
    Pointer(Type::Move, At(45), 1);
    Frame();
    EXPECT_NEAR(driving().steer, 0.25f, 1e-4f);
}

TEST_F(SteeringWheelTest, TurningLeftSteersLeftAndStopsAtFullLock) {
    // On its way the finger crosses the wheel's left side, where its angle wraps round.
    Turn(-150);
    EXPECT_NEAR(wheel->angle(), -150, 1e-3f);
    EXPECT_NEAR(driving().steer, -150.0f / 180, 1e-4f);
    Pointer(Type::Up, At(-150), 1);
    // Half a second for the wheel to come back to the centre, so the next turn starts from zero
    // and not from -150.
    for (int i = 0; i < 30; ++i) Frame();

    Turn(-270);
    // The finger goes round to -270, but the wheel stops at -180, which is full steer.
    EXPECT_NEAR(wheel->angle(), -180, 1e-3f);
    EXPECT_FLOAT_EQ(driving().steer, -1);
}

TEST_F(SteeringWheelTest, ItSpringsBackToTheCentreWhenLetGo) {
    Turn(120);
    Pointer(Type::Up, At(120), 1);
    Frame();
    // Read after a single frame: the wheel must be on its way back, neither still at 120 nor
    // already at rest.
    const float first = wheel->angle();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 120);
    for (int i = 0; i < 30; ++i) Frame();
    // Exact equality: the wheel has to arrive at zero and not just creep towards it, or it would
    // never count as being at rest.
    EXPECT_EQ(wheel->angle(), 0);
    EXPECT_FLOAT_EQ(driving().steer, 0);
    // Back at rest, it leaves the car to whoever else drives it.
    input.driving().steer = 0.7f;
    Frame();
    EXPECT_FLOAT_EQ(driving().steer, 0.7f);
}

TEST_F(SteeringWheelTest, APressNearTheCentreTurnsNothingUntilTheFingerMovesOut) {
    Pointer(Type::Down, centre, 1);
    Frame();
    Pointer(Type::Move, At(90), 1);  // the first angle it can read
    Frame();
    // The first angle that can be read becomes the reference and turns nothing. Taking it as a
    // turn from the top would make the wheel jump by 90 degrees.
    EXPECT_EQ(wheel->angle(), 0);
    Pointer(Type::Move, At(120), 1);
    Frame();
    // Only the movement since the reference counts: 120 - 90 = 30.
    EXPECT_NEAR(wheel->angle(), 30, 1e-3f);
}

TEST_F(SteeringWheelTest, TheMarkerShowsTheAngle) {
    RectTransform* marker = wheel->marker.get();
    ASSERT_NE(marker, nullptr);
    // Runs once before reading, so the marker has been placed for the resting angle: straight
    // above the centre, with x at 0 and y positive.
    Frame();
    EXPECT_NEAR(marker->anchoredPosition().x, 0, 1e-3f);
    EXPECT_GT(marker->anchoredPosition().y, 0);
    Turn(90);
    EXPECT_GT(marker->anchoredPosition().x, 0);  // round to the right
    EXPECT_NEAR(marker->anchoredPosition().y, 0, 1e-2f);
}

TEST_F(SteeringWheelTest, WheelAndPedalsTogether) {
    // Queued without a frame of its own, so it arrives with the wheel's press in the first frame
    // of Turn. It uses id 2 because Turn takes id 1.
    Pointer(Type::Down, CentreOf("Gas"), 2);
    Turn(-90);
    EXPECT_FLOAT_EQ(driving().throttle, 1);
    EXPECT_NEAR(driving().steer, -0.5f, 1e-4f);
}

}  // namespace
}  // namespace engine
