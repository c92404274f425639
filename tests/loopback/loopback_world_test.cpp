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
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_random.h"
#include "base/data/ev_file.h"
#include "pack/ev_pack_manager.h"
#include "sdk/base/base_test_support.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/loot_body.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_task/gs_task.h"
#include "support/loopback/loopback_data.h"
#include "support/loopback/loopback_messages.h"
#include "support/loopback/loopback_server.h"
#include "support/loopback/loopback_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"
#include "support/loopback/loopback_world.h"
#include "loopback_world_base.h"

namespace {

struct Sent {
  uint32_t to = 0;
  std::string kind;  // "event", "command" or "message"
  std::string name;  // the event, "system/command" or the message id
  std::vector<LoopbackArg> args;
  std::string body;
  std::string bits;
};

class RecordingOut : public LoopbackWorldOut {
 public:
  void WorldEvent(uint32_t to, const std::string& event, const std::vector<LoopbackArg>& args,
                  const char* system) override {
    (void)system;
    sent.push_back({to, "event", event, args, "", ""});
  }
  void WorldCommand(uint32_t to, const char* system, int command, const std::string& body,
                    const std::string& bits) override {
    sent.push_back({to, "command", std::string(system) + "/" + std::to_string(command), {}, body, bits});
  }
  void WorldMessage(uint32_t to, int message, const std::string& body, const std::string& bits) override {
    sent.push_back({to, "message", std::to_string(message), {}, body, bits});
  }
  std::vector<Sent> sent;
};

const char kSceneFile[] = "scene\\sample\\sample.scn";

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The monsters' scripts draw from the C library's generator, which a
    // network server started earlier in the process seeds with the time:
    // each test starts it where a fresh process does; so does the engine's
    // own generator, which the monsters' wandering and chasing draw from.
    srand(1);
    EvSRand(19790213u);
    ASSERT_TRUE(m_base.Start("loopback_world_test", &lines));
    EvGetBase()->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
        new evtest::LineCapture(&history, evtest::LineCapture::WITH_PRIORITY, "history")));
    world.reset(new LoopbackGameWorld(&out));
    world->SetPlayerLife(life);
    world->SetMonsterLife(monsterLife);
    ASSERT_TRUE(world->Start(kSceneFile, 1, 1)) << All();
    role.dbid = 1001;
    role.name = "tester";
    role.level = 10;
    role.skills = {{1, 1}, {18, 1}, {20, 1}, {21, 1}};
    role.energy = 100;
  }
  void TearDown() override {
    // WORLD_TEST_LOG=1 shows what the world logged.
    if (getenv("WORLD_TEST_LOG"))
      for (const std::string& l : history) fputs(l.c_str(), stdout);
    world.reset();
    ASSERT_TRUE(m_base.Stop());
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
    // As the server's game entry does, once the session knows the player.
    if (user) world->SendDataChange(static_cast<uint32_t>(user->GetObjectId()));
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
  // One walk to the point, run until the player stands there.
  bool WalkTo(uint32_t player, float x, float y) {
    if (!world->OnMove(player, x, y, 1)) return false;
    CGameUser* u = world->FindPlayer(player);
    const bool ok = RunUntil([&] { return u->GetDistance2D(x, y) < 30.0f; }, 30000);
    if (!ok)
      printf("walk to %.0f,%.0f ends at %.0f,%.0f (speed %d, action %d)\n", x, y, u->m_position.x, u->m_position.y,
             CreValue_Calc(u->GetData().m_moveSpeed), u->GetObjectAction() ? u->GetObjectAction()->GetActionType() : -1);
    return ok;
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
  int32_t monsterLife = 0;  // the wolves' rows unless a test says
  RecordingOut out;
  std::unique_ptr<LoopbackGameWorld> world;
  LoopbackRole role;
  std::vector<std::string> lines;
  std::vector<std::string> history;  // every line, never emptied
  lbtest::SampleWorldBase m_base;
};

TEST_F(WorldTest, TheSampleNpcsStandInTheSceneAsTheirRowsSay) {
  const std::vector<uint32_t> wolves = world->Monsters();
  ASSERT_EQ(wolves.size(), 3u);
  for (uint32_t id : wolves) {
    CGameCreature* c = world->Find(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetNpcResId(), LOOPBACK_WOLF_NPC_ID);
    EXPECT_EQ(c->GetData().m_name, "灰狼");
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

// The fight is told to the player who fights it, blow by blow, on the fight
// channel: each of his landed blows with its skill, its foe and its damage,
// the wolf's blows on him, the kill and the experience it gave. A player
// far off in the yard is told none of it.
TEST_F(WorldTest, TheFightIsToldToItsPlayerBlowByBlowOnTheFightChannel) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  ASSERT_NE(w, nullptr);
  const std::string wolfName = w->GetData().m_name;
  const uint32_t player = Enter(w->m_position.x - 200.0f, w->m_position.y);
  const uint32_t bystander = 0;
  ASSERT_TRUE(Kill(player, wolf)) << All();
  std::vector<std::string> told;
  for (const Sent& s : out.sent) {
    // (The wolves' own words go out on the NPC channel.)
    if (s.name != "s2c_chat" || s.args.size() != 5u || s.args[0].number != LOOPBACK_FIGHT_CHANNEL) continue;
    EXPECT_NE(s.to, bystander) << s.args[4].text;
    EXPECT_EQ(s.args[2].number, 0);
    EXPECT_EQ(s.args[3].text, "");
    if (s.to == player) told.push_back(s.args[4].text);
  }
  // Every blow of his the world logged that landed in full is one line.
  CGsSkill* skills = FindGameSystemAs<CGsSkill>("skill");
  ASSERT_NE(skills, nullptr);
  int blows = 0;
  const std::string hits = "loopback: world: " + std::to_string(player) + " hits " + std::to_string(wolf) + " with skill ";
  for (const std::string& l : history) {
    if (l.find(hits) == std::string::npos) continue;
    int skill = 0, amount = 0;
    ASSERT_EQ(sscanf(l.c_str() + l.find(hits) + hits.size(), "%d for %d", &skill, &amount), 2) << l;
    if (amount <= 0) continue;
    const std::string line = "你的" + skills->GetSkillClass(skill)->Name + "对" + wolfName + "造成" +
                             std::to_string(amount) + "点伤害";
    const bool found = std::any_of(told.begin(), told.end(), [&](const std::string& t) { return t.compare(0, line.size(), line) == 0; });
    EXPECT_TRUE(found) << l;
    ++blows;
  }
  EXPECT_GT(blows, 0) << All();
  const std::string taken = wolfName + "的";
  EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const std::string& t) {
    return t.compare(0, taken.size(), taken) == 0 && t.find("对你造成") != std::string::npos;
  }));
  // The kill, then what it gave (the other wolves fight on after it).
  const auto kill = std::find(told.begin(), told.end(), "你杀死了" + wolfName);
  ASSERT_NE(kill, told.end());
  ASSERT_NE(kill + 1, told.end());
  EXPECT_EQ(*(kill + 1), "你获得了" + std::to_string(GetNpcData(LOOPBACK_WOLF_NPC_ID)->Exp) + "点经验");
}

// The player's figures of each skill as the creature sync's 129 carries
// them: the four team tables, then the changed skills (id, six values).
struct SkillFigures {
  bool read = false;
  std::map<int32_t, std::pair<int32_t, int32_t>> uses;  // id: (uses, damage)
};
SkillFigures ReadSkillFigures(const std::string& body) {
  SkillFigures f;
  size_t at = 0;
  auto take = [&](void* v, size_t n) {
    if (at + n > body.size()) return false;
    memcpy(v, body.data() + at, n);
    at += n;
    return true;
  };
  for (int table = 0; table < 4; ++table) {
    uint8_t changed = 0;
    if (!take(&changed, 1)) return f;
    if (!changed) continue;
    int32_t entries = 0;
    if (!take(&entries, 4)) return f;
    for (int32_t i = 0; i < entries; ++i) {
      int64_t dbid = 0;
      uint16_t length = 0;
      int32_t two[2];
      if (!take(&dbid, 8) || !take(&length, 2) || at + length > body.size()) return f;
      at += length;
      if (!take(two, 8)) return f;
    }
  }
  uint8_t on = 0, has = 0;
  uint16_t count = 0;
  if (!take(&on, 1) || on != 1 || !take(&has, 1) || has != 1 || !take(&count, 2)) return f;
  for (int i = 0; i < count; ++i) {
    int32_t id = 0, values[6];
    if (!take(&id, 4) || !take(values, sizeof values)) return f;
    f.uses[id] = {values[0], values[1]};
  }
  f.read = at == body.size();
  return f;
}

// The player's hits are counted per skill as a server counts them: each use
// that ends, and the damage its lists dealt to others; after each counted
// use the player is sent his changed figures, so that his statistics window
// lists them. The last figures of each skill add up to what the damage lists
// of his uses dealt.
TEST_F(WorldTest, ThePlayersHitsAreCountedPerSkillAndTheFiguresGoToHim) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  ASSERT_NE(w, nullptr);
  const uint32_t player = Enter(w->m_position.x - 200.0f, w->m_position.y);
  ASSERT_TRUE(Kill(player, wolf)) << All();
  int64_t dealt = 0;
  std::map<int32_t, int32_t> ended;
  std::map<int32_t, std::pair<int32_t, int32_t>> last;
  int figures = 0;
  for (const Sent& s : out.sent) {
    if (s.kind == "command" && s.name == "skill/114" && s.body.size() >= 6) {
      uint32_t attacker = 0;
      memcpy(&attacker, s.body.data(), 4);
      const int8_t n = static_cast<int8_t>(s.body[5]);
      for (int i = 0; i < n && attacker == player; ++i) {
        uint32_t hit = 0;
        int32_t amount = 0;
        memcpy(&hit, s.body.data() + 6 + 12 * i, 4);
        memcpy(&amount, s.body.data() + 6 + 12 * i + 8, 4);
        if (hit != player && amount > 0) dealt += amount;
      }
    }
    if (s.kind == "event" && s.name == "sev_skill_use_end" && s.to == player && s.args.size() >= 2 &&
        s.args[1].number == 1)
      ++ended[static_cast<int32_t>(s.args[0].number)];
    if (s.kind == "command" && s.name == "sync/129") {
      EXPECT_EQ(s.to, player);
      const SkillFigures f = ReadSkillFigures(s.body);
      ASSERT_TRUE(f.read) << s.body.size();
      for (const auto& u : f.uses) last[u.first] = u.second;
      ++figures;
    }
  }
  ASSERT_GT(dealt, 0);
  ASSERT_GT(figures, 0) << All();
  int64_t counted = 0;
  for (const auto& u : last) {
    SCOPED_TRACE(u.first);
    EXPECT_EQ(u.second.first, ended[u.first]);
    counted += u.second.second;
  }
  EXPECT_EQ(counted, dealt);
  EXPECT_GT(last[1].first, 0);
  EXPECT_GT(last[1].second, 0);
}

