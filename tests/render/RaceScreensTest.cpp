// The race screen drawn through the offscreen driver: the countdown over the intro flight, the
// race with each steering scheme, the pause menu and the result panel. Set
// RUSTWING_SCREENSHOT_DIR to keep the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/TextCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/foundation/MoveMenu.h"
#include "game/race/RaceScreenDisplays.h"
#include "game/race/raceControllerScript.h"
#include "tests/render/GameScreenFixture.h"

namespace {

using namespace engine;
using gamescreens::IsAccent;
using gamescreens::IsBright;

constexpr float kMinTouchSize = 120.0f;

// The dialog boxes' near-opaque dark blue-grey (#12161C).
bool IsDialogBox(Color c) {
    return std::abs(c.r - 0.071f) < 0.03f && std::abs(c.g - 0.086f) < 0.03f &&
           std::abs(c.b - 0.110f) < 0.03f;
}
bool IsHitPointsGreen(Color c) {
    return c.g > 0.7f && c.r < 0.4f && c.b < 0.55f;
}
bool IsDark(Color c) {
    return c.r < 0.15f && c.g < 0.15f && c.b < 0.15f;
}
bool IsGold(Color c) {
    return c.r > 0.75f && c.g > 0.6f && c.g < 0.85f && c.b < 0.25f;
}
// The captions' grey (#9F9F9F), antialiased edges aside.
bool IsGrey(Color c) {
    return c.r > 0.5f && c.r < 0.75f && std::abs(c.r - c.g) < 0.05f && std::abs(c.g - c.b) < 0.05f;
}
// The player's dot on the map (#2FD8FF).
bool IsPlayerDot(Color c) {
    return c.r < 0.4f && c.g > 0.7f && c.b > 0.85f;
}
// The player's row on the result table: the accent, faint over the dark box.
bool IsPlayerRow(Color c) {
    return c.r > 0.25f && c.r < 0.5f && c.r > c.g + 0.08f && c.g > c.b + 0.05f;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}
bool Inside(const Rect& inner, const Rect& outer) {
    const float slack = 0.01f;
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}
std::string Describe(const Rect& r) {
    auto whole = [](float v) { return std::to_string(static_cast<int>(v)); };
    return "(" + whole(r.x) + ", " + whole(r.y) + ", " + whole(r.width) + " x " + whole(r.height) +
           ")";
}

Rect RectOfObject(const GameObject& object) {
    const auto* rect = object.GetComponent<RectTransform>();
    return rect ? rect->CanvasRect() : Rect{};
}

class RaceScreensTest : public gamescreens::GameScreenTest {
  protected:
    // The race on the catalogue's track at trackIndex with an owned car and the steering
    // scheme, loaded from the garage as the game does and past its first frames.
    void StartRace(int trackIndex, int scheme = 0) {
        RunUntil([&] { return !InScene("boot"); });
        store->SetInt("car1prefab", 1);
        store->SetInt("carIndex", 0);
        store->SetInt("trackIndex", trackIndex);
        store->SetInt("isCarrier", 0);
        store->SetInt("controller", scheme);
        const std::string scene = "track" + std::to_string(trackIndex + 1);
        engine->scenes().LoadScene(scene);
        RunUntil([&] { return engine->scenes().activeScene().name() == scene; });
        Frames(2);
    }
    // Frames of a tenth of a second until done: the countdown's waits are seconds of game time.
    void FastForward(const std::function<bool()>& done) {
        // Undrawn: only where it stops is looked at.
        render->drawEveryFrame = false;
        for (int i = 0; i < 100 && !done(); ++i) engine->Frame(0.1f);
        render->drawEveryFrame = true;
        ASSERT_TRUE(done());
    }
    // Until the countdown panel has gone, a second after "GO!!!".
    void RunToStart() {
        FastForward([&] { return engine->Find("Countdown") == nullptr; });
        Frames(5);
    }
    raceControllerScript& Race() {
        return *engine->Find("RaceController")->GetComponent<raceControllerScript>();
    }
    // An object of the race screen by its path under the canvas, switched on or not.
    GameObject& At(const std::string& path) {
        GameObject* info = engine->Find("RaceInfo");
        EXPECT_TRUE(info);
        Transform* found = info ? info->transform().parent()->Find(path) : nullptr;
        EXPECT_TRUE(found) << path;
        if (!found) throw std::runtime_error("no " + path);
        return found->gameObject();
    }
    Rect RectAt(const std::string& path) { return RectOfObject(At(path)); }
    const std::string& TextAt(const std::string& path) {
        return At(path).GetComponent<Text>()->text;
    }
    float AlphaAt(const std::string& path) { return At(path).GetComponent<FadeGroup>()->alpha; }
    float SlideHeight() { return At("PlayerPlaceInfo").transform().localPosition().y; }
    bool InScene(const std::string& name) { return engine->scenes().activeScene().name() == name; }

