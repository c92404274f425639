// The loopback server's soul share: right after game entry the server opens
// the stone-making dialog; a make request is answered with a made stone, a
// stop with none. Compose requests are only recorded (with the others).
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_server.h"

namespace {

// The item id the server reports as made: the answer's number is not read
// by the client's dialog.
constexpr int kMadeStone = 4001;

}  // namespace

bool LoopbackServer::SendSoulShare(EV_NetClientTcp* s) {
  if (m_clientData.FindSystemId("item") <= 0) return true;  // a client without items still plays
  LOOPBACK_INFO("loopback: game session %s: the soul dialog opened\n", s->GetName());
  return SendEventTo(s, "sev_soul_makestone_show", {LoopbackArg::Int('d', 0)}, "item");
}

bool LoopbackServer::OnSoulRequest(EV_NetClientTcp* s, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  if (name == "cev_soul_makestone") {
    const long long type = request.args.empty() ? 0 : static_cast<long long>(request.args[0].number);
    LOOPBACK_INFO("loopback: game session %s: soul stone of type %lld made\n", s->GetName(), type);
    if (type < 1 || type > 3)
      return SendEventTo(s, "sev_soul_makestone_result", {LoopbackArg::Int('b', 0), LoopbackArg::Int('d', 0)},
                         "item");
    return SendEventTo(s, "sev_soul_makestone_result",
                       {LoopbackArg::Int('b', 1), LoopbackArg::Int('d', kMadeStone)}, "item");
  }
  if (name == "cev_soul_stop_makestone") {
    LOOPBACK_INFO("loopback: game session %s: soul stone making stopped\n", s->GetName());
    return SendEventTo(s, "sev_soul_makestone_result", {LoopbackArg::Int('b', 0), LoopbackArg::Int('d', 0)},
                       "item");
  }
  return true;
}
