// The creature's skill records and container: learned-skill and buff forms,
// modifiers, the container's skills, cool-downs, composings and saved record,
// and the buff rules (add, replace, refuse, triggers, weakening, sync).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shared/gs_creature/game_user.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "../gs_creature/cre_test_support.h"
#include "../gs_item/item_test_system.h"

namespace {

using cretest::Bytes;
using cretest::CEventRecorder;
using cretest::LoadForRead;
using cretest::WrittenBytes;
using ev_base::EvMemPacket;

class SkillContainerTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    ASSERT_TRUE(items.Start(false));
    recorder.Listen<&g_evSkillAdded>();
    recorder.Listen<&g_evSkillRemoved>();
    recorder.Listen<&g_evSkillBuffAdded>();
    recorder.Listen<&g_evSkillBuffRemoved>();
    recorder.Listen<&g_evSkillBuffUpdate>();
    recorder.Listen<&g_evTalentClear>();
    owner = NewCreature(100, 100);
    skills = owner->GetSkills();
    EvNowTick = 100000;
    EvNowTime = 5000;
  }
  void TearDown() override {
    SetCurrentRelease(nullptr);
    SetDeBuffWeakTime(30000);
    CreTest::TearDown();
    items.Stop();
  }
  CSkillClass& Skill(int32_t id, int type = 1, int party = 0) {
    CSkillClass& c = items.AddSkill(id);
    c.SkillType = type;
    c.SkillParty = party;
    c.SkillMaxLevel = 10;
    c.IsPassive = false;
    return c;
  }
  CBuffClass& Buff(int32_t id, uint16_t type = 0) {
    CBuffClass& c = items.AddBuff(id);
    c.m_Type = type;
    c.m_BuffMaxLevel = 10;
    return c;
  }
  CBuffInstance* Made(int32_t id, int level) {
    CBuffInstance* b = CGsSkill::CreateBuffInstance(id, level, nullptr, 0, 0, 0);
    EXPECT_NE(b, nullptr);
    return b;
  }
  // A running buff release of that loading time.
  static CReleaseAction* Running(int32_t loading) {
    CReleaseAction* r = new CReleaseAction();
    r->kind = RELEASE_BUFF;
    r->state = 2;
    r->running = 1;
    r->loadingTime = static_cast<uint32_t>(loading);
    return r;
  }

  SItemTestSystem items;
  CEventRecorder recorder;
  CGameCreature* owner = nullptr;
  CSkillContainer* skills = nullptr;
};

// ---- learned-skill records ----

TEST_F(SkillContainerTest, LearnedSkillFormsCarryOnlyWhatDiffersFromTheDefaults) {
  Skill(300);
  struct Case {
    int level, exp;
    std::string bytes;
  } cases[] = {
      {1, 0, Bytes().u8(0).u16(300).str()},
      {3, 7, Bytes().u8(3).u16(300).u8(3).u16(7).str()},
      {1, 9, Bytes().u8(2).u16(300).u16(9).str()},
  };
  for (const Case& c : cases) {
    CSkillInstance s;
    s.SetResId(300);
    s.SetLevel(static_cast<uint8_t>(c.level));
    s.SetExp(static_cast<uint16_t>(c.exp));
    EvMemPacket out;
    out.BeginWrite();
    ASSERT_TRUE(s.SerializeSync(out));
    EXPECT_EQ(WrittenBytes(out), c.bytes) << c.level << "/" << c.exp;
    CSkillInstance back;
    back.SetLevel(9);
    EvMemPacket in;
    LoadForRead(in, c.bytes);
    ASSERT_TRUE(back.SerializeSync(in));
    EXPECT_TRUE(back.IsSame(s));
    EXPECT_EQ(back.GetClass(), items.skills->Find(300));
  }
}

TEST_F(SkillContainerTest, SavedSkillRefusesOtherVersionsAndUnknownIds) {
  Skill(300);
  EvMemPacket p;
  LoadForRead(p, Bytes().u8(2).u8(0).u16(300).str());
  EXPECT_EQ(CGsSkill::CreateSkillInstanceFromDatabase(p), nullptr);
  EXPECT_TRUE(Logged("ERRO [CSkillInstance::SerializeDatabase] Invalid Skill Version!\n")) << All();
  EvMemPacket q;
  LoadForRead(q, Bytes().u8(1).u8(0).u16(301).str());
  EXPECT_EQ(CGsSkill::CreateSkillInstanceFromDatabase(q), nullptr);
  EXPECT_TRUE(Logged("ERRO [CSkillInstance::SerializeDatabase] Skill ResId 301 NOT FOUND\n")) << All();
  EvMemPacket r;
  LoadForRead(r, Bytes().u8(1).u8(1).u16(300).u8(4).str());
  CSkillInstance* s = CGsSkill::CreateSkillInstanceFromDatabase(r);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetLevel(), 4);
  EXPECT_EQ(s->GetNeededExp(), 25);
  CGsSkill::DeleteSkillInstance(&s);
  EXPECT_EQ(s, nullptr);
}

