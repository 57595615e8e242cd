// Online races between whole games in this process, each on a store of its own, meeting in one
// room on a room server on loopback and loading the track through the service's level loading as
// the room screen's "StartRace" does: every car on every device, the start counted together,
// the places, the pay, a battle royal's comeback and leaving.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/vehicle/VehicleController.h"
#include "game/foundation/PrefKeys.h"
#include "game/lobby/Motra_SkylinkNetwork.h"
#include "game/lobby/RoomVocabulary.h"
#include "game/online/NetworkIdentity.h"
#include "game/online/NetworkedObjects.h"
#include "game/race/mainSceneScript.h"
#include "game/race/raceControllerScript.h"
#include "game/vehicle/CarControl.h"
#include "tests/game/lobby/LobbyTestSupport.h"

using engine::GameObject;
using engine::Vector3;
using lobbytest::Games;
using lobbytest::LobbyGame;
using lobbytest::RunFor;
using lobbytest::RunUntil;

namespace {

constexpr const char* kRoom = "Race night";

class OnlineRaceTest : public ::testing::Test {
  protected:
    // A game in the room: the first one creates it.
    LobbyGame& Join(const std::string& name) {
        auto game = std::make_unique<LobbyGame>(name, server.port(), games_.size() + 1);
        LobbyGame& joined = *game;
        games_.push_back(std::move(game));
        joined.Own({0});
        joined.store().SetInt(PrefKeys::isMultiplayer, 1);
        joined.store().SetInt(PrefKeys::carIndex, 0);
        EXPECT_TRUE(joined.session->GoOnline(name));
        EXPECT_TRUE(RunUntil([&] { return joined.client().IsConnected(); }, All()));
        if (games_.size() == 1) {
            EXPECT_TRUE(joined.client().CreateRoom(kRoom, RoomVocabulary::NewRoomOptions()));
        } else {
            EXPECT_TRUE(joined.client().JoinRoom(kRoom));
        }
        EXPECT_TRUE(RunUntil([&] { return joined.client().IsInRoom(); }, All()));
        return joined;
    }
    // The games load the track as the room's "StartRace" makes them, and each has its own car.
    void Load(const std::string& scene, const Games& games) {
        for (LobbyGame* game : games) game->client().LoadLevel(scene);
        ASSERT_TRUE(RunUntil(
            [&] {
                for (LobbyGame* game : games) {
                    if (game->Scene() != scene || !Race(*game) || !Race(*game)->currentVehicle) {
                        return false;
                    }
                }
                return true;
            },
            All()));
    }
    // Until every game has its own car and a copy of everyone else's in the race.
    void SeeEachOther(const Games& games) {
        ASSERT_TRUE(RunUntil(
            [&] {
                for (LobbyGame* game : games) {
                    if (RaceOf(*game)->sceneCars.size() != games.size()) return false;
                }
                return true;
            },
            All()));
    }
    void UntilGo(const Games& games) {
        ASSERT_TRUE(RunUntil(
            [&] {
                for (LobbyGame* game : games) {
                    if (!Race(*game)->RacingOnline()) return false;
                }
                return true;
            },
            All(), 30.0));
    }
    Games All() {
        Games all;
        for (auto& game : games_) all.push_back(game.get());
        return all;
    }

    static mainSceneScript* Race(LobbyGame& game) {
        GameObject* object = game.Find("mainSceneScript");
        return object ? object->GetComponent<mainSceneScript>() : nullptr;
    }
    static raceControllerScript* RaceOf(LobbyGame& game) {
        return game.Find("RaceController")->GetComponent<raceControllerScript>();
    }
    static GameObject* OwnCar(LobbyGame& game) { return Race(game)->currentVehicle.get(); }
    static GameObject* CopyOf(LobbyGame& game, const std::string& owner) {
        NetworkedObjects* objects = NetworkedObjects::Of(game.engine());
        return objects ? objects->NewestOwnedBy(owner) : nullptr;
    }
    static Motra_SkylinkNetwork* SyncOf(GameObject* car) {
        return car ? car->GetComponent<Motra_SkylinkNetwork>() : nullptr;
    }
    static engine::VehicleController* VehicleOf(GameObject* car) {
        return car ? car->GetComponent<engine::VehicleController>() : nullptr;
    }
    static int32_t ReadyOf(LobbyGame& game, const std::string& nickname) {
        for (const engine::net::NetPlayer& player : game.client().PlayerList()) {
            if (player.nickname != nickname) continue;
            auto it = player.properties.find(RoomVocabulary::kPlayerReady);
            const int32_t* value =
                it == player.properties.end() ? nullptr : it->second.Get<int32_t>();
            return value ? *value : -1;
        }
        return -1;
    }
    // The car falls into the sea, as far as its own game knows.
    static void Drown(LobbyGame& game, GameObject& car) {
        GameObject* sea = game.engine().CreateObject("TestSea");
        sea->SetTag("deathTrigger");
        car.GetComponent<CarControl>()->OnTriggerEnter(*sea->AddComponent<engine::BoxCollider>());
    }

