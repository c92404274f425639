// The attribute window over the sample world layout: the pages and their
// buttons, the values and bars of the user and self pages, the attribute
// hints by class with the base and rate forms, the custom message limit in
// bytes, the illusion page's day count, tip and item slot, the illusion
// requests, the action bar's character actions, and what bad input leaves
// unchanged.
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "client_events.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_item/item_operator_clt.h"
#include "gs_misc/gs_misc_clt.h"
#include "gs_npc/gs_creature_clt.h"
#include "gs_skill/gs_skill_clt.h"
#include "present/user_operation.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/gs_creature.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_character_attrib.h"
#include "ui/ui_events.h"
#include "gs_item/gs_item_clt_ui.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_shortcut.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_progressbar.h"

// The creature and misc systems without their files: only their senders
// matter here.
class CAttribCreatureCltTest : public CGsCreatureClt {
  EV_OBJECT_DECLARE(CAttribCreatureCltTest)

 public:
  bool Init(ev_base::EvIni*) override { return true; }
  void Exit() override {}
};
EV_OBJECT_IMPLEMENT(CAttribCreatureCltTest, CGsCreatureClt, 0, nullptr)

class CAttribMiscCltTest : public CGameSystemMiscClt {
  EV_OBJECT_DECLARE(CAttribMiscCltTest)

 public:
  bool Init(ev_base::EvIni*) override { return true; }
  void Exit() override {}
};
EV_OBJECT_IMPLEMENT(CAttribMiscCltTest, CGameSystemMiscClt, 0, nullptr)

// Hears the events the character actions raise.
class CAttribActionListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CAttribActionListener)

 public:
  void OnSit(int32_t value) { seen.push_back("SitOrStand " + std::to_string(value)); }
  void OnAttack(int32_t value) { seen.push_back("AttackTarget " + std::to_string(value)); }
  std::vector<std::string> seen;
};
EV_OBJECT_IMPLEMENT(CAttribActionListener, ev_base::EvObject, 0, nullptr)

