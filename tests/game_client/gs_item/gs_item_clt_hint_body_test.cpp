// The middle of the item hint: trade and bind lines, party, times, level
// requirement, expiry, luck stones and the description; the armour and
// damage, smithing bonus and gem lines; and the hint's small pet, item code,
// recipe, teleport mark and soul flash release blocks.
#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>
#include <evplat/win32/user_null.h>

#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "item_client_fixture.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/pet_info.h"
#include "script/ev_script.h"
#include "script/ev_lua.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_guild/gs_guild.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"
#include "gs_item/gs_item_clt_hint.h"
#include "ui/ui_hint_line.h"

// A guild system whose territory table the test writes.
class CGsGuildHintTest : public CGsGuild {
  EV_OBJECT_DECLARE(CGsGuildHintTest)

 public:
  using CGsGuild::Init;
  bool Init(ev_base::EvIni* ini) override { return (void)ini, true; }
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
  bool LoadTerritories(const std::string& csv) {
    delete m_pTerritoryTable;
    m_pTerritoryTable = new CGameResTable_GuildTerritory();
    return m_pTerritoryTable->LoadFromMemory("guild_building_pos.csv", csv.data(), static_cast<int>(csv.size()),
                                             false, nullptr, "table");
  }
};
EV_OBJECT_IMPLEMENT(CGsGuildHintTest, CGsGuild, 0, nullptr)

namespace itemclt {
namespace {

const char kMessages[] =
    "STRID,LAN\nfont_title,Title\nfont_s_18,18\nfont_s_12,12\n"
    "MSG_ITEM_CANNOT_TRADE,No trade\nMSG_ENCHANT,Enchanted\nMSG_ITEM_BINDED,Bound\nMSG_ITEM_BIND_PICK,Binds on pickup\n"
    "MSG_ITEM_BIND_EQUIP,Binds on equip\nMSG_ITEM_BIND_USE,Binds on use\nMSG_GEMMY_ERROR9,Gems bind\n"
    "msg_item_hint_party,Class %s\n"
    "MSG_CD_DAY1,CD %d d\nMSG_CD_1,CD %d h %d m %d s\nMSG_CD_2,CD %d h %d m\nMSG_CD_3,CD %d m %d s\nMSG_CD_4,CD %d m\n"
    "MSG_CD_5,CD %d s\nMSG_CD_6,CD %.1f s\n"
    "MSG_CDLEFT_DAY1,Left %d d\nMSG_CDLEFT_1,Left %d h %d m %d s\nMSG_CDLEFT_2,Left %d h %d m\n"
    "MSG_CDLEFT_3,Left %d m %d s\nMSG_CDLEFT_4,Left %d m\nMSG_CDLEFT_5,Left %d s\n"
    "MSG_PRETIME_1,Cast %d h %d m %d s\nMSG_PRETIME_2,Cast %d h %d m\nMSG_PRETIME_3,Cast %d m %d s\n"
    "MSG_PRETIME_4,Cast %d m\nMSG_PRETIME_5,Cast %d s\nMSG_PRETIME_6,Cast %.1f s\n"
    "MSG_LOADTIME_1,Load %d h %d m %d s\nMSG_LOADTIME_2,Load %d h %d m\nMSG_LOADTIME_3,Load %d m %d s\n"
    "MSG_LOADTIME_4,Load %d m\nMSG_LOADTIME_5,Load %d s\nMSG_LOADTIME_6,Load %.1f s\n"
    "MSG_ITEM_LEV_1,Item level %d\nMSG_NEED_USER_LEV,Level %d\nMSG_NEED_USER_LEV1,Level %d-%d\n"
    "MSG_TIMELIMIT,Until %d-%d-%d %d:%d\nmsg_add_success_rate,Success +%d%%\nmsg_minus_charge_rate,Charge -%d%%\n"
    "MSG_ARMOR_PHY_,Armour %d\nmsg_ele_armorall,all armour\nMSG_DMG_,Damage %d-%d\nMSG_PARRY_,Parry %d\n"
    "MSG_DMGABSORB_,Absorb %d\nMSG_SMITHING_BONUS,Smith +%d:\nmsg_str,Str\nmsg_dex,Dex\nmsg_wit,Wit\nmsg_con,Con\n"
    "msg_spr,Spr\nMSG_NV_,off\nmsg_small_pet_lev,Pet level \nmsg_small_pet_effect,Effects\n"
    "msg_small_pet_attr1,Closeness %d\nmsg_small_pet_attr2,Attributes\nmsg_item_code_hint,Contains\n"
    "msg_diamond_hint_head,x\nmsg_money,Money\nmsg_bind_money,Bound\nmsg_experience,Exp\nmsg_nimbus,Nimbus\n"
    "msg_auc_diamond_const,Points\nmsg_tpoint,TP\nmsg_item_telpos_clicktomark,Click to mark\n"
    "GUILDT_TRADE15,%s %d/%d\nsf_lclick_release,Release\nsf_lclick_release1,Ready in %d min\n"
    "sf_lclick_release2,Nimbus %d/%d\nsf_rclick_release,Take off\nmsg_level,Lv\nmsg_movspeed,speed\n"
    "msg_item_autotel_to,To %s\nitem_click_compose,Learn\nMSG_ITEM_SMITHING_F1,Best +%d\n"
    "MSG_ITEM_SMITHING_F2,+%d failed %d\nMSG_ITEM_SMITHING_F3,+%d bonus %d\nMSG_ITEM_SMITHING_F4,Next bonus %d\n";

enum : uint32_t {
  INFO = 0xffe0e0e0,
  RED = 0xffe01111,
  BIND = 0xff8f6014,
  DESC = 0xffbb8827,
};

class ItemHintBodyTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv", kMessages);
    moreSystems = "guild = CGsGuildHintTest\n";
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    attribs = new CTestResTable<SAttribAddtion>();
    items->UseAttribTable()->SetTable(attribs);
  }
  // A template that adds no line of its own: any class, no level bound.
  CItemClass& Template(uint16_t id, int type, int useType) {
    CItemClass& c = classes->Add(id);
    c.m_ID = id;
    c.m_Type = type;
    c.m_UseType = useType;
    c.m_Party = ITEM_PARTY_ANY;
    c.m_bCanTrade = true;
    c.m_MaxLevel = 99;
    c.m_Name = "T" + std::to_string(id);
    return c;
  }
  CItemInstance* Make(uint16_t id) {
    CItemInstance* item = NewItem(id);
    made.push_back(item);
    return item;
  }
  void TearDown() override {
    for (CItemInstance*& item : made) CGsItem::DeleteItem(item);
    ItemClientTest::TearDown();
  }
  static ItemExpr* Expr(const char* text) { return GetGameExpression()->Compile(text); }
  SAttribAddtion& Attrib(uint16_t id) {
    SAttribAddtion& a = attribs->Add(id);
    a.ID = id;
    return a;
  }
  static std::vector<std::string> Texts(const ui::EvUiRichText& out) {
    std::vector<std::string> lines;
    for (int i = 0; i < out.GetLineCount(); ++i) {
      std::string text;
      for (const ui::SUiRichTextItem& it : out.GetLine(i)->items) text += (text.empty() ? "" : "|") + it.text;
      lines.push_back(text);
    }
    return lines;
  }
  std::vector<std::string> Body(CItemInstance* item) {
    body.Clear();
    items->BuildItemDescription(body, user, item);
    return Texts(body);
  }
  std::vector<std::string> Hint(CItemInstance* item) {
    hint.Clear();
    items->ShowItemHint(hint, user, item, nullptr, nullptr, false, false);
    return Texts(hint);
  }
  uint32_t Colour(const ui::EvUiRichText& out, int line) const { return out.GetLine(line)->items[0].color; }
  // The index of the line with that text, -1 when none.
  static int Find(const std::vector<std::string>& lines, const std::string& text, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i] == text) return static_cast<int>(i);
    return -1;
  }

  CTestResTable<SAttribAddtion>* attribs = nullptr;
  std::vector<CItemInstance*> made;
  ui::EvUiRichText body, hint;
};

}  // namespace

