// The item system: finding it, its abstract class, the factory with its
// random attributes, deviations and gem holes on a seeded generator, the
// create-string clause splitter, and the item script functions.
#include "item_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "base/core/ev_random.h"
#include "base/data/ev_dict.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/gs_creature.h"
#include "shared/misc/game_script_reg.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/src/gs_item/item_internal.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "../gs_creature/cre_test_support.h"

namespace {

using namespace itemtest;
using ev_base::EvMemPacket;

std::string AssertionText(void (*call)()) {
  try {
    call();
  } catch (const char* text) {
    return text;
  }
  return "";
}

class GsItemTest : public ItemTest {};

TEST_F(GsItemTest, TheSystemIsFoundByNameOrTheAssertionFails) {
  EXPECT_EQ(GetGsItem(), items.system);
  items.Stop();
  const std::string text = AssertionText([] { GetGsItem(); });
  EXPECT_NE(text.find("Assert: pGsItem"), std::string::npos) << text;
}

// The system found is kept for its manager: another manager made current
// answers its own, and a system that went is never answered again, even
// by a manager made later in the same place or by its own manager after
// the systems exited.
TEST_F(GsItemTest, TheSystemFoundIsTheCurrentManagersAndGoesWithIt) {
  ASSERT_EQ(GetGsItem(), items.system);
  CGameSystemMgr* first = CGameSystemMgr::GetCurrent();
  {
    SItemTestSystem other;
    ASSERT_TRUE(other.Start(false));
    ASSERT_NE(other.manager, first);
    EXPECT_EQ(GetGsItem(), other.system);
    CGameSystemMgr::SetCurrent(first);
    EXPECT_EQ(GetGsItem(), items.system);
    CGameSystemMgr::SetCurrent(other.manager);
    EXPECT_EQ(GetGsItem(), other.system);
  }
  EXPECT_NE(AssertionText([] { GetGsItem(); }).find("Assert: pGsItem"), std::string::npos) << "no manager";
  EXPECT_EQ(FindGsItem(), nullptr) << "no manager";
  for (int round = 0; round < 3; ++round) {
    SItemTestSystem again;
    ASSERT_TRUE(again.Start(false));
    EXPECT_EQ(FindGsItem(), again.system) << round;
    EXPECT_EQ(GetGsItem(), again.system) << round;
  }
  CGameSystemMgr::SetCurrent(first);
  EXPECT_EQ(GetGsItem(), items.system);
  first->Exit();
  items.system = nullptr;
  EXPECT_NE(AssertionText([] { GetGsItem(); }).find("Assert: pGsItem"), std::string::npos) << "systems gone";
  EXPECT_EQ(FindGsItem(), nullptr) << "systems gone";
}

// The shared system is abstract: the game-system lists name the client's or
// a server's subclass, which is made by name.
TEST_F(GsItemTest, TheSharedItemSystemRefusesToBeMadeByNameItsSubclassIsMade) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGsItem"), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot instanciate abstract class CGsItem.")) << All();
  EXPECT_TRUE(CGsItem::ms_classType.IsDerivedFrom(&CGameSystemImp::ms_classType));
  ev_base::EvObject* system = EvClassType::CreateInstanceByName("CGsItemTest");
  ASSERT_NE(system, nullptr) << All();
  EXPECT_TRUE(system->IsKindOf(&CGsItem::ms_classType));
  delete system;
  ev_base::EvObject* made = EvClassType::CreateInstanceByName("CItemBags");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(&CGameObject::ms_classType));
  delete made;
}

