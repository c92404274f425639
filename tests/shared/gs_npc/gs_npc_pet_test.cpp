// The pet system: abstract by name and absent while the game lists none;
// its settings from "pet_config.ini"; taming and feeding with their
// notices; the small pet's points, growth and the buffs it gives its owner.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "npc_test_support.h"
#include "shared/gs_chat/chat_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"

namespace {

using npctest::NpcTest;

class PetNpc : public CGameCreature {
 public:
  bool IsNpc() const override { return true; }
  int32_t GetNpcResId() const override { return m_row.ID; }
  SNpc* GetNpcRes() override { return m_bRow ? &m_row : nullptr; }
  bool m_bRow = true;
  SNpc m_row;
};

class GsPetTest : public NpcTest {
 protected:
  void SetUp() override {
    NpcTest::SetUp();
    PutLanguage();
    ASSERT_TRUE(StartLocalize());
    CGsLocalize::SetShowNotFound(true);  // a notice shows its key
    SetCurrentRelease(nullptr);
  }
  void TearDown() override {
    if (pets)
      for (auto& c : creatures) pets->FreePetList(c.get());
    items.Stop();
    creatures.clear();
    CGsLocalize::SetShowNotFound(false);
    SetCurrentRelease(nullptr);
    NpcTest::TearDown();
  }
  // The item, skill, chat and pet systems; the pet settings file first.
  void Start(const std::string& config = "") {
    if (!config.empty()) Put("local/common/npc/pet_config.ini", config);
    items.moreSystems = "chat = ChatRecordingSystem\npet = CGameSystemPetTest\n";
    ASSERT_TRUE(items.Start(false)) << All();
    pets = static_cast<CGameSystemPetTest*>(GetGameSystemPet());
    ASSERT_NE(pets, nullptr);
    chattest::ChatTestSystem::Calls().clear();
  }
  template <class T = CGameUser>
  T* Make(int level = 10) {
    creatures.emplace_back(new T());
    T* c = static_cast<T*>(creatures.back().get());
    c->GetData().m_level = static_cast<int16_t>(level);
    return c;
  }
  CGameUser* Tamer(int level = 10) {
    CGameUser* u = Make(level);
    u->GetData().m_party = 4;
    return u;
  }
  PetNpc* Wild(int level = 5) {
    PetNpc* n = Make<PetNpc>(level);
    n->m_row.ID = 201;
    n->m_row.TameType = 1;
    return n;
  }
  std::vector<std::string> Notices() const {
    std::vector<std::string> out;
    for (const chattest::SChatCall& c : chattest::ChatTestSystem::Calls()) out.push_back(c.text);
    return out;
  }
  // The small pet of a new list, held.
  SPetInfo* SmallPet(CGameCreature* owner, int level = 1) {
    SPetInfo* pet = pets->MakePetList(owner)->GetSmallPet();
    pet->state = 1;
    pet->npcId = 1;
    pet->petKind = PET_KIND_SMALL;
    pet->data.m_level = static_cast<int16_t>(level);
    pet->data.m_name = "Pip";
    return pet;
  }

  SItemTestSystem items;
  CGameSystemPetTest* pets = nullptr;
  std::vector<std::unique_ptr<CGameCreature>> creatures;
};

TEST_F(GsPetTest, TheSharedClassRefusesToBeMadeAndIsAbsentUntilListed) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGameSystemPet"), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot instanciate abstract class CGameSystemPet.")) << All();
  ASSERT_TRUE(StartSystems("chat = ChatRecordingSystem\n"));
  EXPECT_EQ(GetGameSystemPet(), nullptr);
  StopSystems();
  Start();
  EXPECT_EQ(GetGameSystemPet(), pets);
  EXPECT_TRUE(pets->IsKindOf(&CGameSystemPet::ms_classType));
}

