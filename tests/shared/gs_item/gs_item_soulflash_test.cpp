// The soul flash: its record inside the item, level and experience, the
// combat nimbus, the four checks, birth and practice on their timers, and
// the saved record.
#include "item_rules_support.h"

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/misc/game_expression.h"
#include "../packet_bytes.h"
#include "support/fixed_server_time.h"

namespace {

using namespace rulestest;
using cretest::CEventRecorder;
using gstest::Bytes;

// Experience rows: level, exp, nimbus.
const char kExp[] =
    "ID,lev,exp,nimbus,max_nimbus\n1,1,100,4000,0\n2,2,200,6000,0\n3,3,300,6000,0\n40,40,1000,8000,0\n"
    "60,60,2000,20000,0\n70,70,3000,40000,0\n";

class SoulFlashTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    PutFixtures();
    cretest::CreTest::Put("local/creature/exp.csv", kExp);
    ASSERT_TRUE(CreData_Init()) << All();
    ASSERT_TRUE(CreTables_Load()) << All();
    std::string table = "STRID,LAN\n";
    for (const char* key :
         {"MSG_SOULFLASH_ERR1", "MSG_SOULFLASH_ERR2", "MSG_SOULFLASH_ERR3", "MSG_SOULFLASH_ERR4", "MSG_EQUIP_ERROR2",
          "MSG_EQUIP_ERROR3", "MSG_EQUIP_ERROR4", "MSG_SF_BIRTH_ERR1", "MSG_SF_BIRTH_ERR3", "MSG_SF_BIRTH_ERR4",
          "MSG_SF_PRACTICE_ERR1", "MSG_SF_PRACTICE_ERR2", "MSG_SF_PRACTICE_ERR3", "MSG_SF_PRACTICE_ERR4",
          "MSG_SF_COMBAT_ERR1", "msg_mode_attack", "msg_mode_defence", "unknown"})
      table += std::string(key) + "," + key + "\n";
    ASSERT_TRUE(AddLanguageTableFromMemory("flash.csv", table.data(), static_cast<int>(table.size()), nullptr));
    flashes = new CTestSoulFlashTable();
    items.system->SetSoulFlashTable(flashes);
    CSoulFlashClass& cls = flashes->Add(7);
    cls.m_ItemResId = 190;
    cls.m_AttackMode = 2;
    CItemClass& weapon = items.AddClass(300, 1, 0);
    weapon.m_UseType = 1;
    weapon.m_MinLevel = 20;
    weapon.m_WeaponType = 4;
    items.AddClass(190, ITEM_TYPE_SOULFLASH).m_InitValue = "7";
    items.AddClass(670, CSoulFlash::SEED_TYPE).m_InitValue = "7";
    items.AddClass(671, CSoulFlash::SEED_TYPE).m_InitValue = "8";  // names no template
    flash = user->m_pSoulFlash;
    ASSERT_NE(flash, nullptr);
    user->GetData().m_level = 50;
    recorder.Listen<&g_evSoulFlashEquiped>();
    recorder.Listen<&g_evSoulFlashUnequiped>();
    recorder.Listen<&g_evSoulFlashChanged>();
    recorder.Listen<&g_evSoulFlashBirthBegin>();
    recorder.Listen<&g_evSoulFlashBirthEnd>();
    recorder.Listen<&g_evSoulFlashPracticeBegin>();
    recorder.Listen<&g_evSoulFlashPracticeEnd>();
    recorder.Listen<&g_evEquipmentItemChanged>();
  }
  CItemInstance* Make(uint16_t id) {
    CItemInstance* item = items.system->CreateItem(id, 0, 0, 0);
    EXPECT_NE(item, nullptr) << id;
    return item;
  }
  // A soul-flash item holding the record.
  CItemInstance* Flash(const SSoulFlashData& data) {
    CItemInstance* item = Make(190);
    EXPECT_TRUE(CSoulFlash::SaveSoulFlashToItem(item, data));
    return item;
  }
  CItemInstance* Wield(int minLevel = 20, uint8_t mark = 1) {
    items.classes->Find(300)->m_MinLevel = minLevel;
    CItemInstance* weapon = Make(300);
    weapon->m_Mark = mark;
    EXPECT_TRUE(user->GetEquipments()->EquipAt(weapon, 0, false, 0));
    return weapon;
  }
  SSoulFlashData Held() {
    SSoulFlashData data;
    EXPECT_TRUE(LoadSoulFlashData(flash->m_pEquipment, &data));
    return data;
  }

  CTestSoulFlashTable* flashes = nullptr;
  CSoulFlash* flash = nullptr;
  CEventRecorder recorder;
};

