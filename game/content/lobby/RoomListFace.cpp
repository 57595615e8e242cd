/*
 * Builds the two panels a player sees before joining a room: the list of rooms and the form for a
 * new one. BuildRoomListFace makes both, stores them in the lobby's network object, and then ties
 * the keys of the form to one button from each panel. The list is run by a RoomListDisplay on the
 * scrolling content, the form by a CreateNewRoom on the form itself. Button lambdas hold pointers
 * to these controllers, so each controller is made before its button.
 */
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClipRect.h"
#include "engine/ui/DialogKeys.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/content/Style.h"
#include "game/content/Widgets.h"
#include "game/content/garage/GarageParts.h"
#include "game/content/lobby/LobbyParts.h"
#include "game/lobby/CreateNewRoom.h"
#include "game/lobby/LobbyFunction.h"
#include "game/lobby/LobbyGameNetwork.h"
#include "game/lobby/LobbyNotice.h"
#include "game/lobby/RoomListDisplay.h"

using namespace engine;
using GarageParts::Label;

namespace {

const Color kNoticeColour = Color::FromHex(0xFF8A00);

// Starts as an empty label. The component is returned, not the text, so callers show messages
// through it and the size shrinks from 34 to no less than 20 to fit a long one.
LobbyNotice* Notice(Engine& e, Transform* parent, const char* name, const UiRect& rect) {
    Text* text = Label(e, parent, name, rect, "", 34, kNoticeColour);
    text->bold = true;
    text->bestFit = true;
    text->minFontSize = 20;
    auto* notice = text->gameObject().AddComponent<LobbyNotice>();
    notice->text = text;
    return notice;
}

// The rooms on offer: BACK to the garage (the connection stays) and the title above, the
// scrolling rows with their column captions, and the way out of online play below.
GameObject* BuildRooms(Engine& e, Transform* canvas, const LobbyParts::Lobby& lobby) {
    GameObject* rooms =
        Widgets::HiddenPanel(e, canvas, "rooms", Style::At(0, 0, 40, 40, 1180, 1000), Style::panel);
    Transform* panel = &rooms->transform();

    // An invisible group, but its name counts: the footer holds another button also named
    // OnBackClick, and the path through RoomsHeader tells them apart.
    GameObject* header = e.CreateObject("RoomsHeader", panel);
    ApplyUiRect(*header->AddComponent<RectTransform>(), Style::At(0.5f, 1, 0, 0, 1180, 170));
    // Copied out so that the handler keeps the pointer itself and not a reference to lobby, which
    // need not live longer than this call.
    LobbyFunction* functions = lobby.functions;
    Widgets::Button(
        e, &header->transform(), "OnBackClick", Style::At(0, 1, 30, -30, 260, 120), "BACK",
        [functions] { functions->OnBackClick(); }, Style::panelLight);
    Text* title = Label(e, &header->transform(), "Title", Style::At(0, 1, 330, -30, 800, 120),
                        "ONLINE ROOMS", Style::titleSize, Style::text, Text::Align::Left);
    title->bold = true;
    title->bestFit = true;

    // Captions over the rows' columns.
    const struct {
        const char* name;
        // Measured from the left edge of the panel, not of a row. The list is 1120 wide and
        // centred in 1180, so it starts at 30, and a caption at 72 stands 72 - 30 = 42 into the
        // row. If the columns of the row template move, move these as well.
        float x;
        const char* words;
    } captions[] = {{"RoomCaption", 72, "ROOM / MAP"},
                    {"PlayersCaption", 542, "PLAYERS"},
                    {"StatusCaption", 732, "STATUS"}};
    for (const auto& caption : captions) {
        // The captions cover 180 to 224 from the top, between the header's end at 170 and the
        // list's start at 232. They belong to the panel, so they stay put while the rows scroll.
        Label(e, panel, caption.name, Style::At(0, 1, caption.x, -180, 240, 44), caption.words, 28,
              Style::money, Text::Align::Left)
            ->bold = true;
    }

    ScrollRect* scroll = nullptr;
    GameObject* content = LobbyParts::ScrollingList(e, panel, "RoomListWindow",
                                                    Style::At(0.5f, 1, 0, -232, 1120, 600),
                                                    "RoomContent", 12, &scroll);
    auto* browser = content->AddComponent<RoomListDisplay>();
    browser->roomTemplate = LobbyParts::kRoomRow;
    // Made a child of the window and not of the content, so it neither scrolls with the rows nor
    // counts as one of them. It watches the content through its list field.
    Text* hint = Label(
        e, &scroll->gameObject().transform(), "EmptyListHint", Style::Centered(0, 0, 900, 200),
        "No rooms yet.\nCreate one and others can join it.", Style::labelSize, Style::money);
    hint->gameObject().AddComponent<EmptyListHint>()->list = content;

    GameObject* footer = e.CreateObject("RoomsFooter", panel);
    ApplyUiRect(*footer->AddComponent<RectTransform>(), Style::At(0.5f, 0, 0, 0, 1180, 170));
    // Same object name as the header's button but a different handler: this one goes to the room
    // browser, the other to the lobby's functions.
    Widgets::Button(
        e, &footer->transform(), "OnBackClick", Style::At(0, 0, 30, 30, 440, 120), "LEAVE ONLINE",
        [browser] { browser->OnBackClick(); }, Style::panelLight);
    Label(e, &footer->transform(), "Hint", Style::At(1, 0, -30, 30, 640, 120),
          "Pick a room and JOIN, or make your own.", 30, Style::money, Text::Align::Right);
    return rooms;
}

// The form that opens a room under a name of the player's choice.
GameObject* BuildCreateForm(Engine& e, Transform* canvas, LobbyGameNetwork& network) {
    // Despite its object name this is the whole form, and the network's createButton field holds
    // this panel too.
    GameObject* form = Widgets::HiddenPanel(e, canvas, "createButton",
                                            Style::At(1, 0, -40, 40, 620, 840), Style::panel);
    Transform* panel = &form->transform();
    Label(e, panel, "Title", Style::At(0.5f, 1, 0, -40, 560, 100), "NEW ROOM", Style::titleSize,
          Style::text)
        ->bold = true;
    Label(e, panel, "NameCaption", Style::At(0, 1, 30, -170, 560, 50), "Room name", 32,
          Style::money, Text::Align::Left);
    GameObject* input = CreateInputField(e, panel, "roomNameInput",
                                         Style::At(0.5f, 1, 0, -230, 560, 130), "Your room");
    input->GetComponent<Image>()->color = Style::field;
    auto* field = input->GetComponent<InputField>();
    // The field's own text, renamed and later handed to the creator, which thus works on what is
    // typed without knowing the field.
    Text* name = field->textComponent;
    name->gameObject().SetName("_roomName");
    name->fontSize = Style::labelSize + 4;
    name->color = Style::text;
    name->bestFit = true;
    name->minFontSize = 22;
    name->GetComponent<RectTransform>()->sizeDelta = {-50.0f, 0.0f};
    // The placeholder is optional. It gets the same inset of 50 as the typed text, 560 - 50 = 510
    // wide, so both start at the same place.
    if (auto* hint = field->placeholder.get()) {
        hint->GetComponent<Text>()->fontSize = Style::labelSize;
        hint->GetComponent<RectTransform>()->sizeDelta = {-50.0f, 0.0f};
    }
    // A long name stays inside the field.
    input->AddComponent<ClipRect>();

    auto* creator = form->AddComponent<CreateNewRoom>();
    creator->_roomName = name;
    GameObject* create = Widgets::Button(
        e, panel, "OnClick_CreateRoom", Style::At(0.5f, 1, 0, -400, 560, 140), "CREATE ROOM",
        [creator] { creator->OnClick_CreateRoom(); }, Style::accent);
    LobbyParts::AddButtonIcon(e, *create, "flag");

    // One notice serves two holders, the form's creator and the network, so messages from either
    // appear in the same spot and a newer one replaces the older.
    LobbyNotice* notice = Notice(e, panel, "refusalNotice", Style::At(0.5f, 1, 0, -570, 560, 110));
    creator->refusalNotice = notice;
    network.refusalNotice = notice;
    Label(e, panel, "Help", Style::At(0.5f, 0, 0, 40, 560, 160),
          "Up to 5 players. You pick the map; everyone picks a car.", 30, Style::money);
    return form;
}

}  // namespace

namespace LobbyParts {

// Both panels must exist before the keys are set, because the keys sit on the form while the
// cancel button belongs to the list. The lobby's network must be set; its rooms and createButton
// fields are overwritten here.
void BuildRoomListFace(Engine& e, Transform* canvas, const Lobby& lobby) {
    lobby.network->rooms = BuildRooms(e, canvas, lobby);
    lobby.network->createButton = BuildCreateForm(e, canvas, *lobby.network);
    // Enter creates the room from the form; Escape goes back to the garage.
    auto* keys = lobby.network->createButton->AddComponent<DialogKeys>();
    Transform* create = lobby.network->createButton->transform().Find("OnClick_CreateRoom");
    // The path picks the header's BACK, which keeps the connection, and not LEAVE ONLINE in the
    // footer.
    Transform* back = lobby.network->rooms->transform().Find("RoomsHeader/OnBackClick");
    // If a lookup finds nothing, that key is simply left without a button. The names have to match
    // those given in BuildRooms and BuildCreateForm.
    keys->confirmButton = create ? create->gameObject().GetComponent<Button>() : nullptr;
    keys->cancelButton = back ? back->gameObject().GetComponent<Button>() : nullptr;
}

}  // namespace LobbyParts