TEST_F(WorldTest, BadRequestsAreRefusedWithALineAndChangeNothing) {
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  ASSERT_NE(player, 0u);
  CGameUser* user = world->FindPlayer(player);
  // A second player whose corpse this one may not loot.
  LoopbackRole other = role;
  other.dbid = 1002;
  other.name = "other";
  CGameUser* second = world->AddPlayer(other, world->GetSpawns()[1].x - 60.0f, world->GetSpawns()[1].y);
  ASSERT_NE(second, nullptr);
  const uint32_t secondId = static_cast<uint32_t>(second->GetObjectId());
  const uint32_t wolf = world->Monsters()[0];
  ASSERT_TRUE(Kill(secondId, wolf)) << All();
  const uint32_t alive = world->Monsters()[1];
  // The yard's wall (tile line 100 of the first block) and a point far off.
  ASSERT_FALSE(world->IsWalkable(2400.0f, 2000.0f));
  struct Case {
    const char* name;
    std::function<void()> request;
    const char* line;
  };
  const Case cases[] = {
      {"a move into the wall", [&] { world->OnMove(player, 2400.0f, 2000.0f, 1); }, "refused: blocked"},
      {"a move far away", [&] { world->OnMove(player, 9000.0f, 9000.0f, 1); }, "refused: too far"},
      {"a move to no point", [&] { world->OnMove(player, NAN, 10.0f, 1); }, "refused: not a point"},
      {"an attack on the dead wolf", [&] { world->OnSkillUse(player, 1, Target(wolf)); }, "refused: the target is dead"},
      {"an attack out of range", [&] { world->OnSkillUse(player, 1, Target(alive)); }, "refused: the use checks fail"},
      {"an attack with an unlearned skill", [&] { world->OnSkillUse(player, 99, Target(alive)); }, "refused: not learned"},
      {"an attack on nobody", [&] { world->OnSkillUse(player, 1, Target(123)); }, "refused: no such target"},
      {"an attack with a cut target", [&] { world->OnSkillUse(player, 1, std::string("\x01", 1)); }, "refused: bad target"},
      {"a look into another's corpse", [&] { world->OnViewLoot(player, wolf); }, "refused: another player's corpse"},
      {"a take from another's corpse", [&] { world->OnLootOne(player, wolf, 1); }, "refused: another player's corpse"},
      {"a look into a living wolf", [&] { world->OnViewLoot(player, alive); }, "refused: no corpse there"},
      {"a finish of the unfinished task",
       [&] { world->OnTaskFinish(player, LOOPBACK_WOLF_TASK, LOOPBACK_SAMPLE_NPC_OBJECT_ID); },
       "refused: the task is not finished"},
      {"a finish of a task not held", [&] { world->OnTaskFinish(player, 2, LOOPBACK_SAMPLE_NPC_OBJECT_ID); },
       "refused: the task is not held"},
      {"a revival of the living", [&] { world->OnRevive(player); }, "refused: the player is alive"},
  };
  const CGameCreature* target = world->Find(alive);
  for (const Case& c : cases) {
    lines.clear();
    const size_t before = out.sent.size();
    const EvVector3 at = user->m_position;
    const int32_t hp = target->GetData().m_hp, exp = user->GetData().m_exp;
    c.request();
    EXPECT_TRUE(Logged(c.line)) << c.name << "\n" << All();
    EXPECT_EQ(Count("command", "skill/114", before), 0) << c.name;
    EXPECT_EQ(Count("command", "task/83", before), 0) << c.name;
    EXPECT_EQ(Count("event", "EV_S2C_ViewDropItem", before), 0) << c.name;
    EXPECT_EQ(target->GetData().m_hp, hp) << c.name;
    EXPECT_EQ(user->GetData().m_exp, exp) << c.name;
    EXPECT_EQ(user->m_position.x, at.x) << c.name;
    EXPECT_EQ(world->GetKills(player), 0) << c.name;
  }
  // A refused move puts the client back where the server has the player.
  lines.clear();
  const size_t before = out.sent.size();
  world->OnMove(player, 2400.0f, 2000.0f, 1);
  EXPECT_EQ(Count("command", "sync/124", before), 1);
  // The corpse's own killer may look into it.
  world->OnViewLoot(secondId, wolf);
  EXPECT_EQ(Count("event", "EV_S2C_ViewDropItem", before), 1) << All();
}

TEST_F(WorldTest, ACorpseGoesAfterItsBodyTimeAndTheWolfComesBack) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  const float homeX = world->GetSpawns()[1].x, homeY = world->GetSpawns()[1].y;
  const uint32_t player = Enter(w->m_position.x - 100.0f, w->m_position.y);
  ASSERT_TRUE(Kill(player, wolf)) << All();
  const int32_t body = GetNpcData(LOOPBACK_WOLF_NPC_ID)->BodyDuration;
  ASSERT_GT(body, 0);
  // Not before its body time.
  Run((body - 2) * 1000, 250);
  EXPECT_EQ(world->Monsters()[0], wolf);
  EXPECT_NE(world->Find(wolf), nullptr);
  const size_t before = out.sent.size();
  ASSERT_TRUE(RunUntil([&] { return world->Monsters()[0] != 0 && world->Monsters()[0] != wolf; },
                       (4 + static_cast<int>(kLoopbackRespawnSeconds) + 2) * 1000))
      << All();
  EXPECT_EQ(world->Find(wolf), nullptr);
  EXPECT_GE(Count("command", "scene/104", before), 1);
  EXPECT_GE(Count("command", "scene/102", before), 1);
  CGameCreature* back = world->Find(world->Monsters()[0]);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->IsDead());
  EXPECT_EQ(back->GetData().m_hp, back->GetData().GetMaxHp());
  EXPECT_FLOAT_EQ(back->m_position.x, homeX);
  EXPECT_FLOAT_EQ(back->m_position.y, homeY);
  EXPECT_TRUE(Logged("comes back as " + std::to_string(world->Monsters()[0]))) << All();
}

