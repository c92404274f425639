// The loopback server's team-finder share: it answers the finder's requests
// as a finder server would. A post (103) is kept and answered with the end
// of the post (102); a search (104) is answered with the result list (101):
// the player's own post when it names that type and target, then one other
// player of ours; a deleted post (105) is forgotten and answered with 102.
// Opening and closing (101, 102) are only kept with the other requests.
#include <cstring>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "loopback_log.h"
#include "net/ev_net_client_tcp.h"
#include "support/loopback/loopback_server.h"

namespace {

enum { TB_LIST = 101, TB_FINISH = 102 };
enum { TB_POST = 103, TB_SEARCH = 104, TB_DELETE = 105 };

uint32_t U32At(const std::string& body, size_t offset) {
  uint32_t v = 0;
  if (body.size() >= offset + 4) memcpy(&v, body.data() + offset, 4);
  return v;
}

// Where the finder's players stand.
const char kArea[] = "围墙院落";

void PutEntry(ev_base::EvMemPacket& p, uint32_t objectId, const char* name, const char* area, uint16_t level,
              uint8_t party) {
  p.WriteBytes(&objectId, 4);
  const uint64_t second = 0;
  p.WriteBytes(&second, 8);
  p.WriteString(name);
  p.WriteString(area);
  p.WriteBytes(&level, 2);
  p.WriteBytes(&party, 1);
}

}  // namespace

bool LoopbackServer::OnTeamBuildRequest(EV_NetClientTcp* s, Session& state, int command, const std::string& body) {
  if (command == TB_POST && body.size() >= 24) {
    state.teamBuildPost.assign(body.begin(), body.begin() + 24);
    LOOPBACK_INFO("loopback: game session %s: team finder post %u %u\n", s->GetName(), U32At(body, 0),
                  U32At(body, 4));
    return SendSystemCommandTo(s, "teambuild", TB_FINISH, std::string());
  }
  if (command == TB_DELETE) {
    state.teamBuildPost.clear();
    return SendSystemCommandTo(s, "teambuild", TB_FINISH, std::string());
  }
  if (command != TB_SEARCH || body.size() < 8) return true;
  const uint32_t type = U32At(body, 0), target = U32At(body, 4);
  ev_base::EvMemPacket p(1024, 16);
  p.BeginWrite();
  // The player's own post is listed under his role's name.
  LoopbackAccount* account = AccountOf(state);
  const LoopbackRole* role = account ? account->FindRole(account->lastRoleId) : nullptr;
  const std::string poster = role ? role->name : state.account;
  for (size_t i = 0; i + 8 <= state.teamBuildPost.size(); i += 8)
    if (U32At(state.teamBuildPost, i) == type && U32At(state.teamBuildPost, i + 4) == target)
      PutEntry(p, LOOPBACK_SCENE_OBJECT_ID, poster.c_str(), kArea, 10, 1);
  PutEntry(p, LOOPBACK_TEAM_FRIEND_OBJECT, kLoopbackTeamFriendName, kArea, 12, 2);
  LOOPBACK_INFO("loopback: game session %s: team finder search %u %u\n", s->GetName(), type, target);
  return SendSystemCommandTo(s, "teambuild", TB_LIST,
                              std::string(reinterpret_cast<const char*>(p.GetByteBuffer()),
                                          static_cast<size_t>(p.GetBytePosition())));
}
