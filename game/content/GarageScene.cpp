#include "engine/core/Engine.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/PostProcess.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/content/GarageRoom.h"
#include "game/content/Scenes.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PostProcessSwitch.h"
#include "game/garage/garageScript.h"

using namespace engine;

namespace {

Text* Label(Engine& e, Transform* parent, std::string name, const UiRect& rect, std::string text,
            int size, Color color, Text::Align align = Text::Align::Center) {
    auto* label = CreateText(e, parent, std::move(name), rect, std::move(text), size)->GetComponent<Text>();
    label->color = color;
    label->alignment = align;
    label->raycastTarget = false;
    return label;
}

// The 3D rooms and the points the camera and the car use.
void BuildRooms(Engine& e, garageScript& g) {
    g.garage = e.CreateObject("garage");
    g.spawnPoint = BuildGarageRoom(e, *g.garage);
    g.carShop = e.CreateObject("carShop");

    // The resting view: in front of the car, a little above it.
    GameObject* pivot = e.CreateObject("PaintPivot");
    pivot->transform().SetLocalPosition({2.8f, 1.7f, -5.6f});
    pivot->transform().LookAt({0.0f, 0.7f, 0.0f});
    g.currentTarget = pivot;

    g.mainCamera = e.CreateObject("MainCamera");
    g.mainCamera->SetTag("MainCamera");
    g.mainCamera->transform().SetPositionAndRotation(pivot->transform().position(),
                                                      pivot->transform().rotation());
    auto* camera = g.mainCamera->AddComponent<Camera>();
    camera->fieldOfView = 50.0f;
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 60.0f;
    camera->clearFlags = Camera::ClearFlags::SolidColor;
    camera->backgroundColor = Color::FromHex(0x0B0E12);
    g.mainCamera->AddComponent<PostProcess>();
    g.mainCamera->AddComponent<PostProcessSwitch>();
}

// Name, money and gold along the top of the screen.
void BuildTopBar(Engine& e, Transform* canvas, garageScript& g) {
    Label(e, canvas, "PlayerNameTopText", Style::At(0, 1, 40, -30, 700, 80), "", Style::labelSize,
          Style::text, Text::Align::Left);
    CreateImage(e, canvas, "MoneyIcon", Style::At(1, 1, -560, -40, 60, 60), "money", engine::Color{})
        ->GetComponent<Image>()->raycastTarget = false;
    g.playerMoneyText = Label(e, canvas, "playerMoneyText", Style::At(1, 1, -250, -30, 290, 80), "0",
                              Style::labelSize, Style::text, Text::Align::Left);
    g.playerMoneyText->bold = true;
    CreateImage(e, canvas, "GoldIcon", Style::At(1, 1, -210, -40, 60, 60), "gold", engine::Color{})
        ->GetComponent<Image>()->raycastTarget = false;
    g.playerGoldText = Label(e, canvas, "playerGoldText", Style::At(1, 1, -40, -30, 150, 80), "0",
                             Style::labelSize, Style::gold, Text::Align::Left);
    g.playerGoldText->bold = true;
}

void BuildPlayerNameMenu(Engine& e, Transform* canvas, garageScript& g) {
    g.playerNameMenu = Widgets::HiddenPanel(e, canvas, "playerNameMenu", Style::Centered(0, 0, 1000, 560), Style::panel);
    Transform* panel = &g.playerNameMenu->transform();
    Label(e, panel, "Title", Style::At(0.5f, 1, 0, -40, 900, 100), "YOUR NAME", Style::titleSize, Style::text)->bold = true;
    GameObject* input = CreateInputField(e, panel, "playerNameInput", Style::Centered(0, 20, 840, 130), "Name");
    input->GetComponent<Image>()->color = Style::field;
    g.playerNameInput = input->GetComponent<InputField>();
    g.playerNameInput->characterLimit = 16;
    g.playerNameText = g.playerNameInput->textComponent;
    g.playerNameText->fontSize = Style::buttonTextSize;
    g.playerNameText->color = Style::text;
    g.playerNameText->alignment = Text::Align::Center;
    Widgets::Button(e, panel, "OnPlayerNameOkClick", Style::At(0.5f, 0, 0, 50, 420, 140), "OK",
                    [&g] { g.OnPlayerNameOkClick(); }, Style::accent);
}

void BuildMainMenu(Engine& e, Transform* canvas, garageScript& g) {
    g.mainMenu = Widgets::HiddenPanel(e, canvas, "mainMenu", Style::Centered(0, -40, 900, 760), Style::panel);
    Transform* panel = &g.mainMenu->transform();
    Label(e, panel, "Title", Style::At(0.5f, 1, 0, -40, 800, 120), "RUSTWING", 96, Style::accent)->bold = true;
    Widgets::Button(e, panel, "OnExitClick", Style::At(0.5f, 0, 0, 50, 560, 140), "EXIT",
                    [&g] { g.OnExitClick(); }, Style::panelLight);
}

void BuildGarageMenu(Engine& e, Transform* canvas, garageScript& g) {
    g.garageMenu = Widgets::HiddenPanel(e, canvas, "garageMenu", Style::Fill(), Style::clear);
    g.garageMenu->GetComponent<Image>()->raycastTarget = false;
    Transform* panel = &g.garageMenu->transform();
    Widgets::Button(e, panel, "Tuning", Style::At(0, 0, 40, 40, 420, 150), "TUNING", nullptr, Style::panelLight);
    Widgets::Button(e, panel, "Race", Style::At(1, 0, -40, 40, 420, 150), "RACE", nullptr, Style::accent);
    g.garagePrev = Widgets::Button(e, panel, "garagePrev", Style::At(0, 0.5f, 40, 0, 140, 140), "<", nullptr, Style::panelLight);
    g.garageNext = Widgets::Button(e, panel, "garageNext", Style::At(1, 0.5f, -40, 0, 140, 140), ">", nullptr, Style::panelLight);

    GameObject* buyFirst = Widgets::HiddenPanel(e, canvas, "BuyFirstCar", Style::Centered(0, 0, 900, 420), Style::panel);
    Label(e, &buyFirst->transform(), "Text", Style::At(0.5f, 1, 0, -60, 820, 200),
          "BUY YOUR FIRST CAR IN THE CAR SHOP", Style::titleSize - 16, Style::text)->bold = true;
}

}  // namespace

void BuildGarageScene(SceneBuild& build) {
    Engine& e = build.engine();
    GameObject* mainObject = e.CreateObject("MainObject");
    auto* g = mainObject->AddComponent<garageScript>();
    g->constants = e.Get<GameConstants>();
    BuildRooms(e, *g);

    // The panels are built one per frame while the garage loads in the background.
    Transform* root = &CreateCanvas(e, "Canvas")->transform();
    build.Then([&e, g, root] {
        BuildTopBar(e, root, *g);
        BuildGarageMenu(e, root, *g);
    });
    build.Then([&e, g, root] {
        BuildMainMenu(e, root, *g);
        BuildPlayerNameMenu(e, root, *g);
        g->progressBar = Widgets::ProgressBar(e, root, "progressBar", Style::At(0.5f, 0, 0, 60, 1200, 40));
        g->progressBar->SetActive(false);
    });
}
