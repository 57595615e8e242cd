#include "game/content/race/RaceHud.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/DialogKeys.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/controls/DriveButton.h"
#include "engine/ui/controls/DrivingControlsLayout.h"
#include "engine/ui/controls/Joystick.h"
#include "engine/ui/controls/SteeringWheel.h"
#include "game/content/Style.h"
#include "game/content/TrackLayouts.h"
#include "game/content/Widgets.h"
#include "game/content/garage/TrackPictures.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/MoveMenu.h"
#include "game/foundation/PrefKeys.h"
#include "game/race/HitPointsDisplay.h"
#include "game/race/RaceScreenDisplays.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"
#include "game/vehicle/CarControl.h"

using namespace engine;

namespace {

constexpr int kControlSchemeCount = 4;
// The boxes of the pause menu and the result panel, as the garage draws its dialogs.
const Color kDialogBox = Color::FromHex(0x12161C, 0.97f);
const Color kDialogDim{0.0f, 0.0f, 0.0f, 0.55f};

const Color kShadow{0.0f, 0.0f, 0.0f, 0.55f};
// On-screen controls: light and see-through at rest with dark labels, which read over the
// sky and the asphalt alike; lit in the accent while held.
const Color kControlRest{1.0f, 1.0f, 1.0f, 0.35f};
const Color kControlHeld = Color::FromHex(0xFF8A00, 0.8f);
const Color kControlLabel = Color::FromHex(0x12161C, 0.9f);
// The player's dot on the map: a cyan that no track's road (orange, red, purple) is drawn in.
const Color kPlayerDot = Color::FromHex(0x2FD8FF);
// The track's banner is gone within the second that "GO!!!" is shown.
constexpr float kBannerFadeSeconds = 0.8f;

// Shows its object (through its FadeGroup) only while one of the texts says something: the lap
// panel on a derby track, where the cars empty both its labels, and the gold line of a result
// that pays no gold. Hidden by opacity, so the labels stay findable by name.
class ShownWhileTextsSet : public Component {
  public:
    std::vector<Ref<Text>> texts;

    void LateUpdate() override {
        auto* group = GetComponent<FadeGroup>();
        if (!group) return;
        const bool any = std::any_of(texts.begin(), texts.end(),
                                     [](const Ref<Text>& t) { return t && !t->text.empty(); });
        group->alpha = any ? 1.0f : 0.0f;
    }
};

// A dark copy of a text, drawn under it a little offset, so a big figure reads over a bright
// sky.
class TextShadow : public Component {
  public:
    Ref<Text> source;

    void LateUpdate() override {
        auto* own = GetComponent<Text>();
        if (own && source) own->text = source->text;
    }
};

// The countdown's figures in white, which reads over the canyon's red rock as over the sky,
// and its "GO!!!" in the accent.
class CountdownColours : public Component {
  public:
    void LateUpdate() override {
        if (auto* text = GetComponent<Text>()) {
            text->color = text->text == "GO!!!" ? Style::accent : Style::text;
        }
    }
};

// Fades its object out once the countdown says "GO!!!", on game time, so a pause holds it.
class FadeAtStart : public Component {
  public:
    Ref<Text> countdown;

    void Update() override {
        auto* group = GetComponent<FadeGroup>();
        if (!group || !countdown || countdown->text != "GO!!!") return;
        const float step = engine().time().deltaTime / kBannerFadeSeconds;
        group->alpha = std::max(0.0f, group->alpha - step);
    }
};

// The keys of a slid panel answer only while it stands on screen: off screen it is still active
// and drawn last, and Enter during the race must not press its buttons.
class KeysWhileSlidIn : public Component {
  public:
    void LateUpdate() override {
        if (auto* keys = GetComponent<DialogKeys>()) {
            keys->SetEnabled(transform().localPosition().y == 0.0f);
        }
    }
};

// A picture of the place: the trophy for a win, the chequered flag otherwise.
class PlacePicture : public Component {
  public:
    Ref<Text> place;