TEST_F(ItemHintBodyTest, TradeBindAndGemLinesFollowTheItemsState) {
  CItemClass& c = Template(810, 30, 0);
  SAttribAddtion& gem = Attrib(40);
  gem.m_pExprs[2] = Expr("5");
  struct {
    bool canTrade;
    int bind;
    uint16_t enchant, gem;
    std::vector<std::string> lines;
  } cases[] = {
      {true, 0, 0, 0, {}},
      {false, 3, 0, 0, {"No trade", "Binds on equip"}},
      {true, 1, 0, 40, {"No trade", "Bound"}},  // bound: no gem line
      {true, 2, 0, 0, {"Binds on pickup"}},
      {true, 4, 0, 0, {"Binds on use"}},
      {true, 3, 9, 0, {"Enchanted"}},  // the enchantment replaces the binding
      {false, 0, 9, 40, {"No trade", "Enchanted"}},
      // A gem already makes the item untradeable, so the gem line stays away.
      {true, 0, 0, 40, {"No trade"}},
  };
  for (const auto& k : cases) {
    c.m_bCanTrade = k.canTrade;
    CItemInstance* item = Make(810);
    item->m_Bind = k.bind;
    item->m_EnchantAttrib = k.enchant;
    item->m_Gems[0].attrib = k.gem;
    std::vector<std::string> lines = Body(item);
    // The gem socket lines come later; only the first lines are asked for.
    lines.resize(std::min(lines.size(), k.lines.size()));
    EXPECT_EQ(lines, k.lines) << k.canTrade << "/" << k.bind << "/" << k.enchant << "/" << k.gem;
    for (int i = 0; i < static_cast<int>(k.lines.size()); ++i) EXPECT_EQ(Colour(body, i), BIND);
  }
}

TEST_F(ItemHintBodyTest, PartyLineOnlyForOneClassAndColouredByTheViewersClass) {
  CItemClass& c = Template(811, 30, 0);
  CItemInstance* item = Make(811);
  c.m_Party = ITEM_PARTY_ANY;
  EXPECT_TRUE(Body(item).empty());
  c.m_Party = 2;
  const std::string line = std::string("Class ") + GetPartyName(2);
  for (int party : {2, 1}) {
    user->GetData().m_party = static_cast<uint8_t>(party);
    ASSERT_EQ(Body(item), std::vector<std::string>{line});
    EXPECT_EQ(Colour(body, 0), party == 2 ? 0xffddaa11u : RED);
  }
}

