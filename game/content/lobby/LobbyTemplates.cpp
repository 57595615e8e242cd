#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/content/lobby/LobbyParts.h"
#include "game/lobby/PlayerListDisplay.h"
#include "game/lobby/RoomListDisplay.h"

using namespace engine;

namespace {

constexpr float kRowWidth = 1000;  // the list gives its rows its own width

GameObject* RowBase(Engine& e, const char* name, float height, Color color) {
    GameObject* row =
        CreateImage(e, nullptr, name, Style::Centered(0, 0, kRowWidth, height), "", color);
    row->GetComponent<Image>()->raycastTarget = false;
    return row;
}

// A left-aligned text of a row, shrunk as far as minSize where it does not fit.
Text* FittedText(Engine& e, Transform* row, const char* name, const UiRect& rect, int size,
                 int minSize) {
    Text* text = GarageParts::Label(e, row, name, rect, "", size, Style::text, Text::Align::Left);
    text->bestFit = true;
    text->minFontSize = minSize;
    return text;
}

// One room of the lobby: its name and map at the left, its players and state in the middle,
// the connect button at the right, greyed while the room is full.
GameObject* BuildRoomRow(Engine& e) {
    GameObject* row = RowBase(e, LobbyParts::kRoomRow, 150, Style::panelLight);
    Transform* r = &row->transform();
    Text* name = FittedText(e, r, "RoomName", Style::At(0, 0.5f, 30, 24, 450, 64), 44, 24);
    name->bold = true;
    GarageParts::Label(e, r, "MapName", Style::At(0, 0.5f, 30, -34, 450, 50), "", 32, Style::money,
                       Text::Align::Left);
    GarageParts::Icon(e, r, "PlayersIcon", Style::At(0, 0.5f, 500, 0, 56, 56), "people",
                      Style::money);
    GarageParts::Label(e, r, "PlayersCount", Style::At(0, 0.5f, 566, 0, 110, 64), "", 44,
                       Style::text, Text::Align::Left)
        ->bold = true;
    GarageParts::Label(e, r, "Status", Style::At(0, 0.5f, 690, 0, 160, 64), "", 32, Style::money,
                       Text::Align::Left)
        ->bold = true;
    GameObject* connect =
        Widgets::Button(e, r, "ButtonConnect", Style::At(1, 0.5f, -16, 0, 220, 120), "JOIN",
                        nullptr, Style::accent);
    GarageParts::DimWhenLocked(connect);
    auto* list = row->AddComponent<RoomList>();
    list->_roomNameText = name;
    return row;
}

// One player of the room: the state mark, the nickname, the state in words and, for the
// master, the kick button. The nickname is the row's first text.
GameObject* BuildPlayerRow(Engine& e) {
    GameObject* row = RowBase(e, LobbyParts::kPlayerRow, 140, Style::panelLight);
    Transform* r = &row->transform();
    Text* name = FittedText(e, r, "PlayerName", Style::At(0, 0.5f, 96, 0, 300, 80), 40, 22);
    name->bold = true;
    CreateImage(e, r, "isReady", Style::At(0, 0.5f, 28, 0, 44, 44), "", Style::money)
        ->GetComponent<Image>()
        ->raycastTarget = false;
    Text* state = GarageParts::Label(e, r, "isReadyText", Style::At(1, 0.5f, -214, 0, 140, 64),
                                     "\u2026", 36, Style::money, Text::Align::Center);
    state->bold = true;
    Widgets::Button(e, r, "KickButton", Style::At(1, 0.5f, -14, 0, 180, 120), "KICK", nullptr,
                    Style::panel);
    row->AddComponent<PlayerListItem>();
    return row;
}

// One line of the chat, wrapped and shrunk to fit a long message.
GameObject* BuildMessageRow(Engine& e) {
    GameObject* row = RowBase(e, LobbyParts::kMessageRow, 84, Style::clear);
    FittedText(e, &row->transform(), "PlayerMessageText", Style::Fill(), 30, 16);
    return row;
}

}  // namespace

namespace LobbyParts {

void RegisterRowTemplates(Engine& e) {
    e.templates().Register(kRoomRow, BuildRoomRow);
    e.templates().Register(kPlayerRow, BuildPlayerRow);
    e.templates().Register(kMessageRow, BuildMessageRow);
}

}  // namespace LobbyParts
