/*
 * Builds the hidden options panel and connects its controls to the garage script. The left half
 * holds two grids of choice buttons, graphics quality and steering, which report an index and are
 * appended to the script's lists in that order. The right half holds two sliders and two switches,
 * whose listeners hand over the control itself instead of the new value. The listeners keep a
 * reference to the script, so it has to outlive the panel.
 */
#include <cctype>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

// Ends of the view distance slider, in the metres its label prints.
constexpr float kCameraDistanceMin = 300.0f;
constexpr float kCameraDistanceMax = 1500.0f;

// The cast to unsigned char matters: std::toupper is undefined for the negative values a plain
// char can hold outside ASCII.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// One of a row of choices: an orange face that the garage dims unless it is the one chosen.
GameObject* ChoiceButton(Engine& e, Transform* panel, std::string name, int column, int row,
                         float top, std::string label, std::function<void()> action) {
    // Columns step by 390 for a width of 370 and rows by 140 for a height of 120, so gaps of 20
    // remain. Column 1, row 1 with top -230 lands at x 450, y -370.
    const UiRect rect = Style::At(0, 1, 60 + column * 390.0f, top - row * 140.0f, 370, 120);
    GameObject* button = Widgets::Button(e, panel, std::move(name), rect, std::move(label),
                                         std::move(action), Color{0.5f, 0.5f, 0.5f, 1.0f});
    button->GetComponent<Image>()->sprite = "optionFace";
    return button;
}

}  // namespace

namespace GarageParts {

void BuildOptionsMenu(Engine& e, Transform* canvas, garageScript& g) {
    g.optionsMenu = Widgets::HiddenPanel(e, canvas, "optionsMenu",
                                         Style::Centered(0, -50, 1720, 900), Style::panel);
    Transform* panel = &g.optionsMenu->transform();
    PanelTitle(e, panel, "OPTIONS");
    Widgets::Button(
        e, panel, "OnOptionsBackClick", Style::At(0, 1, 40, -30, 260, 120), "BACK",
        [&g] { g.OnOptionsBackClick(); }, Style::panelLight);

    // Left: the graphics quality and the steering scheme.
    Label(e, panel, "GraphicsCaption", Style::At(0, 1, 60, -160, 760, 60), "GRAPHICS",
          Style::labelSize, Style::money, Text::Align::Left);
    // Supplies the level names when the engine holds no quality settings, so the buttons are built
    // either way.
    QualitySettings fallback;
    const auto* quality = e.Get<QualitySettings>();
    const std::vector<std::string> levels = (quality ? quality : &fallback)->names();
    for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
        // The grid fills row by row: index 3 goes to column 1, row 1. The index is captured by
        // value because the loop variable is gone when the click comes.
        g.qualityButtons.push_back(
            ChoiceButton(e, panel, "OnQualityClick(" + std::to_string(i) + ")", i % 2, i / 2, -230,
                         Upper(levels[i]), [&g, i] { g.OnQualityClick(i); }));
    }
    Label(e, panel, "SteeringCaption", Style::At(0, 1, 60, -520, 760, 60), "STEERING",
          Style::labelSize, Style::money, Text::Align::Left);
    // The two tables run in parallel, and the position in them is the number OnControlsClick
    // receives; a reordering has to change both and that method's reading of it.
    const char* schemes[] = {"BUTTONS", "TILT", "WHEEL", "JOYSTICK"};
    const char* icons[] = {"touchButtons", "tilt", "steeringWheel", "joystick"};
    for (int i = 0; i < 4; ++i) {
        GameObject* button =
            ChoiceButton(e, panel, "OnControlsClick(" + std::to_string(i) + ")", i % 2, i / 2, -590,
                         schemes[i], [&g, i] { g.OnControlsClick(i); });
        // The icon at the left, the word beside it.
        Icon(e, &button->transform(), "Icon", Style::At(0, 0.5f, 14, 0, 84, 84), icons[i]);
        if (Transform* text = button->transform().Find("Text")) {
            text->gameObject().GetComponent<Text>()->fontSize = Style::labelSize;
            // Stretched text is made 90 narrower, and the shift by half of that, 45, takes the
            // whole inset from the left, where the icon sits.
            text->gameObject().GetComponent<RectTransform>()->sizeDelta = {-90, 0};
            text->SetLocalPosition({45, 0, 0});
        }
        g.controllerButtons.push_back(button);
    }

    // Right: the race camera's view distance, the music, and the two effect switches.
    Slider* camera = CaptionedSlider(e, panel, "CameraSlider", Style::At(0, 1, 900, -240, 700, 100),
                                     "VIEW DISTANCE", kCameraDistanceMin, kCameraDistanceMax,
                                     [](float v) { return std::to_string(std::lround(v)) + " m"; });
    camera->wholeNumbers = true;
    camera->onValueChanged.AddListener([&g, camera](float) { g.OnCameraFarChange(*camera); });

    // Only the label is in percent: a value of 0.256 reads "26 %", while the slider keeps the
    // fraction.
    Slider* music = CaptionedSlider(
        e, panel, "MusicSlider", Style::At(0, 1, 900, -450, 700, 100), "MUSIC VOLUME", 0.0f, 1.0f,
        [](float v) { return std::to_string(std::lround(v * 100.0f)) + " %"; });
    music->onValueChanged.AddListener([&g, music](float) { g.OnMusicChange(*music); });

    Toggle* particles =
        CaptionedToggle(e, panel, "Particles", Style::At(0, 1, 900, -600, 120, 120), "PARTICLES");
    // The pointer is copied into the listener, since the local variable ends with this function.
    particles->onValueChanged.AddListener(
        [&g, particles](bool) { g.OnParticlesClick(*particles); });
    Toggle* post = CaptionedToggle(e, panel, "PostProcess", Style::At(0, 1, 900, -750, 120, 120),
                                   "POST-PROCESSING");
    post->onValueChanged.AddListener([&g, post](bool) { g.OnPostProcessClick(*post); });
    Label(e, panel, "PostProcessHint", Style::At(0, 1, 1060, -830, 620, 50),
          "from the next race or garage visit", 30, Style::money, Text::Align::Left);
}

}  // namespace GarageParts
