#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdTypes.h"
#include "engine/net/protocol/Value.h"

// Reading automation scripts: one command a line, `#` starts a comment, names and texts with
// spaces in double quotes (\" and \\ are the escapes). The whole script is parsed before any of
// it runs, so a malformed script runs nothing.
//
//   frames N | wait SECONDS | load SCENE | quit
//   click PATH | tap X Y | type PATH TEXT | slide PATH VALUE | toggle PATH on|off
//   drive THROTTLE STEER [BRAKE [HANDBRAKE [BOOST]]] | autopilot on|off | key NAME down|up
//   gamepad connect|disconnect | gamepad axis AXIS VALUE | gamepad button BUTTON down|up
//   tilt X Y Z
//   finger ID down PATH [DX DY] | finger ID move PATH DX DY | finger ID up
//   mark PATH
//   set pref KEY int|float|text VALUE
//   expect EXPECTATION | until SECONDS EXPECTATION
//   print scene | print text PATH | print pref KEY | print log | print tree [PATH]
//   print body PATH | print pos PATH
//   screenshot FILE
//   ad finished|skipped|failed [SECONDS]   (how the next advertisement ends, and after how long)
//   net connect | net disconnect | net joinlobby | net create NAME [MAXPLAYERS]
//   net join NAME | net leave | net setprop KEY bool|int|text VALUE
//   net sharepos PATH KEY | net loaddelay SECONDS
//   print net
// where EXPECTATION is one of
//   scene NAME | text PATH TEXT | text~ PATH REGEX | active PATH yes|no
//   interactable PATH yes|no | alpha PATH VALUE | pos PATH X Y Z
//   pref KEY [= != < <= > >=] VALUE | nopref KEY | log LINE
//   body PATH speed|forward|sideways|moved|turned|gained OP VALUE
//   near PATH X Y Z TOLERANCE | near PATH NICKNAME KEY TOLERANCE | skin PATH PICTURE
//   net state disconnected|connecting|connected|disconnecting | net inlobby yes|no
//   net inroom yes|no | net room NAME | net master yes|no | net players OP N
//   net prop NICKNAME KEY VALUE | net rooms OP N | net listed NAME yes|no
//
// `drive` writes the player's driving input at once, where it holds until a control is used
// (BOOST 1 boosts, 0 does not). The other driving commands go in as the devices deliver them,
// queued for the next frame, and run no frame themselves (like key): `gamepad` plugs a pad in or
// out and moves its axes (leftx lefty rightx righty: -1..1, +y pushed away; lefttrigger
// righttrigger: 0..1) and buttons (a b x y back guide start leftstick rightstick leftshoulder
// rightshoulder dpadup dpaddown dpadleft dpadright), a pad that is not plugged in fails the
// command; `tilt` is one accelerometer reading in the screen's frame (x right, y up, z out of the
// screen; flat on a table it reads 0 0 1). `finger ID down` presses pointer ID on the control at
// PATH (at its centre, or DX DY canvas units from it), failing when something else takes input
// there; `finger ID move` drags it to a point given the same way (the control need not take input
// there); `finger ID up` lifts it where it is. Pointer 0 is the mouse.
//
// `body` reads the physics body at PATH (its own Rigidbody, else the first below it); the path
// @player names the player's car. speed is km/h, forward km/h along the nose (< 0 going
// backwards), sideways km/h across it; moved is metres from where `mark PATH` last noted it,
// turned the heading's change since then in degrees (> 0 to the right, within -180..180),
// gained the speed since then in km/h (< 0: slower). Without a mark those three fail. Values
// within 0.001 of VALUE count as equal to it.
//
// A PATH may start with @player, the player's car, or @car:NICKNAME, the newest networked car
// of that player in this scene (a copy, or this game's own car): @car:Bravo/frontBumpers/bf3.
// `print pos` shows where the object at PATH is in the world, as this game sees it; `near`
// holds while it is within TOLERANCE metres of the point, or of the point the player NICKNAME
// wrote into its property KEY with `net sharepos` (so one game can check its copy of another's
// car against where that game's own car is). `skin` reads the picture on the first "skin"
// material at or below PATH (a car's paint: car1skin2).
//
// `net` drives and reads the game's one online connection (OnlineSession) for tests of several
// games against one server; the lobby scene does the same through its buttons. The commands
// send a request and run no frame, failing when the client cannot send it now: `net connect`
// goes online under the stored "playerName" (failing when there is none), `net joinlobby`
// enters the lobby, `net create` makes a room as the lobby's form does (listed and open, with
// "l" = "N/A" and "s" = false shown in the lobby's list) for MAXPLAYERS players (0 or left out:
// the server's limit) and enters it, `net join` enters one by name, `net leave` goes back to the
// server (not the lobby), `net setprop` writes a property of the own player in the room, `net
// disconnect` ends the connection. `print net` shows the state, the server, the room with its
// players and their properties, the lobby's room list, and the last refusal and disconnection. In
// the expectations, connected is any state after the server's welcome (in the lobby, a room, or
// neither); players counts the room's players (0 outside a room); prop compares a player's
// property as `print net` shows it, texts unquoted (true, 3, Ann); rooms and listed read the
// lobby's room list, which is empty outside the lobby. `net sharepos` writes the world position
// of PATH into the own player's property KEY (a vector3). `net loaddelay` makes the next scene
// the service loads (the room's "StartRace") come that many seconds late, as on a slow device;
// meanwhile the connection's messages wait, as they do while a scene loads. From the game's
// first connection on (the lobby's or `net connect`), every harness frame takes at least 1/60 s
// of real time, so the seconds of `until` and `wait` are the other games' and the server's
// seconds too, and a wait between two connection attempts lasts as long as the lobby says.
namespace automation {

struct Token {
    std::string text;
};

// Splits one line into words. A `#` at the start of a word outside quotes ends the line.
// Returns false with the reason when a quote is not closed.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error,
              std::string_view* withoutComment = nullptr);