TEST_F(SkillContainerTest, UseStatisticsTravelAsSixValuesWithTheTimeAsFloatBits) {
  SSkillUseStats stats;
  stats.useCount = 3;
  stats.damageTotal = 900;
  stats.counters[2] = -4;
  stats.time = 2.5f;
  int32_t values[SKILL_STAT_VALUES];
  stats.GetValues(values);
  int32_t bits;
  const float time = 2.5f;
  std::memcpy(&bits, &time, 4);
  EXPECT_EQ(values[0], 3);
  EXPECT_EQ(values[1], 900);
  EXPECT_EQ(values[4], -4);
  EXPECT_EQ(values[5], bits);
  SSkillUseStats back;
  back.SetValues(values);
  EXPECT_EQ(back.time, 2.5f);
  EXPECT_EQ(back.counters[2], -4);
  CSkillInstance s;
  s.m_stats = stats;
  s.ResetUseStatistics(1);
  EXPECT_EQ(s.m_stats.useCount, 0);
  EXPECT_EQ(s.m_stats.time, 0.0f);
  EXPECT_EQ(s.m_stats.flag, 1);
}

TEST_F(SkillContainerTest, ModifierAndDamageEntryRecords) {
  SSkillModifier m;
  EXPECT_TRUE(m.IsZero());
  m.criticalRate = -0.0f;
  EXPECT_TRUE(m.IsZero());
  SSkillModifier other;
  other.useMp = 32767;
  other.cdTime = 5;
  other.criticalRate = 0.5f;
  m.Add(other);
  m.Add(other);
  EXPECT_EQ(m.useMp, -2);  // 16-bit fields wrap
  EXPECT_EQ(m.cdTime, 10);
  EXPECT_EQ(m.criticalRate, 1.0f);
  EXPECT_FALSE(m.IsZero());
  m.Clear();
  EXPECT_TRUE(m.IsZero());
  SDamageInfo d;
  d.objectId = 9;
  d.flags = 0;
  d.amount = 77;
  d.Reset();
  EXPECT_EQ(d.objectId, 0u);
  EXPECT_EQ(d.flags, (1u << 0) | (1u << 13) | (1u << 15));
  EXPECT_EQ(d.amount, 0);
}

// ---- buff records ----

TEST_F(SkillContainerTest, SavedBuffFormsFollowTheirFlags) {
  Buff(40);
  CBuffInstance plain;
  plain.m_id = 40;
  EvMemPacket a;
  a.BeginWrite();
  ASSERT_TRUE(plain.SerializeDatabase(a));
  EXPECT_EQ(WrittenBytes(a), Bytes().u8(1).u8(0).u16(40).str());
  CBuffInstance rich;
  rich.m_id = 40;
  rich.m_level = 3;
  rich.SetParam(0, 5);
  EvMemPacket b;
  b.BeginWrite();
  ASSERT_TRUE(rich.SerializeDatabase(b));
  EXPECT_EQ(WrittenBytes(b), Bytes().u8(1).u8(3).u16(40).u8(3).u32(5).str());
  // A running release writes what is left of its loading time.
  CReleaseAction* r = Running(10000);
  r->elapsed = 2500;
  rich.SetRelease(r);
  rich.m_triggerCount = 2;
  EvMemPacket c;
  c.BeginWrite();
  ASSERT_TRUE(rich.SerializeNet(c));
  EXPECT_EQ(WrittenBytes(c), Bytes().u8(27).u16(40).u8(3).u32(5).u32(7500).u32(2).str());
  CBuffInstance* back = nullptr;
  EvMemPacket in;
  LoadForRead(in, WrittenBytes(c));
  back = CGsSkill::CreateBuffInstanceFromPacket(in);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_remainTime, 7500u);
  EXPECT_EQ(back->m_triggerCount, 2);
  EXPECT_EQ(back->GetParam(0), 5);
  EXPECT_EQ(back->GetClass(), items.buffs->Find(40));
  CGsSkill::DeleteBuffInstance(&back);
  // The sync form keeps only the level and parameters.
  EvMemPacket d;
  d.BeginWrite();
  ASSERT_TRUE(rich.SerializeSync(d));
  EXPECT_EQ(WrittenBytes(d), Bytes().u8(3).u16(40).u8(3).u32(5).str());
  EvMemPacket v;
  LoadForRead(v, Bytes().u8(9).u8(0).u16(40).str());
  EXPECT_EQ(CGsSkill::CreateBuffInstanceFromDatabase(v), nullptr);
  EXPECT_TRUE(Logged("ERRO [CBuffInstance::SerializeDatabase] Invalid Effect Version!\n")) << All();
}

TEST_F(SkillContainerTest, MadeBuffsHoldTheirLevelAndCaster) {
  Buff(40).m_BuffMaxLevel = 4;
  CGameCreature* caster = NewCreature(110, 100);
  struct Case {
    int asked, level, count;
  } cases[] = {{9, 4, 2}, {0, 1, 1}, {-3, 1, 0}, {2, 2, 3}};
  for (const Case& c : cases) {
    CBuffInstance* b = CGsSkill::CreateBuffInstance(40, c.asked, caster, c.count, 11, 12);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_level, c.level) << c.asked;
    EXPECT_EQ(b->HasParam(0), c.count == 1 || c.count == 2);
    EXPECT_EQ(b->HasParam(1), c.count == 2);
    EXPECT_EQ(b->m_casterId, static_cast<uint32_t>(caster->GetObjectId()));
    CGsSkill::DeleteBuffInstance(&b);
  }
  EXPECT_EQ(CGsSkill::CreateBuffInstance(41, 1, nullptr, 0, 0, 0), nullptr);
}

// ---- learned skills in the container ----