TEST_F(SoulFlashTest, TheRecordIsTwentyOneBytesInBinaryParameterZero) {
  CItemInstance* item = Make(190);
  ASSERT_TRUE(item->m_BinParam.Append("old", 3));
  ASSERT_TRUE(item->m_BinParam.Append("other", 5));
  SSoulFlashData data;
  data.m_LevelLimit = 30;
  data.m_AttribId = 0x1234;
  data.m_AttribNum = 2;
  data.m_PartyReq = 3;
  data.m_WeaponTypeReq = 4;
  data.m_Mode = 1;
  data.m_Level = 9;
  data.m_Exp = 0x01020304;
  data.m_LastCombatTime = 0xA0B0C0D0;
  ASSERT_TRUE(CSoulFlash::SaveSoulFlashToItem(item, data));
  ASSERT_EQ(item->m_BinParam.Count(), 1) << "every other parameter goes";
  const std::string expected = Bytes()
                                   .u16(17)
                                   .u8(1)
                                   .u8(30)
                                   .u16(0x1234)
                                   .u8(2)
                                   .u8(3)
                                   .u8(4)
                                   .u8(1)
                                   .u8(9)
                                   .u32(0x01020304)
                                   .u32(0xA0B0C0D0)
                                   .u16(0)
                                   .str();
  ASSERT_EQ(expected.size(), 21u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(item->m_BinParam.Data(0)), item->m_BinParam.Size(0)), expected);
  SSoulFlashData read;
  ASSERT_TRUE(LoadSoulFlashData(item, &read));
  EXPECT_EQ(read.m_AttribId, 0x1234);
  EXPECT_EQ(read.m_Exp, 0x01020304u);
  EXPECT_EQ(read.m_LastCombatTime, 0xA0B0C0D0u);

  struct Case {
    const char* what;
    std::string block;  // empty: no parameter
    bool ok;
    const char* line;
  } cases[] = {
      {"version 2 reads as the defaults", Bytes().u16(17).u8(2).add(std::string(16, '\x07')).u16(0).str(), true, ""},
      {"no parameter", "", false, "Load SoulFalsh Error 1!"},
      {"one byte short", expected.substr(0, 20), false, "Load SoulFalsh Error 2!"},
      {"version 1 without its fields", Bytes().u16(3).u8(1).u8(5).u8(6).u16(0).str(), false,
       "Load SoulFalsh Error 3!"},
  };
  for (const Case& c : cases) {
    item->m_BinParam.Clear();
    if (!c.block.empty()) {
      ASSERT_TRUE(item->m_BinParam.Append(c.block.data(), static_cast<int>(c.block.size())));
    }
    lines.clear();
    read.m_Level = 77;
    EXPECT_EQ(LoadSoulFlashData(item, &read), c.ok) << c.what;
    if (*c.line) {
      EXPECT_TRUE(LoggedPart(c.line)) << c.what << All();
    }
    if (c.ok) {
      EXPECT_EQ(read.m_Level, 1) << c.what;
      EXPECT_EQ(read.m_LevelLimit, 1) << c.what;
      EXPECT_EQ(read.m_PartyReq, 6) << c.what;
      EXPECT_EQ(read.m_Mode, 0) << c.what;
    }
  }
  EXPECT_TRUE(SSoulFlashData::InitSoulFlashItem(item));
  EXPECT_EQ(item->m_BinParam.Size(0), 21);
  CItemInstance* weapon = Make(300);
  EXPECT_FALSE(SSoulFlashData::InitSoulFlashItem(weapon));
  CGsItem::DeleteItem(weapon);
  CGsItem::DeleteItem(item);
}

