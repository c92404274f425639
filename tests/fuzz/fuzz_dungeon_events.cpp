// The server's dungeon events to the client's dungeon system: the dungeon
// record, the two dictionary updates (by key and whole), the team record,
// the team statistics, a joined member, a member's data change, a rank list
// and the matching state. A client is started once in the scratch folder
// with the dungeon system over a one-row dungeon table; the player stands in
// dungeon 7 as an actor of it. The first byte picks the event (value % 10;
// for the rank list the next byte % 3 is the kind) and the rest is the
// packet's bytes. Nothing may crash, read past the packet or leave the
// client's tables pointing at records they do not hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "gs_dungeon/gs_dungeon_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "support/fuzz_client.h"
#include "support/fuzz_support.h"

namespace {

const int32_t kDungeon = 7;

CGsDungeonClt* TheDungeons() {
  static CGsDungeonClt* dungeons = nullptr;
  if (dungeons) return dungeons;
  evfuzz::PutClientFile("dungeon_events", "local/common/dungeon/dungeons.csv",
                        "ID,Name,bOpen,bShow,Type,PvType,MaxCount,JoinLimit,ScriptFile,SceneId,ActorEnterPos1,"
                        "ActorEnterPos2,ActorReturnPos,ActorRevivePos1,ActorRevivePos2,CreatureCountLimit,"
                        "CreatureEnterContidion,EnterError1\n1,Arena,1,1,1,0,20,3,,1,10 20 1,,,,,2;5,,\n");
  evfuzz::PutClientFile("dungeon_events", "local/common/dungeon/dungeon_config.lua",
                        "DungeonEnable = true\nDungeonDebug = false\nDungeonTeamCreateNeedLevel = 30\n"
                        "DungeonTeamScoreClearWeekDay = 1\nDungeonTeamScoreClearClock = 4\n"
                        "DungeonTeamMaxMemberCount = 10\nDungeonTeamWeekBonusCount_PvP = 10\n"
                        "DungeonTeamWeekBonusCount_PvE = 10\n");
  evfuzz::PutClientFile("dungeon_events", "local/chs/banned_chat_and_name.csv", "ID,Banned\n1,bad\n");
  evfuzz::StartFuzzClient("dungeon_events", "dungeon = \"CGsDungeonClt\"\n");
  dungeons = GetGsDungeonClt();
  CGameWorld* world = GetGameWorld();
  CGameUser* user = world ? world->CreateUser() : nullptr;
  if (!dungeons || !user) {
    fprintf(stderr, "dungeon_events: no dungeon system or no player\n");
    abort();
  }
  // Requests go nowhere.
  dungeons->m_pRemoteSender = nullptr;
  user->GetData().m_name = "Fuzz";
  user->m_dbid = 100;
  user->m_curDungeon = kDungeon;
  SetUser(user);
  return dungeons;
}

// The player's own dungeon, made again when an input moved it away.
void EnsureDungeon(CGsDungeonClt* dungeons) {
  if (dungeons->FindDungeon(kDungeon)) return;
  CDungeon record;
  record.m_objectId = kDungeon;
  record.m_classId = 1;
  record.m_side1.m_actors.push_back(SDungeonActor(0, GetUser()->GetObjectId(), "Fuzz"));
  ev_base::EvMemPacket p(4096, 0);
  p.BeginWrite();
  record.Serialize(p);
  dungeons->Event_DungeonData(kDungeon, &p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CGsDungeonClt* dungeons = TheDungeons();
  EnsureDungeon(dungeons);
  // The rank lists an earlier input left would count against this one's
  // bytes below.
  dungeons->GetRankList(0).clear();
  dungeons->GetRankList(1).clear();
  evfuzz::Reader in(data, size);
  const int pick = in.U8() % 10;
  const int32_t kind = pick == 8 ? in.U8() % 3 : 0;
  std::string bytes = in.Rest();
  if (bytes.size() > static_cast<size_t>(ev_base::EvMemPacket::MAX_BYTES))
    bytes.resize(ev_base::EvMemPacket::MAX_BYTES);
  ev_base::EvMemPacket packet(16, 0);
  if (!packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0)) return 0;
  const int32_t self = GetUser()->GetObjectId();
  switch (pick) {
    case 0: dungeons->Event_DungeonData(kDungeon, &packet); break;
    case 1: dungeons->Event_ActorDictUpdate(self, &packet, "k"); break;
    case 2: dungeons->Event_ActorDictUpdate(self, &packet, ""); break;
    case 3: dungeons->Event_DungeonDictUpdate(kDungeon, &packet, ""); break;
    case 4: dungeons->Event_TeamData(&packet); break;
    case 5: dungeons->Event_TeamAttribData(&packet); break;
    case 6: dungeons->Event_TeamUserJoined(&packet); break;
    case 7: dungeons->Event_TeamUserDataChange(&packet); break;
    case 8: dungeons->Event_TeamRankData(kind, &packet); break;
    default: dungeons->Event_PairUpdate(&packet); break;
  }
  // The tables hold each record under its own id.
  if (CDungeon* d = dungeons->FindDungeon(kDungeon))
    if (d->m_objectId != kDungeon) abort();
  if (CDungeonTeam* team = dungeons->FindTeam(GetUser()->m_dungeonTeam))
    if (team->m_teamId != GetUser()->m_dungeonTeam) abort();
  // A rank list never holds more rows than the bytes could.
  if (dungeons->GetRankList(0).size() + dungeons->GetRankList(1).size() > bytes.size() / 4 + 8) abort();
  return 0;
}