TEST_F(SkillContainerTest, AddingAKnownIdKeepsTheOneThereWithoutAnEvent) {
  Skill(300);
  CSkillInstance* first = skills->FindOrAddSkill(300, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(recorder.Fired("skill_added"), 1);
  CSkillInstance* second = CGsSkill::CreateSkillInstance(300, 5);
  EXPECT_EQ(skills->AddSkill(second), first);
  EXPECT_EQ(recorder.Fired("skill_added"), 1);
  CGsSkill::DeleteSkillInstance(&second);
  EXPECT_EQ(skills->FindOrAddSkill(300, 7)->GetLevel(), 2);
  EXPECT_EQ(skills->FindOrAddSkill(999, 1), nullptr);
  EXPECT_TRUE(skills->RemoveSkill(300));
  EXPECT_FALSE(skills->RemoveSkill(300));
  EXPECT_EQ(recorder.Fired("skill_removed"), 1);
}

TEST_F(SkillContainerTest, RemovingByTypeSortsSkillsIntoThreeSets) {
  Skill(1, 2, 0);
  Skill(2, 2, 5);
  Skill(3, 2, 6);
  Skill(4, 4, 0);
  Skill(5, 1, 0);
  Skill(6, 3, 2).IsTalent = true;
  struct Case {
    bool a, b, c;
    std::vector<int> kept;
  } cases[] = {
      {true, false, false, {3, 4, 5, 6}},
      {false, true, false, {1, 2, 3, 5}},
      {false, false, true, {1, 2, 4, 6}},
  };
  for (const Case& c : cases) {
    for (int id = 1; id <= 6; ++id) skills->FindOrAddSkill(id, 1);
    skills->RemoveSkillsByType(c.a, c.b, c.c);
    std::vector<int> kept;
    for (const auto& e : skills->GetSkills()) kept.push_back(e.first);
    EXPECT_EQ(kept, c.kept);
    skills->RemoveSkillsByType(true, true, true);
  }
  for (int id = 1; id <= 6; ++id) skills->FindOrAddSkill(id, 1);
  ASSERT_TRUE(skills->ClearTalents());
  EXPECT_EQ(skills->FindSkill(6), nullptr);
  EXPECT_NE(skills->FindSkill(5), nullptr);
  EXPECT_EQ(recorder.Fired("talent_clear"), 1);
}

TEST_F(SkillContainerTest, RemovingTheSkillOfTheOwnersCurrentReleaseIsRefused) {
  Skill(300);
  skills->FindOrAddSkill(300, 1);
  CReleaseAction current;
  current.kind = RELEASE_SKILL;
  current.sourceId = 300;
  current.caster = owner;
  SetCurrentRelease(&current);
  EXPECT_ANY_THROW(skills->RemoveSkill(300));
  EXPECT_NE(skills->FindSkill(300), nullptr);
  SetCurrentRelease(nullptr);
  EXPECT_TRUE(skills->RemoveSkill(300));
}

TEST_F(SkillContainerTest, LifeSkillExperienceRaisesTheLevelUpToTheOwners) {
  Skill(50, 3);
  struct Case {
    int ownerLevel, level, exp, gain, newLevel, newExp;
  } cases[] = {{10, 2, 12, 5, 3, 2}, {2, 2, 12, 5, 2, 14}, {10, 2, 1, 3, 2, 4}};
  for (const Case& c : cases) {
    owner->GetData().m_level = static_cast<int16_t>(c.ownerLevel);
    CSkillInstance* s = skills->FindOrAddSkill(50, c.level);
    s->SetLevel(static_cast<uint8_t>(c.level));
    s->SetExp(static_cast<uint16_t>(c.exp));
    skills->AddSkillExp(50, static_cast<uint16_t>(c.gain));
    EXPECT_EQ(s->GetLevel(), c.newLevel);
    EXPECT_EQ(s->GetExp(), c.newExp);
  }
}

// ---- cool-downs and the saved record ----

TEST_F(SkillContainerTest, CoolDownsAreSavedAsCalendarSecondsAndLoadedBack) {
  Skill(300).Release.TypeCDId = 77;
  Skill(301);
  EvNowTime = 1000;
  skills->SetSkillCdEndTime(300, EvNowTick + 2500);
  skills->SetSkillCdEndTime(301, EvNowTick - 1);
  EXPECT_EQ(skills->GetSkillCdEndTime(300), EvNowTick + 2500);
  EvMemPacket out;
  out.BeginWrite();
  ASSERT_TRUE(skills->SerializeSkillCd(out));
  EXPECT_EQ(WrittenBytes(out), Bytes().u16(2).u32(77).u32(1002).u32(301).u32(0).str());
  CGameCreature* other = NewCreature(120, 100);
  EvNowTime = 1001;
  EvNowTick = 500000;
  EvMemPacket in;
  LoadForRead(in, WrittenBytes(out));
  ASSERT_TRUE(other->GetSkills()->SerializeSkillCd(in));
  EXPECT_EQ(other->GetSkills()->GetSkillCdEndTime(300), 501000u);
  EXPECT_EQ(other->GetSkills()->GetSkillCdEndTime(301), 0u);
}

TEST_F(SkillContainerTest, LoadReadsItsPartsInOrderAndStopsAtTheFirstMissing) {
  Skill(300);
  Buff(40);
  items.AddRecipe(7);
  skills->FindOrAddSkill(300, 3);
  ASSERT_TRUE(skills->AddBuffById(40, 2, nullptr, 0, 0, 0, 1));
  skills->SetSkillCdEndTime(300, EvNowTick + 9000);
  ASSERT_TRUE(skills->AddComposingById(7));
  ev_base::EvDict saved;
  ASSERT_TRUE(skills->Save(saved));
  for (const char* key : {"skill", "effect", "skillcd", "composings", "compCD"})
    EXPECT_NE(saved.Find(key), nullptr) << key;
  struct Case {
    const char* removed;
    bool skill, buff, composing;
  } cases[] = {
      {nullptr, true, true, true},
      {"skillcd", false, false, false},
      {"effect", true, false, false},
      {"compCD", true, true, false},
  };
  for (const Case& c : cases) {
    ev_base::EvDict dict = saved;
    if (c.removed) dict.Remove(c.removed);
    CGameCreature* other = NewCreature(120, 100);
    CSkillContainer* s = other->GetSkills();
    EXPECT_TRUE(s->Load(dict)) << (c.removed ? c.removed : "all");
    EXPECT_EQ(s->FindSkill(300) != nullptr, c.skill);
    if (c.skill) {
      EXPECT_EQ(s->FindSkill(300)->GetLevel(), 3);
    }
    EXPECT_EQ(s->FindBuff(40) != nullptr, c.buff);
    EXPECT_EQ(s->HasComposing(7), c.composing);
    world->DestroyObject(other, true);
  }
}

TEST_F(SkillContainerTest, ComposingsReadBackOnlyKnownRecipes) {
  items.AddRecipe(7).NeedSkill = 50;
  items.AddRecipe(8).NeedSkill = 51;
  skills->AddComposingById(8);
  EvMemPacket in;
  LoadForRead(in, Bytes().u16(2).u16(7).u16(99).str());
  ASSERT_TRUE(skills->SerializeComposings(in));
  EXPECT_TRUE(skills->HasComposing(7));
  EXPECT_FALSE(skills->HasComposing(8));
  EXPECT_EQ(skills->GetComposings().size(), 1u);
  EXPECT_FALSE(skills->AddComposingById(99));
  std::vector<SItemCompose*> found;
  EXPECT_EQ(skills->CollectComposingsBySkill(50, found), 1);
  skills->RemoveComposingsBySkill(50);
  EXPECT_FALSE(skills->HasComposing(7));
}

TEST_F(SkillContainerTest, SavedRecordsWithBadCountsOrIdsFailOrAreSkippedWithALine) {
  Skill(300);
  Buff(40);
  // A count that promises more records than there are.
  EvMemPacket a;
  LoadForRead(a, Bytes().u16(3).u8(1).u8(0).u16(300).str());
  EXPECT_FALSE(skills->SkillSerializeDatabase(a));
  EXPECT_NE(skills->FindSkill(300), nullptr);
  // An unknown skill is skipped with its line; the next one is read.
  EvMemPacket b;
  LoadForRead(b, Bytes().u16(2).u8(1).u8(0).u16(301).u8(1).u8(0).u16(300).str());
  EXPECT_TRUE(skills->SkillSerializeDatabase(b));
  EXPECT_TRUE(Logged("ERRO [CSkillContainer::SkillSerializeDatabase] Skill Serialize ERROR!\n")) << All();
  // An unknown buff is never kept without its class.
  EvMemPacket c;
  LoadForRead(c, Bytes().u16(2).u8(1).u8(0).u16(41).u8(1).u8(0).u16(40).str());
  EXPECT_TRUE(skills->SerializeBuffs(c));
  EXPECT_EQ(skills->FindBuff(41), nullptr);
  EXPECT_NE(skills->FindBuff(40), nullptr);
  EXPECT_TRUE(LoggedPart("effect 41 has no definition")) << All();
}

TEST_F(SkillContainerTest, NetworkFormCarriesSkillsBuffsModifiersAndCoolDowns) {
  Skill(300);
  Skill(301);
  Buff(40);
  skills->FindOrAddSkill(300, 3);
  skills->FindOrAddSkill(301, 1);
  skills->AddBuffById(40, 2, nullptr, 1, 6, 0, 1);
  skills->GetOrCreateSkillModifier(300).damage = 15;
  skills->GetOrCreateSkillModifier(300).criticalRate = 0.25f;
  skills->SetSkillCdEndTime(301, EvNowTick + 4000);
  EvMemPacket out;
  out.BeginWrite();
  ASSERT_TRUE(skills->Serialize(out));
  CGameCreature* other = NewCreature(120, 100);
  EvNowTick += 1000;
  EvMemPacket in;
  LoadForRead(in, WrittenBytes(out));
  CSkillContainer* s = other->GetSkills();
  ASSERT_TRUE(s->Serialize(in));
  ASSERT_NE(s->FindSkill(300), nullptr);
  EXPECT_EQ(s->FindSkill(300)->GetLevel(), 3);
  ASSERT_NE(s->FindBuff(40), nullptr);
  EXPECT_EQ(s->FindBuff(40)->GetParam(0), 6);
  ASSERT_NE(s->FindSkillModifier(300), nullptr);
  EXPECT_EQ(s->FindSkillModifier(300)->damage, 15);
  EXPECT_EQ(s->FindSkillModifier(300)->criticalRate, 0.25f);
  EXPECT_EQ(s->GetSkillCdEndTime(301), EvNowTick + 4000);
  // Cut short, the form fails.
  const std::string bytes = WrittenBytes(out);
  EvMemPacket cut;
  LoadForRead(cut, bytes.substr(0, bytes.size() - 3));
  EXPECT_FALSE(NewCreature(130, 100)->GetSkills()->Serialize(cut));
}

// ---- buffs ----

TEST_F(SkillContainerTest, ABuffOfTheSameIdReplacesOrIsRefusedByLevel) {
  Buff(40);
  Buff(41).m_bOverlayOnSameLevel = true;
  struct Case {
    int id, held, offered;
    bool added, replaced;
  } cases[] = {
      {40, 3, 2, false, false}, {40, 2, 3, true, true}, {40, 2, 2, false, false}, {41, 2, 2, true, true},
  };
  for (const Case& c : cases) {
    skills->RemoveAllBuffs(true);
    ASSERT_TRUE(skills->AddBuff(Made(c.id, c.held), 1));
    CBuffInstance* b = Made(c.id, c.offered);
    const bool added = skills->AddBuff(b, 1);
    EXPECT_EQ(added, c.added) << c.id << " " << c.held << "->" << c.offered;
    if (!added) delete b;
    EXPECT_EQ(skills->GetBuffs().size(), 1u);
    EXPECT_EQ(skills->FindBuff(c.id)->m_level, added ? c.offered : c.held);
    if (added) {
      EXPECT_EQ(recorder.Last("skill_buff_added")[3], c.replaced ? 1u : 0u);
    }
  }
}

TEST_F(SkillContainerTest, ABuffOfTheSameTypeReplacesQuietlyUnlessItsReleaseRuns) {
  Buff(12, 7);
  Buff(13, 7);
  Buff(14, 0);
  Buff(15, 0);
  ASSERT_TRUE(skills->AddBuffById(12, 1, nullptr, 0, 0, 0, 1));
  ASSERT_TRUE(skills->AddBuffById(14, 1, nullptr, 0, 0, 0, 1));
  ASSERT_TRUE(skills->AddBuffById(15, 1, nullptr, 0, 0, 0, 1));
  EXPECT_EQ(skills->GetBuffs().size(), 3u);  // type 0 never replaces
  CReleaseAction current;
  current.kind = RELEASE_BUFF;
  current.sourceId = 12;
  SetCurrentRelease(&current);
  EXPECT_FALSE(skills->AddBuffById(13, 1, nullptr, 0, 0, 0, 1));
  EXPECT_ANY_THROW(skills->RemoveBuff(12));
  EXPECT_NE(skills->FindBuff(12), nullptr);
  SetCurrentRelease(nullptr);
  const int removed = recorder.Fired("skill_buff_removed");
  ASSERT_TRUE(skills->AddBuffById(13, 1, nullptr, 0, 0, 0, 1));
  EXPECT_EQ(skills->FindBuff(12), nullptr);
  EXPECT_EQ(recorder.Fired("skill_buff_removed"), removed);
  EXPECT_EQ(recorder.Last("skill_buff_added")[3], 0u);
  EXPECT_EQ(skills->GetBuffs().back()->m_id, 13);
}

// A replaced buff's release is stopped with its effects on, as a server runs
// it, and its end scripts add buffs of their own: one that only lengthens
// the list, and one that replaces a buff held before the replaced one. The
// new buff takes the replaced one's place and the scripts' changes stay.
TEST_F(SkillContainerTest, ABuffReplacedWhileItsEndScriptsChangeTheListKeepsTheirChanges) {
  CBuffClass& replaced = Buff(50, 7);
  replaced.Release.HasLoading = true;
  Buff(51, 7);  // replaces 50
  Buff(52);     // joins
  Buff(53, 8);  // replaces 54
  Buff(54, 8);
  const struct {
    const char* what;
    const char* endScript;
    std::vector<int32_t> held, after;
  } cases[] = {
      {"the end script adds a buff", "AddBuff(52)", {50}, {52, 51}},
      {"the end script replaces a buff held before", "AddBuff(53)", {54, 50}, {53, 51}},
  };
  float x = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    replaced.Release.StageScripts[12].clear();
    GetGameExpression()->CompileList(c.endScript, replaced.Release.StageScripts[12]);
    // A creature of its own, so the list holds only what the case adds.
    CGameCreature* creature = NewCreature(x += 20, 100);
    CSkillContainer* s = creature->GetSkills();
    for (int32_t id : c.held) ASSERT_TRUE(s->AddBuffById(id, 1, nullptr, 0, 0, 0, 1)) << id;
    CReleaseAction* release = new CReleaseAction();
    s->FindBuff(50)->SetRelease(release);
    SReleaseTarget self;
    self.kind = 1;
    self.creature = creature;
    ASSERT_TRUE(release->Begin(RELEASE_BUFF, 50, &replaced.Release, creature, self, true));
    release->FinishNow();
    ASSERT_EQ(release->state, RELEASE_STATE_LOADING);
    ASSERT_TRUE(s->AddBuffById(51, 1, nullptr, 0, 0, 0, 1));
    std::vector<int32_t> ids;
    for (const CBuffInstance* b : s->GetBuffs()) ids.push_back(b->m_id);
    EXPECT_EQ(ids, c.after);
    s->RemoveAllBuffs(true);
  }
  replaced.Release.StageScripts[12].clear();
}

