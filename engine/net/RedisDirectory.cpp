// The room directory on Redis. Keys:
//   rw:server:<id>          the server's public address; its heartbeat (expires unless renewed)
//   rw:room:<n>:<version>:<name>   the room's record (Directory.h), owned by its server's id;
//                           expires with the heartbeat, so a dead server's rooms go too
// and one channel, rw:rooms, carrying "U" + record for every change and "D" + record when a
// room goes. All I/O runs on the directory's own thread; the room server only queues work and
// takes events.
#include "engine/net/Directory.h"

#ifdef RUSTWING_HAS_REDIS

#include <hiredis/hiredis.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace engine::net {
namespace {

const char* const kChannel = "rw:rooms";

// Takes or renews a room's name: set when free or already this server's, and tell everyone.
// Returns 1, or the record of the server that holds the name.
const char* const kClaimScript =
    "local cur = redis.call('GET', KEYS[1])\n"
    "if cur and string.sub(cur, 1, #ARGV[1]) ~= ARGV[1] then return cur end\n"
    "redis.call('SET', KEYS[1], ARGV[2], 'PX', ARGV[3])\n"
    "redis.call('PUBLISH', ARGV[4], 'U' .. ARGV[2])\n"
    "return 1\n";
// Gives a name back, only if this server holds it.
const char* const kReleaseScript =
    "local cur = redis.call('GET', KEYS[1])\n"
    "if cur and string.sub(cur, 1, #ARGV[1]) == ARGV[1] then\n"
    "  redis.call('DEL', KEYS[1])\n"
    "  redis.call('PUBLISH', ARGV[3], 'D' .. ARGV[2])\n"
    "end\n"
    "return 1\n";

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Version 1.0 and name a:b give rw:room:3:1.0:a:b. Without the length, version 1 with name x:y and
// version 1:x with name y would share one key.
std::string RoomKey(const std::string& version, const std::string& name) {
    // The version's length keeps every (version, name) pair apart, whatever they hold.
    return "rw:room:" + std::to_string(version.size()) + ":" + version + ":" + name;
}

std::string ServerKey(const std::string& id) {
    return "rw:server:" + id;
}

// Owns one hiredis reply and frees it on every early return. It tests false both for a null reply,
// when the connection failed, and for an error reply from Redis; Failed tells the two apart.
// Copying is off because two owners would free the same reply.
struct Reply {
    redisReply* reply = nullptr;
    explicit Reply(void* r = nullptr) : reply(static_cast<redisReply*>(r)) {}
    ~Reply() {
        if (reply) freeReplyObject(reply);
    }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    explicit operator bool() const { return reply && reply->type != REDIS_REPLY_ERROR; }
    std::string Text() const {
        return reply && reply->str ? std::string(reply->str, reply->len) : std::string();
    }
};

// Two threads meet here. The room server's calls append to work_ and Poll empties events_, both
// under mutex_, while Run on thread_ does the rest and alone touches cmd_, sub_, owned_ and
// known_. Run connects, then loops through queued work, the heartbeat and channel messages. A step
// that fails drops both connections, reports Down and leads to a fresh Connect after retrySeconds.
// owned_ outlives a lost connection so that Connect can put the rooms up again; known_ is cleared
// and learned again from Redis.
class RedisDirectory final : public Directory {
  public:
    RedisDirectory(DirectorySettings settings, std::string host, uint16_t port)
        : settings_(std::move(settings)), host_(std::move(host)), port_(port) {}
    ~RedisDirectory() override { Stop(); }

