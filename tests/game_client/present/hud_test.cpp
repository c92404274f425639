// The overhead displays over the started client's desktop: the rows of the
// stack and their pools, the name and bar colours, the name box's width, the
// speech timing, the display options, rows behind the camera, the guild and
// war rows of players, the pet's master line and the NPC marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/data/ev_ini.h"
#include "base/math/ev_camera.h"
#include "game_client/present/present_scene_test_support.h"
#include "game_client/present/present_test_support.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_team/team_test_support.h"
#include "shared/gs_creature/game_world.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_stall/gs_stall_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "present/hud.h"
#include "present/present_damage.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/misc/gs_localize.h"
#include "support/graph/call_log_graph_device.h"
#include "ui/evui_desktop.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_progressbar.h"

// An NPC whose relation to the player, kind and interaction the test sets.
class CHudTestNpc : public CPresentTestNpc {
  EV_OBJECT_DECLARE(CHudTestNpc)

 public:
  enum { CLASS_ID = 1992 };
  bool IsNpc() const override { return !m_bPet; }
  bool IsUserPet() const override { return m_bPet; }
  int32_t GetRelation(int32_t) override { return m_relation; }
  int32_t GetInteractFlags(int32_t) override { return m_interact; }
  CGameCreature* GetOwner() override { return m_pOwner; }
  bool m_bPet = false;
  int32_t m_relation = 3;
  int32_t m_interact = 1;
  CGameCreature* m_pOwner = nullptr;
};
EV_OBJECT_IMPLEMENT(CHudTestNpc, CPresentTestNpc, CHudTestNpc::CLASS_ID, nullptr)

