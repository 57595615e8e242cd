#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ads/Ads.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEventSystem.h"

namespace engine::adtest {

constexpr float kFrame = 1.0f / 60.0f;

// Every callback of the service as one line, in the order they came.
struct RecordingListener : AdListener {
    void OnPlacementReady(const std::string& placementId) override {
        events.push_back("ready " + placementId);
    }
    void OnAdError(const std::string& message) override { events.push_back("error " + message); }
    void OnShowStarted(const std::string& placementId) override {
        events.push_back("started " + placementId);
    }
    void OnShowFinished(const std::string& placementId, ShowResult result) override {
        events.push_back("finished " + placementId + " " + std::string(ShowResultName(result)));
    }

    std::vector<std::string> events;
};

// The per-show callbacks of one Show, as lines.
struct ShowRecord {
    ShowCallbacks Callbacks() {
        return {[this] { events.push_back("started"); },
                [this](ShowResult result) {
                    events.push_back("finished " + std::string(ShowResultName(result)));
                }};
    }
    std::vector<std::string> events;
};

// An engine with input, UI and the advertising stand-ins as the game installs them; the
// placements get ready one second after Initialize.
class AdFixture : public ::testing::Test {
  protected:
    AdFixture() {
        Log::SetStderrEnabled(false);
        engine.scenes().Register(
            "next", [](SceneBuild& build) { build.engine().CreateObject("NextSceneRoot"); });
        ads.service.AddListener(&listener);
    }
    ~AdFixture() override { Log::SetStderrEnabled(true); }

    void RunFrames(int count, float seconds = kFrame) {
        for (int i = 0; i < count; ++i) engine.Frame(seconds);
    }
    void RunSeconds(double seconds) { RunFrames(static_cast<int>(std::lround(seconds / kFrame))); }

    // Initialised and every placement ready; the ready callbacks are forgotten.
    void MakeReady() {
        ads.service.Initialize("1234567", true);
        RunSeconds(1.0);
        ASSERT_TRUE(ads.service.IsReady("video"));
        listener.events.clear();
    }

    GameObject* Find(const std::string& path) const {
        const size_t slash = path.find('/');
        GameObject* root = engine.Find(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        Transform* found = root->transform().Find(path.substr(slash + 1));
        return found && found->gameObject().activeInHierarchy() ? &found->gameObject() : nullptr;
    }
    std::string TextAt(const std::string& path) const {
        GameObject* object = Find(path);
        return object ? object->GetComponent<Text>()->text : "(no object)";
    }
    // A press and release on the middle of the object, and the frame that handles it.
    void Click(const std::string& path) {
        GameObject* object = Find(path);
        ASSERT_TRUE(object) << path;
        input.QueueClick(object->GetComponent<RectTransform>()->CanvasRect().center());
        engine.Frame(kFrame);
    }

    Engine engine;
    Input& input = engine.AddSystem<Input>();
    UiEventSystem& events = engine.AddSystem<UiEventSystem>(engine);
    AdSystems ads = InstallAds(engine);
    RecordingListener listener;
};

}  // namespace engine::adtest
