// The loopback server's instance share ("ectype=1"): right after game entry,
// through "ectype", the player is queued for the sample instance 101 and it
// is ready at once (enter value LOOPBACK_ECTYPE_ENTER_VALUE, 30 seconds to
// answer); then a full update with two camp-battle records (a rival and an
// ally), a partial update of the scores, a member who enters and one who
// quits, an instance message, the team's join window for instance 101, an
// end and a debug answer. The client's answers ("ev_ectype_c2s_*", the debug
// query) are kept with every other request it sends.
#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_server.h"

namespace {

std::string SavedPacket(ev_base::EvMemPacket& p) {
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  if (!p.SaveToBuffer(&saved[0], &size)) return std::string();
  saved.resize(static_cast<size_t>(size));
  return saved;
}

template <class T>
void Put(ev_base::EvMemPacket& p, T value) {
  p.WriteBytes(&value, static_cast<int>(sizeof value));
}

void PutText(ev_base::EvMemPacket& p, const std::string& text) {
  std::string copy = text;
  p.SerializeStdString(copy);
}

}  // namespace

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
  } records[] = {{LOOPBACK_ECTYPE_MEMBER, "Rival", 2, 3, 1}, {LOOPBACK_ECTYPE_MEMBER + 1, "Ally", 1, 5, 0}};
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
                   {LoopbackArg::Int('b', 1), LoopbackArg::Int('i', 2), LoopbackArg::Packet(SavedPacket(full))},
                   "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_upt_data",
                   {LoopbackArg::Int('b', 0), LoopbackArg::Int('i', 0), LoopbackArg::Packet(SavedPacket(partial))},
                   "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_enter",
                   {LoopbackArg::Int('i', 6), LoopbackArg::Int('d', LOOPBACK_ECTYPE_MEMBER + 2), LoopbackArg::Int('c', 1),
                    LoopbackArg::Text('s', "Newcomer")},
                   "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_quit", {LoopbackArg::Int('i', 6), LoopbackArg::Int('d', LOOPBACK_ECTYPE_MEMBER)},
                   "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_msg_show",
                   {LoopbackArg::Int('i', 0), LoopbackArg::Text('S', "The gates open."), LoopbackArg::Int('b', 0),
                    LoopbackArg::Int('b', 1), LoopbackArg::Int('c', 0)},
                   "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_join_refresh", {LoopbackArg::Packet(SavedPacket(join))}, "ectype") ||
      !SendEventTo(s, "ev_ectype_s2c_end", {LoopbackArg::Int('i', 0), LoopbackArg::Int('c', 1)}, "ectype") ||
      // A debug answer: the client keeps no debug view and lets it go.
      !SendEventTo(s, "EV_ECTYPE_C2S_RESPONSE_INFO", {LoopbackArg::Int('i', 1), LoopbackArg::Packet(SavedPacket(partial))},
                   "ectype"))
    return false;
  LOOPBACK_INFO("loopback: game session %s: instance share sent\n", s->GetName());
  return true;
}
