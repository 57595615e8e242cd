#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/content/Style.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/CarFiguresPanel.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

constexpr float kRowTop = -100.0f;  // below the panel's title
constexpr float kRowHeight = 130.0f;
constexpr float kSegmentWidth = 84.0f;
constexpr float kSegmentGap = 10.0f;
constexpr int kSegments = 4;

// One figure: its caption at the left, the number in bold at the right and, for the tuned
// figures, a bar of four segments under them (hollow until the level is bought).
void FigureRow(Engine& e, Transform* panel, int row, const char* caption, const char* figure,
               const char* bar) {
    const float top = kRowTop - static_cast<float>(row) * kRowHeight;
    GarageParts::Label(e, panel, "Caption" + std::to_string(row), Style::At(0, 1, 30, top, 220, 50),
                       caption, 30, Style::money, Text::Align::Left)
        ->bold = true;
    GarageParts::Label(e, panel, figure, Style::At(1, 1, -30, top - 2, 200, 56), "0",
                       Style::labelSize + 4, Style::text, Text::Align::Right)
        ->bold = true;
    if (!bar) return;
    for (int k = 1; k <= kSegments; ++k) {
        const float x = 30.0f + static_cast<float>(k - 1) * (kSegmentWidth + kSegmentGap);
        GameObject* segment =
            CreateImage(e, panel, bar + std::to_string(k),
                        Style::At(0, 1, x, top - 62, kSegmentWidth, 30), "", Style::accent);
        auto* image = segment->GetComponent<Image>();
        image->raycastTarget = false;
        image->fillCenter = false;
    }
}

// With no car to describe (none owned, none on show) the figures read "-" and the bars are
// hollow, instead of keeping what the last car wrote. The showroom's cars write them too as
// they assemble, which is not the player's car.
class FiguresWithoutCar : public Component {
  public:
    const garageScript* garage = nullptr;

    void LateUpdate() override {
        const bool describesCar = garage && (garage->currentVehicle ||
                                             (garage->carShop && garage->carShop->activeSelf()));
        if (describesCar) {
            blank_ = false;
            return;
        }
        if (blank_) return;
        for (const char* figure : kFigures) {
            if (Transform* found = transform().Find(figure)) {
                if (auto* text = found->gameObject().GetComponent<Text>()) text->text = "-";
            }
        }
        for (const char* bar : kBars) {
            for (int k = 1; k <= kSegments; ++k) {
                if (Transform* found = transform().Find(bar + std::to_string(k))) {
                    if (auto* image = found->gameObject().GetComponent<Image>()) {
                        image->fillCenter = false;
                    }
                }
            }
        }
        blank_ = true;
    }

  private:
    static constexpr const char* kFigures[] = {"SpecsEngineText", "SpecsBrakeText",
                                               "SpecsSteerText", "SpecsHitpointsText"};
    static constexpr const char* kBars[] = {"SpecsEngine", "SpecsBrake", "SpecsSteer"};
    bool blank_ = false;
};

}  // namespace

namespace GarageParts {

void BuildCarSpecs(Engine& e, garageScript& g) {
    if (!g.carSpecsMenu) return;
    GameObject* panel =
        CreateImage(e, &g.carSpecsMenu->transform(), "CarSpecs", Style::Fill(), "", Style::clear);
    panel->GetComponent<Image>()->raycastTarget = false;
    panel->AddComponent<carSpecsScript>();
    panel->AddComponent<FiguresWithoutCar>()->garage = &g;
    Transform* s = &panel->transform();
    FigureRow(e, s, 0, "ENGINE", "SpecsEngineText", "SpecsEngine");
    FigureRow(e, s, 1, "BRAKES", "SpecsBrakeText", "SpecsBrake");
    FigureRow(e, s, 2, "HANDLING", "SpecsSteerText", "SpecsSteer");
    FigureRow(e, s, 3, "HIT POINTS", "SpecsHitpointsText", nullptr);
}

}  // namespace GarageParts
