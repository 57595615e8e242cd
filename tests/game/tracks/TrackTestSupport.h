#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/content/GameSetup.h"
#include "game/content/tracks/TrackWorld.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempDir.h"

namespace tracktest {

// The game installed on a headless engine, with one track's world built in a scene of its
// own (neither the garage nor the lobby, so cars behave as in a race).
struct TrackScene {
    static constexpr const char* kScene = "trackWorldTest";

    testsupport::TempDir dir{"rustwing-tracks"};
    engine::PreferenceStore store{dir.path() / "prefs.sqlite3"};
    GameServices services;
    engine::Engine engine{11};
    TrackWorld world;

    explicit TrackScene(int trackIndex) {
        engine::Log::SetStderrEnabled(false);
        testsupport::LoadGameServices(services);
        InstallGame(engine, store, services);
        engine.scenes().Register(kScene, [this, trackIndex](engine::SceneBuild& build) {
            world = BuildTrackWorld(build.engine(), trackIndex);
        });
        engine.scenes().LoadScene(kScene);
        engine.Frame(0.02f);
    }
    ~TrackScene() { engine::Log::SetStderrEnabled(true); }

    // One fixed step per frame, as fast as the machine goes; stops early when `done` says so.
    // Returns the simulated seconds.
    template <class Done>
    float Run(float seconds, Done done) {
        const int steps = static_cast<int>(seconds / 0.02f + 0.5f);
        for (int i = 0; i < steps; ++i) {
            engine.Frame(0.02f);
            if (done()) return static_cast<float>(i + 1) * 0.02f;
        }
        return static_cast<float>(steps) * 0.02f;
    }
};

// Follows a car through the lap: the checkpoints it passes in order (as the race counts them),
// the time of every crossing of the start line, and whether it entered a death trigger.
class LapRecorder : public engine::Component {
  public:
    std::vector<engine::Transform*> checkpoints;
    int nextCheckpoint = 0;
    std::vector<float> lineCrossings;  // game seconds since the scene started
    int skipped = 0;  // gates entered out of turn (not the next, nor the one just passed)
    bool died = false;
    std::string diedIn;

    void OnTriggerEnter(engine::Collider& other) override {
        engine::GameObject& gate = other.gameObject();
        if (gate.CompareTag("deathTrigger")) {
            died = true;
            diedIn = gate.name();
            return;
        }
        if (!gate.CompareTag("checkpoint") || checkpoints.empty()) return;
        const auto it = std::find(checkpoints.begin(), checkpoints.end(), &gate.transform());
        if (it == checkpoints.end()) return;
        const int index = static_cast<int>(it - checkpoints.begin());
        const int count = static_cast<int>(checkpoints.size());
        if (index != nextCheckpoint) {
            // Backing over the gate just passed and driving through it again changes nothing;
            // any other gate out of turn means one was missed.
            if (index != (nextCheckpoint + count - 1) % count) ++skipped;
            return;
        }
        if (index == 0) {
            lineCrossings.push_back(static_cast<float>(engine().time().timeSinceLevelLoad));
        }
        nextCheckpoint = (nextCheckpoint + 1) % count;
    }
    // Whole laps driven since the first crossing of the line.
    int laps() const { return std::max(0, static_cast<int>(lineCrossings.size()) - 1); }
};

}  // namespace tracktest