namespace {

typedef CUiCharacterAttrib A;

struct UltraTextPeek : ui::EvUiWidget {
  static const std::string& Text1(const ui::EvUiWidget* w) { return (w->*(&UltraTextPeek::m_ultraText1)).text; }
  static ui::IUiImage* Foreground(const ui::EvUiWidget* w) { return w->*(&UltraTextPeek::m_pForegroundImage); }
};

const char kMessages[] =
    "STRID,LAN\n"
    "msg_str,STR\nmsg_dex,DEX\nmsg_wit,WIT\nmsg_con,CON\nmsg_spr,SPR\n"
    "msg_hit,HIT\nmsg_dodge,DODGE\nmsg_parry,PARRY\nmsg_chit,CRIT\nmsg_tough,TOUGH\nmsg_armor,ARMOR\n"
    "MSG_ATT_RATE_HINT,RATE+\n"
    "MSG_BASEDMG_ADD,DMG %.1f PARRYK %.2f\nMSG_BASEDMG_ADD1,DMG %.1f DODGEK %.2f\n"
    "MSG_BASEDMG_ADD_WIT,DMG %.1f MP %d\nMSG_HP_ADD,HP +%d\n"
    "MSG_SPR_HINT1,REGMP %d\nMSG_SPR_HINT2,REGEN %d\nMSG_SPR_HINT3,FIRE\n"
    "MSG_HIT_HINT,HITCHANCE %d %.2f\nMSG_DODGE_HINT,DODGECHANCE %d %.2f\nMSG_PARRY_HINT,PARRYCHANCE %d %.2f\n"
    "MSG_CHIT_HINT,CRITCHANCE %d %.2f\nMSG_TOUGH_HINT,TOUGHCHANCE %d %.2f %.2f\n"
    "MSG_DMGREDUCE_HINT,REDUCE %d %.2f\nmsg_ele_armor,ELE %s %d\nMSG_ARM_HINT,ELEREDUCE %d %s %.2f\n"
    "msg_mp,MANA\nmsg_energy,ENERGY\nmsg_att_lev,LEVEL %d EXP %.2f\n"
    "msg_illusion_1,NIMBUS %d\nmsg_illusion_2,LEFT %d/%d\nmsg_illusion_12,PUT ONE\nmsg_illusion_13,READY\n"
    "msg_illusion_14,NONE IN BAGS\nmsg_illusion_15,NEED %d\nmsg_guildterr_off,CLOSED\n"
    "hint_sit,SIT\nhint_practice,PRACTICE\nhint_normalattack,ATTACK\nhint_fuse,FUSE\n"
    "user_custommsg_length,TOO LONG\n";

// The texts of a hint, its lines joined by "|".
std::string HintText(const ui::EvUiWidget* w) {
  std::string text;
  const ui::EvUiRichText& hint = w->GetHintRichText();
  for (int i = 0; i < hint.GetLineCount(); ++i) {
    if (i) text += "|";
    for (const ui::SUiRichTextItem& item : hint.GetLine(i)->items) text += item.text;
  }
  return text;
}

class UiCharacterAttribTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv", kMessages);
    moreSystems = "creature = CAttribCreatureCltTest\nmisc = CAttribMiscCltTest\n";
    ASSERT_NE(StartItems(), nullptr) << All();
    m_savedSettings = g_creSettings;
    m_savedConst = g_creDataConst;
    ASSERT_NE(GetGsCreatureClt(), nullptr);
    ASSERT_NE(GetGameSystemMiscClt(), nullptr);
    GetGsCreatureClt()->m_pRemoteSender = &sender;
    GetGameSystemMiscClt()->m_pRemoteSender = &sender;
    UiLayerWorld* world = GetUiLayerWorld();
    ASSERT_NE(world, nullptr);
    panel = &world->GetAttributePanel();
    MakeLocalUser();
    user->m_pModel = &m_model;
    m_model.headIcon = "head_test.tga";
  }
  void TearDown() override {
    g_creSettings = m_savedSettings;
    g_creDataConst = m_savedConst;
    if (GetGsCreatureClt()) GetGsCreatureClt()->m_pRemoteSender = nullptr;
    if (GetGameSystemMiscClt()) GetGameSystemMiscClt()->m_pRemoteSender = nullptr;
    if (user) user->m_pModel = nullptr;
    itemclt::ItemClientTest::TearDown();
  }
  ui::EvUiWidget* W(int w) const { return panel->GetWidget(w); }
  std::string Text(int w) const { return W(w)->getText(); }
  ui::EvUiProgressBar* Bar(int w) const { return dynamic_cast<ui::EvUiProgressBar*>(W(w)); }
  bool Checked(int w) const {
    auto* b = dynamic_cast<ui::EvUiCheckButton*>(W(w));
    return b && b->GetChecked();
  }
  std::string Hint(int w) {
    panel->OnAttribHint(W(w), nullptr);
    return HintText(W(w));
  }
  uint32_t SentWord(size_t n) const {
    uint32_t v = 0;
    if (sender.sent.at(n).body.size() >= 4) std::memcpy(&v, sender.sent.at(n).body.data(), 4);
    return v;
  }

  A* panel = nullptr;
  SModel m_model;
  SCreSettings m_savedSettings;
  SCreDataConst m_savedConst;
};

TEST_F(UiCharacterAttribTest, EveryPathIsBoundAndTheWindowStartsHiddenOnTheUserPage) {
  for (int w = 0; w < A::W_COUNT; ++w) EXPECT_NE(W(w), nullptr) << A::kWidgetPaths[w];
  EXPECT_FALSE(panel->IsVisible());
  EXPECT_EQ(panel->GetPage(), A::PAGE_USER);
  EXPECT_TRUE(Checked(A::W_BT_USER));
  EXPECT_FALSE(Checked(A::W_BT_SELF));
  // Escape closes it; its item slot takes drops; the captions explain
  // their attributes, "3437" and the damage label do not.
  EXPECT_EQ(GetUiLayerWorld()->GetEscapeWindows().count(W(A::W_FRAME)), 1u);
  EXPECT_TRUE(W(A::W_ILLUSION_ITEM)->getFlag() & ui::UIFLAG_DRAGIN);
  EXPECT_EQ(W(A::W_CAP_HIT)->getFlag() & 0x202u, 0x202u);
  EXPECT_EQ(W(A::W_ELE3)->getFlag() & 0x202u, 0x202u);
  EXPECT_EQ(A::AttribOfWidget(A::W_CAP_3437), A::A_NONE);
  EXPECT_EQ(A::AttribOfWidget(A::W_PHY_DMG), A::A_NONE);
  EXPECT_EQ(A::AttribOfWidget(A::W_ELE_VALUE1), A::A_NONE);
}

