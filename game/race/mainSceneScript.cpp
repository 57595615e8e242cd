#include "game/race/mainSceneScript.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Layers.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "engine/ui/Text3D.h"
#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/ChaseCamera.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/VehicleSounds.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/PlayerMoney.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"
#include "game/foundation/TextFade.h"
#include "game/foundation/MoveMenu.h"
#include "game/lobby/LobbyService.h"
#include "game/lobby/Motra_SkylinkNetwork.h"
#include "game/lobby/RoomVocabulary.h"
#include "game/online/NetworkIdentity.h"
#include "game/online/NetworkedObjects.h"
#include "game/race/raceControllerScript.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/DerbyAutopilotTarget.h"

namespace {

constexpr double kCountdownEnd = 7.0;
constexpr int kCountdownFrom = 5;
constexpr int kFlightSeconds = 4;
constexpr int kWaypointPassRadius = 10;
// Held on the grid until the start: the player's car firmly, the computer cars lightly.
constexpr float kPlayerGridHandbrake = 10.0f;
constexpr float kComputerGridHandbrake = 1.0f;
// Online: every device waits this long in the scene for the others before it calls the count.
constexpr double kWaitForPlayersSeconds = 10.0;
// In single races the computer drivers take bends a little more gently than they do by
// default: their cars carry random tuning, and a player in a stock car who drives well should
// still get past them.
constexpr float kSingleRaceCornerGrip = 0.77f;

engine::VehicleController* VehicleOf(engine::GameObject* car) {
    return car ? car->GetComponent<engine::VehicleController>() : nullptr;
}

}  // namespace

int CountdownValue(double secondsSinceLoad) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return kCountdownFrom - static_cast<int>(std::nearbyint(secondsSinceLoad));
}

int FlightLegSeconds(int targetCount) {
    if (targetCount < 2) return 0;
    return kFlightSeconds / (targetCount - 1);
}

void mainSceneScript::Awake() {
    // Online the call can come as soon as the scene is up, before the set-up has run.
    if (SavedProgress::Of(engine()).store().GetInt(PrefKeys::isMultiplayer) == 0) return;
    client_ = LobbyService::Client(engine());
    if (!client_) return;
    countdownCall_ = client_->AddRemoteCallHandler(
        RoomVocabulary::kCountdownMultiplayer,
        [this](const engine::net::List&, const engine::net::RemoteCallInfo&) {
            CountdownMultiplayer();
        });
}

void mainSceneScript::OnDestroy() {
    if (client_) client_->RemoveRemoteCallHandler(countdownCall_);
    client_ = nullptr;
}

void mainSceneScript::Start() {
    if (engine::GameObject* pause = engine().Find("PauseMenu")) {
        pauseMenu = pause;
        pause->SetActive(false);
    }
    if (engine::GameObject* controller = engine().Find("RaceController")) {
        raceController = controller->GetComponent<raceControllerScript>();
    }
    const SavedProgress saved = SavedProgress::Of(engine());
    engine::PreferenceStore& store = saved.store();
    const int carCount = constants ? static_cast<int>(constants->vehicles.size()) : 1;
    const int trackCount = constants ? static_cast<int>(constants->tracks.size()) : 1;
    saved.EnsureInt(PrefKeys::carIndex, 0);
    carIndex = saved.ReadIndex(PrefKeys::carIndex, carCount);
    trackIndex = saved.ReadIndex(PrefKeys::trackIndex, trackCount);
    if (constants && trackIndex < trackCount) {
        isDerby = constants->tracks[static_cast<size_t>(trackIndex)].isDerby;
    }
    isMultiplayer = store.GetInt(PrefKeys::isMultiplayer) != 0;
    // Online races are single races: the career is not read.
    raceType = isMultiplayer ? 0 : store.GetInt(PrefKeys::isCarrier);
    if (raceType == 1) currentCarrierDivision = store.GetInt(PrefKeys::currentCarrierDivision);

    SetupSceneCars();
    if (isMultiplayer) {
        // A call that came before the set-up has started the count already.
        if (onlineStart_ == OnlineStart::Waiting) StartRoutine(WaitingForPlayers());
        SetLocalPlayerRacing();
        return;
    }
    StartRoutine(StartCountdownSingle());
    StartRoutine(FlightCam());
}

