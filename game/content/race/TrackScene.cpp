// The race scenes "track1".."track4": the track's world, the race controllers, the chase camera
// and the race screen.
#include <iterator>

#include "engine/ads/AdMediation.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/PostProcess.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/UiFactory.h"
#include "engine/vehicle/ChaseCamera.h"
#include "game/content/Scenes.h"
#include "game/content/cars/CarShapeLibrary.h"
#include "game/content/race/RaceHud.h"
#include "game/content/tracks/TrackWorld.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/GamePrices.h"
#include "game/foundation/PostProcessSwitch.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SceneFlow.h"
#include "game/foundation/ViewDistance.h"
#include "game/online/NetworkedObjects.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"

using namespace engine;

namespace {

// The car models (1 to N) each track's single races draw their computer cars from, by track
// position. Harbor Ring, Red Canyon and Scrapyard Bowl field only the starter car, which carries
// random tuning of its own there, so a first car can win with good driving; The Pit, a battle
// royal without places, draws from all six.
constexpr int kComputerCarModels[] = {1, 1, 1, 6};

int ComputerCarModels(int trackIndex) {
    constexpr int tracks = static_cast<int>(std::size(kComputerCarModels));
    return trackIndex >= 0 && trackIndex < tracks ? kComputerCarModels[trackIndex] : 1;
}

template <class List>
std::vector<TransformRef> Refs(const List& transforms) {
    return std::vector<TransformRef>(transforms.begin(), transforms.end());
}

GameObject* BuildChaseCamera(Engine& e) {
    GameObject* object = e.CreateObject("MotraCamera");
    object->SetTag("MainCamera");
    auto* camera = object->AddComponent<Camera>();
    camera->fieldOfView = 62.0f;
    camera->nearClipPlane = 0.2f;
    object->AddComponent<ViewDistance>();
    object->AddComponent<ChaseCamera>();
    object->AddComponent<PostProcess>();
    object->AddComponent<PostProcessSwitch>();
    object->AddComponent<AudioListener>();
    return object;
}

void BuildTrackScene(SceneBuild& build, int trackIndex) {
    Engine& e = build.engine();
    // Online every device races the track the room loaded, whichever one it last chose itself:
    // the race rules (derby, battle royal) are read from the stored track.
    if (auto* store = e.Get<PreferenceStore>();
        store && store->GetInt(PrefKeys::isMultiplayer) != 0) {
        store->SetInt(PrefKeys::trackIndex, trackIndex);
    }
    const TrackWorld built = BuildTrackWorld(e, trackIndex);
    const TrackWorld* world = &built;
    GameConstants* catalogue = e.Get<GameConstants>();

    GameObject* camera = BuildChaseCamera(e);
    if (!world->cameraTargets.empty()) {
        const Transform* first = world->cameraTargets.front();
        camera->transform().SetPositionAndRotation(first->position(), first->rotation());
    }

    auto* race = e.CreateObject("RaceController")->AddComponent<raceControllerScript>();
    race->constants = catalogue;
    // Money by place outside the career; half of it is paid (the doubled exit pays it again).
    if (const GamePrices* prices = e.Get<GamePrices>()) race->placeBonus = prices->placeBonus;
    race->checkpoints = Refs(world->checkpoints);
    if (const auto* shapes = e.Get<CarShapes::Library>()) race->respawnCarModels = shapes->count();

    auto* scene = e.CreateObject("mainSceneScript")->AddComponent<mainSceneScript>();
    scene->constants = catalogue;
    scene->respawns = Refs(world->respawns);
    scene->cameraTargets = Refs(world->cameraTargets);
    scene->waypoints = Refs(world->waypoints);
    scene->camera = &camera->transform();
    if (auto* ads = e.Get<AdMediation>()) {
        scene->advertising.showInterstitial = [ads] { ads->ShowInterstitial(); };
        scene->advertising.showRewardedVideo = [ads](std::function<void(bool)> done) {
            ads->ShowRewardedVideo(std::move(done));
        };
    }
    scene->totalCarsCount = ComputerCarModels(trackIndex);
    // The other players' cars, online; made after the race scene has placed the player's own.
    e.CreateObject(NetworkedObjects::kObjectName)->AddComponent<NetworkedObjects>();

    Transform* canvas = &CreateCanvas(e, "Canvas")->transform();
    build.Then([&e, canvas, scene, race] { RaceHud::Build(e, canvas, *scene, *race); });
}

}  // namespace

void RegisterTrackScenes(Engine& engine, int trackCount) {
    for (int i = 0; i < trackCount; ++i) {
        engine.scenes().Register(SceneNames::Track(i),
                                 [i](SceneBuild& build) { BuildTrackScene(build, i); });
    }
}
