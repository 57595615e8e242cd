/*
 * Shows the online connection to scripts, both as checks and as printable lines. Most answers are
 * read from the client at the moment of asking, but the room list, the last refusal and the last
 * disconnect arrive as events, so the probe listens to the client and keeps them. Room updates are
 * merged into rooms_, which is emptied whenever the lobby it described no longer applies. Check
 * and Describe use that list only while the client is in the lobby. The session is borrowed and
 * must outlive the probe.
 */
#include "app/automation/NetProbe.h"

#include "app/automation/ScriptFormat.h"
#include "game/online/OnlineSession.h"

namespace automation {
namespace {

using engine::net::Client;
using engine::net::ClientState;
using engine::net::Value;

int Order(double value, double wanted) {
    return value < wanted ? -1 : (wanted < value ? 1 : 0);
}

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

// What the connection is doing beyond its state word.
const char* StateDetail(ClientState state) {
    // Adds what StateWord leaves out, since several states share the word "connected". The text
    // starts with a space so it can be appended directly.
    switch (state) {
        case ClientState::InLobby:
            return " (in the lobby)";
        case ClientState::JoiningRoom:
            return " (joining a room)";
        case ClientState::InRoom:
            return " (in a room)";
        case ClientState::LeavingRoom:
            return " (leaving a room)";
        default:
            return "";
    }
}

std::string DescribeState(ClientState state) {
    return std::string(NetProbe::StateWord(state)) + StateDetail(state);
}

// Puts a space before each entry, giving " a=1 b=2", so the result can follow other text on a
// line. A caller that wants it bare cuts the first character, and must test for empty first
// because substr(1) throws on an empty string.
std::string PropertiesText(const engine::net::Table& properties) {
    std::string text;
    for (const auto& [key, value] : properties) {
        text += " " + key + "=" + NetProbe::ValueText(value, true);
    }
    return text;
}

std::string CountText(int32_t players, int32_t maxPlayers) {
    // A maximum of 0 or less is shown as no limit: 2 players give "2/4" with a maximum of 4 and
    // "2/any" with 0.
    return std::to_string(players) + "/" + (maxPlayers > 0 ? std::to_string(maxPlayers) : "any");
}

}  // namespace

NetProbe::NetProbe(OnlineSession& session) : session_(session) {
    // From here on the client calls the On... methods below, so the destructor has to take the
    // probe off again before it is gone.
    session_.client().AddListener(this);
}

NetProbe::~NetProbe() {
    session_.client().RemoveListener(this);
}

const Client& NetProbe::client() const {
    return session_.client();
}

bool NetProbe::WentOnline() const {
    // Sticky: once a call has seen any state but Disconnected the answer stays true, even after
    // the connection ends. The state is sampled when this is called, not by an event.
    wentOnline_ = wentOnline_ || client().State() != ClientState::Disconnected;
    return wentOnline_;
}

const char* NetProbe::StateWord(ClientState state) {
    switch (state) {
        case ClientState::Disconnected:
            return "disconnected";
        case ClientState::Connecting:
            return "connecting";
        case ClientState::Disconnecting:
            return "disconnecting";
        // These five states give the same word, so a script that expects "connected" still passes
        // once the client has moved on to a lobby or a room.
        case ClientState::ConnectedToMaster:
        case ClientState::InLobby:
        case ClientState::JoiningRoom:
        case ClientState::InRoom:
        case ClientState::LeavingRoom:
            break;
    }
    return "connected";
}

// Tries the possible types in turn and ends with "nil" when none fits. quoteText affects only a
// text at the top level: unquoted for comparing with a script's word, quoted for showing, where it
// tells the text 5 from the number 5.
std::string NetProbe::ValueText(const Value& value, bool quoteText) {
    if (const auto* flag = value.Get<bool>()) return *flag ? "true" : "false";
    if (const auto* number = value.Get<int32_t>()) return std::to_string(*number);
    if (const auto* number = value.Get<float>()) return FormatNumber(*number);
    if (const auto* text = value.Get<std::string>()) return quoteText ? QuoteText(*text) : *text;
    if (const auto* v = value.Get<engine::Vector3>()) {
        return "(" + FormatNumber(v->x) + " " + FormatNumber(v->y) + " " + FormatNumber(v->z) + ")";
    }
    if (const auto* q = value.Get<engine::Quaternion>()) {
        // w comes first, then x, y and z, so a script has to write a rotation in that order.
        return "(" + FormatNumber(q->w) + " " + FormatNumber(q->x) + " " + FormatNumber(q->y) +
               " " + FormatNumber(q->z) + ")";
    }
    if (const auto* list = value.Get<engine::net::List>()) {
        std::string text;
        // Items are always quoted, so a text with a comma inside cannot be taken for two items.
        for (const Value& item : *list) text += (text.empty() ? "" : ", ") + ValueText(item, true);
        return "[" + text + "]";
    }
    if (const auto* table = value.Get<engine::net::Table>()) {
        std::string text = PropertiesText(*table);
        return "{" + (text.empty() ? text : text.substr(1)) + "}";
    }
    return "nil";
}

std::string NetProbe::StateText() const {
    return DescribeState(client().State());
}

void NetProbe::OnJoinedLobby() {
    // A full list follows the joining.
    rooms_.clear();
}

void NetProbe::OnJoinedRoom() {
    // The list belongs to the lobby just left; the next lobby starts from an empty one.
    rooms_.clear();
}

// Updates are changes, not a full picture: a room marked as removed is erased, any other entry is
// added or replaces the one of that name, and rooms not mentioned stay as they were.
void NetProbe::OnRoomListUpdate(const std::vector<engine::net::RoomEntry>& rooms) {
    for (const engine::net::RoomEntry& room : rooms) {
        if (room.removedFromList) {
            rooms_.erase(room.name);
        } else {
            rooms_[room.name] = room;
        }
    }
}

void NetProbe::OnDisconnected(engine::net::DisconnectCause cause, const std::string& reason) {
    rooms_.clear();
    // Kept through a later reconnect, so Describe can still tell why an earlier connection ended.
    lastDisconnect_ = std::string(engine::net::DisconnectCauseName(cause)) + ": " + reason;
}

void NetProbe::OnRefused(const engine::net::Refusal& refusal) {
    // Reads as the refused request, the code, then the reason. A newer refusal overwrites it.
    lastRefusal_ =
        std::string(engine::net::MessageTypeName(static_cast<uint16_t>(refusal.request))) + ", " +
        engine::net::RefusalCodeName(refusal.code) + ": " + refusal.reason;
}

CheckResult NetProbe::Check(const Expectation& expectation) const {
    const Client& c = client();
    const ClientState state = c.State();
    // Both counts are 0 outside the place they belong to, so a check for 0 rooms or 0 players also
    // holds when the client is not there; the rooms text then adds that it is not in the lobby.
    const size_t listed = c.IsInLobby() ? rooms_.size() : 0;
    const size_t players = c.IsInRoom() ? c.PlayerList().size() : 0;
    switch (expectation.netQuery) {
        case NetQuery::State:
            return {expectation.words[0] == StateWord(state), DescribeState(state)};
        case NetQuery::InLobby:
            return {c.IsInLobby() == expectation.flag,
                    std::string(YesNo(c.IsInLobby())) + ", " + DescribeState(state)};
        case NetQuery::InRoom:
            return {c.IsInRoom() == expectation.flag,
                    std::string(YesNo(c.IsInRoom())) + ", " + DescribeState(state)};
        case NetQuery::Room: {
            // The room is asked for only while the client is in one, and a null answer is handled
            // the same way as being in no room.
            const engine::net::RoomInfo* room = c.IsInRoom() ? c.CurrentRoom() : nullptr;
            if (!room) return {false, "in no room, " + DescribeState(state)};
            return {room->name == expectation.words[0], QuoteText(room->name)};
        }
        case NetQuery::Master:
            return {c.IsMasterClient() == expectation.flag, YesNo(c.IsMasterClient())};
        case NetQuery::Players:
            // With 2 players and 3 wanted, Order gives -1, so Less holds and Equal does not.
            return {
                Holds(expectation.op, Order(static_cast<double>(players), expectation.numbers[0])),
                std::to_string(players) + " players"};
        case NetQuery::Prop:
            return CheckProp(expectation);
        case NetQuery::Rooms:
            return {
                Holds(expectation.op, Order(static_cast<double>(listed), expectation.numbers[0])),
                std::to_string(listed) + " rooms listed" +
                    (c.IsInLobby() ? "" : ", not in the lobby")};
        case NetQuery::Listed: {
            // Outside the lobby nothing counts as found, so an expectation that a room is not
            // listed holds there. The text says the client is not in the lobby, to keep that apart
            // from an empty list.
            const bool found = c.IsInLobby() && rooms_.count(expectation.words[0]) > 0;
            std::string names;
            if (c.IsInLobby()) {
                for (const auto& [name, room] : rooms_) {
                    names += (names.empty() ? "" : " ") + QuoteText(name);
                }
            }
            std::string actual = c.IsInLobby() ? "listed: " + (names.empty() ? "none" : names)
                                               : "not in the lobby, " + DescribeState(state);
            return {found == expectation.flag, actual};
        }
    }
    return {false, "unknown net expectation"};
}

// The first player with the nickname settles the result. The other names are gathered on the way,
// so if nobody matches, the failure can list everyone in the room.
CheckResult NetProbe::CheckProp(const Expectation& expectation) const {
    const std::string& nickname = expectation.words[0];
    const std::string& key = expectation.words[1];
    const std::vector<engine::net::NetPlayer> players = client().PlayerList();
    std::string present;
    for (const engine::net::NetPlayer& player : players) {
        if (player.nickname != nickname) {
            present += (present.empty() ? "" : " ") + QuoteText(player.nickname);
            continue;
        }
        auto it = player.properties.find(key);
        if (it == player.properties.end()) {
            // Lists the properties the player does have, which helps when the key is misspelt or
            // has not been set yet.
            return {false,
                    "no property " + key + " (" +
                        (player.properties.empty() ? std::string("none")
                                                   : PropertiesText(player.properties).substr(1)) +
                        ")"};
        }
        // Compared without quotes, because the script's word has none, so the text 5 and the
        // number 5 both equal the word 5. The quoted form is for showing.
        return {ValueText(it->second, false) == expectation.words[2], ValueText(it->second, true)};
    }
    return {false, "no player " + QuoteText(nickname) +
                       " in the room (players: " + (present.empty() ? "none" : present) + ")"};
}

// Gives CheckNear the point a player has put in its properties. On false the point is left as it
// was and failure holds the reason.
bool NetProbe::SharedPoint(const std::string& nickname, const std::string& key,
                           engine::Vector3& point, std::string& failure) const {
    for (const engine::net::NetPlayer& player : client().PlayerList()) {
        if (player.nickname != nickname) continue;
        auto it = player.properties.find(key);
        // Null both when the key is missing and when its value is not a vector; the two share one
        // failure message.
        const engine::Vector3* shared =
            it == player.properties.end() ? nullptr : it->second.Get<engine::Vector3>();
        if (!shared) {
            failure = QuoteText(nickname) + " shares no point under " + key;
            return false;
        }
        point = *shared;
        return true;
    }
    failure = "no player " + QuoteText(nickname) + " in the room";
    return false;
}

// Builds the printable lines from the connection down to single players and rooms. Parts that do
// not apply are left out, except that being in no room gets its own line.
std::vector<std::string> NetProbe::Describe() const {
    const Client& c = client();
    std::vector<std::string> lines;
    lines.push_back("net state = " + DescribeState(c.State()));
    const engine::net::ServerChoice& choice = session_.choice();
    // A server started by the game itself is labelled as such; otherwise the label is where the
    // choice came from.
    lines.push_back("net server = " + choice.host + ":" + std::to_string(choice.port) + " (" +
                    (session_.hostsEmbeddedServer() ? "the game's own" : choice.origin) + ")");
    lines.push_back("net nickname = " + QuoteText(c.Nickname()));
    lines.push_back(std::string("net inlobby = ") + YesNo(c.IsInLobby()));
    const engine::net::RoomInfo* room = c.IsInRoom() ? c.CurrentRoom() : nullptr;
    if (room) {
        const std::vector<engine::net::NetPlayer> players = c.PlayerList();
        // The count comes from the player list and the maximum from the room, so a room for 4 with
        // 2 in it shows 2/4.
        lines.push_back("net room = " + QuoteText(room->name) + " " +
                        CountText(static_cast<int32_t>(players.size()), room->maxPlayers) +
                        (room->isOpen ? " open" : " closed") +
                        (room->isVisible ? " visible" : " hidden") +
                        PropertiesText(room->properties));
        lines.push_back(std::string("net master = ") + YesNo(c.IsMasterClient()));
        for (const engine::net::NetPlayer& player : players) {
            lines.push_back("net player " + std::to_string(player.number) + " = " +
                            QuoteText(player.nickname) + (player.isMaster ? " master" : "") +
                            (player.isLocal ? " local" : "") + PropertiesText(player.properties));
        }
    } else {
        lines.push_back("net room = (none)");
    }
    // Listed rooms are shown with the count the lobby last reported, since their players cannot be
    // read from here.
    if (c.IsInLobby()) {
        lines.push_back("net rooms = " + std::to_string(rooms_.size()));
        for (const auto& [name, entry] : rooms_) {
            lines.push_back("net listed " + QuoteText(name) + " = " +
                            CountText(entry.playerCount, entry.maxPlayers) +
                            (entry.isOpen ? " open" : " closed") +
                            PropertiesText(entry.properties));
        }
    }
    // Empty until a refusal or a disconnect has happened, so a session without trouble shows
    // neither line.
    if (!lastRefusal_.empty()) lines.push_back("net refused = " + lastRefusal_);
    if (!lastDisconnect_.empty()) lines.push_back("net disconnected = " + lastDisconnect_);
    return lines;
}

}  // namespace automation