TEST_F(GsPetTest, WithoutASettingsFileTheDefaultsHold) {
  Start();
  EXPECT_EQ(pets->MaxSmalllPetLev, 99);
  EXPECT_EQ(pets->MinLevHaveTalent, 1);
  EXPECT_EQ(pets->PointPerLev, 1);
  EXPECT_EQ(pets->PointScale, 1);
  EXPECT_EQ(pets->CloseRateTimer, 120);
  EXPECT_EQ(pets->CloseRateDead, 20);
  EXPECT_TRUE(pets->m_PetFoodMap.empty());
  EXPECT_FALSE(LoggedPart("pet_config")) << All();
}

TEST_F(GsPetTest, SettingsAreReadInEightBitsAndFoodPairsSkipIdZero) {
  Start("[SmallPet]\nMaxSmalllPetLev = 300\nMinLevHaveTalent = 10\nPointPerLev = 2\n"
        "PetFoodMap = \"101,food_a;0,food_b;102\"\n[CombatPet]\nDropBodyPendCount = 4\n"
        "[AutoFeed]\nSmallPetAutoFeed = true\n");
  EXPECT_EQ(pets->MaxSmalllPetLev, 300 % 256);
  EXPECT_EQ(pets->MinLevHaveTalent, 10);
  EXPECT_EQ(pets->PointPerLev, 2);
  EXPECT_EQ(pets->PointScale, 1) << "a missing key keeps its value";
  EXPECT_EQ(pets->DropBodyPendCount, 4);
  EXPECT_TRUE(pets->SmallPetAutoFeed);
  ASSERT_EQ(pets->m_PetFoodMap.size(), 1u);
  EXPECT_EQ(pets->GetPetFoodName(101), "food_a");
  EXPECT_EQ(pets->GetPetFoodName(102), "");
  EXPECT_EQ(pets->GetPetFoodName(0), "");
  // Points by level: none below the first level, then two a level.
  EXPECT_EQ(pets->GetLevelPoints(12), 6);
  EXPECT_EQ(pets->GetLevelPoints(9), 0);
}

TEST_F(GsPetTest, TheSampleSettingsLoad) {
  std::filesystem::create_directories("local/common/npc");
  std::filesystem::copy_file(EV_CLIENT_DIR "/local/common/npc/pet_config.ini", "local/common/npc/pet_config.ini");
  Start();
  EXPECT_EQ(pets->MaxSmalllPetLev, 60);
  EXPECT_EQ(pets->MinLevHaveTalent, 5);
  EXPECT_EQ(pets->m_PetFoodMap.size(), 2u);
}

// ---- taming ----

TEST_F(GsPetTest, TamingIsRefusedWithTheRightNotice) {
  Start();
  struct Case {
    const char* what;
    std::function<void(CGameUser*, PetNpc*)> prepare;
    bool answer;
    const char* notice;  // null: none
  };
  const Case kCases[] = {
      {"a free slot and no active pet", [](CGameUser*, PetNpc*) {}, true, nullptr},
      {"a user of another party", [](CGameUser* u, PetNpc*) { u->GetData().m_party = 1; }, false, nullptr},
      {"no row", [](CGameUser*, PetNpc* n) { n->m_bRow = false; }, false, "msg_pet_cannot_tame_nottame"},
      {"no pet kind", [](CGameUser*, PetNpc* n) { n->m_row.TameType = 0; }, false, "msg_pet_cannot_tame_nottame"},
      {"a titled NPC", [](CGameUser*, PetNpc* n) { n->m_row.title = 1; }, false, "msg_pet_cannot_tame_nottame"},
      {"a stronger NPC", [](CGameUser*, PetNpc* n) { n->GetData().m_level = 11; }, false,
       "msg_pet_cannot_tame_levlower"},
      {"three pets, one inactive",
       [this](CGameUser* u, PetNpc*) {
         CPetList* list = pets->GetPetList(u);
         for (int i = 0; i < 3; ++i) list->GetRecord(i)->npcId = 5 + i;
       },
       false, "msg_pet_num_enough_error"},
      {"an active pet",
       [this](CGameUser* u, PetNpc*) {
         CPetList* list = pets->GetPetList(u);
         list->GetRecord(1)->npcId = 5;
         list->GetRecord(1)->state = 2;
       },
       false, "msg_pet_tame_exists_error"},
  };
  for (const Case& c : kCases) {
    CGameUser* user = Tamer();
    ASSERT_NE(pets->MakePetList(user), nullptr);
    PetNpc* npc = Wild();
    c.prepare(user, npc);
    chattest::ChatTestSystem::Calls().clear();
    EXPECT_EQ(pets->CanTame(npc, user), c.answer) << c.what;
    if (c.notice) {
      ASSERT_EQ(Notices(), std::vector<std::string>{c.notice}) << c.what;
      EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].flags, 18);
      EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].channel, 7);
    } else {
      EXPECT_TRUE(Notices().empty()) << c.what;
    }
  }
  // A user without a list has no room.
  chattest::ChatTestSystem::Calls().clear();
  EXPECT_FALSE(pets->CanTame(Wild(), Tamer()));
  EXPECT_EQ(Notices(), std::vector<std::string>{"msg_pet_num_enough_error"});
}

