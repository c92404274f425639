// The force, drop and pet tables: row cases per table, the drop lists the
// colour and world-drop readers build, the party filter of the drop bags,
// and the pet kinds' expressions and skill lists.
#include <string>

#include "npc_test_support.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/misc/game_expression.h"

namespace {

using npctest::NpcTest;

template <class Table>
bool LoadText(Table& table, const std::string& text) {
  return table.LoadFromMemory("t.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr);
}

class NpcDropTest : public NpcTest {};

TEST_F(NpcDropTest, ForcesKeepSixteenBitIdsUnderTheirFullKey) {
  CGameResTableForce forces;
  ASSERT_TRUE(LoadText(forces, "ID,name,credit\n1,Guards\n40000,Clan,25\n"));
  ASSERT_NE(forces.Find(1), nullptr);
  EXPECT_EQ(forces.Find(1)->credit, 0);
  EXPECT_EQ(forces.Find(1)->name, "Guards");
  ASSERT_NE(forces.Find(40000), nullptr);
  EXPECT_EQ(forces.Find(40000)->ID, static_cast<uint16_t>(40000));
  EXPECT_EQ(forces.Find(40000)->credit, 25);
  EXPECT_EQ(forces.Find(static_cast<int16_t>(40000)), nullptr);
}

struct BagCase {
  const char* what;
  const char* items;
  std::vector<int32_t> ids;
  std::vector<float> rates;
  std::vector<int32_t> colours;
};

const BagCase kBags[] = {
    {"id, rate and colour, a colour left out", "101:0.5:2;102:0.25", {101, 102}, {0.5f, 0.25f}, {2, 0}},
    {"spaces and empty parts", " 7:1:6  ;; 8", {7, 8}, {1.0f, 0.0f}, {6, 0}},
    {"nothing", "", {}, {}, {}},
};

TEST_F(NpcDropTest, BagItemsReadAsIdRateAndColour) {
  for (const BagCase& c : kBags) {
    CGameResTableItemDropBag bags;
    ASSERT_TRUE(LoadText(bags, std::string("ID,items,bind,unbindRate,prop,desc,multi\n3,\"") + c.items +
                                   "\",1,0.5,0,d,1\n"))
        << c.what << All();
    const SItemDropBag* bag = bags.Find(3);
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->items, c.ids) << c.what;
    EXPECT_EQ(bag->rates, c.rates) << c.what;
    EXPECT_EQ(bag->colours, c.colours) << c.what;
    EXPECT_TRUE(bag->bUsable);
    EXPECT_TRUE(bag->multi);
    EXPECT_EQ(bag->bind, 1);
    EXPECT_FLOAT_EQ(bag->unbindRate, 0.5f);
  }
}

TEST_F(NpcDropTest, ABagItemWithABadColourOrRateFailsTheLoad) {
  for (const char* items : {"101:0.5:7", "102:-1:1", "103:0.5:-1"}) {
    lines.clear();
    CGameResTableItemDropBag bags;
    EXPECT_FALSE(LoadText(bags, std::string("ID,items,prop\n4,") + items + ",0\n")) << items;
    EXPECT_TRUE(LoggedPart("Failed to load the drop bag:4, because item :10")) << items << All();
  }
}

TEST_F(NpcDropTest, ABagInUseOnlyWhenItsPropIsZero) {
  PutLanguage();
  ASSERT_TRUE(StartLocalize());
  npctest::SNpcFiles::PutAll();
  Put("local/chs/npc/item_drop_bag.csv", "ID,items,prop\n1,101:1,0\n2,102:1,1\n");
  ASSERT_TRUE(StartSystems("npc = \"CGsNpcTest\"\n")) << All();
  EXPECT_NE(GetItemDropBag(1), nullptr);
  ASSERT_NE(GetItemDropBagTable()->Find(2), nullptr);
  EXPECT_FALSE(GetItemDropBagTable()->Find(2)->bUsable);
  EXPECT_EQ(GetItemDropBag(2), nullptr);
}

TEST_F(NpcDropTest, ItemsOfClosedPartiesLeaveTheBag) {
  // Party 1 open for play, the others of 0 to 5 closed.
  PutLanguage();
  ASSERT_TRUE(StartLocalize());
  Put("local/common/creature/cre_data.lua", "PartyOpen = { 1 }\n");
  ASSERT_TRUE(CreData_Init()) << All();
  ASSERT_TRUE(CreData_IsPartyOpen(1));
  ASSERT_FALSE(CreData_IsPartyOpen(2));
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  items.AddClass(501).m_Party = 2;
  items.AddClass(502).m_Party = 6;
  items.AddClass(503).m_Party = 1;
  CItemClass& recipe = items.AddClass(504);
  recipe.m_Type = ITEM_TYPE_RECIPE;
  recipe.m_Party = 6;
  recipe.m_InitValue = "9";
  items.recipes->Add(9).Product = 501;
  CGameResTableItemDropBag bags;
  const bool ok = LoadText(bags, "ID,items\n1,501:0.1:1;502:0.2:2;999:0.3:3;501:0.4:4;503:0.5:5;504:0.6:6\n");
  CreData_ResetConst();
  ASSERT_TRUE(ok) << All();
  const SItemDropBag* bag = bags.Find(1);
  ASSERT_NE(bag, nullptr);
  EXPECT_EQ(bag->items, (std::vector<int32_t>{502, 999, 503}));
  EXPECT_EQ(bag->rates, (std::vector<float>{0.2f, 0.3f, 0.5f}));
  EXPECT_EQ(bag->colours, (std::vector<int32_t>{2, 3, 5}));
}

TEST_F(NpcDropTest, ColourRowsFillOneRecordPerDropTypeAndLevelRange) {
  CGameResTableDropColorClass colours;
  ASSERT_TRUE(LoadText(colours, "ID,1,2,3,4,5,6,7,8,ColorIndex,minlev,maxlev\n"
                                "1,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0,1,30\n"
                                "2,1,2,3,4,5,6,7,8,3,1,30\n"
                                "3,9,9,9,9,9,9,9,9,6,31,99\n"));
  const std::vector<SColorDrop>& list = GetColorDropList();
  ASSERT_EQ(list.size(), 16u);
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(list[t].dropType, t + 1);
    EXPECT_EQ(list[t].minLev, 1);
    EXPECT_EQ(list[t].maxLev, 30);
    EXPECT_FLOAT_EQ(list[t].rates[0], 0.1f * static_cast<float>(t + 1));
    EXPECT_FLOAT_EQ(list[t].rates[3], static_cast<float>(t + 1));
    EXPECT_EQ(list[t].rates[1], 0.0f);
    EXPECT_EQ(list[8 + t].minLev, 31);
    EXPECT_EQ(list[8 + t].rates[6], 9.0f);
  }
  ASSERT_NE(GetColorDropRates(4, 30), nullptr);
  EXPECT_FLOAT_EQ(GetColorDropRates(4, 30)[3], 4.0f);
  EXPECT_EQ(GetColorDropRates(4, 31)[6], 9.0f);
  EXPECT_EQ(GetColorDropRates(9, 10), nullptr);
  EXPECT_EQ(GetColorDropRates(4, 100), nullptr);
  // A colour index outside 0 to 6 fails the row.
  CGameResTableDropColorClass bad;
  EXPECT_FALSE(LoadText(bad, "ID,1,ColorIndex,minlev,maxlev\n1,1,7,1,2\n"));
  EXPECT_TRUE(Logged("ERRO color index error\n")) << All();
  EXPECT_FALSE(LoadText(bad, "ID,1,ColorIndex,minlev,maxlev\n1,1,-1,1,2\n"));
  EXPECT_EQ(GetColorDropList().size(), 16u);
}

