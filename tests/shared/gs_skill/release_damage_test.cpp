// A skill release's damage list when its hit dismounts a rider: the rider
// buff's release ends inside the hit and runs its end scripts, which empty
// the expression host's list; the hit must still be listed once, and the
// entries the end scripts made must stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_item/item_container.h"
#include "shared/misc/game_expression.h"
#include "../gs_creature/cre_test_support.h"
#include "../gs_item/item_test_system.h"

namespace release_damage_test {
namespace {

constexpr int32_t kRideBuff = 700;
constexpr uint16_t kHorse = 500;

class ReleaseDamageTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    ASSERT_TRUE(items.Start(false));
    EvNowTick = 100000;
    // The horse names its rider buff; the buff's end script heals the rider,
    // which lists an entry of its own.
    CItemClass& horse = items.AddClass(kHorse, 40);
    horse.m_OtherParam = std::to_string(kRideBuff);
    CBuffClass& ride = items.AddBuff(kRideBuff);
    ride.m_Type = CBuffClass::BUFF_TYPE_RIDER;
    ride.m_BuffMaxLevel = 10;
    ride.Release.HasLoading = true;
    GetGameExpression()->CompileList("Heal(5)", ride.Release.StageScripts[12]);
    caster = NewCreature(100, 100);
    caster->GetData().m_level = 20;
    rider = world->CreateUser();
    ASSERT_NE(rider, nullptr);
    rider->OnEnterWorld();
    rider->EnterScene(scene, 120, 100, 0);
    SCreData& d = rider->GetData();
    d.m_level = 20;
    d.m_maxHp.base = 5000;
    d.m_hp = 5000;
    // No dodge, parry or critical: the hit lands in full.
    d.m_dodgeRateAll = -10;
    d.m_party = 1;
    d.m_cHitRate[0] = -10;
    d.m_cHitRateAll = -10;
  }
  void TearDown() override {
    for (CGameCreature* c : {caster, static_cast<CGameCreature*>(rider)})
      if (c) c->GetSkills()->Destroy();
    SetCurrentRelease(nullptr);
    CreTest::TearDown();
    items.Stop();
  }

  // The rider on its horse, the rider buff carried by a running release
  // that applies its scripts.
  void Mount() {
    CItemInstance* item = items.system->CreateItem(kHorse, 0, 0, 0);
    ASSERT_NE(item, nullptr);
    const uint32_t serial = item->m_Serial;
    ASSERT_TRUE(rider->GetBag()->AddItem(item, false, 0));
    ASSERT_TRUE(rider->Ride(serial));
    CBuffInstance* buff = rider->GetSkills()->FindBuff(kRideBuff);
    ASSERT_NE(buff, nullptr);
    CReleaseAction* release = new CReleaseAction();
    buff->SetRelease(release);
    SReleaseTarget self;
    self.kind = 1;
    self.creature = rider;
    ASSERT_TRUE(release->Begin(RELEASE_BUFF, kRideBuff, &items.AddBuff(kRideBuff).Release, rider, self, true));
    release->FinishNow();
    ASSERT_EQ(release->state, RELEASE_STATE_LOADING);
  }

  // A launch-only skill of that id whose target script is the text given.
  SReleaseParam& Skill(int32_t id, const std::string& targetScript) {
    CSkillClass& c = items.AddSkill(id);
    c.SkillType = 1;
    c.SkillParty = 6;
    c.SkillMaxLevel = 10;
    c.IsPassive = false;
    SReleaseParam& r = c.Release;
    r.HasLaunch = true;
    r.TargetType = 1;
    r.Benefit = 0;
    r.MaxTargetRange = GetGameExpression()->Compile("150");
    GetGameExpression()->CompileList(targetScript.c_str(), r.StageScripts[9]);
    caster->GetSkills()->FindOrAddSkill(id, 1);
    return r;
  }

  SItemTestSystem items;
  CGameCreature* caster = nullptr;
  CGameUser* rider = nullptr;
};

TEST_F(ReleaseDamageTest, AHitThatDismountsKeepsItsEntryAndLeavesTheEndScriptsEntries) {
  const struct {
    const char* what;
    int heals;     // entries the skill lists before its hit
    int32_t instance;
    int32_t hp;    // the rider's HP before the skill (each heal adds 1)
  } cases[] = {
      {"in an instance", 0, 9, 5000},
      {"in an instance, past the first block of the list", 60, 9, 5000},
      {"killed outside an instance", 0, 0, 1},
      {"killed, past the first block of the list", 60, 0, 1},
  };
  int32_t skill = 340;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++skill;
    rider->m_bDead = 0;
    rider->m_bInBattle = 0;  // the last hit began a battle, which refuses a ride
    rider->GetData().m_hp = c.hp;
    rider->m_instanceId = c.instance;
    Mount();
    std::string script;
    for (int i = 0; i < c.heals; ++i) script += "Heal(1);";
    script += "ReleaseHitAndDmg(0, 1000)";
    const SReleaseParam& param = Skill(skill, script);
    // What the hit deals, computed as the release computes it.
    const int32_t taken = rider->CalcDamageReceived(1000, 0, rider, rider->GetData().m_level);
    ASSERT_GT(taken, 0);

    CReleaseAction release;
    SReleaseTarget aim;
    aim.kind = 1;
    aim.creature = rider;
    ASSERT_TRUE(release.Begin(RELEASE_SKILL, skill, &param, caster, aim, true));
    release.FinishNow();
    EXPECT_EQ(release.state, RELEASE_STATE_END);
    EXPECT_FALSE(rider->IsRide()) << "the hit dismounted the rider";
    EXPECT_EQ(rider->GetSkills()->FindBuff(kRideBuff), nullptr);

    int hits = 0, heals = 0;
    for (const SDamageInfo& e : release.GetDamageList()) {
      EXPECT_EQ(e.objectId, static_cast<uint32_t>(rider->GetObjectId()));
      if (e.amount > 0) {
        ++hits;
        EXPECT_EQ(e.amount, taken);
        EXPECT_EQ(e.flags & 0x3F, 1) << "a plain hit: no dodge, parry or critical";
        EXPECT_EQ((e.flags >> 6) & 3, RELEASE_SKILL);
      } else {
        ++heals;
      }
    }
    EXPECT_EQ(hits, 1) << "the hit is listed once";
    EXPECT_GE(heals, 1) << "the end script's heal stays listed";
    rider->GetSkills()->RemoveAllBuffs(true);
  }
}

}  // namespace
}  // namespace release_damage_test