TEST_F(ItemHintBodyTest, TimesFollowTheMillisecondRule) {
  struct {
    bool pre, loading;
    const char* time;
    const char* cd;
    std::vector<std::string> lines;
  } cases[] = {
      {false, false, nullptr, "1500", {"CD 1.5 s"}},
      {false, false, nullptr, "30000", {"CD 30 s"}},
      {false, false, nullptr, "176400000", {"CD 2 d"}},  // 49 hours
      {false, false, nullptr, "7200000", {"CD 2 h 0 m"}},
      {false, false, nullptr, "3723000", {"CD 1 h 2 m 3 s"}},
      {false, false, nullptr, "0", {}},
      {true, false, "180000000", nullptr, {"Cast 50 h 0 m"}},  // no day key for casts
      {true, false, "2500", "60000", {"Cast 2.5 s", "CD 1 m"}},
      {false, true, "90500", nullptr, {"Load 1 m 30 s"}},
      {false, true, "4000", nullptr, {"Load 4 s"}},
  };
  CItemClass& c = Template(812, 30, 2);
  for (const auto& k : cases) {
    c.m_ReleaseParam.HasPreAction = k.pre;
    c.m_ReleaseParam.HasLoading = k.loading;
    c.m_ReleaseParam.PreTime = k.pre ? Expr(k.time) : nullptr;
    c.m_ReleaseParam.LoadingTime = k.loading ? Expr(k.time) : nullptr;
    c.m_ReleaseParam.CDTime = k.cd ? Expr(k.cd) : nullptr;
    EXPECT_EQ(Body(Make(812)), k.lines) << (k.time ? k.time : "") << "/" << (k.cd ? k.cd : "");
    for (int i = 0; i < body.GetLineCount(); ++i) EXPECT_EQ(Colour(body, i), INFO);
  }
  // The time left of the player's cool-down, in its own colour.
  c.m_ReleaseParam = SReleaseParam();
  user->GetBag()->SetItemCd(812, timeGetTime() + 125500);
  const std::vector<std::string> left = Body(Make(812));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0] == "Left 2 m 5 s" || left[0] == "Left 2 m 4 s") << left[0];
  EXPECT_EQ(Colour(body, 0), 0xffddcc11u);
  // Item codes show no times.
  Template(813, 62, 2).m_ReleaseParam.CDTime = Expr("1000");
  EXPECT_EQ(Find(Body(Make(813)), "CD 1 s"), -1);
}

TEST_F(ItemHintBodyTest, MillisecondTimesKeepDayAndFractionKeysOptional) {
  const char* const cd[7] = {"MSG_CD_DAY1", "MSG_CD_1", "MSG_CD_2", "MSG_CD_3", "MSG_CD_4", "MSG_CD_5", "MSG_CD_6"};
  const char* const cast[7] = {nullptr,         "MSG_PRETIME_1", "MSG_PRETIME_2", "MSG_PRETIME_3",
                               "MSG_PRETIME_4", "MSG_PRETIME_5", "MSG_PRETIME_6"};
  const char* const left[7] = {"MSG_CDLEFT_DAY1", "MSG_CDLEFT_1", "MSG_CDLEFT_2", "MSG_CDLEFT_3",
                               "MSG_CDLEFT_4",    "MSG_CDLEFT_5", nullptr};
  struct {
    uint32_t ms;
    const char* const* keys;
    const char* text;
  } cases[] = {{48u * 3600000, cd, "CD 2 d"},
               {48u * 3600000 - 1000, cd, "CD 47 h 59 m 59 s"},
               {48u * 3600000, cast, "Cast 48 h 0 m"},
               {3600000 + 1000, cd, "CD 1 h 0 m 1 s"},
               {61000, cd, "CD 1 m 1 s"},
               {60000, cd, "CD 1 m"},
               {59000, cd, "CD 59 s"},
               {1500, cd, "CD 1.5 s"},
               {1500, cast, "Cast 1.5 s"},
               {1500, left, "Left 1 s"},
               {61500, left, "Left 1 m 1 s"},
               {0, cd, "CD 0 s"}};
  for (const auto& k : cases) EXPECT_EQ(HintMsTimeText(k.ms, k.keys), k.text) << k.ms;
}

TEST(HintFormatFloat, FillsTheFirstFloatConversionOnly) {
  struct {
    const char* format;
    double value;
    const char* out;
  } cases[] = {{"CD %.1f s", 1.5, "CD 1.5 s"},     {"%.2f%%", 12.345, "12.35%"}, {"%f|%f", 1, "1.000000|%f"},
               {"%d %.1f", 2, "%d 2.0"},           {"%.12f", 1, "%.12f"},         {"none", 3, "none"}};
  for (const auto& k : cases) EXPECT_EQ(HintFormatFloat(k.format, k.value), k.out) << k.format;
  EXPECT_EQ(HintFormatFloat(nullptr, 1), "");
  EXPECT_EQ(HintFormatFloat(std::string(5000, 'x').c_str(), 1).size(), static_cast<size_t>(HINT_TEXT_LIMIT));
}

TEST_F(ItemHintBodyTest, LevelRequirementsAndTheirColours) {
  struct {
    int useType, minLevel, maxLevel, userLevel;
    std::vector<std::string> lines;
    uint32_t colour;
  } cases[] = {
      {2, 10, 99, 9, {"Level 10"}, RED},
      {2, 10, 99, 10, {"Level 10"}, INFO},
      {2, 10, 20, 21, {"Level 10-20"}, RED},
      {2, 10, 20, 20, {"Level 10-20"}, INFO},
      {2, 1, 99, 5, {}, 0},
      {2, 0, 120, 5, {}, 0},
      {0, 5, 50, 1, {"Item level 5"}, INFO},
  };
  CItemClass& c = Template(814, 30, 2);
  for (const auto& k : cases) {
    c.m_UseType = k.useType;
    c.m_MinLevel = k.minLevel;
    c.m_MaxLevel = k.maxLevel;
    user->GetData().m_level = static_cast<int16_t>(k.userLevel);
    EXPECT_EQ(Body(Make(814)), k.lines) << k.minLevel << "-" << k.maxLevel << " at " << k.userLevel;
    if (!k.lines.empty()) {
      EXPECT_EQ(Colour(body, 0), k.colour);
    }
  }
}