TEST_F(SkillContainerTest, TriggersRunPerFlagAndEndTheBuffWhenUsedUp) {
  CBuffClass& c = Buff(40);
  GetGameExpression()->CompileList("1", c.SelfTriggers[3]);
  GetGameExpression()->CompileList("1", c.SelfTriggers[8]);
  struct Case {
    int count;
    std::vector<int> flags;
    int left;
    bool stays;
  } cases[] = {{3, {3, 8}, 1, true}, {1, {3, 8}, -1, false}, {2, {0, 5}, 2, true}, {2, {}, 2, true}};
  for (const Case& k : cases) {
    skills->RemoveAllBuffs(true);
    CBuffInstance* b = Made(40, 1);
    b->m_triggerCount = k.count;
    ASSERT_TRUE(skills->AddBuff(b, 1));
    b->SetRelease(Running(0));
    for (int f : k.flags) skills->MarkTrigger(f, 0);
    skills->Tick(10);
    // A used-up buff's release is stopped in the tick, which takes the buff
    // away at its end; read the count only from a buff still held.
    const CBuffInstance* after = skills->FindBuff(40);
    if (k.stays) {
      ASSERT_NE(after, nullptr) << k.count;
      EXPECT_EQ(after->m_triggerCount, k.left) << k.count;
    } else {
      EXPECT_EQ(after, nullptr) << k.count;
    }
    EXPECT_FALSE(skills->GetTriggerFlag(3));
    skills->Tick(10);
    EXPECT_EQ(skills->FindBuff(40) != nullptr, k.stays) << k.count;
  }
}