TEST_F(WorldTest, ThreeKillsFinishTheTaskAtElderChenWithItsReward) {
  const uint32_t player = Enter(world->GetSpawns()[1].x - 100.0f, world->GetSpawns()[1].y);
  CGameUser* user = world->FindPlayer(player);
  for (int i = 0; i < 3; ++i) {
    const uint32_t wolf = world->Monsters()[static_cast<size_t>(i)];
    ASSERT_TRUE(Kill(player, wolf)) << i << "\n" << All();
  }
  EXPECT_EQ(world->GetKills(player), 3);
  EXPECT_TRUE(Logged("3 kills, ready to hand in")) << All();
  // Elder Chen is far from the wolves: too far to hand in there.
  lines.clear();
  world->OnTaskFinish(player, LOOPBACK_WOLF_TASK, LOOPBACK_SAMPLE_NPC_OBJECT_ID);
  EXPECT_TRUE(Logged("refused: too far from the NPC")) << All();
  // The walk back through the yard's gate to him.
  ASSERT_TRUE(WalkTo(player, 2600.0f, 3400.0f)) << All();
  ASSERT_TRUE(WalkTo(player, 2600.0f, 3100.0f)) << All();
  ASSERT_TRUE(Approach(player, LOOPBACK_SAMPLE_NPC_OBJECT_ID, 100.0f)) << All();
  ASSERT_TRUE(world->CanHandIn(player, LOOPBACK_WOLF_TASK, LOOPBACK_SAMPLE_NPC_OBJECT_ID));
  const int32_t level = user->GetData().m_level, exp = user->GetData().m_exp;
  const int64_t money = static_cast<int64_t>(user->GetMoney(MONEY_KIND_TOTAL));
  lines.clear();
  const size_t before = out.sent.size();
  world->OnTaskFinish(player, LOOPBACK_WOLF_TASK, LOOPBACK_SAMPLE_NPC_OBJECT_ID);
  EXPECT_TRUE(Logged("task 1 finished by player")) << All();
  EXPECT_TRUE(Logged("reward given to player")) << All();
  EXPECT_EQ(Count("command", "task/83", before), 1);
  EXPECT_EQ(Count("command", "task/81", before), 1);
  EXPECT_GE(Count("message", std::to_string(S2C_DATA_CHANGE), before), 1);
  // AddMoney(500) and AddExp(300) of the task's row.
  EXPECT_EQ(static_cast<int64_t>(user->GetMoney(MONEY_KIND_TOTAL)), money + 500);
  EXPECT_TRUE(user->GetData().m_level > level || user->GetData().m_exp == exp + 300);
  CUserTask* tasks = GetUserTask(user);
  ASSERT_NE(tasks, nullptr);
  EXPECT_EQ(tasks->FindTask(LOOPBACK_WOLF_TASK), nullptr);
  EXPECT_TRUE(tasks->IsTaskFinishedBit(LOOPBACK_WOLF_TASK));
  // Once only.
  lines.clear();
  world->OnTaskFinish(player, LOOPBACK_WOLF_TASK, LOOPBACK_SAMPLE_NPC_OBJECT_ID);
  EXPECT_TRUE(Logged("refused: the task is not held")) << All();
  // The whole play logs no error, the wolves' chases included.
  for (const std::string& l : history) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

class ShortFightWorldTest : public WorldTest {
 protected:
  ShortFightWorldTest() { monsterLife = 30; }
};

TEST_F(ShortFightWorldTest, TheTestServersWolfLifeStandsForTheRowsAndAKillCountsAsEver) {
  for (uint32_t id : world->Monsters()) {
    CGameCreature* c = world->Find(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetData().GetMaxHp(), 30);
    EXPECT_EQ(c->GetData().m_hp, 30);
  }
  // Elder Chen keeps his row's life.
  CGameCreature* elder = world->Find(LOOPBACK_SAMPLE_NPC_OBJECT_ID);
  ASSERT_NE(elder, nullptr);
  EXPECT_EQ(elder->GetData().GetMaxHp(), GetNpcData(LOOPBACK_ELDER_NPC_ID)->HP);
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  const uint32_t player = Enter(w->m_position.x - 200.0f, w->m_position.y);
  ASSERT_TRUE(Kill(player, wolf)) << All();
  EXPECT_EQ(world->GetKills(player), 1);
}

// A player's battle state as the world tells it: the first blow draws him
// in and everyone hears it, the end of each use of his own carries it, and
// once his foes fell he leaves battle and is told so. The wolves' own uses
// end unheard: neither he nor a player far off in the yard is told of them.
TEST_F(ShortFightWorldTest, ThePlayerHearsHeFightsFromTheFirstBlowAndHearsTheFightEndWhenTheWolvesFall) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  ASSERT_NE(w, nullptr);
  const uint32_t player = Enter(w->m_position.x - 200.0f, w->m_position.y);
  role.dbid = 1002;
  role.name = "onlooker";
  const uint32_t onlooker = Enter(kLoopbackSceneX, kLoopbackSceneY);
  ASSERT_NE(onlooker, 0u);
  CGameUser* user = world->FindPlayer(player);
  ASSERT_TRUE(Approach(player, wolf)) << All();
  ASSERT_FALSE(user->m_bInBattle);
  EXPECT_EQ(Count("event", "sev_cre_enter_battle"), 0);
  // Each event of the player's battle state, and each use end, in order.
  auto told = [&](const char* name) {
    std::vector<size_t> at;
    for (size_t i = 0; i < out.sent.size(); ++i)
      if (out.sent[i].kind == "event" && out.sent[i].name == name) at.push_back(i);
    return at;
  };
  world->OnSkillUse(player, 1, Target(wolf));
  ASSERT_TRUE(RunUntil([&] { return !told("sev_skill_use_end").empty(); }, 5000)) << All();
  EXPECT_TRUE(user->m_bInBattle);
  const std::vector<size_t> entered = told("sev_cre_enter_battle");
  ASSERT_EQ(entered.size(), 1u) << All();
  const Sent& enter = out.sent[entered[0]];
  EXPECT_EQ(enter.to, 0u);
  EXPECT_EQ(enter.args[0].number, player);
  const size_t firstEnd = told("sev_skill_use_end")[0];
  EXPECT_LT(entered[0], firstEnd);
  EXPECT_EQ(out.sent[firstEnd].to, player);
  EXPECT_EQ(out.sent[firstEnd].args[2].number, 1) << "the first use's end says he fights";
  // A use refused in the fight says so too.
  world->OnSkillUse(player, 9999, Target(wolf));
  const Sent* refused = Last("event", "sev_skill_use_end");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->args[0].number, 9999);
  EXPECT_EQ(refused->args[2].number, 1);
  // Every wolf that fights him falls.
  for (uint32_t id : world->Monsters()) {
    CGameCreature* c = world->Find(id);
    const bool foe = c && (c->FindEnemy(static_cast<int32_t>(player)) || user->FindEnemy(static_cast<int32_t>(id)));
    if (foe && !c->IsDead()) {
      ASSERT_TRUE(Kill(player, id)) << All();
    }
  }
  ASSERT_TRUE(RunUntil([&] { return !user->m_bInBattle; }, 10000)) << All();
  const std::vector<size_t> left = told("sev_cre_leave_battle");
  ASSERT_EQ(left.size(), 1u) << All();
  EXPECT_EQ(out.sent[left[0]].to, 0u);
  EXPECT_EQ(out.sent[left[0]].args[0].number, player);
  EXPECT_EQ(told("sev_cre_enter_battle").size(), 1u) << "told once for the whole fight";
  EXPECT_TRUE(Logged("player " + std::to_string(player) + " leaves battle")) << All();
  // The ends of his uses in the fight said he fought; one after it says he
  // does not.
  world->OnSkillUse(player, 1, Target(wolf));
  const Sent* after = Last("event", "sev_skill_use_end");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->args[2].number, 0);
  for (size_t i : told("sev_skill_use_end")) {
    EXPECT_EQ(out.sent[i].to, player) << "a use end to " << out.sent[i].to;
    if (i > entered[0] && i < left[0]) {
      EXPECT_EQ(out.sent[i].args[2].number, 1) << i;
    }
  }
  EXPECT_FALSE(world->FindPlayer(onlooker)->m_bInBattle);
  for (const std::string& l : history) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// A player who walks off a fight, the wolves alive: they chase him until
// they give him up and go home, and then his fight is over and stays over,
// though a last missile of theirs may land as they turn.
TEST_F(WorldTest, APlayerWhoWalksOffTheWolvesLeavesBattleOnceTheyGiveHimUp) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  ASSERT_NE(w, nullptr);
  const uint32_t player = Enter(w->m_position.x - 150.0f, w->m_position.y);
  CGameUser* user = world->FindPlayer(player);
  ASSERT_TRUE(RunUntil([&] { return user->m_bInBattle != 0; }, 30000)) << All();
  // Back towards the yard's gate, in walks the short search reaches.
  for (const float y : {3200.0f, 2900.0f, 2700.0f}) ASSERT_TRUE(WalkTo(player, 2520.0f, y)) << y << "\n" << All();
  ASSERT_TRUE(RunUntil([&] { return !user->m_bInBattle; }, 30000)) << All();
  const int left = Count("event", "sev_cre_leave_battle");
  EXPECT_GE(left, 1);
  Run(10000);
  EXPECT_FALSE(user->m_bInBattle);
  EXPECT_EQ(Count("event", "sev_cre_leave_battle"), left);
  for (uint32_t id : world->Monsters()) {
    CGameCreature* c = world->Find(id);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->IsDead());
  }
  const Sent* last = Last("event", "sev_cre_leave_battle");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->args[0].number, player);
  // A missile the wolf sent as it turned lands now: both list each other
  // again and the blow draws him in, but the wolf at home fights no more,
  // so the fight ends again.
  ASSERT_NE(w->m_pAi, nullptr);
  ASSERT_FALSE(w->m_pAi->IsInState(w->m_pAi->m_stCombat));
  user->OnBeAttacked(w);
  user->OnEnterBattle();
  ASSERT_TRUE(w->FindEnemy(static_cast<int32_t>(player)));
  ASSERT_TRUE(RunUntil([&] { return !user->m_bInBattle; }, 10000)) << All();
  EXPECT_EQ(Count("event", "sev_cre_leave_battle"), left + 1);
}

class WeakPlayerWorldTest : public WorldTest {
 protected:
  WeakPlayerWorldTest() { life = 120; }
};

TEST_F(WeakPlayerWorldTest, TheWolvesKillThePlayerWhoRevivesInTheYard) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  const uint32_t player = Enter(w->m_position.x - 60.0f, w->m_position.y);
  CGameUser* user = world->FindPlayer(player);
  ASSERT_TRUE(Approach(player, wolf));
  world->OnSkillUse(player, 1, Target(wolf));
  ASSERT_TRUE(RunUntil([&] { return user->IsDead(); }, 60000)) << All();
  const Sent* die = Last("event", "sev_cre_die");
  ASSERT_NE(die, nullptr);
  EXPECT_EQ(die->args[0].number, player);
  // Stamped with the server's seconds, the clock the client was given at
  // login: its death dialog counts the five minutes down from them.
  const int64_t now = static_cast<int64_t>(time(nullptr));
  EXPECT_LE(std::llabs(die->args[3].number - now), 5) << die->args[3].number;
  EXPECT_GE(die->args[4].number, die->args[3].number);
  EXPECT_LE(die->args[4].number - die->args[3].number, 300);
  EXPECT_TRUE(Logged("player " + std::to_string(player) + " dies")) << All();
  // The dead neither walk nor fight.
  lines.clear();
  world->OnMove(player, user->m_position.x + 40.0f, user->m_position.y, 2);
  EXPECT_TRUE(Logged("refused: the player is dead")) << All();
  world->OnRevive(player);
  EXPECT_FALSE(user->IsDead());
  EXPECT_GT(user->GetData().m_hp, 0);
  EXPECT_FLOAT_EQ(user->m_position.x, kLoopbackReviveX);
  EXPECT_FLOAT_EQ(user->m_position.y, kLoopbackReviveY);
  const Sent* revive = Last("event", "revive");
  ASSERT_NE(revive, nullptr);
  EXPECT_EQ(revive->args[0].number, player);
  EXPECT_TRUE(Logged("revives at")) << All();
}


