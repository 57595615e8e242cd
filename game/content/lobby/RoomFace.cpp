/*
 * Builds the screen of a joined room by hand in code: the boxes for players, map, car and chat,
 * the READY and START RACE buttons, and two menus laid over it. BuildRoomFace runs the helpers in
 * order. BuildPlayers comes first because it makes the PlayerListDisplay that the later helpers
 * fill with pointers to their texts, pictures and buttons. Clicks travel the other way, through
 * small lambdas that hold that display, or the PlayerChat, and call its handlers. The lobby's
 * network object gets the room panel and its name label.
 */
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClipRect.h"
#include "engine/ui/DialogKeys.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayout.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/content/lobby/LobbyParts.h"
#include "game/foundation/GameConstants.h"
#include "game/lobby/LobbyGameNetwork.h"
#include "game/lobby/LobbyNotice.h"
#include "game/lobby/PlayerChat.h"
#include "game/lobby/PlayerListDisplay.h"

using namespace engine;
using GarageParts::Label;

namespace {

const Color kNoticeColour = Color::FromHex(0xFF8A00);

// Null in gives null out, so the result can go straight into a DialogKeys field.
Button* ButtonOf(GameObject* object) {
    return object ? object->GetComponent<Button>() : nullptr;
}

// A box of the room screen with a small caption at its top-left.
Transform* Box(Engine& e, Transform* parent, const char* name, const UiRect& rect,
               const char* caption) {
    // The box is only a background: with raycastTarget off it never takes the pointer itself. A
    // null caption makes a bare box, for callers that put their own text at the top.
    GameObject* box = CreateImage(e, parent, name, rect, "", Style::panel);
    box->GetComponent<Image>()->raycastTarget = false;
    if (caption) {
        Label(e, &box->transform(), "Caption", Style::At(0, 1, 24, -14, 400, 50), caption, 30,
              Style::money, Text::Align::Left)
            ->bold = true;
    }
    return &box->transform();
}

// The players of the room, one row each, refreshed every second.
PlayerListDisplay* BuildPlayers(Engine& e, Transform* room) {
    Transform* box = Box(e, room, "PlayersBox", Style::At(0, 0, 40, 40, 700, 860), nullptr);
    // Takes the place and style of a Box caption, which is why Box was given none: the screen
    // needs a pointer to this text, and Box does not return its caption.
    Text* count = Label(e, box, "playerCountText", Style::At(0, 1, 24, -14, 400, 50), "PLAYERS", 30,
                        Style::money, Text::Align::Left);
    count->bold = true;
    GameObject* list = e.CreateObject("PlayerListDisplay", box);
    auto* listRect = list->AddComponent<RectTransform>();
    // Starts 70 below the top of the box to clear the count; 70 + 780 = 850 keeps it inside the
    // box's height of 860.
    ApplyUiRect(*listRect, Style::At(0.5f, 1, 0, -70, 700, 780));
    auto* layout = list->AddComponent<VerticalLayout>();
    layout->spacing = 10;
    layout->padding = 12;
    layout->fitHeight = false;
    // This component is the controller of the whole room screen, not just of the list, and it
    // lives on the list's object. BuildRoomFace and the other helpers go on filling its fields
    // after this returns.
    auto* screen = list->AddComponent<PlayerListDisplay>();
    screen->playerItemTemplate = LobbyParts::kPlayerRow;
    screen->playerCountText = count;
    return screen;
}

// The map: its picture with its name and mode on the band along its foot, and the master's
// arrows at its sides.
void BuildMap(Engine& e, Transform* room, PlayerListDisplay& s) {
    // The middle column is stacked from the foot with gaps of 20: the ready button covers 40 to
    // 170, the car box 190 to 530 and the map 550 to 900. The players and chat boxes also end at
    // 40 + 860 = 900, so a change to one height means moving its neighbours.
    Transform* box = Box(e, room, "MapBox", Style::At(0, 0, 780, 550, 560, 350), nullptr);
    GameObject* picture =
        CreateImage(e, box, "trackImage", Style::Centered(0, 0, 500, 300), "", Color{});
    picture->GetComponent<Image>()->raycastTarget = false;
    picture->GetComponent<Image>()->preserveAspect = true;
    s.trackImage = picture->GetComponent<Image>();
    // The name and mode are children of the picture, so their offsets count from its corners and
    // not from those of the box.
    Transform* p = &picture->transform();
    Text* name = Label(e, p, "trackNameText", Style::At(0, 0, 24, 8, 300, 64), "", 36, Style::text,
                       Text::Align::Left);
    name->bold = true;
    name->bestFit = true;
    name->minFontSize = 20;
    s.trackNameText = name;
    // No pointer to this label is handed to the screen, unlike the name above, so it has to be
    // reached through the object tree. Keep its object name when changing it.
    Label(e, p, "TrackTypeText", Style::At(1, 0, -24, 8, 200, 64), "", 32, Style::accent,
          Text::Align::Right)
        ->bold = true;
    // The handlers store this pointer and run at later clicks, without owning the screen, so it
    // has to outlive the buttons.
    PlayerListDisplay* screen = &s;
    // Both arrows share one handler and differ only in the step, -1 or 1. Each stands 20 outside
    // the box and reaches 100 into it, over the picture's edge at 30, so they are made after the
    // picture to be drawn on top of it.
    s.trackPrevButton = Widgets::Button(
        e, box, "trackPrevButton", Style::At(0, 0.5f, -20, 0, 120, 120), "<",
        [screen] { screen->OnChangeMapClick(-1); }, Style::panelLight);
    s.trackNextButton = Widgets::Button(
        e, box, "trackNextButton", Style::At(1, 0.5f, 20, 0, 120, 120), ">",
        [screen] { screen->OnChangeMapClick(1); }, Style::panelLight);
}

// The car: its name and the way to the stage on top, its picture with the arrows below, and
// the note for a player without one.
void BuildCar(Engine& e, Transform* room, PlayerListDisplay& s) {
    Transform* box = Box(e, room, "CarBox", Style::At(0, 0, 780, 190, 560, 340), nullptr);
    Text* name = Label(e, box, "carNameText", Style::At(0, 1, 24, -20, 270, 80), "",
                       Style::buttonTextSize, Style::text, Text::Align::Left);
    name->bold = true;
    name->bestFit = true;
    name->minFontSize = 24;
    s.carNameText = name;
    PlayerListDisplay* screen = &s;
    GameObject* view = Widgets::Button(
        e, box, "OnSelectCarClick", Style::At(1, 1, -16, -14, 240, 120), "3D VIEW",
        [screen] { screen->OnSelectCarClick(); }, Style::panelLight);
    GarageParts::DimWhenLocked(view);
    // The picture has no sprite yet; the screen gets its Image to fill in later. It does not take
    // the pointer, as the arrows partly cover it.
    GameObject* picture =
        CreateImage(e, box, "carImage", Style::At(0.5f, 0, 0, 10, 400, 200), "", Color{});
    picture->GetComponent<Image>()->raycastTarget = false;
    picture->GetComponent<Image>()->preserveAspect = true;
    s.carImage = picture->GetComponent<Image>();
    // Unlike the map's arrows, these two are not kept in fields of the screen; only their handlers
    // connect them to it.
    Widgets::Button(
        e, box, "OnRoomChangeCarClick(-1)", Style::At(0, 0, -20, 50, 120, 120), "<",
        [screen] { screen->OnRoomChangeCarClick(-1); }, Style::panelLight);
    Widgets::Button(
        e, box, "OnRoomChangeCarClick(1)", Style::At(1, 0, 20, 50, 120, 120), ">",
        [screen] { screen->OnRoomChangeCarClick(1); }, Style::panelLight);
    // Fills the box and is made last, so when shown it lies over the name, picture and buttons.
    // Its raycastTarget is not switched off here, unlike that of the pictures.
    GameObject* note = CreateImage(e, box, "noCarNote", Style::Fill(), "", GarageParts::kDialogBox);
    Label(e, &note->transform(), "Text", Style::Centered(0, 0, 480, 260),
          "BUY A CAR IN THE GARAGE FIRST", Style::buttonTextSize, Style::accent)
        ->bold = true;
    // Starts hidden; the screen switches it through noCarNote.
    note->SetActive(false);
    s.noCarNote = note;
}

// The chat: the messages, newest at the bottom, over the input and its send button.
PlayerChat* BuildChat(Engine& e, Transform* room) {
    Transform* box = Box(e, room, "ChatBox", Style::At(1, 0, -40, 40, 520, 860), "CHAT");
    // ScrollingList hands back two things: the content object as its result, and the scroller
    // through this pointer.
    ScrollRect* scroll = nullptr;
    GameObject* content = LobbyParts::ScrollingList(
        e, box, "ChatWindow", Style::At(0.5f, 1, 0, -70, 480, 560), "PlayerChat", 4, &scroll);
    // Keeps the view at the end of the list, where the newest message is.
    scroll->followEnd = true;
    auto* chat = content->AddComponent<PlayerChat>();
    chat->messageTemplate = LobbyParts::kMessageRow;

    // Fits between the input and the messages: it covers 166 to 216 from the foot, above the
    // input's top at 150 and below the window's lower edge at 860 - 70 - 560 = 230.
    Text* notice =
        Label(e, box, "chatNotice", Style::At(0.5f, 0, 0, 166, 480, 50), "", 28, kNoticeColour);
    notice->bold = true;
    notice->bestFit = true;
    notice->minFontSize = 18;
    // The notice sits on the label's own object and is given that label to write to; the chat only
    // knows the notice.
    auto* chatNotice = notice->gameObject().AddComponent<LobbyNotice>();
    chatNotice->text = notice;
    chat->chatNotice = chatNotice;

    GameObject* input =
        CreateInputField(e, box, "ChatMessage", Style::At(0, 0, 20, 20, 290, 130), "Message");
    input->GetComponent<Image>()->color = Style::field;
    // Cuts off a message that is longer than the field, so it does not run under the SEND button.
    input->AddComponent<ClipRect>();
    auto* field = input->GetComponent<InputField>();
    // This is the field's own text, the one typing changes. The chat gets it directly below, so it
    // must not be replaced by a separate label.
    Text* typed = field->textComponent;
    typed->gameObject().SetName("_messageText");
    typed->fontSize = 34;
    typed->color = Style::text;
    // On a text stretched over its parent a negative size is an inset: 290 - 40 leaves 250 for the
    // words.
    typed->GetComponent<RectTransform>()->sizeDelta = {-40.0f, 0.0f};
    // A field may have no placeholder. If it has one, it takes the same size and inset as the
    // typed text, so the words do not jump when typing starts.
    if (auto* hint = field->placeholder.get()) {
        hint->GetComponent<Text>()->fontSize = 34;
        hint->GetComponent<RectTransform>()->sizeDelta = {-40.0f, 0.0f};
    }
    chat->_messageText = typed;
    Widgets::Button(
        e, box, "OnSendClick", Style::At(1, 0, -20, 20, 170, 130), "SEND",
        [chat] { chat->OnSendClick(); }, Style::accent);
    return chat;
}

// The question before a player is removed; the room screen binds its OK to that player.
GameObject* BuildKickMenu(Engine& e, Transform* canvas, PlayerListDisplay& s) {
    // Hangs on the canvas and not on the room, so it has its own place in the drawing order and is
    // shown and hidden by itself.
    GameObject* menu = GarageParts::ModalPanel(e, canvas, "kickMenu", {1000, 540});
    Transform* box = menu->transform().Find("Box");
    GarageParts::PanelTitle(e, box, "KICK PLAYER?");
    s.kickText = Label(e, box, "kickText", Style::At(0.5f, 1, 0, -150, 900, 180), "",
                       Style::labelSize, Style::text);
    // Has no action yet, because the player to remove is only known when the question is asked.
    Widgets::Button(e, box, "ButtonOK", Style::At(0.5f, 0, -230, 50, 420, 140), "KICK", nullptr,
                    Style::accent);
    PlayerListDisplay* screen = &s;
    Widgets::Button(
        e, box, "OnKickCancelClick", Style::At(0.5f, 0, 230, 50, 420, 140), "NO",
        [screen] { screen->OnKickCancelClick(); }, Style::panelLight);
    auto* keys = menu->AddComponent<DialogKeys>();
    // Both buttons are looked up by object name inside the box, so renaming one above means
    // renaming it here too.
    keys->confirmButton = ButtonOf(&box->Find("ButtonOK")->gameObject());
    keys->cancelButton = ButtonOf(&box->Find("OnKickCancelClick")->gameObject());
    return menu;
}

// Over the stage: the title, the arrows through the owned cars and OK. Nothing behind them
// takes the pointer, so a drag turns the camera round the car.
GameObject* BuildSelectCarMenu(Engine& e, Transform* canvas, PlayerListDisplay& s) {
    GameObject* menu =
        Widgets::HiddenPanel(e, canvas, "selectCarMenu", Style::Fill(), Style::clear);
    menu->GetComponent<Image>()->raycastTarget = false;
    Transform* panel = &menu->transform();
    Label(e, panel, "Title", Style::At(0.5f, 1, 0, -40, 1000, 100), "YOUR CAR", Style::titleSize,
          Style::text)
        ->bold = true;
    PlayerListDisplay* screen = &s;
    Widgets::Button(
        e, panel, "OnChangeCarClick(-1)", Style::Centered(-760, 0, 140, 220), "<",
        [screen] { screen->OnChangeCarClick(-1); }, Style::panelLight);
    Widgets::Button(
        e, panel, "OnChangeCarClick(1)", Style::Centered(760, 0, 140, 220), ">",
        [screen] { screen->OnChangeCarClick(1); }, Style::panelLight);
    GameObject* ok = Widgets::Button(
        e, panel, "OnSelectCarOKClick", Style::At(0.5f, 0, 0, 50, 420, 140), "OK",
        [screen] { screen->OnSelectCarOKClick(); }, Style::accent);
    // There is no separate way to cancel here, so both keys press OK.
    auto* keys = menu->AddComponent<DialogKeys>();
    keys->confirmButton = ButtonOf(ok);
    keys->cancelButton = ButtonOf(ok);
    return menu;
}

}  // namespace