TEST_F(ItemHintBodyTest, AnUnknownRecipeEndsTheBodyBeforeTheDescription) {
  CItemClass& c = Template(815, 64, 2);
  c.m_MinLevel = 10;
  c.m_InitValue = "77";
  c.m_Desc = "Read me";
  EXPECT_EQ(Find(Body(Make(815)), "Read me"), -1);
  // Without a level bound the recipe is never looked up.
  c.m_MinLevel = 1;
  EXPECT_NE(Find(Body(Make(815)), "Read me"), -1);
}

TEST_F(ItemHintBodyTest, ExpiryLuckStonesAndTheDescriptionEndTheBody) {
  CItemClass& c = Template(816, 46, 0);
  c.m_Desc = "first\nsecond";
  c.m_OtherParam = "15;20";
  CItemInstance* item = Make(816);
  const uint32_t future = 4000000000u;
  item->m_ExpireTime = future;
  const EvLocalTime t(future);
  const std::string until = "Until " + std::to_string(t.m_year) + "-" + std::to_string(t.m_month) + "-" +
                            std::to_string(t.m_day) + " " + std::to_string(t.m_hour) + ":" + std::to_string(t.m_minute);
  const std::vector<std::string> expected = {until, "Success +15%", "Charge -20%", "", "first", "second"};
  EXPECT_EQ(Body(item), expected);
  const uint32_t colours[] = {INFO, 0xffdddd00, 0xffdddd00, 0xffffffff, DESC, DESC};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Colour(body, i), colours[i]) << i;
  EXPECT_EQ(body.GetLine(3)->items[0].fontSize, 3);
  // An expired item shows its date in red; one rate shows one line.
  item->m_ExpireTime = 1000;
  static_cast<CGsItemCltTest*>(items)->m_now = 2000;
  c.m_OtherParam = "7";
  const std::vector<std::string> lines = Body(item);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Colour(body, Find(lines, "No trade") + 1), RED);
  EXPECT_EQ(Find(lines, "Charge -20%"), -1);
  EXPECT_NE(Find(lines, "Success +7%"), -1);
}

TEST_F(ItemHintBodyTest, ArmourAndDamageLinesOnlyForPositiveValues) {
  CItemClass& c = Template(817, 4, 0);
  c.m_pEquipPhyArmor = Expr("12");
  c.m_pEquipMagicArm = Expr("0");
  c.m_pEquipDps = Expr("100");
  c.m_EquipDpsRate = 0.2f;
  c.m_pEquipParry = Expr("-2");
  c.m_pEquipDamageAbsorb = Expr("3.7");
  const std::string damage = "Damage " + std::to_string(RateDec(100, c.m_EquipDpsRate)) + "-" +
                             std::to_string(RateInc(100, c.m_EquipDpsRate));
  ui::EvUiRichText out;
  AppendItemEquipLines(out, user, Make(817));
  EXPECT_EQ(Texts(out), (std::vector<std::string>{"Armour 12", damage, "Absorb 3"}));
  for (int i = 0; i < out.GetLineCount(); ++i) EXPECT_EQ(Colour(out, i), INFO);
  c.m_pEquipMagicArm = Expr("4");
  out.Clear();
  AppendItemEquipLines(out, user, Make(817));
  EXPECT_EQ(Texts(out)[1], "+ 4 all armour");
  out.Clear();
  AppendItemEquipLines(out, nullptr, Make(817));
  EXPECT_EQ(out.GetLineCount(), 0);
}

TEST_F(ItemHintBodyTest, SmithingBonusNeedsAnEntryForTheLevel) {
  SAttribAddtion& bonus = Attrib(50);
  bonus.m_pExprs[2] = Expr("25");
  items->m_ItemSmithing_PlusAttrib_Trump = {0, 0x10000u | 50u};
  items->m_ItemSmithing_PlusAttrib_Armor = {50};
  struct {
    uint16_t id;
    int level;
    std::vector<std::string> lines;
  } cases[] = {
      {SWORD, 2, {"", "Smith +2:+ 25 Str ", ""}},  // the low 16 bits name the attribute
      {SWORD, 3, {}},                               // the list is too short
      {SWORD, 1, {}},                               // an id of 0
      {SWORD, 0, {}},
      {HELM, 1, {"", "Smith +1:+ 25 Str ", ""}},
      {POTION, 1, {}},  // neither weapon nor armour
  };
  for (const auto& k : cases) {
    CItemInstance* item = Make(k.id);
    item->m_SmithLevel = static_cast<uint8_t>(k.level);
    ui::EvUiRichText out;
    items->AppendItemSmithBonusLines(out, user, item);
    EXPECT_EQ(Texts(out), k.lines) << k.id << " +" << k.level;
    if (out.GetLineCount() == 3) {
      EXPECT_EQ(Colour(out, 1), GetItemColorARGB(item->GetColor()));
    }
  }
}