    void LateUpdate() override {
        auto* image = GetComponent<Image>();
        if (image && place) image->sprite = place->text == "1" ? "trophy" : "flag";
    }
};

Text* Label(Engine& e, Transform* parent, std::string name, const UiRect& rect, std::string text,
            int size, Color color, Text::Align align = Text::Align::Center) {
    auto* label =
        CreateText(e, parent, std::move(name), rect, std::move(text), size)->GetComponent<Text>();
    label->color = color;
    label->alignment = align;
    label->bold = true;
    label->raycastTarget = false;
    return label;
}

Image* Picture(Engine& e, Transform* parent, std::string name, const UiRect& rect,
               std::string sprite) {
    auto* image = CreateImage(e, parent, std::move(name), rect, std::move(sprite), Color{})
                      ->GetComponent<Image>();
    image->raycastTarget = false;
    image->preserveAspect = true;
    return image;
}

// A panel the pointer passes through.
GameObject* Backdrop(Engine& e, Transform* parent, std::string name, const UiRect& rect,
                     Color color) {
    GameObject* panel = CreatePanel(e, parent, std::move(name), rect, color);
    panel->GetComponent<Image>()->raycastTarget = false;
    return panel;
}

Button* ButtonOf(GameObject* object) {
    return object->GetComponent<Button>();
}

// A button with its icon at the left and the label in the room that is left, as in the garage.
GameObject* IconButton(Engine& e, Transform* parent, std::string name, const UiRect& rect,
                       std::string label, std::string icon, std::function<void()> action,
                       Color color) {
    GameObject* button = Widgets::Button(e, parent, std::move(name), rect, std::move(label),
                                         std::move(action), color);
    Picture(e, &button->transform(), "Icon", Style::At(0, 0.5f, 24, 0, 76, 76), std::move(icon));
    if (Transform* text = button->transform().Find("Text")) {
        if (auto* textRect = text->gameObject().GetComponent<RectTransform>()) {
            ApplyUiRect(*textRect, Style::At(1, 0.5f, -10, 0, rect.size.x - 120, rect.size.y));
        }
    }
    return button;
}

void SetSprite(Image* image, std::string sprite, Color tint) {
    if (!image) return;
    image->sprite = std::move(sprite);
    image->color = tint;
    image->preserveAspect = true;
}

// The driving controls in the race screen's colours: bold dark labels, the wheel and the stick
// drawn round.
void DressDrivingControls(GameObject& controls) {
    for (Transform* child : controls.transform().children()) {
        GameObject& control = child->gameObject();
        if (auto* button = control.GetComponent<DriveButton>()) {
            button->restColor = kControlRest;
            button->heldColor = kControlHeld;
            control.GetComponent<Image>()->color = kControlRest;
            if (auto* label = control.GetComponentInChildren<Text>(true)) {
                const bool arrow = control.name() == "SteerLeft" || control.name() == "SteerRight";
                label->fontSize = arrow ? 110 : 40;
                label->bold = true;
                label->color = kControlLabel;
            }
        } else if (auto* wheel = control.GetComponent<SteeringWheel>()) {
            SetSprite(control.GetComponent<Image>(), "steeringWheel", Color{1, 1, 1, 0.6f});
            if (RectTransform* marker = wheel->marker.get()) {
                SetSprite(marker->GetComponent<Image>(), "controlKnob", Style::accent);
            }
        } else if (auto* stick = control.GetComponent<Joystick>()) {
            SetSprite(control.GetComponent<Image>(), "controlRing", Color{1, 1, 1, 1});
            if (RectTransform* thumb = stick->thumb.get()) {
                SetSprite(thumb->GetComponent<Image>(), "controlKnob", Color{1, 1, 1, 0.9f});
            }
        }
    }
}

void BuildRaceInfo(Engine& e, Transform* canvas) {
    // Position and lap at the top left, big enough to read at a glance while driving.
    GameObject* info =
        Backdrop(e, canvas, "RaceInfo", Style::At(0, 1, 30, -30, 360, 166), Style::panel);
    Transform* box = &info->transform();
    Text* pos = Label(e, box, "PosText", Style::At(0, 1, 28, -14, 320, 84), "", 64, Style::accent,
                      Text::Align::Left);
    Text* lap = Label(e, box, "LapText", Style::At(0, 1, 28, -98, 320, 56), "", 44, Style::text,
                      Text::Align::Left);
    auto* shown = info->AddComponent<ShownWhileTextsSet>();
    shown->texts = {Ref<Text>(pos), Ref<Text>(lap)};
    info->GetComponent<FadeGroup>()->alpha = 0.0f;  // until the car writes its lap
}

// The race time, with the lap being driven and the best lap on a lap race, at the left under
// position and lap (at the top on a derby track, where those are not shown).
void BuildRaceTimes(Engine& e, Transform* canvas, mainSceneScript& scene,
                    raceControllerScript* race, bool laps) {
    constexpr float kRow = 56.0f;
    const int rows = laps ? 3 : 1;
    const float top = laps ? -212.0f : -30.0f;
    GameObject* box = Backdrop(e, canvas, "RaceTimes",
                               Style::At(0, 1, 30, top, 360, rows * kRow + 24), Style::panel);
    auto* display = box->AddComponent<LapTimesDisplay>();
    display->scene = &scene;
    display->race = race;
    auto row = [&](int index, const char* captionName, const char* caption, const char* name) {
        const float y = -12.0f - index * kRow;
        Label(e, &box->transform(), captionName, Style::At(0, 1, 24, y, 150, kRow), caption, 30,
              Style::money, Text::Align::Left);
        return Label(e, &box->transform(), name, Style::At(1, 1, -24, y, 180, kRow), "", 40,
                     Style::text, Text::Align::Right);
    };
    display->raceTimeText = row(0, "RaceTimeCaption", "TIME", "RaceTimeText");
    if (!laps) return;
    display->lapTimeText = row(1, "LapTimeCaption", "LAP", "LapTimeText");
    display->bestLapText = row(2, "BestLapCaption", "BEST", "BestLapText");
}

// The speed at the bottom in the middle, between the steering and the pedals.
void BuildSpeed(Engine& e, Transform* canvas, mainSceneScript& scene) {
    GameObject* box =
        Backdrop(e, canvas, "Speedometer", Style::At(0.5f, 0, 0, 30, 300, 110), Style::panel);
    Text* speed = Label(e, &box->transform(), "SpeedText", Style::At(0, 0.5f, 16, 0, 150, 100), "0",
                        72, Style::text, Text::Align::Right);
    Label(e, &box->transform(), "SpeedUnit", Style::At(1, 0.5f, -16, -10, 104, 50), "km/h", 32,
          Style::money, Text::Align::Left);
    auto* display = box->AddComponent<SpeedDisplay>();
    display->scene = &scene;
    display->speedText = speed;
}

// The track's map at the right under the pause button, with a dot for every car (the player's
// bigger, in cyan): the map is the track selection's drawing without its caption band.
void BuildTrackMap(Engine& e, Transform* canvas, mainSceneScript& scene, raceControllerScript* race,
                   const track& shown, int trackIndex) {
    const Vector2 size(TrackPictures::kMapWidth, TrackPictures::kMapHeight);
    Image* picture = Picture(e, canvas, "TrackMap", Style::At(1, 1, -30, -200, size.x, size.y),
                             TrackPictures::MapSpriteName(shown));
    picture->preserveAspect = false;
    Transform* map = &picture->transform();
    auto* display = picture->gameObject().AddComponent<TrackMapDisplay>();
    display->scene = &scene;
    display->race = race;
    const TrackPictures::MapProjection projection =
        TrackPictures::MapProjectionOf(TrackLayoutFor(trackIndex));
    display->origin = projection.origin;
    display->scale = projection.scale;
    display->mapSize = size;
    auto dot = [&](std::string name, float diameter, Color colour) {
        Image* image =
            Picture(e, map, std::move(name), Style::At(0, 0, 0, 0, diameter, diameter), "mapDot");
        image->color = colour;
        auto* rect = image->GetComponent<RectTransform>();
        rect->pivot = {0.5f, 0.5f};  // centred on the car
        return rect;
    };
    for (int k = 1; k <= scene.botsCount; ++k) {
        display->carDots.emplace_back(dot("CarDot" + std::to_string(k), 22, Style::text));
    }
    // Made last, so drawn over the others.
    display->playerDot = dot("PlayerDot", 32, kPlayerDot);
}

void BuildHitPoints(Engine& e, Transform* canvas, mainSceneScript& scene) {
    // The player's hit points, top middle: the figure and the bar on one dark strip.
    GameObject* strip =
        Backdrop(e, canvas, "HitPointsBox", Style::At(0.5f, 1, 0, -30, 760, 96), Style::panel);
    Transform* box = &strip->transform();
    GameObject* bar =
        Widgets::ProgressBar(e, box, "HitPoints", Style::At(1, 0.5f, -28, 0, 490, 40));
    auto* display = bar->AddComponent<HitPointsDisplay>();
    display->scene = &scene;
    Transform* fillObject = bar->transform().Find("Fill");
    display->fill = fillObject ? fillObject->gameObject().GetComponent<Image>() : nullptr;
    if (display->fill) {
        display->fill->color = HitPointsDisplay::kHealthyColour;
        display->fill->SetFillAmount(1.0f);
    }
    display->label = Label(e, box, "HitPointsText", Style::At(0, 0.5f, 28, 0, 200, 64), "", 40,
                           Style::text, Text::Align::Left);
}

void BuildPauseButton(Engine& e, Transform* canvas, mainSceneScript& scene) {
    GameObject* pause = Widgets::Button(
        e, canvas, "OnPauseClick", Style::At(1, 1, -30, -30, 140, 140), "",
        [&scene] { scene.OnPauseClick(); }, Style::panelLight);
    Picture(e, &pause->transform(), "Icon", Style::Centered(0, 0, 84, 84), "pause");
    // Escape during the race pauses it; the pause menu, drawn over this, takes the key then.
    pause->AddComponent<DialogKeys>()->cancelButton = ButtonOf(pause);
}

void BuildCountdown(Engine& e, Transform* canvas, const track* shown, bool lapRace) {
    // Switched off by the race scene a second after "GO!!!", banner and all.
    GameObject* countdown =
        Backdrop(e, canvas, "Countdown", Style::Centered(0, 70, 900, 500), Style::clear);
    countdown->GetComponent<FadeGroup>()->blocksRaycasts = false;
    Transform* panel = &countdown->transform();
    const UiRect figure = Style::At(0.5f, 1, 0, 0, 860, 300);
    UiRect shadowRect = figure;
    shadowRect.position += Vector2(8, -8);
    Text* shadow = Label(e, panel, "CountDownShadow", shadowRect, "5", 220, kShadow);
    Text* count = Label(e, panel, "CountDownText", figure, "5", 220, Style::text);
    count->gameObject().AddComponent<CountdownColours>();
    shadow->gameObject().AddComponent<TextShadow>()->source = count;

    if (!shown) return;
    GameObject* banner =
        Backdrop(e, panel, "TrackBanner", Style::At(0.5f, 0, 0, 0, 760, 160), Style::panel);
    banner->AddComponent<FadeAtStart>()->countdown = count;
    Transform* b = &banner->transform();
    Label(e, b, "TrackName", Style::At(0.5f, 1, 0, -14, 720, 76), shown->name, 60, Style::text);
    std::string mode = TrackModeText(*shown);
    if (lapRace) mode += "  \xC2\xB7  " + std::to_string(CarControl::kRaceLaps) + " LAPS";
    Label(e, b, "TrackMode", Style::At(0.5f, 0, 0, 16, 720, 56), mode, 40, Style::accent);
}

GameObject* BuildPauseMenu(Engine& e, Transform* canvas, mainSceneScript& scene) {
    // Shown and hidden as a whole: the race scene switches it on and off. Leaving from here pays
    // nothing: the doubled reward is offered on the result panel only.
    GameObject* menu = CreatePanel(e, canvas, "PauseMenu", Style::Fill(), kDialogDim);
    GameObject* box =
        CreateImage(e, &menu->transform(), "Box", Style::Centered(0, 0, 1000, 530), "", kDialogBox);
    Transform* b = &box->transform();
    Label(e, b, "PauseText", Style::At(0.5f, 1, 0, -30, 900, 100), "PAUSE", Style::titleSize,
          Style::text);
    GameObject* resume = Widgets::Button(
        e, b, "OnPauseResumeClick", Style::At(0.5f, 1, 0, -170, 760, 140), "RESUME",
        [&scene] { scene.OnPauseResumeClick(); }, Style::accent);
    Widgets::Button(
        e, b, "OnPauseExitClick(0)", Style::At(0.5f, 1, 0, -340, 760, 140), "EXIT RACE",
        [&scene] { scene.OnPauseExitClick(false); }, Style::panelLight);
    auto* keys = menu->AddComponent<DialogKeys>();
    keys->confirmButton = ButtonOf(resume);
    keys->cancelButton = ButtonOf(resume);
    return menu;
}

// The result box: the table of every car at the left, the player's place and reward at the
// right, the two ways out along the bottom.
constexpr float kResultWidth = 1640.0f;
constexpr float kResultHeight = 880.0f;
constexpr float kResultTop = -140.0f;  // below the title
constexpr float kTableWidth = 940.0f;
constexpr float kTableRow = 80.0f;
constexpr float kTableHeader = 50.0f;
constexpr float kCardWidth = 580.0f;
constexpr float kCardHeight = 250.0f;

// A lighter card on the result box with its caption along the top.
Transform* ResultCard(Engine& e, Transform* box, std::string name, float y, std::string caption) {
    GameObject* card =
        Backdrop(e, box, std::move(name), Style::At(1, 1, -40, y, kCardWidth, kCardHeight),
                 Style::panelLight);
    Label(e, &card->transform(), "Caption", Style::At(0.5f, 1, 0, -12, kCardWidth - 40, 54),
          std::move(caption), Style::labelSize, Style::money);
    return &card->transform();
}

// Every car of the race by place: the place, the model's name and the time or "WRECKED"; the
// player's row lit and marked "YOU".
void BuildResultTable(Engine& e, Transform* box, raceControllerScript* race, int carCount) {
    GameObject* table =
        Backdrop(e, box, "ResultTable",
                 Style::At(0, 1, 40, kResultTop, kTableWidth, kTableHeader + carCount * kTableRow),
                 Style::clear);
    Transform* t = &table->transform();
    auto column = [&](Transform* parent, std::string name, float x, float width, float y,
                      float height, std::string text, int size, Color colour, Text::Align align) {
        return Label(e, parent, std::move(name), Style::At(0, 1, x, y, width, height),
                     std::move(text), size, colour, align);
    };
    column(t, "PlaceCaption", 0, 90, 0, kTableHeader, "POS", 30, Style::money, Text::Align::Center);
    column(t, "NameCaption", 110, 400, 0, kTableHeader, "CAR", 30, Style::money, Text::Align::Left);
    column(t, "TimeCaption", kTableWidth - 300, 280, 0, kTableHeader, "TIME", 30, Style::money,
           Text::Align::Right);

    auto* display = table->AddComponent<ResultTableDisplay>();
    display->race = race;
    for (int i = 0; i < carCount; ++i) {
        const float y = -kTableHeader - i * kTableRow;
        GameObject* row = CreateImage(e, t, "ResultRow" + std::to_string(i + 1),
                                      Style::At(0, 1, 0, y, kTableWidth, kTableRow - 8), "",
                                      ResultTableDisplay::kRowColour);
        row->GetComponent<Image>()->raycastTarget = false;
        Transform* r = &row->transform();
        const float h = kTableRow - 8;
        ResultTableDisplay::Row entry;
        entry.root = row;
        entry.background = row->GetComponent<Image>();
        entry.place = column(r, "Place", 0, 90, 0, h, "", 44, Style::accent, Text::Align::Center);
        entry.name = column(r, "Name", 110, 400, 0, h, "", 40, Style::text, Text::Align::Left);
        Text* mark =
            column(r, "PlayerMark", 520, 100, 0, h, "YOU", 30, Style::accent, Text::Align::Left);
        entry.playerMark = &mark->gameObject();
        mark->gameObject().SetActive(false);
        entry.time = column(r, "Time", kTableWidth - 300, 280, 0, h, "", 40, Style::text,
                            Text::Align::Right);
        display->rows.push_back(entry);
    }
}

void BuildResultPanel(Engine& e, Transform* canvas, mainSceneScript& scene,
                      raceControllerScript* race) {
    // Slid in from above when the race ends for the player; once in, it dims the race and
    // takes every touch but its own buttons'.
    GameObject* result = CreatePanel(e, canvas, "PlayerPlaceInfo", Style::Fill(), kDialogDim);
    result->transform().SetLocalPosition({0.0f, SlideHiddenHeight(e), 0.0f});
    GameObject* box =
        CreateImage(e, &result->transform(), "Box",
                    Style::Centered(0, 0, kResultWidth, kResultHeight), "", kDialogBox);
    Transform* b = &box->transform();
    Label(e, b, "Title", Style::At(0.5f, 1, 0, -24, 1000, 96), "RACE OVER", Style::titleSize,
          Style::text);
    BuildResultTable(e, b, race, scene.botsCount + 1);

    Transform* placeCard = ResultCard(e, b, "PlaceCard", kResultTop, "PLACE");
    Image* picture =
        Picture(e, placeCard, "PlaceIcon", Style::At(0, 0.5f, 60, -28, 130, 130), "flag");
    Text* place = Label(e, placeCard, "PlaceText", Style::At(0.5f, 0.5f, 70, -28, 300, 170), "",
                        130, Style::accent);
    picture->gameObject().AddComponent<PlacePicture>()->place = place;

    Transform* rewardCard = ResultCard(e, b, "RewardCard", kResultTop - kCardHeight - 20, "REWARD");
    Picture(e, rewardCard, "MoneyIcon", Style::At(0, 1, 50, -80, 80, 80), "money");
    Label(e, rewardCard, "RewardText", Style::At(0, 1, 150, -74, 400, 92), "", 76, Style::text,
          Text::Align::Left);
    GameObject* goldRow = Backdrop(e, rewardCard, "GoldReward",
                                   Style::At(0, 1, 0, -172, kCardWidth, 70), Style::clear);
    Picture(e, &goldRow->transform(), "GoldIcon", Style::At(0, 0.5f, 56, 0, 60, 60), "gold");
    Text* gold = Label(e, &goldRow->transform(), "GoldRewardText",
                       Style::At(0, 0.5f, 150, 0, 400, 70), "", 54, Style::gold, Text::Align::Left);
    goldRow->AddComponent<ShownWhileTextsSet>()->texts = {Ref<Text>(gold)};
    goldRow->GetComponent<FadeGroup>()->alpha = 0.0f;

    IconButton(
        e, b, "OnPauseExitClick(1)", Style::At(0.5f, 0, -250, 40, 460, 150), "x2 REWARD", "video",
        [&scene] { scene.OnPauseExitClick(true); }, Style::accent);
    GameObject* next = Widgets::Button(
        e, b, "OnPauseExitClick(0)", Style::At(0.5f, 0, 250, 40, 460, 150), "CONTINUE",
        [&scene] { scene.OnPauseExitClick(false); }, Style::panelLight);
    auto* keys = result->AddComponent<DialogKeys>();
    keys->confirmButton = ButtonOf(next);
    keys->SetEnabled(false);  // off screen from the first frame on
    result->AddComponent<KeysWhileSlidIn>();
}

int StoredInt(const PreferenceStore* store, const char* key, int count) {
    const int value = store ? store->GetInt(key) : 0;
    return value >= 0 && value < count ? value : 0;
}

}  // namespace

