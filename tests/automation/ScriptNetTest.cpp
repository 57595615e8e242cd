// The `net` commands and expectations against a room server in this process: going online,
// the lobby and its room list, rooms, players and their properties, and the failure lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ScriptFixture.h"
#include "engine/net/EmbeddedServer.h"
#include "game/online/OnlineSession.h"

namespace automation_test {
namespace {

using ::testing::HasSubstr;

// The server picks its own port, so test programs running side by side do not collide. This is
// called from a member initialiser, where an ASSERT cannot be used, so a failed start is thrown
// and GoogleTest reports it as a failure of that test.
std::unique_ptr<engine::net::EmbeddedServer> StartServer() {
    engine::net::ServerSettings settings;
    settings.port = 0;  // any free loopback port
    std::string error;
    auto server = engine::net::EmbeddedServer::Start(settings, error);
    if (!server) throw std::runtime_error("no test server: " + error);
    return server;
}

engine::net::ServerChoice ChoiceOf(const engine::net::EmbeddedServer& server) {
    engine::net::ServerChoice choice;
    // Read from the running server, because the settings asked for port 0 and the real number is
    // known only after the start. The origin set below is what "print net" shows in brackets after
    // the address.
    choice.port = server.Port();
    choice.embeddedDefault = false;
    choice.origin = "test";
    return choice;
}

// The engine of ScriptTest with the game's online session, pointed at a server of its own, and
// a second session (another player, driven by the test) polled by the same frames.
class NetScriptTest : public ScriptTest {
  protected:
    // The members below are already built when this body runs, so the session is in the engine by
    // now. The runner that ScriptTest made came before it and has to be replaced.
    NetScriptTest() {
        // Attached so that the frames a script runs also step the other player; otherwise Bo would
        // not react while Ann's script waits.
        engine.AttachSystem(&other);
        // The runner watches the session the engine provides, so it is made after it.
        runner = std::make_unique<ScriptRunner>(engine, prefs, hooks);
    }
    // The engine belongs to the base class and outlives this member, so it must let go of the
    // pointer before the session is destroyed.
    ~NetScriptTest() override { engine.DetachSystem(&other); }

    // Polls the second session directly, without an engine frame, so the frame count and Ann's
    // session stay where they are. The limit is 5 seconds of real time, since the answers come
    // from a live server; false means that time ran out.
    bool PollOther(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            // Polled before the condition is checked, so an answer that arrives in this round
            // counts at once.
            other.OnInput();
            if (done()) return true;
        }
        return false;
    }

    // The other player opens a room and stays in it.
    void OtherOpens(const std::string& room) {
        // Each step waits for the answer to the one before: a room can be asked for only once the
        // connection stands. A failed ASSERT leaves this helper and not the test that called it.
        engine::net::Client& client = other.client();
        ASSERT_TRUE(other.GoOnline("Bo"));
        ASSERT_TRUE(PollOther([&] { return client.IsConnected(); }));
        ASSERT_TRUE(client.CreateRoom(room, {}));
        ASSERT_TRUE(PollOther([&] { return client.IsInRoom(); }));
    }

