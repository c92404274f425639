// A skill's damage list shown as floating texts, a critical effect and sound
// and the HUD refresh; damage held until its missile or weapon hits, deaths
// held until the killer's hit, both shown anyway after their timeout.
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "audio/ev_sound.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "game_client/present/present_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present_damage.h"
#include "sdk/audio/tiny_wav.h"
#include "shared/gs_creature/action.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/gs_skill/release_param.h"
#include "support/call_log.h"
#include "game_client/present/present_action_test_support.h"
#include "present/hud.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"

namespace {

// A skill release's damage list; each entry is given its 32-bit wire flags
// (the low 16 bits of flags, then the life percent and action serial bytes).
struct DamageList {
  void Add(uint32_t targetId, uint32_t flags, int32_t value) {
    SDamageInfo info;
    info.objectId = targetId;
    info.flags = static_cast<uint16_t>(flags & 0xFFFFu);
    info.hpPercent = static_cast<uint8_t>((flags >> 16) & 0xFFu);
    info.reserved = static_cast<uint8_t>(flags >> 24);
    info.amount = value;
    entries.push_back(info);
  }
  void* Get() { return &entries; }
  std::deque<SDamageInfo> entries;
};

}  // namespace
using presenttest::PresentTest;

namespace {

// Flag fields of a damage entry.
constexpr uint32_t HIT = 1;
constexpr uint32_t CRIT = 0x20;
constexpr uint32_t Dodge(uint32_t n) { return n << 1; }
constexpr uint32_t Parry(uint32_t n) { return n << 3; }
constexpr uint32_t Kind(uint32_t k) { return k << 6; }
constexpr uint32_t Hits(uint32_t h) { return h << 8; }
constexpr uint32_t Highlight(uint32_t n) { return n << 13; }
constexpr uint32_t Serial(uint32_t s) { return s << 24; }

constexpr uint32_t YELLOW = 0xFFFFFF00, BLUE = 0xFF0000FF, RED = 0xFFFF0000, GREEN = 0xFF00FF00,
                   WHITE = 0xFFFFFFFF, ORANGE = 0xFFF26521;

uint32_t g_now = 0;
uint32_t FakeNow() { return g_now; }

// "PresentBloodRefresh" and "PresentDie" as they arrive: "r<id>" and "d<id>".
std::vector<std::string>& Heard() {
  static std::vector<std::string> s_heard;
  return s_heard;
}
void OnRefresh(uintptr_t id, uintptr_t) { Heard().push_back("r" + std::to_string(id)); }
void OnDie(uintptr_t id, uintptr_t) { Heard().push_back("d" + std::to_string(id)); }


enum Role { USER, OTHER, OTHER2, PET, NOBODY };

using audiotest::TinyWav;

class DamageTest : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    present.SetScene(&presentScene);
    CGsLocalize::SetShowNotFound(true);
    presenttest::DropFloated();
    g_now = 100000;
    PresentSetClock(&FakeNow);
    Heard().clear();
    user = NewUser(100, 100);
    roles[USER] = user;
    roles[OTHER] = NewCreature(200, 100);
    roles[OTHER2] = NewCreature(300, 120);
    roles[PET] = NewCreature(400, 140);
    user->SetPetId(roles[PET]->GetObjectId());
    for (int r = USER; r <= PET; ++r) ASSERT_NE(Enter(roles[r]), nullptr) << All();
    // The critical effect is an actor like the body.
    std::ifstream body("m/body.koa", std::ios::binary);
    ASSERT_TRUE(body.good());
    clienttest::Put("m/eff_baoji.koa", std::string(std::istreambuf_iterator<char>(body), {}));
    // A tick places the bodies where their creatures stand.
    present.Tick(16);
    GetEventBroadcast()->SubscribeFunction(&g_evPresentBloodRefresh, &OnRefresh);
    GetEventBroadcast()->SubscribeFunction(&g_evPresentDie, &OnDie);
    Heard().clear();
    lines.clear();
  }
  void TearDown() override {
    PresentSetClock(nullptr);
    CGsLocalize::SetShowNotFound(false);
    presenttest::DropFloated();
    if (sound) {
      sound->Shutdown();
      delete sound;
      sound = nullptr;
      if (driver.empty()) unsetenv("SDL_AUDIODRIVER");
      else setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    }
    PresentTest::TearDown();
  }
  uint32_t Id(Role r) const { return r == NOBODY ? 987654u : static_cast<uint32_t>(roles[r]->GetObjectId()); }
  CPresentCreature* P(Role r) { return present.FindPresentCreature(Id(r)); }
  std::string R(Role r) const { return "r" + std::to_string(Id(r)); }
  SDelayedDamage Damage(Role launcher, Role target, uint32_t flags, int32_t value) const {
    return SDelayedDamage{Id(launcher), Id(target), flags, value, g_now};
  }
  std::vector<FloatMessage> Items() const { return presenttest::Floated(); }
  size_t ErrorLines() const {
    size_t n = 0;
    for (const std::string& line : lines) n += line.rfind("ERRO ", 0) == 0;
    return n;
  }
  // A sound engine on the silent driver with "ActBao.wav" in its folder.
  ev_audio::EvSound* Sound() {
    if (ev_audio::EvSound::GetInstance()) return ev_audio::EvSound::GetInstance();
    const char* old = getenv("SDL_AUDIODRIVER");
    driver = old ? old : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    clienttest::Put("audio/ActBao.wav", TinyWav());
    sound = new ev_audio::EvSound();
    ev_base::EvIni ini;
    ini.LoadString("");
    sound->Init(ini);
    return sound;
  }

  CGameUser* user = nullptr;
  CGameCreature* roles[4] = {};
  ev_audio::EvSound* sound = nullptr;
  std::string driver;
};