TEST_F(GsPetTest, ATamedNpcTakesTheFirstFreeCombatSlot) {
  Start();
  CGameUser* user = Tamer();
  CPetList* list = pets->MakePetList(user);
  PetNpc* npc = Wild();
  npc->m_row.PetSkills = {{21, 1.0f}, {22, 0.5f}};
  npc->GetData().m_name = "Wolf";
  list->GetRecord(0)->npcId = 9;
  list->GetRecord(1)->npcId = 9;
  SPetInfo* tamed = list->AddTamedPet(npc);
  ASSERT_EQ(tamed, list->GetRecord(2));
  EXPECT_EQ(tamed->npcId, 201);
  EXPECT_EQ(tamed->state, 1);
  EXPECT_EQ(tamed->enjoyRate, 50);
  EXPECT_EQ(tamed->nameByte, 0);
  EXPECT_EQ(tamed->data.m_name, "Wolf");
  ASSERT_EQ(tamed->skills.size(), 2u);
  EXPECT_EQ(tamed->skills[1].id, 22);
  EXPECT_EQ(list->AddTamedPet(npc), nullptr) << "full";
  list->ReleaseCombatPet(1);
  EXPECT_EQ(list->AddTamedPet(npc), list->GetRecord(1));
}

// ---- feeding ----

TEST_F(GsPetTest, FeedingNeedsALivingActivePetAndAFoodOfItsRow) {
  Start();
  auto rows = new CTestResTable<SNpc>();
  rows->Add(201).Foods = {2001};
  SetNpcTable(rows);
  items.AddClass(2001, 70).m_MinLevel = 3;
  items.AddClass(2002, 70);
  items.AddClass(2003, 30);
  std::unique_ptr<CItemInstance> meat(items.system->CreateItem(2001, 0, 0, 0));
  std::unique_ptr<CItemInstance> fish(items.system->CreateItem(2002, 0, 0, 0));
  std::unique_ptr<CItemInstance> potion(items.system->CreateItem(2003, 0, 0, 0));
  CGameUser* user = Tamer();
  SPetInfo pet;
  pet.npcId = 201;
  pet.state = 1;
  pet.data.m_level = 5;
  EXPECT_TRUE(pets->CanFeedPet(user, &pet, meat.get()));
  EXPECT_TRUE(Notices().empty());
  EXPECT_FALSE(pets->CanFeedPet(user, &pet, fish.get()));
  EXPECT_EQ(Notices(), std::vector<std::string>{"msg_petfeed_pet_notmatch"});
  EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].flags, 17);
  EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].target, user);
  chattest::ChatTestSystem::Calls().clear();
  EXPECT_FALSE(pets->CanFeedPet(user, &pet, potion.get())) << "no food";
  pet.data.m_level = 2;
  EXPECT_FALSE(pets->CanFeedPet(user, &pet, meat.get())) << "below the food's level";
  pet.data.m_level = 5;
  pet.dead = 1;
  EXPECT_FALSE(pets->CanFeedPet(user, &pet, meat.get()));
  pet.dead = 0;
  pet.state = 0;
  EXPECT_FALSE(pets->CanFeedPet(user, &pet, meat.get()));
  EXPECT_TRUE(Notices().empty()) << "only a food of another kind is told";
  EXPECT_ANY_THROW(pets->CanFeedPet(user, &pet, nullptr));
  for (auto* item : {meat.release(), fish.release(), potion.release()}) CGsItem::DeleteItem(item);
}