    lobbytest::TestServer server;

  private:
    std::vector<std::unique_ptr<LobbyGame>> games_;
};

}  // namespace

TEST_F(OnlineRaceTest, EveryCarStandsOnEveryDeviceTheOwnersDrivenOnlyByItsOwner) {
    LobbyGame& alpha = Join("Alpha");
    LobbyGame& bravo = Join("Bravo");
    Load("track1", All());
    SeeEachOther(All());

    for (LobbyGame* game : All()) {
        const std::string other = game == &alpha ? "Bravo" : "Alpha";
        SCOPED_TRACE(game->client().Nickname());
        GameObject* own = OwnCar(*game);
        GameObject* copy = CopyOf(*game, other);
        ASSERT_NE(copy, nullptr);
        // The player's car first, the other player's after it; no computer car online.
        EXPECT_EQ(RaceOf(*game)->sceneCars[0].get(), own);
        EXPECT_EQ(RaceOf(*game)->sceneCars[1].get(), copy);
        EXPECT_EQ(Race(*game)->sceneCars.size(), 1u);
        EXPECT_TRUE(SyncOf(own)->isMine);
        EXPECT_FALSE(VehicleOf(own)->externalController);
        EXPECT_TRUE(VehicleOf(own)->isPlayerCar);
        EXPECT_TRUE(own->GetComponent<CarControl>()->human);
        EXPECT_FALSE(SyncOf(copy)->isMine);
        EXPECT_TRUE(VehicleOf(copy)->externalController);
        EXPECT_FALSE(VehicleOf(copy)->isPlayerCar);
        EXPECT_FALSE(copy->GetComponent<CarControl>()->human);
        // Each car carries its identity in its name, the same on every device.
        const int32_t ownId = own->GetComponent<NetworkIdentity>()->viewID();
        EXPECT_EQ(own->name(), "car1prefabSkylink" + std::to_string(ownId));
        GameObject* ownSeenThere =
            CopyOf(game == &alpha ? bravo : alpha, game->client().Nickname());
        EXPECT_EQ(ownSeenThere->name(), own->name());
        // Each player's car at the spawn point of its place in the room's list.
        const size_t place = game == &alpha ? 0 : 1;
        const Vector3 spawn = Race(*game)->respawns[place]->position();
        EXPECT_LT(glm::length(own->transform().position() - spawn), 0.5f);
        EXPECT_EQ(ReadyOf(*game, "Alpha"), RoomVocabulary::kRacing);
        EXPECT_EQ(ReadyOf(*game, "Bravo"), RoomVocabulary::kRacing);
        EXPECT_EQ(game->TextAt("CountDownText"), "WAITING FOR PLAYERS");
    }
    // Alpha's copy of Bravo's car stands where Bravo's own stands.
    EXPECT_LT(glm::length(CopyOf(alpha, "Bravo")->transform().position() -
                          OwnCar(bravo)->transform().position()),
              0.5f);
}

TEST_F(OnlineRaceTest, TheCountStartsTogetherAfterTenSecondsAndGoHandsEachPlayerItsCar) {
    LobbyGame& alpha = Join("Alpha");
    LobbyGame& bravo = Join("Bravo");
    Load("track1", All());
    SeeEachOther(All());
    double countedAt[2] = {-1.0, -1.0};
    bool movedEarly = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            bool bothGo = true;
            for (int i = 0; i < 2; ++i) {
                LobbyGame& game = i == 0 ? alpha : bravo;
                const std::string text = game.TextAt("CountDownText");
                if (text == "5" && countedAt[i] < 0) {
                    countedAt[i] = game.engine().time().timeSinceLevelLoad;
                }
                const bool go = Race(game)->RacingOnline();
                if (!go && VehicleOf(OwnCar(game))->canControl) movedEarly = true;
                bothGo = bothGo && go;
            }
            return bothGo;
        },
        All(), 30.0));
    EXPECT_FALSE(movedEarly);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(countedAt[i], 10.0);
        EXPECT_LT(countedAt[i], 11.5);
    }
    RunFor(0.1, All());  // a physics step or more
    for (LobbyGame* game : All()) {
        SCOPED_TRACE(game->client().Nickname());
        EXPECT_EQ(RaceOf(*game)->playerPlace, 2);
        EXPECT_TRUE(SyncOf(OwnCar(*game))->isInRace);
        EXPECT_TRUE(VehicleOf(OwnCar(*game))->canControl);
        // Nothing gives the other player's car to this device's driver.
        const std::string other = game == &alpha ? "Bravo" : "Alpha";
        EXPECT_FALSE(SyncOf(CopyOf(*game, other))->isInRace);
        EXPECT_FALSE(VehicleOf(CopyOf(*game, other))->canControl);
    }
}

