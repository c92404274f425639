// The world share's world as the server runs it: started over the sample
// client (its tables, scripts, scene and pack), a player put in it as the
// game entry does, and the requests each client message becomes, with the
// clock stepped. What the players are sent is recorded as the server would
// send it; the world's log lines are kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_file.h"
#include "pack/ev_pack_manager.h"
#include "sdk/base/base_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/loot_body.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_task/gs_task.h"
#include "support/loopback/loopback_data.h"
#include "support/loopback/loopback_messages.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_user.h"
#include "support/loopback/loopback_world.h"

namespace {

struct Sent {
  uint32_t to = 0;
  std::string kind;  // "event", "command" or "message"
  std::string name;  // the event, "system/command" or the message id
  std::vector<LoopbackArg> args;
  std::string body;
};

class RecordingOut : public LoopbackWorldOut {
 public:
  void WorldEvent(uint32_t to, const std::string& event, const std::vector<LoopbackArg>& args,
                  const char* system) override {
    (void)system;
    sent.push_back({to, "event", event, args, ""});
  }
  void WorldCommand(uint32_t to, const char* system, int command, const std::string& body) override {
    sent.push_back({to, "command", std::string(system) + "/" + std::to_string(command), {}, body});
  }
  void WorldMessage(uint32_t to, int message, const std::string& body) override {
    sent.push_back({to, "message", std::to_string(message), {}, body});
  }
  std::vector<Sent> sent;
};

const char kEngines[] =
    "+[base.engine]\nscript = \"local,EvScriptMgr\"\nscene = \"local,TslSceneMgr\"\n"
    "[base]\nName = loopback_world_test\n[script]\nlanguage = \"lua\"\nlog = false\n";
const char kSceneFile[] = "scene\\sample\\sample.scn";

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    m_start = here;
    ASSERT_EQ(chdir(EV_CLIENT_DIR), 0);
    CEvPackManager* packs = new CEvPackManager();
    packs->OpenPack("game.evp", false, false);
    ASSERT_TRUE(evBaseInit(kEngines, new CEvPackAndAnsiManager(packs, ev_base::EvFileAnsi::GetDefault()), nullptr))
        << evBaseError;
    EvGetBase()->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
        new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
    world.reset(new LoopbackGameWorld(&out));
    world->SetPlayerLife(life);
    ASSERT_TRUE(world->Start(kSceneFile, 1, 1)) << All();
    role.dbid = 1001;
    role.name = "tester";
    role.level = 10;
    role.skills = {{1, 1}, {18, 1}, {20, 1}, {21, 1}};
    role.energy = 100;
  }
  void TearDown() override {
    // WORLD_TEST_LOG=1 shows what the world logged.
    if (getenv("WORLD_TEST_LOG")) fputs(All().c_str(), stdout);
    world.reset();
    evBaseExit();
    ASSERT_EQ(chdir(m_start.c_str()), 0);
  }

  std::string All() const {
    std::string s;
    for (const std::string& l : lines) s += l;
    return s;
  }
  bool Logged(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& kind, const std::string& name, size_t from = 0) const {
    int n = 0;
    for (size_t i = from; i < out.sent.size(); ++i) n += out.sent[i].kind == kind && out.sent[i].name == name;
    return n;
  }
  const Sent* Last(const std::string& kind, const std::string& name) const {
    for (size_t i = out.sent.size(); i-- > 0;)
      if (out.sent[i].kind == kind && out.sent[i].name == name) return &out.sent[i];
    return nullptr;
  }
  uint32_t Enter(float x, float y) {
    CGameUser* user = world->AddPlayer(role, x, y);
    return user ? static_cast<uint32_t>(user->GetObjectId()) : 0;
  }
  void Run(int ms, int step = 50) {
    for (int t = 0; t < ms; t += step) world->Update(step);
  }
  // Runs until the condition holds, at most the simulated time given.
  bool RunUntil(const std::function<bool()>& done, int ms) {
    for (int t = 0; t < ms; t += 50) {
      if (done()) return true;
      world->Update(50);
    }
    return done();
  }
  static std::string Target(uint32_t id) {
    ev_base::EvMemPacket p(16, 8);
    p.BeginWrite();
    const uint8_t kind = 1;
    p.WriteBytes(&kind, 1);
    p.WriteBytes(&id, 4);
    std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
    int size = static_cast<int>(saved.size());
    p.SaveToBuffer(&saved[0], &size);
    saved.resize(static_cast<size_t>(size));
    return saved;
  }
  // Walks the player up to the creature (as the client walks into range).
  bool Approach(uint32_t player, uint32_t id, float within = 40.0f) {
    for (int tries = 0; tries < 40; ++tries) {
      CGameCreature* c = world->Find(id);
      CGameUser* u = world->FindPlayer(player);
      if (!c || !u) return false;
      if (u->GetDistance2D(c->m_position.x, c->m_position.y) <= within) return true;
      world->OnMove(player, c->m_position.x - 20.0f, c->m_position.y, 1);
      Run(500);
    }
    return false;
  }
  // Attacks until the creature is dead: the basic attack, the strike when
  // it is ready.
  bool Kill(uint32_t player, uint32_t id) {
    for (int tries = 0; tries < 200; ++tries) {
      CGameCreature* c = world->Find(id);
      if (!c) return false;
      if (c->IsDead()) return true;
      if (!Approach(player, id)) return false;
      world->OnSkillUse(player, tries % 4 == 0 ? 18 : 1, Target(id));
      Run(1600);
    }
    return false;
  }

  int32_t life = 100000;  // the player outlives any fight here unless a test says
  RecordingOut out;
  std::unique_ptr<LoopbackGameWorld> world;
  LoopbackRole role;
  std::vector<std::string> lines;
  std::string m_start;
};