TEST_F(GsItemTest, ANewItemTakesTheWorldsNextSerialANewDatabaseIdAndItsStack) {
  items.AddStackable(10, 3, 20);
  items.AddClass(11, ITEM_TYPE_WEAPON);
  EXPECT_EQ(items.system->CreateItem(99, 0, 0, 0), nullptr);
  const uint32_t next = GetGameWorld()->GetNextObjectId();
  CItemInstance* a = Make(10);
  CItemInstance* b = Make(11);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->m_Serial, next);
  EXPECT_EQ(b->m_Serial, next + 1);
  EXPECT_EQ(GetGameWorld()->GetNextObjectId(), next + 2);
  EXPECT_NE(a->m_DbId, 0u);
  EXPECT_NE(a->m_DbId, b->m_DbId);
  EXPECT_EQ(a->m_Count, 3);
  EXPECT_EQ(b->m_Count, 0);
  EXPECT_EQ(a->m_Mark, 0);
  EXPECT_EQ(b->m_Mark, 1) << "weapons are marked";
  CGsItem::DeleteItem(a);
  EXPECT_EQ(a, nullptr);
  CGsItem::DeleteItem(b);
  CItemInstance* none = nullptr;
  CGsItem::DeleteItem(none);
}

TEST_F(GsItemTest, BindKindsAboveFourAndNoLifetimeLeaveTheItemFreeAndEndless) {
  items.AddClass(12, 30);
  struct Case {
    int bind;
    uint32_t lifetime;
    int keptBind;
    uint32_t expire;
  } cases[] = {{7, 0, 0, 0}, {-1, 0, 0, 0}, {4, 0, 4, 0}, {1, 60, 1, kNow + 60}};
  for (const Case& c : cases) {
    CItemInstance* item = items.system->CreateItem(12, 0, c.bind, c.lifetime);
    EXPECT_EQ(item->m_Bind, c.keptBind) << c.bind;
    EXPECT_EQ(item->m_ExpireTime, c.expire) << c.lifetime;
    CGsItem::DeleteItem(item);
  }
}

TEST_F(GsItemTest, TheWorstColourRaisesTheRolledAttribute) {
  items.AddClass(20, 5, 1).m_WorstColor = 2;
  items.AddAttrib(31, 1, {1}, {5});
  items.AddAttrib(32, 2, {1}, {5});
  items.AddAttrib(33, 2, {2}, {5});
  for (int i = 0; i < 20; ++i) {
    CItemInstance* item = Make(20, 0);
    EXPECT_EQ(item->m_AttribId, 32) << "the only colour-2 attribute of party 1 and type 5";
    EXPECT_EQ(item->GetColor(), 2);
    CGsItem::DeleteItem(item);
  }
}

TEST_F(GsItemTest, DefaultAttributesAreChosenWhateverTheColour) {
  CItemClass& c = items.AddClass(21, 30);
  c.m_DefaultAttrib = {41, 42};
  c.m_DefaultAttribNum = 3;
  items.AddAttrib(41, 1);
  items.AddAttrib(42, 2);
  items.AddAttrib(43, 5, {0}, {30});
  std::srand(7);
  std::set<uint16_t> seen;
  for (int i = 0; i < 40; ++i) {
    CItemInstance* item = Make(21, 5);
    seen.insert(item->m_AttribId);
    EXPECT_EQ(item->m_AttribNum, 3);
    CGsItem::DeleteItem(item);
  }
  EXPECT_EQ(seen, (std::set<uint16_t>{41, 42}));
}