// A text whose "@key" parts stand for the key's localised text.
std::string Expand(const std::string& pattern) {
  std::string out;
  size_t at = pattern.find('@');
  out = pattern.substr(0, at);
  while (at != std::string::npos) {
    const size_t next = pattern.find('@', at + 1);
    out += LanFind(pattern.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1).c_str());
    at = next;
  }
  return out;
}

struct Item {
  const char* text;
  uint32_t style;
  uint32_t color;
  float width, height;
  uint8_t emphasis;
  Role at;
};

struct ShowCase {
  const char* what;
  Role launcher, target;
  uint32_t flags;
  int32_t value;
  std::vector<Item> items;
  int answer;
  bool refresh;
};

const float S = 6.0f, SH = 8.0f, B = 9.0f, BH = 12.0f;

const ShowCase kShows[] = {
    // Miss, dodge and parry.
    {"a miss on the player", OTHER, USER, Kind(2), 0, {{"@float_msg_miss", 64, BLUE, B, BH, 0, USER}}, 1, true},
    {"the player misses", USER, OTHER, Kind(2), 0, {{"@float_msg_miss", 1024, BLUE, B, BH, 0, OTHER}}, 1, true},
    {"half dodge by the player", OTHER, USER, HIT | Dodge(2) | Kind(2), 0,
     {{"@float_msg_half@float_msg_dodge", 64, YELLOW, B, BH, 0, USER}}, 1, true},
    {"dodge 1", OTHER, USER, HIT | Dodge(1) | Kind(2), 0, {{"@float_msg_dodge", 64, YELLOW, B, BH, 0, USER}}, 1, true},
    {"dodge 3", USER, OTHER, HIT | Dodge(3) | Kind(2), 0, {{"@float_msg_dodge", 1024, YELLOW, B, BH, 0, OTHER}}, 1,
     true},
    {"half parry", USER, OTHER, HIT | Parry(2) | Kind(2), 0,
     {{"@float_msg_half@float_msg_parry", 1024, YELLOW, B, BH, 0, OTHER}}, 1, true},
    {"dodge wins over parry", USER, OTHER, HIT | Dodge(1) | Parry(2) | Kind(2), 0,
     {{"@float_msg_dodge", 1024, YELLOW, B, BH, 0, OTHER}}, 1, true},
    {"a miss with a value shows both", USER, OTHER, Kind(2), 5,
     {{"@float_msg_miss", 1024, BLUE, B, BH, 0, OTHER}, {"5", 2048, YELLOW, S, SH, 0, OTHER}}, 1, true},
    // Damage and healing.
    {"damage on the player", OTHER, USER, HIT | Kind(2), 120, {{"-120", 1, RED, S, SH, 0, USER}}, 1, true},
    {"damage of kind 1 on the player", OTHER, USER, HIT | Kind(1), 120, {{"-120", 1, RED, S, SH, 0, USER}}, 1, true},
    {"a heal of kind 0 on the player", OTHER, USER, HIT, -50, {{"+50", 1, GREEN, S, SH, 0, USER}}, 1, true},
    {"the widest heal", OTHER, USER, HIT | Kind(3), INT32_MIN, {{"+2147483648", 1, GREEN, S, SH, 0, USER}}, 1, true},
    {"the player heals another", USER, OTHER, HIT | Kind(3), -8, {{"8", 1024, GREEN, S, SH, 0, OTHER}}, 1, true},
    {"a missile of the player", USER, OTHER, HIT | Kind(1), 77, {{"77", 1024, WHITE, S, SH, 0, OTHER}}, 1, true},
    {"a highlighted missile", USER, OTHER, HIT | Kind(1) | Highlight(4), 77, {{"77", 1024, YELLOW, S, SH, 0, OTHER}},
     1, true},
    {"the pet's missile", PET, OTHER, HIT | Kind(1), 9, {{"9", 4096, ORANGE, S, SH, 0, OTHER}}, 1, true},
    {"the pet's highlighted missile", PET, OTHER, HIT | Kind(1) | Highlight(1), 9,
     {{"9", 4096, YELLOW, S, SH, 0, OTHER}}, 1, true},
    {"the pet's kind 2", PET, OTHER, HIT | Kind(2), 9, {{"9", 4096, YELLOW, S, SH, 0, OTHER}}, 1, true},
    {"kind 2 of the player", USER, OTHER, HIT | Kind(2), 30, {{"30", 2048, YELLOW, S, SH, 0, OTHER}}, 1, true},
    {"kind 3 of the player", USER, OTHER, HIT | Kind(3), 30, {{"30", 1024, YELLOW, S, SH, 0, OTHER}}, 1, true},
    {"the pet is hit", OTHER, PET, HIT | Kind(3), 10, {{"10", 1024, YELLOW, S, SH, 0, PET}}, 1, true},
    {"the pet is hit by a missile", OTHER, PET, HIT | Kind(1), 10, {{"10", 1024, WHITE, S, SH, 0, PET}}, 1, true},
    // Critical hits.
    {"a critical hit by the player", USER, OTHER, HIT | CRIT | Kind(2), 300, {{"300", 2048, YELLOW, S, SH, 1, OTHER}}, 1,
     true},
    {"a critical heal on the player", OTHER, USER, HIT | CRIT | Kind(3), -40, {{"+40", 1, GREEN, S, SH, 1, USER}}, 1,
     true},
    // Hit counts: only to the launching player, after the damage.
    {"the player's hit count", USER, OTHER, HIT | Kind(2) | Hits(5), 30,
     {{"30", 2048, YELLOW, S, SH, 0, OTHER}, {"5@float_msg_hits", 512, YELLOW, B, BH, 0, USER}}, 1, true},
    {"the widest hit count without a value", USER, OTHER, HIT | Kind(2) | Hits(31), 0,
     {{"31@float_msg_hits", 512, YELLOW, B, BH, 0, USER}}, 1, true},
    {"a hit count against the player", OTHER, USER, HIT | Kind(2) | Hits(5), 30, {{"-30", 1, RED, S, SH, 0, USER}}, 1,
     true},
    {"the pet's hit count", PET, OTHER, HIT | Kind(2) | Hits(3), 30, {{"30", 4096, YELLOW, S, SH, 0, OTHER}}, 1, true},
    // Kind 0 with a positive value fails after what was already shown.
    {"kind 0 damage", USER, OTHER, HIT | Hits(2), 10, {}, 0, false},
    {"kind 0 damage after a dodge", USER, OTHER, HIT | Dodge(1), 10, {{"@float_msg_dodge", 1024, YELLOW, B, BH, 0, OTHER}},
     0, false},
    // The player not involved.
    {"others among themselves", OTHER, OTHER2, HIT | CRIT | Kind(2) | Hits(4), 99, {}, 1, true},
    {"a miss among others", OTHER2, OTHER, Kind(2), 0, {}, 1, true},
    // Creatures without present creature.
    {"unknown target", USER, NOBODY, HIT | Kind(2), 10, {}, 0, false},
    {"unknown launcher", NOBODY, USER, HIT | Kind(2), 10, {}, 0, false},
};

