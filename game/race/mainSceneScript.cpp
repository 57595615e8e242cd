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
#include "game/foundation/MoveMenu.h"
#include "game/foundation/PlayerMoney.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"
#include "game/foundation/TextFade.h"
#include "game/lobby/LobbyService.h"
#include "game/lobby/Motra_SkylinkNetwork.h"
#include "game/lobby/RoomVocabulary.h"
#include "game/online/NetworkIdentity.h"
#include "game/online/NetworkedObjects.h"
#include "game/race/RaceCamera.h"
#include "game/race/RaceCars.h"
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
// The computer drivers' grip in bends where the race mode asks them to drive gently.
constexpr float kGentleCornerGrip = 0.77f;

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
    FindRaceController();
    if (!raceController || !Mode().Online()) return;
    client_ = LobbyService::Client(engine());
    if (!client_) return;
    countdownCall_ = client_->AddRemoteCallHandler(
        RoomVocabulary::kCountdownMultiplayer,
        [this](const engine::net::List&, const engine::net::RemoteCallInfo&) {
            CountdownMultiplayer();
        });
}

void mainSceneScript::FindRaceController() {
    if (engine::GameObject* controller = engine().Find("RaceController")) {
        raceController = controller->GetComponent<raceControllerScript>();
    }
}

const RaceSettings& mainSceneScript::Settings() const {
    if (const raceControllerScript* race = raceController.get()) return race->Settings();
    if (!ownSettings_) ownSettings_ = RaceSettings::Read(SavedProgress::Of(engine()), constants);
    return *ownSettings_;
}

engine::Transform* mainSceneScript::SpawnPoint(int k) const {
    const bool inside = k >= 0 && k < static_cast<int>(respawns.size());
    return inside ? respawns[static_cast<size_t>(k)].get() : nullptr;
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
    FindRaceController();
    SavedProgress::Of(engine()).EnsureInt(PrefKeys::carIndex, 0);

    SetupSceneCars();
    if (Mode().Online()) {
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
    if (Mode().Career()) {
        switch (currentCarrierDivision()) {
            case 0:
                return random.Range(1, 3);
            case 1:
                return random.Range(3, 5);
            case 2:
                return random.Range(5, 7);
            default:
                return 1;
        }
    }
    return random.Range(1, totalCarsCount + 1);
}

void mainSceneScript::SetupSceneCars() {
    raceControllerScript* race = raceController.get();
    const RaceMode& mode = Mode();
    engine::GameObject* player =
        SpawnCar(PrefKeys::CarTemplate(carIndex() + 1), SpawnPoint(0), true, mode.Online());
    currentVehicle = player;
    if (!player) return;
    FollowWithChaseCamera(engine(), player);
    sceneCars.emplace_back(player);
    if (race) race->AddRaceCar(*player);
    HoldOnGrid(player, kPlayerGridHandbrake);
    TakePlayerCar(*player);
    if (!mode.HasComputerCars()) return;

    for (int k = 1; k <= botsCount; ++k) {
        const int number = DrawComputerCarNumber();
        engine::GameObject* car =
            SpawnCar(PrefKeys::CarTemplate(number), SpawnPoint(k), false, false);
        if (!car) continue;
        sceneCars.emplace_back(car);
        if (race) race->AddRaceCar(*car);
        if (auto* control = car->GetComponent<CarControl>()) control->SetRandomTuning();
        HoldOnGrid(car, kComputerGridHandbrake);
    }

    // Each computer car chases another car; a draw of itself sends it after the player.
    engine::Random& random = engine().random();
    const int count = static_cast<int>(sceneCars.size());
    for (int k = 1; k < count; ++k) {
        int r = random.Range(0, count);
        if (r == k) r = 0;
        if (engine::GameObject* car = sceneCars[static_cast<size_t>(k)].get()) {
            ChaseCar(*car, sceneCars[static_cast<size_t>(r)].get());
        }
    }
}

void mainSceneScript::TakePlayerCar(engine::GameObject& car) {
    if (auto* control = car.GetComponent<CarControl>()) {
        control->SetBumpers();
        control->human = true;
        control->isDerby = isDerby();
    }
    if (engine::VehicleController* vehicle = VehicleOf(&car)) vehicle->isPlayerCar = true;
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
    if (!isDerby() && control) control->isDerby = false;
    if (Mode().GentleComputerDrivers()) driver->cornerGrip = kGentleCornerGrip;
    return car;
}

engine::AiDriver* mainSceneScript::AddComputerDriver(engine::GameObject& car, bool isHuman) {
    // Every car can drive the track's path: computer cars always, the player's car while the
    // autopilot is on.
    auto* driver = car.AddComponent<engine::AiDriver>();
    driver->obstacleLayers = engine::LayerMask("Default");
    if (isDerby()) {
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
    int place = 0;
    while (place < static_cast<int>(players.size()) &&
           !players[static_cast<size_t>(place)].isLocal) {
        ++place;
    }
    engine::Transform* point = SpawnPoint(place);
    const engine::Vector3 position = point ? point->position() : engine::Vector3(0.0f);
    const engine::Quaternion rotation = point ? point->rotation() : engine::IdentityRotation();
    const int32_t id = client_->NetworkedCreate(
        templateName + RoomVocabulary::kNetworkedTemplateSuffix, position, rotation, 0);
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
    HoldOnGrid(currentVehicle.get(), kPlayerGridHandbrake);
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
            // The race controller counts the player's place from the cars racing here now.
            if (raceControllerScript* race = raceController.get()) race->Go();
            ShowCountdownText("GO!!!");
            engine::GameObject* car = currentVehicle.get();
            if (auto* sync = car ? car->GetComponent<Motra_SkylinkNetwork>() : nullptr) {
                sync->isInRace = true;
            }
            StartRoutine(SlideMenu(engine().Find("Countdown"), false));
            onlineStart_ = OnlineStart::Racing;
        }
        co_await engine::Seconds{1.0f};
    }
}

