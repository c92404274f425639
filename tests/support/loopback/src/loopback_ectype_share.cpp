// The loopback server's instance share ("ectype=1"): right after game entry,
// through "ectype", the player is queued for the sample instance 101 and it
// is ready at once (enter value LOOPBACK_ECTYPE_ENTER_VALUE, 30 seconds to
// answer); then a full update with two camp-battle records (a rival and an
// ally), a partial update of the scores, a member who enters and one who
// quits, an instance message, the team's join window for instance 101, an
// end, and the inspection window's opening answer with the instance's two
// objects. Its queries are answered: the objects or queue weights of an
// instance, the users of an object or a weight. The client's answers
// ("ev_ectype_c2s_*", the queries) are kept with every other request it
// sends.
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_server.h"
#include "loopback_args.h"

const char* const kLoopbackEctypeNames[2] = {"守卫", "斥候"};

namespace {

using loopback_args::Saved;
using loopback_args::Put;

void PutText(ev_base::EvMemPacket& p, const std::string& text) {
  std::string copy = text;
  p.SerializeStdString(copy);
}

const std::vector<uint32_t> kObjects = {LOOPBACK_ECTYPE_OBJECT, LOOPBACK_ECTYPE_OBJECT + 1};
const std::vector<uint32_t> kWeights = {LOOPBACK_ECTYPE_WEIGHT};

// An inspection answer: the count, then the numbers or (kinds 3 and 4) names.
std::string InfoAnswer(int32_t kind, const std::vector<uint32_t>& numbers) {
  ev_base::EvMemPacket p;
  p.BeginWrite();
  const bool names = kind == 3 || kind == 4;
  Put(p, uint32_t(names ? 2 : numbers.size()));
  if (names) {
    PutText(p, kLoopbackEctypeNames[0]);
    PutText(p, kLoopbackEctypeNames[1]);
  } else {
    for (uint32_t n : numbers) Put(p, n);
  }
  return Saved(p);
}

}  // namespace

bool LoopbackServer::OnEctypeRequest(EV_NetClientTcp* s, const LoopbackEvent& request) {
  if (request.def->name != "EV_ECTYPE_S2C_QUERY_INFO" || request.args.size() < 2) return true;
  const int32_t kind = static_cast<int32_t>(request.args[0].number);
  ev_base::EvMemPacket query;
  uint32_t first = 0;
  if (!query.LoadFromBuffer(request.args[1].text.data(), static_cast<int>(request.args[1].text.size())) ||
      (query.BeginRead(), query.SerializeValue(first), query.IsError())) {
    LOOPBACK_ERROR("loopback: game session %s: inspection query of kind %d without its id\n", s->GetName(), kind);
    return true;
  }
  LOOPBACK_INFO("loopback: game session %s: inspection query %d for %u\n", s->GetName(), kind, first);
  std::vector<uint32_t> numbers;
  if (kind == 1 && first == static_cast<uint32_t>(LOOPBACK_ECTYPE_ID)) numbers = kObjects;
  if (kind == 2 && first == static_cast<uint32_t>(LOOPBACK_ECTYPE_ID)) numbers = kWeights;
  if (kind < 1 || kind > 4) return true;
  return SendEventTo(s, "EV_ECTYPE_C2S_RESPONSE_INFO",
                     {LoopbackArg::Int('i', kind), LoopbackArg::Packet(InfoAnswer(kind, numbers))}, "ectype");
}

bool LoopbackServer::SendEctypeShare(EV_NetClientTcp* s) {
  if (m_clientData.FindSystemId("ectype") <= 0) return true;  // a client without instances still plays
  const int32_t ectype = LOOPBACK_ECTYPE_ID;
  // Full update: battle start, then two records (id, mask of values 0 and 2,
  // name, camp, the values).
  ev_base::EvMemPacket full;
  full.BeginWrite();
  Put(full, uint32_t(1000));
  const struct {
    uint32_t id;
    const char* name;
    uint8_t camp;
    uint16_t kills, deaths;
  } records[] = {{LOOPBACK_ECTYPE_MEMBER, "韩冷", 2, 3, 1}, {LOOPBACK_ECTYPE_MEMBER + 1, "苏盟", 1, 5, 0}};
  for (const auto& r : records) {
    Put(full, r.id);
    Put(full, uint32_t(5));
    PutText(full, r.name);
    Put(full, r.camp);
    Put(full, r.kills);
    Put(full, r.deaths);
  }
  // Partial update: the two camp scores, no records.
  ev_base::EvMemPacket partial;
  partial.BeginWrite();
  Put(partial, uint32_t(120));
  Put(partial, uint32_t(80));
  // The team's join window: open, instance 101.
  ev_base::EvMemPacket join;
  join.BeginWrite();
  Put(join, uint8_t(1));
  Put(join, uint16_t(ectype));
  if (!SendEventTo(s, "event_ectype_s2c_enter_queue", {LoopbackArg::Int('d', ectype)}, "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_ready",
                   {LoopbackArg::Int('d', ectype), LoopbackArg::Int('d', LOOPBACK_ECTYPE_ENTER_VALUE),
                    LoopbackArg::Int('i', 30)},
                   "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_upt_data",
                   {LoopbackArg::Int('b', 1), LoopbackArg::Int('i', 2), LoopbackArg::Packet(Saved(full))},
                   "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_upt_data",
                   {LoopbackArg::Int('b', 0), LoopbackArg::Int('i', 0), LoopbackArg::Packet(Saved(partial))},
                   "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_enter",
                   {LoopbackArg::Int('i', 6), LoopbackArg::Int('d', LOOPBACK_ECTYPE_MEMBER + 2), LoopbackArg::Int('c', 1),
                    LoopbackArg::Text('s', "新来者")},
                   "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_quit", {LoopbackArg::Int('i', 6), LoopbackArg::Int('d', LOOPBACK_ECTYPE_MEMBER)},
                   "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_msg_show",
                   {LoopbackArg::Int('i', 0), LoopbackArg::Text('S', "大门打开了。"), LoopbackArg::Int('b', 0),
                    LoopbackArg::Int('b', 1), LoopbackArg::Int('c', 0)},
                   "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_join_refresh", {LoopbackArg::Packet(Saved(join))}, "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_end", {LoopbackArg::Int('i', 0), LoopbackArg::Int('c', 1)}, "ectype") ||
      // The inspection window opens, then lists the instance's objects.
      !SendEventTo(s, "EV_ECTYPE_C2S_RESPONSE_INFO", {LoopbackArg::Int('i', 0), LoopbackArg::Packet(InfoAnswer(0, {}))},
                   "ectype") ||
      !SendEventTo(s, "EV_ECTYPE_C2S_RESPONSE_INFO",
                   {LoopbackArg::Int('i', 1), LoopbackArg::Packet(InfoAnswer(0, kObjects))}, "ectype"))
    return false;
  LOOPBACK_INFO("loopback: game session %s: instance share sent\n", s->GetName());
  return true;
}