// The hint shows a smithing bonus exactly for the kinds that wearing gives
// it to: weapons and armour 4 to 9, never rings, necklaces or charms (10-12).
TEST_F(ItemHintBodyTest, TheSmithingBonusShowsOnlyWhereWearingGivesIt) {
  SAttribAddtion& bonus = Attrib(51);
  bonus.m_pExprs[2] = Expr("25");
  items->m_ItemSmithing_PlusAttrib_Trump = {51};
  items->m_ItemSmithing_PlusAttrib_Armor = {51};
  struct {
    uint16_t id;
    int type;
    bool shown;
  } cases[] = {{830, 1, true}, {831, 4, true}, {832, 9, true}, {833, 10, false},
               {834, 11, false}, {835, 12, false}, {836, 2, false}, {837, 3, false}};
  for (const auto& k : cases) {
    Template(k.id, k.type, 1);
    CItemInstance* item = NewItem(k.id);
    ASSERT_NE(item, nullptr) << k.id;
    item->m_SmithLevel = 1;
    // The whole hint, as the bag slot shows it.
    ui::EvUiRichText hint;
    items->ShowItemHint(hint, user, item, nullptr, nullptr, false, false);
    bool smithLine = false;
    for (const std::string& line : Texts(hint)) smithLine = smithLine || line.find("Smith +1:") != std::string::npos;
    EXPECT_EQ(smithLine, k.shown) << "type " << k.type;
    // Wearing it.
    CCreatureEquipments* equipment = user->GetEquipments();
    const int part = equipment->FindFreePart(item);
    const int32_t before = user->GetData().m_str.bonus;
    if (part >= 0 && equipment->EquipAt(item, part, false, 0)) {
      EXPECT_EQ(user->GetData().m_str.bonus - before, k.shown ? 25 : 0) << "type " << k.type;
      equipment->UnequipAll(true, false, 0);
    } else {
      EXPECT_FALSE(k.shown) << "type " << k.type << " has no part";
      CGsItem::DeleteItem(item);
    }
  }
}

TEST_F(ItemHintBodyTest, GemSocketsShowEmptyIconsThenEachGemsLines) {
  SAttribAddtion& gem = Attrib(60);
  gem.Param1 = "3";
  gem.m_pExprs[2] = Expr("5");
  gem.m_pExprs[5] = Expr("6");
  CItemInstance* item = Make(SWORD);
  item->m_HoleCount = 2;
  item->SetGemAttrib2(60);
  ui::EvUiRichText out;
  items->AppendItemGemLines(out, user, item);
  if (out.GetLineCount() == 0) {
    // No picture for the socket icon: nothing at all is shown.
    GTEST_SKIP() << "the sample UI has no uitex_11";
  }
  ASSERT_EQ(out.GetLineCount(), 3);
  // The empty socket: its icon alone.
  ASSERT_EQ(out.GetLine(0)->items.size(), 1u);
  EXPECT_EQ(out.GetLine(0)->items[0].kind, ui::SUiRichTextItem::IMAGE);
  EXPECT_EQ(out.GetLine(0)->items[0].image->m_rcSource.left, 189);
  // The gem: its tinted icon and first line, then an unseen icon and the next.
  const ui::SUiRichTextLine* first = out.GetLine(1);
  const ui::SUiRichTextLine* second = out.GetLine(2);
  ASSERT_EQ(first->items.size(), 2u);
  ASSERT_EQ(second->items.size(), 2u);
  EXPECT_EQ(first->items[0].image->m_rcSource.left, 212);
  EXPECT_EQ(first->items[0].color, GetGemColorARGB(3));
  EXPECT_EQ(first->items[1].text, " + 5 Str ");
  EXPECT_EQ(first->items[1].color, 0xff22dd22u);
  EXPECT_EQ(second->items[1].text, " + 6 Con ");
  EXPECT_DOUBLE_EQ(second->items[0].image->m_dTransparency, 0.0);
  EXPECT_DOUBLE_EQ(first->items[0].image->m_dTransparency, 1.0);
  // A gem of kind 8 uses its own icon.
  gem.Param1 = "8";
  out.Clear();
  items->AppendItemGemLines(out, user, item);
  EXPECT_EQ(out.GetLine(1)->items[0].image->m_rcSource.left, 172);
}

TEST_F(ItemHintBodyTest, ASmallPetShowsItsRecordFromTheItem) {
  Template(820, 50, 0);
  CItemInstance* pet = Make(820);
  SPetInfo record;
  record.petKind = PET_KIND_SMALL;
  record.data.m_level = 7;
  record.closeRate = 321;
  record.data.m_str.base = 4;
  record.data.m_spr.base = 9;
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  ASSERT_TRUE(record.Serialize(packet, PET_SEC_ALL));
  std::vector<uint8_t> saved(static_cast<size_t>(packet.GetSaveSize()));
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(packet.SaveToBuffer(saved.data(), &size));
  ASSERT_LE(size, 255);
  ASSERT_TRUE(pet->m_BinParam.Append(saved.data(), size));
  pet->m_Param = {size};
  const std::vector<std::string> tail = {"",   "Pet level 7",  "Effects",   "",          "Closeness 321",
                                         "",   "Attributes",   "  Str  4",  "  Dex  0",  "  Wit  0",
                                         "  Con  0", "  Spr  9"};
  std::vector<std::string> lines = Hint(pet);
  ASSERT_GE(lines.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - tail.size(), lines.end()), tail);
  EXPECT_EQ(Colour(hint, hint.GetLineCount() - 1), 0xff00ff00u);
  // A size that claims more than the parameter holds reads no further than it.
  pet->m_Param = {size + 100};
  EXPECT_NE(Find(Hint(pet), "Closeness 321"), -1);
  // A record cut short, or no size: the defaults.
  for (int claimed : {size / 2, 0}) {
    pet->m_Param = {claimed};
    lines = Hint(pet);
    EXPECT_NE(Find(lines, "Pet level " + std::to_string(SPetInfo().data.m_level)), -1) << claimed;
    EXPECT_EQ(Find(lines, "Closeness 321"), -1) << claimed;
  }
}