    // True means only that the thread runs. An unreachable Redis shows up later as a StateChanged
    // event, not as an error here. A second call while running does nothing; after Stop it starts
    // a new thread.
    bool Start(std::string&) override {
        if (thread_.joinable()) return true;
        stopping_ = false;
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Claim(const DirectoryRoom& room) override { Queue(Op::Claim, room); }
    void Publish(const DirectoryRoom& room) override { Queue(Op::Publish, room); }
    void Release(const std::string& version, const std::string& name) override {
        DirectoryRoom room;
        room.server = settings_.serverId;
        room.address = settings_.publicAddress;
        room.version = version;
        room.name = name;
        Queue(Op::Release, room);
    }

    std::vector<DirectoryEvent> Poll() override {
        std::vector<DirectoryEvent> events;
        std::lock_guard lock(mutex_);
        events.swap(events_);
        return events;
    }

    DirectoryState State() const override { return state_.load(); }

    // Blocks until Run has finished its current step and Unregister has given the names back, so
    // it can wait on Redis timeouts. The destructor relies on it, since destroying a joinable
    // std::thread ends the program.
    void Stop() override {
        if (!thread_.joinable()) return;
        stopping_ = true;
        thread_.join();
    }

    const std::string& ServerId() const override { return settings_.serverId; }
    const std::string& PublicAddress() const override { return settings_.publicAddress; }

  private:
    enum class Op { Claim, Publish, Release };
    struct Work {
        Op op;
        DirectoryRoom room;
    };

    // Stamps the item with this server's id and address, whatever the caller filled in. The
    // scripts recognise ownership by the id at the start of the record, so a wrong one would lock
    // this server out of its own names.
    void Queue(Op op, DirectoryRoom room) {
        room.server = settings_.serverId;
        room.address = settings_.publicAddress;
        std::lock_guard lock(mutex_);
        work_.push_back({op, std::move(room)});
    }

    void Emit(DirectoryEvent event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

    void SetState(DirectoryState state, const std::string& text) {
        state_ = state;
        DirectoryEvent event;
        event.kind = DirectoryEvent::Kind::StateChanged;
        event.state = state;
        event.text = text;
        Emit(std::move(event));
    }

    std::string Url() const { return "redis://" + host_ + ":" + std::to_string(port_); }

    // --- The thread ---------------------------------------------------------------------

    void Run() {
        double nextTry = 0;
        while (!stopping_) {
            if (!cmd_) {
                if (Now() >= nextTry) {
                    std::string error;
                    if (!Connect(error)) {
                        Disconnect();
                        // The same failure on every retry is reported once; another Down event
                        // goes out only when the state or the error text has changed.
                        if (state_ != DirectoryState::Down || error != lastError_) {
                            SetState(DirectoryState::Down,
                                     "cannot reach " + Url() + ": " + error +
                                         "; rooms here play on, trying again");
                        }
                        lastError_ = error;
                        nextTry = Now() + settings_.retrySeconds;
                    }
                }
                // Runs on each pass without a connection, also between retries, so claims are not
                // held until Redis is back. It returns at once when Connect has just succeeded.
                AnswerWhileDown();
                if (!cmd_) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
            }
            std::string error;
            // Queued work goes first, the beat runs only when due, and the || stops at the first
            // failure, so nothing more is sent on a broken connection. The wait of up to 10 ms in
            // ReadMessages paces the loop.
            if (!DoWork(error) || (Now() >= nextBeat_ && !Beat(error)) ||
                !ReadMessages(10, error)) {
                Lost(error);
                nextTry = Now() + settings_.retrySeconds;
            }
        }
        Unregister();
        Disconnect();
    }

    // Two connections are needed because Redis takes hardly any other command on one that has
    // subscribed. On failure either may be left open, so Run must call Disconnect; with cmd_ still
    // set, a half-done Connect would count as connected.
    bool Connect(std::string& error) {
        const timeval timeout{1, 0};
        sub_ = redisConnectWithTimeout(host_.c_str(), port_, timeout);
        if (!sub_ || sub_->err) {
            error = sub_ ? sub_->errstr : "out of memory";
            return false;
        }
        redisSetTimeout(sub_, timeout);
        // Listening first, so no change between the scan below and now is missed.
        Reply subscribed(redisCommand(sub_, "SUBSCRIBE %s", kChannel));
        if (!subscribed) return Failed(sub_, error);
        cmd_ = redisConnectWithTimeout(host_.c_str(), port_, timeout);
        if (!cmd_ || cmd_->err) {
            error = cmd_ ? cmd_->errstr : "out of memory";
            return false;
        }
        redisSetTimeout(cmd_, timeout);
        // Puts the server key up before any room is claimed, so another server that reads those
        // rooms finds their owner alive.
        if (!Beat(error)) return false;
        // Rooms hosted here go up again (a store that restarted has forgotten them).
        for (auto it = owned_.begin(); it != owned_.end();) {
            std::string holder;
            if (!RunClaim(it->second, holder, error)) return false;
            if (!holder.empty()) {
                Note("room '" + it->second.name +
                     "' is hosted here but the directory gives "
                     "its name to " +
                     holder + "; it plays on, unlisted elsewhere");
                // Out of owned_, the room gets no more renewals, and DoWork drops its later
                // Publishes.
                it = owned_.erase(it);
            } else {
                ++it;
            }
        }
        if (!Resync(error)) return false;
        lastError_.clear();
        SetState(DirectoryState::Up, "registered on " + Url() + " as " + settings_.serverId +
                                         " at " + settings_.publicAddress);
        return true;
    }

    // Returns false in every case so that callers can return its result directly. An error text
    // from Redis itself wins, then the connection's; "no answer" covers the case with neither.
    static bool Failed(redisContext* context, std::string& error, const Reply* reply = nullptr) {
        if (reply && reply->reply && reply->reply->type == REDIS_REPLY_ERROR) {
            error = reply->Text();
        } else {
            error = context && context->err ? context->errstr : "no answer";
        }
        return false;
    }

    void Disconnect() {
        if (cmd_) redisFree(cmd_);
        if (sub_) redisFree(sub_);
        cmd_ = nullptr;
        sub_ = nullptr;
    }

    // Reports Down first, then one RoomRemoved for each known room. Keeping the error in
    // lastError_ lets a retry that fails with the same text stay silent.
    void Lost(const std::string& error) {
        Disconnect();
        lastError_ = error;
        SetState(DirectoryState::Down, "lost " + Url() + ": " + error +
                                           "; rooms here play on, joins to other servers are "
                                           "refused until it is back");
        // What others host is unknown from now on.
        for (const auto& [key, room] : known_) EmitRemoved(room);
        known_.clear();
    }

    // Claims cannot be decided without the store: they are turned down. Other work waits in
    // owned_ for the next registration.
    void AnswerWhileDown() {
        if (cmd_) return;
        std::vector<Work> work;
        {
            std::lock_guard lock(mutex_);
            work.swap(work_);
        }
        for (Work& item : work) {
            const std::string key = RoomKey(item.room.version, item.room.name);
            if (item.op == Op::Claim) {
                DirectoryEvent event;
                event.kind = DirectoryEvent::Kind::ClaimAnswered;
                event.room = item.room;
                event.won = false;
                Emit(std::move(event));
            } else if (item.op == Op::Publish) {
                // Only the stored record changes; Connect claims every room in owned_ again and so
                // sends the newest one.
                if (owned_.count(key)) owned_[key] = item.room;
            } else {
                // The record may still be in Redis under this id. The next Resync finds it without
                // an entry in owned_ and releases it.
                owned_.erase(key);
            }
        }
    }

    // Works through the queue in order, outside the lock, since a Redis call can take up to its
    // one-second timeout. False means the connection is to be dropped: the failing item is settled
    // here and those after it go back into the queue.
    bool DoWork(std::string& error) {
        std::vector<Work> work;
        {
            std::lock_guard lock(mutex_);
            work.swap(work_);
        }
        // Only the latest state of each room needs to go out.
        std::map<std::string, size_t> latest;
        // With Publishes of one room at 0, 2 and 5, latest holds 5. The loop below stores 0 and 2
        // in owned_ but sends only 5.
        for (size_t i = 0; i < work.size(); ++i) {
            if (work[i].op == Op::Publish) {
                latest[RoomKey(work[i].room.version, work[i].room.name)] = i;
            }
        }
        for (size_t i = 0; i < work.size(); ++i) {
            Work& item = work[i];
            const std::string key = RoomKey(item.room.version, item.room.name);
            if (item.op == Op::Claim) {
                std::string holder;
                if (!RunClaim(item.room, holder, error)) {
                    // Put the rest back for after the reconnection; this claim is refused.
                    Requeue(work, i + 1);
                    DirectoryEvent event;
                    event.kind = DirectoryEvent::Kind::ClaimAnswered;
                    event.room = item.room;
                    Emit(std::move(event));
                    return false;
                }
                DirectoryEvent event;
                event.kind = DirectoryEvent::Kind::ClaimAnswered;
                event.room = item.room;
                event.won = holder.empty();
                event.owner = holder;
                if (event.won) owned_[key] = item.room;
                Emit(std::move(event));
            } else if (item.op == Op::Publish) {
                // A Publish for a name that was not won, or was released earlier, is dropped;
                // sending it would claim the name without a Claim.
                if (!owned_.count(key)) continue;
                owned_[key] = item.room;
                if (latest[key] != i) continue;
                std::string holder;
                if (!RunClaim(item.room, holder, error)) {
                    // The failed Publish itself is not put back: owned_ has its record already,
                    // and the next Connect sends it.
                    Requeue(work, i + 1);
                    return false;
                }
            } else {
                // Erased before the call, so if the release fails, Resync takes the record left in
                // Redis for a stale one and releases it later.
                owned_.erase(key);
                if (!RunRelease(key, item.room, error)) {
                    Requeue(work, i + 1);
                    return false;
                }
            }
        }
        return true;
    }

    // The items go to the front, ahead of what was queued meanwhile, so a Claim, Publish and
    // Release of one room keep their order. With from equal to the size nothing is moved.
    void Requeue(std::vector<Work>& work, size_t from) {
        std::lock_guard lock(mutex_);
        work_.insert(work_.begin(), std::make_move_iterator(work.begin() + from),
                     std::make_move_iterator(work.end()));
    }

    // Gives the name up if it is still this server's, telling the other servers the room is gone.
    bool RunRelease(const std::string& key, const DirectoryRoom& room, std::string& error) {
        const std::string record = EncodeDirectoryRoom(room);
        // The newline ends the id, so server eu does not match a record of server eu2. This relies
        // on a record starting with its owner's id and a newline.
        const std::string mine = settings_.serverId + "\n";
        const char* argv[] = {"EVAL",       kReleaseScript, "1",     key.c_str(),
                              mine.c_str(), record.data(),  kChannel};
        const size_t lengths[] = {
            4, strlen(kReleaseScript), 1, key.size(), mine.size(), record.size(), strlen(kChannel)};
        Reply reply(redisCommandArgv(cmd_, 7, argv, lengths));
        return reply ? true : Failed(cmd_, error, &reply);
    }

    // Sets the record if the name is free or this server's. holder is left empty when it was
    // set, else it names the server that has the name.
    bool RunClaim(const DirectoryRoom& room, std::string& holder, std::string& error) {
        const std::string key = RoomKey(room.version, room.name);
        const std::string record = EncodeDirectoryRoom(room);
        const std::string mine = settings_.serverId + "\n";
        const std::string ttl = std::to_string(TtlMs());
        const char* argv[] = {"EVAL",       kClaimScript,  "1",         key.c_str(),
                              mine.c_str(), record.data(), ttl.c_str(), kChannel};
        const size_t lengths[] = {4,           strlen(kClaimScript), 1,          key.size(),
                                  mine.size(), record.size(),        ttl.size(), strlen(kChannel)};
        Reply reply(redisCommandArgv(cmd_, 8, argv, lengths));
        if (!reply) return Failed(cmd_, error, &reply);
        holder.clear();
        // The script answers with the integer 1 when it set the record, else with the holder's
        // record as a string. One that cannot be decoded still yields a non-empty holder, because
        // an empty one would read as success.
        if (reply.reply->type == REDIS_REPLY_STRING) {
            const auto other = DecodeDirectoryRoom(reply.Text());
            holder = other ? other->server : "another server";
        }
        return true;
    }

    // 2.5 seconds give 2500. Redis refuses an expiry of 0, so a ttl under a millisecond makes the
    // writes fail. ttlSeconds also has to exceed heartbeatSeconds, or keys lapse between two
    // beats.
    long long TtlMs() const { return static_cast<long long>(settings_.ttlSeconds * 1000.0); }

    // The heartbeat, the renewal of this server's rooms, and the others' liveness.
    bool Beat(std::string& error) {
        nextBeat_ = Now() + settings_.heartbeatSeconds;
        const std::string ttl = std::to_string(TtlMs());
        const std::string serverKey = ServerKey(settings_.serverId);
        // The commands are queued first and sent together, which saves a round trip per room. The
        // replies must be read in exactly the same order: the SET, one per owned_ entry, one per
        // id in others. Neither container may change in between.
        redisAppendCommand(cmd_, "SET %b %b PX %s", serverKey.data(), serverKey.size(),
                           settings_.publicAddress.data(), settings_.publicAddress.size(),
                           ttl.c_str());
        for (const auto& [key, room] : owned_) {
            redisAppendCommand(cmd_, "PEXPIRE %b %s", key.data(), key.size(), ttl.c_str());
        }
        std::set<std::string> others;
        for (const auto& [key, room] : known_) others.insert(room.server);
        for (const auto& id : others) {
            const std::string otherKey = ServerKey(id);
            redisAppendCommand(cmd_, "EXISTS %b", otherKey.data(), otherKey.size());
        }
        {
            void* raw = nullptr;
            if (redisGetReply(cmd_, &raw) != REDIS_OK) return Failed(cmd_, error);
            Reply reply(raw);
            if (!reply) return Failed(cmd_, error, &reply);
        }
        std::vector<const DirectoryRoom*> lapsed;
        for (const auto& [key, room] : owned_) {
            void* raw = nullptr;
            if (redisGetReply(cmd_, &raw) != REDIS_OK) return Failed(cmd_, error);
            Reply reply(raw);
            if (!reply) return Failed(cmd_, error, &reply);
            if (reply.reply->type == REDIS_REPLY_INTEGER && reply.reply->integer == 0) {
                // PEXPIRE answers 0 for a key that does not exist. Claiming the room right here
                // would mix the script's reply with those still waiting, so it is noted and
                // claimed once the last one is read.
                lapsed.push_back(&room);
            }
        }
        std::set<std::string> dead;
        for (const auto& id : others) {
            void* raw = nullptr;
            if (redisGetReply(cmd_, &raw) != REDIS_OK) return Failed(cmd_, error);
            Reply reply(raw);
            if (!reply) return Failed(cmd_, error, &reply);
            if (reply.reply->type == REDIS_REPLY_INTEGER && reply.reply->integer == 0) {
                dead.insert(id);
            }
        }
        // A record that expired while this server was out of touch goes up again.
        for (const DirectoryRoom* room : lapsed) {
            std::string holder;
            if (!RunClaim(*room, holder, error)) return false;
        }
        if (!dead.empty()) {
            // A record that expires publishes no D message, so the rooms of a server that died are
            // found here through their owner's lapsed key.
            for (auto it = known_.begin(); it != known_.end();) {
                if (dead.count(it->second.server)) {
                    EmitRemoved(it->second);
                    it = known_.erase(it);
                } else {
                    ++it;
                }
            }
            for (const auto& id : dead)
                Note("server " + id + " stopped beating; its rooms are gone");
        }
        return true;
    }

    // Reads every room record, and tells the server what differs from what it knew.
    bool Resync(std::string& error) {
        std::map<std::string, DirectoryRoom> found;
        std::vector<DirectoryRoom> stale;  // records of this id from an earlier run
        std::string cursor = "0";
        // SCAN hands out the keys in portions and is done when the cursor comes back as 0. It may
        // return a key twice; found keeps one, and a second release does nothing.
        do {
            Reply reply(redisCommand(cmd_, "SCAN %s MATCH rw:room:* COUNT 1000", cursor.c_str()));
            if (!reply || reply.reply->type != REDIS_REPLY_ARRAY || reply.reply->elements != 2) {
                return Failed(cmd_, error, &reply);
            }
            cursor = std::string(reply.reply->element[0]->str, reply.reply->element[0]->len);
            const redisReply* keys = reply.reply->element[1];
            for (size_t i = 0; i < keys->elements; ++i) {
                redisAppendCommand(cmd_, "GET %b", keys->element[i]->str, keys->element[i]->len);
            }
            for (size_t i = 0; i < keys->elements; ++i) {
                void* raw = nullptr;
                if (redisGetReply(cmd_, &raw) != REDIS_OK) return Failed(cmd_, error);
                Reply value(raw);
                // The room may have gone between the SCAN and its GET. That is no failure, and the
                // remaining replies must still be read, so it is skipped.
                if (!value || value.reply->type != REDIS_REPLY_STRING) continue;
                auto room = DecodeDirectoryRoom(value.Text());
                if (!room) continue;
                const std::string key = RoomKey(room->version, room->name);
                if (room->server == settings_.serverId) {
                    // Besides an earlier run, this catches a room released while Redis was out of
                    // reach and a claim whose answer was lost.
                    if (!owned_.count(key)) stale.push_back(*room);
                } else {
                    found[key] = *room;
                }
            }
        } while (cursor != "0");
        for (const DirectoryRoom& room : stale) {
            const std::string key = RoomKey(room.version, room.name);
            if (!RunRelease(key, room, error)) return false;
        }
        for (const auto& [key, room] : known_) {
            if (!found.count(key)) EmitRemoved(room);
        }
        for (const auto& [key, room] : found) {
            // After a lost connection known_ is empty, so every room found is announced. After
            // Stop and a new Start it still has the old rooms, and only the differences go out.
            auto it = known_.find(key);
            if (it == known_.end() || !(it->second == room)) EmitChanged(room);
        }
        known_ = std::move(found);
        return true;
    }

    bool ReadMessages(int waitMs, std::string& error) {
        // What an earlier read brought along first, then what arrives within waitMs.
        if (!TakeMessages(error)) return false;
        pollfd fd{sub_->fd, POLLIN, 0};
        const int ready = poll(&fd, 1, waitMs);
        // Silence within waitMs is no failure. A closed connection makes poll report ready, and
        // the read below then fails.
        if (ready <= 0) return true;
        if (redisBufferRead(sub_) != REDIS_OK) return Failed(sub_, error);
        return TakeMessages(error);
    }

    bool TakeMessages(std::string& error) {
        for (;;) {
            void* raw = nullptr;
            if (redisGetReplyFromReader(sub_, &raw) != REDIS_OK) return Failed(sub_, error);
            if (!raw) return true;
            Reply reply(raw);
            const redisReply* r = reply.reply;
            // A channel message is an array of three: its type, the channel and the payload. A
            // subscription notice has a number in third place and is skipped.
            if (r->type != REDIS_REPLY_ARRAY || r->elements != 3 ||
                r->element[2]->type != REDIS_REPLY_STRING || r->element[2]->len < 1) {
                continue;
            }
            const std::string text(r->element[2]->str, r->element[2]->len);
            auto room = DecodeDirectoryRoom(text.substr(1));
            // This server hears its own announcements as well; they must not end up in known_.
            if (!room || room->server == settings_.serverId) continue;
            const std::string key = RoomKey(room->version, room->name);
            if (text[0] == 'U') {
                known_[key] = *room;
                EmitChanged(*room);
            } else if (text[0] == 'D') {
                known_.erase(key);
                EmitRemoved(*room);
            }
        }
    }

    // DoWork settles what was queued before the stop, then each name is released so other servers
    // hear of it at once. If Redis fails here, the records left behind expire with their ttl.
    void Unregister() {
        if (!cmd_) return;
        std::string error;
        DoWork(error);
        for (const auto& [key, room] : owned_) {
            if (!RunRelease(key, room, error)) break;
        }
        owned_.clear();
        const std::string serverKey = ServerKey(settings_.serverId);
        Reply gone(redisCommand(cmd_, "DEL %b", serverKey.data(), serverKey.size()));
    }

    void EmitChanged(const DirectoryRoom& room) {
        DirectoryEvent event;
        event.kind = DirectoryEvent::Kind::RoomChanged;
        event.room = room;
        Emit(std::move(event));
    }

    void EmitRemoved(const DirectoryRoom& room) {
        DirectoryEvent event;
        event.kind = DirectoryEvent::Kind::RoomRemoved;
        event.room = room;
        Emit(std::move(event));
    }

    void Note(const std::string& text) {
        DirectoryEvent event;
        event.kind = DirectoryEvent::Kind::Note;
        event.text = text;
        Emit(std::move(event));
    }

    const DirectorySettings settings_;
    const std::string host_;
    const uint16_t port_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<DirectoryState> state_{DirectoryState::Connecting};

    std::mutex mutex_;  // guards work_ and events_
    std::vector<Work> work_;
    std::vector<DirectoryEvent> events_;

    // The thread's own.
    redisContext* cmd_ = nullptr;
    redisContext* sub_ = nullptr;
    std::map<std::string, DirectoryRoom> owned_;  // by key: this server's rooms as published
    std::map<std::string, DirectoryRoom> known_;  // by key: the other servers' rooms
    double nextBeat_ = 0;
    std::string lastError_;
};

}  // namespace

bool RedisDirectoryBuilt() {
    return true;
}

// Null comes only from bad settings, with the reason in error; nothing connects before Start.
std::unique_ptr<Directory> MakeRedisDirectory(const DirectorySettings& settings,
                                              std::string& error) {
    std::string host;
    uint16_t port = 0;
    if (!ParseDirectoryUrl(settings.url, host, port, error)) return nullptr;
    // RunClaim and RunRelease match owners by id plus newline, so an id with a newline inside
    // could be confused with a shorter one.
    if (settings.serverId.empty() || settings.serverId.find('\n') != std::string::npos) {
        error = "the server id must be one line of at least one character";
        return nullptr;
    }
    return std::make_unique<RedisDirectory>(settings, host, port);
}

}  // namespace engine::net

#else

namespace engine::net {

bool RedisDirectoryBuilt() {
    return false;
}

// Takes the place of the Redis one when RUSTWING_HAS_REDIS is not defined: the settings are
// ignored, and the caller has to cope with null.
std::unique_ptr<Directory> MakeRedisDirectory(const DirectorySettings&, std::string& error) {
    error =
        "this build has no room directory: libhiredis-dev was missing when it was built "
        "(scripts/deps installs it)";
    return nullptr;
}

}  // namespace engine::net

#endif