TEST_F(GsItemTest, TheDeviationIsTheTemplatesClampedOrADrawWithinTheMost) {
  items.system->m_ItemColorAttribDeltaRateMax = 10;
  items.AddAttrib(50, 3);
  items.AddAttrib(51, 0);
  struct Case {
    const char* what;
    int type;
    int8_t templateDelta;
    uint16_t attrib;
    bool drawn;
    int expected;
  } cases[] = {{"the template's 25 clamped", 30, 25, 50, false, 10},
               {"the template's -25 clamped", 30, -25, 50, false, -10},
               {"the template's 4", 30, 4, 50, false, 4},
               {"a draw for a coloured attribute", 30, 0, 50, true, 0},
               {"none for a white attribute", 30, 0, 51, false, 0},
               {"never on a soul stone", ITEM_TYPE_SOULSTONE, 25, 50, false, 0}};
  for (const Case& c : cases) {
    CItemClass& cls = items.AddClass(22, c.type);
    cls.m_AttribDelta = c.templateDelta;
    CItemInstance* item = Make(22);
    const uint32_t seed = 12345;
    EvSRand(seed);
    ASSERT_TRUE(items.system->SetAttrib(item, c.attrib)) << c.what;
    int expected = c.expected;
    if (c.drawn) {
      EvRandom same(seed);
      expected = same.Next() % 21 - 10;
    }
    EXPECT_EQ(item->m_AttribDelta, expected) << c.what;
    EXPECT_GE(item->m_AttribDelta, -10);
    EXPECT_LE(item->m_AttribDelta, 10);
    CGsItem::DeleteItem(item);
  }
  items.system->m_ItemColorAttribDeltaRateMax = 0;
  CItemInstance* item = Make(22);
  item->m_AttribDelta = 6;
  items.AddClass(22, 30).m_AttribDelta = 25;
  ASSERT_TRUE(items.system->SetAttrib(item, 50));
  EXPECT_EQ(item->m_AttribDelta, 6) << "no most: kept";
  EXPECT_FALSE(items.system->SetAttrib(item, 0));
  EXPECT_FALSE(items.system->SetAttrib(item, 77));
  EXPECT_FALSE(items.system->SetAttrib(nullptr, 50));
  CGsItem::DeleteItem(item);
}

// Holes by colour over many seeded rolls: each share near its chance.
TEST_F(GsItemTest, GemHolesFollowTheSharesOfTheirColour) {
  struct Case {
    int colour;
    double shares[4];  // none, 1, 2, 3 holes
  } cases[] = {{1, {0.70, 0.30, 0, 0}}, {2, {0.20, 0.48, 0.32, 0}}, {3, {0, 0.40, 0.36, 0.24}},
               {4, {0, 0.05, 0.38, 0.57}}, {6, {0, 0.05, 0.38, 0.57}}};
  items.AddClass(23, 5);
  EvSRand(2024);
  const int kRolls = 4000;
  for (const Case& c : cases) {
    items.AddAttrib(60, c.colour);
    int counts[4] = {0, 0, 0, 0};
    for (int i = 0; i < kRolls; ++i) {
      CItemInstance item;
      item.m_ItemId = 23;
      item.m_AttribId = 60;
      RollGemHoles(&item);
      ++counts[item.m_HoleCount];
    }
    for (int h = 0; h < 4; ++h)
      EXPECT_NEAR(counts[h] / double(kRolls), c.shares[h], 0.03) << "colour " << c.colour << " holes " << h;
  }
  // No attribute, or a type without holes: unchanged.
  for (uint16_t id : {23, 24}) {
    items.AddClass(24, 2);
    CItemInstance item;
    item.m_ItemId = id;
    item.m_AttribId = id == 23 ? 0 : 60;
    item.m_HoleCount = 1;
    RollGemHoles(&item);
    EXPECT_EQ(item.m_HoleCount, 1) << id;
  }
}

TEST_F(GsItemTest, PickingAnAttributeNeedsAPartyTypeAndColourInRange) {
  items.AddAttrib(70, 3, {0, 6}, {5, 199});
  items.AddAttrib(71, 3, {0}, {5});
  items.AddAttrib(72, 0, {0}, {5});
  items.AddAttrib(73, 3, {9}, {200});  // out of the index's ranges: in no list
  CItemAttribTable* table = items.system->GetAttribTable();
  EXPECT_EQ(table->GetIndexList(0, 5, 3).size(), 2u);
  EXPECT_EQ(table->GetIndexList(6, 199, 3).size(), 1u);
  EXPECT_EQ(table->PickRandom(0, 200, 3), nullptr);
  EXPECT_EQ(table->PickRandom(7, 5, 3), nullptr);
  EXPECT_EQ(table->PickRandom(0, 5, 0), nullptr) << "colour 0 is never picked";
  EXPECT_EQ(table->PickRandom(0, 5, 7), nullptr);
  EXPECT_EQ(table->PickRandom(1, 5, 3), nullptr) << "an empty list";
  EvSRand(99);
  int picked[2] = {0, 0};
  for (int i = 0; i < 2000; ++i) ++picked[table->PickRandom(0, 5, 3)->ID - 70];
  EXPECT_NEAR(picked[0] / 2000.0, 0.5, 0.05);
  EXPECT_EQ(table->Find(0), nullptr);
  EXPECT_EQ(table->Find(0x10000 + 71)->ID, 71) << "the low 16 bits count";
}