TEST_F(WorldTest, TheSampleNpcsStandInTheSceneAsTheirRowsSay) {
  const std::vector<uint32_t> wolves = world->Monsters();
  ASSERT_EQ(wolves.size(), 3u);
  for (uint32_t id : wolves) {
    CGameCreature* c = world->Find(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetNpcResId(), LOOPBACK_WOLF_NPC_ID);
    EXPECT_EQ(c->GetData().m_name, "Grey Wolf");
    EXPECT_EQ(c->GetData().GetMaxHp(), GetNpcData(LOOPBACK_WOLF_NPC_ID)->HP);
    ASSERT_NE(c->m_pAi, nullptr);
    EXPECT_EQ(c->m_pAi->GetAIType(), "monster");
    EXPECT_TRUE(world->IsWalkable(c->m_position.x, c->m_position.y));
  }
  CGameCreature* elder = world->Find(LOOPBACK_SAMPLE_NPC_OBJECT_ID);
  ASSERT_NE(elder, nullptr);
  EXPECT_EQ(elder->GetNpcResId(), LOOPBACK_ELDER_NPC_ID);
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  ASSERT_NE(player, 0u);
  world->SendView(player);
  EXPECT_EQ(Count("command", "scene/102"), 4);
  // The grid records read back as the client reads them: the header names
  // the NPC class, its object and its row.
  const Sent* record = Last("command", "scene/102");
  ASSERT_NE(record, nullptr);
  uint16_t classId = 0;
  memcpy(&classId, record->body.data(), 2);
  EXPECT_EQ(classId, NPC_CLASS_ID);
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

TEST_F(WorldTest, AKillIsCountedTheCorpseHoldsItsDropBagsAndTheWolfFightsBack) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  ASSERT_NE(w, nullptr);
  const uint32_t player = Enter(w->m_position.x - 200.0f, w->m_position.y);
  CGameUser* user = world->FindPlayer(player);
  const int32_t exp = user->GetData().m_exp, level = user->GetData().m_level;
  ASSERT_TRUE(Kill(player, wolf)) << All();
  // Damage lists name the wolf; the wolf's own attacks name the player.
  EXPECT_GT(Count("command", "skill/114"), 0);
  EXPECT_TRUE(Logged("hits " + std::to_string(wolf))) << All();
  EXPECT_TRUE(Logged(std::to_string(wolf) + " hits " + std::to_string(player))) << All();
  EXPECT_LT(user->GetData().m_hp, user->GetData().GetMaxHp());
  const Sent* die = Last("event", "sev_cre_die");
  ASSERT_NE(die, nullptr);
  EXPECT_EQ(die->args[0].number, wolf);
  EXPECT_EQ(die->args[1].number, player);
  EXPECT_EQ(world->GetKills(player), 1);
  const Sent* progress = Last("event", "sev_task_upt_progress");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->to, player);
  EXPECT_EQ(progress->args[0].number, LOOPBACK_WOLF_TASK);
  EXPECT_EQ(progress->args[2].number, LOOPBACK_WOLF_NPC_ID);
  EXPECT_EQ(progress->args[4].number, 1);
  EXPECT_TRUE(Logged("task 1 of player " + std::to_string(player) + ": 1 kills of 3 counted")) << All();
  // The row's experience, across a level when the table says so.
  EXPECT_TRUE(user->GetData().m_exp != exp || user->GetData().m_level != level);
  // The corpse's loot: the player owns it, and every item comes from one of
  // the wolf's drop bags.
  CGameNpc* corpse = static_cast<CGameNpc*>(world->Find(wolf));
  ASSERT_NE(corpse, nullptr);
  ASSERT_NE(corpse->GetLoot(), nullptr);
  EXPECT_TRUE(corpse->GetLoot()->CanLoot(user));
  std::set<int32_t> dropped;
  const SNpc* row = GetNpcData(LOOPBACK_WOLF_NPC_ID);
  for (const SNpcDropSlot& slot : row->DropSlots)
    for (int32_t bag : slot.bags)
      if (const SItemDropBag* b = GetItemDropBag(bag)) dropped.insert(b->items.begin(), b->items.end());
  for (const std::unique_ptr<SDropItem>& entry : corpse->GetLoot()->m_items) {
    if (entry->m_kind == DROP_KIND_MONEY) EXPECT_EQ(entry->m_amount, row->Gold);
    else EXPECT_TRUE(entry->m_pItem && dropped.count(entry->m_pItem->m_ItemId)) << entry->m_kind;
  }
}
}  // namespace