TEST_F(ItemHintBodyTest, AnItemCodeListsTheHintsOfItsItemsAndTheTotals) {
  CItemClass& code = Template(821, 62, 2);
  code.m_OtherParam = "v=1;s=4;b=1|i=600;%=3|i=501|u$=500;exp=20|u$=25;$=7";
  classes->Add(POTION).m_InitCount = 5;
  const std::vector<std::string> lines = Hint(Make(821));
  const int at = Find(lines, "Contains");
  ASSERT_GE(at, 0);
  EXPECT_EQ(Colour(hint, at), 0xff00aaddu);
  // The potion's own hint, its title with the count (3 stacks of 5), then the helm's.
  const int potion = Find(lines, "Potion| [x15]");
  const int helm = Find(lines, "Helm| [x1]");
  EXPECT_GT(potion, at);
  EXPECT_GT(helm, potion);
  const std::vector<std::string> totals(lines.end() - 3, lines.end());
  EXPECT_EQ(totals, (std::vector<std::string>{"Money | : |525", "Bound | : |7", "Exp   | : |20"}));
  // A weapon type other than 0 hides the contents from players.
  code.m_WeaponType = 1;
  EXPECT_EQ(Hint(Make(821)).back(), "Contains");
  // A create string that does not parse lists nothing.
  code.m_WeaponType = 0;
  code.m_OtherParam = "v=1;s=1|i=;%=x";
  EXPECT_EQ(Hint(Make(821)).back(), "Contains");
}

TEST_F(ItemHintBodyTest, AnItemCodeThatContainsItselfStopsNesting) {
  CItemClass& code = Template(822, 62, 2);
  code.m_OtherParam = "v=1;s=1|i=822";
  const std::vector<std::string> lines = Hint(Make(822));
  int nested = 0;
  for (const std::string& line : lines) nested += line == "Contains";
  EXPECT_GE(nested, 2);
  EXPECT_LE(nested, 8);
}

TEST_F(ItemHintBodyTest, ATeleportMarkWithoutAPositionAsksToBeMarked) {
  Template(823, 86, 2);
  CItemInstance* mark = Make(823);
  std::vector<std::string> lines = Hint(mark);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "Click to mark");
  EXPECT_EQ(hint.GetLine(hint.GetLineCount() - 2)->items[0].fontSize, 8);
  mark->m_Param = {10, 12};
  lines = Hint(mark);
  EXPECT_EQ(Find(lines, "Click to mark"), -1);
}

TEST_F(ItemHintBodyTest, AGuildTerritoryItemNamesItsTerritory) {
  Template(824, 68, 0);
  CItemInstance* item = Make(824);
  item->m_Param = {5};
  EXPECT_TRUE(Body(item).empty());
  auto* guilds = static_cast<CGsGuildHintTest*>(FindGsGuild());
  ASSERT_NE(guilds, nullptr);
  // Territory 5, slot 1 at (30, 40); the hint names the slot-1 position.
  ASSERT_TRUE(guilds->LoadTerritories(
      "ID,bOpen,Name,Faction,BuildingInfo_1,BuildingInfo_2,BuildingInfo_3,BuildingInfo_4,BuildingInfo_5,"
      "BuildingInfo_6,BuildingInfo_7,BuildingInfo_8\n"
      "5,1,East,2,1;30;40;7,2;2;2;2,3;3;3;3,4;4;4;4,5;5;5;5,6;6;6;6,7;7;7;7,8;8;8;8\n"))
      << All();
  EXPECT_EQ(Body(item), std::vector<std::string>{"East 30/40"});
  item->m_Param = {6};
  EXPECT_TRUE(Body(item).empty()) << "a territory the table does not have";
}

// The NPC shop's guild requirement: two lines, white when the player's
// guild has the level, red otherwise; a requirement of 0 shows none.
TEST_F(ItemHintBodyTest, AShopsGuildRequirementIsMetOnlyByAGuildOfThatLevel) {
  GetLanDictionary()->Add("msg_bussiness_need_credit", "Guild credit needed");
  GetLanDictionary()->Add("msg_bussiness_need_guildlev", "Guild level %d");
  Template(827, 30, 2);
  CItemInstance* item = Make(827);
  auto* guilds = static_cast<CGsGuildHintTest*>(FindGsGuild());
  ASSERT_NE(guilds, nullptr);
  CGuild* guild = guilds->CreateGuild(77);
  ASSERT_NE(guild, nullptr);
  struct {
    uint64_t guildId;
    int32_t guildLevel, need;
    bool lines;
    uint32_t colour;
  } cases[] = {
      {0, 0, 3, true, RED},    // no guild
      {77, 2, 3, true, RED},   // a guild below the level
      {77, 3, 3, true, INFO},  // at the level
      {77, 9, 3, true, INFO},
      {77, 9, 0, false, 0},    // no requirement
  };
  for (const auto& c : cases) {
    user->m_guildId = c.guildId;
    guild->m_level = c.guildLevel;
    SShopNeed need;
    need.value1 = 5;
    need.value2 = 6;
    need.guildLevel = c.need;
    ui::EvUiRichText out;
    items->ShowItemHint(out, user, item, nullptr, &need, false, false);
    const std::vector<std::string> lines = Texts(out);
    const int at = Find(lines, "Guild credit needed");
    SCOPED_TRACE(std::to_string(c.guildLevel) + "/" + std::to_string(c.need));
    if (!c.lines) {
      EXPECT_EQ(at, -1);
      EXPECT_EQ(Find(lines, "Guild level 0"), -1);
      continue;
    }
    ASSERT_GE(at, 1);
    ASSERT_LT(at + 1, static_cast<int>(lines.size()));
    EXPECT_EQ(lines[static_cast<size_t>(at + 1)], "Guild level " + std::to_string(c.need));
    EXPECT_EQ(Colour(out, at), c.colour);
    EXPECT_EQ(Colour(out, at + 1), c.colour);
  }
  user->m_guildId = 0;
}