TEST_F(OnlineRaceTest, AGameThatComesLateNeitherRestartsTheCountNorRecountsThePlaces) {
    LobbyGame& alpha = Join("Alpha");
    LobbyGame& bravo = Join("Bravo");
    Load("track1", {&alpha, &bravo});
    UntilGo({&alpha, &bravo});

    // Charlie comes into the room and onto the track after the others are racing: no call is
    // kept for it, so it waits its own 10 s and then calls everyone.
    LobbyGame& charlie = Join("Charlie");
    Load("track1", {&charlie});
    SeeEachOther(All());
    EXPECT_EQ(RaceOf(alpha)->sceneCars.size(), 3u);
    bool countedAgain = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            for (LobbyGame* game : {&alpha, &bravo}) {
                countedAgain = countedAgain || game->TextAt("CountDownText") == "5";
            }
            return Race(charlie)->RacingOnline();
        },
        All(), 30.0));
    RunFor(1.0, All());
    EXPECT_EQ(alpha.log.Count("CountdownMultiplayer after GO!!!: the race goes on"), 1);
    EXPECT_EQ(bravo.log.Count("CountdownMultiplayer after GO!!!: the race goes on"), 1);
    EXPECT_FALSE(countedAgain);
    // Two cars were racing at their "GO!!!"; Charlie's came after.
    EXPECT_EQ(RaceOf(alpha)->playerPlace, 2);
    EXPECT_EQ(RaceOf(bravo)->playerPlace, 2);
    EXPECT_TRUE(VehicleOf(OwnCar(alpha))->canControl);
    EXPECT_EQ(RaceOf(charlie)->playerPlace, 3);
}

TEST_F(OnlineRaceTest, ADeviceThatMissesTheSecondAfterTenSecondsStillStartsTheCount) {
    LobbyGame& alpha = Join("Alpha");
    Load("track1", {&alpha});
    // A frame longer than a second jumps over the second after 10 s.
    while (alpha.engine().time().timeSinceLevelLoad < 9.9) alpha.Frame();
    EXPECT_EQ(alpha.TextAt("CountDownText"), "WAITING FOR PLAYERS");
    alpha.engine().time().maximumDeltaTime = 2.0f;
    alpha.engine().Frame(1.5f);
    alpha.engine().time().maximumDeltaTime = 1.0f / 3.0f;
    EXPECT_GT(alpha.engine().time().timeSinceLevelLoad, 11.0);
    EXPECT_EQ(alpha.TextAt("CountDownText"), "5");
    RunFor(6.0, {&alpha});
    EXPECT_TRUE(Race(alpha)->RacingOnline());
    EXPECT_TRUE(VehicleOf(OwnCar(alpha))->canControl);
}

TEST_F(OnlineRaceTest, ADerbyPaysEachPlayerItsPlaceOnceAsASingleRaceAndLeavesTheCareerAlone) {
    LobbyGame& alpha = Join("Alpha");
    LobbyGame& bravo = Join("Bravo");
    for (LobbyGame* game : All()) {
        // The last offline choice was the career: online it is a single race all the same.
        game->store().SetInt(PrefKeys::isCarrier, 1);
        game->store().SetInt(PrefKeys::currentCarrierDivision, 0);
        game->store().SetInt(PrefKeys::currentCarrierRace, 0);
        game->store().SetInt(PrefKeys::menuIndex, 1);
        game->store().SetInt(PrefKeys::playerMoney, 1000);
    }
    Load("track3", All());
    UntilGo(All());
    RunFor(11.0, All());  // the copies show the owners' health from 10 s into the scene

    Drown(alpha, *OwnCar(alpha));
    ASSERT_TRUE(RunUntil([&] { return !RaceOf(bravo)->isRace; }, All()));
    RunFor(3.0, All());
    // Alpha died first: second of two. Bravo saw Alpha's car die when Alpha's game said so.
    EXPECT_EQ(alpha.TextAt("PlaceText"), "2");
    EXPECT_EQ(bravo.TextAt("PlaceText"), "1");
    EXPECT_EQ(alpha.store().GetInt(PrefKeys::playerMoney), 1000 + 4000 / 2);
    EXPECT_EQ(bravo.store().GetInt(PrefKeys::playerMoney), 1000 + 6000 / 2);
    EXPECT_FALSE(CopyOf(bravo, "Alpha")->GetComponent<CarControl>()->isAlife);
    for (LobbyGame* game : All()) {
        SCOPED_TRACE(game->client().Nickname());
        EXPECT_FALSE(game->store().HasKey(PrefKeys::DivisionStatus(0)));
        EXPECT_FALSE(game->store().HasKey(PrefKeys::DivisionRaceLastPlace(0, 0)));
        EXPECT_EQ(game->store().GetInt(PrefKeys::menuIndex), 1);
    }
}