// ---- the small pet ----

// The owner's buffs in the order they were added.
std::vector<int32_t> BuffIds(CGameCreature* c) {
  std::vector<int32_t> ids;
  for (const CBuffInstance* b : c->GetSkills()->GetBuffs()) ids.push_back(b->m_id);
  return ids;
}

// Gives each buff without one a running release, so a stop shows on it.
void RunBuffReleases(CGameCreature* c) {
  for (CBuffInstance* b : c->GetSkills()->GetBuffs())
    if (!b->GetRelease()) {
      CReleaseAction* r = new CReleaseAction();
      r->state = RELEASE_STATE_LOADING;
      r->running = 1;
      b->SetRelease(r);
    }
}

// The owner's buffs whose release was stopped, in buff order.
std::vector<int32_t> StoppedBuffIds(CGameCreature* c) {
  std::vector<int32_t> ids;
  for (const CBuffInstance* b : c->GetSkills()->GetBuffs())
    if (b->GetRelease() && b->GetRelease()->endReason >= 0) ids.push_back(b->m_id);
  return ids;
}

TEST_F(GsPetTest, PointsFollowTheLevelAndResetToTheTalentPoints) {
  Start("[SmallPet]\nMinLevHaveTalent = 1\nPointPerLev = 1\n");
  CGameUser* owner = Make();
  SPetInfo* pet = SmallPet(owner, 5);
  EXPECT_EQ(pet->GetTalentPoints(), 5);
  pet->data.m_level = 0;
  EXPECT_EQ(pet->GetTalentPoints(), 0);
  pet->data.m_level = 5;
  pet->data.m_str.base = 2;
  pet->freePoints = 1;
  EXPECT_EQ(pet->GetTotalPoints(), 3);
  EXPECT_TRUE(pets->CanAddPetPoint(owner, 4));
  items.AddBuff(5003);
  items.AddBuff(5004);
  pets->AddPetEffectsToOwner(owner, 4);
  RunBuffReleases(owner);
  pets->ClearSmallPetPoints(owner, 4);
  EXPECT_EQ(pet->data.m_str.base, 0);
  EXPECT_EQ(pet->freePoints, 5);
  EXPECT_EQ(pet->GetTotalPoints(), pet->GetTalentPoints());
  EXPECT_FALSE(pets->CanAddPetPoint(owner, 4));
  EXPECT_EQ(pets->calls, std::vector<std::string>{"sync 4 3000"});
  EXPECT_EQ(StoppedBuffIds(owner), std::vector<int32_t>{5004});
}

TEST_F(GsPetTest, TheEnjoyRateReachingZeroRecallsTheSmallPetOnly) {
  Start();
  CGameUser* owner = Make();
  SPetInfo* pet = SmallPet(owner);
  pet->enjoyRate = 30;
  pets->UpdateSmallPetRate(owner, 4, 50, 5, -200);
  EXPECT_EQ(pet->enjoyRate, 0);
  EXPECT_EQ(pet->data.m_exp, 0) << "no experience once the rate is 0";
  EXPECT_EQ(pets->calls, (std::vector<std::string>{"recall 4 0", "sync 4 20200"}));
  ASSERT_EQ(chattest::ChatTestSystem::Calls().size(), 1u);
  EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].target, owner);
  EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].flags, 18);
  // A pet of another kind only loses its rate.
  pets->calls.clear();
  pet->petKind = 1;
  pet->enjoyRate = 30;
  pets->UpdateSmallPetRate(owner, 4, 50, 5, -200);
  EXPECT_EQ(pet->enjoyRate, 0);
  EXPECT_TRUE(pets->calls.empty());
  // An empty slot changes nothing.
  pet->state = 0;
  pet->enjoyRate = 30;
  pets->UpdateSmallPetRate(owner, 4, 50, 5, 10);
  EXPECT_EQ(pet->enjoyRate, 30);
}

