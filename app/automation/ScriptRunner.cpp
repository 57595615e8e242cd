/*
 * Runs a parsed automation script against a live engine, one command after another, and stops at
 * the first that fails. Run hands a command to Execute, which picks the handler; a handler returns
 * false with a reason, and Run prints that beside the script line. Some handlers change state or
 * queue input and then run frames themselves, while others leave the effect to the next frame a
 * later command runs. Frames go through RunFrame, the one place where pacing is done. Conditions
 * are judged by checker_, which is built on the same log_ and net_ that the print commands read.
 */
#include "app/automation/ScriptRunner.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <istream>
#include <memory>
#include <ostream>
#include <thread>
#include <typeinfo>

#include "app/automation/PathResolver.h"
#include "app/automation/ScriptFormat.h"
#include "app/automation/UiProbe.h"
#include "engine/ads/AdPresenter.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/foundation/PrefKeys.h"
#include "game/lobby/RoomVocabulary.h"
#include "game/online/OnlineSession.h"

using automation::CheckResult;
using automation::Command;
using automation::CommandKind;
using automation::ExpectKind;
using automation::FindComponentAt;
using automation::InputProbe;
using automation::ResolvePath;

namespace {

// The class name of a component without its namespaces: "Button", "garageController".
std::string TypeName(const engine::Component& component) {
    // typeid gives the mangled name of the dynamic type. __cxa_demangle allocates its result with
    // malloc, so the owner must release it with std::free, not delete. When demangling fails, the
    // mangled name is used as it is.
    const char* mangled = typeid(component).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Looking for "::" only up to the first '<' keeps the namespaces of template arguments out of
    // it. In "engine::Foo<game::Bar>" the '<' is at 11 and the last "::" before it at 6, so the
    // result is "Foo<game::Bar>"; a search from the end would give "Bar>". Without a '<', end is
    // npos and the whole name is searched.
    size_t end = name.find('<');
    size_t colons = name.rfind("::", end);
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

// Rounds to the nearest whole frame. At 60 frames a second, 0.5 s is 30 frames, 0.01 s (0.6)
// becomes 1 and 0.008 s (0.48) becomes 0, so a very short wait runs no frame.
long long FramesFor(double seconds) {
    return std::llround(seconds * ScriptRunner::kFramesPerSecond);
}

// Null when the engine has no OnlineSession. RunFrame, Net and PrintNet therefore test net_ before
// using it. The lookup happens once, at construction, so the session must be registered with the
// engine before the runner is made.
std::unique_ptr<automation::NetProbe> ProbeFor(engine::Engine& engine) {
    OnlineSession* session = engine.Get<OnlineSession>();
    return session ? std::make_unique<automation::NetProbe>(*session) : nullptr;
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// checker_ takes log_ and net_.get(), so both must stay declared before it; otherwise it would be
// given the pointer of a net_ that does not exist yet.
ScriptRunner::ScriptRunner(engine::Engine& engine, engine::PreferenceStore& prefs,
                           ScriptHooks hooks)
    : engine_(engine),
      prefs_(prefs),
      hooks_(std::move(hooks)),
      net_(ProbeFor(engine)),
      checker_(engine, prefs, log_, net_.get()) {}

// Returns 0 when the script ran through or ended by quitting, 1 when a command failed and 2 when
// the script did not parse. In the last case no command has run.
int ScriptRunner::Run(std::istream& script, std::ostream& out) {
    automation::ParsedScript parsed = automation::ParseScript(script);
    if (parsed.error) {
        out << "ERROR " << parsed.error->line << ": " << parsed.error->message << std::endl;
        return 2;
    }
    // The print handlers write through out_, so it has to be set before the first command is
    // executed.
    out_ = &out;
    int count = 0;
    for (const Command& command : parsed.commands) {
        // Counted before the test for quit, so the quit command is part of the total: `frames 1`,
        // `quit`, `load X` reports 2 commands.
        ++count;
        if (command.kind == CommandKind::Quit) break;
        std::string failure;
        if (!Execute(command, failure)) {
            out << "FAIL " << command.line << ": " << command.source << ": " << failure
                << std::endl;
            return 1;
        }
        // A game that asks to quit ends the script as a success and the remaining commands are
        // dropped. The failure test comes first, so a command that failed still gives 1 even if
        // the game was quitting.
        if (engine_.quitRequested()) break;
    }
    out << "OK " << count << " commands" << std::endl;
    return 0;
}

// The handlers index words and numbers without checking their sizes; they rely on the parser
// having filled them for the command's kind. A new kind needs a case here, or it ends at the
// "unknown command" failure below the switch.
bool ScriptRunner::Execute(const Command& command, std::string& failure) {
    switch (command.kind) {
        case CommandKind::Frames:
            RunFrames(static_cast<long long>(command.numbers[0]));
            return true;
        case CommandKind::Wait:
            RunFrames(FramesFor(command.numbers[0]));
            return true;
        case CommandKind::Load:
            return Load(command, failure);
        // Run leaves its loop before executing a quit, so this case only keeps the switch
        // complete.
        case CommandKind::Quit:
            return true;
        case CommandKind::Click:
            return Click(command, failure);
        case CommandKind::Tap:
            return Tap(command, failure);
        case CommandKind::Type:
        case CommandKind::Slide:
        case CommandKind::Toggle:
            return UseControl(command, failure);
        case CommandKind::Drive:
        case CommandKind::Autopilot:
        case CommandKind::Key:
            return Drive(command, failure);
        case CommandKind::Gamepad:
        case CommandKind::GamepadAxis:
        case CommandKind::GamepadButton:
        case CommandKind::Tilt:
            return Gamepad(command, failure);
        case CommandKind::Finger:
            return Finger(command, failure);
        case CommandKind::Mark:
            return checker_.MarkBody(command.words[0], failure);
        case CommandKind::SetPref:
            return SetPref(command);
        case CommandKind::Expect:
            return Expect(command, failure);
        case CommandKind::Until:
            return Until(command, failure);
        case CommandKind::PrintScene:
            *out_ << "scene = " << engine_.scenes().activeScene().name() << std::endl;
            return true;
        case CommandKind::PrintText:
            PrintText(command);
            return true;
        case CommandKind::PrintPref:
            PrintPref(command);
            return true;
        case CommandKind::PrintLog:
            PrintLog();
            return true;
        case CommandKind::PrintTree:
            PrintTree(command);
            return true;
        case CommandKind::PrintBody:
            PrintBody(command);
            return true;
        case CommandKind::PrintPos:
            PrintPos(command);
            return true;
        case CommandKind::Screenshot:
            return Screenshot(command, failure);
        case CommandKind::Ad:
            return ScriptAd(command, failure);
        case CommandKind::Net:
            return Net(command, failure);
        case CommandKind::PrintNet:
            PrintNet();
            return true;
    }
    failure = "unknown command";
    return false;
}

// Runs one frame, with pacing once the session has been online. Handlers must use this and not
// call the engine directly, or they would miss both the pacing and the frame hook.
void ScriptRunner::RunFrame() {
    // Headless frames run far faster than real time; against a server and other games that
    // would make every timeout of a script a fraction of the network's. Once online they keep
    // real time for good, so that a wait between two attempts lasts as long as it says.
    using Clock = std::chrono::steady_clock;
    if (net_ && net_->WentOnline()) {
        const auto frame = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(kFrameSeconds));
        // The wait counts from the start of the previous frame, so the time that frame spent
        // working is part of it: with 1/60 s frames, 5 ms of work leaves about 12 ms to sleep, and
        // 20 ms leaves none.
        std::this_thread::sleep_until(lastFrame_ + frame);
    }
    // Taken after the sleep, so a late frame is not made up for by a burst of short ones. It is
    // also noted while offline, which gives the first paced frame a recent time to count from.
    lastFrame_ = Clock::now();
    // The hook replaces the engine's step instead of adding to it, so it has to advance the engine
    // itself. Otherwise the loops in Load and Until would see no progress.
    if (hooks_.runFrame) {
        hooks_.runFrame();
    } else {
        engine_.Frame(kFrameSeconds);
    }
}

void ScriptRunner::RunFrames(long long count) {
    // A game that asked to quit runs no further frames.
    for (long long i = 0; i < count && !engine_.quitRequested(); ++i) RunFrame();
}

// Asks for the scene and then runs frames until it is the active one, so the next command can
// already address its objects.
bool ScriptRunner::Load(const Command& command, std::string& failure) {
    const std::string& name = command.words[0];
    engine::SceneManager& scenes = engine_.scenes();
    // Checked before the request so that a misspelt name fails at once, not after
    // kLoadTimeoutFrames frames.
    if (!scenes.Has(name)) {
        failure = "no scene " + name;
        return false;
    }
    scenes.LoadScene(name);
    // The name is compared after a frame, not before. When a script reloads the scene it is
    // already in, the name matches from the start, and testing first would return without running
    // a frame.
    for (int i = 0; i < kLoadTimeoutFrames && !engine_.quitRequested(); ++i) {
        RunFrame();
        if (scenes.activeScene().name() == name) return true;
    }
    // Quitting during the load is no failure; Run sees the request next and ends the script
    // normally.
    if (engine_.quitRequested()) return true;
    failure = "still in scene " + scenes.activeScene().name();
    return false;
}

// Finds the T at a path and returns it only if input would reach it now, so scripts cannot use a
// control that is covered or disabled for the player. Null comes with the reason in failure: no
// object, no such component, or the probe's `topmost` when input does not get through. The
// optional probe is written only on success; Click needs its point.
template <class T>
T* ScriptRunner::ControlAt(const std::string& path, const char* what, std::string& failure,
                           InputProbe* probe) {
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) {
        failure = "no object " + path;
        return nullptr;
    }
    T* control = FindComponentAt<T>(*object);
    if (!control) {
        failure = std::string("no ") + what + " at " + path;
        return nullptr;
    }
    InputProbe found = automation::ProbeInput(engine_, *control);
    if (!found.takesInput) {
        failure = found.topmost;
        return nullptr;
    }
    if (probe) *probe = found;
    return control;
}

// Fills failure only when it returns null, so callers can return false straight away.
engine::Input* ScriptRunner::InputOrFail(std::string& failure) {
    auto* input = engine_.Get<engine::Input>();
    if (!input) failure = "no input system";
    return input;
}

// Presses through the pointer queue at the probed point instead of calling the control, so the
// click takes the same way through the input system as a player's. Down and up are queued together
// and one frame is run to process them.
bool ScriptRunner::Click(const Command& command, std::string& failure) {
    InputProbe probe;
    if (!ControlAt<engine::Selectable>(command.words[0], "control", failure, &probe)) return false;
    engine::Input* input = InputOrFail(failure);
    if (!input) return false;
    input->QueuePointer({engine::PointerEvent::Type::Down, probe.point});
    input->QueuePointer({engine::PointerEvent::Type::Up, probe.point});
    RunFrame();
    return true;
}

// Unlike Click, this does not look at what lies under the point: a tap on an empty spot succeeds
// too. Use Click when the script should fail if the control cannot be reached.
bool ScriptRunner::Tap(const Command& command, std::string& failure) {
    engine::Input* input = InputOrFail(failure);
    if (!input) return false;
    engine::Vector2 point(static_cast<float>(command.numbers[0]),
                          static_cast<float>(command.numbers[1]));
    input->QueuePointer({engine::PointerEvent::Type::Down, point});
    input->QueuePointer({engine::PointerEvent::Type::Up, point});
    RunFrame();
    return true;
}

// Sets the value directly on the control, without simulating key presses or a drag, but only after
// ControlAt has found that it takes input. The frame at the end lets the game react before the
// next command looks at the result.
bool ScriptRunner::UseControl(const Command& command, std::string& failure) {
    const std::string& path = command.words[0];
    if (command.kind == CommandKind::Type) {
        auto* field = ControlAt<engine::InputField>(path, "input field", failure);
        if (!field) return false;
        field->SetText(command.words[1]);
    } else if (command.kind == CommandKind::Slide) {
        auto* slider = ControlAt<engine::Slider>(path, "slider", failure);
        if (!slider) return false;
        slider->SetValue(static_cast<float>(command.numbers[0]));
    } else {
        auto* toggle = ControlAt<engine::Toggle>(path, "toggle", failure);
        if (!toggle) return false;
        toggle->SetIsOn(command.flag);
    }
    RunFrame();
    return true;
}

// Runs no frame, so several driving commands can be combined before the game sees them. The
// default branch is `key`, the third kind Execute sends here.
bool ScriptRunner::Drive(const Command& command, std::string& failure) {
    engine::Input* input = InputOrFail(failure);
    if (!input) return false;
    engine::DrivingInput& driving = input->driving();
    const std::vector<double>& n = command.numbers;
    switch (command.kind) {
        case CommandKind::Drive:
            driving.throttle = static_cast<float>(n[0]);
            driving.steer = static_cast<float>(n[1]);
            // Values left out become 0 and do not keep what an earlier command set: `drive 1 0 1`
            // followed by `drive 1 0` releases the brake. Autopilot is not touched by `drive` and
            // stays as it was.
            driving.brake = n.size() > 2 ? static_cast<float>(n[2]) : 0.0f;
            driving.handbrake = n.size() > 3 ? static_cast<float>(n[3]) : 0.0f;
            driving.boost = n.size() > 4 && n[4] >= 0.5;
            break;
        case CommandKind::Autopilot:
            driving.autopilot = command.flag;
            break;
        default:
            input->SetKey(command.words[0], command.flag);
            break;
    }
    return true;
}

// Gamepad casts the parsed index straight to the engine's enums, so the script's names must follow
// their order. The assertion compares counts only; when entries change places in the engine, the
// names have to be reordered by hand.
static_assert(engine::kGamepadAxisCount == 6 && engine::kGamepadButtonCount == 15,
              "the script names every gamepad axis and button, in the engine's order");

// Connecting and tilt return from the first switch, since neither needs a pad to be present. Axis
// and button go on to the connection test.
bool ScriptRunner::Gamepad(const Command& command, std::string& failure) {
    engine::Input* input = InputOrFail(failure);
    if (!input) return false;
    switch (command.kind) {
        case CommandKind::Gamepad:
            input->SetGamepadConnected(command.flag);
            // Remembers the queued state together with its frame, because the input system is
            // asked only once the frame count has moved on. `gamepad connect` directly followed by
            // `gamepad axis leftx 1` passes this way, and an axis command right after `gamepad
            // disconnect` fails, although no frame has run in either case.
            queuedConnection_ = command.flag;
            queuedConnectionFrame_ = engine_.time().frameCount;
            return true;
        case CommandKind::Tilt:
            input->SetTilt({static_cast<float>(command.numbers[0]),
                            static_cast<float>(command.numbers[1]),
                            static_cast<float>(command.numbers[2])});
            return true;
        default:
            break;
    }
    // A pad sends nothing unless it is plugged in (a connection queued for this frame counts).
    const bool connected = queuedConnectionFrame_ == engine_.time().frameCount
                               ? queuedConnection_
                               : input->gamepadConnected();
    if (!connected) {
        failure = "no gamepad connected (gamepad connect first)";
        return false;
    }
    if (command.kind == CommandKind::GamepadAxis) {
        input->SetGamepadAxis(static_cast<engine::GamepadAxis>(command.gamepadIndex),
                              static_cast<float>(command.numbers[0]));
    } else {
        input->SetGamepadButton(static_cast<engine::GamepadButton>(command.gamepadIndex),
                                command.flag);
    }
    return true;
}

// Works out where a finger goes: the centre of the control plus an offset in canvas units. A
// centre of (100, 40) with offset 30 -10 gives (130, 30). Both offsets are read without a size
// check, so numbers must hold them even when the script leaves them out.
bool ScriptRunner::FingerPoint(const Command& command, bool mustTakeInput, engine::Vector2& point,
                               std::string& failure) {
    const std::string& path = command.words[0];
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) {
        failure = "no object " + path;
        return false;
    }
    auto* control = FindComponentAt<engine::Selectable>(*object);
    // A control without a RectTransform has no centre to aim at and is reported like a missing
    // one.
    const auto* rect = control ? control->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) {
        failure = "no control at " + path;
        return false;
    }
    point = rect->CanvasRect().center() + engine::Vector2(static_cast<float>(command.numbers[0]),
                                                          static_cast<float>(command.numbers[1]));
    if (!mustTakeInput) return true;
    // A press must land on this very control, and the control must be interactable. The failure
    // names what was hit instead; that is the control's own object when it was hit but is not
    // interactable, and "nothing" when the point is empty.
    engine::Selectable* target = engine::InputTargetAt(engine_, point);
    if (target == control && control->IsInteractableNow()) return true;
    failure = target ? target->gameObject().name() : "nothing";
    return false;
}

