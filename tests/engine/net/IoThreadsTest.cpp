#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/net/NetTestSupport.h"
#include "tests/engine/net/NumberedCars.h"

namespace engine::net::testing {
namespace {

constexpr int kPlayers = 5;

// One player of a room: its own car, and a copy of every other player's.
struct Driver {
    TestClient* player = nullptr;
    int room = 0;
    int32_t car = 0;  // numbered within its room
    DrivingCar owner;
    std::map<int32_t, CarCopy> copies;  // by car
};

// A server of four I/O threads, whatever the suite's own setting: clients from one address
// are spread over its four sockets by their ports.
class IoThreadsTest : public NetTest {
  protected:
    void Configure(ServerSettings& settings) override {
        settings.ioThreads = 4;
        settings.maxConnectionsPerAddress = 64;
    }

    // Rooms of five, every player driving a car that the other four watch.
    std::vector<std::unique_ptr<Driver>> Rooms(int rooms) {
        std::vector<std::unique_ptr<Driver>> drivers;
        for (int r = 0; r < rooms; ++r) {
            const std::string room = "R" + std::to_string(r);
            for (int p = 0; p < kPlayers; ++p) {
                auto driver = std::make_unique<Driver>();
                driver->room = r;
                const std::string name = "P" + std::to_string(r) + "_" + std::to_string(p);
                driver->player = p == 0 ? &Creator(name, room) : &Joiner(name, room);
                drivers.push_back(std::move(driver));
            }
        }
        for (auto& d : drivers) {
            d->car = d->player->client.NetworkedCreate("car1prefabSkylink", {},
                                                       engine::IdentityRotation(), 0);
            d->player->client.Observe(d->car, &d->owner);
        }
        for (size_t first = 0; first < drivers.size(); first += kPlayers) {
            for (size_t i = first; i < first + kPlayers; ++i) {
                for (size_t j = first; j < first + kPlayers; ++j) {
                    if (i == j) continue;
                    Driver& reader = *drivers[i];
                    const int32_t car = drivers[j]->car;
                    if (!PumpUntil([&] { return reader.player->client.Object(car) != nullptr; })) {
                        ADD_FAILURE() << "a car never reached a reader";
                        return {};
                    }
                    reader.player->client.Observe(car, &reader.copies[car]);
                }
            }
        }
        return drivers;
    }

    // Every copy read in order, each update exactly as its owner wrote it.
    static void ExpectFaithful(const std::vector<std::unique_ptr<Driver>>& drivers) {
        std::map<std::pair<int, int32_t>, const DrivingCar*> owners;
        for (auto& d : drivers) owners[{d->room, d->car}] = &d->owner;
        for (auto& d : drivers) {
            for (const auto& [car, copy] : d->copies) {
                int32_t last = 0;
                for (const List& values : copy.read) {
                    ASSERT_EQ(values.size(), 68u);
                    const int32_t k = values[kCounterSlot].As<int32_t>();
                    ASSERT_GT(k, last) << "an older update came after a newer one";
                    auto owner = owners.find({d->room, car});
                    if (owner == owners.end()) break;  // its owner has gone
                    const auto& written = owner->second->written;
                    ASSERT_TRUE(written.count(k));
                    for (size_t i = 0; i < values.size(); ++i) {
                        ASSERT_EQ(values[i], StreamCanonical(written.at(k)[i]));
                    }
                    last = k;
                }
            }
        }
    }

    static bool AllRead(const std::vector<std::unique_ptr<Driver>>& drivers, size_t updates) {
        for (auto& d : drivers) {
            for (const auto& [car, copy] : d->copies) {
                if (copy.read.size() < updates) return false;
            }
        }
        return true;
    }
};

TEST_F(IoThreadsTest, ClientsSpreadOverTheSocketsAndUpdatesCrossBetweenThem) {
    auto drivers = Rooms(4);
    ASSERT_FALSE(drivers.empty());
    ASSERT_TRUE(PumpUntil([&] { return AllRead(drivers, 20); }, 15.0));
    ExpectFaithful(drivers);

    const ServerStats stats = server->Stats();
    ASSERT_EQ(stats.ioClients.size(), 4u);
    EXPECT_EQ(std::accumulate(stats.ioClients.begin(), stats.ioClients.end(), size_t{0}),
              drivers.size());
    EXPECT_GE(std::count_if(stats.ioClients.begin(), stats.ioClients.end(),
                            [](size_t n) { return n > 0; }),
              2)
        << "twenty clients all on one socket";
    EXPECT_GT(stats.streamUpdatesHandedOver, 0u) << "no update went to another thread's reader";
    EXPECT_EQ(stats.streamUpdatesLeftOut, 0u);

    // Reliable messages reach players on every socket, in the order sent.
    std::vector<std::vector<int>> heard(kPlayers);
    for (int p = 1; p < kPlayers; ++p) {
        drivers[p]->player->client.AddRemoteCallHandler(
            "ChatMessage", [&, p](const List& args, const RemoteCallInfo&) {
                heard[p].push_back(args[0].As<int32_t>());
            });
    }
    for (int32_t i = 0; i < 30; ++i) {
        drivers[0]->player->client.RemoteCall("ChatMessage", CallTarget::Others, {Value(i)});
    }
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(heard.begin() + 1, heard.end(),
                           [](const std::vector<int>& h) { return h.size() == 30; });
    }));
    for (int p = 1; p < kPlayers; ++p) {
        EXPECT_TRUE(std::is_sorted(heard[p].begin(), heard[p].end())) << "player " << p;
    }
}

