// The scene's hover hint: the name, level and party lines with the level
// hidden from far stronger enemies, a player's faction line in its colour,
// an NPC's task lines (kills, item drops, the counted target, "**" for an
// unknown item, no line for tasks about other NPCs), the box fitted to its
// text, hidden when the pointer leaves, and the scene label it makes.
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "game_client/client_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_task/gs_task.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_scene_hint.h"
#include "ui/widgets/evui_editbox.h"

using clienttest::Put;

// An NPC whose row and relation to the player the test sets.
class CHintTestNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CHintTestNpc)

 public:
  enum { CLASS_ID = 1979 };
  bool IsNpc() const override { return true; }
  bool IsUserPet() const override { return m_bPet; }
  SNpc* GetNpcRes() override { return &m_row; }
  int32_t GetRelation(int32_t) override { return m_relation; }
  SNpc m_row;
  int32_t m_relation = 2;
  bool m_bPet = false;
};
EV_OBJECT_IMPLEMENT(CHintTestNpc, CGameCreature, CHintTestNpc::CLASS_ID, nullptr)

// The task system of the hint's tests: four tasks from a table in memory,
// kept in a fixed data slot.
class CHintTaskSystem : public CGameSystemTask {
  EV_OBJECT_DECLARE(CHintTaskSystem)

 public:
  bool Init(ev_base::EvIni*) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 2);
    static const char kRows[] =
        "ID,accept_party,kill_npc_id,kill_npc_num,item_drop_npcid,item_drop_id,item_drop_rate,item_drop_num,"
        "get_item_id,get_item_num,related_npcid,related_npcnum\n"
        "11,all,7;8;7,10;3;2,7;7;8,900;901;900,1;1;1,1;1;1,900,5,,\n"
        "12,all,,,,,,,,,7,4\n"
        "13,all,8,1,,,,,,,9,0\n"
        "14,all,7,1,,,,,,,,\n";
    CGameResTableTask* table = new CGameResTableTask();
    SetTaskTable(table);
    return table->LoadFromMemory("hint tasks", kRows, static_cast<int>(sizeof kRows - 1), false, nullptr, nullptr);
  }
  void Exit() override { SetTaskTable(nullptr); }
};
EV_OBJECT_IMPLEMENT(CHintTaskSystem, CGameSystemTask, 0, nullptr)

namespace ui_scene_hint_test {

namespace {

const char kMessages[] =
    "STRID,LAN\n"
    "font_title,TitleFont\nfont_s_17,17\nfont_s_15,15\nfont_s_14,14\nfont_big,BigFont\n"
    "msg_level_x,L%d %s\nmsg_level_x1,L? %s\nmsg_thisisuser,PLAYER\nmsg_task_req_kill,Kill:\n"
    "party_xl,Blade\nparty_xj,Star\nfac_xian,Xian\nfac_mo,Mo\n";

struct SLine {
  std::string text;
  std::string font;
  int32_t size;
  uint32_t colour;
};

class UiSceneHintTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    Put("local/chs/language/message.csv", kMessages);
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_TRUE(StartSampleDesktop()) << All();
    UiLayerWorld* layer = GetUiLayerWorld();
    ASSERT_NE(layer, nullptr);
    layer->Show();
    hint = &layer->GetSceneHint();
    ASSERT_NE(hint->GetHintBox(), nullptr);
    world = GetGameWorld();
    user = world->CreateUser();
    user->GetData().m_name = "Hero";
    user->GetData().m_level = 40;
    user->GetData().m_faction = 0;
    SetUser(user);
  }
  void TearDown() override {
    SetUser(nullptr);
    if (world) {
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature())
        world->DestroyObject(c, true);
      world->CompletePendingDestructions();
    }
    ClientTest::TearDown();
  }
  CGameUser* NewPlayer(const char* name, int level, int faction) {
    CGameUser* other = world->CreateUser();
    other->GetData().m_name = name;
    other->GetData().m_level = static_cast<int16_t>(level);
    other->GetData().m_faction = static_cast<uint8_t>(faction);
    other->GetData().m_party = 1;
    return other;
  }
  CHintTestNpc* NewNpc(const char* name, int level, int faction, uint16_t defId) {
    auto* npc = static_cast<CHintTestNpc*>(world->CreateObject(CHintTestNpc::CLASS_ID, 0, 0, 0));
    EXPECT_NE(npc, nullptr);
    npc->GetData().m_name = name;
    npc->GetData().m_level = static_cast<int16_t>(level);
    npc->GetData().m_faction = static_cast<uint8_t>(faction);
    npc->GetData().m_party = 0;
    npc->m_row.ID = defId;
    return npc;
  }
  void Hover(CGameCreature* creature) {
    GetEventBroadcast()->BroadcastEvent1(&g_evMouseMoveOnCre, EvArg('p', creature));
  }
  std::vector<SLine> Lines() const {
    std::vector<SLine> out;
    ui::EvUiEditBox* box = hint->GetHintBox();
    for (int32_t i = 0; i < box->GetLineCount(); ++i) {
      const ui::SUiRichTextLine* line = box->GetLine(i);
      std::string text;
      for (const ui::SUiRichTextItem& item : line->items) text += item.text;
      const ui::SUiRichTextItem& first = line->items.front();
      out.push_back({text, first.font, first.fontSize, first.color});
    }
    return out;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const SLine& l : Lines()) out.push_back(l.text);
    return out;
  }

  CUiSceneHint* hint = nullptr;
  CGameWorld* world = nullptr;
  CGameUser* user = nullptr;
};