// Numbers as scripts write them (locale-independent, a '+' allowed, finite; an int fits 32 bits).
bool ParseScriptNumber(std::string_view text, double& value);
bool ParseInt(std::string_view text, int& value);

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
std::optional<CompareOp> ParseCompareOp(std::string_view text);

enum class PrefKind { Int, Float, Text };

enum class ExpectKind {
    Scene,
    Text,
    TextMatch,
    Active,
    Interactable,
    Alpha,
    Pos,
    Pref,
    NoPref,
    Log,
    Body,
    Net,
    Near,
    Skin
};

// What `net` checks.
enum class NetQuery { State, InLobby, InRoom, Room, Master, Players, Prop, Rooms, Listed };
// What a `net` command does.
enum class NetAction {
    Connect,
    Disconnect,
    JoinLobby,
    Create,
    Join,
    Leave,
    SetProp,
    SharePos,
    LoadDelay
};

// What `body` reads.
enum class BodyQuantity { Speed, Forward, Sideways, Moved, Turned, Gained };

// The checked arguments of a command or an expectation, in the order written.
struct Arguments {
    std::vector<std::string> words;  // names, paths, texts, keys, files, unquoted
    std::vector<double> numbers;     // frames, seconds, values, coordinates
    bool flag = false;               // on/off, yes/no, down/up
};

// One checkable condition: the body of `expect` and of `until`.
struct Expectation : Arguments {
    ExpectKind kind = ExpectKind::Scene;
    CompareOp op = CompareOp::Equal;              // pref, body, net players, net rooms
    BodyQuantity quantity = BodyQuantity::Speed;  // body
    NetQuery netQuery = NetQuery::State;          // net
    std::shared_ptr<const std::regex> pattern;    // text~
};

enum class CommandKind {
    Frames,
    Wait,
    Load,
    Quit,
    Click,
    Tap,
    Type,
    Slide,
    Toggle,
    Drive,
    Autopilot,
    Key,
    Gamepad,
    GamepadAxis,
    GamepadButton,
    Tilt,
    Finger,
    Mark,
    SetPref,
    Expect,
    Until,
    PrintScene,
    PrintText,
    PrintPref,
    PrintLog,
    PrintTree,
    PrintBody,
    PrintPos,
    Screenshot,
    Ad,
    Net,
    PrintNet,
};

struct Command : Arguments {
    CommandKind kind = CommandKind::Quit;
    int line = 0;
    std::string source;                 // the line as written, trimmed, without its comment
    PrefKind prefKind = PrefKind::Int;  // set pref
    engine::ShowResult adResult = engine::ShowResult::Finished;  // ad
    // gamepad axis / button: the engine's GamepadAxis or GamepadButton, as a number.
    int gamepadIndex = 0;
    // finger: pointer id, and down/move/up.
    int pointerId = 0;
    enum class FingerAction { Down, Move, Up } fingerAction = FingerAction::Down;
    NetAction netAction = NetAction::Connect;  // net
    engine::net::Value netValue;               // net setprop
    Expectation expectation;                   // expect, until
};

struct ParseError {
    int line = 0;
    std::string message;
};

struct ParsedScript {
    std::vector<Command> commands;
    std::optional<ParseError> error;  // the first malformed line; commands is empty then
};

ParsedScript ParseScript(std::istream& script);

}  // namespace automation