TEST_F(SoulFlashTest, SetLevelClampsAndPutsTheItemBack) {
  SSoulFlashData data;
  data.m_LevelLimit = 30;
  data.m_Level = 5;
  ASSERT_TRUE(flash->EquipReplace(Flash(data), false, 0));
  struct Case {
    int level, stored;
  } cases[] = {{0, 1}, {200, 30}, {12, 12}};
  for (const Case& c : cases) {
    recorder.names.clear();
    recorder.words.clear();
    ASSERT_TRUE(flash->SetLevel(c.level));
    EXPECT_EQ(Held().m_Level, c.stored) << c.level;
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"soulflash_equiped", "soulflash_changed"})) << c.level;
  }
  // The expression functions read and set it.
  SExprContent content(user);
  EXPECT_EQ(GetGameExpression()->GetExprInteger(GetGameExpression()->Compile("GetSoulFlashLev"), &content, 0), 12);
  GetGameExpression()->Execute(GetGameExpression()->Compile("SetSoulFlashLev(3)"), &content, 0, false);
  EXPECT_EQ(Held().m_Level, 3);
  flash->Unequip(true, false, 0);
  EXPECT_FALSE(flash->SetLevel(3));
  EXPECT_EQ(GetGameExpression()->GetExprInteger(GetGameExpression()->Compile("GetSoulFlashLev"), &content, 0), 0);
}

TEST_F(SoulFlashTest, ExperienceRaisesOneLevelUpToTheLimits) {
  struct Case {
    const char* what;
    int level, limit, ownerLevel;
    uint32_t exp, amount;
    int levelAfter;
    uint32_t expAfter;
  } cases[] = {
      {"within the level", 1, 10, 50, 0, 40, 1, 40},
      {"one level, the rest kept", 1, 10, 50, 50, 100, 2, 50},
      {"three levels' worth raise one", 1, 10, 50, 0, 600, 2, 500},
      {"at the level limit", 2, 2, 50, 0, 500, 2, 199},
      {"at the owner's level", 2, 10, 2, 0, 500, 2, 199},
  };
  for (const Case& c : cases) {
    SSoulFlashData data;
    data.m_Level = static_cast<uint8_t>(c.level);
    data.m_LevelLimit = static_cast<uint8_t>(c.limit);
    data.m_Exp = c.exp;
    user->GetData().m_level = static_cast<int16_t>(c.ownerLevel);
    ASSERT_TRUE(flash->EquipReplace(Flash(data), false, 0));
    EXPECT_TRUE(flash->AddExp(c.amount)) << c.what;
    EXPECT_EQ(Held().m_Level, c.levelAfter) << c.what;
    EXPECT_EQ(Held().m_Exp, c.expAfter) << c.what;
  }
  SSoulFlashData data;
  data.m_Level = 5;  // no row
  ASSERT_TRUE(flash->EquipReplace(Flash(data), false, 0));
  EXPECT_FALSE(flash->AddExp(1));
  flash->Unequip(true, false, 0);
  EXPECT_FALSE(flash->AddExp(1));
}

TEST_F(SoulFlashTest, CombatNimbusByLevel) {
  auto lerp = [](double a, double va, double b, double vb, int l) { return va + (l - a) * (vb - va) / (b - a); };
  struct Case {
    int level;
    uint32_t expected;
  } cases[] = {
      {0, 0},
      {1, static_cast<uint32_t>((4000 / 40 + 500) * 3.0)},
      {40, static_cast<uint32_t>((8000 / 40 + 500) * lerp(1, 3.0, 40, 1.0, 40))},
      {60, static_cast<uint32_t>((20000 / 40 + 500) * lerp(40, 1.0, 60, 0.3, 60))},
      {70, static_cast<uint32_t>((40000 / 40 + 500) * lerp(60, 0.3, 70, 0.1, 70))},
      {5, 2147483647u},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSoulFlashCombatNimbus(c.level), c.expected) << c.level;
  EXPECT_EQ(GetSoulFlashCombatNimbus(1), 1800u) << "three times the base";
  EXPECT_EQ(GetSoulFlashModeText(3), "msg_mode_attack");
  EXPECT_EQ(GetSoulFlashModeText(2), "msg_mode_defence");
  EXPECT_EQ(GetSoulFlashModeText(0), "unknown");
  items.system->m_SoulFlashModes[1].m_CD = 4999;
  EXPECT_EQ(GetSoulFlashCD(2), 4u);
  EXPECT_EQ(GetSoulFlashCD(4), 0u);
  // Duration in whole seconds, the attack cool-down as stored; each mode its own.
  items.system->m_SoulFlashModes[1].m_Duration = 12999;
  items.system->m_SoulFlashModes[1].m_AttackCD = 1500;
  items.system->m_SoulFlashModes[2].m_Duration = 30000;
  items.system->m_SoulFlashModes[2].m_AttackCD = 700;
  EXPECT_EQ(GetSoulFlashDuration(2), 12u);
  EXPECT_EQ(GetSoulFlashDuration(3), 30u);
  EXPECT_EQ(GetSoulFlashDuration(4), 0u);
  EXPECT_EQ(GetSoulFlashDuration(0), 0u);
  EXPECT_EQ(GetSoulFlashAttackCD(2), 1500u);
  EXPECT_EQ(GetSoulFlashAttackCD(3), 700u);
  EXPECT_EQ(GetSoulFlashAttackCD(4), 0u);
  EXPECT_EQ(GetSoulFlashCD(2), 4u) << "the cool-down is not the duration";
  // A kill's worth: the monster experience of its level times the rate, truncated.
  items.system->m_SoulFlash_ExpRate = 0.5f;
  EXPECT_EQ(GetSoulFlashKillExp(20), 77) << "155 x 0.5";
  EXPECT_EQ(GetSoulFlashKillExp(0), 27) << "55 x 0.5";
  items.system->m_SoulFlash_ExpRate = 1.5f;
  EXPECT_EQ(GetSoulFlashKillExp(37), 360) << "240 x 1.5";
  items.system->m_SoulFlash_ExpRate = 0.0f;
  EXPECT_EQ(GetSoulFlashKillExp(37), 0);
  items.system->m_SoulFlashModes[0].m_Bonus[3] = 55;
  EXPECT_EQ(GetSoulFlashBonusAttrib(1, 3), 55u);
  EXPECT_EQ(GetSoulFlashBonusAttrib(1, 0), 0u);
  EXPECT_EQ(GetSoulFlashBonusAttrib(1, 13), 0u) << "above the largest smithing level";
  EXPECT_EQ(GetSoulFlashBonusAttrib(0, 3), 0u);
}