TEST_F(ItemHintBodyTest, MountsAndHomeTeleportsTellWhereTheyTakeYou) {
  CItemClass& mount = Template(825, 52, 2);
  mount.m_InitValue = "20";
  CItemInstance* horse = Make(825);
  horse->m_SmithLevel = 2;
  EXPECT_EQ(Body(horse), std::vector<std::string>{"+ 40% speed"});
  Template(826, 65, 2);
  CItemInstance* stone = Make(826);
  EXPECT_TRUE(Body(stone).empty());
  user->m_defHome = "Town";
  EXPECT_EQ(Body(stone), std::vector<std::string>{"To Town"});
}

TEST_F(ItemHintBodyTest, AnUnreadableSoulFlashSaysSoAndAReadableOneShowsItsRelease) {
  CItemInstance* flash = Make(SOUL_FLASH);
  // No record in the item: the title shows the record's default level.
  EXPECT_NE(Find(Body(flash), "UnknownData"), -1);
  EXPECT_EQ(Hint(flash)[0], "Flash|(Lv1)");
  ASSERT_TRUE(SSoulFlashData::InitSoulFlashItem(flash));
  SSoulFlashData data;
  ASSERT_TRUE(LoadSoulFlashData(flash, &data));
  data.m_Mode = 1;
  data.m_Level = 4;
  data.m_LastCombatTime = 1000;
  ASSERT_TRUE(CSoulFlash::SaveSoulFlashToItem(flash, data));
  items->m_SoulFlashModes[0].m_CD = 600000;  // ten minutes
  EXPECT_EQ(Find(Body(flash), "UnknownData"), -1);
  EXPECT_EQ(Hint(flash)[0], "Flash|(Lv4)");
  // Only the player's own current soul flash offers its release.
  EXPECT_EQ(Find(Hint(flash), "Take off"), -1);
  CSoulFlash* own = user->m_pSoulFlash;
  ASSERT_NE(own, nullptr);
  own->m_pEquipment = flash;
  auto* clock = static_cast<CGsItemCltTest*>(items);
  clock->m_now = 1300;
  std::vector<std::string> lines = Hint(flash);
  const int release = Find(lines, "Release");
  ASSERT_GE(release, 1);
  EXPECT_EQ(lines[release - 1], "");
  EXPECT_EQ(lines[release + 1], "Ready in 6 min");  // (1600 - 1300) / 60 + 1
  EXPECT_EQ(Colour(hint, release), 0xff999999u);
  EXPECT_EQ(lines.back(), "Take off");
  EXPECT_EQ(Colour(hint, hint.GetLineCount() - 1), 0xffdddd11u);
  const std::string nimbus = HintFormat("Nimbus %d/%d", {GetSoulFlashCombatNimbus(4), user->GetData().m_nimbus});
  EXPECT_EQ(lines[release + 2], nimbus);
  // After the cool-down the waiting line goes.
  clock->m_now = 1601;
  lines = Hint(flash);
  EXPECT_EQ(Find(lines, "Ready in 6 min"), -1);
  EXPECT_NE(Find(lines, nimbus), -1);
  own->m_pEquipment = nullptr;
}

TEST_F(ItemHintBodyTest, ARecipeShowsItsProductWithTheProductsOwnBody) {
  auto* recipes = new CTestResTable<SItemCompose>();
  items->UseComposeTable()->SetTable(recipes);
  SItemCompose& recipe = recipes->Add(77);
  recipe.ID = 77;
  recipe.Product = HELM;
  recipe.BindType = 1;
  recipe.AttribId = 40;
  SAttribAddtion& attrib = Attrib(40);
  attrib.FactorColor = 4;
  attrib.m_pExprs[2] = Expr("8");
  CItemClass& c = Template(827, 64, 2);
  c.m_InitValue = "77";
  c.m_Name = "Recipe";
  const std::vector<std::string> lines = Hint(Make(827));
  // The recipe's own title names its product too; the product's follows.
  const int title = Find(lines, "Helm", 1);
  ASSERT_GE(title, 1);
  EXPECT_EQ(lines[title - 1], "");
  EXPECT_EQ(hint.GetLine(title - 1)->items[0].fontSize, 8);
  EXPECT_EQ(Colour(hint, title), GetItemColorARGB(4));
  EXPECT_EQ(hint.GetLine(title)->items[0].fontSize, 18);
  // The product is made bound, with the recipe's attribute.
  EXPECT_EQ(Find(lines, "Bound"), title + 2);
  EXPECT_NE(Find(lines, "+ 8 Str "), -1);
  // The recipe's own title takes the attribute's colour too.
  EXPECT_EQ(Colour(hint, 0), GetItemColorARGB(4));
  // Without the attribute, the recipe item's own worst colour, not the
  // product's; without either, the default colour.
  recipe.AttribId = 0;
  c.m_WorstColor = 3;
  items->FindItemClass(HELM)->m_WorstColor = 5;
  Hint(Make(827));
  EXPECT_EQ(Colour(hint, 0), GetItemColorARGB(3));
  EXPECT_EQ(Colour(hint, title), GetItemColorARGB(3));
  c.m_WorstColor = 0;
  Hint(Make(827));
  EXPECT_EQ(Colour(hint, 0), 0xffffffffu);
  recipe.AttribId = 40;
  // The recipe's cool-down in the compose keys; none at 0.
  recipe.CDTime = Expr("45");
  const std::vector<std::string> timed = Hint(Make(827));
  const int cd = Find(timed, "CD 45 s");
  ASSERT_GE(cd, 0);
  EXPECT_EQ(Colour(hint, cd), 0xffe0e0e0u);
  recipe.CDTime = Expr("0");
  for (const std::string& line : Hint(Make(827))) EXPECT_EQ(line.find("CD "), std::string::npos) << line;
  recipe.CDTime = nullptr;
  // An unknown product: an empty title and no body.
  recipe.Product = 4321;
  const std::vector<std::string> unknown = Hint(Make(827));
  EXPECT_EQ(unknown.back(), "");
  EXPECT_EQ(Find(unknown, "Bound"), -1);
}

