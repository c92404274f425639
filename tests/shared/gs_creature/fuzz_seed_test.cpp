// The creature fuzz harnesses start from seeds built out of valid messages.
// These tests build those messages with the writers of today and check that
// the committed seeds are still the same bytes, so a change of a wire form
// cannot leave the fuzzers starting from stale input. With
// EV_WRITE_FUZZ_SEEDS=1 in the environment they write the seeds instead.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/data/ev_dict.h"
#include "cre_test_support.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_task/traffic_test_support.h"
#include "support/fixed_server_time.h"

namespace {

using namespace cretest;

// Seed form: a count of bit bytes, the bit bytes, then the byte part.
std::string Seed(const ev_base::EvMemPacket& p) {
  const int bitBytes = (p.GetBitPosition() + 7) / 8;
  std::string s(1, static_cast<char>(bitBytes));
  s.append(reinterpret_cast<const char*>(p.GetBitBuffer()), bitBytes);
  s.append(reinterpret_cast<const char*>(p.GetByteBuffer()), p.GetBytePosition());
  return s;
}

void CheckSeed(const std::string& name, const std::string& bytes) {
  const std::string path = std::string(EV_TEST_FIXTURES) + "/../fuzz/corpus/" + name;
  if (const char* write = getenv("EV_WRITE_FUZZ_SEEDS"); write && write[0] == '1') {
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path;
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), bytes) << path << " is stale: run this test with EV_WRITE_FUZZ_SEEDS=1";
}

class FuzzSeeds : public CreTest {};

TEST_F(FuzzSeeds, CreatureSeedIsTheFullMessageOfANewUser) {
  MakeWorld();
  CGameCreature* source = static_cast<CGameCreature*>(world->CreateObject(1005, 0, 0, 0));
  ASSERT_NE(source, nullptr);
  source->GetData().m_name = "Seed";
  // Fixed serials: a drawn one depends on what ran before.
  ev_base::EvMemPacket p(4096, 2040);
  p.BeginWrite();
  world->WriteObjectHeader(source, p);
  uint8_t flags = 15;
  p.SerializeValue(flags);
  source->SerializeSync(p, flags);
  source->Serialize(p, 255);
  source->SerializeCreData(p);
  source->SerializeSkills(p);
  source->SerializeSmallPet(p);
  source->GetObjectAction()->SetMoveTo(300, 100, 7);
  source->GetObjectAction()->Serialize(&p);
  ASSERT_FALSE(p.IsError());
  std::string seed = Seed(p);
  // The harness must create its own object: the seed names another id.
  seed[1 + (p.GetBitPosition() + 7) / 8 + 2] ^= 0x40;
  CheckSeed("creature_forms/user.bin", seed);
}

TEST_F(FuzzSeeds, ActionSeedHoldsAWalkAFlightAKnockBackAndAPlacement) {
  MakeWorld();
  // The route of the harness's world, whatever other tests registered.
  traffictest::PutAirPath(1, {EvVector3(40, 40, 10), EvVector3(300, 40, 10), EvVector3(300, 300, 10)});
  CGameCreature* writer = NewCreature(100, 100);
  ev_base::EvMemPacket p(4096, 256);
  p.BeginWrite();
  writer->GetObjectAction()->SetMoveTo(500, 100, 7);
  writer->GetObjectAction()->Serialize(&p);
  // A pooled flight keeps the direction of its last use until it begins.
  writer->GetObjectAction()->SetAir(1, 0, 8)->m_direction = EvVector3(0, 0, 0);
  writer->GetObjectAction()->Serialize(&p);
  CActionBeatenDown* knock =
      static_cast<CActionBeatenDown*>(writer->GetObjectAction()->Set(ACT_BeatenDown, 9));
  ASSERT_NE(knock, nullptr);
  knock->m_destX = 140;
  knock->m_destY = 100;
  writer->GetObjectAction()->Serialize(&p);
  writer->GetObjectAction()->Set(ACT_SetPos, 10);
  writer->GetObjectAction()->Serialize(&p);
  ASSERT_FALSE(p.IsError());
  CheckSeed("action_forms/walk_air_knock_place.bin", Seed(p));
}

TEST_F(FuzzSeeds, RecordSeedsAreTheDataOfSavedPlayers) {
  LoadAll();
  MakeWorld();
  SetServerTime(1000);
  // A server's players: their item and skill systems write their parts.
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  struct Seed {
    const char* file;
    int party, level, hp;
  } seeds[] = {{"user_record/alive.bin", 0, 2, 30}, {"user_record/dead.bin", 1, 3, 0}};
  for (const Seed& s : seeds) {
    CGameUser* u = world->CreateUser();
    u->m_dbid = 1;
    u->GetData().m_name = "F";
    u->GetData().m_party = static_cast<uint8_t>(s.party);
    u->GetData().SetLevel(s.level);
    u->GetData().m_hp = s.hp;
    if (s.hp == 0) u->m_bDead = 1, u->m_bDiePk = true;
    u->m_msg = "seed";
    u->m_yearlyTasks = {1, 2};
    u->m_awards = {{3, 4}};
    u->m_dailyCounters = {{5, 6}};
    ev_base::EvDict record;
    ASSERT_TRUE(u->Save(record));
    const ev_base::EvDictValue* data = record.Find("data");
    ASSERT_NE(data, nullptr);
    const void* bytes = nullptr;
    int size = 0;
    ASSERT_TRUE(data->GetBuffer(&bytes, &size));
    CheckSeed(s.file, std::string(static_cast<const char*>(bytes), size));
    EXPECT_TRUE(world->CreateUser()->Load(record)) << s.file << All();
  }
}

}  // namespace