TEST_F(SkillContainerTest, AMissedTriggerCountsOnlyWhenTheClassSaysSo) {
  CBuffClass& c = Buff(40);
  GetGameExpression()->CompileList("1", c.SelfTriggers[4]);
  c.m_Trigger_MissRate = GetGameExpression()->Compile("1");
  for (bool countMiss : {false, true}) {
    c.m_bTrigger_CountMiss = countMiss;
    skills->RemoveAllBuffs(true);
    CBuffInstance* b = Made(40, 1);
    b->m_triggerCount = 3;
    ASSERT_TRUE(skills->AddBuff(b, 1));
    b->SetRelease(Running(0));
    skills->MarkTrigger(4, 0);
    skills->Tick(1);
    EXPECT_EQ(b->m_triggerCount, countMiss ? 2 : 3);
  }
  delete c.m_Trigger_MissRate;
  c.m_Trigger_MissRate = nullptr;
}

// The miss chance of a target list is the owner's, as for the self list; only
// the list itself runs on the partner.
TEST_F(SkillContainerTest, ATargetTriggersMissChanceIsTheOwners) {
  CBuffClass& c = Buff(40);
  CGameCreature* partner = NewCreature(140, 100);
  const int32_t ownerId = owner->GetObjectId();
  const int32_t partnerId = partner->GetObjectId();
  // A list that runs drops the count; a miss (not counted) leaves it.
  GetGameExpression()->CompileList("1", c.TargetTriggers[8]);
  struct Case {
    int32_t missWhenSelfIs;
    int left;
  } cases[] = {{ownerId, 3}, {partnerId, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.missWhenSelfIs);
    c.m_Trigger_MissRate = GetGameExpression()->Compile(("selfGetId == " + std::to_string(k.missWhenSelfIs)).c_str());
    ASSERT_NE(c.m_Trigger_MissRate, nullptr);
    c.m_bTrigger_CountMiss = false;
    skills->RemoveAllBuffs(true);
    CBuffInstance* b = Made(40, 1);
    b->m_triggerCount = 3;
    ASSERT_TRUE(skills->AddBuff(b, 1));
    b->SetRelease(Running(0));
    skills->MarkTrigger(8, static_cast<uint32_t>(partnerId));
    skills->Tick(1);
    EXPECT_EQ(b->m_triggerCount, k.left);
    delete c.m_Trigger_MissRate;
    c.m_Trigger_MissRate = nullptr;
  }
}