TEST_F(SoulFlashTest, CanEquipStepsInOrder) {
  const int32_t kSkill = items.AddSkill(3).ID;
  ASSERT_NE(user->GetSkills()->FindOrAddSkill(kSkill, 1), nullptr);
  struct Case {
    const char* what;
    bool operate, record, wield, battleHeld, dead;
    int weaponReq, party, flashLevel;
    int skill;  // 0 idle, 1 a skill use begun, 2 a release running with no skill in use
    bool result;
    const char* error;
  } cases[] = {
      {"accepted", true, true, true, false, false, 0, 6, 1, 0, true, ""},
      {"operate state", false, true, true, false, false, 0, 6, 1, 0, false, "MSG_USE_ERROR_OTHER"},
      {"no record", true, false, true, false, false, 0, 6, 1, 0, false, "Unknown SoulFlash Data!\n"},
      {"other class", true, true, true, false, false, 0, 2, 1, 0, false, "MSG_EQUIP_ERROR2"},
      {"skill in use", true, true, true, false, false, 0, 6, 1, 1, false, "MSG_EQUIP_ERROR4"},
      {"a release but no skill in use", true, true, true, false, false, 0, 6, 1, 2, true, ""},
      {"in battle holding one", true, true, true, true, false, 0, 6, 1, 0, false, "MSG_SOULFLASH_ERR2"},
      {"no weapon", true, true, false, false, false, 0, 6, 1, 0, false, "MSG_SOULFLASH_ERR3"},
      {"weapon type", true, true, true, false, false, 3, 6, 1, 0, false, "MSG_SOULFLASH_ERR4"},
      {"same weapon type", true, true, true, false, false, 4, 6, 1, 0, true, ""},
      {"flash level", true, true, true, false, false, 0, 6, 60, 0, false, "level 60"},
      {"dead", true, true, true, false, true, 0, 6, 1, 0, false, ""},
  };
  for (const Case& c : cases) {
    user->GetEquipments()->UnequipAll(true, false, 0);
    flash->Unequip(true, false, 0);
    if (c.wield) Wield();
    if (c.operate != user->IsStateOn(SS_USE_ITEM)) user->ChangeSpecialState(SS_USE_ITEM, c.operate, false);
    user->m_bInBattle = c.battleHeld ? 1 : 0;
    if (c.battleHeld) {
      ASSERT_TRUE(flash->Equip(Flash(SSoulFlashData()), false, 0));
    }
    user->m_bDead = c.dead ? 1 : 0;
    user->GetSkills()->SetRunningRelease(c.skill == 2 ? new CReleaseAction() : nullptr);
    if (c.skill == 1) user->GetSkills()->BeginSkillUse(kSkill, nullptr, nullptr);
    SSoulFlashData data;
    data.m_WeaponTypeReq = static_cast<uint8_t>(c.weaponReq);
    data.m_PartyReq = static_cast<uint8_t>(c.party);
    data.m_Level = static_cast<uint8_t>(c.flashLevel);
    CItemInstance* item = c.record ? Flash(data) : Make(190);
    user->GetData().m_party = 0;
    flash->m_strError = "stale";
    EXPECT_EQ(flash->CanEquip(item), c.result) << c.what;
    EXPECT_EQ(flash->m_strError, c.error) << c.what;
    CGsItem::DeleteItem(item);
    if (c.skill == 1) user->GetSkills()->EndSkillUse(0);
  }
  user->GetSkills()->SetRunningRelease(nullptr);
  user->m_bDead = 0;
  user->m_bInBattle = 0;
  flash->m_strError = "kept";
  EXPECT_FALSE(flash->CanEquip(nullptr));
  EXPECT_EQ(flash->m_strError, "kept");
}