int mainSceneScript::DrawComputerCarNumber() {
    engine::Random& random = engine().random();
    if (raceType != 0) {
        switch (currentCarrierDivision) {
            case 0: return random.Range(1, 3);
            case 1: return random.Range(3, 5);
            case 2: return random.Range(5, 7);
            default: return 1;
        }
    }
    return random.Range(1, totalCarsCount + 1);
}

void mainSceneScript::SetupSceneCars() {
    raceControllerScript* race = raceController.get();
    engine::Transform* playerPoint = respawns.empty() ? nullptr : respawns.front().get();
    engine::GameObject* player =
        SpawnCar(PrefKeys::CarTemplate(carIndex + 1), playerPoint, true, isMultiplayer);
    currentVehicle = player;
    if (!player) return;
    if (engine::GameObject* camera = engine().Find("MotraCamera")) {
        if (auto* chase = camera->GetComponent<engine::ChaseCamera>()) {
            chase->playerCar = &player->transform();
        }
    }
    sceneCars.emplace_back(player);
    if (race) race->sceneCars.emplace_back(player);
    if (engine::VehicleController* vehicle = VehicleOf(player)) {
        vehicle->handbrakeInput = kPlayerGridHandbrake;
        vehicle->canControl = false;
    }
    if (auto* control = player->GetComponent<CarControl>()) {
        control->SetBumpers();
        control->human = true;
        control->isDerby = isDerby;
    }
    if (isMultiplayer) return;

    for (int k = 1; k <= botsCount; ++k) {
        engine::Transform* point =
            k < static_cast<int>(respawns.size()) ? respawns[static_cast<size_t>(k)].get() : nullptr;
        const int number = DrawComputerCarNumber();
        engine::GameObject* car =
            SpawnCar(PrefKeys::CarTemplate(number), point, false, false);
        if (!car) continue;
        sceneCars.emplace_back(car);
        if (race) race->sceneCars.emplace_back(car);
        if (auto* control = car->GetComponent<CarControl>()) control->SetRandomTuning();
        if (engine::VehicleController* vehicle = VehicleOf(car)) {
            vehicle->handbrakeInput = kComputerGridHandbrake;
            vehicle->canControl = false;
        }
    }

    // Each computer car chases another car; a draw of itself sends it after the player.
    engine::Random& random = engine().random();
    const int count = static_cast<int>(sceneCars.size());
    for (int k = 1; k < count; ++k) {
        int r = random.Range(0, count);
        if (r == k) r = 0;
        engine::GameObject* car = sceneCars[static_cast<size_t>(k)].get();
        engine::GameObject* target = sceneCars[static_cast<size_t>(r)].get();
        auto* driver = car ? car->GetComponent<engine::AiDriver>() : nullptr;
        if (driver) driver->target = target ? &target->transform() : nullptr;
    }
}