// A player's passive skills answer the marked triggers: the self list on the
// player, the target list on the partner, each unless the skip roll says so;
// another creature's passives never run.
TEST_F(SkillContainerTest, PassiveTriggersRunForAPlayerOnThePlayerAndThePartner) {
  CSkillClass& c = Skill(70);
  c.IsPassive = true;
  c.HasTriggers = true;
  GetGameExpression()->CompileList("AddStr(2)", c.SelfTriggers[3]);
  GetGameExpression()->CompileList("AddStr(5)", c.TargetTriggers[3]);
  CGameUser* player = world->CreateUser();
  ASSERT_NE(player, nullptr);
  player->OnEnterWorld();
  player->EnterScene(scene, 120, 100, 0);
  CGameCreature* partner = NewCreature(140, 100);
  struct Case {
    const char* what;
    CGameCreature* owner;
    int flag;
    const char* skip;
    int ownerGain, partnerGain;
  } cases[] = {
      {"marked", player, 3, nullptr, 2, 5},
      {"another flag", player, 4, nullptr, 0, 0},
      {"skipped", player, 3, "1", 0, 0},
      {"not a player", owner, 3, nullptr, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.Release.ExpressionMissRate = k.skip ? GetGameExpression()->Compile(k.skip) : nullptr;
    CSkillContainer* s = k.owner->GetSkills();
    ASSERT_NE(s->FindOrAddSkill(70, 1), nullptr);
    const int32_t ownerBefore = k.owner->GetData().m_str.bonus;
    const int32_t partnerBefore = partner->GetData().m_str.bonus;
    s->MarkTrigger(k.flag, static_cast<uint32_t>(partner->GetObjectId()));
    s->Tick(1);
    EXPECT_EQ(k.owner->GetData().m_str.bonus - ownerBefore, k.ownerGain);
    EXPECT_EQ(partner->GetData().m_str.bonus - partnerBefore, k.partnerGain);
    EXPECT_FALSE(s->GetTriggerFlag(k.flag)) << "the tick clears the flags";
    delete c.Release.ExpressionMissRate;
    c.Release.ExpressionMissRate = nullptr;
  }
}

TEST_F(SkillContainerTest, FindSkillByNameTakesTheFirstLearnedInIdOrder) {
  Skill(82).Name = "Blow";
  Skill(81).Name = "Blow";
  Skill(83).Name = "Guard";
  struct Case {
    const char* name;
    int32_t id;  // 0: none
  } cases[] = {{"Blow", 0}, {"Guard", 0}};
  for (const Case& k : cases) EXPECT_EQ(skills->FindSkillByName(k.name), nullptr) << "nothing learned: " << k.name;
  for (int32_t id : {83, 82, 81}) ASSERT_NE(skills->FindOrAddSkill(id, 1), nullptr);
  const Case learned[] = {{"Blow", 81}, {"Guard", 83}, {"blow", 0}, {"Blo", 0}};
  for (const Case& k : learned) {
    CSkillInstance* found = skills->FindSkillByName(k.name);
    EXPECT_EQ(found ? found->GetResId() : 0, k.id) << k.name;
  }
  EXPECT_EQ(skills->FindSkillByName(nullptr), nullptr);
}

TEST_F(SkillContainerTest, AnEndedReleaseRemovesItsBuffWithItsEvent) {
  Buff(40, CBuffClass::BUFF_TYPE_RIDER);
  ASSERT_TRUE(skills->AddBuffById(40, 1, nullptr, 0, 0, 0, 1));
  skills->FindBuff(40)->SetRelease(Running(100));
  owner->m_rideItemSerial = 5;
  skills->Tick(60);
  EXPECT_NE(skills->FindBuff(40), nullptr);
  skills->Tick(60);
  EXPECT_EQ(skills->FindBuff(40), nullptr);
  EXPECT_EQ(recorder.Last("skill_buff_removed")[1], 40u);
  EXPECT_FALSE(owner->IsRide());  // a rider buff takes the riding state along
}

// The container counts a buff's loading as the release's own tick does:
// the same time (wrapping as it does), the same end, and the current
// release cleared after it.
TEST_F(SkillContainerTest, ABuffsReleaseCountsItsTimeAsItsOwnTickDoes) {
  struct Case {
    uint32_t loading, elapsed, step;
  } cases[] = {
      {100, 0, 60},             // counts
      {100, 40, 59},            // one short of the end
      {100, 40, 60},            // reaches the end
      {100, 0xFFFFFFF0u, 0x20},  // wraps below the end
      {0, 5, 16},               // open-ended
  };
  Buff(41);
  CReleaseAction marker;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.elapsed << "+" << c.step << " of " << c.loading);
    skills->RemoveAllBuffs(true);
    ASSERT_TRUE(skills->AddBuffById(41, 1, nullptr, 0, 0, 0, 1));
    CReleaseAction* inBuff = Running(static_cast<int32_t>(c.loading));
    std::unique_ptr<CReleaseAction> alone(Running(static_cast<int32_t>(c.loading)));
    for (CReleaseAction* r : {inBuff, alone.get()}) r->elapsed = c.elapsed;
    skills->FindBuff(41)->SetRelease(inBuff);
    SetCurrentRelease(&marker);
    alone->Tick(static_cast<int32_t>(c.step));
    const CReleaseAction* currentAlone = GetCurrentRelease();
    SetCurrentRelease(&marker);
    skills->Tick(static_cast<int32_t>(c.step));
    EXPECT_EQ(GetCurrentRelease(), currentAlone);
    // A stage that has ended waits for its owner, which the container is.
    const bool ended = alone->state == RELEASE_STATE_END || (alone->IsRunning() && !alone->running);
    CBuffInstance* kept = skills->FindBuff(41);
    ASSERT_EQ(kept == nullptr, ended);
    if (!kept) continue;
    EXPECT_EQ(kept->GetRelease()->elapsed, alone->elapsed);
    EXPECT_EQ(kept->GetRelease()->state, alone->state);
  }
  SetCurrentRelease(nullptr);
}

