// What scripts check and print: expectations and their failure lines, until, print output,
// the log and the preference store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Text.h"

namespace automation_test {
namespace {

using engine::GameObject;
using ::testing::HasSubstr;

// Counts frames on a text: "frame N" after N updates.
struct FrameCounter : engine::Component {
    // Raised before it is written, so the first Update gives "frame 1" and whatever the text said
    // before is gone after one frame. The component must sit on an object that has a Text, because
    // Update writes straight to it.
    int count = 0;
    void Update() override {
        GetComponent<engine::Text>()->text = "frame " + std::to_string(++count);
    }
};

// Canvas
//   Menu (panel, fade group)
//     Title "Garage"
//     Play (button "PLAY")
//   Hidden [inactive]
//     Secret "shh"
// Car at 1, 2, 3
class ExpectTest : public ScriptTest {
  protected:
    // These initialisers run in declaration order, after ScriptTest has built the engine. A parent
    // has to stay above its children in this list, because each child is made with its parent's
    // transform.
    GameObject* canvas = engine::CreateCanvas(engine, "Canvas");
    GameObject* menu = engine::CreatePanel(engine, &canvas->transform(), "Menu", Full(), {});
    GameObject* title = engine::CreateText(engine, &menu->transform(), "Title",
                                           At({0, 400}, {800, 100}), "Garage", 48);
    GameObject* play =
        engine::CreateButton(engine, &menu->transform(), "Play", At({0, 0}, {300, 100}), "PLAY");
    GameObject* hidden = engine::CreatePanel(engine, &canvas->transform(), "Hidden", Full(), {});
    GameObject* secret = engine::CreateText(engine, &hidden->transform(), "Secret",
                                            At({0, 0}, {100, 100}), "shh", 20);
    GameObject* car = engine.CreateObject("Car");