// Only queues the event and runs no frame, so a script decides with `frames` how long a finger
// stays down or how a drag is spread over time.
bool ScriptRunner::Finger(const Command& command, std::string& failure) {
    engine::Input* input = InputOrFail(failure);
    if (!input) return false;
    using Action = Command::FingerAction;
    const int id = command.pointerId;
    // Lifting uses this position as it is, which is why `finger ID up` needs no path. Down and
    // move overwrite it through FingerPoint.
    engine::Vector2 point = input->PointerPosition(id);
    switch (command.fingerAction) {
        case Action::Down:
            if (!FingerPoint(command, true, point, failure)) return false;
            input->QueuePointer({engine::PointerEvent::Type::Down, point, id});
            return true;
        case Action::Move:
            if (!FingerPoint(command, false, point, failure)) return false;
            input->QueuePointer({engine::PointerEvent::Type::Move, point, id});
            return true;
        case Action::Up:
            input->QueuePointer({engine::PointerEvent::Type::Up, point, id});
            return true;
    }
    return false;
}

// Stores the value under the type the script names. Whole numbers travel as double in numbers,
// which holds any 32-bit int exactly, so the cast back loses nothing.
bool ScriptRunner::SetPref(const Command& command) {
    const std::string& key = command.words[0];
    switch (command.prefKind) {
        case automation::PrefKind::Int:
            prefs_.SetInt(key, static_cast<int>(command.numbers[0]));
            break;
        case automation::PrefKind::Float:
            prefs_.SetFloat(key, static_cast<float>(command.numbers[0]));
            break;
        case automation::PrefKind::Text:
            prefs_.SetString(key, command.words[1]);
            break;
    }
    return true;
}

