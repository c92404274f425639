// What the client tests over the loopback test server share: the client, the
// engine base and the server driven together until something has happened.
#pragma once

#include <unistd.h>

#include <functional>

#include "base/core/ev_base.h"
#include "game_client.h"
#include "support/loopback/loopback_server.h"

namespace clienttest {

// Ticks the client, the engine base and the server a millisecond apart
// until `done` holds; false when it still does not after 3000 rounds.
inline bool PumpLoopback(CGameClient* client, LoopbackServer& server, const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    client->Tick(0.001f);
    g_pEvBase->Tick();
    server.Update(1);
    if (done()) return true;
    usleep(1000);
  }
  return false;
}

}  // namespace clienttest