    // Runs once the whole tree exists, so Secret is hidden through its parent and its own flag is
    // never touched. The alpha 0.5 is exact in a float, which lets a failure line print it as
    // plain "0.5".
    void SetUp() override {
        hidden->SetActive(false);
        car->transform().SetLocalPosition({1, 2, 3});
        menu->GetComponent<engine::FadeGroup>()->alpha = 0.5f;
    }
};

// One expectation against the scene above: does it hold, and what does its failure say.
struct ExpectCase {
    // Holds no line end; the test adds it. The failure line repeats this text, so it must already
    // look as it is printed there, with no leading spaces and no comment.
    const char* line;
    bool holds;
    const char* actual;  // the failure's last part; unused when it holds
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// ExpectCase. Without it a failing case would be shown as raw bytes instead of its script line.
void PrintTo(const ExpectCase& c, std::ostream* os) {
    *os << c.line;
}

// ExpectTest supplies the scene and WithParamInterface the row. GoogleTest builds a new fixture
// for each row, so no case sees what another one left in its engine.
class ExpectCaseTest : public ExpectTest, public ::testing::WithParamInterface<ExpectCase> {};

TEST_P(ExpectCaseTest, HoldsOrSaysWhatWasThere) {
    const ExpectCase& c = GetParam();
    RunResult result = Run(std::string(c.line) + "\n");
    if (c.holds) {
        EXPECT_EQ(result.output, "OK 1 commands\n");
        EXPECT_EQ(result.code, 0);
    } else {
        // The whole output is compared, not a part of it. "expect active Title no" must give "FAIL
        // 1: expect active Title no: yes", where 1 is the script line and "yes" is the state that
        // was found.
        EXPECT_EQ(result.output, "FAIL 1: " + std::string(c.line) + ": " + c.actual + "\n");
        EXPECT_EQ(result.code, 1);
    }
}

// No scene is loaded, so the first row's failure ends in an empty name. Inactive objects are not
// found by "expect text", while "expect active" counts both an inactive and a missing object as
// "no". Numbers have a tolerance: alpha 0.5 matches 0.50009 but not 0.5002, and a position may be
// 0.0009 off in x and z but not 0.002 in z.
INSTANTIATE_TEST_SUITE_P(
    Ui, ExpectCaseTest,
    ::testing::Values(
        ExpectCase{"expect scene Garage", false, ""},
        ExpectCase{"expect text Title Garage", true, ""},
        ExpectCase{"expect text Title \"Garage \"", false, "\"Garage\""},
        ExpectCase{"expect text Menu/Title \"Garage\"", true, ""},
        ExpectCase{"expect text Play PLAY", true, ""},        // a button's label is its Text
        ExpectCase{"expect text Menu \"Garage\"", true, ""},  // the first Text below
        ExpectCase{"expect text Car \"x\"", false, "no text at Car"},
        ExpectCase{"expect text Secret shh", false, "no object Secret"},
        ExpectCase{"expect text Menu/Nowhere x", false, "no object Menu/Nowhere"},
        ExpectCase{"expect text~ Title \"Gar.*\"", true, ""},
        ExpectCase{"expect text~ Title \"Gar\"", false, "\"Garage\""},  // a whole match
        ExpectCase{"expect text~ Title \"[a-z]+\"", false, "\"Garage\""},
        ExpectCase{"expect active Title yes", true, ""},
        ExpectCase{"expect active Title no", false, "yes"},
        ExpectCase{"expect active Hidden no", true, ""},
        ExpectCase{"expect active Secret no", true, ""},
        ExpectCase{"expect active Nowhere no", true, ""},
        ExpectCase{"expect active Nowhere yes", false, "no"},
        ExpectCase{"expect interactable Play yes", true, ""},
        ExpectCase{"expect interactable Play no", false, "yes"},
        ExpectCase{"expect interactable Title yes", false, "no control at Title"},
        ExpectCase{"expect interactable Nowhere no", false, "no object Nowhere"},
        ExpectCase{"expect alpha Menu 0.5", true, ""},
        ExpectCase{"expect alpha Menu 0.50009", true, ""},
        ExpectCase{"expect alpha Menu 0.5002", false, "0.5"},
        ExpectCase{"expect alpha Canvas 0.5", true, ""},  // the first group below
        ExpectCase{"expect alpha Car 1", false, "no fade group at Car"},
        ExpectCase{"expect pos Car 1 2 3", true, ""},
        ExpectCase{"expect pos Car 1.0009 2 2.9991", true, ""},
        ExpectCase{"expect pos Car 1 2 3.002", false, "1 2 3"},
        ExpectCase{"expect pos Nowhere 0 0 0", false, "no object Nowhere"}));

// Two separate reasons give "no" here: the button's own flag, and another panel lying over it.
TEST_F(ExpectTest, InteractableFollowsWhatAClickWouldFind) {
    play->GetComponent<engine::Button>()->interactable = false;
    EXPECT_EQ(Run("expect interactable Play no\n").code, 0);
    // Switched back on so that the next "no" can come from the covering panel alone.
    play->GetComponent<engine::Button>()->interactable = true;
    // Stretched over the canvas and created after Menu, so it lies on top of Play. Hidden is just
    // as large but inactive, which is why it does not cover the button before this.
    engine::CreatePanel(engine, &canvas->transform(), "Dialog", Full(), {});
    EXPECT_EQ(Run("expect interactable Play no\n").code, 0);
}

// Quotes and backslashes come out escaped in the failure. The second run feeds that same quoted
// form back as the expected value, so a maintainer can copy a printed value straight into a
// script.
TEST_F(ExpectTest, TextFailureQuotesTheTextAsAScriptWouldWriteIt) {
    title->GetComponent<engine::Text>()->text = "say \"hi\" \\o/";
    EXPECT_EQ(Run("expect text Title x\n").output,
              "FAIL 1: expect text Title x: \"say \\\"hi\\\" \\\\o/\"\n");
    EXPECT_EQ(Run("expect text Title \"say \\\"hi\\\" \\\\o/\"\n").code, 0);
}

TEST_F(ExpectTest, TheFailureLineShowsTheCommandAsWrittenWithoutItsComment) {
    // The number in the failure is the line in the script, not the count of commands: the blank
    // second line counts, so the second command is reported as 3. Spaces inside the command are
    // kept, those around it are dropped.
    RunResult result = Run("frames 1\n\n  expect   text Title \"Shop\"   # after boot\n");
    EXPECT_EQ(result.output, "FAIL 3: expect   text Title \"Shop\": \"Garage\"\n");
}

TEST_F(ExpectTest, UntilChecksBeforeEachFrameAndOnceMoreAtTheEnd) {
    // Added before any frame has run, so the counter and the engine's frame count stay equal
    // throughout the test. The runs below share one engine, and each goes on from the frame where
    // the last one stopped.
    title->AddComponent<FrameCounter>();
    // Holding already: no frame runs.
    EXPECT_EQ(Run("until 1 text Title Garage\n").output, "OK 1 commands\n");
    // The counter has not updated yet, so the title still says "Garage" at the first check.
    EXPECT_EQ(frames(), 0);
    // Holds after the 30th frame of 30: the check at the end counts.
    EXPECT_EQ(Run("until 0.5 text Title \"frame 30\"\n").output, "OK 1 commands\n");
    // Half a second at 1/60 s a frame is 30 frames, so the text first matches when no frame is
    // left to run.
    EXPECT_EQ(frames(), 30);
    // Stops as soon as it holds.
    EXPECT_EQ(Run("until 10 text~ Title \"frame 3[5-9]\"\n").code, 0);
    // From frame 30 it takes five more to reach "frame 35", the first match of the pattern,
    // although 10 seconds would allow 600.
    EXPECT_EQ(frames(), 35);
    // Fails after the frames for its seconds, with what was there last.
    RunResult result = Run("until 0.1 text Title never\n");
    // 0.1 s is 6 frames, and 35 + 6 = 41. The quoted value is the one read at the last check,
    // after the final frame.
    EXPECT_EQ(result.output, "FAIL 1: until 0.1 text Title never: \"frame 41\"\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(frames(), 41);
}

TEST_F(ExpectTest, UntilRunsFrameTimeWhileGameTimeIsPaused) {
    // With the scale at 0 game time stands still, yet updates go on. If "until" measured its
    // second in game time it would never run out; counted in frames, it ends after 60, just when
    // the counter says "frame 60".
    engine.time().timeScale = 0;
    title->AddComponent<FrameCounter>();
    EXPECT_EQ(Run("until 1 text Title \"frame 60\"\n").code, 0);
}

TEST_F(ExpectTest, UntilWaitsForAnObjectToAppear) {
    struct ShowAfter : engine::Component {
        GameObject* target = nullptr;
        int frames = 0;
        void Update() override {
            // Equality makes this fire once, in the tenth update.
            if (++frames == 10) target->SetActive(true);
        }
    };
    // Placed on the active canvas and not inside the hidden branch it has to switch on. Secret
    // then becomes active through its parent, and "expect text" can find it.
    canvas->AddComponent<ShowAfter>()->target = hidden;
    EXPECT_EQ(
        Run("expect active Secret no\nuntil 1 active Secret yes\nexpect text Secret shh\n").output,
        "OK 3 commands\n");
    // The wait ends at the check right after the tenth frame, well before the 60 it was allowed.
    EXPECT_EQ(frames(), 10);
}

// Something missing does not fail a print: a note in brackets stands in for the value and the run
// still ends in "OK 9 commands". Text is printed bare here, without the quotes used in failure
// lines.
TEST_F(ExpectTest, PrintWritesPathEqualsValueLines) {
    prefs.SetInt("money", 1500);
    prefs.SetFloat("volume", 0.25f);
    prefs.SetString("playerName", "Ann Lee");
    RunResult result =
        Run("print scene\n"
            "print text Title\n"
            "print text Play\n"
            "print text Car\n"
            "print text Nowhere\n"
            "print pref money\n"
            "print pref volume\n"
            "print pref playerName\n"
            "print pref missing\n");
    EXPECT_EQ(result.output,
              "scene = \n"
              "Title = Garage\n"
              "Play = PLAY\n"
              "Car = (no text)\n"
              "Nowhere = (no object)\n"
              "money = 1500\n"
              "volume = 0.25\n"
              "playerName = Ann Lee\n"
              "missing = (no pref)\n"
              "OK 9 commands\n");
}

// A tree started at a path puts that object at the left margin, whatever its depth in the scene.
// Inactive branches are listed too, and the mark goes on the object that was switched off: Secret
// has none, since it is inactive through Hidden alone.
TEST_F(ExpectTest, PrintTreeShowsNamesInactiveMarksAndComponentTypes) {
    RunResult result = Run("print tree Canvas\nprint tree Menu/Play\nprint tree Nowhere\n");
    EXPECT_EQ(result.output,
              "Canvas (RectTransform, Canvas)\n"
              "  Menu (RectTransform, Image, FadeGroup)\n"
              "    Title (RectTransform, Text)\n"
              "    Play (RectTransform, Image, Button)\n"
              "      Text (RectTransform, Text)\n"
              "  Hidden [inactive] (RectTransform, Image, FadeGroup)\n"
              "    Secret (RectTransform, Text)\n"
              "Play (RectTransform, Image, Button)\n"
              "  Text (RectTransform, Text)\n"
              "Nowhere = (no object)\n"
              "OK 3 commands\n");
}

TEST_F(ExpectTest, PrintTreeWithoutAPathShowsTheSceneAndTheKeptObjects) {
    GameObject* music = engine.CreateObject("Music");
    engine.DontDestroyOnLoad(music);
    RunResult result = Run("print tree\n");
    EXPECT_THAT(result.output, HasSubstr("Canvas (RectTransform, Canvas)\n  Menu"));
    // The kept objects come last, indented under a heading of their own. Matching from Car up to
    // the OK line shows that nothing is printed between or after them.
    EXPECT_THAT(result.output, HasSubstr("\nCar\nDontDestroyOnLoad\n  Music\nOK 1 commands\n"));
}

TEST_F(ExpectTest, ExpectLogLooksOnlySinceThePreviousExpectLog) {
    engine::Log::Info("Catalogue loaded");
    play->GetComponent<engine::Button>()->onClick.AddListener(
        [] { engine::Log::Warning("Play pressed"); });
    RunResult result =
        Run("expect log \"Catalogue loaded\"\n"  // logged before the run started
            "click Play\n"
            "expect log \"Play pressed\"\n"
            "click Play\n"
            "expect log \"warning: Play pressed\"\n"  // as stderr shows it
            "expect log \"Catalogue loaded\"\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.output, "FAIL 6: expect log \"Catalogue loaded\": nothing logged\n");
}

// Two failures are told apart: with no new line at all the message is "nothing logged", while here
// there is one that does not match, so it is quoted together with its level.
TEST_F(ExpectTest, ExpectLogFailureShowsTheLastLine) {
    engine::Log::Error("Scene 'Shop' is not registered");
    EXPECT_EQ(Run("expect log \"Shop opened\"\n").output,
              "FAIL 1: expect log \"Shop opened\": not logged; last line \"error: Scene 'Shop' "
              "is not registered\"\n");
}

// "until log" moves the starting point just as "expect log" does. It stops at the check after
// frame 20 and uses up the line, so the same expectation right after it finds nothing.
TEST_F(ExpectTest, UntilLogWaitsForTheLineAndThenMovesOn) {
    struct LogAt : engine::Component {
        int frames = 0;
        void Update() override {
            if (++frames == 20) engine::Log::Info("Race started");
        }
    };
    car->AddComponent<LogAt>();
    RunResult result = Run("until 1 log \"Race started\"\nexpect log \"Race started\"\n");
    EXPECT_EQ(result.output, "FAIL 2: expect log \"Race started\": nothing logged\n");
    EXPECT_EQ(frames(), 20);
}

// Info lines carry no level prefix, while warnings do. Each logged line gets a "log = " of its
// own.
TEST_F(ExpectTest, PrintLogShowsEveryLineWithItsLevel) {
    engine::Log::Info("one");
    engine::Log::Warning("two");
    EXPECT_EQ(Run("print log\n").output, "log = one\nlog = warning: two\nOK 1 commands\n");
}

// Preferences as stored: int 1500, float 0.25, text "Bob".
struct PrefCase {
    const char* expectation;
    bool holds;
    const char* actual;
};

void PrintTo(const PrefCase& c, std::ostream* os) {
    *os << c.expectation;
}

// Built on ScriptTest and not ExpectTest, since these cases need the store but no scene.
class PrefCaseTest : public ScriptTest, public ::testing::WithParamInterface<PrefCase> {
  protected:
    void SetUp() override {
        prefs.SetInt("money", 1500);
        prefs.SetFloat("volume", 0.25f);
        prefs.SetString("name", "Bob");
    }
};

TEST_P(PrefCaseTest, ComparesAsTheStoredType) {
    const PrefCase& c = GetParam();
    RunResult result = Run(std::string(c.expectation) + "\n");
    if (c.holds) {
        EXPECT_EQ(result.output, "OK 1 commands\n");
    } else {
        EXPECT_EQ(result.output, "FAIL 1: " + std::string(c.expectation) + ": " + c.actual + "\n");
        EXPECT_EQ(result.code, 1);
    }
}

// With no operator the comparison is "=". Floats count as equal within 1e-4, and the ordering
// operators follow that: 0.25 is not < 0.25005, yet it is <= 0.24995. A value that cannot be read
// as the stored type fails with a note saying so. A missing key fails even "!=", so absence has to
// be tested with "nopref".
INSTANTIATE_TEST_SUITE_P(
    Ops, PrefCaseTest,
    ::testing::Values(
        PrefCase{"expect pref money 1500", true, ""},
        PrefCase{"expect pref money = 1500", true, ""},
        PrefCase{"expect pref money = 1501", false, "1500"},
        PrefCase{"expect pref money != 1500", false, "1500"},
        PrefCase{"expect pref money != 0", true, ""},
        PrefCase{"expect pref money < 1500", false, "1500"},
        PrefCase{"expect pref money <= 1500", true, ""},
        PrefCase{"expect pref money > 1499", true, ""},
        PrefCase{"expect pref money >= 1501", false, "1500"},
        PrefCase{"expect pref money 1500.0", false, "1500 (an int; \"1500.0\" is not one)"},
        PrefCase{"expect pref volume 0.25", true, ""},
        PrefCase{"expect pref volume 0.25009", true, ""},
        PrefCase{"expect pref volume = 0.2502", false, "0.25"},
        PrefCase{"expect pref volume != 0.25005", false, "0.25"},
        PrefCase{"expect pref volume < 0.25005", false, "0.25"},  // equal within 1e-4
        PrefCase{"expect pref volume <= 0.24995", true, ""},
        PrefCase{"expect pref volume > 0.2", true, ""},
        PrefCase{"expect pref volume >= 0.3", false, "0.25"},
        PrefCase{"expect pref volume 1", false, "0.25"},
        PrefCase{"expect pref volume loud", false, "0.25 (a float; \"loud\" is not one)"},
        PrefCase{"expect pref name Bob", true, ""},
        PrefCase{"expect pref name \"Bob \"", false, "\"Bob\""},
        PrefCase{"expect pref name != Ann", true, ""}, PrefCase{"expect pref name > Ann", true, ""},
        PrefCase{"expect pref name < Ann", false, "\"Bob\""},
        PrefCase{"expect pref name >= Bob", true, ""},
        PrefCase{"expect pref Money 1500", false, "no pref Money"},  // keys are case-sensitive
        PrefCase{"expect pref missing != 0", false, "no pref missing"},
        PrefCase{"expect nopref missing", true, ""},
        PrefCase{"expect nopref money", false, "int 1500"},
        PrefCase{"expect nopref name", false, "text \"Bob\""}));

TEST_F(ScriptTest, SetPrefWritesTheStoreAsAnotherProgramWould) {
    RunResult result =
        Run("set pref money int 250\n"
            "set pref volume float 0.75\n"
            "set pref name text \"Ann Lee\"\n"
            "set pref money text rich\n"  // a key takes whatever type is written last
            "expect pref name \"Ann Lee\"\n"
            "expect pref volume 0.75\n"
            "expect pref money rich\n");
    EXPECT_EQ(result.output, "OK 7 commands\n");
    // A second store on the same file, opened while the first is still in use, so the values must
    // have reached the file and not just the memory of the first store.
    engine::PreferenceStore other(prefs.file());
    EXPECT_EQ(other.TypeOf("money"), engine::PrefType::Text);
    EXPECT_EQ(other.GetString("money"), "rich");
    EXPECT_FLOAT_EQ(other.GetFloat("volume"), 0.75f);
    EXPECT_EQ(other.GetString("name"), "Ann Lee");
    // Neither setting nor expecting a preference runs a frame.
    EXPECT_EQ(frames(), 0);
}

// A key that does not exist yet counts as "does not hold so far" and does not end the wait. The
// third update writes 100, and the check after that frame sees it.
TEST_F(ScriptTest, UntilPrefSeesAValueTheGameWritesLater) {
    struct Saver : engine::Component {
        engine::PreferenceStore* prefs = nullptr;
        int frames = 0;
        void Update() override {
            if (++frames == 3) prefs->SetInt("money", 100);
        }
    };
    engine.CreateObject("Saver")->AddComponent<Saver>()->prefs = &prefs;
    EXPECT_EQ(Run("expect nopref money\nuntil 1 pref money >= 100\n").output, "OK 2 commands\n");
    EXPECT_EQ(frames(), 3);
}

}  // namespace
}  // namespace automation_test