TEST_F(WorldTest, TheKillerLootsHisCorpseAndTheMoneyAndItemReachHim) {
  // Drop seed 20 is the first whose first wolf leaves an item as well as
  // money (each world start numbers its game systems anew from a process
  // counter, so the test starts one more world, not one per seed).
  const uint32_t kItemSeed = 20;
  world.reset(new LoopbackGameWorld(&out));
  world->SetPlayerLife(life);
  ASSERT_TRUE(world->Start(kSceneFile, 1, kItemSeed)) << All();
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  const uint32_t player = Enter(w->m_position.x - 60.0f, w->m_position.y);
  ASSERT_TRUE(Kill(player, wolf)) << All();
  CGameNpc* corpse = static_cast<CGameNpc*>(world->Find(wolf));
  ASSERT_NE(corpse, nullptr);
  ASSERT_NE(corpse->GetLoot(), nullptr);
  int items = 0, money = 0;
  for (const std::unique_ptr<SDropItem>& e : corpse->GetLoot()->m_items) {
    items += e->m_kind == DROP_KIND_ITEM;
    money += e->m_kind == DROP_KIND_MONEY;
  }
  ASSERT_EQ(items, 1) << All();
  ASSERT_EQ(money, 1) << All();
  CGameUser* user = world->FindPlayer(player);
  ASSERT_TRUE(Approach(player, wolf, 100.0f));
  const size_t before = out.sent.size();
  world->OnViewLoot(player, wolf);
  const Sent* view = Last("event", "EV_S2C_ViewDropItem");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->to, player);
  EXPECT_EQ(view->args[0].number, wolf);
  const int64_t before_money = static_cast<int64_t>(user->GetMoney(MONEY_KIND_TOTAL));
  std::vector<int32_t> entries;
  for (const std::unique_ptr<SDropItem>& e : corpse->GetLoot()->m_items) entries.push_back(e->m_id);
  for (int32_t entry : entries) world->OnLootOne(player, wolf, entry);
  EXPECT_EQ(Count("event", "EV_S2C_LootBody_One", before), static_cast<int>(entries.size()));
  EXPECT_EQ(Count("event", "sev_bag_item_added", before), 1) << All();
  EXPECT_EQ(static_cast<int64_t>(user->GetMoney(MONEY_KIND_TOTAL)),
            before_money + GetNpcData(LOOPBACK_WOLF_NPC_ID)->Gold);
  EXPECT_TRUE(Logged("loots item ")) << All();
  EXPECT_TRUE(corpse->GetLoot()->m_items.empty());
  // He is told what he took as he is told of money: the item's line on the
  // system channel, with the item itself, so that its name is a link.
  CItemInstance* inBag = nullptr;
  for (const Sent& s : out.sent)
    if (s.name == "sev_bag_item_added") inBag = user->GetBag()->GetItem(int(s.args[1].number), int(s.args[2].number),
                                                                          int(s.args[3].number));
  ASSERT_NE(inBag, nullptr);
  ASSERT_EQ(Count("event", "s2c_system_chat_with_item", before), 1) << All();
  const Sent* line = Last("event", "s2c_system_chat_with_item");
  EXPECT_EQ(line->to, player);
  ASSERT_EQ(line->args.size(), 4u);
  EXPECT_EQ(line->args[0].number, 7);
  EXPECT_EQ(line->args[1].text, std::string(LanFind("msg_gambling_reward")) + "[" + inBag->GetName() + "]");
  EXPECT_EQ(line->args[2].number, 1);
  ev_base::EvMemPacket carried;
  ASSERT_TRUE(carried.LoadFromBuffer(line->args[3].text.data(), static_cast<int>(line->args[3].text.size())));
  carried.BeginRead();
  CItemInstance* read = FindGameSystemAs<CGsItem>("item")->CreateItemFromPacket(&carried, false);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->m_ItemId, inBag->m_ItemId);
  CGsItem::DeleteItem(read);
  // Taken is taken.
  lines.clear();
  world->OnLootOne(player, wolf, entries.front());
  EXPECT_TRUE(Logged("refused: the corpse is empty")) << All();
}

// An item the world gives (a roll's prize) lands in the bag, is shown there
// and is told with its line as a loot is; a player who is not here gets
// nothing.
TEST_F(WorldTest, AGivenItemLandsInTheBagAndIsToldWithItsLine) {
  const uint32_t player = Enter(2600.0f, 2650.0f);
  ASSERT_NE(player, 0u);
  CGameUser* user = world->FindPlayer(player);
  const int before = user->GetBag()->GetItemCount(LOOPBACK_LOOT_SWORD_ITEM);
  const size_t sent = out.sent.size();
  ASSERT_TRUE(world->GiveItem(player, LOOPBACK_LOOT_SWORD_ITEM)) << All();
  EXPECT_EQ(user->GetBag()->GetItemCount(LOOPBACK_LOOT_SWORD_ITEM), before + 1);
  ASSERT_EQ(Count("event", "sev_bag_item_added", sent), 1);
  const Sent* added = Last("event", "sev_bag_item_added");
  CItemInstance* placed =
      user->GetBag()->GetItem(int(added->args[1].number), int(added->args[2].number), int(added->args[3].number));
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->m_ItemId, LOOPBACK_LOOT_SWORD_ITEM);
  ASSERT_EQ(Count("event", "s2c_system_chat_with_item", sent), 1);
  const Sent* line = Last("event", "s2c_system_chat_with_item");
  EXPECT_EQ(line->to, player);
  EXPECT_EQ(line->args[1].text, std::string(LanFind("msg_gambling_reward")) + "[" + placed->GetName() + "]");
  EXPECT_FALSE(world->GiveItem(player + 1000, LOOPBACK_LOOT_SWORD_ITEM));
  EXPECT_EQ(Count("event", "s2c_system_chat_with_item", sent), 1);
}

// The corpse the loot share lays beside a player is dead as a wolf killed in
// a fight is: no life left, so that the bar over it and the target frame
// show it empty; the player is shown it with its bag.
TEST_F(WorldTest, TheCorpseBesideThePlayerHasNoLifeLeftAsAKilledWolf) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  ASSERT_NE(w, nullptr);
  const uint32_t player = Enter(w->m_position.x - 200.0f, w->m_position.y);
  ASSERT_TRUE(Kill(player, wolf)) << All();
  EXPECT_EQ(w->GetData().m_hp, 0);
  const size_t before = out.sent.size();
  const uint32_t corpseId =
      world->AddCorpse(player, LOOPBACK_LOOT_MONSTER_OBJECT_ID, LOOPBACK_WOLF_NPC_ID, LOOPBACK_LOOT_MONEY, 0);
  ASSERT_EQ(corpseId, uint32_t(LOOPBACK_LOOT_MONSTER_OBJECT_ID)) << All();
  CGameCreature* corpse = world->Find(corpseId);
  ASSERT_NE(corpse, nullptr);
  EXPECT_TRUE(corpse->IsDead());
  EXPECT_EQ(corpse->GetData().m_hp, 0);
  EXPECT_GT(corpse->GetData().GetMaxHp(), 0);
  EXPECT_EQ(Count("command", "scene/102", before), 1) << "the player is shown it";
}

TEST_F(WorldTest, AWolfNoticesAPlayerWhoComesNearAndAttacksHim) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  // Far off first: the wolf stays where it is.
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  CGameUser* user = world->FindPlayer(player);
  Run(15000);
  EXPECT_EQ(user->GetData().m_hp, user->GetData().GetMaxHp());
  EXPECT_TRUE(w->m_hateList.empty());
  // Then within its view, without a blow of his own.
  world->RemovePlayer(player);
  const uint32_t near = Enter(w->m_position.x - 150.0f, w->m_position.y);
  user = world->FindPlayer(near);
  ASSERT_TRUE(RunUntil([&] { return user->GetData().m_hp < user->GetData().GetMaxHp(); }, 30000)) << All();
  EXPECT_TRUE(Logged(std::to_string(wolf) + " hits " + std::to_string(near))) << All();
  // The walk it took to reach him was shown to the players.
  bool walked = false;
  for (const Sent& m : out.sent) walked = walked || (m.name == "action_move_to" && m.args[0].number == wolf);
  EXPECT_TRUE(walked);
  for (const std::string& l : history) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// The creature a monster fights is told to the players as a server keeps
// it (the rarely shown attributes' part of title, target, pose, direction):
// a player who selects the wolf biting him sees it has him for its target.
TEST_F(WorldTest, AWolfThatTurnsOnAPlayerIsToldToHaveHimForItsTarget) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  ASSERT_NE(w, nullptr);
  const uint32_t player = Enter(w->m_position.x - 150.0f, w->m_position.y);
  CGameUser* user = world->FindPlayer(player);
  ASSERT_TRUE(RunUntil([&] { return user->GetData().m_hp < user->GetData().GetMaxHp(); }, 30000)) << All();
  // Every target change told, in order, for that creature: (to, target).
  struct Told {
    uint32_t to;
    int32_t target;
    uint8_t direction;
  };
  auto toldTargets = [&](uint32_t id) {
    std::vector<Told> told;
    for (const Sent& m : out.sent) {
      if (m.name != "sync/112") continue;
      // Id, flags; title, target, pose, soul flash, direction, kind.
      EXPECT_EQ(m.body.size(), 17u);
      if (m.body.size() < 17) continue;
      uint32_t creature = 0;
      uint16_t flags = 0;
      int32_t target = 0;
      memcpy(&creature, m.body.data(), 4);
      memcpy(&flags, m.body.data() + 4, 2);
      if (creature != id) continue;
      EXPECT_EQ(flags, 0x1000);
      memcpy(&target, m.body.data() + 8, 4);
      const uint8_t direction = static_cast<uint8_t>(m.body[15]), kind = static_cast<uint8_t>(m.body[16]);
      EXPECT_EQ(kind, 0) << "no player's extra fields";
      told.push_back({m.to, target, direction});
    }
    return told;
  };
  std::vector<Told> told = toldTargets(wolf);
  ASSERT_FALSE(told.empty()) << "the wolf's target is never told";
  EXPECT_EQ(told.back().to, 0u) << "every player sees it";
  EXPECT_EQ(told.back().target, static_cast<int32_t>(player));
  EXPECT_EQ(w->m_shownTargetId, static_cast<int32_t>(player));
  // Its facing goes with it: one of the sixteen directions.
  EXPECT_LT(told.back().direction, 16);
  // Told once a change, not every step.
  const size_t count = told.size();
  Run(3000);
  told = toldTargets(wolf);
  if (w->m_shownTargetId == static_cast<int32_t>(player)) {
    EXPECT_EQ(told.size(), count);
  }
  // He walks off far: the wolf gives him up, and that is told too.
  world->RemovePlayer(player);
  ASSERT_TRUE(RunUntil([&] { return w->m_shownTargetId == 0; }, 30000)) << All();
  Run(100);
  told = toldTargets(wolf);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().target, 0);
}