// Checks once, against the present state, without running a frame. Where the game needs time to
// get there, Until is the one to use.
bool ScriptRunner::Expect(const Command& command, std::string& failure) {
    CheckResult result = checker_.Check(command.expectation);
    if (!result.holds) {
        failure = result.actual;
        return false;
    }
    // Only a log expectation that held moves the checker's log mark. A failed one, or one of
    // another kind, leaves it where it was.
    if (command.expectation.kind == ExpectKind::Log) checker_.MarkLogRead();
    return true;
}

// Checks before the first frame, so a condition that already holds costs no time and `until 0`
// works like `expect`. At 60 frames a second, `until 2` runs at most 120 frames and checks up to
// 121 times.
bool ScriptRunner::Until(const Command& command, std::string& failure) {
    const long long frames = FramesFor(command.numbers[0]);
    CheckResult result = checker_.Check(command.expectation);
    for (long long i = 0; !result.holds && i < frames && !engine_.quitRequested(); ++i) {
        RunFrame();
        result = checker_.Check(command.expectation);
    }
    // The last check decides, also when the loop ended because the game is quitting: an unmet
    // condition fails the script then too. The reported value is the one seen last.
    if (!result.holds) {
        failure = result.actual;
        return false;
    }
    if (command.expectation.kind == ExpectKind::Log) checker_.MarkLogRead();
    return true;
}

