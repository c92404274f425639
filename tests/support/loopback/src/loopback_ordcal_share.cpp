// The loopback server's order, calendar and achievement share
// (loopback_ordcal.h).
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_ordcal.h"
#include "support/loopback/loopback_server.h"
#include "loopback_args.h"

const char kLoopbackServerZone[] = "CST-8";
const float kLoopbackAchieveProgress = 0.5f;

namespace {

using loopback_args::Put;

using loopback_args::Bytes;
using loopback_args::Saved;
// The sample template's five nodes: the first held by the scene's player.
void OrderBody(ev_base::EvMemPacket& p, int32_t id, int32_t value) {
  Put(p, id);
  Put(p, value);
  Put(p, int32_t(LOOPBACK_ORDER_TEMPLATE));
  for (int node = 0; node < 5; ++node) {
    Put(p, node == 0 ? static_cast<uint32_t>(LOOPBACK_SCENE_OBJECT_ID) : 0u);
    for (float v : {100.0f + 40.0f * node, 100.0f, 0.0f, 0.0f, 1.0f, 0.0f}) Put(p, v);
  }
}

// States in the update form: id, progress, time, no requirements, no tiers.
std::string AchieveUpdate(std::initializer_list<std::pair<int32_t, float>> states) {
  ev_base::EvMemPacket p(4096, 0);
  p.BeginWrite();
  Put(p, static_cast<int32_t>(states.size()));
  for (const auto& state : states) {
    Put(p, state.first);
    Put(p, state.second);
    Put(p, int32_t(0));
    Put(p, int32_t(0));
    Put(p, int32_t(0));
  }
  return Saved(p);
}

}  // namespace

bool LoopbackServer::SendOrdCalShare(EV_NetClientTcp* s) {
  for (int32_t id : {int32_t(LOOPBACK_ORDER_KEPT), int32_t(LOOPBACK_ORDER_GONE)}) {
    ev_base::EvMemPacket p(4096, 0);
    p.BeginWrite();
    Put(p, uint8_t(1));
    Put(p, int32_t(LOOPBACK_ORDER_TEMPLATE));
    Put(p, id);
    OrderBody(p, id, 0);
    if (!SendSystemCommandTo(s, "order", 1701, Bytes(p))) return false;
  }
  ev_base::EvMemPacket refresh(4096, 0);
  refresh.BeginWrite();
  Put(refresh, uint8_t(3));
  Put(refresh, int32_t(LOOPBACK_ORDER_KEPT));
  OrderBody(refresh, LOOPBACK_ORDER_KEPT, LOOPBACK_ORDER_VALUE);
  ev_base::EvMemPacket gone(64, 0);
  gone.BeginWrite();
  Put(gone, uint8_t(2));
  Put(gone, int32_t(LOOPBACK_ORDER_GONE));
  ev_base::EvMemPacket code(64, 0);
  code.BeginWrite();
  Put(code, int32_t(LOOPBACK_ORDER_CODE));
  if (!SendSystemCommandTo(s, "order", 1701, Bytes(refresh)) || !SendSystemCommandTo(s, "order", 1701, Bytes(gone)) ||
      !SendSystemCommandTo(s, "order", 1702, Bytes(code)))
    return false;
  if (m_clientData.FindSystemId("achieve") > 0 &&
      !SendEventTo(s, "EV_S2C_ACHIEVE_UPDATE",
                   {LoopbackArg::Packet(AchieveUpdate({{LOOPBACK_ACHIEVE_THEME, kLoopbackAchieveProgress},
                                                        {LOOPBACK_ACHIEVE_MEMBER_FIRST, 0.0f},
                                                        {LOOPBACK_ACHIEVE_MEMBER_SECOND, 0.0f}}))}, "achieve"))
    return false;
  LOOPBACK_INFO("loopback: game session %s: orders and achievements sent\n", s->GetName());
  return true;
}

bool LoopbackServer::SendServerZone(EV_NetClientTcp* s, bool tip) {
  if (m_clientData.FindSystemId("calendar") <= 0) return true;
  return SendEventTo(s, "EV_CALENDAR_S2C_PROMPT",
                     {LoopbackArg::Int('b', tip ? 1 : 0), LoopbackArg::Text('s', kLoopbackServerZone),
                      LoopbackArg::Int('i', 28800), LoopbackArg::Int('i', 0)},
                     "calendar");
}

bool LoopbackServer::OnOrdCalRequest(EV_NetClientTcp* s, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  if (name == "EV_CALENDAR_C2S_REQUEST") {
    // The sample activity every day at 20:00 in the server's zone (UTC+8),
    // from a week ago, for two hours, running now.
    const uint32_t now = static_cast<uint32_t>(time(nullptr));
    const uint32_t dayStart = (now + 8 * 3600) / 86400 * 86400 - 8 * 3600;
    const uint32_t start = dayStart - 7 * 86400 + LOOPBACK_CAL_HOUR * 3600;
    ev_base::EvMemPacket p(4096, 0);
    p.BeginWrite();
    Put(p, int32_t(1));
    // The pond's fishing contest, named in the client's language (GBK).
    p.WriteString("\xB3\xD8\xCC\xC1\xB5\xF6\xD3\xE3\xB4\xF3\xC8\xFC");
    for (uint32_t v : {uint32_t(LOOPBACK_CAL_EVENT), start, 0u, 0u, 0u, 7200u, 1u, 1u, 0u}) Put(p, v);
    Put(p, uint8_t(1));
    LOOPBACK_INFO("loopback: game session %s: the calendar's activities sent\n", s->GetName());
    return SendEventTo(s, "EV_CALENDAR_S2C_RESPONSE", {LoopbackArg::Int('i', 1), LoopbackArg::Packet(Saved(p))},
                       "calendar") &&
           SendEventTo(s, "EV_CALENDAR_S2C_START", {LoopbackArg::Int('c', 1), LoopbackArg::Int('d', LOOPBACK_CAL_EVENT)},
                       "calendar");
  }
  if (name == "EV_C2S_GETREWARD" && request.args.size() >= 1)
    return SendEventTo(s, "EV_S2C_ACHIEVE_UPDATE",
                       {LoopbackArg::Packet(AchieveUpdate({{static_cast<int32_t>(request.args[0].number), 1.0f}}))},
                       "achieve");
  if (name == "EV_C2S_RealeaseOrder") {
    ev_base::EvMemPacket code(64, 0);
    code.BeginWrite();
    Put(code, int32_t(LOOPBACK_RELEASE_CODE));
    return SendSystemCommandTo(s, "order", 1702, Bytes(code));
  }
  return true;
}