engine::GameObject* mainSceneScript::SpawnCar(const std::string& templateName,
                                              engine::Transform* point, bool isHuman,
                                              bool isMulti) {
    if (isMulti) {
        if (engine::GameObject* car = SpawnNetworkedCar(templateName)) {
            // The player's own car: the autopilot drives it online as it does offline.
            if (engine::VehicleController* vehicle = VehicleOf(car)) vehicle->isPlayerCar = true;
            AddComputerDriver(*car, isHuman);
            return car;
        }
        // Without a room to make it in, the car is this device's own.
        engine::Log::Warning("Not in an online room: " + templateName + " is created offline");
    }
    const engine::Vector3 position = point ? point->position() : engine::Vector3(0.0f);
    const engine::Quaternion rotation = point ? point->rotation() : engine::IdentityRotation();
    engine::GameObject* car = engine().Instantiate(templateName, position, rotation);
    if (!car) return nullptr;
    auto* control = car->GetComponent<CarControl>();
    if (!car->GetComponent<engine::VehicleSounds>()) car->AddComponent<engine::VehicleSounds>();
    engine::AiDriver* driver = AddComputerDriver(*car, isHuman);

    if (isHuman) {
        if (control) control->human = true;
        if (engine::VehicleController* vehicle = VehicleOf(car)) vehicle->isPlayerCar = true;
        return car;
    }
    if (!isDerby && control) control->isDerby = false;
    if (raceType == 0) driver->cornerGrip = kSingleRaceCornerGrip;
    return car;
}

engine::AiDriver* mainSceneScript::AddComputerDriver(engine::GameObject& car, bool isHuman) {
    // Every car can drive the track's path: computer cars always, the player's car while the
    // autopilot is on.
    auto* driver = car.AddComponent<engine::AiDriver>();
    driver->obstacleLayers = engine::LayerMask("Default");
    if (isDerby) {
        driver->mode = engine::AiDriver::Mode::ChaseTarget;
        // A computer car's target comes from the race; the player's autopilot picks its own.
        if (isHuman) car.AddComponent<DerbyAutopilotTarget>();
    } else {
        driver->mode = engine::AiDriver::Mode::FollowWaypoints;
        driver->passRadius = kWaypointPassRadius;
        std::vector<engine::Transform*> path;
        path.reserve(waypoints.size());
        for (const engine::TransformRef& waypoint : waypoints) path.push_back(waypoint.get());
        driver->SetWaypoints(path);
    }
    return driver;
}

engine::GameObject* mainSceneScript::SpawnNetworkedCar(const std::string& templateName) {
    NetworkedObjects* objects = NetworkedObjects::Of(engine());
    if (!client_ || !client_->IsInRoom() || !objects) return nullptr;
    const std::vector<engine::net::NetPlayer> players = client_->PlayerList();
    size_t place = 0;
    while (place < players.size() && !players[place].isLocal) ++place;
    engine::Transform* point =
        place < respawns.size() ? respawns[place].get() : nullptr;
    const engine::Vector3 position = point ? point->position() : engine::Vector3(0.0f);
    const engine::Quaternion rotation = point ? point->rotation() : engine::IdentityRotation();
    const int32_t id = client_->NetworkedCreate(templateName + RoomVocabulary::kNetworkedTemplateSuffix, position,
                                                rotation, 0);
    return id != 0 ? objects->ObjectFor(id) : nullptr;
}

void mainSceneScript::SetLocalPlayerRacing() {
    if (!client_) return;
    client_->SetLocalPlayerProperties(
        {{RoomVocabulary::kPlayerReady,
          engine::net::Value(static_cast<int32_t>(RoomVocabulary::kRacing))}});
}

void mainSceneScript::ShowCountdownText(const std::string& text) {
    if (!countdownText_) {
        engine::GameObject* object = engine().Find("CountDownText");
        countdownText_ = object ? object->GetComponentInChildren<engine::Text>() : nullptr;
    }
    if (engine::Text* label = countdownText_.get()) label->text = text;
}

engine::Routine mainSceneScript::WaitingForPlayers() {
    if (engine::VehicleController* vehicle = VehicleOf(currentVehicle.get())) {
        vehicle->handbrakeInput = kPlayerGridHandbrake;
        vehicle->canControl = false;
    }
    for (;;) {
        ShowCountdownText("WAITING FOR PLAYERS");
        // Every device calls: the first call to arrive starts everyone. The call comes back here
        // at once and ends this routine; until some call has come, it goes again each second.
        if (engine().time().timeSinceLevelLoad > kWaitForPlayersSeconds) SendCountdownMultiplayer();
        co_await engine::Seconds{1.0f};
    }
}