// Only prepares the outcome; showing an advertisement is left to the game. The delay is read from
// numbers[0] even when the script gives none, so the parser must supply a value.
bool ScriptRunner::ScriptAd(const Command& command, std::string& failure) {
    auto* ads = engine_.Get<engine::AdPresenter>();
    if (!ads) {
        failure = "no advertising in this game";
        return false;
    }
    ads->SetNextOutcome(command.adResult, static_cast<float>(command.numbers[0]));
    return true;
}

// Success means that the client took the request, not that the server has answered. Scripts wait
// for the effect with `until ... net`, which runs the frames. Disconnecting and the load delay
// have no result to test and return directly.
bool ScriptRunner::Net(const Command& command, std::string& failure) {
    if (!net_) {
        failure = "no online session in this game";
        return false;
    }
    engine::net::Client& client = net_->session().client();
    bool sent = false;
    switch (command.netAction) {
        case automation::NetAction::Connect:
            if (!prefs_.HasKey(PrefKeys::playerName)) {
                failure = std::string("no pref ") + PrefKeys::playerName +
                          " to go online as (the garage stores one at its start)";
                return false;
            }
            sent = net_->session().GoOnline(prefs_.GetString(PrefKeys::playerName));
            break;
        case automation::NetAction::Disconnect:
            client.Disconnect();
            return true;
        case automation::NetAction::JoinLobby:
            sent = client.JoinLobby();
            break;
        case automation::NetAction::Create: {
            // A room as the lobby's form makes it, so the lobby lists it with its map and state.
            engine::net::RoomOptions options = RoomVocabulary::NewRoomOptions();
            // Replaces only the player limit; the other options stay as the lobby sets them.
            options.maxPlayers = static_cast<int32_t>(command.numbers[0]);
            sent = client.CreateRoom(command.words[0], options);
            break;
        }
        case automation::NetAction::Join:
            sent = client.JoinRoom(command.words[0]);
            break;
        case automation::NetAction::Leave:
            sent = client.LeaveRoom();
            break;
        case automation::NetAction::SetProp:
            sent = client.SetLocalPlayerProperties({{command.words[0], command.netValue}});
            break;
        case automation::NetAction::SharePos: {
            engine::GameObject* object = ResolvePath(engine_, command.words[0]);
            if (!object) {
                failure = "no object " + command.words[0];
                return false;
            }
            // Sends the position as it is at this moment. The property does not follow the object,
            // so a script must repeat the command after the object has moved.
            sent = client.SetLocalPlayerProperties(
                {{command.words[1], engine::net::Value(object->transform().position())}});
            break;
        }
        case automation::NetAction::LoadDelay:
            net_->session().DelayNextLevelLoad(command.numbers[0]);
            return true;
    }
    // One message serves the requests the client refused; the state in it usually shows why, such
    // as creating a room while not connected.
    if (!sent) failure = "not sent; the connection is " + net_->StateText();
    return sent;
}