TEST_F(GsItemTest, AChosenAttributeOrAColourMakesTheItem) {
  items.AddClass(25, 5);
  items.AddAttrib(80, 4, {0}, {5});
  items.AddAttrib(81, 2);
  CItemInstance* chosen = items.system->CreateItemWithAttrib(25, 4, 81, 0, 0);
  EXPECT_EQ(chosen->m_AttribId, 81);
  CItemInstance* rolled = items.system->CreateItemWithAttrib(25, 4, 0, 0, 0);
  EXPECT_EQ(rolled->m_AttribId, 80);
  CItemInstance* plain = items.system->CreateItemWithAttrib(25, 0, 0, 0, 0);
  EXPECT_EQ(plain->m_AttribId, 0);
  EXPECT_EQ(items.system->CreateItemWithAttrib(26, 4, 81, 0, 0), nullptr);
  for (CItemInstance* i : {chosen, rolled, plain}) CGsItem::DeleteItem(i);
}

TEST_F(GsItemTest, ACreateRecordSetsHolesDeviationAndSmithing) {
  items.system->m_ItemMaxSmithingLevel = 8;
  items.AddClass(27, 5);
  items.AddAttrib(82, 3);
  SCreateItem s;
  s.itemId = 27;
  s.attribId = 82;
  s.attribRate = -4;
  s.gems = 9;
  s.smithLevel = 6;
  s.bind = 2;
  CItemInstance* item = items.system->CreateItemFromStruct(&s);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->m_AttribId, 82);
  EXPECT_EQ(item->m_HoleCount, 3);
  EXPECT_EQ(item->m_AttribDelta, -4);
  EXPECT_EQ(item->m_SmithLevel, 6);
  EXPECT_EQ(item->m_Bind, 2);
  CGsItem::DeleteItem(item);
  s.smithLevel = 9;  // above the most: left at 0
  item = items.system->CreateItemFromStruct(&s);
  EXPECT_EQ(item->m_SmithLevel, 0);
  CGsItem::DeleteItem(item);
  EXPECT_EQ(items.system->CreateItemFromStruct(nullptr), nullptr);
}

TEST_F(GsItemTest, ACloneHasItsOwnIdentityAndEverythingElse) {
  items.AddClass(28, 5);
  CItemInstance* item = Make(28);
  item->m_Param = {1, 2};
  item->m_BinParam.Append("abc", 3);
  item->m_SmithLevel = 2;
  item->SetGemAttrib1(5);
  CItemInstance* copy = items.system->CloneItem(item);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->m_Serial, item->m_Serial);
  EXPECT_NE(copy->m_DbId, item->m_DbId);
  EXPECT_TRUE(copy->m_BinParam == item->m_BinParam);
  copy->m_Serial = item->m_Serial;
  EXPECT_TRUE(copy->IsSame(item));
  // A record whose database form passes the default packet cannot be copied.
  for (int i = 0; i < 4; ++i) item->m_BinParam.Append(std::string(255, 'x').data(), 255);
  const uint64_t dbId = item->m_DbId;
  EXPECT_EQ(items.system->CloneItem(item), nullptr);
  EXPECT_EQ(item->m_DbId, dbId);
  EXPECT_EQ(items.system->CloneItem(nullptr), nullptr);
  CGsItem::DeleteItem(item);
  CGsItem::DeleteItem(copy);
}