void mainSceneScript::SendCountdownMultiplayer() {
    if (!client_) return;
    client_->RemoteCall(RoomVocabulary::kCountdownMultiplayer, engine::net::CallTarget::All, {},
                        RoomVocabulary::kRaceSceneId);
}

void mainSceneScript::CountdownMultiplayer() {
    if (onlineStart_ == OnlineStart::Racing) {
        // From a device whose scene came up after this one's "GO!!!": counting again would take
        // the car from the race and count the player's place again mid-race.
        engine::Log::Info("CountdownMultiplayer after GO!!!: the race goes on");
        return;
    }
    StopAllRoutines();
    onlineStart_ = OnlineStart::Counting;
    StartRoutine(StartCountdownMultiplayer());
}

engine::Routine mainSceneScript::StartCountdownMultiplayer() {
    const double start = engine().time().time;
    for (;;) {
        const double since = engine().time().time - start;
        if (since >= kCountdownEnd) co_return;
        const int value = CountdownValue(since);
        ShowCountdownText(std::to_string(value));
        if (value == 0) {
            raceControllerScript* race = raceController.get();
            if (race) race->playerPlace = static_cast<int>(race->sceneCars.size());
            ShowCountdownText("GO!!!");
            engine::GameObject* car = currentVehicle.get();
            if (auto* sync = car ? car->GetComponent<Motra_SkylinkNetwork>() : nullptr) {
                sync->isInRace = true;
            }
            StartRoutine(SlideMenu(engine().Find("Countdown"), false));
            onlineStart_ = OnlineStart::Racing;
            if (race) race->StartClock();
        }
        co_await engine::Seconds{1.0f};
    }
}

void mainSceneScript::TakeRespawnedCar(engine::GameObject& car) {
    if (auto* control = car.GetComponent<CarControl>()) {
        control->human = true;
        control->isDerby = isDerby;
        control->SetBumpers();
    }
    if (engine::VehicleController* vehicle = VehicleOf(&car)) vehicle->isPlayerCar = true;
    if (auto* sync = car.GetComponent<Motra_SkylinkNetwork>()) sync->isInRace = true;
}

void mainSceneScript::RemoveNetworkedCar() {
    engine::GameObject* car = currentVehicle.get();
    auto* identity = car ? car->GetComponent<NetworkIdentity>() : nullptr;
    if (client_ && identity) client_->NetworkedDestroy(identity->viewID());
}

engine::Routine mainSceneScript::StartCountdownSingle() {
    engine::GameObject* textObject = engine().Find("CountDownText");
    engine::Text* text = textObject ? textObject->GetComponentInChildren<engine::Text>() : nullptr;
    engine::GameObject* panel = engine().Find("Countdown");
    for (;;) {
        const double since = engine().time().timeSinceLevelLoad;
        if (since >= kCountdownEnd) co_return;
        const int value = CountdownValue(since);
        if (text) text->text = std::to_string(value);
        if (value == 0) {
            if (text) text->text = "GO!!!";
            ReleaseCars();
        }
        if (value == -1 && panel) panel->SetActive(false);
        co_await engine::Seconds{1.0f};
    }
}

void mainSceneScript::ReleaseCars() {
    if (raceControllerScript* race = raceController.get()) race->StartClock();
    if (engine::VehicleController* vehicle = VehicleOf(currentVehicle.get())) {
        vehicle->canControl = true;
    }
    for (int k = 1; k <= botsCount && k < static_cast<int>(sceneCars.size()); ++k) {
        if (engine::VehicleController* vehicle = VehicleOf(sceneCars[static_cast<size_t>(k)].get())) {
            vehicle->canControl = true;
            vehicle->handbrakeInput = 0.0f;
        }
    }
}