TEST_F(DamageTest, EachFlagCombinationShowsItsTextsColoursStylesAndGlyphSizes) {
  for (const ShowCase& c : kShows) {
    SCOPED_TRACE(c.what);
    presenttest::DropFloated();
    Heard().clear();
    lines.clear();
    const size_t effects = presentScene.CountEffects();
    EXPECT_EQ(present._SkillDamageShow(Damage(c.launcher, c.target, c.flags, c.value)), c.answer);
    ASSERT_EQ(Items().size(), c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) {
      const Item& want = c.items[i];
      const FloatMessage got = Items()[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(got.text, Expand(want.text));
      EXPECT_EQ(got.category, want.style);
      EXPECT_EQ(got.colour, want.color);
      EXPECT_EQ(got.glyphWidth, want.width);
      EXPECT_EQ(got.glyphHeight, want.height);
      EXPECT_EQ(got.grow, want.emphasis != 0);
      // At the top of the body of the creature it belongs to: a grow
      // message starts 10 higher, and one that a later message starts
      // level with (within 5 below it) gives way 20 upwards.
      const EvVector3 where = P(want.at)->GetBodyPos(1.0f, false);
      float z = where.z + (want.emphasis ? 10.0f : 0.0f);
      if (i + 1 < c.items.size()) {
        const Item& next = c.items[i + 1];
        const float nz = P(next.at)->GetBodyPos(1.0f, false).z + (next.emphasis ? 10.0f : 0.0f);
        if (nz <= z && z < nz + 5.0f) z += 20.0f;
      }
      EXPECT_FLOAT_EQ(got.position.x, roles[want.at]->m_position.x);
      EXPECT_FLOAT_EQ(got.position.y, roles[want.at]->m_position.y);
      EXPECT_FLOAT_EQ(got.position.z, z);
      // The rest of the record keeps its reset values.
      EXPECT_EQ(got.kind, FloatMessage::KIND_GLYPH);
      EXPECT_EQ(got.speed, 20.0f);
    }
    const bool critical = (c.flags & CRIT) && !c.items.empty();
    EXPECT_EQ(presentScene.CountEffects(), effects + (critical ? 1 : 0));
    if (critical) {
      EXPECT_NE(presentScene.GetEffect("eff_baoji", presentScene.GetNextEffectId()), nullptr);
    }
    EXPECT_EQ(Heard(), c.refresh ? std::vector<std::string>{R(c.target)} : std::vector<std::string>{});
    const bool failed = c.answer == 0 && c.target != NOBODY && c.launcher != NOBODY;
    EXPECT_EQ(ErrorLines(), failed ? 1u : 0u) << All();
    if (failed) {
      EXPECT_TRUE(LoggedError("false", "CPresent::_SkillDamageShow")) << All();
    }
  }
}

TEST_F(DamageTest, AnEmptyLocalisedTextAddsNoItem) {
  CGsLocalize::SetShowNotFound(false);
  ASSERT_STREQ(LanFind("float_msg_miss"), "");
  EXPECT_EQ(present._SkillDamageShow(Damage(USER, OTHER, Kind(2), 0)), 1);
  EXPECT_TRUE(Items().empty());
  EXPECT_EQ(Heard(), std::vector<std::string>{R(OTHER)});
}

TEST_F(DamageTest, ACriticalHitPlaysItsSoundAtTheTarget) {
  ev_audio::EvSound* engine = Sound();
  ASSERT_NE(engine, nullptr);
  if (!engine->HasDevice()) GTEST_SKIP() << "no silent sound driver here";
  const int before = engine->GetPlayCount();
  EXPECT_EQ(present._SkillDamageShow(Damage(OTHER, USER, HIT | CRIT | Kind(3), -40)), 1);
  EXPECT_EQ(engine->GetPlayCount(), before + 1) << All();
  EXPECT_EQ(present._SkillDamageShow(Damage(OTHER, USER, HIT | Kind(3), -40)), 1);
  EXPECT_EQ(engine->GetPlayCount(), before + 1) << "no sound without a critical hit";
}

TEST_F(DamageTest, WithoutPlayerNothingIsShownAndTheLackIsLogged) {
  SetUser(nullptr);
  EXPECT_EQ(present._SkillDamageShow(Damage(OTHER, OTHER2, HIT | Kind(2), 5)), 0);
  EXPECT_TRUE(LoggedError("pUser", "CPresent::_SkillDamageShow")) << All();
  EXPECT_TRUE(Heard().empty());
}

// ---- held damage ----

TEST_F(DamageTest, MissileDamageWaitsForTheHitOfItsOwnActionSerial) {
  DamageList first, second;
  first.Add(Id(OTHER), HIT | Kind(1) | Serial(7), 50);
  second.Add(Id(OTHER), Kind(1) | Serial(8), 60);
  present.Event_SkillDamageList(1, user, first.Get());
  present.Event_SkillDamageList(1, user, second.Get());
  EXPECT_TRUE(Items().empty());
  EXPECT_TRUE(Heard().empty());
  ASSERT_EQ(present.m_mapDelayedDamage[Id(OTHER)].size(), 2u);
  SReleaseParam release;
  SSkillPresentParam graph;
  graph.graph_HitEff = "body";  // an actor with an "effect" pose
  graph.graph_HitEffLink = "ground";
  // Another launcher's hit with the same serial brings nothing but its hit.
  SActionResult hit;
  hit.targetId = Id(OTHER);
  hit.serial = 8;
  const size_t effects = presentScene.CountEffects();
  EXPECT_EQ(present.OnAction(Id(OTHER2), &release, &graph, &hit), 1);
  EXPECT_TRUE(Items().empty());
  EXPECT_EQ(presentScene.CountEffects(), effects + 1);
  // The second cast's hit shows the second damage only, and the hit.
  hit.result = 1;
  EXPECT_EQ(present.OnAction(Id(USER), &release, &graph, &hit), 1);
  ASSERT_EQ(Items().size(), 2u);
  EXPECT_EQ(Items()[0].text, Expand("@float_msg_miss"));
  EXPECT_EQ(Items()[1].text, "60");
  EXPECT_EQ(hit.result & 1, 0) << "the hit takes the damage's hit flag";
  EXPECT_EQ(presentScene.CountEffects(), effects + 2) << "the hit effect of each OnAction";
  ASSERT_EQ(present.m_mapDelayedDamage[Id(OTHER)].size(), 1u);
  EXPECT_EQ(present.m_mapDelayedDamage[Id(OTHER)].front().nValue, 50);
  hit.serial = 7;
  EXPECT_EQ(present.OnAction(Id(USER), &release, &graph, &hit), 1);
  ASSERT_EQ(Items().size(), 3u);
  EXPECT_EQ(Items()[2].text, "50");
  EXPECT_EQ(hit.result & 1, 1);
  EXPECT_TRUE(present.m_mapDelayedDamage[Id(OTHER)].empty());
  EXPECT_EQ(Heard(), (std::vector<std::string>{R(OTHER), R(OTHER)}));
}

TEST_F(DamageTest, HeldDamageIsShownAfterTwoSecondsWhereTheBodyThenIs) {
  DamageList list;
  list.Add(Id(OTHER), HIT | Kind(1) | Serial(1), 25);
  list.Add(Id(OTHER2), HIT | Kind(1) | Serial(1), 26);
  const uint32_t arrived = g_now;
  present.Event_SkillDamageList(1, user, list.Get());
  // The target walks off meanwhile.
  roles[OTHER]->SetPosition(250, 160);
  g_now = arrived + 1000;
  present.Tick(16);
  g_now = arrived + 2000;
  present._TickDelayed();
  EXPECT_TRUE(Items().empty()) << "2000 ms is not yet past";
  g_now = arrived + 2001;
  present._TickDelayed();
  ASSERT_EQ(Items().size(), 2u);
  EXPECT_EQ(Items()[0].text, "25");
  EXPECT_FLOAT_EQ(Items()[0].position.x, 250.0f);
  EXPECT_FLOAT_EQ(Items()[0].position.y, 160.0f);
  EXPECT_EQ(Items()[1].text, "26");
  // Emptied lists stay.
  EXPECT_EQ(present.m_mapDelayedDamage.count(Id(OTHER)), 1u);
  EXPECT_TRUE(present.m_mapDelayedDamage[Id(OTHER)].empty());
}

TEST_F(DamageTest, HeldDamageOfACreatureWithoutPresentCreatureIsDroppedAtTheNextTick) {
  DamageList list;
  list.Add(Id(NOBODY), HIT | Kind(1), 25);
  list.Add(Id(OTHER2), HIT | Kind(1), 26);
  present.Event_SkillDamageList(1, user, list.Get());
  ASSERT_EQ(present.m_mapDelayedDamage.size(), 2u);
  present._TickDelayed();
  EXPECT_EQ(present.m_mapDelayedDamage.count(Id(NOBODY)), 0u);
  EXPECT_EQ(present.m_mapDelayedDamage.count(Id(OTHER2)), 1u);
  // A creature that has left and faded out goes the same way.
  present.Event_CreatureLeaveScene(roles[OTHER2], scene);
  ASSERT_TRUE(TickUntilGone(Id(OTHER2)));
  lines.clear();  // the never-opened scene's own ticks
  EXPECT_TRUE(present.m_mapDelayedDamage.empty());
  g_now += 5000;
  present._TickDelayed();
  EXPECT_TRUE(Items().empty());
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(DamageTest, HoldTimesAreComparedAcrossTheClockWrap) {
  struct WrapCase {
    uint32_t arrived, now;
    bool damageShown, deathShown;  // held 2000 and 1000 ms
  };
  const WrapCase cases[] = {
      {0xFFFFFC00u, 0xFFFFFC01u, false, false},  // the ends of the holds wrap past zero
      {0xFFFFFC00u, 0x000003D0u, false, true},   // exactly 2000 ms later
      {0xFFFFFC00u, 0x000003D1u, true, true},    // 2001 ms later
      {0xFFFFFE00u, 0x000001E8u, false, false},  // exactly 1000 ms later
      {0xFFFFFE00u, 0x000001E9u, false, true},
      {0xFFFFF000u, 0x00000010u, true, true},    // the clock wrapped, the holds' ends did not
      {0x00000010u, 0x00000810u, true, true},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.now);
    presenttest::DropFloated();
    present.m_mapDelayedDamage.clear();
    present.m_mapDelayedDie.clear();
    g_now = c.arrived;
    DamageList list;
    list.Add(Id(OTHER), HIT | Kind(1), 25);
    present.Event_SkillDamageList(1, user, list.Get());
    present.m_mapDelayedDie[Id(OTHER2)] = {Id(USER), c.arrived};
    P(OTHER2)->m_nDeadState = 0;
    g_now = c.now;
    present._TickDelayed();
    EXPECT_EQ(Items().size(), c.damageShown ? 1u : 0u);
    EXPECT_EQ(P(OTHER2)->m_nDeadState, c.deathShown ? 1 : 0);
    EXPECT_EQ(present.m_mapDelayedDie.size(), c.deathShown ? 0u : 1u);
  }
}

TEST_F(DamageTest, ALeadActionShowsItsDamageAtOnceAndPlaysTheHit) {
  const int32_t skill = 7102;
  SSkillPresentParam& graph = presenttest::PutSkill(skill);
  graph.graph_HitEff = "body";
  graph.graph_HitEffLink = "ground";
  CActionLead lead;
  lead.Init(ACT_Lead, 0x33);
  lead.m_sourceKind = RELEASE_SOURCE_SKILL;
  lead.m_sourceId = skill;
  lead.m_bAlive = true;
  present.Event_ActionBegin(user, &lead);
  CLeadAction* action = dynamic_cast<CLeadAction*>(P(USER)->m_pAction);
  ASSERT_NE(action, nullptr);
  const size_t effects = presentScene.CountEffects();
  DamageList list;
  list.Add(Id(OTHER), HIT | Kind(1) | Serial(0x33), 40);
  list.Add(Id(NOBODY), HIT | Kind(1) | Serial(0x33), 41);
  list.Add(Id(OTHER2), HIT | Kind(2), 42);
  present.Event_SkillDamageList(1, user, list.Get());
  ASSERT_EQ(Items().size(), 2u);
  EXPECT_EQ(Items()[0].text, "40");
  EXPECT_EQ(Items()[1].text, "42");
  EXPECT_EQ(presentScene.CountEffects(), effects + 1) << "one hit: the unknown target has no model";
  EXPECT_TRUE(present.m_mapDelayedDamage.empty());
  EXPECT_TRUE(lines.empty()) << All();
  P(USER)->ClearPresentAction();
  presenttest::DropSkill(skill);
}

TEST_F(DamageTest, AKind5ActionThatIsNoLeadIsLoggedAndDropsTheRestOfTheList) {
  P(USER)->SetPresentAction(new presenttest::CRecordedAction(5));
  DamageList list;
  list.Add(Id(OTHER), HIT | Kind(1), 40);
  list.Add(Id(OTHER2), HIT | Kind(1), 41);
  present.Event_SkillDamageList(1, user, list.Get());
  ASSERT_EQ(Items().size(), 1u);
  EXPECT_EQ(Items()[0].text, "40");
  EXPECT_TRUE(LoggedError("pLead", "CPresent::Event_SkillDamageList")) << All();
  EXPECT_TRUE(present.m_mapDelayedDamage.empty());
}

// ---- held deaths ----

TEST_F(DamageTest, AHeldDeathIsShownWithTheMissileHitAfterItsDamageAndTheHit) {
  DamageList list;
  list.Add(Id(OTHER), HIT | Kind(1) | Serial(9), 70);
  present.Event_SkillDamageList(1, user, list.Get());
  present.m_mapDelayedDie[Id(OTHER)] = {Id(USER), g_now};
  SReleaseParam release;
  SSkillPresentParam graph;
  SActionResult hit;
  hit.targetId = Id(OTHER);
  hit.serial = 9;
  EXPECT_EQ(present.OnAction(Id(USER), &release, &graph, &hit), 1);
  ASSERT_EQ(Items().size(), 1u);
  EXPECT_EQ(Items()[0].text, "70");
  // The damage's refresh, then the death's own refresh and its notice.
  EXPECT_EQ(Heard(), (std::vector<std::string>{R(OTHER), R(OTHER), "d" + std::to_string(Id(OTHER))}));
  EXPECT_EQ(P(OTHER)->m_nDeadState, 1);
  EXPECT_TRUE(present.m_mapDelayedDie.empty());
}

TEST_F(DamageTest, AHeldDeathIsShownAfterOneSecondWithoutHit) {
  present.m_mapDelayedDie[Id(OTHER)] = {Id(USER), g_now};
  present.m_mapDelayedDie[Id(NOBODY)] = {Id(USER), g_now};
  const uint32_t held = g_now;
  g_now = held + 1000;
  present._TickDelayed();
  EXPECT_EQ(P(OTHER)->m_nDeadState, 0);
  g_now = held + 1001;
  present._TickDelayed();
  EXPECT_EQ(P(OTHER)->m_nDeadState, 1);
  EXPECT_TRUE(present.m_mapDelayedDie.empty()) << "a victim without model is forgotten too";
}

TEST_F(DamageTest, LeavingTheSceneDropsWhatIsHeldSoThatNothingShowsAfterTheNextEntry) {
  // A missile's damage on the player and the player's death wait for the hit.
  DamageList list;
  list.Add(Id(USER), HIT | Kind(1) | Serial(4), 30);
  present.Event_SkillDamageList(1, roles[OTHER], list.Get());
  present.Event_CreatureDie(user, roles[OTHER], 0);
  ASSERT_EQ(present.m_mapDelayedDamage.count(Id(USER)), 1u);
  ASSERT_EQ(present.m_mapDelayedDie.count(Id(USER)), 1u);
  ASSERT_TRUE(Items().empty());
  // The player leaves the map (as on a return to the selection) and enters
  // one again past both holds.
  ASSERT_EQ(present.SetScene(nullptr), 1);
  EXPECT_TRUE(present.m_mapDelayedDamage.empty());
  EXPECT_TRUE(present.m_mapDelayedDie.empty());
  ASSERT_EQ(present.SetScene(&presentScene), 1);
  ASSERT_NE(Enter(user), nullptr) << All();
  g_now += 5000;
  present.Tick(16);
  // Neither the damage's refresh nor the death's notice.
  EXPECT_TRUE(Heard().empty()) << ::testing::PrintToString(Heard());
  EXPECT_EQ(P(USER)->m_nDeadState, 0);
}

// ---- bad input ----

TEST_F(DamageTest, HostileListsAreLoggedAndNeverShowAnything) {
  CGameCreature* stranger = NewCreature(50, 50);
  lines.clear();  // the client's own present system, without map, saw it enter
  DamageList empty, strangers;
  strangers.Add(Id(NOBODY), HIT | Kind(2), 10);
  strangers.Add(0, HIT | Kind(3), -10);
  present.Event_SkillDamageList(1, nullptr, strangers.Get());
  EXPECT_TRUE(lines.empty()) << All();
  present.Event_SkillDamageList(1, user, nullptr);
  EXPECT_TRUE(LoggedError("pvDamageList", "CPresent::Event_SkillDamageList")) << All();
  present.Event_SkillDamageList(1, user, empty.Get());
  EXPECT_TRUE(LoggedError("!plistDamage->empty()", "CPresent::Event_SkillDamageList")) << All();
  present.Event_SkillDamageList(1, stranger, strangers.Get());
  EXPECT_TRUE(LoggedError("pPresentLauncher", "CPresent::Event_SkillDamageList")) << All();
  EXPECT_EQ(ErrorLines(), 3u) << All();
  lines.clear();
  present.Event_SkillDamageList(1, user, strangers.Get());
  EXPECT_TRUE(lines.empty()) << All();
  EXPECT_TRUE(Items().empty());
  EXPECT_TRUE(Heard().empty());
}

TEST_F(DamageTest, BadHitsAreLoggedAndAHiddenTargetKeepsItsDamage) {
  SReleaseParam release;
  SSkillPresentParam graph;
  SActionResult hit;
  hit.targetId = Id(OTHER);
  EXPECT_EQ(present.OnAction(0, &release, &graph, &hit), 0);
  EXPECT_TRUE(LoggedError("dwLauncherId", "CPresent::OnAction")) << All();
  EXPECT_EQ(present.OnAction(Id(USER), nullptr, &graph, &hit), 0);
  EXPECT_TRUE(LoggedError("pReleaseParam", "CPresent::OnAction")) << All();
  EXPECT_EQ(present.OnAction(Id(USER), &release, nullptr, &hit), 0);
  EXPECT_TRUE(LoggedError("pPresentParam", "CPresent::OnAction")) << All();
  EXPECT_EQ(present.OnAction(Id(USER), &release, &graph, nullptr), 0);
  EXPECT_TRUE(LoggedError("pHitInfo", "CPresent::OnAction")) << All();
  EXPECT_EQ(ErrorLines(), 4u);
  lines.clear();
  hit.targetId = Id(NOBODY);
  EXPECT_EQ(present.OnAction(Id(USER), &release, &graph, &hit), 0);
  EXPECT_TRUE(lines.empty()) << All();
  // A target that is fading out takes the hit as done and shows nothing.
  DamageList list;
  list.Add(Id(OTHER), HIT | Kind(1), 70);
  present.Event_SkillDamageList(1, user, list.Get());
  present.m_mapDelayedDie[Id(OTHER)] = {Id(USER), g_now};
  present.Event_CreatureLeaveScene(roles[OTHER], scene);
  hit.targetId = Id(OTHER);
  hit.serial = 0;
  EXPECT_EQ(present.OnAction(Id(USER), &release, &graph, &hit), 1);
  EXPECT_TRUE(Items().empty());
  EXPECT_EQ(present.m_mapDelayedDamage[Id(OTHER)].size(), 1u);
  EXPECT_EQ(present.m_mapDelayedDie.size(), 1u);
}

}  // namespace