TEST_F(SoulFlashTest, BirthPracticeAndCombatChecks) {
  items.system->m_SoulFlash_Birth_NeedMoney = 1000;
  items.system->m_SoulFlash_Practice_NeedMoney = 2000;
  const uint32_t seed = Put(670), wrong = Put(300);
  struct Case {
    const char* what;
    bool operate;
    uint32_t seedSerial;
    bool wield;
    int weaponLevel;
    uint8_t mark;
    int32_t money;
    bool hold;
    const char* birth;     // nullptr: accepted
    const char* practice;  // nullptr: accepted
  } cases[] = {
      {"accepted", true, seed, true, 20, 1, 5000, true, nullptr, nullptr},
      {"operate state", false, seed, true, 20, 1, 5000, true, "MSG_USE_ERROR_OTHER", "MSG_USE_ERROR_OTHER"},
      {"not a seed / nothing held", true, wrong, true, 20, 1, 5000, false, "MSG_SF_BIRTH_ERR1", "MSG_SF_PRACTICE_ERR1"},
      {"no weapon", true, seed, false, 20, 1, 5000, true, "MSG_SF_BIRTH_ERR3", "MSG_SF_PRACTICE_ERR2"},
      {"weapon below 10", true, seed, true, 9, 1, 5000, true, "MSG_SF_BIRTH_ERR3", "MSG_SF_PRACTICE_ERR2"},
      {"weapon not smithed", true, seed, true, 20, 0, 5000, true, "MSG_SF_PRACTICE_ERR4", "MSG_SF_PRACTICE_ERR4"},
      {"money for birth only", true, seed, true, 20, 1, 1500, true, nullptr, "MSG_SF_PRACTICE_ERR3"},
      {"no money", true, seed, true, 20, 1, 999, true, "MSG_SF_BIRTH_ERR4", "MSG_SF_PRACTICE_ERR3"},
  };
  for (const Case& c : cases) {
    user->GetEquipments()->UnequipAll(true, false, 0);
    flash->Unequip(true, false, 0);
    if (c.wield) Wield(c.weaponLevel, c.mark);
    if (c.hold) {
      ASSERT_TRUE(flash->Equip(Flash(SSoulFlashData()), false, 0));
    }
    if (c.operate != user->IsStateOn(SS_USE_ITEM)) user->ChangeSpecialState(SS_USE_ITEM, c.operate, false);
    user->SetMoney(c.money);
    EXPECT_EQ(flash->CanBirth(Item(c.seedSerial)), c.birth == nullptr) << c.what;
    EXPECT_EQ(flash->m_strError, c.birth ? c.birth : "") << c.what;
    EXPECT_EQ(flash->CanPractice(), c.practice == nullptr) << c.what;
    EXPECT_EQ(flash->m_strError, c.practice ? c.practice : "") << c.what;
  }
  if (!user->IsStateOn(SS_USE_ITEM)) user->ChangeSpecialState(SS_USE_ITEM, true, false);
  // A seed naming no template passes the check but does not begin.
  user->GetEquipments()->UnequipAll(true, false, 0);
  Wield();
  user->SetMoney(5000);
  const uint32_t nameless = Put(671);
  EXPECT_TRUE(flash->CanBirth(Item(nameless)));
  EXPECT_FALSE(flash->BeginBirth(Item(nameless)));
  EXPECT_EQ(flash->m_strError, "");

  // Combat: a record, the nimbus of its level, not in combat, the cool-down.
  items.system->m_SoulFlashModes[1].m_CD = 10000;
  struct Combat {
    const char* what;
    bool hold;
    int level;
    int32_t nimbus;
    bool inCombat, cooldownSwitch;
    uint32_t now;
    bool result;
    const char* error;
  } combats[] = {
      {"accepted", true, 1, 1800, false, true, 1010, true, ""},
      {"nothing held", false, 1, 1800, false, true, 1010, false, ""},
      {"nimbus short", true, 1, 1799, false, true, 1010, false, "MSG_SF_COMBAT_ERR1"},
      {"a level without a row", true, 5, 100000, false, true, 1010, false, "MSG_SF_COMBAT_ERR1"},
      {"in combat", true, 1, 1800, true, true, 1010, false, ""},
      {"cooling down", true, 1, 1800, false, true, 1009, false, ""},
      {"cool-down switch off", true, 1, 1800, false, false, 1009, true, ""},
  };
  for (const Combat& c : combats) {
    flash->Unequip(true, false, 0);
    SSoulFlashData data;
    data.m_Level = static_cast<uint8_t>(c.level);
    data.m_LevelLimit = 10;
    data.m_Mode = 2;
    data.m_LastCombatTime = 1000;
    if (c.hold) {
      ASSERT_TRUE(flash->Equip(Flash(data), false, 0));
    }
    user->GetData().m_nimbus = c.nimbus;
    flash->m_bInCombat = c.inCombat;
    user->m_bCooldownSwitch = c.cooldownSwitch ? 1 : 0;
    SetServerTime(c.now);
    EXPECT_EQ(flash->CanCombat(), c.result) << c.what;
    EXPECT_EQ(flash->m_strError, c.error) << c.what;
  }
  flash->m_bInCombat = false;
  user->m_bCooldownSwitch = 1;
  SetServerTime(0);
}