TEST_F(NpcDropTest, WorldDropRowsAddOneEntryPerNonZeroDropType) {
  CGameResTableWorldDrop drops;
  ASSERT_TRUE(LoadText(drops, "ID,item_id,prop,desc,1,2,3,4,5,6,7,8,minlev,maxlev,bAttenuation\n"
                              "1,4001,0,seed,0.5,0,0,0.25,0,0,0,0,5,60,1\n"
                              "2,4002,1,none,0,0,0,0,0,0,0,0,1,99,0\n"));
  const std::vector<SWorldDrop>& list = GetWorldDropList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].dropType, 1);
  EXPECT_EQ(list[1].dropType, 4);
  EXPECT_FLOAT_EQ(list[1].rate, 0.25f);
  for (const SWorldDrop& d : list) {
    EXPECT_EQ(d.itemId, 4001);
    EXPECT_EQ(d.minLev, 5);
    EXPECT_EQ(d.maxLev, 60);
    EXPECT_TRUE(d.bAttenuation);
    EXPECT_TRUE(d.bUsable);
    EXPECT_EQ(d.desc, "seed");
  }
}

// ---- pets ----

struct PetSkillCase {
  const char* cell;
  std::vector<std::pair<int32_t, int32_t>> entries;
};

const PetSkillCase kPetSkills[] = {
    {"\"301,2;302\"", {{301, 2}, {302, 0}}},
    {"", {{0, 0}}},
    {"301;;302", {{301, 0}, {0, 0}, {302, 0}}},
    {"\"x,7\"", {{0, 7}}},
};