TEST_F(SkillContainerTest, RepeatedDebuffsFromOneUserWeakenWithinTheWindow) {
  Buff(60).m_DeBuffWeakType = 4;
  CGameCreature* caster = world->CreateUser();
  CGameCreature* target = world->CreateUser();
  ASSERT_NE(caster, nullptr);
  ASSERT_NE(target, nullptr);
  struct Case {
    uint32_t at;
    bool added;
    int32_t loading;
  } cases[] = {{0, true, 8000}, {10000, true, 4000}, {20000, false, 0}, {40001, true, 8000}};
  const uint32_t start = EvNowTick;
  for (const Case& c : cases) {
    EvNowTick = start + c.at;
    target->GetSkills()->RemoveAllBuffs(true);
    CBuffInstance* b = CGsSkill::CreateBuffInstance(60, 1, caster, 0, 0, 0);
    if (!target->GetSkills()->AddBuff(b, 1)) {
      EXPECT_FALSE(c.added) << c.at;
      delete b;
      continue;
    }
    EXPECT_TRUE(c.added) << c.at;
    CReleaseAction* r = Running(8000);
    r->caster = target;
    b->SetRelease(r);
    target->GetSkills()->DoDeBuffWeak(b);
    EXPECT_EQ(r->loadingTime, static_cast<uint32_t>(c.loading)) << c.at;
  }
  target->GetSkills()->RemoveAllBuffs(true);
  SetDeBuffWeakTime(0);
  EXPECT_FALSE(IsDeBuffWeakPair(static_cast<uint32_t>(caster->GetObjectId()),
                                static_cast<uint32_t>(target->GetObjectId())));
}

