#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "game/ads/adsScript.h"
#include "game/ads/moneyShopScript.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace GarageParts {

void BuildMoneyShop(Engine& e, Transform* canvas, garageScript&) {
    // The run's advertising controller; a later garage's removes itself in favour of the first.
    GameObject* controller = e.CreateObject(adsScript::kObjectName);
    auto* ads = controller->AddComponent<adsScript>();
    if (const auto* store = e.Get<PreferenceStore>()) {
        ads->Configure(store->file().parent_path().string());
    }

    // Beside the money at the top: the way in. It comes before the dialogs, so that an open one
    // covers it like the rest of the screen.
    GameObject* open =
        Widgets::Button(e, canvas, "OnMoneyButtonClick", Style::At(1, 1, -650, -20, 120, 120), "+",
                        nullptr, Style::accent);

    GameObject* panel = ModalPanel(e, canvas, "MoneyShop", {1000, 620});
    auto* shop = panel->AddComponent<moneyShopScript>();
    open->GetComponent<engine::Button>()->onClick.AddListener(
        [shop] { shop->OnMoneyButtonClick(); });
    shop->moneyShopMenu = panel;
    Transform* box = panel->transform().Find("Box");
    PanelTitle(e, box, "MONEY SHOP");
    Label(e, box, "Text", Style::At(0.5f, 1, 0, -150, 900, 60), "Watch a short video for",
          Style::labelSize, Style::text);
    Icon(e, box, "MoneyIcon", Style::Centered(-150, 40, 100, 100), "money");
    Text* reward = Label(e, box, "MoneyShopReward", Style::Centered(70, 40, 320, 110),
                         "+" + std::to_string(moneyShopScript::kVideoReward), 80, Style::money,
                         Text::Align::Left);
    reward->bold = true;
    // One line, whatever the reward grows to.
    reward->bestFit = true;
    Widgets::Button(
        e, box, "OnWatchAdsClick", Style::At(0.5f, 0, -230, 50, 420, 140), "WATCH",
        [shop] { shop->OnWatchAdsClick(); }, Style::accent);
    Widgets::Button(
        e, box, "OnMoneyShopBackClick", Style::At(0.5f, 0, 230, 50, 420, 140), "BACK",
        [shop] { shop->OnMoneyShopBackClick(); }, Style::panelLight);
}

}  // namespace GarageParts