// The player's combat pet is a creature of the world, led by the pet's AI:
// it stands beside him, follows him when he walks off, and when a wolf
// attacks him it takes the wolf up and bites it; its walks are shown to
// the players as every creature's are, and it leaves with him.
TEST_F(WorldTest, ThePlayersPetFollowsHimAndTakesUpTheWolfThatAttacksHim) {
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  CGameUser* user = world->FindPlayer(player);
  ASSERT_NE(user, nullptr);
  const size_t before = out.sent.size();
  const uint32_t petId = world->AddPet(player, LOOPBACK_PET_OBJECT_ID, LOOPBACK_PET_NPC_ID, "cub", 0);
  ASSERT_EQ(petId, uint32_t(LOOPBACK_PET_OBJECT_ID)) << All();
  CGameCreature* pet = world->Find(petId);
  ASSERT_NE(pet, nullptr);
  EXPECT_TRUE(pet->IsUserPet());
  EXPECT_EQ(pet->GetOwner(), user);
  EXPECT_EQ(user->GetPet(), pet);
  EXPECT_EQ(pet->GetData().m_name, "cub");
  EXPECT_LT(pet->GetDistance2D(user->m_position.x, user->m_position.y), 60.0f);
  EXPECT_EQ(Count("command", "scene/102", before), 1) << "the player sees it";

  // He walks 300 units north; the pet walks after him.
  const size_t walked = out.sent.size();
  ASSERT_TRUE(WalkTo(player, 2520.0f, kLoopbackSceneY + 250.0f)) << All();
  ASSERT_TRUE(RunUntil([&] { return pet->GetDistance2D(user->m_position.x, user->m_position.y) <= 45.0f; }, 10000))
      << pet->m_position.x << "," << pet->m_position.y << "\n" << All();
  bool shown = false;
  for (size_t i = walked; i < out.sent.size(); ++i)
    shown = shown || (out.sent[i].name == "action_move_to" && out.sent[i].args[0].number == petId);
  EXPECT_TRUE(shown) << "its walk is shown";

  // A wolf comes at him: the pet takes it up.
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  ASSERT_NE(w, nullptr);
  // Out of the yard's gate, in walks the short search reaches.
  for (const float y : {2900.0f, 3200.0f}) ASSERT_TRUE(WalkTo(player, 2520.0f, y)) << y << "\n" << All();
  ASSERT_TRUE(WalkTo(player, w->m_position.x - 150.0f, w->m_position.y)) << All();
  ASSERT_TRUE(RunUntil([&] { return Logged(std::to_string(wolf) + " hits " + std::to_string(player)); }, 30000))
      << All();
  // The pack comes with it: the pet takes up whichever of them attacks.
  EXPECT_TRUE(RunUntil(
      [&] {
        for (const uint32_t m : world->Monsters())
          if (Logged(std::to_string(petId) + " hits " + std::to_string(m))) return true;
        return false;
      },
      30000))
      << All();

  // He leaves, and his pet with him.
  world->RemovePlayer(player);
  EXPECT_EQ(world->Find(petId), nullptr);
}

// The pet fights on at its row's pace: once it has bitten a wolf it bites
// again and again while the pack is on its master, each basic blow at least
// the row's attack interval (whole seconds of the world's clock) after the
// one before, and not much later either.
TEST_F(WorldTest, ThePetBitesAgainAndAgainAtItsRowsPace) {
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  const uint32_t petId = world->AddPet(player, LOOPBACK_PET_OBJECT_ID, LOOPBACK_PET_NPC_ID, "cub", 0);
  CGameCreature* pet = world->Find(petId);
  ASSERT_NE(pet, nullptr);
  const SNpc* row = GetNpcData(LOOPBACK_PET_NPC_ID);
  ASSERT_NE(row, nullptr);
  ASSERT_GT(row->AttSpeed, 0);
  const int32_t basic = pet->GetNormalAttackSkill();
  for (const float y : {2900.0f, 3200.0f}) ASSERT_TRUE(WalkTo(player, 2520.0f, y)) << All();
  CGameCreature* first = world->Find(world->Monsters()[0]);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(WalkTo(player, first->m_position.x - 150.0f, first->m_position.y)) << All();
  // The world's seconds at each basic blow of the pet's, as the world logs it.
  const std::string bites = "loopback: world: " + std::to_string(petId) + " hits ";
  const std::string with = " with skill " + std::to_string(basic) + " for ";
  std::vector<uint32_t> at;
  size_t seen = 0;
  auto look = [&] {
    for (; seen < history.size(); ++seen)
      if (history[seen].find(bites) != std::string::npos && history[seen].find(with) != std::string::npos)
        at.push_back(EvNowTime);
  };
  ASSERT_TRUE(RunUntil(
      [&] {
        look();
        return !at.empty();
      },
      30000))
      << All();
  const uint32_t start = at.front();
  const int kSeconds = 20;
  for (int t = 0; t < kSeconds * 1000; t += 50) {
    world->Update(50);
    look();
  }
  ASSERT_FALSE(world->FindPlayer(player)->IsDead());
  EXPECT_GE(at.size(), 5u) << "blows in " << kSeconds << " s from the first\n" << All();
  for (size_t i = 1; i < at.size(); ++i) {
    EXPECT_GE(at[i] - at[i - 1], static_cast<uint32_t>(row->AttSpeed)) << "blow " << i;
    EXPECT_LE(at[i] - at[i - 1], static_cast<uint32_t>(row->AttSpeed) + 3) << "blow " << i;
  }
  EXPECT_LE(at.back() - start, static_cast<uint32_t>(kSeconds + 1));
}

TEST_F(WorldTest, AnotherPlayerSeesTheNewcomerAndHisWalksButNotHisOwnEcho) {
  const uint32_t first = Enter(kLoopbackSceneX, kLoopbackSceneY);
  LoopbackRole other = role;
  other.dbid = 1002;
  other.name = "other";
  const size_t before = out.sent.size();
  CGameUser* second = world->AddPlayer(other, kLoopbackSceneX + 40.0f, kLoopbackSceneY);
  ASSERT_NE(second, nullptr);
  const uint32_t secondId = static_cast<uint32_t>(second->GetObjectId());
  // The first player is shown the newcomer.
  bool shown = false;
  for (size_t i = before; i < out.sent.size(); ++i)
    shown = shown || (out.sent[i].name == "scene/102" && out.sent[i].to == first);
  EXPECT_TRUE(shown);
  // A walk of the newcomer: the first player is told, the walker is not.
  const size_t walk = out.sent.size();
  ASSERT_TRUE(world->OnMove(secondId, kLoopbackSceneX + 140.0f, kLoopbackSceneY, 3));
  int toFirst = 0, toSecond = 0;
  for (size_t i = walk; i < out.sent.size(); ++i) {
    if (out.sent[i].name != "action_move_to") continue;
    EXPECT_EQ(out.sent[i].args[0].number, secondId);
    toFirst += out.sent[i].to == first;
    toSecond += out.sent[i].to == secondId;
  }
  EXPECT_EQ(toFirst, 1);
  EXPECT_EQ(toSecond, 0);
  // Gone, he leaves every view.
  const size_t gone = out.sent.size();
  world->RemovePlayer(secondId);
  EXPECT_EQ(Count("command", "scene/104", gone), 1);
  EXPECT_EQ(world->FindPlayer(secondId), nullptr);
  EXPECT_EQ(world->Players(), std::vector<uint32_t>{first});
}


// A use's beginning and its release's stages are the caster's own news: his
// client keeps his own release in step with them, so another player's
// client never hears them (they would end his own cast early), and a
// monster's stages are told to nobody.
TEST_F(WorldTest, TheUsesBeginningAndItsStagesGoToTheCasterAlone) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  ASSERT_NE(w, nullptr);
  const uint32_t fighter = Enter(w->m_position.x - 200.0f, w->m_position.y);
  LoopbackRole other = role;
  other.dbid = 1002;
  other.name = "other";
  CGameUser* watcher = world->AddPlayer(other, w->m_position.x - 240.0f, w->m_position.y);
  ASSERT_NE(watcher, nullptr);
  const uint32_t watcherId = static_cast<uint32_t>(watcher->GetObjectId());
  const size_t from = out.sent.size();
  ASSERT_TRUE(Kill(fighter, wolf)) << All();
  int toFighter = 0;
  for (size_t i = from; i < out.sent.size(); ++i) {
    const Sent& s = out.sent[i];
    if (s.kind != "event" || (s.name != "sev_skill_use_begin" && s.name.compare(0, 12, "sev_release_") != 0)) continue;
    EXPECT_EQ(s.to, fighter) << s.name << " to " << s.to << " (the watcher is " << watcherId << ")";
    toFighter += s.to == fighter;
  }
  EXPECT_GT(toFighter, 0);
}

class NearLevelWorldTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // 9500 of level 10's 10000: the kills stay below it, the reward passes it.
    world->SetPlayerExp(9500);
  }
};

TEST_F(NearLevelWorldTest, TheTasksRewardRaisesThePlayerALevelAndTellsEveryone) {
  const uint32_t player = Enter(world->GetSpawns()[1].x - 100.0f, world->GetSpawns()[1].y);
  CGameUser* user = world->FindPlayer(player);
  EXPECT_EQ(user->GetData().m_exp, 9500);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Kill(player, world->Monsters()[static_cast<size_t>(i)])) << All();
  EXPECT_EQ(user->GetData().m_level, 10);
  ASSERT_TRUE(WalkTo(player, 2600.0f, 3400.0f)) << All();
  ASSERT_TRUE(WalkTo(player, 2600.0f, 3100.0f)) << All();
  ASSERT_TRUE(Approach(player, LOOPBACK_SAMPLE_NPC_OBJECT_ID, 100.0f)) << All();
  const size_t before = out.sent.size();
  world->OnTaskFinish(player, LOOPBACK_WOLF_TASK, LOOPBACK_SAMPLE_NPC_OBJECT_ID);
  EXPECT_EQ(user->GetData().m_level, 11);
  EXPECT_EQ(user->GetData().m_exp, 9500 + 3 * GetNpcData(LOOPBACK_WOLF_NPC_ID)->Exp + 300 - 10000);
  const Sent* up = Last("event", "level_up");
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->to, 0u);
  EXPECT_EQ(up->args[0].number, player);
  EXPECT_EQ(up->args[1].number, 11);
  EXPECT_GE(Count("message", std::to_string(S2C_DATA_CHANGE), before), 1);
  EXPECT_TRUE(Logged("reaches level 11")) << All();
  EXPECT_TRUE(Logged("level 10 to 11")) << All();
}