TEST_F(NpcDropTest, PetSkillsKeepEveryPartAndItsSecondValue) {
  for (const PetSkillCase& c : kPetSkills) {
    CGameResTablePet pets;
    ASSERT_TRUE(LoadText(pets, std::string("ID,Type,Hp,Skills\n1,2,Lev*10,") + c.cell + "\n")) << c.cell;
    const SPetTypeData* pet = pets.Find(1);
    ASSERT_NE(pet, nullptr);
    ASSERT_EQ(pet->Skills.size(), c.entries.size()) << c.cell;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(pet->Skills[i].id, c.entries[i].first) << c.cell;
      EXPECT_EQ(pet->Skills[i].value, c.entries[i].second) << c.cell;
    }
    EXPECT_EQ(pet->Type, 2);
  }
}

TEST_F(NpcDropTest, PetFormulasCompileAndTheirValuesFollowTheCells) {
  CGameResTablePet pets;
  ASSERT_TRUE(LoadText(pets, "ID,Type,Hp,Mp,Att,Dam,Arm,Dodge\n1,1,120+30,5.5,2,40,7,0.25\n"));
  const SPetTypeData* pet = pets.Find(1);
  ASSERT_NE(pet, nullptr);
  ASSERT_NE(pet->Hp, nullptr);
  ASSERT_NE(pet->Dam, nullptr);
  ASSERT_NE(pet->Arm, nullptr);
  SExprContent content;
  EXPECT_EQ(GetGameExpression()->GetExprInteger(pet->Hp, &content, 0), 150);
  EXPECT_EQ(GetGameExpression()->GetExprInteger(pet->Dam, &content, 0), 40);
  EXPECT_FLOAT_EQ(pet->Mp, 5.5f);
  EXPECT_FLOAT_EQ(pet->Dodge, 0.25f);
}

struct SmallPetCase {
  const char* hours;
  int32_t seconds;
};

const SmallPetCase kSmallPets[] = {
    {"1.5", 5400}, {"0.0001", 0}, {"", 0}, {"2", 7200}, {"-1", -3600}, {"1e30", 0},
};

TEST_F(NpcDropTest, SmallPetLevelTimesAreHoursInSeconds) {
  for (const SmallPetCase& c : kSmallPets) {
    CGameResTableSmallPet levels;
    ASSERT_TRUE(LoadText(levels, std::string("ID,LEV,NEXT_LEV_TIME\n3,4,") + c.hours + "\n"));
    const SSmallPetExp* level = levels.Find(3);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->LEV, 4);
    EXPECT_EQ(level->NEXT_LEV_TIME, c.seconds) << c.hours;
    EXPECT_EQ(level->reserved, 0);
  }
}

}  // namespace