namespace RaceHud {

void Build(Engine& e, Transform* canvas, mainSceneScript& scene,
           raceControllerScript& raceController) {
    const PreferenceStore* store = e.Get<PreferenceStore>();
    const GameConstants* catalogue = e.Get<GameConstants>();
    const RaceSettings& settings = raceController.Settings();
    const int trackIndex = settings.trackIndex;
    const bool known = catalogue && trackIndex < static_cast<int>(catalogue->tracks.size());
    const track* shown = known ? &catalogue->tracks[static_cast<size_t>(trackIndex)] : nullptr;
    const bool lapRace = shown && !settings.mode.ChasesCars();
    raceControllerScript* race = &raceController;
    DressDrivingControls(*CreateDrivingControls(
        e, canvas, StoredInt(store, PrefKeys::controller, kControlSchemeCount)));
    BuildRaceInfo(e, canvas);
    BuildRaceTimes(e, canvas, scene, race, lapRace);
    BuildSpeed(e, canvas, scene);
    if (shown) BuildTrackMap(e, canvas, scene, race, *shown, trackIndex);
    BuildHitPoints(e, canvas, scene);
    BuildPauseButton(e, canvas, scene);
    BuildCountdown(e, canvas, shown, lapRace);
    scene.pauseMenu = BuildPauseMenu(e, canvas, scene);
    BuildResultPanel(e, canvas, scene, race);
}

}  // namespace RaceHud
