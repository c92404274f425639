// The combat pet's choice of attack: skills come from its master's active
// pet record, only enabled and learned ones, and only when the pet's level
// reaches what its kind asks. A skill without a target goes off at once at
// the pet's place; one aimed at a creature becomes the attack, unless the
// master ordered one; otherwise the normal attack.
#include <gtest/gtest.h>

#include "ai_test_support.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/gs_npc/pet_info.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_creature/target_info.h"
#include "shared/misc/game_expression.h"

namespace npctest {
namespace {

class AiPetSkillTest : public AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    SNpc& row = Monster(400);
    row.TameType = 1;
    row.AttRange = 100;
    kinds = new CTestResTable<SPetTypeData>();
    SetPetTypeTable(kinds);  // the table is the NPC system's from here on
    kinds->Add(1).Skills = {{611, 30}};  // 611 needs level 30; the others nothing
    owner = User(100, 100);
    pet = Npc(400, 130, 100);
    pet->SetOwner(owner, false);
    foe = Npc(400, 180, 100);
    foe->GetData().m_faction = 3;  // a monster's side: an enemy of the master's
    for (CGameCreature* c : {static_cast<CGameCreature*>(pet), static_cast<CGameCreature*>(foe)}) {
      c->ChangeSpecialState(SS_ATTACK, true, false);
      c->GetData().m_mp = 100;
      c->GetData().m_level = 20;
      c->GetData().m_skillPreTimeRate = 1.0f;
      c->GetData().m_useMpRate = 1.0f;
    }
    CPetList* list = GetGameSystemPet()->MakePetList(owner);
    ASSERT_NE(list, nullptr);
    record = list->AddTamedPet(pet);
    ASSERT_NE(record, nullptr);
    list->SetActive(record->key);
    ASSERT_EQ(list->GetActivePet(), record);
    ai = static_cast<CAICombatantPet*>(Give(pet, "combatant_pet"));
  }
  // A skill of that target type, learned by the pet unless told otherwise,
  // and listed on the record with its enabled flag.
  void PetSkill(int32_t id, int targetType, bool enabled, bool learned = true) {
    CSkillClass& c = items.AddSkill(id);
    c.SkillType = 1;
    c.SkillParty = 6;
    c.SkillMaxLevel = 10;
    c.IsPassive = false;
    c.Name = "pet skill";
    c.Release.HasLaunch = true;
    c.Release.TargetType = targetType;
    c.Release.MaxTargetRange = GetGameExpression()->Compile("150");
    if (learned) pet->GetSkills()->FindOrAddSkill(id, 1);
    SPetSkill entry;
    entry.id = id;
    entry.autoUse = enabled ? 1 : 0;
    record->skills.push_back(entry);
  }
  // Releases through the skill operator: of that skill, at the pet's place.
  int SkillUses(int32_t id) const {
    int n = 0;
    for (const SSkillUse& use : GetSkillUses())
      n += use.skillId == id && use.casterId == pet->GetObjectId() && use.targetKind == TARGET_POINT &&
           use.x == pet->m_position.x && use.y == pet->m_position.y;
    return n;
  }

  CTestResTable<SPetTypeData>* kinds = nullptr;
  CGameUser* owner = nullptr;
  CTestAiNpc* pet = nullptr;
  CTestAiNpc* foe = nullptr;
  SPetInfo* record = nullptr;
  CAICombatantPet* ai = nullptr;
};

TEST_F(AiPetSkillTest, TheFirstEnabledLearnedAimedSkillBecomesTheAttack) {
  const struct {
    const char* what;
    bool enabled, learned;
    int16_t level;
    int32_t mode;
  } cases[] = {
      {"enabled and learned", true, true, 30, AIATK_SKILL},
      {"disabled", false, true, 20, AIATK_NORMAL},
      {"not learned", true, false, 20, AIATK_NORMAL},
      {"below its kind's level", true, true, 29, AIATK_NORMAL},
      {"above its kind's level", true, true, 31, AIATK_SKILL},
  };
  int32_t id = 640;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    record->skills.clear();
    pet->GetData().m_level = c.level;
    // Each case its own aimed skill, which the kind wants at level 30.
    ++id;
    kinds->Add(1).Skills = {{id, 30}};
    PetSkill(id, 1, c.enabled, c.learned);
    ai->m_skillId = 0;
    ai->m_pSkillTarget = nullptr;
    ai->SelectAttackMode(foe, false);
    EXPECT_EQ(ai->m_petAttackMode, c.mode);
    if (c.mode == AIATK_SKILL) {
      EXPECT_EQ(ai->m_skillId, id);
      EXPECT_EQ(ai->m_pSkillTarget, foe);
    }
  }
}

TEST_F(AiPetSkillTest, AnOrderedSkillKeepsTheAimedOnesOutAndUntargetedOnesGoOffFirst) {
  PetSkill(620, 0, true);
  PetSkill(621, 0, true);
  PetSkill(622, 1, true);
  ai->SelectAttackMode(foe, false);
  EXPECT_EQ(SkillUses(620), 1) << "the first untargeted skill goes off at once";
  EXPECT_EQ(SkillUses(621), 0) << "one a pass";
  EXPECT_EQ(ai->m_petAttackMode, AIATK_SKILL);
  EXPECT_EQ(ai->m_skillId, 622);
  ai->m_skillOrdered = true;
  ai->m_skillId = 0;
  ai->SelectAttackMode(foe, false);
  EXPECT_EQ(ai->m_petAttackMode, AIATK_NORMAL);
  EXPECT_EQ(ai->m_skillId, 0);
}

TEST_F(AiPetSkillTest, InCombatTheChosenSkillIsReleasedAtItsTargetOncePerAttackInterval) {
  Row(400).AttSpeed = 2000;
  PetSkill(650, 1, true);
  pet->SetTarget(foe);
  const auto atFoe = [this]() {
    int n = 0;
    for (const SSkillUse& use : GetSkillUses())
      n += use.skillId == 650 && use.targetKind == TARGET_CREATURE && use.targetId == foe->GetObjectId();
    return n;
  };
  ai->m_lastAttackTime = 0;
  EvNowTime = 10000;
  ai->CombatUpdate();
  EXPECT_EQ(ai->m_petAttackMode, AIATK_SKILL);
  EXPECT_EQ(atFoe(), 1);
  EXPECT_EQ(ai->m_lastAttackTime, 10000u);
  EvNowTime = 11999;
  ai->CombatUpdate();
  EXPECT_EQ(atFoe(), 1) << "within the attack interval";
  EvNowTime = 12000;
  ai->CombatUpdate();
  EXPECT_EQ(atFoe(), 2);
}

TEST_F(AiPetSkillTest, WithoutAnActiveRecordThePetAttacksNormally) {
  PetSkill(630, 1, true);
  GetGameSystemPet()->GetPetList(owner)->ClearActive();
  ai->SelectAttackMode(foe, false);
  EXPECT_EQ(ai->m_petAttackMode, AIATK_NORMAL);
}

}  // namespace
}  // namespace npctest