TEST_F(GsItemTest, ReadingFromPacketsNeedsAReadPacketAndAGoodRecord) {
  items.AddClass(29);
  EXPECT_EQ(items.system->CreateItemFromPacket(nullptr, false), nullptr);
  EvMemPacket writing;
  writing.BeginWrite();
  EXPECT_EQ(items.system->CreateItemFromPacket(&writing, false), nullptr);
  EXPECT_EQ(items.system->CreateItemFromDatabasePacket(&writing), nullptr);
  EvMemPacket short_(4, 8);
  LoadForRead(short_, Bytes().u16(0x4800).u16(29).str());
  EXPECT_EQ(items.system->CreateItemFromPacket(&short_, false), nullptr);
  EvMemPacket brief(4, 8);
  LoadForRead(brief, Bytes().u16(29).u8(2).str());
  CItemInstance* item = items.system->CreateItemFromPacket(&brief, true);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->m_SmithLevel, 2);
  CGsItem::DeleteItem(item);
}

TEST_F(GsItemTest, DecomposeProductsComeFromTheFirstRuleOfTheColourAndLevel) {
  CItemClass& c = items.AddClass(30, 5);
  c.m_MinLevel = 20;
  auto* rules = new CTestResTable<SItemDecompose>();
  SItemDecompose& late = rules->Add(9);
  late = {9, 0, 10, 30, {501}, {1.0f}};
  SItemDecompose& early = rules->Add(3);
  early = {3, 0, 15, 25, {401, 402, 403}, {1.0f, 0.0f, 1.0f}};
  SItemDecompose& suit = rules->Add(4);
  suit = {4, 4, 0, 99, {601}, {1.0f}};
  items.system->UseDecomposeTable()->SetTable(rules);
  CItemDecomposeTable* table = items.system->GetDecomposeTable();
  EXPECT_EQ(table->FindRow(20, 0)->ID, 3);
  EXPECT_EQ(table->FindRow(28, 0)->ID, 9);
  EXPECT_EQ(table->FindRow(31, 0), nullptr);
  EXPECT_EQ(CItemDecomposeTable::GetMaxItemLevel(3), 30);
  CItemInstance* item = Make(30);
  std::vector<int32_t> out;
  const CSkillInstance* skill = reinterpret_cast<const CSkillInstance*>(&out);  // any skill will do
  table->RollDecomposeProducts(skill, item, out);
  EXPECT_EQ(out, (std::vector<int32_t>{401, 403}));
  SItemSuit* anySuit = reinterpret_cast<SItemSuit*>(&out);
  c.m_pSuit = anySuit;
  out.clear();
  table->RollDecomposeProducts(skill, item, out);
  EXPECT_EQ(out, (std::vector<int32_t>{601})) << "a suit's piece decomposes as colour 4";
  out.clear();
  table->RollDecomposeProducts(nullptr, item, out);
  EXPECT_TRUE(out.empty());
  c.m_pSuit = nullptr;
  CGsItem::DeleteItem(item);
}

TEST_F(GsItemTest, AClauseSplitsAtItsFirstRunOfEqualsSigns) {
  struct Case {
    std::string clause;
    bool ok;
    std::string key, value;
  } cases[] = {{"i=1001", true, "i", "1001"}, {"=5", false, "5", ""},      {"a==b", true, "a", "b"},
               {"a=b=c", true, "a", "b"},     {"plain", false, "plain", ""}, {"", false, "", ""}};
  for (const Case& c : cases) {
    std::string key, value;
    EXPECT_EQ(AnalyseEqualClause(c.clause.c_str(), key, value), c.ok) << c.clause;
    EXPECT_EQ(key, c.key) << c.clause;
    EXPECT_EQ(value, c.value) << c.clause;
  }
  std::string key, value;
  EXPECT_FALSE(AnalyseEqualClause(std::string(2048, 'a').c_str(), key, value));
  EXPECT_TRUE(Logged("ERRO [AnalyseEqualClause] Clause is too long!(MaxSize=2048)\n")) << All();
  EXPECT_TRUE(AnalyseEqualClause((std::string(2045, 'a') + "=b").c_str(), key, value));
}

