#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/automation/ExpectationChecker.h"
#include "app/automation/ScriptParser.h"
#include "engine/net/Client.h"

class OnlineSession;

namespace automation {

// What a script sees of the game's online connection: the client's state, its room and players,
// and the lobby's room list. The client reports that list only as it changes, so the probe
// listens from the start and keeps it, with the last refusal and disconnection for the record.
class NetProbe : public engine::net::ClientListener {
  public:
    explicit NetProbe(OnlineSession& session);
    ~NetProbe() override;
    NetProbe(const NetProbe&) = delete;
    NetProbe& operator=(const NetProbe&) = delete;

    OnlineSession& session() { return session_; }
    // Whether the game has talked to a server, or tried to, at any time in this run: from then
    // on its timing is the other games' and the server's (waits, back-offs, timeouts).
    bool WentOnline() const;

    CheckResult Check(const Expectation& expectation) const;
    // The state word with what the connection is doing: "connected (in the lobby)".
    std::string StateText() const;
    // The lines of `print net`.
    std::vector<std::string> Describe() const;
    // "disconnected", "connecting", "connected" or "disconnecting", as `net state` names them.
    static const char* StateWord(engine::net::ClientState state);
    // A property value as `print net` shows it; texts quoted when asked.
    static std::string ValueText(const engine::net::Value& value, bool quoteText);
    // The point the player of that nickname keeps in its property key (`net sharepos`); false
    // with what was there instead.
    bool SharedPoint(const std::string& nickname, const std::string& key, engine::Vector3& point,
                     std::string& failure) const;

    void OnJoinedLobby() override;
    void OnJoinedRoom() override;
    void OnRoomListUpdate(const std::vector<engine::net::RoomEntry>& rooms) override;
    void OnDisconnected(engine::net::DisconnectCause cause, const std::string& reason) override;
    void OnRefused(const engine::net::Refusal& refusal) override;

  private:
    const engine::net::Client& client() const;
    CheckResult CheckProp(const Expectation& expectation) const;

    OnlineSession& session_;
    std::map<std::string, engine::net::RoomEntry> rooms_;  // the lobby's list, by name
    std::string lastRefusal_;
    std::string lastDisconnect_;
    mutable bool wentOnline_ = false;
};

}  // namespace automation