    void Press(const char* key) {
        Input* input = engine->Get<Input>();
        ASSERT_TRUE(input);
        input->SetKey(key, true);
        Step();
        input->SetKey(key, false);
        Step();
    }
    // A real touch on the middle of the object, through the UI's hit test.
    void Tap(const GameObject& object) {
        engine->Get<Input>()->QueueClick(RectOfObject(object).center());
        Step();
    }

    float Scale() const {
        const Vector2 drawable = window->drawableSize();
        return FitCanvas(static_cast<int>(drawable.x), static_cast<int>(drawable.y)).scale;
    }
    int PixelArea(const Rect& rect) const {
        return static_cast<int>(rect.width * rect.height * Scale() * Scale());
    }
    float MeanBrightness(const FrameCapture& frame, const Rect& rect) {
        double sum = 0.0;
        int count = 0;
        Count(frame, rect, [&](Color c) {
            sum += (c.r + c.g + c.b) / 3.0;
            ++count;
            return false;
        });
        return count > 0 ? static_cast<float>(sum / count) : 0.0f;
    }

    // Every shown text of the object and below it, drawn on one line as the renderer draws it,
    // fits inside its rect: nothing is cut off or runs into its neighbours.
    void ExpectTextsFit(const GameObject& root) {
        TextCache& cache = render->ui()->text();
        const float scale = Scale();
        for (const Text* text : root.GetComponentsInChildren<Text>()) {
            if (text->text.empty()) continue;
            SCOPED_TRACE(text->gameObject().name() + " \"" + text->text + "\"");
            const Rect rect = RectOfObject(text->gameObject());
            const int pixelSize = static_cast<int>(std::lround(text->fontSize * scale));
            const Texture* drawn = cache.Get(text->text, pixelSize, text->bold, 0, text->alignment);
            ASSERT_TRUE(drawn);
            EXPECT_LE(drawn->width(), rect.width * scale + 1.0f);
            EXPECT_LE(drawn->height(), rect.height * scale + 1.0f);
        }
    }
    // No two of the objects cover the same spot of the canvas.
    static void ExpectApart(const std::vector<const GameObject*>& objects) {
        for (size_t i = 0; i < objects.size(); ++i) {
            for (size_t j = i + 1; j < objects.size(); ++j) {
                const Rect a = RectOfObject(*objects[i]), b = RectOfObject(*objects[j]);
                EXPECT_FALSE(Overlap(a, b))
                    << objects[i]->name() << " " << Describe(a) << " overlaps "
                    << objects[j]->name() << " " << Describe(b);
            }
        }
    }
    static void ExpectTouchSize(const GameObject& control) {
        const Rect r = RectOfObject(control);
        EXPECT_GE(r.width, kMinTouchSize) << control.name();
        EXPECT_GE(r.height, kMinTouchSize) << control.name();
    }
    // Everything drawn in a dialog's box stays inside the box, and its buttons are big enough
    // and apart.
    static void ExpectDialogLayout(const GameObject& box) {
        const Rect outer = RectOfObject(box);
        for (const RectTransform* rect : box.GetComponentsInChildren<RectTransform>(true)) {
            EXPECT_TRUE(Inside(rect->CanvasRect(), outer))
                << rect->gameObject().name() << " " << Describe(rect->CanvasRect())
                << " leaves its box " << Describe(outer);
        }
        std::vector<const GameObject*> buttons;
        for (const Button* button : box.GetComponentsInChildren<Button>(true)) {
            buttons.push_back(&button->gameObject());
            ExpectTouchSize(button->gameObject());
            // An icon beside the label, never under it.
            std::vector<const GameObject*> parts;
            for (const Transform* part : button->transform().children()) {
                parts.push_back(&part->gameObject());
            }
            ExpectApart(parts);
        }
        EXPECT_GE(buttons.size(), 2u);
        ExpectApart(buttons);
    }
    // Speed, race time, lap times and the map with every car's dot, a second after "GO!!!" on
    // the first lap track.
    void ExpectRaceFigures(const FrameCapture& frame) {
        EXPECT_EQ(TextAt("Speedometer/SpeedText"), "0");  // still on the grid
        EXPECT_GT(Count(frame, RectAt("Speedometer/SpeedText"), IsBright), 150);
        EXPECT_GT(Count(frame, RectAt("Speedometer/SpeedUnit"), IsGrey), 60);
        const std::string& time = TextAt("RaceTimes/RaceTimeText");
        EXPECT_TRUE(time >= "0:01.0" && time <= "0:01.9") << time;
        EXPECT_EQ(TextAt("RaceTimes/LapTimeText"), LapTimesDisplay::kNoTime);  // line not crossed
        EXPECT_EQ(TextAt("RaceTimes/BestLapText"), LapTimesDisplay::kNoTime);
        for (const char* label :
             {"RaceTimes/RaceTimeText", "RaceTimes/LapTimeText", "RaceTimes/BestLapText"}) {
            EXPECT_GT(Count(frame, RectAt(label), IsBright), 100) << label;
        }
        EXPECT_GT(Count(frame, RectAt("RaceTimes/RaceTimeCaption"), IsGrey), 60);

        // The map: the road in the race's colour, the player's dot on it in a colour no road
        // has, a dot per rival.
        const Rect map = RectAt("TrackMap");
        EXPECT_GT(Count(frame, map, IsAccent), PixelArea(map) / 20);
        const Rect dot = RectAt("TrackMap/PlayerDot");
        EXPECT_TRUE(Inside(dot, map)) << Describe(dot);
        EXPECT_GT(Count(frame, dot, IsPlayerDot), PixelArea(dot) / 4);
        EXPECT_EQ(Count(frame, map, IsPlayerDot), Count(frame, dot, IsPlayerDot));
        int rivals = 0;
        for (int k = 1; k <= 4; ++k) {
            const GameObject& car = At("TrackMap/CarDot" + std::to_string(k));
            rivals += car.activeSelf() ? 1 : 0;
            EXPECT_TRUE(Inside(RectOfObject(car), map)) << car.name();
        }
        EXPECT_EQ(rivals, 4);
    }
    // A strip down the left edge of a dialog box, clear of its content.
    static Rect LeftMargin(const Rect& box, float width) {
        return Rect{box.x + 10.0f, box.y + 40.0f, width, box.height - 80.0f};
    }
};

struct BannerCase {
    int trackIndex;
    const char* mode;
    bool laps;  // a lap race: the lap panel is on screen
};

TEST_F(RaceScreensTest, EachTrackOpensWithItsNameAndModeAndOnlyLapRacesShowTheLapPanel) {
    const BannerCase cases[] = {
        {0, "RACE \xC2\xB7 6 LAPS", true},
        {1, "RACE \xC2\xB7 6 LAPS", true},
        {2, "DERBY", false},
        {3, "BATTLE ROYAL", false},
    };
    for (const BannerCase& c : cases) {
        SCOPED_TRACE(c.trackIndex);
        StartRace(c.trackIndex);
        Frames(20);
        const FrameCapture frame = Capture();
        KeepScreenshot("race-countdown-track" + std::to_string(c.trackIndex + 1));
        const std::string& name = services.catalogue.tracks[static_cast<size_t>(c.trackIndex)].name;
        EXPECT_EQ(TextAt("Countdown/TrackBanner/TrackName"), name);
        std::string mode = TextAt("Countdown/TrackBanner/TrackMode");
        std::erase(mode, ' ');
        std::string expected = c.mode;
        std::erase(expected, ' ');
        EXPECT_EQ(mode, expected);
        EXPECT_GT(Count(frame, RectAt("Countdown/TrackBanner/TrackName"), IsBright), 300);
        EXPECT_GT(Count(frame, RectAt("Countdown/TrackBanner/TrackMode"), IsAccent), 150);
        ExpectTextsFit(At("Countdown"));

        if (c.laps) {
            EXPECT_EQ(TextAt("RaceInfo/LapText"), "LAP 0/6");
            EXPECT_EQ(AlphaAt("RaceInfo"), 1.0f);
            EXPECT_GT(Count(frame, RectAt("RaceInfo/PosText"), IsAccent), 300);
            EXPECT_GT(Count(frame, RectAt("RaceInfo/LapText"), IsBright), 150);
            ExpectTextsFit(At("RaceInfo"));
        } else {
            // The cars empty both labels on a derby track; their dark panel goes with them.
            EXPECT_EQ(TextAt("RaceInfo/LapText"), "");
            EXPECT_EQ(TextAt("RaceInfo/PosText"), "");
            EXPECT_EQ(AlphaAt("RaceInfo"), 0.0f);
        }
    }
}

TEST_F(RaceScreensTest, TheCountdownShowsBigFiguresAndTheBannerFadesAfterGo) {
    StartRace(0);
    Frames(20);
    const FrameCapture start = Capture();
    KeepScreenshot("race-countdown");
    EXPECT_EQ(TextAt("Countdown/CountDownText"), "5");
    const Rect figure = RectAt("Countdown/CountDownText");
    EXPECT_GT(Count(start, figure, IsBright), 3000);
    // The figure's shadow copies it.
    EXPECT_EQ(TextAt("Countdown/CountDownShadow"), "5");

    FastForward([&] { return TextAt("Countdown/CountDownText") == "GO!!!"; });
    Frames(1);
    KeepScreenshot("race-countdown-go");
    EXPECT_EQ(TextAt("Countdown/CountDownShadow"), "GO!!!");
    ExpectTextsFit(At("Countdown"));
    // "GO!!!" and its shadow stand clear of the track's banner, which is still fading out.
    ExpectApart({&At("Countdown/CountDownText"), &At("Countdown/TrackBanner")});
    ExpectApart({&At("Countdown/CountDownShadow"), &At("Countdown/TrackBanner")});
    EXPECT_GT(Count(Capture(), figure, IsAccent), 5000);
    RunUntil([&] { return AlphaAt("Countdown/TrackBanner") < 0.5f; }, 60);
    EXPECT_TRUE(At("Countdown").activeSelf());  // the banner is gone before the panel
    RunUntil([&] { return !At("Countdown").activeSelf(); }, 120);
}

TEST_F(RaceScreensTest, EverySchemesControlsStandApartFromTheRaceScreenAndAreBigEnough) {
    const std::vector<std::vector<std::string>> schemes = {
        {"SteerLeft", "SteerRight", "Gas", "Brake", "Handbrake", "Boost"},
        {"Gas", "Brake", "Handbrake", "Boost"},
        {"SteeringWheel", "Gas", "Brake", "Handbrake", "Boost"},
        {"Joystick", "Handbrake", "Boost"},
    };
    for (int scheme = 0; scheme < static_cast<int>(schemes.size()); ++scheme) {
        SCOPED_TRACE(scheme);
        StartRace(0, scheme);
        // The countdown's figure and banner stand clear of the controls too.
        std::vector<const GameObject*> screen = {
            &At("RaceInfo"),  &At("HitPointsBox"), &At("OnPauseClick"), &At("Countdown"),
            &At("RaceTimes"), &At("Speedometer"),  &At("TrackMap")};
        RunToStart();
        const FrameCapture frame = Capture();
        KeepScreenshot("race-scheme" + std::to_string(scheme));

        const GameObject& controls = At("DrivingControls");
        ASSERT_EQ(controls.transform().childCount(), static_cast<int>(schemes[scheme].size()));
        for (const std::string& name : schemes[scheme]) {
            const GameObject& control = At("DrivingControls/" + name);
            ExpectTouchSize(control);
            screen.push_back(&control);
            // A button's label reads over the world behind it.
            if (const auto* label = control.GetComponentInChildren<Text>()) {
                SCOPED_TRACE(name);
                EXPECT_GT(Count(frame, RectOfObject(control), IsDark), 150);
                EXPECT_TRUE(label->bold);
            }
        }
        ExpectTextsFit(controls);
        ExpectApart(screen);
        ExpectTouchSize(At("OnPauseClick"));

        // Position, lap, hit points and the pause sign are all drawn.
        EXPECT_GT(Count(frame, RectAt("RaceInfo/PosText"), IsAccent), 300);
        EXPECT_GT(Count(frame, RectAt("RaceInfo/LapText"), IsBright), 150);
        EXPECT_GT(Count(frame, RectAt("HitPointsBox/HitPointsText"), IsBright), 150);
        const Rect bar = RectAt("HitPointsBox/HitPoints");
        EXPECT_GT(Count(frame, bar, IsHitPointsGreen), PixelArea(bar) * 3 / 4);
        EXPECT_GT(Count(frame, RectAt("OnPauseClick/Icon"), IsBright), 300);
        ExpectTextsFit(At("RaceInfo"));
        ExpectTextsFit(At("HitPointsBox"));
        ExpectTextsFit(At("RaceTimes"));
        ExpectTextsFit(At("Speedometer"));
        if (scheme == 0) ExpectRaceFigures(frame);
    }
}

TEST_F(RaceScreensTest, ThePauseButtonOpensADimmedMenuBoxLikeTheGaragesDialogs) {
    StartRace(0);
    RunToStart();
    const FrameCapture racing = Capture();
    Tap(At("OnPauseClick"));
    ASSERT_TRUE(At("PauseMenu").activeSelf());
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    EXPECT_EQ(TextAt("PauseMenu/Box/PauseText"), "PAUSE");
    Frames(2);
    const FrameCapture paused = Capture();
    KeepScreenshot("race-pause");

    const Rect box = RectAt("PauseMenu/Box");
    const Rect margin = LeftMargin(box, 80.0f);
    EXPECT_GT(Count(paused, margin, IsDialogBox), PixelArea(margin) * 9 / 10);
    EXPECT_LT(Count(racing, margin, IsDialogBox), PixelArea(margin) * 3 / 10);
    // Beside the box the race is dimmed.
    const Rect beside{20.0f, 320.0f, 400.0f, 520.0f};
    ASSERT_FALSE(Overlap(beside, box));
    EXPECT_LT(MeanBrightness(paused, beside), MeanBrightness(racing, beside) * 0.65f);

    const Rect resume = RectAt("PauseMenu/Box/OnPauseResumeClick");
    EXPECT_GT(Count(paused, resume, IsAccent), PixelArea(resume) / 2);
    EXPECT_GT(Count(paused, RectAt("PauseMenu/Box/PauseText"), IsBright), 500);
    EXPECT_GT(Count(paused, RectAt("PauseMenu/Box/OnPauseExitClick(0)"), IsBright), 500);
    // Leaving mid-race pays nothing: the doubled reward waits for the result panel.
    EXPECT_EQ(At("PauseMenu/Box").transform().Find("OnPauseExitClick(1)"), nullptr);
    ExpectDialogLayout(At("PauseMenu/Box"));
    ExpectTextsFit(At("PauseMenu"));

    // The pause menu takes the touches: the pause button under it is out of reach.
    Tap(At("PauseMenu/Box/OnPauseResumeClick"));
    EXPECT_FALSE(At("PauseMenu").activeSelf());
    EXPECT_EQ(engine->time().timeScale, 1.0f);
}

TEST_F(RaceScreensTest, EscapePausesAndResumesTheRaceAndEnterNeverLeavesIt) {
    StartRace(0);
    RunToStart();
    // The result panel waits off screen; its Enter must not end the race before it is in.
    Press("return");
    EXPECT_TRUE(InScene("track1"));
    EXPECT_FALSE(At("PauseMenu").activeSelf());

    Press("escape");
    EXPECT_TRUE(At("PauseMenu").activeSelf());
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    Press("escape");
    EXPECT_FALSE(At("PauseMenu").activeSelf());
    EXPECT_EQ(engine->time().timeScale, 1.0f);

    Press("escape");
    Press("return");  // on the pause menu Enter resumes too
    EXPECT_FALSE(At("PauseMenu").activeSelf());
    EXPECT_TRUE(InScene("track1"));
}

TEST_F(RaceScreensTest, TheResultPanelSlidesInWithThePlaceAndTheRewardAndEnterContinues) {
    StartRace(0);
    RunToStart();
    const FrameCapture racing = Capture();
    ASSERT_EQ(SlideHeight(), kSlideHiddenHeight);
    Race().RaceOver(2);
    Step();
    EXPECT_GT(SlideHeight(), 0.0f);  // on its way
    RunUntil([&] { return SlideHeight() == 0.0f; }, 60);
    Frames(1);
    const FrameCapture shown = Capture();
    KeepScreenshot("race-result");

    EXPECT_EQ(TextAt("PlayerPlaceInfo/Box/PlaceCard/PlaceText"), "2");
    EXPECT_EQ(TextAt("PlayerPlaceInfo/Box/RewardCard/RewardText"), "2000");
    EXPECT_EQ(At("PlayerPlaceInfo/Box/PlaceCard/PlaceIcon").GetComponent<Image>()->sprite, "flag");
    // No gold for a second place: its line is not drawn.
    EXPECT_EQ(AlphaAt("PlayerPlaceInfo/Box/RewardCard/GoldReward"), 0.0f);

    const Rect box = RectAt("PlayerPlaceInfo/Box");
    const Rect margin = LeftMargin(box, 24.0f);
    EXPECT_GT(Count(shown, margin, IsDialogBox), PixelArea(margin) * 9 / 10);
    EXPECT_LT(Count(racing, margin, IsDialogBox), PixelArea(margin) * 3 / 10);
    EXPECT_GT(Count(shown, RectAt("PlayerPlaceInfo/Box/PlaceCard/PlaceText"), IsAccent), 1500);
    EXPECT_GT(Count(shown, RectAt("PlayerPlaceInfo/Box/RewardCard/RewardText"), IsBright), 1000);
    const Rect twice = RectAt("PlayerPlaceInfo/Box/OnPauseExitClick(1)");
    EXPECT_GT(Count(shown, twice, IsAccent), PixelArea(twice) / 3);
    EXPECT_GT(Count(shown, RectAt("PlayerPlaceInfo/Box/OnPauseExitClick(0)"), IsBright), 500);

    // Every car of the race has its row: the player's car second, lit and marked, the others
    // still racing behind the panel, each by its model's name.
    std::vector<std::string> names;
    for (const vehicle& v : services.catalogue.vehicles) names.push_back(v.name);
    for (int place = 1; place <= 5; ++place) {
        const std::string row = "PlayerPlaceInfo/Box/ResultTable/ResultRow" + std::to_string(place);
        SCOPED_TRACE(row);
        const bool mine = place == 2;
        EXPECT_EQ(TextAt(row + "/Place"), std::to_string(place));
        EXPECT_NE(std::find(names.begin(), names.end(), TextAt(row + "/Name")), names.end())
            << TextAt(row + "/Name");
        EXPECT_EQ(TextAt(row + "/Time"), mine ? "0:01.08" : "RACING");
        EXPECT_EQ(At(row + "/PlayerMark").activeSelf(), mine);
        EXPECT_GT(Count(shown, RectAt(row + "/Name"), IsBright), 200);
        EXPECT_GT(Count(shown, RectAt(row + "/Time"), IsBright), 200);
        EXPECT_GT(Count(shown, RectAt(row + "/Place"), IsAccent), 60);
        // The row's left end, clear of its texts, shows whose row it is.
        const Rect r = RectAt(row);
        const Rect end{r.x + 2.0f, r.y + 10.0f, 10.0f, r.height - 20.0f};
        if (mine) {
            EXPECT_GT(Count(shown, end, IsPlayerRow), PixelArea(end) * 8 / 10);
            EXPECT_GT(Count(shown, RectAt(row + "/PlayerMark"), IsAccent), 60);
        } else {
            EXPECT_EQ(Count(shown, end, IsPlayerRow), 0);
        }
    }
    EXPECT_EQ(TextAt("PlayerPlaceInfo/Box/ResultTable/ResultRow2/Name"),
              services.catalogue.vehicles[0].name);  // the player's own car 1
    ExpectTextsFit(At("PlayerPlaceInfo/Box/ResultTable"));

    ExpectDialogLayout(At("PlayerPlaceInfo/Box"));
    ExpectApart({&At("PlayerPlaceInfo/Box/PlaceCard"), &At("PlayerPlaceInfo/Box/RewardCard"),
                 &At("PlayerPlaceInfo/Box/Title"), &At("PlayerPlaceInfo/Box/ResultTable")});
    ExpectApart({&At("PlayerPlaceInfo/Box/PlaceCard/PlaceIcon"),
                 &At("PlayerPlaceInfo/Box/PlaceCard/PlaceText")});
    ExpectApart({&At("PlayerPlaceInfo/Box/RewardCard/MoneyIcon"),
                 &At("PlayerPlaceInfo/Box/RewardCard/RewardText"),
                 &At("PlayerPlaceInfo/Box/RewardCard/GoldReward")});
    ExpectTextsFit(At("PlayerPlaceInfo"));

    // The largest figures a race can pay fit as well.
    int largest = 0;
    for (const division& d : services.catalogue.divisions) {
        for (const race& r : d.races) {
            for (int reward : r.reward) largest = std::max(largest, reward);
        }
    }
    At("PlayerPlaceInfo/Box/RewardCard/RewardText").GetComponent<Text>()->text =
        std::to_string(largest);
    At("PlayerPlaceInfo/Box/RewardCard/GoldReward/GoldRewardText").GetComponent<Text>()->text =
        "+" + std::to_string(kGoldForFirstPlace + kGoldForDivision);
    Frames(1);
    ExpectTextsFit(At("PlayerPlaceInfo"));

    // Escape does not pause a race that is over; Enter continues to the garage.
    Press("escape");
    EXPECT_FALSE(At("PauseMenu").activeSelf());
    EXPECT_EQ(engine->time().timeScale, 1.0f);
    Press("return");
    RunUntil([&] { return InScene("garage"); });
}

TEST_F(RaceScreensTest, AWinShowsTheTrophyAndTheGoldAndContinueIsTouchable) {
    StartRace(0);
    RunToStart();
    Race().RaceOver(1);
    RunUntil([&] { return SlideHeight() == 0.0f; }, 60);
    Frames(1);
    const FrameCapture shown = Capture();
    KeepScreenshot("race-result-win");
    EXPECT_EQ(At("PlayerPlaceInfo/Box/PlaceCard/PlaceIcon").GetComponent<Image>()->sprite,
              "trophy");
    const std::string gold = "PlayerPlaceInfo/Box/RewardCard/GoldReward";
    EXPECT_EQ(TextAt(gold + "/GoldRewardText"), "+1");
    EXPECT_EQ(AlphaAt(gold), 1.0f);
    EXPECT_GT(Count(shown, RectAt(gold + "/GoldRewardText"), IsGold), 300);
    EXPECT_GT(Count(shown, RectAt(gold + "/GoldIcon"), IsGold), 150);
    ExpectTextsFit(At("PlayerPlaceInfo"));

    // Over the dimmed race only the panel's buttons answer; CONTINUE opens the garage.
    Tap(At("OnPauseClick"));
    EXPECT_FALSE(At("PauseMenu").activeSelf());
    Tap(At("PlayerPlaceInfo/Box/OnPauseExitClick(0)"));
    RunUntil([&] { return InScene("garage"); });
}

}  // namespace
