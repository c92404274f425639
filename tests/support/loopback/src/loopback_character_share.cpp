// The character frames' share: the server keeps the player's target and
// tells it back, and the dead-player scenario.
//
// "CEV_CRE_TargetChanged" sets the target the server keeps for the player;
// the answer is the sync system's command 112 for the player with the part
// that carries it (title, target, locked pose, soul-flash byte, direction,
// kind 0). With "dead=1" the player dies right after game entry, revival
// already allowed; "dead=2" dies 300 s earlier, so the client's countdown has
// run out. In the world (world=1) the world's player dies instead, and the
// world answers the revival. "user_accept_revive" from a dead player is answered with
// "revive" at the yard's point; a request from a living player changes
// nothing (it is kept and counted like every other).
#include <ctime>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_user.h"
#include "support/loopback/loopback_world.h"

namespace {

enum { SYNC_RARE_SHOW = 112, RARE_SHOWN_PART = 0x1000 };
// The revival kind of a player who accepts it himself.
enum { REVIVE_SELF = 1 };
const uint32_t kAutoReviveSeconds = 300;

}  // namespace

uint32_t LoopbackServer::PlayerObjectId(const Session& state) {
  LoopbackAccount* a = AccountOf(state);
  const LoopbackRole* role = a ? a->FindRole(a->lastRoleId) : nullptr;
  return role ? LoopbackUserObjectId(*role) : 0;
}

bool LoopbackServer::SendPlayerDeath(EV_NetClientTcp* s, Session& state) {
  const uint32_t player = PlayerObjectId(state);
  if (!player) return false;
  // In the world the player dies there: its death and its revival are the
  // world's, which answers "user_accept_revive" by its own rules.
  if (m_world && state.worldPlayer) {
    LOOPBACK_INFO("loopback: game session %s: the player dies\n", s->GetName());
    m_world->KillPlayer(state.worldPlayer);
    return true;
  }
  const uint32_t now = static_cast<uint32_t>(time(nullptr));
  // Two seconds back, so the client's clock, taken at entry, has passed it.
  const uint32_t died = (m_scenario.dead == 2 ? now - kAutoReviveSeconds : now) - 2;
  state.dead = true;
  LOOPBACK_INFO("loopback: game session %s: the player dies\n", s->GetName());
  // Id, killer (none), kind, death time, revive-ready time, the three death flags.
  return SendEventTo(s, "sev_cre_die",
                     {LoopbackArg::Int('d', player), LoopbackArg::Int('d', 0), LoopbackArg::Int('c', 0),
                      LoopbackArg::Int('i', died), LoopbackArg::Int('i', died), LoopbackArg::Int('b', 0),
                      LoopbackArg::Int('b', 0), LoopbackArg::Int('b', 0)},
                     nullptr);
}

bool LoopbackServer::OnCharacterRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  const uint32_t player = PlayerObjectId(state);
  if (name == "CEV_CRE_TargetChanged") {
    if (request.args.empty() || !player) return true;
    const uint32_t target = static_cast<uint32_t>(request.args[0].number);
    ev_base::EvMemPacket body(64, 8);
    body.BeginWrite();
    const uint16_t flags = RARE_SHOWN_PART, title = 0, pose = 0;
    const uint8_t soul = 0, direction = 0, kind = 0;
    body.WriteBytes(&player, 4);
    body.WriteBytes(&flags, 2);
    body.WriteBytes(&title, 2);
    body.WriteBytes(&target, 4);
    body.WriteBytes(&pose, 2);
    body.WriteBytes(&soul, 1);
    body.WriteBytes(&direction, 1);
    body.WriteBytes(&kind, 1);
    LOOPBACK_INFO("loopback: game session %s: the player's target is %u\n", s->GetName(), target);
    return SendSystemCommandTo(s, "sync", SYNC_RARE_SHOW,
                               std::string(reinterpret_cast<const char*>(body.GetByteBuffer()),
                                           static_cast<size_t>(body.GetBytePosition())));
  }
  if (name == "user_accept_revive") {
    if (!state.dead || !player) {
      LOOPBACK_INFO("loopback: game session %s: a revival asked for by a living player\n", s->GetName());
      return true;
    }
    state.dead = false;
    LOOPBACK_INFO("loopback: game session %s: the player revives\n", s->GetName());
    return SendEventTo(s, "revive",
                       {LoopbackArg::Int('d', player), LoopbackArg::Int('c', REVIVE_SELF),
                        LoopbackArg::Float(kLoopbackSceneX), LoopbackArg::Float(kLoopbackSceneY),
                        LoopbackArg::Int('d', player)},
                       nullptr);
  }
  return true;
}