TEST_F(GsItemTest, SoulStoneKindsAreFoundAboveZero) {
  items.system->m_SoulStoneTypes[2].type = 2;
  EXPECT_EQ(items.system->FindSoulStoneType(2)->type, 2);
  EXPECT_EQ(items.system->FindSoulStoneType(0), nullptr);
  EXPECT_EQ(items.system->FindSoulStoneType(-2), nullptr);
  EXPECT_EQ(items.system->FindSoulStoneType(3), nullptr);
}

TEST_F(GsItemTest, TheScriptAccessorsReadOneFieldEach) {
  CGameCreature creature;
  creature.GetData().m_level = 12;
  creature.GetData().m_hp = 340;
  creature.GetData().m_mp = 56;
  EXPECT_EQ(ScriptGetLev(&creature), 12);
  EXPECT_EQ(ScriptGetHp(&creature), 340);
  EXPECT_EQ(ScriptGetMp(&creature), 56);
  creature.GetBag()->Destroy();
  CItemInstance item;
  item.m_DbId = 0x123456789ull;
  item.m_Serial = 8;
  item.m_ItemId = 9;
  EXPECT_EQ(ScriptGetDbId(&item), 0x123456789ull);
  EXPECT_EQ(ScriptGetId(&item), 8u);
  EXPECT_EQ(ScriptGetIndex(&item), 9);
  EXPECT_EQ(ScriptGetId(nullptr), 0u);
  EXPECT_EQ(ScriptGetLev(static_cast<const CGameCreature*>(nullptr)), 0);
  EXPECT_EQ(ScriptGetHp(static_cast<const SCreData*>(nullptr)), 0);
}

// ---- the script functions, through a script state ----

class ItemScriptTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    ASSERT_TRUE(items.Start());
    mgr = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    ASSERT_NE(mgr, nullptr);
    script = mgr->CreateScript();
    RegisterItemScriptFunctions(script);
    items.system->m_ItemMaxSmithingLevel = 10;
    items.AddClass(1, 5);
    items.AddStackable(2, 2, 10);
    user = world->CreateUser();
    npc = NewCreature(10, 10);
  }
  void TearDown() override {
    mgr->DestroyScript(script);
    for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) world->DestroyObject(c, true);
    items.Stop();
    CreTest::TearDown();
  }
  int Call(const std::string& text) {
    EXPECT_TRUE(script->DoString(("R = " + text).c_str())) << text << " " << script->GetError();
    return static_cast<int>(script->GetScriptVar("R").GetNumber());
  }
  std::string Id(CGameObject* o) { return std::to_string(o->GetObjectId()); }
  SItemTestSystem items;
  EvScriptMgr* mgr = nullptr;
  EvLuaBase* script = nullptr;
  CGameUser* user = nullptr;
  CGameCreature* npc = nullptr;
};

TEST_F(ItemScriptTest, AddItemAnswersTheSerialOfTheNewItemOrOfTheStackItJoined) {
  const int first = Call("AddItem(" + Id(user) + ", 2, 0, 0, 0)");
  const CItemInstance* stack = user->GetBag()->GetItem(0, 0, 0);
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(first), stack->m_Serial);
  EXPECT_EQ(Call("AddItem(" + Id(user) + ", 2, 0, 0, 0)"), first) << "merged: the stack's serial";
  EXPECT_EQ(stack->m_Count, 4);
  const int armour = Call("AddItem(" + Id(user) + ", 1, 0, 3, 2)");
  const CItemInstance* made = user->GetBag()->GetItemBySerial(static_cast<uint32_t>(armour));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->m_SmithLevel, 3);
  EXPECT_EQ(made->m_Bind, 2);
  EXPECT_EQ(Call("AddItem(999999, 1, 0, 0, 0)"), 0);
  EXPECT_EQ(Call("AddItem(" + Id(user) + ", 77, 0, 0, 0)"), 0);
}

