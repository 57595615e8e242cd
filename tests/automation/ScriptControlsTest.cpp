// Driving the game through the harness: frames, scenes, clicks and other controls, driving
// input, screenshots and quitting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

namespace automation_test {
namespace {

using engine::GameObject;
using ::testing::HasSubstr;

// A canvas with a "Menu" panel: Play (centre), Quit, a toggle, a slider and a name field.
class ControlsTest : public ScriptTest {
  protected:
    // The controls are built as members, in this order, because each needs its parent to exist;
    // SetUp then attaches the listeners. Their positions are offsets from the centre of the
    // canvas, with y upwards.
    GameObject* canvas = engine::CreateCanvas(engine, "Canvas");
    GameObject* menu = engine::CreatePanel(engine, &canvas->transform(), "Menu", Full(), {});
    GameObject* play =
        engine::CreateButton(engine, &menu->transform(), "Play", At({0, 300}, {300, 100}), "PLAY");
    GameObject* quit =
        engine::CreateButton(engine, &menu->transform(), "Quit", At({0, -400}, {300, 100}), "QUIT");
    GameObject* music =
        engine::CreateToggle(engine, &menu->transform(), "Music", At({0, 150}, {60, 60}), false);
    GameObject* volume =
        engine::CreateSlider(engine, &menu->transform(), "Volume", At({0, 0}, {400, 40}), 0, 10, 5);
    GameObject* name = engine::CreateInputField(engine, &menu->transform(), "Name",
                                                At({0, -150}, {400, 60}), "Your name");
    engine::Button* playButton = play->GetComponent<engine::Button>();
    int clicks = 0;
    std::vector<std::string> typed;
    std::vector<float> slid;
    std::vector<bool> toggled;

    void SetUp() override {
        playButton->onClick.AddListener([this] { ++clicks; });
        // This button really quits the engine, so a script that clicks it ends its own run.
        quit->GetComponent<engine::Button>()->onClick.AddListener([this] { engine.Quit(); });
        name->GetComponent<engine::InputField>()->onValueChanged.AddListener(
            [this](std::string text) { typed.push_back(text); });
        volume->GetComponent<engine::Slider>()->onValueChanged.AddListener(
            [this](float value) { slid.push_back(value); });
        music->GetComponent<engine::Toggle>()->onValueChanged.AddListener(
            [this](bool on) { toggled.push_back(on); });
    }