namespace {

// Ctrl held down in the window system's key state for as long as it lives.
class CtrlHeld {
 public:
  CtrlHeld() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"hintkeys";
    RegisterClassExW(&wc);
    m_hwnd = CreateWindowExW(0, u"hintkeys", u"keys", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    Press(true);
  }
  ~CtrlHeld() {
    Press(false);
    DestroyWindow(m_hwnd);
  }
  bool Ok() const { return m_hwnd != nullptr; }

 private:
  void Press(bool down) {
    EvPlatNullKey(m_hwnd, VK_LCONTROL, down);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  HWND m_hwnd = nullptr;
};

}  // namespace

TEST_F(ItemHintBodyTest, GameMastersHoldingCtrlSeeTheTemplateAndHiddenContents) {
  CItemClass& code = Template(828, 62, 2);
  code.m_WeaponType = 3;
  code.m_Party = 2;
  code.m_OtherParam = "v=1;s=1|i=600";
  code.m_Icon = "box_01";
  classes->Add(POTION).m_InitCount = 2;
  const std::vector<std::string> gm = {"Index 828", "Icon box_01", std::string("Party ") + GetPartyName(2),
                                       "Weapon Type 3"};
  auto tail = [](const std::vector<std::string>& lines) {
    return std::vector<std::string>(lines.end() - std::min<size_t>(4, lines.size()), lines.end());
  };
  const SPrivCfg saved = s_PrivCfg[7];
  s_PrivCfg[7].isGM = true;
  // A game master without Ctrl, and a player with it, see neither.
  user->SetPrivLevel(7);
  EXPECT_NE(tail(Hint(Make(828))), gm);
  EXPECT_EQ(Find(Hint(Make(828)), "Potion| [x2]"), -1);
  {
    CtrlHeld ctrl;
    ASSERT_TRUE(ctrl.Ok());
    ASSERT_NE(GetKeyState(VK_CONTROL) & 0x8000, 0);
    const std::vector<std::string> lines = Hint(Make(828));
    EXPECT_EQ(tail(lines), gm);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(Colour(hint, hint.GetLineCount() - i), 0xffbb8827u);
    EXPECT_NE(Find(lines, "Potion| [x2]"), -1);
    user->SetPrivLevel(0);
    s_PrivCfg[7] = saved;
    EXPECT_NE(tail(Hint(Make(828))), gm);
  }
  s_PrivCfg[7] = saved;
}

TEST_F(ItemHintBodyTest, SmithingHistoryAsksTheItemScriptForItsBonuses) {
  CItemClass& c = Template(829, 30, 0);
  (void)c;
  CItemInstance* item = Make(829);
  item->m_SmithingMax = 5;
  item->m_SmithLevel = 4;
  // No script at all: the calls fail and only the best level shows.
  EXPECT_EQ(Body(item), (std::vector<std::string>{"", "Best +5", ""}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Colour(body, i), GetItemColorARGB(item->GetColor()));
  auto* scripts = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
  ASSERT_NE(scripts, nullptr);
  EvLuaBase* script = scripts->CreateScript();
  ASSERT_TRUE(script->DoString("function GetSmithingBonus_OnHistory(h, f, s) return h * 100 + f * 10 + s end\n"
                               "function GetSmithingBonus_Next(h, f, s, l) return l end\n"))
      << script->GetError();
  items->m_pItemScript = script;
  struct {
    int fails, failScript;
    std::vector<std::string> lines;
  } cases[] = {
      {0, 0, {"", "Best +5", ""}},
      {2, 0, {"", "Best +5", "+6 failed 2", "+6 bonus 520", ""}},
      {2, 3, {"", "Best +5", "+6 failed 2", "+6 bonus 523", "", "Next bonus 5", ""}},
      {0, 1, {"", "Best +5", "", "Next bonus 5", ""}},
  };
  for (const auto& k : cases) {
    item->m_SmithingFailOnHistory = static_cast<uint8_t>(k.fails);
    item->m_SmithingFailScript = static_cast<uint8_t>(k.failScript);
    EXPECT_EQ(Body(item), k.lines) << k.fails << "/" << k.failScript;
  }
  // Results of 0 say nothing.
  ASSERT_TRUE(script->DoString("function GetSmithingBonus_OnHistory() return 0 end\n"
                               "function GetSmithingBonus_Next() return 0 end\n"));
  EXPECT_EQ(Body(item), (std::vector<std::string>{"", "Best +5", ""}));
  items->m_pItemScript = nullptr;
  scripts->DestroyScript(script);
  // Never smithed: no history.
  item->m_SmithingMax = 0;
  EXPECT_TRUE(Body(item).empty());
}

}  // namespace itemclt