TEST_F(SoulFlashTest, BirthRunsOnItsTimer) {
  items.system->m_SoulFlash_Birth_NeedMoney = 1000;
  items.system->m_SoulFlash_Birth_Seconds = 3;
  CItemInstance* weapon = Wield();
  weapon->m_SmithLevel = 4;
  user->SetMoney(5000);
  const uint32_t seed = Put(670);
  const int32_t before[] = {user->GetSpecialCounter(SS_RIDE), user->GetSpecialCounter(SS_MOVE),
                            user->GetSpecialCounter(SS_ATTACK), user->GetSpecialCounter(SS_USE_ITEM),
                            user->GetSpecialCounter(SS_BE_ATTACKED)};
  recorder.names.clear();
  recorder.words.clear();
  ASSERT_TRUE(flash->BeginBirth(Item(seed)));
  EXPECT_EQ(flash->m_BirthSeedSerial, seed);
  EXPECT_EQ(user->GetSpecialCounter(SS_USE_ITEM), before[3] - 1);
  EXPECT_EQ(user->GetSpecialCounter(SS_MOVE), before[1] - 1);
  EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_SoulFlashBirth);
  flash->TickTimers(2999);
  EXPECT_NE(Item(seed), nullptr) << "not yet";
  flash->TickTimers(1);
  EXPECT_EQ(Item(seed), nullptr) << "the seed is spent";
  const int32_t after[] = {user->GetSpecialCounter(SS_RIDE), user->GetSpecialCounter(SS_MOVE),
                           user->GetSpecialCounter(SS_ATTACK), user->GetSpecialCounter(SS_USE_ITEM),
                           user->GetSpecialCounter(SS_BE_ATTACKED)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i], before[i]) << "state " << i << " given back";
  EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_Clear);
  EXPECT_EQ(user->GetMoney(3), 4000u);
  EXPECT_EQ(weapon->m_Mark, 0);
  EXPECT_EQ(recorder.names, (std::vector<std::string>{"soulflash_birth_begin", "equipment item changed",
                                                      "soulflash_birth_end"}));
  const uint32_t made = static_cast<uint32_t>(recorder.Last("soulflash_birth_end")[2]);
  CItemInstance* born = Item(made);
  ASSERT_NE(born, nullptr);
  EXPECT_EQ(born->m_ItemId, 190);
  EXPECT_EQ(born->m_SmithLevel, 4);
  SSoulFlashData data;
  ASSERT_TRUE(LoadSoulFlashData(born, &data));
  EXPECT_EQ(data.m_LevelLimit, 20);
  EXPECT_EQ(data.m_Mode, 2);
  EXPECT_EQ(data.m_PartyReq, 0);
  EXPECT_EQ(born->m_HoleCount > 0, true);
  EXPECT_EQ(flash->m_BirthSeedSerial, 0u);
  const size_t heard = recorder.names.size();
  flash->TickTimers(10000);
  EXPECT_EQ(recorder.names.size(), heard) << "the timer ran once";
}