TEST_F(UiSceneHintTest, ThePlayersLinesCarryNameLevelAndFactionInTheirFontsAndColours) {
  CGameUser* friendly = NewPlayer("Ally", 45, 0);
  Hover(friendly);
  ASSERT_TRUE(hint->IsVisible());
  const std::vector<SLine> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "Ally");
  EXPECT_EQ(lines[0].font, "TitleFont");
  EXPECT_EQ(lines[0].size, 17);
  EXPECT_EQ(lines[0].colour, 0xFF00FF00u);
  EXPECT_EQ(lines[1].text, "L45 Star");
  EXPECT_EQ(lines[1].colour, 0xFFE0E0E0u);
  EXPECT_EQ(lines[2].text, "Xian (PLAYER)");
  EXPECT_EQ(lines[2].colour, 0xFF00FF00u);

  CGameUser* enemy = NewPlayer("Foe", 41, 1);
  Hover(enemy);
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Lines()[2].text, "Mo (PLAYER)");
  EXPECT_EQ(Lines()[2].colour, 0xFFDD2222u);

  // Leaving the creature hides the box.
  GetEventBroadcast()->BroadcastEvent1(&g_evMouseMoveLeaveCre, EvArg('p', enemy));
  EXPECT_FALSE(hint->IsVisible());
}