// Lines end in '\n' and are flushed once at the end, so the block is written out in full before
// the next command starts.
void ScriptRunner::PrintNet() {
    if (!net_) {
        *out_ << "net = (no online session)" << std::endl;
        return;
    }
    for (const std::string& line : net_->Describe()) *out_ << line << '\n';
    out_->flush();
}

// Without a screenshot hook the command counts as done, so the same script also passes in a build
// that cannot draw. With a hook, a failure to save fails the script.
bool ScriptRunner::Screenshot(const Command& command, std::string& failure) {
    const std::string& file = command.words[0];
    if (!hooks_.screenshot) {
        *out_ << "screenshot " << file << " skipped: no renderer in this build" << std::endl;
        return true;
    }
    std::string error;
    if (hooks_.screenshot(file, error)) return true;
    failure = error.empty() ? "could not save " + file : error;
    return false;
}

// Print commands do not fail the script. What is missing is shown in place of the value, with a
// missing object told apart from an object without text.
void ScriptRunner::PrintText(const Command& command) {
    const std::string& path = command.words[0];
    *out_ << path << " = ";
    engine::GameObject* object = ResolvePath(engine_, path);
    auto* text = object ? FindComponentAt<engine::Text>(*object) : nullptr;
    if (text) {
        *out_ << text->text;
    } else {
        *out_ << (object ? "(no text)" : "(no object)");
    }
    *out_ << std::endl;
}