TEST_F(ItemScriptTest, CountsAndChecksLookIntoTheCreaturesBags) {
  Call("AddItem(" + Id(user) + ", 2, 0, 0, 0)");
  Call("AddItem(" + Id(npc) + ", 1, 0, 0, 0)");
  EXPECT_EQ(Call("GetItemCount(" + Id(user) + ", 2)"), 2);
  EXPECT_EQ(Call("GetItemCount(" + Id(npc) + ", 1)"), 1);
  EXPECT_EQ(Call("GetItemCount(999999, 1)"), 0);
  EXPECT_EQ(Call("CheckUserHaveItem(" + Id(user) + ", 2)"), 1);
  EXPECT_EQ(Call("CheckUserHaveItem(" + Id(user) + ", 1)"), 0);
  EXPECT_EQ(Call("CheckUserHaveItem(" + Id(npc) + ", 1)"), 0) << "not a user";
  EXPECT_EQ(Count("ERRO CheckUserDoingTask Error\n"), 1) << All();
  EXPECT_EQ(Call("CheckUserHaveItem(999999, 1)"), 0);
  EXPECT_EQ(Count("ERRO CheckUserDoingTask Error\n"), 2);
  EXPECT_EQ(Call("GetDefaultSFResId(0)"), 1);
  EXPECT_EQ(Call("GetDefaultSFResId(1)"), 6);
  EXPECT_EQ(Call("GetDefaultSFResId(2)"), 1);
}

TEST_F(ItemScriptTest, WithoutAnItemSystemTheFunctionsAnswerZeroAndLogTheAssertion) {
  items.Stop();
  lines.clear();
  EXPECT_EQ(Call("AddItem(" + Id(user) + ", 2, 0, 0, 0)"), 0);
  EXPECT_TRUE(LoggedPart("Assert: pGsItem")) << All();
  EXPECT_EQ(Call("GetDefaultSFResId(1)"), 6);
}

TEST_F(ItemScriptTest, TheGameScriptListPublishesTheItemFunctions) {
  int count = 0;
  const GameScriptRegFunc* funcs = GetGameScriptRegFuncs(&count);
  EXPECT_NE(std::find(funcs, funcs + count, &RegisterItemScriptFunctions), funcs + count);
  // The registration manager applies the list to a new state.
  CGameScriptRegMgr registrations;
  ASSERT_TRUE(registrations.Init());
  EvLuaBase* other = mgr->CreateScript();
  registrations.RegisterAll(other);
  ASSERT_TRUE(other->DoString("R = GetDefaultSFResId(1)"));
  EXPECT_EQ(other->GetScriptVar("R").GetNumber(), 6);
  mgr->DestroyScript(other);
}

TEST_F(ItemScriptTest, TheSmithingHistoryIsReadAndWrittenWithinItsBounds) {
  const std::string serial = std::to_string(Call("AddItem(" + Id(user) + ", 1, 0, 0, 0)"));
  const std::string who = Id(user) + ", " + serial;
  struct Case {
    const char* setter;
    const char* getter;
    int value;
    int kept;
  } cases[] = {
      {"SetItemSmithingMax", "GetItemSmithingMax", 10, 10},
      {"SetItemSmithingMax", "GetItemSmithingMax", 11, 10},
      {"SetItemSmithingMax", "GetItemSmithingMax", -1, 10},
      {"SetItemSmithingFailOnHistory", "GetItemSmithingFailOnHistory", 255, 255},
      {"SetItemSmithingFailOnHistory", "GetItemSmithingFailOnHistory", 256, 255},
      {"SetItemSmithingFailScript", "GetItemSmithingFailScript", 7, 7},
      {"SetItemSmithingFailScript", "GetItemSmithingFailScript", -3, 7},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(script->DoString((std::string(c.setter) + "(" + who + ", " + std::to_string(c.value) + ")").c_str()));
    EXPECT_EQ(Call(std::string(c.getter) + "(" + who + ")"), c.kept) << c.setter << " " << c.value;
  }
  EXPECT_EQ(Call("GetItemSmithingMax(" + Id(user) + ", 123456)"), 0);
  EXPECT_EQ(Call("GetItemSmithingMax(999999, " + serial + ")"), 0);
  EXPECT_TRUE(script->DoString("SetItemSmithingMax(999999, 1, 3)"));
}

}  // namespace
