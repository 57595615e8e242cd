/*
 * Looks the online session up in the engine at each call and passes its null on, so callers must
 * check the result.
 */
#include "game/lobby/LobbyService.h"

#include "engine/core/Engine.h"
#include "game/online/OnlineSession.h"

namespace LobbyService {

OnlineSession* Session(const engine::Engine& engine) {
    return engine.Get<OnlineSession>();
}

engine::net::Client* Client(const engine::Engine& engine) {
    OnlineSession* session = Session(engine);
    return session ? &session->client() : nullptr;
}

}  // namespace LobbyService