void ScriptRunner::PrintPref(const Command& command) {
    const std::string& key = command.words[0];
    *out_ << key << " = ";
    // The stored type selects the getter, so the value is read back the way it was written and a
    // missing key is not mistaken for a default value.
    switch (prefs_.TypeOf(key)) {
        case engine::PrefType::Int:
            *out_ << prefs_.GetInt(key);
            break;
        case engine::PrefType::Float:
            *out_ << automation::FormatNumber(prefs_.GetFloat(key));
            break;
        case engine::PrefType::Text:
            *out_ << prefs_.GetString(key);
            break;
        case engine::PrefType::None:
            *out_ << "(no pref)";
            break;
    }
    *out_ << std::endl;
}

// Writes what log_ holds and leaves the checker's mark alone, so printing between two log
// expectations does not change their outcome.
void ScriptRunner::PrintLog() {
    for (const engine::LogLine& line : log_.lines) {
        *out_ << "log = " << automation::LogLineText(line) << '\n';
    }
    out_->flush();
}

// With a path, prints that object and what is below it; without one, prints the active scene.
void ScriptRunner::PrintTree(const Command& command) {
    if (!command.words.empty()) {
        const std::string& path = command.words[0];
        engine::GameObject* object = ResolvePath(engine_, path);
        if (object) {
            PrintSubtree(*object, 0);
        } else {
            *out_ << path << " = (no object)\n";
        }
    } else {
        for (engine::GameObject* root : engine_.scenes().activeScene().roots()) {
            PrintSubtree(*root, 0);
        }
        // Objects of the persistent scene follow under its name, indented one level, so they can
        // be told apart from the active scene's roots at the margin. The heading is left out when
        // there are none.
        const engine::Scene& kept = engine_.scenes().persistentScene();
        if (!kept.roots().empty()) {
            *out_ << kept.name() << '\n';
            for (engine::GameObject* root : kept.roots()) PrintSubtree(*root, 1);
        }
    }
    out_->flush();
}