TEST_F(OnlineRaceTest, ABattleRoyalBringsAWreckedPlayersCarBackOnEveryDevice) {
    LobbyGame& alpha = Join("Alpha");
    LobbyGame& bravo = Join("Bravo");
    Load("track4", All());
    UntilGo(All());
    RunFor(11.0, All());
    GameObject* wreck = OwnCar(alpha);
    const int32_t wreckId = wreck->GetComponent<NetworkIdentity>()->viewID();
    Drown(alpha, *wreck);
    ASSERT_TRUE(RunUntil([&] { return OwnCar(alpha) != wreck && OwnCar(alpha); }, All()));
    GameObject* back = OwnCar(alpha);
    EXPECT_NE(back->GetComponent<NetworkIdentity>()->viewID(), wreckId);
    EXPECT_TRUE(back->GetComponent<CarControl>()->human);
    EXPECT_TRUE(VehicleOf(back)->isPlayerCar);
    RunFor(0.1, All());
    // The race is on: the new car is the player's to drive at once.
    EXPECT_TRUE(VehicleOf(back)->canControl);
    EXPECT_EQ(RaceOf(alpha)->sceneCars[0].get(), back);

    // Bravo sees the new car come and the wreck go; nobody's car became a computer car there.
    ASSERT_TRUE(RunUntil(
        [&] {
            GameObject* copy = CopyOf(bravo, "Alpha");
            return copy && copy->GetComponent<NetworkIdentity>()->viewID() != wreckId &&
                   !alpha.client().Object(wreckId) && !bravo.client().Object(wreckId);
        },
        All()));
    RunFor(1.0, All());
    EXPECT_EQ(RaceOf(bravo)->sceneCars.size(), 2u);
    for (const auto& car : RaceOf(bravo)->sceneCars) {
        ASSERT_TRUE(car);
        EXPECT_NE(car->GetComponent<NetworkIdentity>(), nullptr) << car->name();
        EXPECT_NE(car->GetComponent<NetworkIdentity>()->viewID(), wreckId);
    }
    for (int model = 1; model <= 6; ++model) {
        EXPECT_EQ(bravo.engine().Find(PrefKeys::CarTemplate(model)), nullptr) << model;
    }
}

TEST_F(OnlineRaceTest, PausingOnlineLetsTheRaceRunAndLeavingTakesTheCarFromEveryone) {
    LobbyGame& alpha = Join("Alpha");
    LobbyGame& bravo = Join("Bravo");
    Load("track1", All());
    UntilGo(All());
    Race(alpha)->OnPauseClick();
    EXPECT_EQ(alpha.TextAt("PauseText"), "Exit race?");
    EXPECT_EQ(alpha.engine().time().timeScale, 1.0f);
    const double before = RaceOf(alpha)->raceSeconds;
    RunFor(1.0, All());
    EXPECT_GT(RaceOf(alpha)->raceSeconds, before + 0.9);

    Race(alpha)->OnPauseExitClick(false);
    ASSERT_TRUE(
        RunUntil([&] { return alpha.Scene() == "multiplayer" && !CopyOf(bravo, "Alpha"); }, All()));
    RunFor(0.5, All());
    EXPECT_EQ(RaceOf(bravo)->sceneCars.size(), 1u);
    EXPECT_EQ(RaceOf(bravo)->sceneCars[0].get(), OwnCar(bravo));
    // Still in the room: the lobby opens on the room's face.
    EXPECT_TRUE(alpha.client().IsInRoom());
    EXPECT_TRUE(
        RunUntil([&] { return alpha.Active("createdRoom") && !alpha.Active("rooms"); }, All()));
}
