// Replays the creature harnesses over seeds built from valid messages and
// over a fixed series of mutations of them (bytes flipped, cut, repeated).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "cre_fuzz.h"
#include "fuzz_common.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"

namespace {

class CreFuzzReplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\nName = fuzz\n", nullptr, nullptr)) << evBaseError;
  }
  static void TearDownTestSuite() { evBaseExit(); }

  // Seed: bit-count byte, bit bytes, byte part.
  static std::string Seed(const ev_base::EvMemPacket& p) {
    const int bitBytes = (p.GetBitPosition() + 7) / 8;
    std::string s(1, static_cast<char>(bitBytes));
    s.append(reinterpret_cast<const char*>(p.GetBitBuffer()), bitBytes);
    s.append(reinterpret_cast<const char*>(p.GetByteBuffer()), p.GetBytePosition());
    return s;
  }
  static std::vector<std::string> Mutations(const std::string& seed) {
    std::vector<std::string> out{seed, ""};
    uint32_t x = 0x9E3779B9u;
    for (int i = 0; i < 400; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      std::string m = seed;
      switch (x % 4) {
        case 0:
          if (!m.empty()) m[(x >> 8) % m.size()] ^= static_cast<char>(1 + (x >> 16) % 255);
          break;
        case 1: m.resize((x >> 8) % (m.size() + 1)); break;
        case 2: m += m.substr(0, (x >> 8) % (m.size() + 1)); break;
        default:
          if (!m.empty()) m[(x >> 8) % m.size()] = static_cast<char>(x >> 24);
          if (m.size() > 1) m[(x >> 4) % m.size()] = static_cast<char>(0xFF);
          break;
      }
      out.push_back(m);
    }
    return out;
  }
  static void Run(void (*harness)(const uint8_t*, size_t), const std::string& input) {
    harness(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
};

TEST_F(CreFuzzReplay, CreatureFormsSurviveMutatedMessages) {
  SFuzzWorld& w = FuzzWorld();
  CGameCreature* source = static_cast<CGameCreature*>(w.world->CreateObject(1005, 0, 0, 0));
  source->GetData().m_name = "Seed";
  source->SetModel(1);
  ev_base::EvMemPacket p(4096, 2040);
  p.BeginWrite();
  w.world->WriteObjectHeader(source, p);
  uint8_t flags = 15;
  p.SerializeValue(flags);
  source->SerializeSync(p, flags);
  source->Serialize(p, 255);
  source->SerializeCreData(p);
  source->SerializeSkills(p);
  source->SerializeSmallPet(p);
  source->GetObjectAction()->SetMoveTo(300, 100, 0);
  source->GetObjectAction()->Serialize(&p);
  std::string seed = Seed(p);
  // The replay must create its own object: the seed names another id.
  seed[1 + (p.GetBitPosition() + 7) / 8 + 2] ^= 0x40;
  w.world->DestroyObject(source, true);
  g_fuzzCreaturesMade = 0;
  for (const std::string& input : Mutations(seed)) Run(&FuzzCreatureForms, input);
  EXPECT_GT(g_fuzzCreaturesMade, 100) << "the mutations must reach the creature forms";
  EXPECT_EQ(w.world->GetObjectCount(), 0);
  for (int kind = 1; kind < ACT_Max; ++kind) EXPECT_EQ(ActionPool::Of(kind)->GetInUse(), 0) << kind;
}

TEST_F(CreFuzzReplay, ActionFormsSurviveMutatedMessages) {
  SFuzzWorld& w = FuzzWorld();
  CGameCreature* writer = static_cast<CGameCreature*>(w.world->CreateObject(1004, 0, 0, 0));
  ev_base::EvMemPacket p(4096, 256);
  p.BeginWrite();
  writer->GetObjectAction()->SetMoveTo(500, 100, 0);
  writer->GetObjectAction()->Serialize(&p);
  writer->GetObjectAction()->SetAir(1, 0, 0);
  writer->GetObjectAction()->Serialize(&p);
  CActionBeatenDown* knock = static_cast<CActionBeatenDown*>(writer->GetObjectAction()->Set(ACT_BeatenDown, 0));
  knock->m_destX = 140;
  knock->m_destY = 100;
  writer->GetObjectAction()->Serialize(&p);
  CActionRelease* melee = static_cast<CActionRelease*>(writer->GetObjectAction()->Set(ACT_SetPos, 0));
  (void)melee;
  writer->GetObjectAction()->Serialize(&p);
  w.world->DestroyObject(writer, true);
  g_fuzzActionsRead = 0;
  for (const std::string& input : Mutations(Seed(p))) Run(&FuzzActionForms, input);
  EXPECT_GT(g_fuzzActionsRead, 400) << "the mutations must reach the action forms";
  EXPECT_EQ(w.world->GetObjectCount(), 0);
  for (int kind = 1; kind < ACT_Max; ++kind) EXPECT_EQ(ActionPool::Of(kind)->GetInUse(), 0) << kind;
}

}  // namespace
