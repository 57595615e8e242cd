#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/vehicle/TransformRef.h"
#include "game/race/RaceSettings.h"
#include "game/vehicle/CarLinks.h"

namespace engine {
class AiDriver;
class GameObject;
class Text;
class Transform;
namespace net {
class Client;
}
}  // namespace engine
class GameConstants;
class raceControllerScript;

// What leaving a race asks of the advertising: an interstitial, or a rewarded video whose end
// reports whether it was watched through. The track scene gives the controller one.
struct RaceAdvertising {
    std::function<void()> showInterstitial;
    std::function<void(std::function<void(bool watched)>)> showRewardedVideo;
};

// The race scene's controller, on the track's "mainSceneScript" object: at scene start it
// reads the player's choices, creates the player's car and the computer cars at the spawn
// points, hands the player's car to the chase camera and runs the start: a five-second
// countdown beside the intro camera flight. It also pauses, resumes and leaves the race.
//
// Online there are no computer cars: the player's car is created in the room at the spawn point
// of the player's place in the room's list, and every other player's car stands here as a copy
// (NetworkedObjects, Motra_SkylinkNetwork). The start waits for the others ("WAITING FOR
// PLAYERS") until some device, after 10 s, calls "CountdownMultiplayer" to everyone; each arrival
// before this device's "GO!!!" starts the five-second count again.
//
// The race settings and the list of cars in the race are the race controller's: this creates
// the cars and hands each to it, and reads the settings from it.
class mainSceneScript : public RaceSceneLink {
  public:
    // Spawn points: 0 the player's, 1..botsCount the computer cars'.
    std::vector<engine::TransformRef> respawns;
    // The player's car, the one a battle royal brings back included.
    engine::Ref<engine::GameObject> currentVehicle;
    // The starting grid in creation order, the player's car first; the cars in the race, as
    // they stand, are the race controller's sceneCars.
    std::vector<engine::Ref<engine::GameObject>> sceneCars;
    int botsCount = 4;
    // The number of car models a single race draws its computer cars from.
    int totalCarsCount = 1;
    std::string textGameTemplate;  // floating text template; empty for none
    engine::TransformRef camera;   // floating texts face the way it looks
    engine::Ref<raceControllerScript> raceController;
    GameConstants* constants = nullptr;
    engine::Ref<engine::GameObject> pauseMenu;
    // The intro camera's path, first point first.
    std::vector<engine::TransformRef> cameraTargets;
    // The path the computer drivers follow on a lap track, in driving order.
    std::vector<engine::TransformRef> waypoints;
    RaceAdvertising advertising;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The race controller's settings; a scene without a race controller reads its own.
    const RaceSettings& Settings() const;
    const RaceMode& Mode() const { return Settings().mode; }
    // Views of the settings under the names the scene's rules use.
    int carIndex() const { return Settings().carIndex; }
    int trackIndex() const { return Settings().trackIndex; }
    bool isMultiplayer() const { return Mode().Online(); }
    // The track's derby flag: computer cars chase other cars (a battle royal too).
    bool isDerby() const { return Mode().ChasesCars(); }
    int raceType() const { return Mode().Career() ? 1 : 0; }  // 0 single race, 1 career
    int currentCarrierDivision() const { return Settings().careerDivision; }

    bool IsDerbyTrack() const override { return isDerby(); }
    bool IsBattleRoyalTrack() const override { return Mode().RespawnsCars(); }
    const GameConstants* Catalogue() const override { return constants; }
    // Spawn point k; null past the scene's points.
    engine::Transform* SpawnPoint(int k) const;

    void SetupSceneCars();
    engine::GameObject* SpawnCar(const std::string& templateName, engine::Transform* point,
                                 bool isHuman, bool isMulti);

    engine::Routine StartCountdownSingle();
    engine::Routine FlightCam();
    void OnPauseClick();
    void OnPauseResumeClick();
    // Leaves for the garage (the lobby online). The doubled exit, offered on the result panel,
    // pays the bonus for the player's place at once, and a rewarded video watched to the end
    // adds the race's reward to the money stored when it ends; the plain exit shows an
    // interstitial.
    void OnPauseExitClick(bool isDouble);
    void CreateTextFade(const std::string& text, const engine::Vector3& position,
                        engine::Color color, int fontSize);

    // The online start: the car held while waiting for the others; after 10 s in the scene a
    // "CountdownMultiplayer" to everyone once a second until one arrives (a device that missed
    // the second after 10 s still starts everyone, late).
    engine::Routine WaitingForPlayers();
    // The handler of "CountdownMultiplayer": the count starts (again) from 5. A call that comes
    // after this device's "GO!!!" (from a device whose scene came up late) changes nothing: the
    // race and the place counted at "GO!!!" stand.
    void CountdownMultiplayer();
    // 5 ... 1, then "GO!!!": the player's place is the number of cars racing here, the car is
    // the player's to drive and the countdown slides away.
    engine::Routine StartCountdownMultiplayer();
    // Whether this device has passed its online "GO!!!".
    bool RacingOnline() const { return onlineStart_ == OnlineStart::Racing; }
    // A battle royal brings the player's car back at spawn point 0: the new car is the player's
    // and the chase camera's from now on, the wreck the player's no more. Online it is driven at
    // once (the race is on). Returns the new car, null when none could be made.
    engine::GameObject* RespawnPlayerCar();

  private:
    // The computer car model for a race: by division in the career, else any of the first
    // totalCarsCount models.
    int DrawComputerCarNumber();
    void FindRaceController();
    // The player's car made the player's: the race scene's current car, bumpers set.
    void TakePlayerCar(engine::GameObject& car);
    // An online car that came back mid-race: the race is on for it at once.
    void TakeRespawnedCar(engine::GameObject& car);
    void ReleaseCars();
    // The computer driver every car carries: it follows the track's path, or in a derby goes
    // for other cars; it drives the player's car only while the autopilot is on.
    engine::AiDriver* AddComputerDriver(engine::GameObject& car, bool isHuman);
    // Online: the car made in the room at the spawn point of the player's place in the room's
    // list; null when there is no room to make it in.
    engine::GameObject* SpawnNetworkedCar(const std::string& templateName);
    void SendCountdownMultiplayer();
    void SetLocalPlayerRacing();
    // The player's car leaves the room, for every player.
    void RemoveNetworkedCar();
    void ShowCountdownText(const std::string& text);

    enum class OnlineStart { Waiting, Counting, Racing };
    OnlineStart onlineStart_ = OnlineStart::Waiting;
    engine::net::Client* client_ = nullptr;
    int countdownCall_ = 0;
    engine::Ref<engine::Text> countdownText_;
    mutable std::optional<RaceSettings> ownSettings_;
};

// The countdown figure shown at a time since the scene was loaded: 5 at the start, 0 ("GO!!!")
// at about 5 s; the time is rounded to the nearest whole second, halves to the even one.
int CountdownValue(double secondsSinceLoad);
// Seconds per leg of the intro flight over that many camera points: 4 s shared by the legs in
// whole seconds; 0 with six points or more (the flight is skipped), 0 for fewer than two.
int FlightLegSeconds(int targetCount);
