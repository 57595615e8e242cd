#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/net/EmbeddedServer.h"
#include "engine/ui/Button.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/foundation/PrefKeys.h"
#include "game/online/OnlineSession.h"
#include "tests/support/HeadlessGame.h"

namespace lobbytest {

constexpr float kFrame = 1.0f / 60.0f;

// The log lines written while one game ran its frame: several games share the process's log.
struct GameLog : engine::LogSink {
    bool recording = false;
    std::vector<std::string> lines;
    GameLog() { engine::Log::AddSink(this); }
    ~GameLog() override { engine::Log::RemoveSink(this); }
    void Write(const engine::LogLine& line) override {
        if (recording) lines.push_back(line.text);
    }
    int Count(std::string_view text) const {
        int count = 0;
        for (const std::string& line : lines) count += line == text ? 1 : 0;
        return count;
    }
};

// A room server on a free loopback port of its own, on a thread, as a dedicated server would
// be; it can be stopped and started again on the same port.
class TestServer {
  public:
    TestServer() { Start(0); }
    void Start(uint16_t port) {
        engine::net::ServerSettings settings;
        settings.port = port;
        settings.gameVersions = {OnlineSession::kGameVersion};
        std::string error;
        server_ = engine::net::EmbeddedServer::Start(settings, error);
        if (!server_) throw std::runtime_error("no test server: " + error);
        port_ = server_->Port();
    }
    void Stop() { server_.reset(); }
    void Restart() { Start(port_); }
    uint16_t port() const { return port_; }

  private:
    std::unique_ptr<engine::net::EmbeddedServer> server_;
    uint16_t port_ = 0;
};

// One whole game on a store of its own, going online through the given server, played through
// its screen: clicks land where a finger would, on whatever takes the press there.
class LobbyGame {
  public:
    LobbyGame(const std::string& name, uint16_t port, uint64_t seed = 1)
        : game_("rustwing-lobby-" + name, seed) {
        engine::net::ServerChoice choice;
        choice.port = port;
        choice.embeddedDefault = false;
        choice.origin = "the test";
        session = &game_.engine.AddSystem<OnlineSession>(game_.engine, choice);
        store().SetString(PrefKeys::playerName, name);
    }

    engine::Engine& engine() { return game_.engine; }
    engine::PreferenceStore& store() { return game_.store; }
    GameConstants& catalogue() { return game_.services.catalogue; }
    engine::net::Client& client() { return session->client(); }

    // Cars the player owns, as the garage would have marked them in the catalogue.
    void Own(std::initializer_list<int> carIndices) {
        for (vehicle& car : catalogue().vehicles) car.isOpen = false;
        for (int index : carIndices) {
            catalogue().vehicles[static_cast<size_t>(index)].isOpen = true;
            store().SetInt(PrefKeys::CarTemplate(index + 1), 1);
        }
    }
    void Load(const char* scene) {
        engine().scenes().LoadScene(scene);
        Frame();
    }
    void Frame() {
        log.recording = true;
        engine().Frame(kFrame);
        log.recording = false;
    }
    std::string Scene() { return engine().scenes().activeScene().name(); }
    // Runs what a handler outside a frame does, with its log lines kept.
    template <class F>
    void Do(F&& action) {
        log.recording = true;
        action();
        log.recording = false;
    }

    // "A" is the first active object named A; "A/B" the first active B anywhere below it.
    engine::GameObject* Find(std::string_view path) {
        engine::GameObject* found = nullptr;
        size_t start = 0;
        while (start <= path.size()) {
            const size_t slash = path.find('/', start);
            const std::string_view name = path.substr(start, slash - start);
            found = found ? Below(*found, name) : engine().Find(name);
            if (!found || slash == std::string_view::npos) break;
            start = slash + 1;
        }
        return found;
    }
    std::string TextAt(std::string_view path) {
        engine::GameObject* object = Find(path);
        auto* text = object ? object->GetComponentInChildren<engine::Text>() : nullptr;
        return text ? text->text : "<no text at " + std::string(path) + ">";
    }
    bool Active(std::string_view path) { return Find(path) != nullptr; }
    // Whether a finger on the control's middle would press it now.
    bool TakesPress(engine::GameObject* object) {
        auto* control = object ? object->GetComponent<engine::Selectable>() : nullptr;
        if (!control) return false;
        const auto* rect = object->GetComponent<engine::RectTransform>();
        return engine::InputTargetAt(engine(), rect->CanvasRect().center()) == control;
    }
    bool TakesPress(std::string_view path) { return TakesPress(Find(path)); }

    // Presses and lets go on the control's middle, in one frame.
    ::testing::AssertionResult Click(engine::GameObject* object, std::string_view what) {
        if (!object) return ::testing::AssertionFailure() << "no " << what;
        if (!TakesPress(object)) {
            engine::GameObject* top = engine::RaycastUi(
                engine(), object->GetComponent<engine::RectTransform>()->CanvasRect().center());
            return ::testing::AssertionFailure()
                   << what << " does not take a press; on top: " << (top ? top->name() : "nothing");
        }
        const engine::Vector2 at =
            object->GetComponent<engine::RectTransform>()->CanvasRect().center();
        auto* input = engine().Get<engine::Input>();
        input->QueuePointer({engine::PointerEvent::Type::Down, at});
        input->QueuePointer({engine::PointerEvent::Type::Up, at});
        Frame();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult Click(std::string_view path) { return Click(Find(path), path); }
    // Types into the field at path as a player would (the field's own text, in one go).
    ::testing::AssertionResult Type(std::string_view path, const std::string& text) {
        engine::GameObject* object = Find(path);
        auto* field = object ? object->GetComponentInChildren<engine::InputField>() : nullptr;
        if (!field) return ::testing::AssertionFailure() << "no input field at " << path;
        field->SetText(text);
        Frame();
        return ::testing::AssertionSuccess();
    }
    void Key(const char* name) {
        auto* input = engine().Get<engine::Input>();
        input->SetKey(name, true);
        Frame();
        input->SetKey(name, false);
        Frame();
    }

    OnlineSession* session = nullptr;
    GameLog log;

  private:
    static engine::GameObject* Below(engine::GameObject& root, std::string_view name) {
        for (engine::Transform* child : root.transform().children()) {
            engine::GameObject& object = child->gameObject();
            if (!object.activeInHierarchy()) continue;
            if (object.name() == name) return &object;
            if (engine::GameObject* found = Below(object, name)) return found;
        }
        return nullptr;
    }

    testsupport::HeadlessGame game_;
};

// Runs every game a frame at a time until done holds; false after limitSeconds of real time.
// A short pause between frames gives the server's thread its turn, so a game second is a few
// dozen milliseconds of real time.
using Games = std::vector<LobbyGame*>;

inline bool RunUntil(const std::function<bool()>& done, const Games& games,
                     double limitSeconds = 10.0) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        for (LobbyGame* game : games) game->Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
}

// Runs every game for at most that much game time, slowly enough that the network keeps up,
// until done holds; false when it never did.
inline bool WithinGameSeconds(double seconds, const std::function<bool()>& done,
                              const Games& games) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames && !done(); ++i) {
        for (LobbyGame* game : games) game->Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Runs every game for that much game time.
inline void RunFor(double seconds, const Games& games) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) {
        for (LobbyGame* game : games) game->Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

}  // namespace lobbytest