TEST_F(IoThreadsTest, PlayersLeavingWhileTheirUpdatesAreInFlightLeaveTheRestPlaying) {
    auto drivers = Rooms(2);
    ASSERT_FALSE(drivers.empty());
    ASSERT_TRUE(PumpUntil([&] { return AllRead(drivers, 5); }, 15.0));
    // Five players go while the others keep driving: two disconnect, two are gone with their
    // client, one leaves the room alone.
    const std::vector<size_t> leaving = {1, 3, 6, 8, 9};
    std::vector<std::unique_ptr<Driver>> staying;
    size_t gone = 0;
    for (size_t i = 0; i < drivers.size(); ++i) {
        Driver& d = *drivers[i];
        if (std::find(leaving.begin(), leaving.end(), i) == leaving.end()) {
            staying.push_back(std::move(drivers[i]));
            continue;
        }
        if (gone == 4) {
            d.player->client.LeaveRoom();
        } else if (gone % 2 == 0) {
            d.player->client.Disconnect();
        } else {
            // Its client object is destroyed in the middle of the stream.
            auto it = std::find_if(clients.begin(), clients.end(),
                                   [&](auto& c) { return c.get() == d.player; });
            clients.erase(it);
        }
        ++gone;
        server->Service(0);
        for (auto& c : clients) c->client.Poll();
    }
    drivers.clear();
    // The readers' copies of the cars that went stop; those of the cars that stayed go on.
    std::vector<std::map<int32_t, size_t>> before;
    for (auto& d : staying) {
        before.emplace_back();
        for (auto& other : staying) {
            if (other->room == d->room && other != d) {
                before.back()[other->car] = d->copies.at(other->car).read.size();
            }
        }
    }
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (size_t i = 0; i < staying.size(); ++i) {
                for (const auto& [car, read] : before[i]) {
                    if (staying[i]->copies.at(car).read.size() < read + 20) return false;
                }
            }
            return true;
        },
        15.0));
    ExpectFaithful(staying);
    // Only the players that stayed are left in the rooms.
    EXPECT_TRUE(PumpUntil([&] { return server->Stats().playersInRooms == staying.size(); }));
}

TEST_F(IoThreadsTest, StoppingSaysGoodbyeToClientsOnEverySocket) {
    for (int i = 0; i < 12; ++i) Lobby("L" + std::to_string(i));
    const ServerStats stats = server->Stats();
    ASSERT_GE(std::count_if(stats.ioClients.begin(), stats.ioClients.end(),
                            [](size_t n) { return n > 0; }),
              2);
    // Stopped on a thread of its own while the clients keep polling on this one.
    std::thread stopper([&] { server->Stop(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline &&
           std::any_of(clients.begin(), clients.end(),
                       [](auto& c) { return c->events.disconnects.empty(); })) {
        for (auto& c : clients) c->client.Poll();
    }
    stopper.join();
    EXPECT_FALSE(server->Running());
    for (auto& c : clients) {
        ASSERT_EQ(c->events.disconnects.size(), 1u);
        EXPECT_EQ(c->events.disconnects[0].first, DisconnectCause::ServerShutdown);
    }
}

TEST_F(IoThreadsTest, APortInUseIsRefusedWhateverEitherServersThreads) {
    for (size_t threads : {size_t{1}, size_t{3}}) {
        ServerSettings settings;
        settings.port = port;
        settings.ioThreads = threads;
        RoomServer second(settings);
        std::string error;
        EXPECT_FALSE(second.Start(error)) << threads << " threads";
        EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
    }
    // Nor does a server of several threads share a port held by one of one thread.
    ServerSettings alone;
    alone.port = 0;
    RoomServer first(alone);
    std::string error;
    ASSERT_TRUE(first.Start(error)) << error;
    ServerSettings several;
    several.port = first.Port();
    several.ioThreads = 2;
    RoomServer second(several);
    EXPECT_FALSE(second.Start(error));
    // And Lobby works on the server of four as ever.
    EXPECT_EQ(server->IoThreads(), 4u);
    Lobby("Alice");
}

}  // namespace
}  // namespace engine::net::testing