TEST_F(SkillContainerTest, TheSyncFormListsVisibleBuffsAndItsReaderDropsTheRest) {
  Buff(40);
  Buff(41).m_bHide = true;
  Buff(42);
  skills->AddBuffById(40, 2, nullptr, 0, 0, 0, 1);
  skills->AddBuffById(41, 1, nullptr, 0, 0, 0, 1);
  EvMemPacket out;
  out.BeginWrite();
  ASSERT_TRUE(skills->SerializeBuffSync(out));
  EXPECT_EQ(WrittenBytes(out), Bytes().u8(1).u8(1).u16(40).u8(2).str());
  CGameCreature* other = NewCreature(120, 100);
  CSkillContainer* s = other->GetSkills();
  s->AddBuffById(41, 1, nullptr, 0, 0, 0, 1);
  s->AddBuffById(42, 1, nullptr, 0, 0, 0, 1);
  EvMemPacket in;
  LoadForRead(in, WrittenBytes(out));
  ASSERT_TRUE(s->SerializeBuffSync(in));
  ASSERT_EQ(s->GetBuffs().size(), 1u);
  EXPECT_EQ(s->FindBuff(40)->m_level, 2);
  // A short body fails and leaves what was read.
  EvMemPacket shortBody;
  LoadForRead(shortBody, Bytes().u8(2).u8(0).u16(42).u8(1).str());
  EXPECT_FALSE(s->SerializeBuffSync(shortBody));
  EXPECT_NE(s->FindBuff(42), nullptr);
  // An id without a definition is refused with a line.
  EvMemPacket unknown;
  LoadForRead(unknown, Bytes().u8(1).u8(0).u16(49).str());
  EXPECT_TRUE(s->SerializeBuffSync(unknown));
  EXPECT_TRUE(s->GetBuffs().empty());
  EXPECT_TRUE(LoggedPart("effect 49 has no definition")) << All();
}

TEST_F(SkillContainerTest, SavedRiderAndFlightBuffsAreNotRestored) {
  Buff(40, CBuffClass::BUFF_TYPE_RIDER);
  Buff(41, CBuffClass::BUFF_TYPE_FLIGHT);
  Buff(42, 3);
  EvMemPacket in;
  LoadForRead(in, Bytes().u16(3).u8(1).u8(0).u16(40).u8(1).u8(0).u16(41).u8(1).u8(0).u16(42).str());
  ASSERT_TRUE(skills->SerializeBuffs(in));
  ASSERT_EQ(skills->GetBuffs().size(), 1u);
  EXPECT_EQ(skills->GetBuffs().front()->m_id, 42);
}

TEST_F(SkillContainerTest, DungeonOnlyBuffsAndAddConditionsRefuse) {
  Buff(40).Release.bDungeonOnly = true;
  CBuffClass& guarded = Buff(41);
  GetGameExpression()->CompileList("0", guarded.m_pAddCondition);
  CGsLocalize::SetShowNotFound(true);  // the key stands for its text
  EXPECT_FALSE(skills->AddBuffById(40, 1, nullptr, 0, 0, 0, 1));
  CGsLocalize::SetShowNotFound(false);
  EXPECT_EQ(skills->GetMessage(), "msg_dungeon_only");
  EXPECT_FALSE(skills->AddBuffById(41, 1, nullptr, 0, 0, 0, 1));
  EXPECT_TRUE(skills->GetMessage().empty());
  EXPECT_TRUE(skills->GetBuffs().empty());
}

TEST_F(SkillContainerTest, TheDestructorReportsAMissingDestroy) {
  Skill(300);
  Buff(40);
  CSkillContainer* loose = new CSkillContainer(nullptr);
  loose->FindOrAddSkill(300, 1);
  loose->AddBuffById(40, 1, nullptr, 0, 0, 0, 1);
  delete loose;
  EXPECT_TRUE(LoggedPart("[CSkillContainer::~CSkillContainer]")) << All();
  EXPECT_TRUE(LoggedPart("(1, 1, 0)")) << All();
  lines.clear();
  CSkillContainer* clean = new CSkillContainer(nullptr);
  clean->FindOrAddSkill(300, 1);
  clean->Destroy();
  delete clean;
  EXPECT_FALSE(LoggedPart("[CSkillContainer::~CSkillContainer]")) << All();
}

}  // namespace