engine::GameObject* mainSceneScript::RespawnPlayerCar() {
    const bool online = Mode().Online();
    // The wreck is still there as its replacement comes (it goes in this frame at the earliest):
    // it is the player's car no more, so "the player's car" is the new one from the start.
    if (engine::VehicleController* wreck = VehicleOf(currentVehicle.get())) {
        wreck->isPlayerCar = false;
    }
    engine::GameObject* car =
        SpawnCar(PrefKeys::CarTemplate(carIndex() + 1), SpawnPoint(0), true, online);
    currentVehicle = car;
    // Online the car comes from the room service as it is: it is made the player's here.
    if (car && online) TakeRespawnedCar(*car);
    // The chase camera follows the new car rather than the wreck it replaces.
    FollowWithChaseCamera(engine(), car);
    return car;
}

void mainSceneScript::TakeRespawnedCar(engine::GameObject& car) {
    TakePlayerCar(car);
    if (auto* sync = car.GetComponent<Motra_SkylinkNetwork>()) sync->isInRace = true;
}

void mainSceneScript::RemoveNetworkedCar() {
    engine::GameObject* car = currentVehicle.get();
    auto* identity = car ? car->GetComponent<NetworkIdentity>() : nullptr;
    if (client_ && identity) client_->NetworkedDestroy(identity->viewID());
}

engine::Routine mainSceneScript::StartCountdownSingle() {
    engine::GameObject* panel = engine().Find("Countdown");
    for (;;) {
        const double since = engine().time().timeSinceLevelLoad;
        if (since >= kCountdownEnd) co_return;
        const int value = CountdownValue(since);
        ShowCountdownText(std::to_string(value));
        if (value == 0) {
            ShowCountdownText("GO!!!");
            ReleaseCars();
        }
        if (value == -1 && panel) panel->SetActive(false);
        co_await engine::Seconds{1.0f};
    }
}

void mainSceneScript::ReleaseCars() {
    if (raceControllerScript* race = raceController.get()) race->Go();
    if (engine::VehicleController* vehicle = VehicleOf(currentVehicle.get())) {
        vehicle->canControl = true;
    }
    for (int k = 1; k <= botsCount && k < static_cast<int>(sceneCars.size()); ++k) {
        if (engine::VehicleController* vehicle =
                VehicleOf(sceneCars[static_cast<size_t>(k)].get())) {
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
    if (!Mode().PauseStopsTime()) {
        if (text) text->text = "Exit race?";
        return;
    }
    if (text) text->text = "PAUSE";
    engine().time().timeScale = 0.0f;
}

void mainSceneScript::OnPauseResumeClick() {
    if (Mode().PauseStopsTime()) engine().time().timeScale = 1.0f;
    if (engine::GameObject* menu = pauseMenu.get()) menu->SetActive(false);
}

void mainSceneScript::OnPauseExitClick(bool isDouble) {
    if (Mode().PauseStopsTime()) engine().time().timeScale = 1.0f;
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
        if (!Mode().Online()) engine::Log::Info("Interstitial Ads call");
    }
    if (Mode().Online()) {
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
    const engine::Quaternion rotation = camera ? camera->rotation() : engine::IdentityRotation();
    engine::GameObject* floating = engine().Instantiate(textGameTemplate, position, rotation);
    if (!floating) return;
    auto* fade = floating->GetComponent<TextFade>();
    if (!fade) return;
    if (engine::Text3D* field = fade->TextField()) field->fontSize = fontSize;
    fade->UpdateText(text, color);
    fade->StartFade(true, true, 0.0f);
}
