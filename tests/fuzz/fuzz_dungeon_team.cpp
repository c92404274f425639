// Dungeon teams as the server sends and stores them. The input's first byte
// chooses the form (0 a whole team, 1 one member, 2 a team's database
// record made of the rest split into its member list and member data) and
// the rest is the bytes. What reads is written again and read back; the two
// writings must agree. Nothing may crash, read past the bytes or make more
// members than the bytes hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_dungeon/dungeon_team.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

namespace {

std::string Written(const EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
}

template <class T>
void RoundTrip(T& value) {
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!value.Serialize(out)) return;
  const std::string first = Written(out);
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(first.data(), static_cast<int>(first.size()), nullptr, 0);
  T back;
  if (!back.Serialize(in)) abort();
  EvMemPacket again(EvMemPacket::MAX_BYTES, 0);
  again.BeginWrite();
  back.Serialize(again);
  if (Written(again) != first) abort();
}

// A saved packet buffer of these bytes under the key.
void PutBuffer(ev_base::EvDict& record, const char* key, const std::string& bytes) {
  EvMemPacket packet(EvMemPacket::MAX_BYTES, 0);
  packet.BeginWrite();
  packet.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
  std::vector<uint8_t> saved(static_cast<size_t>(packet.GetSaveSize()) + 8);
  int size = static_cast<int>(saved.size());
  if (packet.SaveToBuffer(saved.data(), &size)) record.GetOrAdd(key)->SetBufferBytes(saved.data(), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  evfuzz::Reader reader(data, size);
  const int form = reader.U8() % 3;
  if (form == 2) {
    ev_base::EvDict record;
    const std::string members = reader.Field();
    const std::string memberData = reader.Field();
    const std::string joins = reader.Bytes(std::min<size_t>(reader.Left(), EvMemPacket::MAX_BYTES - 16));
    PutBuffer(record, "member", members.substr(0, std::min<size_t>(members.size(), EvMemPacket::MAX_BYTES - 16)));
    PutBuffer(record, "memberdata",
              memberData.substr(0, std::min<size_t>(memberData.size(), EvMemPacket::MAX_BYTES - 16)));
    if (!joins.empty()) PutBuffer(record, "joinlimit", joins);
    CDungeonTeam team;
    if (team.Load(&record)) {
      if (static_cast<size_t>(team.GetMemberCount()) * 8 > members.size()) abort();
      ev_base::EvDict saved;
      if (!team.Save(&saved)) abort();
      CDungeonTeam back;
      if (!back.Load(&saved)) abort();
      if (back.GetMemberCount() != team.GetMemberCount()) abort();
    }
    return 0;
  }
  const std::string rest = reader.Bytes(EvMemPacket::MAX_BYTES);
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(rest.data(), static_cast<int>(rest.size()), nullptr, 0);
  if (form == 0) {
    CDungeonTeam team;
    const bool read = team.Serialize(in);
    // Each member form takes at least 21 bytes.
    if (static_cast<size_t>(team.GetMemberCount()) * 21 > rest.size()) abort();
    if (read) RoundTrip(team);
  } else {
    SDungeonTeamMember member;
    if (member.Serialize(in)) RoundTrip(member);
  }
  return 0;
}