engine::Routine mainSceneScript::FlightCam() {
    engine::GameObject* cameraObject = engine().Find("MotraCamera");
    if (!cameraObject) co_return;
    auto* chase = cameraObject->GetComponent<engine::ChaseCamera>();
    engine::Transform& cam = cameraObject->transform();
    // No path: the chase camera has the car from the start.
    if (cameraTargets.empty() || !cameraTargets.front()) co_return;
    if (chase) chase->SetEnabled(false);
    cam.SetPosition(cameraTargets.front()->position());
    const int count = static_cast<int>(cameraTargets.size());
    const float leg = static_cast<float>(FlightLegSeconds(count));
    for (int i = 0; i + 1 < count; ++i) {
        engine::Transform* from = cameraTargets[static_cast<size_t>(i)].get();
        engine::Transform* to = cameraTargets[static_cast<size_t>(i + 1)].get();
        float elapsed = 0.0f;
        while (elapsed < leg) {
            if (from && to) {
                const float f = elapsed / leg;
                cam.SetPositionAndRotation(glm::mix(from->position(), to->position(), f),
                                           engine::Nlerp(from->rotation(), to->rotation(), f));
            }
            elapsed += engine().time().deltaTime;
            co_await engine::NextFrame{};
        }
    }
    if (chase) chase->SetEnabled(true);
}

void mainSceneScript::OnPauseClick() {
    if (engine::GameObject* menu = pauseMenu.get()) menu->SetActive(true);
    engine::GameObject* textObject = engine().Find("PauseText");
    engine::Text* text = textObject ? textObject->GetComponentInChildren<engine::Text>() : nullptr;
    if (isMultiplayer) {
        if (text) text->text = "Exit race?";
        return;
    }
    if (text) text->text = "PAUSE";
    engine().time().timeScale = 0.0f;
}

void mainSceneScript::OnPauseResumeClick() {
    if (!isMultiplayer) engine().time().timeScale = 1.0f;
    if (engine::GameObject* menu = pauseMenu.get()) menu->SetActive(false);
}

void mainSceneScript::OnPauseExitClick(bool isDouble) {
    if (!isMultiplayer) engine().time().timeScale = 1.0f;
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    // The reward and the garage to come back to reach the file together.
    engine::PreferenceStore::Transaction exit(store);
    raceControllerScript* race = raceController.get();
    if (isDouble) {
        const int place = race ? race->playerPlace : 0;
        AddStoredMoney(engine(), race ? RewardForPlace(race->placeBonus, place) : 0);
        if (advertising.showRewardedVideo) {
            // The video usually ends after the garage has loaded: the reward goes onto the money
            // stored by then, and the garage's copy follows.
            const int reward = race ? race->raceReward : 0;
            engine::Engine* game = &engine();
            advertising.showRewardedVideo([game, reward](bool watched) {
                if (watched) AddStoredMoney(*game, reward);
            });
        }
    } else {
        if (advertising.showInterstitial) advertising.showInterstitial();
        if (!isMultiplayer) engine::Log::Info("Interstitial Ads call");
    }
    if (isMultiplayer) {
        RemoveNetworkedCar();
        engine().scenes().LoadScene(SceneNames::multiplayer);
        return;
    }
    store.SetInt(PrefKeys::menuIndex, 2);
    engine().scenes().LoadScene(SceneNames::garage);
}

void mainSceneScript::CreateTextFade(const std::string& text, const engine::Vector3& position,
                                     engine::Color color, int fontSize) {
    if (textGameTemplate.empty()) return;
    const engine::Quaternion rotation =
        camera ? camera->rotation() : engine::IdentityRotation();
    engine::GameObject* floating = engine().Instantiate(textGameTemplate, position, rotation);
    if (!floating) return;
    auto* fade = floating->GetComponent<TextFade>();
    if (!fade) return;
    if (engine::Text3D* field = fade->TextField()) field->fontSize = fontSize;
    fade->UpdateText(text, color);
    fade->StartFade(true, true, 0.0f);
}
