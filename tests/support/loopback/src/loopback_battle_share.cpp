// The loopback server's battle and misc share: the events after game entry
// and the answers to the duel and PK-mode requests.
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_battle.h"
#include "support/loopback/loopback_server.h"

bool LoopbackServer::SendBattleShare(EV_NetClientTcp* s) {
  if (m_clientData.FindSystemId("battle") > 0) {
    if (!SendEventTo(s, "sev_duel_other_invite", {LoopbackArg::Int('d', LOOPBACK_DUEL_RIVAL_OBJECT)}, "battle") ||
        !SendEventTo(s, "sev_pkmode_changed", {LoopbackArg::Int('c', LOOPBACK_BATTLE_PK_MODE)}, "battle"))
      return false;
  }
  if (m_clientData.FindSystemId("misc") > 0) {
    if (!SendEventTo(s, "s2c_user_born", {LoopbackArg::Int('d', 0)}, "misc") ||
        !SendEventTo(s, "s2cev_monster_static_talk",
                     {LoopbackArg::Int('d', LOOPBACK_SAMPLE_NPC_OBJECT_ID), LoopbackArg::Int('w', LOOPBACK_MONSTER_TALK_ID)},
                     "misc"))
      return false;
  }
  LOOPBACK_INFO("loopback: game session %s: battle share sent\n", s->GetName());
  return true;
}

bool LoopbackServer::OnBattleRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  if (name == "cev_duel_response" && request.args.size() >= 2) {
    const long long inviter = static_cast<long long>(request.args[0].number);
    const int accept = request.args[1].number ? 1 : 0;
    LOOPBACK_INFO("loopback: game session %s: cev_duel_response %lld %d\n", s->GetName(), inviter, accept);
    const uint32_t player = PlayerObjectId(state);
    if (!accept || !player) return true;
    // The rival is not in the player's view: the sample NPC stands in for it,
    // so the pairing and its end reach creatures the client holds.
    const LoopbackArg me = LoopbackArg::Int('d', player);
    const LoopbackArg rival = LoopbackArg::Int('d', LOOPBACK_SAMPLE_NPC_OBJECT_ID);
    return SendEventTo(s, "sev_duel_begin", {me, rival}, "battle") &&
           SendEventTo(s, "sev_duel_end", {LoopbackArg::Int('b', LOOPBACK_DUEL_RESULT), me, rival}, "battle");
  }
  if (name == "cev_pkmode_change" && !request.args.empty()) {
    const long long mode = static_cast<long long>(request.args[0].number);
    LOOPBACK_INFO("loopback: game session %s: cev_pkmode_change %lld\n", s->GetName(), mode);
    if (mode < 0 || mode > 4) return true;
    return SendEventTo(s, "sev_pkmode_changed", {LoopbackArg::Int('c', mode)}, "battle");
  }
  return true;
}