TEST_F(GsPetTest, ExperienceRaisesOneLevelAtATimeAndAddsPoints) {
  Start("[SmallPet]\nMinLevHaveTalent = 1\nPointPerLev = 2\nMaxSmalllPetLev = 3\n");
  npctest::SNpcFiles::PutAll();
  Put("local/chs/npc/small_pet.csv", "ID,LEV,NEXT_LEV_TIME\n1,1,0.015625\n2,2,0.015625\n3,3,0.015625\n4,4,0.015625\n");
  CGsNpcTest* npc = static_cast<CGsNpcTest*>(EvClassType::CreateInstanceByName("CGsNpcTest"));
  ASSERT_NE(npc, nullptr);
  ASSERT_TRUE(npc->Init(nullptr)) << All();
  CGameUser* owner = Make(20);
  SPetInfo* pet = SmallPet(owner, 1);
  pet->enjoyRate = 50;
  pet->freePoints = 2;
  // 56 seconds a level: 120 covers two, one is gained.
  pets->UpdateSmallPetRate(owner, 4, 120, 1, 0);
  EXPECT_EQ(pet->data.m_level, 2);
  EXPECT_EQ(pet->data.m_exp, 64);
  EXPECT_EQ(pet->freePoints, 4);
  EXPECT_EQ(pet->closeRate, 1);
  EXPECT_EQ(pets->calls, std::vector<std::string>{"sync 4 2a200"});
  // The owner's experience multiplier scales the gain.
  pets->calls.clear();
  owner->m_factor2 = 0.5f;
  pets->UpdateSmallPetRate(owner, 4, 10, 0, 0);
  EXPECT_EQ(pet->data.m_level, 3);
  EXPECT_EQ(pet->data.m_exp, 13);
  // At the highest level it still gains one more; above it, none.
  owner->m_factor2 = 0.0f;
  pets->UpdateSmallPetRate(owner, 4, 100, 0, 0);
  EXPECT_EQ(pet->data.m_level, 4);
  pets->calls.clear();
  pets->UpdateSmallPetRate(owner, 4, 100, 0, 0);
  EXPECT_EQ(pet->data.m_level, 4);
  EXPECT_EQ(pet->data.m_exp, 56) << "cut down to the level's need";
  EXPECT_EQ(pets->calls, std::vector<std::string>{"sync 4 20200"});
  // Not above the owner's level.
  owner->GetData().m_level = 4;
  pets->MaxSmalllPetLev = 99;
  pets->UpdateSmallPetRate(owner, 4, 100, 0, 0);
  EXPECT_EQ(pet->data.m_level, 4);
  npc->Exit();
  delete npc;
}

TEST_F(GsPetTest, FiveSkillsStopNewEffectsButALevelCanStillRise) {
  Start();
  for (int id = 300; id < 306; ++id) items.AddBuff(id).m_BuffMaxLevel = 5;
  CGameUser* owner = Make();
  SPetInfo* pet = SmallPet(owner, 7);
  for (int id = 300; id < 305; ++id) ASSERT_TRUE(pets->AddSmallPetEffect(owner, 4, id, 1)) << id;
  EXPECT_FALSE(pets->CanAddSmallPetEffect(owner, 4, 301, 2)) << "the list is full";
  EXPECT_TRUE(pets->AddSmallPetEffect(owner, 4, 301, 2));
  EXPECT_EQ(pet->skills[1].level, 2);
  EXPECT_FALSE(pets->AddSmallPetEffect(owner, 4, 305, 1)) << "a sixth";
  EXPECT_FALSE(pets->AddSmallPetEffect(owner, 4, 301, 2)) << "not above its level";
  EXPECT_FALSE(pets->AddSmallPetEffect(owner, 4, 999, 1)) << "no such buff";
  // Each add synced the skills and gave the owner the buff at the pet's level.
  EXPECT_EQ(pets->calls.size(), 6u);
  // The raised 301 replaced its lower level and went to the end.
  EXPECT_EQ(BuffIds(owner), (std::vector<int32_t>{300, 302, 303, 304, 301}));
  const CBuffInstance* raised = owner->GetSkills()->FindBuff(301);
  ASSERT_NE(raised, nullptr);
  EXPECT_EQ(raised->m_level, 2);
  EXPECT_EQ(raised->GetParam(0), 7);
  EXPECT_TRUE(pets->CanForgetPetSingleSkill(owner, 4, 302));
  EXPECT_TRUE(pets->CanForgetSmallPetSkillByStudy(owner, 4));
}