TEST_F(UiSceneHintTest, TheLevelHidesAbove99AndFromFarStrongerEnemies) {
  struct Case {
    const char* what;
    bool player;
    int level;
    int faction;
    int32_t relation;  // an NPC's relation to the player
    bool levelShown;
  };
  // The player is level 40 of faction 0.
  const Case cases[] = {
      {"friendly player of level 120", true, 120, 0, 2, false},
      {"friendly player 30 above", true, 70, 0, 2, true},
      {"enemy player 10 above", true, 50, 1, 2, false},
      {"enemy player 9 above", true, 49, 1, 2, true},
      {"enemy player below", true, 20, 1, 2, true},
      {"peaceful NPC of the other side 15 above", false, 55, 1, 2, true},
      {"hostile NPC of the other side 15 above", false, 55, 1, 1, false},
      {"hostile NPC of the own side 15 above", false, 55, 0, 1, true},
      {"hostile NPC 99", false, 99, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameCreature* target = nullptr;
    if (c.player) {
      target = NewPlayer("Other", c.level, c.faction);
    } else {
      CHintTestNpc* npc = NewNpc("Beast", c.level, c.faction, 7);
      npc->m_relation = c.relation;
      target = npc;
    }
    EXPECT_EQ(CanSeeLevel(user, target), c.levelShown);
    Hover(target);
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    const std::string party = c.player ? "Star" : "Blade";
    EXPECT_EQ(texts[1], c.levelShown ? "L" + std::to_string(c.level) + " " + party : "L? " + party);
  }
}

TEST_F(UiSceneHintTest, AnNpcShowsTheTasksThatConcernItAndNoOthers) {
  SItemTestSystem items;
  items.moreSystems = "task = CHintTaskSystem\n";
  ASSERT_TRUE(items.Start(false));
  items.AddClass(900, 1).m_Name = "Wolf Pelt";
  // The hunt: kills of 7, 8 and 7 again, drops of 7 and 8, five pelts; the
  // census counts 7; the third task is about other NPCs only; the fourth is
  // not held.
  ASSERT_NE(GetTaskInfo(11), nullptr) << All();
  GetTaskInfo(11)->SetText(GetTaskInfo(11)->name, "The Hunt");
  GetTaskInfo(12)->SetText(GetTaskInfo(12)->name, "Census");
  GetTaskInfo(13)->SetText(GetTaskInfo(13)->name, "Elsewhere");
  GetTaskInfo(14)->SetText(GetTaskInfo(14)->name, "Not taken");
  CUserTask held;
  SetUserTask(user, &held);
  held.AddTask(GetTaskInfo(11))->killCount = {6, 1, 2};
  held.AddTask(GetTaskInfo(12))->relatedCount = 3;
  held.AddTask(GetTaskInfo(13))->killCount = {0};

  ASSERT_NE(user->GetBag(), nullptr);
  for (int i = 0; i < 2; ++i) {
    CItemInstance* pelt = items.system->CreateItem(900, 0, 0, 0);
    ASSERT_NE(pelt, nullptr);
    ASSERT_TRUE(user->GetBag()->AddItem(pelt, false, 0));
  }

  CHintTestNpc* wolf = NewNpc("Wolf", 30, 1, 7);
  wolf->m_row.RelatedTask = {13, 11, 14, 12, 99};
  Hover(wolf);
  const std::vector<SLine> lines = Lines();
  const std::vector<std::string> expected = {"Wolf",          "L30 Blade",       "The Hunt",        "  Kill:Wolf 6/10",
                                             "  Kill:Wolf 2/2", "  Wolf Pelt 2/5", "  ** 0/0",       "Census",
                                             "  Wolf 3/4"};
  EXPECT_EQ(Texts(), expected);
  ASSERT_EQ(lines.size(), expected.size());
  EXPECT_EQ(lines[2].colour, 0xFFBC681Eu);
  EXPECT_EQ(lines[2].size, 15);
  EXPECT_EQ(lines[2].font, "TitleFont");
  EXPECT_EQ(lines[3].colour, 0xFFFFFF00u);
  EXPECT_EQ(lines[3].size, 14);

  // A player's pet shows no tasks.
  wolf->m_bPet = true;
  Hover(wolf);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Wolf", "L30 Blade"}));
  user->GetBag()->Destroy();
  SetUserTask(user, nullptr);
  items.Stop();
}

TEST_F(UiSceneHintTest, TheBoxFitsItsTextAndTheSceneLabelSitsAboveTheCentre) {
  CGameUser* other = NewPlayer("A rather long name for a hint box", 45, 0);
  Hover(other);
  ui::EvUiEditBox* box = hint->GetHintBox();
  const ui::SUiRect rect = box->GetRect();
  int32_t right = -1, bottom = -1;
  for (int32_t i = 0; i < box->GetLineCount(); ++i) {
    right = std::max(right, box->GetLine(i)->rect[2]);
    bottom = std::max(bottom, box->GetLine(i)->rect[3]);
  }
  ASSERT_GE(right, 0);
  EXPECT_EQ(rect.right, right + box->m_ColSpacing - 1);
  EXPECT_EQ(rect.bottom, bottom + box->m_LineSpacing - 1);
  // The test font is 8 pixels a byte: the longest line decides the width.
  const int32_t longest = 8 * static_cast<int32_t>(std::string("A rather long name for a hint box").size());
  EXPECT_GE(rect.right - rect.left + 1, longest);
  EXPECT_LT(rect.right - rect.left + 1, 1000);

  ui::EvUiWidget* label = hint->GetSceneLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetFullName(), "labEnterNewScene");
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  const ui::SUiRect& at = label->GetRect();
  EXPECT_EQ(at.right - at.left + 1, 600);
  EXPECT_EQ(at.bottom - at.top + 1, 42);
  EXPECT_EQ(at.top, (screen.top + screen.bottom + 1) / 2 - 160 - 21);
  EXPECT_EQ(at.left, (screen.left + screen.right + 1) / 2 - 300);
  EXPECT_EQ(label->GetTextColor(), 0xFF09FF11u);
  EXPECT_EQ(label->getFlag() & ui::UIFLAG_MOUSEEVENT, 0u);
  EXPECT_TRUE(ui::EvUiGetDesktop().FindTopRenderWidget(label->getId()));
}

TEST_F(UiSceneHintTest, NothingIsShownForANullCreature) {
  Hover(nullptr);
  EXPECT_FALSE(hint->IsVisible());
  ui::EvUiRichText doc;
  CUiSceneHint::BuildHint(nullptr, user, &doc);
  EXPECT_EQ(doc.GetLineCount(), 0);
}

}  // namespace

}  // namespace ui_scene_hint_test