TEST_F(SoulFlashTest, PracticeRunsOnItsTimerAndReimprints) {
  items.system->m_SoulFlash_Practice_NeedMoney = 700;
  items.system->m_SoulFlash_Practice_Seconds = 2;
  CItemInstance* weapon = Wield(35);
  user->SetMoney(1000);
  SSoulFlashData data;
  data.m_Level = 3;
  data.m_LevelLimit = 10;
  ASSERT_TRUE(flash->Equip(Flash(data), false, 0));
  recorder.names.clear();
  recorder.words.clear();
  ASSERT_TRUE(flash->BeginPractice());
  EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_SoulFlashPractice);
  flash->TickTimers(2000);
  EXPECT_EQ(recorder.names,
            (std::vector<std::string>{"soulflash_practice_begin", "equipment item changed", "soulflash_equiped",
                                      "soulflash_changed", "soulflash_practice_end"}));
  EXPECT_EQ(recorder.Last("soulflash_practice_end")[1], 1u);
  EXPECT_EQ(Held().m_LevelLimit, 35);
  EXPECT_EQ(Held().m_Level, 3) << "the level stays";
  EXPECT_EQ(user->GetMoney(3), 300u);
  EXPECT_EQ(weapon->m_Mark, 0);
  EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_Clear);
  // The weapon is no longer smithed: a practice is refused.
  EXPECT_FALSE(flash->BeginPractice());
  flash->Unequip(true, false, 0);
}

TEST_F(SoulFlashTest, SaveAndLoadTheHeldItem) {
  SSoulFlashData data;
  data.m_Level = 4;
  data.m_LevelLimit = 9;
  ASSERT_TRUE(flash->Equip(Flash(data), false, 0));
  flash->m_pEquipment->m_DbId = 0x55;
  ev_base::EvDict record;
  ASSERT_TRUE(flash->Save(record));
  CGameCreature* other = world->CreateUser();
  ASSERT_TRUE(other->m_pSoulFlash->Load(record));
  ASSERT_NE(other->m_pSoulFlash->m_pEquipment, nullptr);
  EXPECT_EQ(other->m_pSoulFlash->m_pEquipment->m_DbId, 0x55u);
  SSoulFlashData read;
  ASSERT_TRUE(LoadSoulFlashData(other->m_pSoulFlash->m_pEquipment, &read));
  EXPECT_EQ(read.m_Level, 4);
  // A value whose sizes do not add up.
  const void* bytes = nullptr;
  int size = 0;
  ASSERT_TRUE(record.Find("soulflash")->GetBuffer(&bytes, &size));
  ev_base::EvDict broken;
  broken.GetOrAdd("soulflash")->SetBufferBytes(bytes, size - 1);
  lines.clear();
  EXPECT_FALSE(other->m_pSoulFlash->Load(broken));
  EXPECT_TRUE(LoggedPart("[CSoulFlash::Load] Serialize Error!")) << All();
  // The look form carries the item and the combat byte.
  ev_base::EvMemPacket p(4096, 64);
  p.BeginWrite();
  flash->m_bInCombat = true;
  ASSERT_TRUE(flash->SerializeSync(p));
  p.BeginRead();
  ASSERT_TRUE(other->m_pSoulFlash->SerializeSync(p));
  EXPECT_TRUE(other->m_pSoulFlash->m_bInCombat);
  ASSERT_NE(other->m_pSoulFlash->m_pEquipment, nullptr);
  flash->m_bInCombat = false;
}

TEST_F(SoulFlashTest, TheDestructorReleasesAnItemStillHeld) {
  CSoulFlash* alone = new CSoulFlash(user);
  alone->m_pEquipment = Flash(SSoulFlashData());
  lines.clear();
  delete alone;
  EXPECT_TRUE(LoggedPart("!m_pEquipment")) << All();
}

}  // namespace