TEST_F(UiCharacterAttribTest, ToggleShowsOnTheUserPageAndHidesOnlyFor1And4) {
  panel->SwitchPage(A::PAGE_SELF);
  panel->Event_ToggleAttribute(2);
  EXPECT_FALSE(panel->IsVisible()) << "other values do nothing";
  panel->Event_ToggleAttribute(1);
  EXPECT_TRUE(panel->IsVisible());
  EXPECT_EQ(panel->GetPage(), A::PAGE_USER) << "shown always on the user page";
  EXPECT_TRUE(W(A::W_PAGE_USER)->getVisible());
  EXPECT_FALSE(W(A::W_PAGE_SELF)->getVisible());
  panel->Event_ToggleAttribute(4);
  EXPECT_FALSE(panel->IsVisible());
}

TEST_F(UiCharacterAttribTest, PagesFollowTheirButtonsAndAnUnknownPageChangesNothing) {
  panel->Show();
  panel->SwitchPage(A::PAGE_SELF);
  EXPECT_TRUE(W(A::W_PAGE_SELF)->getVisible());
  EXPECT_FALSE(W(A::W_PAGE_USER)->getVisible());
  EXPECT_TRUE(Checked(A::W_BT_SELF));
  EXPECT_FALSE(Checked(A::W_BT_USER));
  panel->SwitchPage(7);
  panel->SwitchPage(-1);
  EXPECT_EQ(panel->GetPage(), A::PAGE_SELF);
  EXPECT_TRUE(W(A::W_PAGE_SELF)->getVisible());
  // The illusion button while illusions are off: the page stays and the
  // button is unchecked again.
  g_creSettings.illusionEnable = false;
  dynamic_cast<ui::EvUiCheckButton*>(W(A::W_BT_ILLUSION))->SetChecked(true);
  panel->OnPageButton(W(A::W_BT_ILLUSION), nullptr);
  EXPECT_EQ(panel->GetPage(), A::PAGE_SELF);
  EXPECT_FALSE(Checked(A::W_BT_ILLUSION));
  g_creSettings.illusionEnable = true;
  panel->OnPageButton(W(A::W_BT_ILLUSION), nullptr);
  EXPECT_EQ(panel->GetPage(), A::PAGE_ILLUSION);
  EXPECT_TRUE(W(A::W_PAGE_ILLUSION)->getVisible());
  panel->OnPageButton(W(A::W_BT_USER), nullptr);
  EXPECT_EQ(panel->GetPage(), A::PAGE_USER);
}

TEST_F(UiCharacterAttribTest, TheUserPageShowsEveryValue) {
  SCreData& d = user->GetData();
  d.m_party = 1;
  d.m_pk = -3;
  d.m_str = {40, 10, 100};
  d.m_dex.base = 21;
  d.m_wit = {100, 0, 150};
  d.m_con.base = 33;
  d.m_spr.base = 44;
  d.m_dps = 100;
  d.m_dpsMinAdd = -10;
  d.m_dpsMaxAdd = 25;
  d.m_dpsReachMin = 0;
  d.m_armor[0].base = 500;
  d.m_hit.base = 61;
  d.m_dodge.base = 62;
  d.m_parry.base = 63;
  d.m_cHit.base = 64;
  d.m_tough.base = 65;
  for (int i = 1; i <= 4; ++i) d.m_armor[i].base = 10 * i;
  panel->Refresh();
  const struct {
    int widget;
    const char* text;
  } cases[] = {{A::W_PK, "-3"},          {A::W_STR, "50"},         {A::W_DEX, "21"},
               {A::W_WIT, "150"},        {A::W_CON, "33"},         {A::W_SPR, "44"},
               {A::W_PHY_DMG, "90-125"}, {A::W_PHY_ARMOR, "500"},  {A::W_HIT, "61"},
               {A::W_DODGE, "62"},       {A::W_PARRY, "63"},       {A::W_CRITICAL, "64"},
               {A::W_TOUGH, "65"},       {A::W_ELE_VALUE1, "10"},  {A::W_ELE_VALUE4, "40"}};
  for (const auto& c : cases) EXPECT_EQ(Text(c.widget), c.text) << A::kWidgetPaths[c.widget];
}