// Uses the checker's own reading, so the numbers shown are those a `body` expectation compares.
void ScriptRunner::PrintBody(const Command& command) {
    const std::string& path = command.words[0];
    *out_ << path << " = ";
    automation::BodyReading r;
    std::string failure;
    if (!checker_.ReadBody(path, r, failure)) {
        *out_ << "(" << failure << ")" << std::endl;
        return;
    }
    using automation::FormatNumber;
    *out_ << "speed " << FormatNumber(r.speed) << " forward " << FormatNumber(r.forward)
          << " sideways " << FormatNumber(r.sideways) << " at " << FormatNumber(r.position.x) << " "
          << FormatNumber(r.position.y) << " " << FormatNumber(r.position.z) << " heading "
          << FormatNumber(r.heading);
    // These three are differences from a mark, so they are left out until the body has been
    // marked.
    if (r.marked) {
        *out_ << " moved " << FormatNumber(r.moved) << " turned " << FormatNumber(r.turned)
              << " gained " << FormatNumber(r.gained);
    }
    *out_ << std::endl;
}

void ScriptRunner::PrintPos(const Command& command) {
    const std::string& path = command.words[0];
    *out_ << path << " = ";
    engine::GameObject* object = ResolvePath(engine_, path);
    if (!object) {
        *out_ << "(no object)" << std::endl;
        return;
    }
    using automation::FormatNumber;
    // The same position that `net sharepos` sends, which makes the two comparable between games.
    const engine::Vector3 p = object->transform().position();
    *out_ << FormatNumber(p.x) << " " << FormatNumber(p.y) << " " << FormatNumber(p.z) << std::endl;
}

// Prints an object before its children, two spaces further in for each level: at depth 2, an
// object Play with two components gives "    Play (Image, Button)". An object without components
// gets no parentheses.
void ScriptRunner::PrintSubtree(const engine::GameObject& object, int depth) {
    *out_ << std::string(static_cast<size_t>(depth) * 2, ' ') << object.name();
    // Looks at the object's own flag only. A child under an inactive parent is still listed, but
    // carries no mark unless it is switched off itself.
    if (!object.activeSelf()) *out_ << " [inactive]";
    const auto& components = object.components();
    for (size_t i = 0; i < components.size(); ++i) {
        *out_ << (i == 0 ? " (" : ", ") << TypeName(*components[i]);
    }
    *out_ << (components.empty() ? "\n" : ")\n");
    for (engine::Transform* child : object.transform().children()) {
        PrintSubtree(child->gameObject(), depth + 1);
    }
}