namespace LobbyParts {

// Order matters. The room panel comes first as the parent, then the players, whose display the
// later parts need, then the chat before the keys that look up its button. The two menus come last
// and on the canvas, so they are drawn over the room. The lobby's network must be set, as it is
// written to at once.
PlayerListDisplay* BuildRoomFace(Engine& e, Transform* canvas, const Lobby& lobby) {
    // Built shown, so that its controllers take their calls from the start; the lobby hides it
    // when it starts.
    GameObject* createdRoom =
        Widgets::HiddenPanel(e, canvas, "createdRoom", Style::Fill(), Style::clear);
    createdRoom->GetComponent<Image>()->raycastTarget = false;
    Transform* room = &createdRoom->transform();
    lobby.network->createdRoom = createdRoom;

    Text* name = Label(e, room, "createdRoomName", Style::At(0.5f, 1, 0, -30, 860, 120), "",
                       Style::titleSize, Style::text);
    name->bold = true;
    name->bestFit = true;
    name->minFontSize = 30;
    lobby.network->createdRoomName = name;

    PlayerListDisplay* screen = BuildPlayers(e, room);
    screen->constants = e.Get<GameConstants>();
    screen->createdRoom = createdRoom;
    screen->panels = lobby.panels;
    // Without the constants the list stays empty. Otherwise every car of the catalogue is added by
    // name, in catalogue order.
    if (screen->constants) {
        for (const vehicle& car : screen->constants->vehicles)
            screen->openedCars.push_back(car.name);
    }
    Widgets::Button(
        e, room, "OnBackButtonClick", Style::At(0, 1, 40, -40, 260, 120), "BACK",
        [screen] { screen->OnBackButtonClick(); }, Style::panelLight);
    BuildMap(e, room, *screen);
    BuildCar(e, room, *screen);

    screen->readyButton = Widgets::Button(
        e, room, "readyButton", Style::At(0, 0, 780, 40, 560, 130), "READY",
        [screen] { screen->OnReadyButtonClick(); }, Style::panelLight);
    GarageParts::DimWhenLocked(screen->readyButton);
    // Takes exactly the place of READY. Neither is hidden here; the screen holds both and has to
    // choose which one shows. While both are active this one, made later, lies on top.
    screen->raceButton = Widgets::Button(
        e, room, "raceButton", Style::At(0, 0, 780, 40, 560, 130), "START RACE",
        [screen] { screen->OnRaceButtonClick(); }, Style::accent);
    GarageParts::DimWhenLocked(screen->raceButton);
    LobbyParts::AddButtonIcon(e, *screen->raceButton, "flag");

    PlayerChat* chat = BuildChat(e, room);
    // Enter sends the typed message; Escape leaves the room.
    auto* keys = createdRoom->AddComponent<DialogKeys>();
    // SEND sits deeper, inside the chat box, and needs the search through all children; BACK is a
    // direct child of the room.
    keys->confirmButton = ButtonOf(&room->FindInChildren("OnSendClick")->gameObject());
    keys->cancelButton = ButtonOf(&room->Find("OnBackButtonClick")->gameObject());
    (void)chat;

    screen->kickMenu = BuildKickMenu(e, canvas, *screen);
    screen->selectCarMenu = BuildSelectCarMenu(e, canvas, *screen);
    return screen;
}

}  // namespace LobbyParts
