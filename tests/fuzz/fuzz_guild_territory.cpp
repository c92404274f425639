// The guild territory forms a client reads: the territory of
// "sev_guildterr_data" with its buildings, the bank history and the
// territory-shop list. The first byte picks the form, the rest is the byte
// part of the packet. What reads is written again and read a second time,
// which must give the same counts; a count the bytes cannot hold must be
// refused before anything is made. Nothing may crash, leak or read past the
// packet.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "shared/gs_guild/gs_guild.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

// A guild system with a building table of two classes, so that buildings
// find their class while they are read.
class CGsGuildFuzz : public CGsGuild {
  EV_OBJECT_DECLARE(CGsGuildFuzz)

 public:
  using CGsGuild::Init;
  bool Init(ev_base::EvIni* ini) override {
    (void)ini;
    static const char kTable[] =
        "ID,Name,Desc,NpcId,FriendId,Condition_Need,LevelModel,Condition_NeedLevel,Condition_Official,MaxLevel,"
        "LevelUpNeed_Time,LevelUpNeed_Money,LevelUpNeed_Score,LevelUpNeed_MemberLev\n"
        "1,Hall,,1,,,1;2,,4,2,1;2,3;4,5;6,\n2,Store,,1,,,,,0,1,1,1,1,\n";
    m_pBuildingTable = new CGameResTable_GuildBuilding();
    return m_pBuildingTable->LoadFromMemory("guild_building.csv", kTable, static_cast<int>(sizeof(kTable) - 1), false,
                                            nullptr, "table");
  }
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};
EV_OBJECT_IMPLEMENT(CGsGuildFuzz, CGsGuild, 0, nullptr)

namespace {

void StartGuildSystem() {
  static bool started = false;
  if (started) return;
  started = true;
  // Kept for the whole run (still reachable at exit).
  static CGameSystemMgr* manager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(manager);
  ev_base::EvIni ini;
  if (!ini.LoadString("[game system]\nguild = CGsGuildFuzz\n") || !manager->Init(&ini) || !FindGsGuild()) abort();
}

// Reads, writes back and reads again; the two reads must agree.
template <class T, class Count>
void RoundTrip(const uint8_t* data, int n, Count count) {
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(data, n, nullptr, 0);
  T first;
  if (!first.Serialize(in)) {
    if (!in.IsError()) abort();  // a refusal always raises the flag
    return;
  }
  if (count(first) > static_cast<size_t>(n)) abort();  // each entry took bytes
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  if (!first.Serialize(out)) return;  // more than one packet holds
  EvMemPacket back(EvMemPacket::MAX_BYTES, 0);
  back.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), nullptr, 0);
  T again;
  if (!again.Serialize(back) || count(again) != count(first)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  StartGuildSystem();
  if (size < 1) return 0;
  const int n = static_cast<int>(std::min<size_t>(size - 1, EvMemPacket::MAX_BYTES));
  switch (data[0] % 3) {
    case 0:
      RoundTrip<CGuildTerritory>(data + 1, n, [](const CGuildTerritory& t) {
        return static_cast<size_t>(t.GetBuildingCount());
      });
      break;
    case 1:
      RoundTrip<CGuildBankHistory>(data + 1, n, [](const CGuildBankHistory& h) { return h.Entries().size(); });
      break;
    default: {
      // The list is written only while territories are on.
      GetGuildConfig().terrEnable = true;
      GetGuildConfig().tshopMaxViewCount = 0x7FFF;
      RoundTrip<CGuildTShopMgr>(data + 1, n, [](const CGuildTShopMgr& m) { return m.OpenEntries().size(); });
      break;
    }
  }
  return 0;
}
