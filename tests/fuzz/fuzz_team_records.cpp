// Team records as the server's team messages carry them: the input's first
// byte chooses the form (0 one member record, 1 a whole team, 2 a whole
// raid, 3 the changed members of a team of five) and the rest is the
// packet's byte part. What reads is written again and read back; the two
// writings must agree. Nothing may crash, read past the packet or allocate
// for more than the packet holds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_team/team_data.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

namespace {

std::string Written(const EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}

template <class Group>
void CheckGroup(Group& group) {
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  group.WriteTo(out);
  if (out.IsError()) return;
  const std::string first = Written(out);
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(first.data(), static_cast<int>(first.size()), nullptr, 0);
  Group back;
  if (!back.ReadFrom(in)) abort();
  EvMemPacket again(EvMemPacket::MAX_BYTES, 0);
  again.BeginWrite();
  back.WriteTo(again);
  if (Written(again) != first) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size == 0) return 0;
  const int form = data[0] % 4;
  const size_t bytes = std::min<size_t>(size - 1, EvMemPacket::MAX_BYTES);
  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  p.LoadRaw(data + 1, static_cast<int>(bytes), nullptr, 0);
  switch (form) {
    case 0: {
      CTeamMbr member;
      if (!member.ReadFromPacket(p)) break;
      EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
      out.BeginWrite();
      member.WriteToPacket(out, member.m_changeMask);
      const std::string first = Written(out);
      EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
      in.LoadRaw(first.data(), static_cast<int>(first.size()), nullptr, 0);
      CTeamMbr back;
      if (member.m_changeMask && !back.ReadFromPacket(in)) abort();
      break;
    }
    case 1: {
      CTeam team;
      if (team.ReadFrom(p)) CheckGroup(team);
      if (team.MemberCount() > MAX_TEAM_MEMBER_COUNT) abort();
      break;
    }
    case 2: {
      CRaid raid;
      if (raid.ReadFrom(p)) CheckGroup(raid);
      if (raid.TeamCount() > MAX_RAID_TEAM_COUNT) abort();
      break;
    }
    default: {
      CTeam team;
      for (uint64_t role = 1; role <= 5; ++role) {
        CTeamMbr m = CTeamMbr::CTeamMbr_ById(role);
        m.m_objectId = static_cast<uint32_t>(role);
        m.SetName(std::string(1, static_cast<char>('A' + role)));
        team.AddMember(m);
      }
      team.ReadChanges(p);
      if (team.MemberCount() != 5) abort();
      break;
    }
  }
  return 0;
}