// The use of the sample potion on the player himself: the item's release
// runs with effects on, its launch heals him by the heal of the item
// table's launch script, and his client hears the begin, the damage list,
// the end with success and his new life. A use the world refuses ends with
// result 0, heals nothing and leaves the item to the caller.
TEST_F(WorldTest, ThePotionsReleaseHealsThePlayerAndARefusedUseEndsWithNothingDone) {
  world->SetPlayerEntryLife(life - 1000);
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  CGameUser* user = world->FindPlayer(player);
  ASSERT_NE(user, nullptr);
  ASSERT_EQ(user->GetData().m_hp, life - 1000);
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  ASSERT_NE(items, nullptr);
  CItemClass* potion = items->FindItemClass(2001);
  ASSERT_NE(potion, nullptr);
  int heal = 0;
  ASSERT_EQ(potion->m_ReleaseParam.StageScripts[9].size(), 1u);  // its launch on the target
  size_t before = out.sent.size();
  ASSERT_TRUE(world->OnItemUse(player, 0, 0, 1, 2001, 77, 5, Target(player))) << All();
  heal = user->GetData().m_hp - (life - 1000);
  EXPECT_GT(heal, 0);
  EXPECT_TRUE(Logged("uses item 2001 on " + std::to_string(player) + ": life " + std::to_string(life - 1000) + " -> " +
                     std::to_string(life - 1000 + heal)))
      << All();
  EXPECT_EQ(Count("event", "sev_item_use_begin", before), 1);
  EXPECT_EQ(Count("command", "skill/114", before), 1);
  const Sent* end = Last("event", "sev_item_use_end");
  ASSERT_NE(end, nullptr);
  ASSERT_EQ(end->args.size(), 5u);
  EXPECT_EQ(end->args[3].number, 1);
  EXPECT_GE(Count("message", std::to_string(S2C_DATA_CHANGE), before), 1);
  // The world's bags hold the used item at the slot, by its serial.
  ASSERT_NE(user->GetBag()->GetItem(0, 0, 1), nullptr);
  EXPECT_EQ(user->GetBag()->GetItem(0, 0, 1)->m_Serial, 77u);

  struct Case {
    const char* what;
    int bag;
    uint16_t itemId;
    std::string target;
    bool dead;
    const char* why;
  } const refused[] = {
      {"an unknown item", 0, 9999, Target(player), false, "no such item"},
      {"a target that does not read", 0, 2001, std::string(), false, "bad target"},
      {"no such target", 0, 2001, Target(123456), false, "no such target"},
      {"a bag the player lacks", 9, 2001, Target(player), false, "no such slot"},
      {"a dead player", 0, 2001, Target(player), true, "the player is dead"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    if (c.dead) world->KillPlayer(player);
    // Past the public cool-down of the first use.
    Run(2000);
    const int32_t hp = user->GetData().m_hp;
    lines.clear();
    before = out.sent.size();
    EXPECT_FALSE(world->OnItemUse(player, c.bag, 0, 1, c.itemId, c.bag ? 78 : 77, 4, c.target)) << All();
    EXPECT_TRUE(Logged(std::string("refused: ") + c.why)) << All();
    EXPECT_EQ(Count("event", "sev_item_use_begin", before), 0);
    const Sent* ended = Last("event", "sev_item_use_end");
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->args[3].number, 0);
    EXPECT_EQ(user->GetData().m_hp, hp);
  }
}

// A kill that raises the player a level tells his guild's list his new
// level, by his role id, when the players are the guild share's members;
// without the guild share nothing goes to a guild.
TEST_F(WorldTest, ALevelGainedTellsThePlayersGuildListHisNewLevel) {
  for (const bool members : {true, false}) {
    SCOPED_TRACE(members ? "guild members" : "no guild");
    world->SetGuildMembers(members);
    world->SetPlayerExp(10000 - 1);
    role.dbid = members ? 1001 : 1002;
    const uint32_t player = Enter(world->GetSpawns()[1].x - 100.0f, world->GetSpawns()[1].y);
    CGameUser* user = world->FindPlayer(player);
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->GetData().m_level, 10);
    const size_t before = out.sent.size();
    ASSERT_TRUE(Kill(player, world->Monsters()[members ? 0 : 1])) << All();
    ASSERT_EQ(user->GetData().m_level, 11);
    const Sent* told = Last("event", "sev_guild_user_level_changed");
    if (!members) {
      EXPECT_EQ(Count("event", "sev_guild_user_level_changed", before), 0);
      continue;
    }
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(Count("event", "sev_guild_user_level_changed", before), 1);
    EXPECT_EQ(told->to, player);
    ASSERT_EQ(told->args.size(), 2u);
    EXPECT_EQ(told->args[0].number, 1001);
    EXPECT_EQ(told->args[1].number, 11);
    world->RemovePlayer(player);
  }
}

TEST_F(WorldTest, AWalkStartsFromTheClientsPlaceOnlyWhenItIsNearTheServersOwn) {
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  CGameUser* user = world->FindPlayer(player);
  // Near: taken.
  const float near[2] = {kLoopbackSceneX + 40.0f, kLoopbackSceneY};
  ASSERT_TRUE(world->OnMove(player, kLoopbackSceneX + 200.0f, kLoopbackSceneY, 1, near));
  EXPECT_FLOAT_EQ(user->m_position.x, near[0]);
  // Far (or not a number): the server's own place stands.
  const EvVector3 at = user->m_position;
  const float far[2] = {kLoopbackSceneX + 600.0f, kLoopbackSceneY};
  ASSERT_TRUE(world->OnMove(player, kLoopbackSceneX + 200.0f, kLoopbackSceneY + 40.0f, 2, far));
  EXPECT_FLOAT_EQ(user->m_position.x, at.x);
  const float bad[2] = {NAN, kLoopbackSceneY};
  ASSERT_TRUE(world->OnMove(player, kLoopbackSceneX + 200.0f, kLoopbackSceneY, 3, bad));
  EXPECT_FLOAT_EQ(user->m_position.x, at.x);
}


// The data change as the world writes it, read back in the order the
// client's handler reads it: the record's change through the creature, the
// entry position, the extra bit. Every field must land where it was written.
struct ReadDataChange {
  float x = 0, y = 0;
  bool changed = false, error = true, consumed = false;
};
ReadDataChange ReadBack(const Sent& m, CGameCreature* into) {
  ev_base::EvMemPacket bits(16, ev_base::EvMemPacket::MAX_BITS);
  bits.BeginWrite();
  for (char b : m.bits) {
    uint32_t v = b == '1' ? 1u : 0u;
    bits.SerializeBits(&v, 1);
  }
  ev_base::EvMemPacket r;
  ReadDataChange got;
  if (!r.LoadRaw(m.body.data(), static_cast<int>(m.body.size()), bits.GetBitBuffer(), bits.GetBitPosition()))
    return got;
  got.changed = into->SerializeCreData(r);
  r.ReadBytes(&got.x, 4);
  r.ReadBytes(&got.y, 4);
  uint32_t extra = 1;
  r.SerializeBits(&extra, 1);
  got.error = r.IsError() || extra != 0;
  got.consumed = r.GetBytePosition() == static_cast<int>(m.body.size()) &&
                 r.GetBitPosition() == static_cast<int>(m.bits.size());
  return got;
}