    // Must stay above the two sessions, whose initialisers read its port. Members are destroyed in
    // reverse order, so the other player's session goes before the server does.
    std::unique_ptr<engine::net::EmbeddedServer> server = StartServer();
    OnlineSession& session = engine.AddSystem<OnlineSession>(engine, ChoiceOf(*server));
    // Held by the fixture itself, unlike the session above, which the engine creates through
    // AddSystem.
    OnlineSession other{engine, ChoiceOf(*server)};
};

// Ann, as the garage would have stored her name.
class OnlineTest : public NetScriptTest {
  protected:
    // Kept out of NetScriptTest so that a test can still try to go online with no name stored.
    OnlineTest() { prefs.SetString("playerName", "Ann"); }
};

// Requests are answered some frames later, so each one is followed by an "until" before its result
// is used. Entering the room ends the stay in the lobby, hence "inlobby no". Of the three
// properties the script waits for the last one set, colour, and then expects the two set before it
// to be there already.
TEST_F(OnlineTest, GoesOnlineUnderTheStoredNameAndOpensARoom) {
    RunResult result =
        Run("expect net state disconnected\n"
            "net connect\n"
            "until 5 net state connected\n"
            "expect net inlobby no\n"
            "net joinlobby\n"
            "until 5 net inlobby yes\n"
            "expect net rooms = 0\n"
            "net create \"Ann's room\" 4\n"
            "until 5 net room \"Ann's room\"\n"
            "expect net inroom yes\n"
            "expect net inlobby no\n"
            "expect net master yes\n"
            "expect net players = 1\n"
            "net setprop ready bool true\n"
            "net setprop car int 3\n"
            "net setprop colour text \"deep red\"\n"
            "until 5 net prop Ann colour \"deep red\"\n"
            "expect net prop Ann ready true\n"
            "expect net prop Ann car 3\n"
            "print net\n"
            "net leave\n"
            "until 5 net inroom no\n"
            "expect net players = 0\n"
            "net disconnect\n"
            "until 5 net state disconnected\n"
            "print net\n");
    EXPECT_EQ(result.code, 0) << result.output;
    // The port differs from run to run, so the expected text is put together from the live server.
    const std::string port = std::to_string(server->Port());
    // One unbroken block, so the order of the lines is checked as well. "1/4" is one player of the
    // four asked for, and the properties come out as car, colour, ready although ready was set
    // first.
    EXPECT_THAT(result.output, HasSubstr("net state = connected (in a room)\n"
                                         "net server = 127.0.0.1:" +
                                         port +
                                         " (test)\n"
                                         "net nickname = \"Ann\"\n"
                                         "net inlobby = no\n"
                                         // Made as the lobby's form makes rooms.
                                         "net room = \"Ann's room\" 1/4 open visible "
                                         "l=\"N/A\" s=false\n"
                                         "net master = yes\n"
                                         "net player 1 = \"Ann\" master local car=3 "
                                         "colour=\"deep red\" ready=true\n"));
    EXPECT_THAT(result.output, HasSubstr("net state = disconnected\n"));
    // The reason stays readable after the connection has ended; its wording after the colon is
    // left open.
    EXPECT_THAT(result.output, HasSubstr("net disconnected = client disconnect: "));
}

TEST_F(OnlineTest, SeesTheRoomsOthersOpenInTheLobbyAndJoinsThem) {
    // Bo is in his room before Ann connects, which makes him player 1 and master and leaves Ann as
    // player 2.
    OtherOpens("Bo's room");
    RunResult result =
        Run("net connect\n"
            "until 5 net state connected\n"
            "net joinlobby\n"
            "until 5 net listed \"Bo's room\" yes\n"
            "expect net rooms = 1\n"
            "expect net listed \"Ann's room\" no\n"
            "print net\n"
            "net join \"Bo's room\"\n"
            "until 5 net players = 2\n"
            "expect net master no\n"
            // Outside the lobby its list is not known.
            "expect net rooms = 0\n"
            "expect net listed \"Bo's room\" no\n"
            "print net\n");
    EXPECT_EQ(result.code, 0) << result.output;
    // Bo's room was made with default options and so has no player limit, shown as "1/any". This
    // block comes from the first "print net", in the lobby; the player lines below come from the
    // second, in the room.
    EXPECT_THAT(result.output, HasSubstr("net rooms = 1\nnet listed \"Bo's room\" = 1/any open\n"));
    EXPECT_THAT(result.output, HasSubstr("net player 1 = \"Bo\" master\n"
                                         "net player 2 = \"Ann\" local\n"));
}

TEST_F(OnlineTest, ARoomThatEmptiesLeavesTheList) {
    OtherOpens("Bo's room");
    engine::net::Client& bo = other.client();
    RunResult seen =
        Run("net connect\n"
            "until 5 net state connected\n"
            "net joinlobby\n"
            "until 5 net listed \"Bo's room\" yes\n");
    // Stops here if the room was never listed; the wait for "no" below would then hold without
    // proving anything.
    ASSERT_EQ(seen.code, 0) << seen.output;
    // Bo was alone, so his leaving empties the room. Ann stays connected and in the lobby between
    // the two runs, and the frames of the second run carry the change to her list.
    ASSERT_TRUE(bo.LeaveRoom());
    RunResult gone = Run("until 5 net listed \"Bo's room\" no\nexpect net rooms = 0\n");
    EXPECT_EQ(gone.code, 0) << gone.output;
}

// A refusal and the end of a connection stay on record for print net.
TEST_F(OnlineTest, PrintsTheLastRefusal) {
    OtherOpens("Taken");
    // "net create" itself succeeds, because the request could be sent. The refusal comes back
    // later and shows up in the log, so the script waits for that line before it looks at the
    // state.
    RunResult result =
        Run("net connect\n"
            "until 5 net state connected\n"
            "net create Taken\n"
            "until 5 log \"network: CreateRoom refused: a room named 'Taken' already exists\"\n"
            "expect net inroom no\n"
            "print net\n");
    EXPECT_EQ(result.code, 0) << result.output;
    EXPECT_THAT(result.output, HasSubstr("net refused = CreateRoom, name taken: "));
}

struct NetFailure {
    // A whole script with its own line ends, unlike the single lines of ExpectCase. The steps
    // before the last one bring the connection into the state that the last one is meant to fail
    // in.
    const char* script;
    const char* output;  // part of the failure line
};

class NetFailureTest : public OnlineTest, public ::testing::WithParamInterface<NetFailure> {};

TEST_P(NetFailureTest, SaysWhatWasThere) {
    RunResult result = Run(GetParam().script);
    EXPECT_EQ(result.code, 1) << result.output;
    // The text belongs to the script's last command, so a script that breaks off at an earlier
    // step does not pass by accident.
    EXPECT_THAT(result.output, HasSubstr(GetParam().output));
}

// "Not sent" names the state that stood in the way, which may even be "connected", as when leaving
// with no room to leave. Other failures list what was there instead: the players in the room, or
// the properties a player does have. Outside the lobby the list counts as 0 rooms, and the message
// says why. A text property is shown in quotes, so "two" is not mistaken for a number.
INSTANTIATE_TEST_SUITE_P(
    Lines, NetFailureTest,
    ::testing::Values(
        NetFailure{"expect net state connected\n",
                   "FAIL 1: expect net state connected: disconnected\n"},
        NetFailure{"net joinlobby\n",
                   "FAIL 1: net joinlobby: not sent; the connection is "
                   "disconnected\n"},
        NetFailure{"net create R\n", "not sent; the connection is disconnected"},
        NetFailure{"net join R\n", "not sent; the connection is disconnected"},
        NetFailure{"net leave\n", "not sent; the connection is disconnected"},
        NetFailure{"net setprop ready bool true\n", "not sent; the connection is disconnected"},
        NetFailure{"net connect\nuntil 5 net state connected\nexpect net inlobby yes\n",
                   "FAIL 3: expect net inlobby yes: no, connected\n"},
        NetFailure{"net connect\nuntil 5 net state connected\nnet leave\n",
                   "FAIL 3: net leave: not sent; the connection is connected\n"},
        NetFailure{"net connect\nuntil 5 net state connected\nexpect net room R\n",
                   "expect net room R: in no room, connected\n"},
        NetFailure{"net connect\nuntil 5 net state connected\nnet joinlobby\n"
                   "until 5 net inlobby yes\nexpect net listed R yes\n",
                   "expect net listed R yes: listed: none\n"},
        NetFailure{"net connect\nuntil 5 net state connected\nexpect net rooms > 0\n",
                   "0 rooms listed, not in the lobby\n"},
        NetFailure{"net connect\nuntil 5 net state connected\nnet create R\nuntil 5 net room R\n"
                   "expect net master no\n",
                   "expect net master no: yes\n"},
        NetFailure{"net connect\nuntil 5 net state connected\nnet create R\nuntil 5 net room R\n"
                   "expect net players >= 2\n",
                   "expect net players >= 2: 1 players\n"},
        NetFailure{"net connect\nuntil 5 net state connected\nnet create R\nuntil 5 net room R\n"
                   "expect net prop Cy ready true\n",
                   "no player \"Cy\" in the room (players: \"Ann\")\n"},
        NetFailure{"net connect\nuntil 5 net state connected\nnet create R\nuntil 5 net room R\n"
                   "net setprop car int 2\nuntil 5 net prop Ann car 2\n"
                   "expect net prop Ann ready true\n",
                   "no property ready (car=2)\n"},
        NetFailure{"net connect\nuntil 5 net state connected\nnet create R\nuntil 5 net room R\n"
                   "net setprop car text two\nuntil 5 net prop Ann car two\n"
                   "expect net prop Ann car 2\n",
                   "expect net prop Ann car 2: \"two\"\n"}));

// One game shares where its object stands; a script compares its own object with that point.
TEST_F(OnlineTest, ComparesAnObjectWithThePointAPlayerShared) {
    // The two objects differ in z alone, 3 against 9, so they are exactly 6 apart: a limit of 6
    // holds and 5.9 fails.
    engine.CreateObject("Crate")->transform().SetPosition({1.0f, 2.0f, 3.0f});
    engine.CreateObject("Far")->transform().SetPosition({1.0f, 2.0f, 9.0f});
    // "sharepos" stores the position as a player property, so the script waits until "spot" can be
    // read back before comparing with it. "near" takes its point either as three numbers or as a
    // player and a key.
    RunResult result =
        Run("net connect\n"
            "until 5 net state connected\n"
            "net create R\n"
            "until 5 net room R\n"
            "net sharepos Crate spot\n"
            "until 5 net prop Ann spot \"(1 2 3)\"\n"
            "print pos Crate\n"
            "expect near Crate Ann spot 0.001\n"
            "expect near Far 1 2 3 6\n"
            "expect near Far Ann spot 5.9\n");
    EXPECT_EQ(result.code, 1) << result.output;
    EXPECT_THAT(result.output, HasSubstr("Crate = 1 2 3\n"));
    EXPECT_THAT(result.output,
                HasSubstr("FAIL 10: expect near Far Ann spot 5.9: 6 m off, at 1 2 9\n"));
    // A failed run ends neither the connection nor the stay in the room, so these can go on from
    // there. They tell an unknown player apart from a known one with nothing under that key.
    EXPECT_THAT(Run("expect near Crate Cy spot 1\n").output,
                HasSubstr("no player \"Cy\" in the room"));
    EXPECT_THAT(Run("expect near Crate Ann place 1\n").output,
                HasSubstr("\"Ann\" shares no point under place"));
}

// A slow device: the level the room loads comes that much later, its messages held till then.
TEST_F(OnlineTest, ALoadDelayHoldsTheRoomsLevelAndItsMessages) {
    // The scenes are empty, since only their names are compared, but they must be registered
    // before anything can load them.
    engine.scenes().Register("Lobby", [](engine::SceneBuild&) {});
    engine.scenes().Register("Race", [](engine::SceneBuild&) {});
    ASSERT_EQ(Run("load Lobby\nnet connect\nuntil 5 net state connected\nnet create R\n"
                  "until 5 net room R\n")
                  .code,
              0);
    // Sets the delay for a load still to come; nothing is loading at this point.
    RunResult result = Run("net loaddelay 1\n");
    ASSERT_EQ(result.code, 0) << result.output;
    session.client().LoadLevel("Race");
    // True before a single frame has run, so messages are held from the moment the load is asked
    // for.
    EXPECT_TRUE(session.client().IsHoldingIncoming());
    // One second is 60 frames. After 50 the old scene must still stand, and the wait that follows
    // has more than enough frames for the remaining 10.
    EXPECT_EQ(Run("frames 50\nexpect scene Lobby\nuntil 1 scene Race\n").code, 0);
    EXPECT_FALSE(session.client().IsHoldingIncoming());
    // Only the next level is late.
    session.client().LoadLevel("Lobby");
    // Two frames are far less than the one-second delay, so this passes only if the delay was used
    // up by the load before.
    EXPECT_EQ(Run("frames 2\nexpect scene Lobby\n").code, 0);
}

TEST_F(NetScriptTest, GoingOnlineNeedsAStoredName) {
    RunResult result = Run("net connect\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_THAT(result.output, HasSubstr("FAIL 1: net connect: no pref playerName"));
    // The missing name stops the command before a connection is begun.
    EXPECT_EQ(session.client().State(), engine::net::ClientState::Disconnected);
}

// Against other processes the script's seconds must be real ones.
TEST_F(OnlineTest, FramesKeepRealTimeWhileOnline) {
    ASSERT_EQ(Run("net connect\nuntil 5 net state connected\n").code, 0);
    // Taken after connecting, so the time spent waiting for the server is not counted.
    const auto start = std::chrono::steady_clock::now();
    RunResult result = Run("frames 30\n");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.code, 0);
    // 30 frames at 1/60 s are half a second; one frame is allowed for rounding at either end.
    // There is no upper limit, because a busy machine may take longer.
    EXPECT_GE(seconds, 29.0 / 60.0);
}

// A lobby waiting to try again is offline meanwhile; its wait must still be a real one.
TEST_F(OnlineTest, FramesKeepRealTimeAfterTheConnectionEnds) {
    // Connects and disconnects first, since the point is the pace after a connection has ended and
    // not that of a game that was never online.
    RunResult result =
        Run("net connect\nuntil 5 net state connected\nnet disconnect\n"
            "until 5 net state disconnected\n");
    ASSERT_EQ(result.code, 0) << result.output;
    const auto start = std::chrono::steady_clock::now();
    result = Run("frames 30\n");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.code, 0);
    EXPECT_GE(seconds, 29.0 / 60.0);
}

// Uses plain ScriptTest, whose engine has no online session. Printing puts a note in place of the
// state, while a command or an expectation fails with code 1.
TEST_F(ScriptTest, NetNeedsAnOnlineSession) {
    EXPECT_THAT(Run("print net\n").output, HasSubstr("net = (no online session)\n"));
    for (const char* line : {"net connect\n", "expect net state disconnected\n"}) {
        RunResult result = Run(line);
        EXPECT_EQ(result.code, 1) << line;
        EXPECT_THAT(result.output, HasSubstr(": no online session in this game\n")) << line;
    }
}

}  // namespace
}  // namespace automation_test