TEST_F(UiCharacterAttribTest, BarsWithMaximum0ShowMaximum1AndClassesOnEnergyShowEnergy) {
  SCreData& d = user->GetData();
  const struct {
    int party;
    int32_t hp, maxHp, mp, maxMp;
    uint8_t energy;
    double hpValue;
    const char *hpText, *mpName;
    int shownBar, hiddenBar;
    const char* gaugeText;
  } cases[] = {
      {1, 50, 100, 0, 0, 0, 0.5, "50 / 100", "MANA", A::W_MP_BAR, A::W_ENERGY_BAR, "0 / 1"},
      {0, 0, 0, 30, 60, 40, 0.0, "0 / 1", "ENERGY", A::W_ENERGY_BAR, A::W_MP_BAR, "40 / 100"},
      {3, 7, 7, 0, 0, 100, 1.0, "7 / 7", "ENERGY", A::W_ENERGY_BAR, A::W_MP_BAR, "100 / 100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.party);
    d.m_party = static_cast<uint8_t>(c.party);
    d.m_hp = c.hp;
    d.m_maxHp = {c.maxHp, 0, 100};
    d.m_mp = c.mp;
    d.m_maxMp = {c.maxMp, 0, 100};
    d.m_energy = c.energy;
    panel->Refresh();
    EXPECT_DOUBLE_EQ(Bar(A::W_HP_BAR)->GetValue(), c.hpValue);
    EXPECT_EQ(Text(A::W_HP_BAR), c.hpText);
    EXPECT_EQ(Text(A::W_MP_NAME), c.mpName);
    EXPECT_TRUE(W(c.shownBar)->getFlag() & ui::UIFLAG_SHOW);
    EXPECT_FALSE(W(c.hiddenBar)->getFlag() & ui::UIFLAG_SHOW);
    EXPECT_EQ(Text(c.shownBar), c.gaugeText);
  }
  // Experience without a level row and honour at level 0: both maxima 0.
  d.m_level = 0;
  d.m_exp = 0;
  panel->Refresh();
  EXPECT_DOUBLE_EQ(Bar(A::W_EXP_BAR)->GetValue(), 0.0);
  EXPECT_EQ(Text(A::W_EXP_BAR), "LEVEL 0 EXP 0.00");
  EXPECT_EQ(Text(A::W_HONOR_BAR), "0 / 1");
}

TEST_F(UiCharacterAttribTest, RefreshKeepsTheCustomMessageWhileThePlayerTypesInIt) {
  user->m_msg = "stored";
  panel->Refresh();
  EXPECT_EQ(Text(A::W_CUSTOM_MSG), "stored");
  W(A::W_CUSTOM_MSG)->SetText("typing");
  ui::EvUiGetDesktop().SetKeyInputWidget(W(A::W_CUSTOM_MSG));
  panel->Refresh();
  EXPECT_EQ(Text(A::W_CUSTOM_MSG), "typing");
  ui::EvUiGetDesktop().SetKeyInputWidget(nullptr);
  panel->Refresh();
  EXPECT_EQ(Text(A::W_CUSTOM_MSG), "stored");
}

TEST_F(UiCharacterAttribTest, TheCustomMessageIsSentUnder120BytesOnly) {
  const struct {
    size_t bytes;
    bool sent;
  } cases[] = {{0, true}, {119, true}, {120, false}, {500, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    sender.sent.clear();
    const std::string text(c.bytes, 'm');
    W(A::W_CUSTOM_MSG)->SetTextString(text);
    ui::EvUiGetDesktop().SetKeyInputWidget(W(A::W_CUSTOM_MSG));
    panel->OnModifyCustomMsg(W(A::W_MODIFY_CUSTOM), nullptr);
    if (c.sent) {
      ASSERT_EQ(SentNames(), std::vector<std::string>{"c2sev_modify_custommsg"});
      const std::vector<uint8_t>& body = sender.sent[0].body;
      EXPECT_NE(std::string(body.begin(), body.end()).find(text), std::string::npos);
      EXPECT_EQ(ui::EvUiGetDesktop().GetKeyInputWidget(), nullptr) << "the keyboard leaves the box";
    } else {
      EXPECT_TRUE(sender.sent.empty());
      EXPECT_EQ(Text(A::W_CUSTOM_MSG), text) << "the text stays in the box";
    }
  }
  ui::EvUiGetDesktop().SetKeyInputWidget(nullptr);
}

// Which hints a class gets: the rows with a class condition leave the hint
// as it was for other classes.
TEST_F(UiCharacterAttribTest, AttributeHintsFollowTheClass) {
  SCreData& d = user->GetData();
  d.m_level = 20;
  d.m_str.base = 30;
  d.m_dex.base = 40;
  d.m_wit.base = 50;
  d.m_spr.base = 60;
  g_creDataConst.SPR2REG = 20;
  const struct {
    int party;
    int widget;
    const char* hint;  // null: no hint
  } cases[] = {
      {0, A::W_STR, "STR 30|"},      {0, A::W_CAP_STR, "STR 30|"}, {0, A::W_DEX, nullptr},
      {0, A::W_WIT, nullptr},        {0, A::W_PARRY, "PARRY 0|"},  {0, A::W_SPR, "SPR 60|REGEN 4"},
      {3, A::W_STR, nullptr},        {3, A::W_DEX, "DEX 40|"},     {3, A::W_WIT, nullptr},
      {3, A::W_PARRY, nullptr},      {3, A::W_CAP_SPR, "SPR 60|REGEN 4"},
      {1, A::W_WIT, "WIT 50|"},      {1, A::W_SPR, "SPR 60|REGMP 4"}, {4, A::W_DEX, "DEX 40|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.party) + " " + A::kWidgetPaths[c.widget]);
    d.m_party = static_cast<uint8_t>(c.party);
    W(c.widget)->SetHintRichText(ui::EvUiRichText());
    const std::string hint = Hint(c.widget);
    if (!c.hint) {
      EXPECT_EQ(hint, "");
    } else if (std::string(c.hint).back() == '|') {
      EXPECT_EQ(hint.compare(0, std::strlen(c.hint), c.hint), 0) << hint;
    } else {
      EXPECT_EQ(hint, c.hint);
    }
  }
}

TEST_F(UiCharacterAttribTest, TheBaseFormTurnsGreenWithBonusOrRate) {
  SCreData& d = user->GetData();
  d.m_party = 2;
  const struct {
    SCreValue con;
    const char* line1;
  } cases[] = {
      {{50, 0, 100}, "CON 50"},
      {{50, 0, 150}, "CON 75 (75+0)"},
      {{50, 10, 100}, "CON 60 (50+10)"},
      {{50, 10, 150}, "CON 90 (75+15)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line1);
    d.m_con = c.con;
    ui::EvUiRichText hint;
    ASSERT_TRUE(panel->BuildAttribHint(A::A_CON, hint));
    ASSERT_EQ(hint.GetLineCount(), 2);
    std::string line1;
    bool green = false;
    for (const ui::SUiRichTextItem& item : hint.GetLine(0)->items) {
      line1 += item.text;
      green |= item.color != 0xFFE0E0E0u;
    }
    EXPECT_EQ(line1, c.line1);
    EXPECT_EQ(green, c.con.bonus != 0 || c.con.percent != 100);
    ASSERT_EQ(hint.GetLine(1)->GetItemCount(), 1);
    EXPECT_EQ(hint.GetLine(1)->items[0].text, "HP +" + std::to_string(CreValue_Calc(c.con) * 5));
    EXPECT_EQ(hint.GetLine(1)->items[0].color, 0xFFDDDD22u);
  }
}

TEST_F(UiCharacterAttribTest, TheRateFormShowsABonusAboveATraceAndTheHitChanceStopsAt100) {
  SCreData& d = user->GetData();
  d.m_level = 10;
  d.m_hit.base = 30;
  const struct {
    float bonus;
    const char* line1;
  } cases[] = {
      {0.0f, "HIT 30"},
      {0.0001f, "HIT 30"},
      {-0.0001f, "HIT 30"},
      {0.05f, "HIT 30 (RATE+5.00%)"},
      {-0.125f, "HIT 30 (RATE+-12.50%)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line1);
    d.m_hitRateAll = c.bonus;
    ui::EvUiRichText hint;
    ASSERT_TRUE(panel->BuildAttribHint(A::A_HIT, hint));
    ASSERT_EQ(hint.GetLineCount(), 2);
    EXPECT_EQ(hint.GetLine(0)->items[0].text, c.line1);
    EXPECT_EQ(hint.GetLine(0)->items[0].color, 0xFFE0E0E0u);
  }
  // The chance of line 2, from the level's base and the rating.
  d.m_hitRateAll = 0;
  const double chance = GetBaseHitChance(10) + HitToRate(30, 10);
  char want[64];
  std::snprintf(want, sizeof want, "HITCHANCE 10 %.2f", chance * 100);
  EXPECT_EQ(Hint(A::W_HIT), std::string("HIT 30|") + want);
  d.m_hit.base = 1000000;
  EXPECT_EQ(Hint(A::W_CAP_HIT), "HIT 1000000|HITCHANCE 10 100.00");
}

TEST_F(UiCharacterAttribTest, ArmourAndElementHintsNameTheirReduction) {
  SCreData& d = user->GetData();
  d.m_level = 0;
  d.m_armor[0].base = 600;
  d.m_armor[1].base = 600;
  // 600 / (600 + 60 x 5 + 300) = 0.5.
  EXPECT_EQ(Hint(A::W_PHY_ARMOR), "ARMOR 600|REDUCE 0 50.00");
  const std::string ele = Hint(A::W_ELE1);
  const std::string name = GetDamageTypeName(1);
  EXPECT_EQ(ele, "ELE " + name + " 600|ELEREDUCE 0 " + name + " 50.00|FIRE");
  EXPECT_EQ(W(A::W_ELE1)->GetHintRichText().GetLineCount(), 3);
}

TEST_F(UiCharacterAttribTest, AZeroDivisorOfTheSettingsDoesNotStopTheHint) {
  SCreData& d = user->GetData();
  d.m_party = 1;
  d.m_spr.base = 60;
  g_creDataConst.SPR2REG = 0;
  EXPECT_EQ(Hint(A::W_SPR), "SPR 60|REGMP 61");
}

TEST_F(UiCharacterAttribTest, TheDayCountSubtractsOnlyTransformationsOfTheSameDayOfTheMonth) {
  const uint32_t now = 1765800000u;  // a mid-December day
  EvLocalTime today(now);
  const struct {
    uint32_t last;
    int32_t perDay, used, left;
    const char* what;
  } cases[] = {
      {now, 5, 2, 3, "today"},
      {now - 3600 * 24, 5, 2, 5, "yesterday"},
      {now - 3600 * 24 * 30, 5, 2, today.m_day == EvLocalTime(now - 3600 * 24 * 30).m_day ? 3 : 5, "30 days ago"},
      {now, 5, 9, 0, "more than allowed"},
      {now, 0, 0, 0, "none allowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(A::RemainingTransformations(c.perDay, c.used, c.last, now), c.left);
  }
  // A month earlier on the same day of the month still counts.
  uint32_t monthAgo = now - 3600 * 24 * 28;
  while (EvLocalTime(monthAgo).m_day != today.m_day) monthAgo -= 3600 * 24;
  EXPECT_EQ(A::RemainingTransformations(5, 2, monthAgo, now), 3);
}

TEST_F(UiCharacterAttribTest, TheIllusionPageShowsNimbusDayCountTipAndItem) {
  g_creSettings.illusionEnable = true;
  g_creSettings.illusionStoneTransPerDay = 4;
  g_creSettings.illusionNeedItemCount = 2;
  g_creSettings.illusionItemResId = itemclt::POTION;
  user->GetData().m_nimbus = 321;
  user->m_illTNum = 1;
  user->m_illTNumT = static_cast<int32_t>(GetServerTime());
  user->m_illItem = 0;
  panel->SwitchPage(A::PAGE_ILLUSION);
  EXPECT_EQ(Text(A::W_CURR_SOUL), "NIMBUS 321");
  EXPECT_EQ(Text(A::W_TRANS_NUM), "LEFT 3/4");
  EXPECT_EQ(Text(A::W_TIP), "NONE IN BAGS");
  EXPECT_EQ(UltraTextPeek::Text1(W(A::W_ILLUSION_ITEM)), "");
  EXPECT_EQ(W(A::W_ILLUSION_ITEM)->getFlag() & 0x1C00u, 0u);
  ASSERT_NE(Give(itemclt::POTION, 0, 0, 0, 1), nullptr);
  panel->RefreshIllusionPage();
  EXPECT_EQ(Text(A::W_TIP), "PUT ONE");
  // With the illusion item set: the count in the bags against the need.
  user->m_illItem = itemclt::POTION;
  panel->RefreshIllusionPage();
  EXPECT_EQ(Text(A::W_TIP), "NEED 2");
  EXPECT_EQ(UltraTextPeek::Text1(W(A::W_ILLUSION_ITEM)), "1");
  EXPECT_EQ(W(A::W_ILLUSION_ITEM)->getFlag() & 0x1C00u, 0x1C00u);
  ASSERT_NE(Give(itemclt::POTION, 0, 0, 1, 3), nullptr);
  panel->RefreshIllusionPage();
  EXPECT_EQ(Text(A::W_TIP), "READY");
  EXPECT_EQ(UltraTextPeek::Text1(W(A::W_ILLUSION_ITEM)), "4");
  // A count of 0 leaves the corner empty, not "0".
  user->m_illItem = itemclt::HELM;
  panel->RefreshIllusionPage();
  EXPECT_EQ(UltraTextPeek::Text1(W(A::W_ILLUSION_ITEM)), "");
  EXPECT_EQ(Text(A::W_TIP), "NEED 2");
}

TEST_F(UiCharacterAttribTest, TheServersIllusionUpdateRefillsTheDayCount) {
  g_creSettings.illusionStoneTransPerDay = 6;
  panel->SwitchPage(A::PAGE_ILLUSION);
  GetGsCreatureClt()->Event_IllusionItemUpdate(0, 2, GetServerTime());
  EXPECT_EQ(Text(A::W_TRANS_NUM), "LEFT 4/6");
}

TEST_F(UiCharacterAttribTest, IllusionRequestsCarryTheDroppedItemAndSkipLockedOrForeignDrops) {
  CItemInstance* item = Give(itemclt::POTION, 0, 1, 2, 1);
  ASSERT_NE(item, nullptr);
  CUiItem* uiItem = items->GetUiItem();
  ASSERT_NE(uiItem, nullptr);
  ui::EvUiWidget* slot = uiItem->GetSlotButton(0, 1, 2);
  ASSERT_NE(slot, nullptr);
  ui::SUiEvent drop;
  drop.Arg1 = reinterpret_cast<uintptr_t>(slot);
  panel->OnIllusionItemDragIn(W(A::W_ILLUSION_ITEM), &drop);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"c2s_illusionsetitem"});
  EXPECT_EQ(SentWord(0), static_cast<uint32_t>(itemclt::POTION));
  // A locked position, an empty one and a widget outside the bags: nothing.
  sender.sent.clear();
  items->GetItemOperator()->LockGrid(0, 1, 2);
  panel->OnIllusionItemDragIn(W(A::W_ILLUSION_ITEM), &drop);
  items->GetItemOperator()->UnlockGrid(0, 1, 2);
  drop.Arg1 = reinterpret_cast<uintptr_t>(uiItem->GetSlotButton(0, 0, 0));
  panel->OnIllusionItemDragIn(W(A::W_ILLUSION_ITEM), &drop);
  drop.Arg1 = reinterpret_cast<uintptr_t>(W(A::W_MODEL));
  panel->OnIllusionItemDragIn(W(A::W_ILLUSION_ITEM), &drop);
  EXPECT_TRUE(sender.sent.empty());
  // Dragged out onto nothing: 0; the stone button: no argument.
  panel->OnIllusionItemDragNull(W(A::W_ILLUSION_ITEM), nullptr);
  panel->OnMakeStoneClick(W(A::W_MAKE_STONE), nullptr);
  ASSERT_EQ(SentNames(), (std::vector<std::string>{"c2s_illusionsetitem", "c2s_illusionmakeitem"}));
  EXPECT_EQ(SentWord(0), 0u);
  EXPECT_TRUE(sender.sent[1].body.empty());
}

TEST_F(UiCharacterAttribTest, CharacterActionShortcutsNameTheirActionInTheHint) {
  ui::EvUiWidget* button = W(A::W_MAKE_STONE);
  SUiShortcut slot;
  slot.data.kind = 4;
  const char* const hints[] = {"SIT", "PRACTICE", "ATTACK", "FUSE"};
  for (uint32_t action = 1; action <= 4; ++action) {
    slot.data.value = action;
    panel->Event_OnShortcut(5, 4, &slot, button);
    EXPECT_EQ(button->GetHintText(), hints[action - 1]);
  }
  button->SetHintText("kept");
  slot.data.value = 9;
  panel->Event_OnShortcut(5, 4, &slot, button);
  panel->Event_OnShortcut(5, 1, &slot, button);
  EXPECT_EQ(button->GetHintText(), "kept");
}

TEST_F(UiCharacterAttribTest, CharacterActionShortcutsSitAndAttackOnClicksAndKeyPresses) {
  CAttribActionListener listener;
  GetEventBroadcast()->Subscribe(&g_evSitOrStand, &listener, EV_HANDLER(&CAttribActionListener::OnSit));
  GetEventBroadcast()->Subscribe(&g_evAttackTarget, &listener, EV_HANDLER(&CAttribActionListener::OnAttack));
  SUiShortcut slot;
  slot.data.kind = 4;
  const struct {
    int32_t click;
    uint32_t action;
    int32_t kind;
    const char* seen;  // null: nothing
  } cases[] = {
      {1, 1, 4, "SitOrStand 4"}, {2, 1, 4, "SitOrStand 4"}, {6, 3, 4, "AttackTarget 4"},
      {3, 1, 4, nullptr},        {4, 3, 4, nullptr},        {1, 2, 4, nullptr},
      {1, 1, 1, nullptr},        {1, 1, 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.click) + " " + std::to_string(c.action) + " " + std::to_string(c.kind));
    listener.seen.clear();
    slot.data.value = c.action;
    panel->Event_OnShortcut(c.click, c.kind, &slot, W(A::W_MAKE_STONE));
    if (c.seen)
      EXPECT_EQ(listener.seen, std::vector<std::string>{c.seen});
    else
      EXPECT_TRUE(listener.seen.empty());
  }
  panel->Event_OnShortcut(1, 4, nullptr, nullptr);
  FreeAllSubscriptions(&listener);
}

TEST_F(UiCharacterAttribTest, WithoutAPlayerOrItsModelRowTheWindowLogsAndKeepsItsValues) {
  user->GetData().m_str.base = 77;
  panel->Refresh();
  EXPECT_EQ(Text(A::W_STR), "77");
  user->GetData().m_str.base = 12;
  user->m_pModel = nullptr;
  panel->Refresh();
  panel->Show();
  EXPECT_EQ(Text(A::W_STR), "77");
  EXPECT_TRUE(panel->IsVisible()) << "shown on the user page all the same";
  EXPECT_GE(Count("ERRO LOG_PROCESS_ERROR(pUser->GetModel()) at line"), 1) << All();
  SetUser(nullptr);
  panel->Refresh();
  panel->RefreshIllusionPage();
  ui::EvUiRichText hint;
  EXPECT_FALSE(panel->BuildAttribHint(A::A_CON, hint));
  EXPECT_GE(Count("ERRO LOG_PROCESS_ERROR(pUser) at line"), 1) << All();
  EXPECT_EQ(Text(A::W_STR), "77");
  // A widget that is not an attribute's.
  const int before = Count("ERRO LOG_PROCESS_ERROR(nAttrib != A_NONE)");
  panel->OnAttribHint(W(A::W_MODEL), nullptr);
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(nAttrib != A_NONE)"), before + 1) << All();
  EXPECT_FALSE(panel->BuildAttribHint(A::A_COUNT, hint));
  EXPECT_FALSE(panel->BuildAttribHint(-5, hint));
  SetUser(user);
}

TEST_F(UiCharacterAttribTest, EnterWorldAndAttributeChangesRefreshOnlyTheShownWindowForThePlayer) {
  user->GetData().m_str.base = 5;
  panel->Event_CreShowAttribChanged(user, 0);
  EXPECT_NE(Text(A::W_STR), "5") << "hidden: nothing";
  panel->Show();
  user->GetData().m_str.base = 6;
  CGameUser* other = GetGameWorld()->CreateUser();
  panel->Event_CreShowAttribChanged(other, 0);
  EXPECT_NE(Text(A::W_STR), "6") << "another creature: nothing";
  panel->Event_CreEnterWorld(user);
  EXPECT_EQ(Text(A::W_STR), "6");
  user->GetData().m_str.base = 8;
  panel->Event_CreShowAttribChanged(user, 1);
  EXPECT_EQ(Text(A::W_STR), "8");
}

}  // namespace