namespace presenttest {
namespace {

uint32_t g_now = 1000;
uint32_t FakeNow() { return g_now; }

class HudTest : public PresentTest {
 protected:
  void SetUp() override {
    m_moreSystems = "stall = \"CGSStallClt\"\n";
    m_moreFiles = {{"local/common/config/stall.lua",
                    "OpenFlag = 1\nMinStallLevel = 10\nMaxSloganTextSize = 128\nMaxStallTalkPageItemSize = 255\n"
                    "MaxStallTalkPageItemCount = 32\nMinStallInterval = 40\nSloganColorUnviewed = 0xFFFFD700\n"
                    "SloganColorViewed = 0xFFB0B0B0\nStallArea = { 1, 2 }\n"}};
    PresentTest::SetUp();
    ASSERT_EQ(present.Init(&settings, nullptr), 1) << All();
    present.SetScene(&presentScene);
    m_kept = PresentSetClock(&FakeNow);
    g_now = 1000;
    // Every option on, as the sample settings have them.
    SetOptions(0x1FFF);
    camera.SetProjection(0.8f, 4.0f / 3.0f, 1.0f, 2000.0f);
    camera.LookAt(EvVector3(0, -100, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
    device.SetCamera(&camera);
  }
  void TearDown() override {
    PresentSetClock(m_kept);
    GetUserPkAttackers() = SPkAttackers();
    PresentTest::TearDown();
  }
  // The display options through the interface settings.
  void SetOptions(uint32_t bits) {
    const char* keys[] = {"ShowName",  "ShowSelfName",  "",           "ShowNpcName",       "ShowLevel",
                          "ShowBlood", "ShowFaction",   "ShowFactionIcon", "ShowFactionDuty", "ShowTalk",
                          "ShowPetMasterName", "ShowNpcBlood"};
    for (int i = 0; i < 12; ++i)
      if (*keys[i]) settings.SetInt("interface.basic.display", keys[i], (bits >> i) & 1, true);
    present.Event_ConfigChange("interface.basic.display");
    ASSERT_EQ(GetPresentDisplayOptions() & 0xFFF, bits & 0xFFB);
  }
  CHudTestNpc* NewNpc(float x, float y) {
    auto* cre = static_cast<CHudTestNpc*>(world->CreateObject(CHudTestNpc::CLASS_ID, 0, 0, 0));
    cre->m_pModel = &row;
    cre->m_data.m_name = "npc";
    cre->OnEnterWorld();
    cre->EnterScene(scene, x, y, 0);
    return cre;
  }
  CGameUser* NewPlayer(float x, float y, const char* name) {
    CGameUser* user = world->CreateUser();
    user->m_pModel = &row;
    user->m_data.m_name = name;
    user->GetData().m_party = 0;
    user->GetData().m_sex = 0;
    user->OnEnterWorld();
    user->EnterScene(scene, x, y, 0);
    return user;
  }
  // Draws one display at its creature's head.
  bool Draw(CPresentCreature* creature) {
    const EvVector3 top = creature->GetBodyPos(1.0f, true);
    creature->m_pHud->m_afPos[0] = top.x;
    creature->m_pHud->m_afPos[1] = top.y;
    creature->m_pHud->m_afPos[2] = top.z;
    return creature->m_pHud->Render(&camera, &device, 3);
  }
  static std::vector<ui::EvUiWidget*> Fronts(const CHud* hud) {
    std::vector<ui::EvUiWidget*> out;
    for (const auto& row : hud->GetRows()) out.push_back(row.front());
    return out;
  }

  ev_base::EvIni settings;
  PresentClockFn m_kept = nullptr;
  ev_base::EvCamera camera;
  CCallLogGraphDevice device;  // declared after the camera it holds: goes first
};

TEST_F(HudTest, TheStackRunsFromTheBarUpToTheTitleAndItsWidgetsComeBackToThePools) {
  NewUser(0, 0);
  CGameUser* other = NewPlayer(0, 20, "other");
  CPresentCreature* shown = Enter(other);
  ASSERT_NE(shown, nullptr) << All();
  CHud* hud = shown->m_pHud;
  ASSERT_NE(hud, nullptr);
  const std::vector<ui::EvUiWidget*> expected = {
      hud->GetBloodBar(), hud->GetGuildLabel(), hud->GetMurderLabel(), hud->GetNameBox(),
      hud->GetWarIcon(),  hud->GetSpeakBox(),   hud->GetSloganLabel(), hud->GetTitleImageLabel()};
  for (ui::EvUiWidget* widget : expected) ASSERT_NE(widget, nullptr);
  EXPECT_EQ(Fronts(hud), expected);
  // The bar is the layout's template copied (64 wide), the level its child
  // beside it at the bar's width + 85.
  ui::EvUiWidget* tpl = clienttest::FindUiWidget("layWorld.pbShowhp");
  ASSERT_NE(tpl, nullptr);
  const ui::SUiRect bar = hud->GetBloodBar()->GetRect();
  EXPECT_EQ(bar.right - bar.left, tpl->GetRect().right - tpl->GetRect().left);
  EXPECT_EQ(hud->GetLevelLabel()->GetParent(), hud->GetBloodBar());
  EXPECT_EQ(hud->GetLevelLabel()->GetRect().left, bar.left + (bar.right - bar.left + 1) + 85);
  EXPECT_EQ(hud->GetLevelLabel()->GetRect().top, bar.top - 8);
  // The fill is an image of the display's own, not the template's.
  ASSERT_NE(hud->GetBarImage(), nullptr);
  EXPECT_NE(hud->GetBarImage(), static_cast<ui::EvUiProgressBar*>(tpl)->GetProgressImage());
  EXPECT_NE(hud->GetNameTimer(), 0u);

  // Shut down, every role's widget is pooled; a new display takes the same ones.
  std::vector<ui::EvUiWidget*> taken = expected;
  taken.push_back(hud->GetLevelLabel());
  const int32_t before = GetHudPoolSize(HUD_WIDGET_WAR_ICON);
  hud->Shutdown(0);
  EXPECT_EQ(GetHudPoolSize(HUD_WIDGET_WAR_ICON), before + 1);
  EXPECT_TRUE(hud->GetRows().empty());
  CHudUser again;
  ASSERT_TRUE(again.Init(shown, 0)) << All();
  std::vector<ui::EvUiWidget*> retaken = Fronts(&again);
  retaken.push_back(again.GetLevelLabel());
  std::sort(taken.begin(), taken.end());
  std::sort(retaken.begin(), retaken.end());
  EXPECT_EQ(retaken, taken);
  again.Shutdown(0);
}

TEST_F(HudTest, NameAndBarColoursFollowPkTeamAndRelation) {
  CGameUser* user = NewUser(0, 0);
  user->m_data.m_name = "me";
  CGameUser* other = NewPlayer(0, 20, "other");
  CHudTestNpc* npc = NewNpc(0, 30);
  CPresentCreature* mine = Enter(user);
  CPresentCreature* theirs = Enter(other);
  CPresentCreature* npcShown = Enter(npc);
  ASSERT_TRUE(mine && theirs && npcShown) << All();
  struct Case {
    const char* what;
    std::function<void()> set;
    CPresentCreature* shown;
    uint32_t name, bar;
  };
  // The player's team lives in a team system made current for the rest of
  // the cases; the team goes before its system.
  std::unique_ptr<teamtest::ScopedTeamSystem> teams;
  std::unique_ptr<CTeam> team;
  const Case cases[] = {
      {"own, plain", [] {}, mine, 0xFFE0E0E0, 0xFF11EE11},
      {"other, plain", [] {}, theirs, 0xFFE0E0E0, 0xFFEE1111},
      {"other, yellow PK", [&] { other->m_data.m_pk = 1; }, theirs, 0xFFFCFF00, 0xFFEE1111},
      {"other, red PK", [&] { other->m_data.m_pk = 121; }, theirs, 0xFFC30000, 0xFFEE1111},
      {"other, attacked the player (before red)", [&] { GetUserPkAttackers().names.insert("other"); }, theirs,
       0xFF7E00F0, 0xFFEE1111},
      {"other, in the player's team", [&] {
         GetUserPkAttackers() = SPkAttackers();
         other->m_data.m_pk = 0;
         // Team members are told apart by their role ids first, and found
         // in the world by them.
         for (CGameUser* u : {user, other}) {
           world->RemoveUser(u);
           u->m_dbid = u == user ? 1001 : 1002;
           world->AddUser(u);
         }
         teams = std::make_unique<teamtest::ScopedTeamSystem>();
         ASSERT_TRUE(teams->ok);
         team = std::make_unique<CTeam>(CTeamMbr::CTeamMbr_FromCreature(user));
         ASSERT_EQ(team->AddMember(CTeamMbr::CTeamMbr_FromCreature(other)), 0u);
       }, theirs, 0xFF0FECEF, 0xFFEE1111},
      {"own, in a team", [] {}, mine, 0xFFE0E0E0, 0xFF11EE11},
      {"NPC, neutral", [&] { npc->m_relation = 3; }, npcShown, 0xFFFFFF00, 0xFFFFFF00},
      {"NPC, friendly", [&] { npc->m_relation = 2; }, npcShown, 0xFF1AF11A, 0xFF11EE11},
      {"NPC, hostile and passive", [&] { npc->m_relation = 1; }, npcShown, 0xFFFFFF00, 0xFFFFFF00},
      {"NPC, hostile and active", [&] { npc->m_npcRow.IsActive = true; }, npcShown, 0xFFC30000, 0xFFEE1111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    // The colours follow on the name timer's tick.
    c.shown->m_pHud->OnProcTimerTick(0, CHud::NAME_TIMER_VALUE, 0);
    EXPECT_EQ(c.shown->m_pHud->GetNameBox()->GetTextColor(), c.name);
    ASSERT_NE(c.shown->m_pHud->GetBarImage(), nullptr);
    EXPECT_EQ(c.shown->m_pHud->GetBarImage()->m_dwColor, c.bar);
  }
  // Another timer value leaves the colours alone.
  other->m_data.m_pk = 0;
  GetUserPkAttackers() = SPkAttackers();
  theirs->m_pHud->OnProcTimerTick(0, 5, 0);
  EXPECT_EQ(theirs->m_pHud->GetNameBox()->GetTextColor(), 0xFF0FECEFu);
}

TEST_F(HudTest, TheNameBoxFitsItsTextAndStopsAt240) {
  NewUser(0, 0);
  CGameUser* other = NewPlayer(0, 20, "x");
  CPresentCreature* shown = Enter(other);
  ASSERT_NE(shown, nullptr) << All();
  ui::EvUiEditBox* box = shown->m_pHud->GetNameBox();
  // The tests' font is 8 pixels a byte.
  struct Case {
    const char* name;
    int32_t width;  // right - left
  } cases[] = {
      {"abcde", 40 + 2 * box->m_ColSpacing},
      {"abcdefghijklmnopqrstuvwxyz12", 224 + 2 * box->m_ColSpacing},  // 224 pixels: still fitted
      {"abcdefghijklmnopqrstuvwxyz1234", 240},                        // 240 >= 236
      {"abcdefghijklmnopqrstuvwxyz12345678901234567890", 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    other->m_data.m_name = c.name;
    ASSERT_TRUE(shown->m_pHud->RefreshName());
    EXPECT_EQ(box->GetRect().right - box->GetRect().left, c.width);
    // Two lines: the name and the faction word.
    ASSERT_EQ(box->GetLineCount(), 2);
    EXPECT_EQ(box->GetLine(0)->items[0].text, c.name);
    EXPECT_EQ(box->GetLine(1)->items[0].text, LanFind("fac_xian"));
  }
  // Another faction's word is red.
  other->m_data.m_faction = 1;
  ASSERT_TRUE(shown->m_pHud->RefreshName());
  EXPECT_EQ(box->GetLine(1)->items[0].text, LanFind("fac_mo"));
  EXPECT_EQ(box->GetLine(1)->items[0].color, 0xFFE01111u);
}

TEST_F(HudTest, SpeechShowsForFiveSecondsAndNeverBeforeItIsSaid) {
  NewUser(0, 0);
  CPresentCreature* shown = Enter(NewPlayer(0, 20, "talker"));
  ASSERT_NE(shown, nullptr) << All();
  ui::EvUiEditBox* bubble = shown->m_pHud->GetSpeakBox();
  ASSERT_TRUE(Draw(shown));
  EXPECT_FALSE(bubble->getVisible()) << "no speech yet";
  EXPECT_FALSE(shown->m_pHud->SetSpeakContent(nullptr));
  EXPECT_TRUE(LoggedError("pcszText", "CHud::SetSpeakContent")) << All();
  g_now = 20000;
  ASSERT_TRUE(shown->m_pHud->SetSpeakContent("hello there"));
  struct Step {
    uint32_t at;
    bool shown;
  } steps[] = {{20000, true}, {24999, true}, {25000, false}, {26000, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    g_now = s.at;
    ASSERT_TRUE(Draw(shown));
    EXPECT_EQ(bubble->getVisible(), s.shown);
    EXPECT_EQ(bubble->getText().empty(), !s.shown);
  }
  // A rich line is a speech too.
  ui::SUiRichTextLine line;
  ui::SUiRichTextItem item;
  item.text = "rich";
  line.items.push_back(item);
  ASSERT_TRUE(shown->m_pHud->SetSpeakContentLine(&line));
  ASSERT_TRUE(Draw(shown));
  EXPECT_TRUE(bubble->getVisible());
  EXPECT_EQ(bubble->getText(), "rich");
  EXPECT_FALSE(shown->m_pHud->SetSpeakContentLine(nullptr));
}

TEST_F(HudTest, RowsStackUpwardFromTheProjectedHeadAndHideBehindTheCamera) {
  NewUser(0, 0);
  CGameUser* other = NewPlayer(0, 20, "walker");
  CPresentCreature* shown = Enter(other);
  ASSERT_NE(shown, nullptr) << All();
  shown->m_fAlpha = 0.5f;
  CHud* hud = shown->m_pHud;
  ASSERT_TRUE(hud->SetSpeakContent("hi"));
  ASSERT_TRUE(Draw(shown));
  int32_t x = 0, y = 0;
  float z = 0.0f;
  device.ProjectPoint(EvVector3(hud->m_afPos[0], hud->m_afPos[1], hud->m_afPos[2]), &x, &y, &z);
  // From the head: the bar, then (guild, murder and war hidden) the name,
  // then the bubble 10 pixels higher again.
  int32_t offset = 0;
  int32_t base = y;
  for (ui::EvUiWidget* widget : {static_cast<ui::EvUiWidget*>(hud->GetBloodBar()),
                                 static_cast<ui::EvUiWidget*>(hud->GetNameBox()),
                                 static_cast<ui::EvUiWidget*>(hud->GetSpeakBox())}) {
    const ui::SUiRect r = widget->GetRect();
    const int32_t h = r.bottom - r.top + 1;
    if (widget == hud->GetSpeakBox()) offset += 10;
    EXPECT_TRUE(widget->getVisible());
    EXPECT_EQ(r.left, x - (r.right - r.left + 1) / 2);
    EXPECT_EQ(r.top, base - h - offset);
    EXPECT_FLOAT_EQ(widget->GetAlpha(), 0.5f);
    EXPECT_TRUE(widget->GetDepthMode());
    EXPECT_FLOAT_EQ(widget->GetDepthValue(), z);
    offset += 2;
    base -= h;
  }
  EXPECT_FALSE(hud->GetGuildLabel()->getVisible());
  EXPECT_FALSE(hud->GetWarIcon()->getVisible());
  // Behind the camera every row hides; in front again they come back.
  camera.LookAt(EvVector3(0, 200, 0), EvVector3(0, 300, 0), EvVector3(0, 0, 1));
  device.SetCamera(&camera);
  ASSERT_TRUE(Draw(shown));
  for (const auto& row : hud->GetRows())
    for (ui::EvUiWidget* widget : row) EXPECT_FALSE(widget->getVisible());
  camera.LookAt(EvVector3(0, -100, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  device.SetCamera(&camera);
  ASSERT_TRUE(Draw(shown));
  EXPECT_TRUE(hud->GetNameBox()->getVisible());
  EXPECT_TRUE(hud->GetBloodBar()->getVisible());
  // Travelling a route hides the bar, which then takes no space.
  other->m_airRouteId = 3;
  ASSERT_TRUE(Draw(shown));
  EXPECT_FALSE(hud->GetBloodBar()->getVisible());
  EXPECT_EQ(hud->GetNameBox()->GetRect().bottom, y - 1);
  // With the desktop hidden nothing is drawn and Render says so.
  ui::EvUiGetDesktop().SetShown(false);
  EXPECT_FALSE(Draw(shown));
  ui::EvUiGetDesktop().SetShown(true);
}

TEST_F(HudTest, DisplayOptionsChooseTheRowsOfEachKind) {
  CGameUser* user = NewUser(0, 0);
  user->m_guildName = "Wolves";
  CGameUser* other = NewPlayer(0, 20, "other");
  other->m_guildName = "Hawks";
  CHudTestNpc* npc = NewNpc(0, 30);
  CHudTestNpc* pet = NewNpc(0, 40);
  pet->m_bPet = true;
  pet->m_pOwner = other;
  CPresentCreature* mine = Enter(user);
  CPresentCreature* theirs = Enter(other);
  CPresentCreature* npcShown = Enter(npc);
  CPresentCreature* petShown = Enter(pet);
  ASSERT_TRUE(mine && theirs && npcShown && petShown) << All();
  ASSERT_NE(dynamic_cast<CHudPet*>(petShown->m_pHud), nullptr);
  auto* petHud = static_cast<CHudPet*>(petShown->m_pHud);
  EXPECT_EQ(petHud->GetMasterLabel()->getText(), std::string("<other") + LanFind("msg_pet") + ">");
  EXPECT_EQ(petHud->GetMasterLabel()->GetTextColor(), 0xFF1AF11Au);
  struct Case {
    const char* what;
    uint32_t options;
    // name, level, bar, guild, master of: own, other, NPC, pet
    int own[4], theirs[4], npc[3], pet[3], master;
  } cases[] = {
      // {name, level, bar, guild}
      {"everything", 0x1FFF, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 1},
      {"names of others only", PDO_SHOW_NAME | PDO_SHOW_LEVEL | PDO_SHOW_FACTION, {0, 0, 0, 0}, {1, 1, 0, 1},
       {0, 0, 0}, {0, 0, 0}, 0},
      {"own name only", PDO_SHOW_SELF_NAME | PDO_SHOW_LEVEL | PDO_SHOW_FACTION, {1, 1, 0, 1}, {0, 0, 0, 1},
       {0, 0, 0}, {0, 0, 0}, 0},
      {"NPC names and bars", PDO_SHOW_NPC_NAME | PDO_SHOW_NPC_BLOOD | PDO_SHOW_PET_MASTER_NAME, {0, 0, 0, 0},
       {0, 0, 0, 0}, {1, 0, 1}, {1, 0, 1}, 1},
      {"players' bars", PDO_SHOW_BLOOD, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0}, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetOptions(c.options);
    for (CPresentCreature* shown : {mine, theirs, npcShown, petShown}) ASSERT_TRUE(Draw(shown));
    auto check = [](CHud* hud, const int* want, bool guild) {
      EXPECT_EQ(hud->GetNameBox()->getVisible(), want[0] != 0);
      // The level is the bar's child: its own switch is what the options set.
      EXPECT_EQ((hud->GetLevelLabel()->getFlag() & ui::UIFLAG_SHOW) != 0, want[1] != 0);
      EXPECT_EQ(hud->GetBloodBar()->getVisible(), want[2] != 0);
      if (guild) {
        EXPECT_EQ(hud->GetGuildLabel()->getVisible(), want[3] != 0);
      }
    };
    {
      SCOPED_TRACE("own");
      check(mine->m_pHud, c.own, true);
    }
    {
      SCOPED_TRACE("other");
      check(theirs->m_pHud, c.theirs, true);
    }
    {
      SCOPED_TRACE("NPC");
      check(npcShown->m_pHud, c.npc, false);
      EXPECT_FALSE(npcShown->m_pHud->GetGuildLabel()->getVisible());
    }
    {
      SCOPED_TRACE("pet");
      check(petShown->m_pHud, c.pet, false);
      EXPECT_EQ(petHud->GetMasterLabel()->getVisible(), c.master != 0);
    }
  }
  EXPECT_EQ(theirs->m_pHud->GetGuildLabel()->getText(), "< Hawks >");
}

TEST_F(HudTest, TheGuildLineNamesRankAndTitleAndTheWarFlagFollowsTheSides) {
  CGameUser* user = NewUser(0, 0);
  CGameUser* other = NewPlayer(0, 20, "other");
  other->m_guildName = "Hawks";
  CPresentCreature* shown = Enter(other);
  ASSERT_NE(shown, nullptr) << All();
  struct Guild {
    uint8_t rank;
    const char* title;
    std::string text;
  } guilds[] = {
      {4, "Chief", std::string("< Hawks[") + LanFind("guild_official_leader") + "] - Chief >"},
      {1, "Chief", "< Hawks - Chief >"},
      {2, "", std::string("< Hawks[") + LanFind("guild_official_manager") + "] >"},
      {0, "", "< Hawks >"},
  };
  for (const Guild& g : guilds) {
    SCOPED_TRACE(g.text);
    other->m_guildMemberRank = g.rank;
    other->m_guildMemberTitle = g.title;
    ASSERT_TRUE(Draw(shown));
    EXPECT_TRUE(shown->m_pHud->GetGuildLabel()->getVisible());
    EXPECT_EQ(shown->m_pHud->GetGuildLabel()->getText(), g.text);
  }
  SetOptions(0x1FFF & ~PDO_SHOW_FACTION_DUTY);
  ASSERT_TRUE(Draw(shown));
  EXPECT_EQ(shown->m_pHud->GetGuildLabel()->getText(), "< Hawks >");

  struct War {
    int32_t war, side, mine, myWar;
    uint8_t rank;
    const char* picture;  // null: hidden
  } wars[] = {
      {0, 1, 2, 0, 0, nullptr},
      {5, 1, 2, 6, 0, nullptr},
      {5, 1, 2, 5, 0, "ic_attack_flag_red.tga"},
      {5, 1, 2, 5, 4, "ic_attack_flag_redc.tga"},
      {5, 1, 1, 5, 0, "ic_attack_flag_blue.bmp"},
      {5, 2, 1, 5, 4, "ic_def_flag_redc.tga"},
      {5, 2, 2, 5, 0, "ic_def_flag_blue.bmp"},
      {5, 3, 2, 5, 0, nullptr},
  };
  for (const War& w : wars) {
    SCOPED_TRACE(w.picture ? w.picture : "hidden");
    other->m_sideFlag = w.war;
    other->m_sideId = w.side;
    other->m_guildMemberRank = w.rank;
    user->m_sideFlag = w.myWar;
    user->m_sideId = w.mine;
    ASSERT_TRUE(Draw(shown));
    ui::EvUiWidget* icon = shown->m_pHud->GetWarIcon();
    EXPECT_EQ(icon->getVisible(), w.picture != nullptr);
    if (w.picture) {
      ASSERT_NE(icon->GetBackgroundImage(), nullptr);
      EXPECT_NE(icon->GetBackgroundImage()->m_strFileName.find(w.picture), std::string::npos);
    }
  }
}

TEST_F(HudTest, MurderSloganTitleAndLevelRowsFollowTheCreature) {
  CGameUser* user = NewUser(0, 0);
  user->m_data.m_level = 10;
  CGameUser* other = NewPlayer(0, 20, "other");
  other->m_data.m_level = 12;
  CPresentCreature* shown = Enter(other);
  ASSERT_NE(shown, nullptr) << All();
  CHud* hud = shown->m_pHud;
  ASSERT_TRUE(Draw(shown));
  EXPECT_FALSE(hud->GetMurderLabel()->getVisible());
  EXPECT_FALSE(hud->GetSloganLabel()->getVisible());
  EXPECT_FALSE(hud->GetTitleImageLabel()->getVisible());
  EXPECT_EQ(hud->GetLevelLabel()->getText(), "12");
  EXPECT_EQ(hud->GetLevelLabel()->GetTextColor(), 0xFFEF0000u);
  other->m_bMurderer = true;
  other->m_stallState = 1;
  other->m_stallSlogan = "cheap swords";
  ASSERT_TRUE(Draw(shown));
  EXPECT_TRUE(hud->GetMurderLabel()->getVisible());
  EXPECT_EQ(hud->GetMurderLabel()->getText(), LanFind("msg_murder_hud"));
  // The murder mark stands left of the name, at its top.
  EXPECT_EQ(hud->GetMurderLabel()->GetRect().right, hud->GetNameBox()->GetRect().left);
  EXPECT_EQ(hud->GetMurderLabel()->GetRect().top, hud->GetNameBox()->GetRect().top);
  EXPECT_TRUE(hud->GetSloganLabel()->getVisible());
  EXPECT_EQ(hud->GetSloganLabel()->getText(), "cheap swords");
  // 12 bytes of 8 pixels, 2 more each side.
  const ui::SUiRect s = hud->GetSloganLabel()->GetRect();
  EXPECT_EQ(s.right - s.left, 48 + 48 + 4);
  // The stall client colours the slogan by whether the player has looked at
  // that stall, and a click on it opens the stall.
  CGSStallClt* stalls = FindGsStallClt();
  ASSERT_NE(stalls, nullptr);
  stalls->m_dwSloganColorViewed = 0xFF808080;
  stalls->m_dwSloganColorUnviewed = 0xFFFFD700;
  other->m_stallId = 44;
  ASSERT_TRUE(Draw(shown));
  EXPECT_EQ(hud->GetSloganLabel()->GetTextColor(), 0xFFFFD700u);
  itemclt::RecordingSender sender;
  stalls->m_pRemoteSender = &sender;
  hud->GetSloganLabel()->m_OnLClick.Fire(hud->GetSloganLabel(), nullptr);
  stalls->m_pRemoteSender = nullptr;
  EXPECT_EQ(sender.sent.size(), 1u);
  EXPECT_TRUE(stalls->IsStallViewed(44));
  ASSERT_TRUE(Draw(shown));
  EXPECT_EQ(hud->GetSloganLabel()->GetTextColor(), 0xFF808080u);
}

TEST_F(HudTest, NpcMarksFollowTheFunctionKeywordsAndTheTasks) {
  for (const char* actor : {"eff_task_get", "eff_task_finish", "function_1", "function_2", "function_4",
                            "function_3", "function_14", "function_11"})
    PutEffectActor("m/", actor);
  CGameUser* user = NewUser(0, 0);
  user->m_data.m_party = 2;
  std::vector<int32_t> acceptable, finishable;
  int32_t shop = -1;
  bool study = false;
  SHudNpcQueries& q = HudNpcQueries();
  // The client of this fixture has no task system: the marks answer from the test's.
  EXPECT_FALSE(q.haveTaskSystem());
  q.haveTaskSystem = [] { return true; };
  q.canAcceptTask = [&](int32_t task, CGameUser*) {
    return std::find(acceptable.begin(), acceptable.end(), task) != acceptable.end();
  };
  q.canFinishTask = [&](int32_t task, CGameUser*, int32_t) {
    return std::find(finishable.begin(), finishable.end(), task) != finishable.end();
  };
  q.groupTasks = [](int32_t group, std::vector<int32_t>& tasks) {
    if (group == 9) tasks = {90, 91};
  };
  q.shopType = [&](int32_t) { return shop; };
  q.canStudySkill = [&](CGameUser*) { return study; };
  CHudTestNpc* npc = NewNpc(0, 30);
  CPresentCreature* shown = Enter(npc);
  ASSERT_NE(shown, nullptr) << All();
  auto* hud = dynamic_cast<CHudNpc*>(shown->m_pHud);
  ASSERT_NE(hud, nullptr);
  EXPECT_NE(hud->GetMarkTimer(), 0u);
  SNpc& row = npc->m_npcRow;
  row.AcceptTask = {10};
  row.FinishTask = {20};
  row.GroupTask = {9};
  struct Case {
    const char* what;
    std::vector<std::string> func;
    int32_t party;
    std::function<void()> set;
    int32_t function, task;
  } cases[] = {
      {"no functions", {}, 0, [] {}, 0, 0},
      {"a shop of another type, then the bank", {"shop", "bank"}, 0, [&] { shop = 300; }, npc_3dhud_can_bank, 0},
      {"a pharmacist's shop", {"shop", "bank"}, 0, [&] { shop = 5; }, npc_3dhud_can_pharmacist_shop, 0},
      {"a teacher of another party, then a smith", {"skill_study", "smithing"}, 1, [&] { study = true; },
       npc_3dhud_can_smith, 0},
      {"a teacher of the player's party", {"skill_study", "smithing"}, 2, [] {}, npc_3dhud_can_study_skill, 0},
      {"soul stones and a task to take", {"soulstone"}, 0, [&] { acceptable = {10}; }, npc_3dhud_can_stone,
       npc_3dhud_can_accept_task},
      {"a task to take and one to finish", {"soulstone"}, 0, [&] { finishable = {20}; }, npc_3dhud_can_stone,
       npc_3dhud_can_finish_task},
      {"a group task to finish only", {"soulstone"}, 0, [&] {
         acceptable.clear();
         finishable = {91};
       }, npc_3dhud_can_stone, npc_3dhud_can_finish_task},
      {"no interaction any more", {"soulstone"}, 0, [&] { npc->m_interact = 0; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    row.Func = c.func;
    row.NpcParty = c.party;
    c.set();
    hud->OnProcTimerTick(0, CHudNpc::MARK_TIMER_VALUE, 0);
    EXPECT_EQ(hud->GetFunctionMark(), c.function);
    EXPECT_EQ(hud->GetTaskMark(), c.task);
    for (int32_t type = 1; type < npc_3dhud_count; ++type)
      EXPECT_EQ(hud->GetMark(type) != nullptr, type == c.function || type == c.task) << type;
  }
  // An unchanged refresh keeps the same instances.
  npc->m_interact = 1;
  hud->OnProcTimerTick(0, CHudNpc::MARK_TIMER_VALUE, 0);
  EV_ActorInstance* stone = hud->GetMark(npc_3dhud_can_stone);
  EV_ActorInstance* finish = hud->GetMark(npc_3dhud_can_finish_task);
  ASSERT_TRUE(stone && finish);
  hud->OnProcTimerTick(0, CHudNpc::MARK_TIMER_VALUE, 0);
  EXPECT_EQ(hud->GetMark(npc_3dhud_can_stone), stone);
  EXPECT_EQ(hud->GetMark(npc_3dhud_can_finish_task), finish);
  // The marks stand at the head, facing the NPC's way.
  ASSERT_TRUE(hud->Tick(16));
  const EvVector3 head = shown->GetBodyPos(1.0f, true);
  EXPECT_FLOAT_EQ(stone->GetPlacementMatrix().row[3].x, head.x);
  EXPECT_FLOAT_EQ(stone->GetPlacementMatrix().row[3].z, head.z);
  EXPECT_FLOAT_EQ(stone->GetPlacementMatrix().row[2].z, 1.0f);
  // A missing actor is logged and leaves the earlier mark.
  row.Func = {"pet"};
  hud->OnProcTimerTick(0, CHudNpc::MARK_TIMER_VALUE, 0);
  EXPECT_TRUE(LoggedError("m_aNpc3DHud[normalHudType].pGraph", "CHudNpc::_SetNormalHud")) << All();
  EXPECT_TRUE(LoggedError("_SetNormalHud(npc_3dhud_can_feed_pet,\"function_9\")", "CHudNpc::_Refresh3DNormalHud"))
      << All();
  EXPECT_EQ(hud->GetFunctionMark(), npc_3dhud_can_stone);
  // Without a task system the refresh logs and drops the marks.
  q.haveTaskSystem = SHudNpcQueries().haveTaskSystem;
  hud->OnProcTimerTick(0, CHudNpc::MARK_TIMER_VALUE, 0);
  EXPECT_TRUE(LoggedError("pTaskSys", "CHudNpc::_Refresh3DHud")) << All();
  // Shut down, every mark is gone.
  hud->Shutdown(0);
  for (int32_t type = 0; type < npc_3dhud_count; ++type) EXPECT_EQ(hud->GetMark(type), nullptr);
  EXPECT_EQ(hud->GetMarkTimer(), 0u);
}

TEST_F(HudTest, HelpersClampTheBarAndRefuseTextsThatDoNotFit) {
  NewUser(0, 0);
  CPresentCreature* shown = Enter(NewPlayer(0, 20, "p"));
  ASSERT_NE(shown, nullptr) << All();
  ui::EvUiProgressBar* bar = shown->m_pHud->GetBloodBar();
  struct Case {
    int32_t current, maximum;
    double value;
  } cases[] = {{50, 200, 0.25}, {-5, 10, 0.0}, {30, 10, 1.0}, {0, 0, 0.0}, {1, 0, 1.0}, {0, -10, 0.0}, {5, -10, 1.0}};
  for (const Case& c : cases) {
    EXPECT_TRUE(HudSetBarValue(bar, c.current, c.maximum));
    EXPECT_DOUBLE_EQ(bar->GetValue(), c.value) << c.current << "/" << c.maximum;
  }
  char buffer[16];
  EXPECT_EQ(FormatBufCharPtrString(buffer, sizeof buffer, "< %s[%s] >", "ab", "cd"), 11);
  EXPECT_STREQ(buffer, "< ab[cd] >");
  std::strcpy(buffer, "kept");
  EXPECT_EQ(FormatBufCharPtrString(buffer, 10, "< %s[%s] >", "ab", "cd"), -1);
  EXPECT_STREQ(buffer, "kept");
  EXPECT_EQ(FormatBufCharPtrStringCharPtr(buffer, sizeof buffer, "%s-%s-%s", "a", "b", "c"), 6);
  EXPECT_STREQ(buffer, "a-b-c");
  // The maximum follows base, bonus and per cent.
  CGameCreature* creature = shown->m_pGameCre;
  creature->m_data.m_maxHp.base = 100;
  creature->m_data.m_maxHp.bonus = 100;
  creature->m_data.m_maxHp.percent = 50;
  creature->m_data.m_hp = 25;
  ASSERT_TRUE(shown->m_pHud->RefreshBlood());
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.25);
}

TEST_F(HudTest, ALifeMaximumPastTheIntRangeIsHeldThereWhenTheCreatureIsShown) {
  NewUser(0, 0);
  struct Case {
    int32_t base, bonus;
    int16_t percent;
    int32_t life;
    double value;
  } cases[] = {
      {2000000000, 2000000000, 100, 2000000000, 2000000000.0 / INT32_MAX},  // held at the int range
      {2000000000, 2000000000, 50, 1000000000, 0.5},                        // the whole sum halved
      {-2000000000, -2000000000, 100, 5, 1.0},  // below the range: a maximum of 1
  };
  float x = 10.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    CHudTestNpc* npc = NewNpc(x, 20.0f);
    x += 10.0f;
    npc->m_data.m_maxHp.base = c.base;
    npc->m_data.m_maxHp.bonus = c.bonus;
    npc->m_data.m_maxHp.percent = c.percent;
    npc->m_data.m_hp = c.life;
    CPresentCreature* shown = Enter(npc);
    ASSERT_NE(shown, nullptr) << All();
    ASSERT_NE(shown->m_pHud, nullptr);
    EXPECT_NEAR(shown->m_pHud->GetBloodBar()->GetValue(), c.value, 1e-6);
  }
}

TEST_F(HudTest, ADisplayThatGoesLeavesNeitherItsImagesNorItsClicksOnThePooledWidgets) {
  NewUser(0, 0);
  CGameUser* first = NewPlayer(0, 20, "first");
  CPresentCreature* shown = Enter(first);
  ASSERT_NE(shown, nullptr) << All();
  ui::EvUiWidget* slogan = shown->m_pHud->GetSloganLabel();
  ASSERT_NE(slogan, nullptr);
  EXPECT_EQ(slogan->m_OnLClick.GetCount(), 1);
  EXPECT_EQ(slogan->m_OnRClick.GetCount(), 1);
  // The test holds the display's two images past it.
  ui::IUiImage* images[] = {shown->m_pHud->GetSloganImage(), shown->m_pHud->GetBarImage()};
  for (ui::IUiImage* image : images) {
    ASSERT_NE(image, nullptr);
    image->AddRef();
  }
  // The creature leaves and fades out: its label waits in the pool calling
  // no display.
  present.Event_CreatureLeaveScene(first, scene);
  ASSERT_TRUE(TickUntilGone(static_cast<uint32_t>(first->GetObjectId())));
  EXPECT_EQ(slogan->m_OnLClick.GetCount(), 0);
  EXPECT_EQ(slogan->m_OnRClick.GetCount(), 0);
  // The next creature shown takes the pooled widgets, which let the old
  // images go.
  ASSERT_NE(Enter(NewPlayer(0, 40, "next")), nullptr) << All();
  EXPECT_LE(slogan->m_OnLClick.GetCount(), 1);
  for (ui::IUiImage* image : images) {
    EXPECT_EQ(image->GetRefCount(), 1) << "only the test's reference is left";
    image->Release();
  }
}

// A creature that has just left the world keeps its display for a moment;
// its name refresh then names nothing and is no error.
TEST_F(HudTest, TheNameRefreshOfACreatureThatLeftTheWorldIsQuiet) {
  NewUser(0, 0);
  CPresentCreature* shown = Enter(NewPlayer(0, 20, "gone"));
  ASSERT_NE(shown, nullptr) << All();
  ASSERT_TRUE(shown->m_pHud->RefreshName());
  CGameCreature* creature = shown->m_pGameCre;
  shown->m_pGameCre = nullptr;
  EXPECT_FALSE(shown->m_pHud->RefreshName());
  shown->m_pGameCre = creature;
  EXPECT_FALSE(LoggedError("pGameCre", "CHud::RefreshName")) << All();
  EXPECT_TRUE(shown->m_pHud->RefreshName());
}

TEST_F(HudTest, AFailedInitGivesEveryWidgetBackAndLogs) {
  NewUser(0, 0);
  CPresentCreature* shown = Enter(NewPlayer(0, 20, "p"));
  ASSERT_NE(shown, nullptr) << All();
  CHudUser hud;
  EXPECT_FALSE(hud.Init(nullptr, 0));
  EXPECT_TRUE(LoggedError("pPresentCre", "CHud::Init")) << All();
  CHud::s_bFailInit = true;
  EXPECT_FALSE(hud.Init(shown, 0));
  CHud::s_bFailInit = false;
  EXPECT_TRUE(LoggedError("nHudInitFlag", "CHudUser::Init")) << All();
  EXPECT_TRUE(hud.GetRows().empty());
  EXPECT_EQ(hud.GetNameBox(), nullptr);
}

}  // namespace
}  // namespace presenttest
