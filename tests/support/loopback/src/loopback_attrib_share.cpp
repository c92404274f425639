// The loopback server's share for the attribute panel: an illusion item set
// or an illusion made is answered with the illusion update (item id, the
// day's count, the time), and a new custom message comes back as the
// server's custom-message update.
#include <ctime>
#include <string>

#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_server.h"

bool LoopbackServer::OnAttribRequest(EV_NetClientTcp* s, const LoopbackEvent& request) {
  const std::string& name = request.def->name;
  const uint32_t now = static_cast<uint32_t>(time(nullptr));
  if (name == "c2s_illusionsetitem" || name == "c2s_illusionmakeitem") {
    if (name == "c2s_illusionsetitem")
      m_illusionItem = request.args.empty() ? 0 : static_cast<uint32_t>(request.args[0].number);
    else
      ++m_illusionUsed;
    LOOPBACK_INFO("loopback: game session %s: %s, item %u, made %u today\n", s->GetName(), name.c_str(),
                  m_illusionItem, m_illusionUsed);
    return SendEventTo(s, "s2c_illusionitemupdate",
                       {LoopbackArg::Int('d', m_illusionItem), LoopbackArg::Int('c', m_illusionUsed & 0xFF),
                        LoopbackArg::Int('d', now)},
                       "creature");
  }
  if (name == "c2sev_modify_custommsg") {
    const std::string text = request.args.empty() ? std::string() : request.args[0].text;
    LOOPBACK_INFO("loopback: game session %s: custom message of %u bytes\n", s->GetName(),
                  static_cast<unsigned>(text.size()));
    return SendEventTo(s, "s2cev_custommsg_update", {LoopbackArg::Text('S', text)}, "misc");
  }
  return true;
}