TEST_F(WorldTest, TheDataChangeTheWorldWritesReadsBackWithEveryFieldInStep) {
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  CGameUser* user = world->FindPlayer(player);
  ASSERT_NE(user, nullptr);
  // At entry: the world's life and the entry place, after a change of the
  // maximum that the user record did not know.
  const Sent* entry = Last("message", std::to_string(S2C_DATA_CHANGE));
  ASSERT_NE(entry, nullptr);
  const SCreData server = user->GetData();
  {
    SCreData known = server;
    known.m_maxHp = SCreValue{100, 0, 100};
    known.m_hp = 100;
    user->GetData() = known;
    user->m_sentData = known;
    const ReadDataChange got = ReadBack(*entry, user);
    EXPECT_TRUE(got.changed);
    EXPECT_FALSE(got.error);
    EXPECT_TRUE(got.consumed);
    EXPECT_FLOAT_EQ(got.x, kLoopbackSceneX);
    EXPECT_FLOAT_EQ(got.y, kLoopbackSceneY);
    EXPECT_EQ(user->GetData().GetMaxHp(), life);
    EXPECT_EQ(user->GetData().m_hp, life);
    user->GetData() = server;
    user->m_sentData = server;
  }
  // Later: many fields at once, the late ones (life, money, the rates) too.
  const struct {
    const char* what;
    std::function<void(SCreData&)> change;
  } cases[] = {
      {"life only", [](SCreData& d) { d.m_hp -= 123; }},
      {"level and experience", [](SCreData& d) { d.m_level = 12; d.m_exp = 4567; }},
      {"everything at once", [](SCreData& d) {
         d.m_str.base += 3; d.m_dex.bonus += 4; d.m_wit.percent = 120; d.m_maxHp.base += 50; d.m_maxMp.bonus = 7;
         d.m_moveSpeed.base += 10; d.m_dps += 2; d.m_dmg[4].base = 9; d.m_armor[2].percent = 90;
         d.m_cHitRate[1] = 0.25f; d.m_deltaDmg[3] = -5; d.m_useMpRate = 0.5f; d.m_exp += 77; d.m_money += 1000;
         d.m_hp -= 9; d.m_mp = 33; d.m_energy = 50; d.m_pk = 3; d.m_healCHitRateAll = 0.125f; d.m_ultraTalentPoint = 4;
       }},
  };
  for (const auto& c : cases) {
    const SCreData before = user->GetData();
    c.change(user->GetData());
    const SCreData wanted = user->GetData();
    const size_t sent = out.sent.size();
    world->SendDataChange(player);
    ASSERT_EQ(Count("message", std::to_string(S2C_DATA_CHANGE), sent), 1) << c.what;
    // The reader starts from what the client held before.
    user->GetData() = before;
    user->m_sentData = before;
    const ReadDataChange got = ReadBack(*Last("message", std::to_string(S2C_DATA_CHANGE)), user);
    EXPECT_TRUE(got.changed) << c.what;
    EXPECT_FALSE(got.error) << c.what;
    EXPECT_TRUE(got.consumed) << c.what;
    EXPECT_FLOAT_EQ(got.x, user->m_position.x) << c.what;
    EXPECT_FLOAT_EQ(got.y, user->m_position.y) << c.what;
    const SCreData& read = user->GetData();
    EXPECT_FALSE(read.DiffersForSync(wanted)) << c.what;
    EXPECT_EQ(read.m_hp, wanted.m_hp) << c.what;
    EXPECT_EQ(read.m_money, wanted.m_money) << c.what;
    EXPECT_EQ(read.GetMaxHp(), wanted.GetMaxHp()) << c.what;
    EXPECT_EQ(read.m_ultraTalentPoint, wanted.m_ultraTalentPoint) << c.what;
    user->GetData() = wanted;
    user->m_sentData = wanted;
  }
  for (const std::string& l : history) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

TEST_F(WorldTest, TheWornSampleArmourCountsInThePlayersDataAndTheDataChangeTellsIt) {
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  CGameUser* user = world->FindPlayer(player);
  ASSERT_NE(user, nullptr);
  // What the client held after the entry's data change.
  const SCreData bare = user->GetData();
  EXPECT_EQ(CreValue_Calc(bare.m_armor[0]), 0);
  const struct {
    const char* what;
    std::map<int, uint16_t> worn;
    bool armoured;
  } cases[] = {
      {"the iron armour", {{4, 1102}}, true},
      {"the armour and the helmet", {{4, 1102}, {3, 1101}}, true},
      {"the armour taken off again", {}, false},
      {"an id the table lacks", {{4, 9999}}, false},
  };
  int32_t armourOfOne = 0;
  for (const auto& c : cases) {
    const SCreData before = user->GetData();
    const size_t sent = out.sent.size();
    world->WearItems(player, c.worn);
    const SCreData wanted = user->GetData();
    world->SendDataChange(player);
    // The client reads the change over what it held before.
    user->GetData() = before;
    user->m_sentData = before;
    const Sent* change = Count("message", std::to_string(S2C_DATA_CHANGE), sent) == 1
                             ? Last("message", std::to_string(S2C_DATA_CHANGE))
                             : nullptr;
    if (c.armoured) {
      ASSERT_NE(change, nullptr) << c.what;
    } else if (!change) {
      EXPECT_EQ(CreValue_Calc(before.m_armor[0]), 0) << c.what;
      user->GetData() = wanted;
      user->m_sentData = wanted;
      continue;
    }
    const ReadDataChange got = ReadBack(*change, user);
    EXPECT_FALSE(got.error) << c.what;
    const SCreData& read = user->GetData();
    EXPECT_FALSE(read.DiffersForSync(wanted)) << c.what;
    const int32_t armour = CreValue_Calc(read.m_armor[0]);
    if (c.armoured) {
      EXPECT_GT(armour, armourOfOne) << c.what;
      for (int element = 1; element < MAX_DMG_TYPE; ++element)
        EXPECT_GT(CreValue_Calc(read.m_armor[element]), 0) << c.what << " element " << element;
      armourOfOne = armour;
    } else {
      EXPECT_EQ(armour, 0) << c.what;
      EXPECT_EQ(CreValue_Calc(read.m_armor[1]), 0) << c.what;
    }
    user->GetData() = wanted;
    user->m_sentData = wanted;
  }
  EXPECT_TRUE(Logged("cannot wear item 9999 at slot 4")) << All();
}

}  // namespace

namespace {
// The reasons players left the world with, as their creatures saw them.
std::vector<int> g_leaveReasons;
void RecordLeaveReason(uintptr_t creature, uintptr_t) {
  CGameCreature* c = reinterpret_cast<CGameCreature*>(creature);
  if (c && c->IsUser()) g_leaveReasons.push_back(c->GetDict().GetInt("LeaveWorldReason", -1));
}
}  // namespace

TEST_F(WorldTest, APlayerIsMadeByTheRegistryWithHisAccountAndLeavesWithAReason) {
  g_leaveReasons.clear();
  ev_base::EvEventBroadcast::GetGlobal()->SubscribeFunction(&g_evCreLeaveWorld, &RecordLeaveReason);
  CGameUser* user = world->AddPlayer(role, kLoopbackSceneX, kLoopbackSceneY, 7, "acc");
  ASSERT_NE(user, nullptr);
  const uint32_t player = static_cast<uint32_t>(user->GetObjectId());
  EXPECT_EQ(player, LoopbackUserObjectId(role)) << "the id the user record carries";
  // The player timers the registry starts for its users run on him.
  for (int id : {102, 103, 104, 105, 106, 107, 108, 111, 112, 113}) EXPECT_NE(user->FindTimer(id), nullptr) << id;
  EXPECT_EQ(world->PlayerOfAccount(uint64_t{7}), player);
  EXPECT_EQ(world->PlayerOfAccount(std::string("acc")), player);
  EXPECT_EQ(world->PlayerOfAccount(std::string("ACC")), 0u) << "account names compare exactly";
  EXPECT_EQ(world->PlayerOfAccount(uint64_t{8}), 0u);
  // Entering again replaces him; the session's end takes the new one out.
  CGameUser* again = world->AddPlayer(role, kLoopbackSceneX, kLoopbackSceneY, 7, "acc");
  ASSERT_NE(again, nullptr);
  world->RemovePlayer(player);
  EXPECT_EQ(g_leaveReasons, (std::vector<int>{LOOPBACK_LEAVE_REPLACED, LOOPBACK_LEAVE_SESSION_GONE}));
  EXPECT_EQ(world->PlayerOfAccount(std::string("acc")), 0u);
  // A player without an account record is found by none.
  const uint32_t bare = Enter(kLoopbackSceneX, kLoopbackSceneY);
  EXPECT_NE(world->FindPlayer(bare), nullptr);
  EXPECT_EQ(world->PlayerOfAccount(uint64_t{0}), 0u);
  EXPECT_EQ(world->PlayerOfAccount(std::string()), 0u);
}

// The world keeps each player's record as he leaves (the database a server
// has) and loads it when he enters again: what he gained stays his.
TEST_F(WorldTest, APlayerWhoComesBackLoadsTheRecordSavedAsHeLeft) {
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  CGameUser* user = world->FindPlayer(player);
  ASSERT_NE(user, nullptr);
  EXPECT_FALSE(Logged("comes back")) << "a first entry has no record";
  SCreData& d = user->GetData();
  d.m_level = 12;
  d.m_exp = 345;
  d.m_money = 678;
  d.m_energy = 3;
  // A talent learned by his request and a robe put on: neither is part of
  // what the entry gives him.
  ASSERT_EQ(user->GetSkills()->FindSkill(50), nullptr);
  world->OnTalentStudy(player, 50, 1);
  ASSERT_NE(user->GetSkills()->FindSkill(50), nullptr) << All();
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  ASSERT_NE(items, nullptr);
  const int robeSlot = 3;
  ASSERT_EQ(user->GetEquipments()->GetEquip(robeSlot), nullptr);
  CItemInstance* robe = items->CreateItem(1104, 0, 0, 0);
  ASSERT_NE(robe, nullptr);
  ASSERT_TRUE(user->GetEquipments()->EquipAt(robe, robeSlot, false, 0)) << All();
  world->RemovePlayer(player);
  const uint32_t again = Enter(kLoopbackSceneX, kLoopbackSceneY);
  ASSERT_EQ(again, player);
  user = world->FindPlayer(again);
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(Logged("player " + std::to_string(player) + " comes back at level 12 with 345 experience")) << All();
  EXPECT_EQ(user->GetData().m_level, 12);
  EXPECT_EQ(user->GetData().m_exp, 345);
  EXPECT_EQ(user->GetData().m_money, 678);
  EXPECT_EQ(user->GetData().m_name, role.name);
  EXPECT_EQ(user->GetData().m_energy, role.energy) << "the gauge the entry gives";
  // The record the world saved as he left brings the talent and the robe.
  const CSkillInstance* talent = user->GetSkills()->FindSkill(50);
  EXPECT_NE(talent, nullptr) << "the learned talent is lost";
  if (talent) {
    EXPECT_EQ(talent->GetLevel(), 1);
  }
  const CItemInstance* worn = user->GetEquipments()->GetEquip(robeSlot);
  EXPECT_NE(worn, nullptr) << "the worn robe is lost";
  if (worn) {
    EXPECT_EQ(worn->m_ItemId, 1104);
  }
  for (const std::string& l : history) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// A session that ends mid-fight takes its player out of the world at once.
// A wolf's fireball aimed at him then loses its target: it ends at its
// launch's check instead of reading the player who is gone, and the world
// plays on with the next player.
TEST_F(WorldTest, APlayerWhoLeavesWhileAWolfsFireballIsAimedAtHimLeavesTheCastWithoutATarget) {
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  ASSERT_NE(w, nullptr);
  const uint32_t player = Enter(w->m_position.x - 150.0f, w->m_position.y);
  CGameUser* user = world->FindPlayer(player);
  // Some wolf of the pack begins its fireball at him (its row draws the
  // skill by chance); nobody strikes back, so none of them dies first.
  CReleaseAction* cast = nullptr;
  uint32_t caster = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        for (uint32_t id : world->Monsters()) {
          CGameCreature* c = id ? world->Find(id) : nullptr;
          CReleaseAction* r = c && c->GetSkills() ? c->GetSkills()->GetRunningRelease() : nullptr;
          if (r && r->IsRunning() && r->GetSourceId() == 20 && r->state == RELEASE_STATE_PREACT &&
              r->target.GetCreature() == user) {
            cast = r;
            caster = id;
            return true;
          }
        }
        return false;
      },
      120000))
      << All();
  world->RemovePlayer(player);
  ASSERT_EQ(world->Find(caster)->GetSkills()->GetRunningRelease(), cast);
  EXPECT_EQ(cast->target.GetCreature(), nullptr);
  for (int32_t i = 0; i < cast->GetTargetCount(); ++i) EXPECT_NE(cast->GetTarget(i), static_cast<CGameCreature*>(user));
  // The launch comes and goes: no damage list names the player after he left.
  const size_t left = out.sent.size();
  Run(3000);
  EXPECT_NE(world->Find(caster)->GetSkills()->GetRunningRelease(), cast);
  for (size_t i = left; i < out.sent.size(); ++i) {
    const Sent& m = out.sent[i];
    if (m.name != "skill/114" || m.body.size() < 10) continue;
    uint32_t hit = 0;
    memcpy(&hit, m.body.data() + 6, 4);
    EXPECT_NE(hit, player);
  }
  // The next player is fought as before.
  const uint32_t next = Enter(w->m_position.x - 150.0f, w->m_position.y);
  CGameUser* other = world->FindPlayer(next);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(RunUntil([&] { return other->GetData().m_hp < other->GetData().GetMaxHp(); }, 30000)) << All();
  for (const std::string& l : history) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