    // A panel later in the menu's children, so drawn and hit above everything before it.
    GameObject* Cover(const char* coverName) {
        // The panel fills the menu and has no control of its own, so it blocks what lies below
        // without offering anything to press.
        return engine::CreatePanel(engine, &menu->transform(), coverName, Full(), {});
    }
};

// The script has no frames command, so the one frame counted is the one that the click itself
// runs.
TEST_F(ControlsTest, ClickPressesTheButtonThroughThePointerInOneFrame) {
    RunResult result = Run("click Play\n");
    EXPECT_EQ(result.output, "OK 1 commands\n");
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(frames(), 1);
}

TEST_F(ControlsTest, ClickFindsTheButtonByPathAndBelowTheNamedObject) {
    // Commands look on the object and below it, never above: the label has no control.
    EXPECT_EQ(Run("click Canvas/Menu/Play\n").code, 0);
    EXPECT_EQ(clicks, 1);
    // The label exists, so the message is about a missing control and not a missing object.
    RunResult result = Run("click Play/Text\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.output, "FAIL 1: click Play/Text: no control at Play/Text\n");
}

TEST_F(ControlsTest, ClickFailsWithTheTopmostElementTakingInputThere) {
    GameObject* dialog = Cover("Dialog");
    // Ok has the same centre as Play and is twice its size, so it covers Play completely and is
    // the name that the failure reports.
    engine::CreateButton(engine, &dialog->transform(), "Ok", At({0, 300}, {600, 200}), "OK");
    RunResult result = Run("frames 1\nclick Play\nframes 1\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.output, "FAIL 2: click Play: Ok\n");
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(frames(), 1);  // the failed click runs no frame, nor anything after it
}

TEST_F(ControlsTest, ClickFailsWithNothingWhenAPanelWithoutControlsCoversTheButton) {
    Cover("Blocker");
    RunResult result = Run("click Play\n");
    EXPECT_EQ(result.output, "FAIL 1: click Play: nothing\n");
    EXPECT_EQ(clicks, 0);
}

// Each case switches off one thing that a press depends on: the button's own flag, the component,
// or the fade group of the menu around it. All three give the same message.
TEST_F(ControlsTest, ClickFailsWhenTheButtonDoesNotTakeInput) {
    struct Case {
        const char* what;
        std::function<void()> disable;
    };
    const std::vector<Case> cases = {
        {"not interactable", [&] { playButton->interactable = false; }},
        {"disabled", [&] { playButton->SetEnabled(false); }},
        {"fade group forbids",
         [&] { menu->GetComponent<engine::FadeGroup>()->interactable = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.disable();
        RunResult result = Run("click Play\n");
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.output, "FAIL 1: click Play: nothing\n");
        EXPECT_EQ(clicks, 0);
        // All three switches are put back after every case, so that the next one fails for its own
        // reason alone. The click after the loop proves that the button works again.
        playButton->interactable = true;
        playButton->SetEnabled(true);
        menu->GetComponent<engine::FadeGroup>()->interactable = true;
    }
    EXPECT_EQ(Run("click Play\n").code, 0);
    EXPECT_EQ(clicks, 1);
}

// A hidden object is reported just like one that does not exist, because the path search passes
// over inactive objects.
TEST_F(ControlsTest, ClickOnAMissingOrHiddenObjectSaysSo) {
    play->SetActive(false);
    EXPECT_EQ(Run("click Play\n").output, "FAIL 1: click Play: no object Play\n");
    EXPECT_EQ(Run("click Menu/Nowhere\n").output,
              "FAIL 1: click Menu/Nowhere: no object Menu/Nowhere\n");
}

// The canvas centre is (960, 540), so Play is at (960, 840), counted from the bottom left. The tap
// at (10, 10) meets no button and still succeeds: unlike a click, a tap does not ask for a
// control. Each tap runs one frame.
TEST_F(ControlsTest, TapPressesWhateverIsAtACanvasPoint) {
    // Play is 300 units above the centre of the 1920×1080 canvas.
    EXPECT_EQ(Run("tap 960 840\ntap 10 10\n").code, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(frames(), 2);
}

// The values differ from the starting ones (an empty field, 5 and off), so each control has a
// change to announce. The quotes keep the two words of the name together as one argument. Three
// commands give three frames.
TEST_F(ControlsTest, TypeSlideAndToggleSetTheControlWithItsNotificationAndRunAFrame) {
    RunResult result = Run("type Name \"Ann Lee\"\nslide Volume 7\ntoggle Music on\n");
    EXPECT_EQ(result.output, "OK 3 commands\n");
    EXPECT_EQ(name->GetComponent<engine::InputField>()->text(), "Ann Lee");
    EXPECT_THAT(typed, ::testing::ElementsAre("Ann Lee"));
    EXPECT_THAT(slid, ::testing::ElementsAre(7.0f));
    EXPECT_THAT(toggled, ::testing::ElementsAre(true));
    EXPECT_EQ(frames(), 3);
}

TEST_F(ControlsTest, TypeSlideAndToggleFailWhenTheControlDoesNotTakeInput) {
    name->GetComponent<engine::InputField>()->interactable = false;
    volume->GetComponent<engine::Slider>()->interactable = false;
    // The toggle is left interactable, so the cover is what stops it; the field and the slider are
    // switched off as well.
    Cover("Blocker");
    for (const char* line : {"type Name Bob", "slide Volume 2", "toggle Music on"}) {
        RunResult result = Run(std::string(line) + "\n");
        EXPECT_EQ(result.code, 1) << line;
        EXPECT_EQ(result.output, "FAIL 1: " + std::string(line) + ": nothing\n");
    }
    EXPECT_TRUE(typed.empty());
    EXPECT_TRUE(slid.empty());
    EXPECT_TRUE(toggled.empty());
    // A refused command runs no frame, and the empty lists above show that no listener was called
    // either.
    EXPECT_EQ(frames(), 0);
}

// Each object here does have a control, but of another kind, so the message names the kind that
// the command wanted.
TEST_F(ControlsTest, TheWrongKindOfControlIsNamed) {
    EXPECT_EQ(Run("slide Play 3\n").output, "FAIL 1: slide Play 3: no slider at Play\n");
    EXPECT_EQ(Run("toggle Volume on\n").output, "FAIL 1: toggle Volume on: no toggle at Volume\n");
    EXPECT_EQ(Run("type Music x\n").output, "FAIL 1: type Music x: no input field at Music\n");
}

TEST_F(ControlsTest, FramesAndWaitRunFrameTimeEvenWhenGameTimeIsPaused) {
    engine.time().timeScale = 0;
    EXPECT_EQ(Run("frames 3\nwait 0.5\nwait 0.01\nwait 0\nframes 0\n").code, 0);
    // Half a second is 30 frames, so a frame lasts a sixtieth of a second. A wait of 0.01 is
    // shorter than that and still runs one whole frame, while the two zero commands run none.
    EXPECT_EQ(frames(), 3 + 30 + 1);
}

// The quit itself counts as a command carried out, hence 2. The expectation after it would fail,
// so the zero exit code shows that it was never reached.
TEST_F(ControlsTest, QuitEndsTheRunAtOnce) {
    RunResult result = Run("frames 2\nquit\nframes 100\nexpect scene Nowhere\n");
    EXPECT_EQ(result.output, "OK 2 commands\n");
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(frames(), 2);
}

// A quit from the game's own code is a success like the quit command: the click is counted, and
// the failing expectation after it is not run.
TEST_F(ControlsTest, AGameThatQuitsEndsTheRunAfterThatCommand) {
    RunResult result = Run("click Quit\nexpect scene Nowhere\n");
    EXPECT_EQ(result.output, "OK 1 commands\n");
    EXPECT_EQ(result.code, 0);
}

TEST_F(ControlsTest, FramesStopWhenTheGameQuitsPartWay) {
    // Counts its own updates and quits in the fifth. This counter is separate from the fixture's
    // frames(), which the test compares with it.
    struct QuitAfter : engine::Component {
        int frames = 0;
        void Update() override {
            if (++frames == 5) engine().Quit();
        }
    };
    canvas->AddComponent<QuitAfter>();
    RunResult result = Run("frames 100\nframes 1\n");
    // The interrupted command still counts as done, and the second one is not started.
    EXPECT_EQ(result.output, "OK 1 commands\n");
    EXPECT_EQ(frames(), 5);
}

// The load itself runs the frame that brings the scene in, so the expectations after it need no
// frames command in between.
TEST_F(ControlsTest, LoadRunsFramesUntilTheSceneIsActive) {
    engine.scenes().Register("Garage",
                             [](engine::SceneBuild& build) { build.engine().CreateObject("Hub"); });
    RunResult result = Run("load Garage\nexpect scene Garage\nexpect active Hub yes\n");
    EXPECT_EQ(result.output, "OK 3 commands\n");
    EXPECT_EQ(frames(), 1);
}

// An unregistered name is turned down before any waiting, so the run does not spend the load
// timeout on it.
TEST_F(ControlsTest, LoadOfAnUnknownSceneFailsAtOnce) {
    RunResult result = Run("load Nowhere\n");
    EXPECT_EQ(result.output, "FAIL 1: load Nowhere: no scene Nowhere\n");
    EXPECT_EQ(frames(), 0);
}

TEST_F(ControlsTest, LoadFailsAfterTenSecondsOfFramesWhenTheSceneNeverComes) {
    engine.scenes().Register("Boot", [](engine::SceneBuild&) {});
    engine.scenes().Register("Race", [](engine::SceneBuild&) {});
    engine.scenes().Register("Garage", [](engine::SceneBuild&) {});
    engine.scenes().LoadScene("Boot");
    // This frame makes Boot the active scene, which the failure message names, and it accounts for
    // the 1 added to the timeout below.
    engine.Frame(ScriptRunner::kFrameSeconds);
    // A background load held before activation keeps every later load waiting behind it.
    engine.scenes().LoadSceneAsync("Race")->SetAllowSceneActivation(false);
    RunResult result = Run("load Garage\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.output, "FAIL 1: load Garage: still in scene Boot\n");
    EXPECT_EQ(frames(), 1 + ScriptRunner::kLoadTimeoutFrames);
}

// The four values are throttle, steer, brake and handbrake, in that order.
TEST_F(ControlsTest, DriveAutopilotAndKeysSetThePlayersInput) {
    EXPECT_EQ(Run("drive 1 -0.5 0.25 1\n").code, 0);
    // A reference, so the checks after the later runs read the current state and not a copy from
    // the first one.
    engine::DrivingInput& driving = input.driving();
    EXPECT_FLOAT_EQ(driving.throttle, 1);
    EXPECT_FLOAT_EQ(driving.steer, -0.5f);
    EXPECT_FLOAT_EQ(driving.brake, 0.25f);
    EXPECT_FLOAT_EQ(driving.handbrake, 1);
    // Left-out brakes are released; the inputs stay until changed.
    EXPECT_EQ(Run("drive 0.5 0\nautopilot on\nkey escape down\nframes 2\n").code, 0);
    EXPECT_FLOAT_EQ(driving.throttle, 0.5f);
    EXPECT_FLOAT_EQ(driving.brake, 0);
    EXPECT_FLOAT_EQ(driving.handbrake, 0);
    EXPECT_TRUE(driving.autopilot);
    EXPECT_TRUE(input.GetKey("escape"));
    EXPECT_EQ(Run("key escape up\nautopilot off\nframes 1\n").code, 0);
    EXPECT_FALSE(input.GetKey("escape"));
    EXPECT_FALSE(driving.autopilot);
}

// A skipped picture is noted in the output but counts as a command carried out, so the same script
// passes in a build that cannot draw.
TEST_F(ControlsTest, ScreenshotIsSkippedWithoutARenderer) {
    RunResult result = Run("screenshot shots/menu.png\nframes 1\n");
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.output,
              "screenshot shots/menu.png skipped: no renderer in this build\nOK 2 commands\n");
}

TEST_F(ControlsTest, ScreenshotGoesThroughTheHookAndItsFailureFails) {
    std::vector<std::string> files;
    // Fails for one file name alone, so a single script shows both outcomes; the text put into
    // error becomes the end of the FAIL line.
    hooks.screenshot = [&](const std::string& file, std::string& error) {
        files.push_back(file);
        if (file == "bad.png") {
            error = "cannot write bad.png";
            return false;
        }
        return true;
    };
    // The fixture's runner is replaced by one made with the screenshot hook set.
    runner = std::make_unique<ScriptRunner>(engine, prefs, hooks);
    RunResult result = Run("screenshot \"my shot.png\"\nscreenshot bad.png\nframes 1\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.output, "FAIL 2: screenshot bad.png: cannot write bad.png\n");
    EXPECT_THAT(files, ::testing::ElementsAre("my shot.png", "bad.png"));
}

// One frame for the click and two for the frames command: the count is the same as with a hook.
TEST_F(ControlsTest, WithoutAFrameHookTheRunnerStepsTheEngineItself) {
    runner = std::make_unique<ScriptRunner>(engine, prefs, ScriptHooks{});
    EXPECT_EQ(Run("click Play\nframes 2\n").code, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(frames(), 3);
}

}  // namespace
}  // namespace automation_test