TEST_F(GsPetTest, OwnerBuffsFollowTheStudiedAndTheMastersEffects) {
  Start();
  auto rows = new CTestResTable<SNpc>();
  rows->Add(1).AddMasterEffect = 400;
  SetNpcTable(rows);
  CGameUser* owner = Make();
  SPetInfo* pet = SmallPet(owner, 3);
  pet->skills.resize(3);
  pet->skills[0].id = 400;  // the master's own effect
  pet->skills[1].id = 401;
  pet->skills[1].studied = 0;
  pet->skills[2].id = 402;  // studied
  for (int id : {5003, 5004, 400, 401, 402}) items.AddBuff(id);
  pets->AddPetEffectsToOwner(owner, 4);
  EXPECT_EQ(BuffIds(owner), (std::vector<int32_t>{5003, 5004, 400, 401, 402}));
  RunBuffReleases(owner);
  pets->RemovePetEffectsFromOwner(owner, 4, false);
  EXPECT_EQ(StoppedBuffIds(owner), std::vector<int32_t>{402});
  pets->RemovePetEffectsFromOwner(owner, 4, true);
  EXPECT_EQ(StoppedBuffIds(owner), (std::vector<int32_t>{5003, 5004, 400, 401, 402}));
  // Clearing by study keeps the master's effect and the unstudied one.
  pets->ClearSmallPetEffectsByStudy(owner, 4);
  ASSERT_EQ(pet->skills.size(), 2u);
  EXPECT_EQ(pet->skills[0].id, 400);
  EXPECT_EQ(pet->skills[1].id, 401);
  pets->ClearSmallPetEffects(owner, 4);
  EXPECT_TRUE(pet->skills.empty());
  EXPECT_FALSE(pets->CanForgetSmallPetSkill(owner, 4));
}

TEST_F(GsPetTest, AnItemHoldingThePuppetOutMayNotLeave) {
  Start();
  items.AddClass(51, 51);
  items.AddClass(52, 1);
  std::unique_ptr<CItemInstance> egg(items.system->CreateItem(51, 0, 0, 0));
  std::unique_ptr<CItemInstance> sword(items.system->CreateItem(52, 0, 0, 0));
  CGameUser* owner = Make();
  EXPECT_FALSE(pets->CanReleaseItem(nullptr, egg.get()));
  EXPECT_FALSE(pets->CanReleaseItem(owner, nullptr));
  EXPECT_TRUE(pets->CanReleaseItem(owner, egg.get())) << "no pet out";
  EXPECT_TRUE(pets->IsItemFree(owner, sword.get()));
  for (auto* item : {egg.release(), sword.release()}) CGsItem::DeleteItem(item);
}

TEST_F(GsPetTest, AnActivePetIsDeadOnlyWhileNoneIsOut) {
  Start();
  CGameUser* owner = Make();
  CPetList* list = pets->MakePetList(owner);
  EXPECT_FALSE(pets->IsActivePetDead(owner));
  list->GetRecord(0)->npcId = 3;
  list->GetRecord(0)->state = 1;
  list->GetRecord(0)->dead = 1;
  EXPECT_TRUE(pets->IsActivePetDead(owner));
  EXPECT_EQ(pets->GetPetInfo(owner, 4), list->GetRecord(4)) << "an empty slot's record";
  EXPECT_EQ(pets->GetPetInfo(owner, 5), nullptr);
  EXPECT_EQ(pets->GetPetInfo(nullptr, 0), nullptr);
  EXPECT_EQ(pets->GetPetInfo(Make(), 0), nullptr) << "no list";
}

}  // namespace