namespace {

// The class gauge of a fighter (party 0): a use that costs it is refused
// while the gauge is short, the basic attack's blows build it (its launch's
// own script), and a use that goes out is paid as it begins; the player
// hears of each change by his data change.
TEST_F(WorldTest, AFireballIsPaidFromTheClassGaugeThatTheBasicAttacksBlowsBuild) {
  role.energy = 0;
  const uint32_t wolf = world->Monsters()[0];
  CGameCreature* w = world->Find(wolf);
  const uint32_t player = Enter(w->m_position.x - 30.0f, w->m_position.y);
  CGameUser* user = world->FindPlayer(player);
  ASSERT_NE(user, nullptr);
  ASSERT_EQ(user->GetData().m_party, 0);
  EXPECT_EQ(user->GetData().m_energy, 0);
  world->OnSkillUse(player, 20, Target(wolf));
  EXPECT_TRUE(Logged("skill 20 of player " + std::to_string(player) + " refused: the use checks fail")) << All();
  int blows = 0;
  while (user->GetData().m_energy < 20 && blows < 6) {
    ASSERT_TRUE(Approach(player, wolf));
    world->OnSkillUse(player, 1, Target(wolf));
    Run(1600);
    ++blows;
  }
  EXPECT_EQ(blows, 2) << "10 a blow";
  EXPECT_EQ(user->GetData().m_energy, 20);
  const size_t sent = out.sent.size();
  world->OnSkillUse(player, 20, Target(wolf));
  EXPECT_TRUE(Logged("player " + std::to_string(player) + " pays 20 of his class gauge for skill 20: 0 left")) << All();
  EXPECT_EQ(user->GetData().m_energy, 0);
  EXPECT_GE(Count("message", std::to_string(S2C_DATA_CHANGE), sent), 1);
  // A second one at once finds the gauge spent.
  lines.clear();
  Run(3500);
  world->OnSkillUse(player, 20, Target(wolf));
  EXPECT_FALSE(Logged("pays 20")) << All();
  for (const std::string& l : history) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// The yard's people a share answers stand where the world put them, by the
// object ids the share knows, of their own rows; they are no monsters.
TEST(WorldPeopleTest, TheYardsPeopleStandByTheirObjectIdsAndAreNoMonsters) {
  std::vector<std::string> lines;
  lbtest::SampleWorldBase base;
  ASSERT_TRUE(base.Start("loopback_world_people_test", &lines));
  {
    RecordingOut out;
    LoopbackGameWorld world(&out);
    world.AddPerson({LOOPBACK_MERCHANT_NPC_ID, kLoopbackMerchantX, kLoopbackMerchantY, 7201});
    world.AddPerson({LOOPBACK_MAILBOX_ROW_ID, kLoopbackMailboxX, kLoopbackMailboxY, 7203});
    ASSERT_TRUE(world.Start(kSceneFile, 1, 1));
    const struct {
      uint32_t object;
      int32_t row;
      const char* name;
    } people[] = {{7201, LOOPBACK_MERCHANT_NPC_ID, "吴掌柜"}, {7203, LOOPBACK_MAILBOX_ROW_ID, "邮箱"}};
    for (const auto& p : people) {
      CGameCreature* c = world.Find(p.object);
      ASSERT_NE(c, nullptr) << p.name;
      EXPECT_EQ(c->GetNpcResId(), p.row);
      EXPECT_EQ(c->GetData().m_name, p.name);
      EXPECT_TRUE(world.IsWalkable(c->m_position.x, c->m_position.y)) << p.name;
    }
    EXPECT_EQ(world.Monsters().size(), 3u);
    for (uint32_t id : world.Monsters()) EXPECT_EQ(world.Find(id)->GetNpcResId(), LOOPBACK_WOLF_NPC_ID);
  }
  EXPECT_TRUE(base.Stop());
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// A talent raised from the talent window: the talent rules of the player's
// container decide, the new record and the refresh go back to him; a
// level that is not the next one, or a study without a free point, is
// refused with a line and changes nothing.
TEST_F(WorldTest, ATalentIsStudiedByTheTalentRulesAndToldBackOrRefused) {
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  CGameUser* user = world->FindPlayer(player);
  ASSERT_NE(user, nullptr);
  CSkillContainer* skills = user->GetSkills();
  const int32_t points = skills->GetFreeTalentPoints();
  ASSERT_GE(points, 1);
  world->OnTalentStudy(player, 50, 2);
  EXPECT_TRUE(Logged("talent 50 at level 2 for player " + std::to_string(player) + " refused: not the talent's next level"))
      << All();
  EXPECT_EQ(skills->FindSkill(50), nullptr);
  const size_t sent = out.sent.size();
  world->OnTalentStudy(player, 50, 1);
  ASSERT_NE(skills->FindSkill(50), nullptr) << All();
  EXPECT_EQ(skills->FindSkill(50)->GetLevel(), 1);
  EXPECT_EQ(skills->GetFreeTalentPoints(), points - 1);
  EXPECT_EQ(Count("event", "sev_skill_added", sent), 1);
  EXPECT_EQ(Count("event", "sev_talent_refresh", sent), 1);
  // Spend what is left, then one more is refused by the rules.
  for (int32_t left = points - 1, level = 2; left > 0; --left, ++level) world->OnTalentStudy(player, 50, level);
  lines.clear();
  const int32_t level = skills->FindSkill(50)->GetLevel();
  world->OnTalentStudy(player, 50, level + 1);
  EXPECT_TRUE(Logged("refused: the talent rules refuse it")) << All();
  EXPECT_EQ(skills->FindSkill(50)->GetLevel(), level);
  for (const std::string& l : history) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

}  // namespace

// Wolves that fall on a player stand round him at their reach, each beside
// him and clear of him and of each other, and bite from there; his pet goes
// at one of them and stands beside it. (Figures drawn inside one another
// pile their names and bars into one knot.)
TEST_F(WorldTest, TheWolvesThatFallOnAPlayerStandRoundHimAtTheirReachNotInHim) {
  const uint32_t player = Enter(kLoopbackSceneX, kLoopbackSceneY);
  CGameUser* user = world->FindPlayer(player);
  const uint32_t petId = world->AddPet(player, LOOPBACK_PET_OBJECT_ID, LOOPBACK_PET_NPC_ID, "cub", 0);
  CGameCreature* pet = world->Find(petId);
  ASSERT_NE(pet, nullptr);
  for (const float y : {2900.0f, 3200.0f}) ASSERT_TRUE(WalkTo(player, 2520.0f, y)) << All();
  CGameCreature* first = world->Find(world->Monsters()[0]);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(WalkTo(player, first->m_position.x - 150.0f, first->m_position.y)) << All();
  std::vector<CGameCreature*> wolves;
  for (uint32_t id : world->Monsters()) wolves.push_back(world->Find(id));
  ASSERT_EQ(wolves.size(), 3u);
  auto bitten = [&](CGameCreature* w) { return Logged(std::to_string(w->GetObjectId()) + " hits " + std::to_string(player)); };
  ASSERT_TRUE(RunUntil([&] { return bitten(wolves[0]) && bitten(wolves[1]) && bitten(wolves[2]); }, 30000)) << All();
  Run(1000);
  auto apart = [](CGameCreature* a, CGameCreature* b) { return a->GetDistance2D(b->m_position.x, b->m_position.y); };
  const SNpc* row = GetNpcData(LOOPBACK_WOLF_NPC_ID);
  ASSERT_NE(row, nullptr);
  const float reach = user->GetRadius() + static_cast<float>(row->AttRange) + 10.0f;
  for (CGameCreature* w : wolves) {
    SCOPED_TRACE(w->GetObjectId());
    ASSERT_FALSE(w->IsDead());
    EXPECT_NE(w->GetObjectAction()->GetActionType(), ACT_MoveTo) << "it came to a stop";
    // Beside him: their bodies do not overlap (the walk grid's squares give
    // or take a little), and within the reach it bites from.
    EXPECT_GE(apart(w, user), user->GetRadius() + w->GetRadius()) << All();
    EXPECT_LE(apart(w, user), reach);
    for (CGameCreature* o : wolves) {
      if (o == w) continue;
      EXPECT_GE(apart(w, o), w->GetRadius() + o->GetRadius() - 4.0f) << "wolf " << o->GetObjectId();
    }
  }
  // They go on biting from there.
  lines.clear();
  ASSERT_TRUE(RunUntil([&] { return bitten(wolves[0]) || bitten(wolves[1]) || bitten(wolves[2]); }, 10000)) << All();
  // The pet went at a wolf and stands beside the one it bit.
  CGameCreature* bit = nullptr;
  for (CGameCreature* w : wolves)
    if (pet->m_shownTargetId == w->GetObjectId()) bit = w;
  ASSERT_NE(bit, nullptr) << pet->m_shownTargetId;
  EXPECT_GE(apart(pet, bit), pet->GetRadius() + bit->GetRadius() - 14.0f);
  EXPECT_GE(apart(pet, user), 20.0f);
}
