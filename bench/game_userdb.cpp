// A player's database record saved and loaded again (outer columns, inner
// record, the checksum, every value read back into the player) against
// packing the same inner dictionary into a packet and reading it back alone.
// Aim: at most 1.5 times the dictionary alone. The item and skill systems
// run, as on a server, so the record holds the bags, equipment, soul flash
// and skills they write.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "game_bench.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/user_record.h"
#include "shared/gs_item/item_test_system.h"

namespace {

struct SDb {
  CGameWorld* world = nullptr;
  CGameUser* user = nullptr;
  CGameUser* reader = nullptr;
  SItemTestSystem systems;
  ev_base::EvDict inner;
  int innerBytes = 0;
};

SDb& Db() {
  static SDb& d = *[] {
    SDb* p = new SDb();
    SDb& s = *p;
    s.world = new CGameWorld();
    s.world->Init(nullptr);
    // They write their parts of the record from its save event.
    s.systems.Start(false);
    static const char kModels[] = "ID,modelRadius\n101,20\n";
    g_creTables.pModel = new CGameResTableModel();
    g_creTables.pModel->LoadFromMemory("models.csv", kModels, sizeof kModels - 1, false, nullptr, nullptr);
    static const char kActors[] =
        "ID,PartyID,ModelID,BornPosition1,BornPosition2,NoWeaponSkill,Skill\n1,0,101,100;200,1,9001,10;11\n";
    g_creTables.pActor = new CGameResTableActor();
    g_creTables.pActor->LoadFromMemory("actors.csv", kActors, sizeof kActors - 1, false, nullptr, nullptr);
    s.user = static_cast<CGameUser*>(s.world->CreateObject(USER_CLASS_ID, 0, 0, 0));
    s.reader = static_cast<CGameUser*>(s.world->CreateObject(USER_CLASS_ID, 0, 0, 0));
    CGameUser* u = s.user;
    u->m_dbid = 77;
    u->GetData().m_name = "Bench";
    u->GetData().m_party = 0;
    u->GetData().m_level = 40;
    u->GetData().m_exp = 12345;
    u->GetData().m_hp = 500;
    u->m_msg = "a message kept with the character";
    for (int i = 0; i < 20; ++i) u->m_yearlyTasks.push_back(1000 + i);
    for (int i = 0; i < 10; ++i) u->m_awards[i] = i * 3;
    for (int i = 0; i < 10; ++i) u->m_dailyCounters[i] = i + 1;
    u->m_shortcut[0] = 200;
    // The same inner record the save builds, kept for the baseline.
    ev_base::EvDict outer;
    u->Save(outer);
    const void* data = nullptr;
    int size = 0;
    user_record::GetBin(outer, "data", &data, &size);
    user_record::UnpackInner(data, size, &s.inner);
    s.innerBytes = size;
    return p;
  }();
  return d;
}

void BM_SaveLoadRecord(benchmark::State& state) {
  SDb& d = Db();
  ev_base::EvDict outer;
  bool ok = true;
  for (auto _ : state) {
    ok &= d.user->Save(outer);
    user_record::SetInt64(outer, "dbid", 77);
    ok &= d.reader->Load(outer);
  }
  if (!ok) state.SkipWithError("the record did not load back");
  benchmark::DoNotOptimize(d.reader->GetData().m_exp);
}

__attribute__((noinline)) bool PackAndRead(ev_base::EvDict& inner, ev_base::EvMemPacket& p) {
  p.BeginWrite();
  ev_base::EvDict copy(inner);
  if (!ev_base::EvDict::SerializePacket(p, copy)) return false;
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int n = static_cast<int>(saved.size());
  p.SaveToBuffer(&saved[0], &n);
  ev_base::EvMemPacket r(saved.data(), n);
  ev_base::EvDict back;
  return ev_base::EvDict::SerializePacket(r, back) && back.GetCount() == inner.GetCount();
}

void BM_PackDictionary(benchmark::State& state) {
  SDb& d = Db();
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  bool ok = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&d.inner);
    ok &= PackAndRead(d.inner, p);
    benchmark::ClobberMemory();
  }
  if (!ok) state.SkipWithError("the dictionary did not read back");
}

BENCHMARK(BM_SaveLoadRecord)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PackDictionary)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  ev_bench::RunOptions options;
  options.notes = [](const ev_bench::RatioReporter&) {
    std::printf("saved record: %d bytes of inner record, %d values\n", Db().innerBytes,
                static_cast<int>(Db().inner.GetCount()));
  };
  // The systems' parts are in the saved record.
  options.consistent = [] {
    for (const char* key : {"item", "equipment", "soulflash", "skill"})
      if (!Db().inner.Find(key)) {
        std::printf("the saved record has no \"%s\"\n", key);
        return false;
      }
    return true;
  };
  return game_bench::Main(argc, argv,
                          {{"player record saved and loaded / inner dictionary packed and read alone",
                            "BM_SaveLoadRecord", "BM_PackDictionary", 1.5}},
                          options);
}
