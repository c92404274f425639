// A team member's frame and the task tracking panel, drawn by the client's UI
// engine on the Direct3D 8 device's gl back end over the sample UI and read
// back: the member's HP bar is filled to his share of life with the bar's
// fill picture and shows the bar's own colour beyond it; the tracking
// panel draws its text only while a tracked task is held; the task book's
// list draws its headings and the held task, and the reward's coins stand
// clear of the digits they follow.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "client_test_support.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_task/gs_task_clt.h"
#include "gs_team/gs_team_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/game_markup.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_progressbar.h"
#include "ui/widgets/evui_tree.h"

class CGlTeamClt : public CGameSystemTeamClt {
  EV_OBJECT_DECLARE(CGlTeamClt)

 public:
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 4);
    return CGameSystemTeamClt::Init(ini);
  }
};
EV_OBJECT_IMPLEMENT(CGlTeamClt, CGameSystemTeamClt, 0, nullptr)

class CGlTaskClt : public CGameSystemTaskClt {
  EV_OBJECT_DECLARE(CGlTaskClt)

 public:
  bool InitShared(ev_base::EvIni*) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 5);
    static const char kRows[] = "ID,name,force,lev,accept_party,reward_fix\n1,Wolves,1,10,all,AddMoney(500)\n";
    CGameResTableTask* table = new CGameResTableTask();
    SetTaskTable(table);
    if (!table->LoadFromMemory("tasks", kRows, static_cast<int>(sizeof kRows - 1), false, nullptr, nullptr))
      return false;
    GetTaskInfo(1)->SetText(GetTaskInfo(1)->name, "Wolves");
    return true;
  }
  bool SendTaskPacket(ev_base::EvMemPacket*) override { return true; }
};
EV_OBJECT_IMPLEMENT(CGlTaskClt, CGameSystemTaskClt, 0, nullptr)

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kTeamTaskClear = 0xFF104070u;

class GlTeamClient : public worldgl::WorldLayerClient {
 public:
  CGameSystemMgr* manager = nullptr;
  CGameUser* me = nullptr;

 protected:
  bool Started() override {
    if (!GetGameWorld()) SetGameWorld(new CGameWorld());
    manager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(manager);
    ev_base::EvIni ini;
    ResetTeamSystemSlot();
    if (!ini.LoadString("[game system]\nchat = CChatNoticeLogClt\nteam = CGlTeamClt\ntask = CGlTaskClt\n") || !manager->Init(&ini)) return false;
    me = GetGameWorld()->CreateUser();
    me->m_dbid = 100;
    me->GetData().m_name = "Me";
    me->GetData().m_level = 10;
    GetGameWorld()->AddUser(me);
    SetUser(me);
    FindGsTaskClt()->OnEnterWorld(me);
    return true;
  }
  void Ending() override {
    if (CGameSystemTaskClt* tasks = FindGsTaskClt()) tasks->OnLeaveWorld(me);
    if (CGameSystemTeamClt* team = FindGsTeamClt()) team->OnUserLeaveWorld(me);
    SetUser(nullptr);
    if (me) GetGameWorld()->RemoveUser(me);
    if (manager) {
      manager->Exit();
      delete manager;
      CGameSystemMgr::SetCurrent(nullptr);
    }
    ResetTeamSystemSlot();
    SetTaskTable(nullptr);
  }
};

class TeamTaskGlTest : public worldgl::DesktopGlTest<GlTeamClient> {
 protected:
  TeamTaskGlTest() : DesktopGlTest(kTeamTaskClear) {}
};

// The player and "Friend" (a quarter of his life) in a team, as the team
// server's update tells it.
void JoinFriend(CGameSystemTeamClt* team, CGameUser* user) {
  ev_base::EvMemPacket packet(8192, 64);
  {
    CTeam group;
    CTeamMbr me;
    me.m_roleId = 100;
    me.SetName("Me");
    me.m_objectId = 600;
    CTeamMbr other = me;
    other.m_roleId = 7;
    other.SetName("Friend");
    other.m_objectId = 507;
    other.m_hp = 25;
    other.m_maxHp = 100;
    group.AddMember(me);
    group.AddMember(other);
    group.ChangeMaster("Me");
    packet.BeginWrite();
    group.WriteTo(packet);
    CTeamMbr::CTeamMbr_FromCreature(user).SetCreatureTeam(nullptr);
  }
  std::vector<uint8_t> bytes(packet.GetByteBuffer(), packet.GetByteBuffer() + packet.GetBytePosition());
  packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  team->OnUpdateInfo(TEAM_KIND_TEAM, &packet);
}

TEST_F(TeamTaskGlTest, AMembersHpBarIsFilledToHisShareOfLife) {
  CGameSystemTeamClt* team = FindGsTeamClt();
  ASSERT_NE(team, nullptr) << m_client.Log();
  JoinFriend(team, m_client.me);
  const CTeamUi::SMemberFrame& frame = team->GetUi().GetTeamFrame(1);
  ASSERT_TRUE(frame.form->getVisible());
  ASSERT_NE(frame.hp, nullptr);
  EXPECT_DOUBLE_EQ(frame.hp->GetValue(), 0.25);
  UINT width = 0;
  const std::vector<DWORD> image = Draw(&width);
  ASSERT_EQ(width, 1024u);
  const ui::SUiRect& bar = frame.hp->GetRect();
  const int y = (bar.top + bar.bottom) / 2;
  const int filled = bar.left + int(bar.Width() * 0.25);
  // Inside the quarter: the bar's fill picture; beyond it: its own colour.
  ASSERT_NE(frame.hp->GetProgressImage(), nullptr);
  const DWORD fill = worldgl::SamplePicturePixel(frame.hp->GetProgressImage()->m_strFileName, 0.5, 0.5);
  EXPECT_TRUE(Near(image[size_t(y) * width + size_t(bar.left + 3)], fill, 12)) << bar.left << "," << y;
  // Near the right end, clear of the "25/100" text in the middle.
  EXPECT_TRUE(Near(image[size_t(y) * width + size_t(bar.right - 3)], 0xFF401010u, 12));
  EXPECT_TRUE(Near(image[size_t(y) * width + size_t(filled - 4)], fill, 12)) << "just inside the quarter";
  EXPECT_TRUE(Near(image[size_t(y) * width + size_t(filled + 4)], 0xFF401010u, 12)) << "just past the quarter";
  team->OnUserLeaveWorld(m_client.me);
}

TEST_F(TeamTaskGlTest, TheTrackingPanelDrawsTextOnlyWhileATaskIsTracked) {
  CGameSystemTaskClt* tasks = FindGsTaskClt();
  ASSERT_NE(tasks, nullptr) << m_client.Log();
  CUserTask* record = GetUserTask(m_client.me);
  ASSERT_NE(record, nullptr);
  // Pixels of the panel's text box that differ between two frames.
  auto differing = [&](const std::vector<DWORD>& a, const std::vector<DWORD>& b, UINT width) {
    const ui::SUiRect& r = tasks->GetTrackText()->GetRect();
    int n = 0;
    for (int y = std::max(0, r.top); y <= r.bottom && y < 768; ++y)
      for (int x = std::max(0, r.left); x <= r.right && x < int(width); ++x)
        n += a[size_t(y) * width + size_t(x)] != b[size_t(y) * width + size_t(x)];
    return n;
  };
  tasks->RefreshTrackPanel();
  EXPECT_FALSE(tasks->GetTrackPanel()->getVisible());
  UINT width = 0;
  const std::vector<DWORD> before = Draw(&width);
  ASSERT_NE(record->AddTask(GetTaskInfo(1)), nullptr);
  record->trackedTasks.push_back(1);
  tasks->RefreshTrackPanel();
  ASSERT_TRUE(tasks->GetTrackPanel()->getVisible());
  const std::vector<DWORD> tracked = Draw(&width);
  EXPECT_GT(differing(before, tracked, width), 0) << "the task's name is drawn";
  record->trackedTasks.clear();
  tasks->OnTimer(TASK_CLT_TIMER);
  EXPECT_EQ(differing(before, Draw(&width), width), 0) << "untracked: the panel is gone";
}

TEST_F(TeamTaskGlTest, TheTrackingPanelTakesClicksOnlyOverItsLinesAndTheGroundBelowThemStaysFree) {
  CGameSystemTaskClt* tasks = FindGsTaskClt();
  ASSERT_NE(tasks, nullptr) << m_client.Log();
  CUserTask* record = GetUserTask(m_client.me);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->AddTask(GetTaskInfo(1)), nullptr);
  record->trackedTasks.push_back(1);
  tasks->RefreshTrackPanel();
  ASSERT_TRUE(tasks->GetTrackPanel()->getVisible());
  ui::EvUiEditBox* text = tasks->GetTrackText();
  const ui::SUiRect& box = text->GetRect();
  const ui::SUiRect& panel = tasks->GetTrackPanel()->GetRect();
  ASSERT_GT(text->GetLineCount(), 0);
  // As wide as the panel, as tall as its lines.
  EXPECT_EQ(box.left, panel.left);
  EXPECT_EQ(box.right, panel.right);
  int bottom = box.top;
  for (int i = 0; i < text->GetLineCount(); ++i) bottom = std::max(bottom, int(text->GetLine(i)->rect[3]));
  EXPECT_EQ(box.bottom, bottom + 1);
  EXPECT_LT(box.bottom, 250);
  // What the pointer finds: the text over its first line; nothing of the
  // panel over the grass right of the player, so the click walks.
  auto under = [](int x, int y) {
    ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
    desktop.OnMouseMove(x, y);
    ui::EvUiWidget* widget = nullptr;
    desktop.PickWidget(&widget, nullptr, 0, nullptr, nullptr);
    const std::string name = widget ? widget->GetFullName() : "";
    ui::UiSafeRelease(widget);
    return name;
  };
  const int firstLine = (text->GetLine(0)->rect[1] + text->GetLine(0)->rect[3]) / 2;
  EXPECT_EQ(under(box.left + 10, firstLine), "layWorld.lbTrackTask.ebTask");
  EXPECT_EQ(under(800, 250).find("lbTrackTask"), std::string::npos) << under(800, 250);
  record->trackedTasks.clear();
  tasks->OnTimer(TASK_CLT_TIMER);
}

// The book opened: the list shows its headings, each placed inside the
// list and drawn there with its mark and its text.
TEST_F(TeamTaskGlTest, TheTaskBookListsItsHeadingsWithTheirMarksAndTexts) {
  CGameSystemTaskClt* tasks = FindGsTaskClt();
  ASSERT_NE(tasks, nullptr) << m_client.Log();
  CUserTask* record = GetUserTask(m_client.me);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->AddTask(GetTaskInfo(1)), nullptr);
  ui::EvUiTree* tree = tasks->GetTree();
  ASSERT_NE(tree, nullptr);
  UINT width = 0;
  const std::vector<DWORD> closed = Draw(&width);
  tasks->OnToggleTask(1);
  ASSERT_TRUE(tasks->GetBookForm()->getVisible());
  ASSERT_NE(tree->GetRoot(), nullptr);
  const ui::SUiRect& area = tree->GetRect();
  const std::vector<DWORD> open = Draw(&width);
  // The colours of the tree's own background where no item is drawn.
  const DWORD ground = open[size_t(area.bottom - 4) * width + size_t(area.left + 4)];
  int items = 0;
  std::vector<std::string> blank;
  for (ui::SUiTreeItem* item = tree->GetRoot()->FirstChild; item;) {
    ++items;
    EXPECT_TRUE(item->Visible) << item->Text;
    const ui::SUiRect& r = item->LabelRect;
    EXPECT_TRUE(r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom)
        << item->Text << " at " << r.left << "," << r.top;
    // Its mark and, when it has one, its text are drawn.
    auto drawnIn = [&](const ui::SUiRect& place) {
      int drawn = 0;
      for (int y = std::max(place.top, area.top); y <= std::min(place.bottom, area.bottom); ++y)
        for (int x = std::max(place.left, area.left); x <= std::min(place.right, area.right); ++x)
          drawn += !Near(open[size_t(y) * width + size_t(x)], ground, 24);
      return drawn;
    };
    if (drawnIn(item->ImageRect) == 0 || (!item->Text.empty() && drawnIn(r) == 0)) blank.push_back(item->Text);
    if (item->FirstChild) {
      item = item->FirstChild;
      continue;
    }
    while (item && !item->Next) item = item->Parent == tree->GetRoot() ? nullptr : item->Parent;
    if (item) item = item->Next;
  }
  EXPECT_GE(items, 3);
  EXPECT_TRUE(blank.empty()) << ::testing::PrintToString(blank);
  tasks->OnToggleTask(1);
}

// The task book's rows stand apart: between the text of one row and the
// next (the selected row's highlight included) a line of the tree's own
// ground shows, so "可接任务" and "可接日常任务" do not run together.
TEST_F(TeamTaskGlTest, TheTaskBooksRowsStandApartWithGroundBetweenThem) {
  CGameSystemTaskClt* tasks = FindGsTaskClt();
  ASSERT_NE(tasks, nullptr) << m_client.Log();
  CUserTask* record = GetUserTask(m_client.me);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->AddTask(GetTaskInfo(1)), nullptr);
  ui::EvUiTree* tree = tasks->GetTree();
  ASSERT_NE(tree, nullptr);
  tasks->OnToggleTask(1);
  ASSERT_TRUE(tasks->GetBookForm()->getVisible());
  // The three headings as the sample's messages name them (in GBK).
  const char* const headings[] = {"\xBF\xC9\xBD\xD3\xC8\xCE\xCE\xF1",
                                  "\xBF\xC9\xBD\xD3\xC8\xD5\xB3\xA3\xC8\xCE\xCE\xF1",
                                  "\xD2\xD1\xBD\xD3\xC8\xCE\xCE\xF1"};
  int n = 0;
  for (ui::SUiTreeItem* item = tree->GetFirstItem(); item && n < 3; item = item->Next) item->Text = headings[n++];
  ASSERT_EQ(n, 3);
  tree->Refresh();
  const ui::SUiRect& area = tree->GetRect();
  UINT width = 0;
  const std::vector<DWORD> open = Draw(&width);
  const DWORD ground = open[size_t(area.bottom - 4) * width + size_t(area.left + 4)];
  // The visible rows, and the column where every row's text has begun.
  int rows = 0, from = area.left, last = area.top;
  for (ui::SUiTreeItem* item = tree->GetFirstItem(); item; item = tree->GetNextItem(item))
    if (item->Visible) {
      ++rows;
      from = std::max(from, item->LabelRect.left);
      last = std::max(last, item->LabelRect.bottom);
    }
  ASSERT_GE(rows, 3) << "the three headings";
  // Runs of screen lines with something drawn right of that column.
  int bands = 0;
  bool inBand = false;
  for (int y = area.top; y <= std::min(last + 2, area.bottom); ++y) {
    bool drawn = false;
    for (int x = from; x <= area.right - 20 && !drawn; ++x)
      drawn = !Near(open[size_t(y) * width + size_t(x)], ground, 24);
    if (drawn && !inBand) ++bands;
    inBand = drawn;
  }
  EXPECT_EQ(bands, rows) << "the rows' texts run together";
}

// The reward of 500 copper reads "5", the silver coin, "0", the copper coin:
// each coin is drawn in its own place right of its digit, as a coin whose
// round edge leaves the page showing between it and the digit.
TEST_F(TeamTaskGlTest, TheTaskBooksMoneyRewardDrawsItsCoinsBesideTheDigits) {
  CGameSystemTaskClt* tasks = FindGsTaskClt();
  ASSERT_NE(tasks, nullptr) << m_client.Log();
  CUserTask* record = GetUserTask(m_client.me);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->AddTask(GetTaskInfo(1)), nullptr);
  tasks->OnToggleTask(1);
  ASSERT_TRUE(tasks->GetBookForm()->getVisible());
  ui::EvUiEditBox* text = tasks->GetBookText();
  ASSERT_NE(text, nullptr);
  // The reward part of the task's page, as the book writes it.
  std::string page;
  RichText_Begin(page);
  tasks->AppendRewardText(page, GetTaskInfo(1), m_client.me, TASK_TEXT_WINDOW);
  RichText_End(page);
  text->Clear();
  text->SetRichTextString(page.c_str(), false);
  // The line of the coins.
  const ui::SUiRichTextLine* coins = nullptr;
  for (int i = 0; i < text->GetLineCount() && !coins; ++i) {
    const ui::SUiRichTextLine* line = text->GetLine(i);
    for (const ui::SUiRichTextItem& item : line->items)
      if (item.kind == ui::SUiRichTextItem::IMAGE && item.image && item.image->m_strFileName.find("ic_ag") == 0)
        coins = line;
  }
  ASSERT_NE(coins, nullptr) << text->getText();
  std::vector<const ui::SUiRichTextItem*> shown;
  for (const ui::SUiRichTextItem& item : coins->items)
    if (item.kind == ui::SUiRichTextItem::IMAGE || item.text.find_first_not_of(' ') != std::string::npos)
      shown.push_back(&item);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0]->text, "5");
  EXPECT_EQ(shown[2]->text, "0");
  UINT width = 0;
  const std::vector<DWORD> image = Draw(&width);
  for (int k : {1, 3}) {
    const ui::SUiRichTextItem& coin = *shown[size_t(k)];
    const ui::SUiRichTextItem& digit = *shown[size_t(k - 1)];
    ASSERT_NE(coin.image, nullptr);
    EXPECT_GT(coin.rect[0], digit.rect[2]) << "coin " << k << " starts after its digit";
    // The coin's picture fills its place: its middle is the picture's.
    const int cx = (coin.rect[0] + coin.rect[2]) / 2, cy = (coin.rect[1] + coin.rect[3]) / 2;
    EXPECT_TRUE(Near(image[size_t(cy) * width + size_t(cx)], worldgl::SamplePicturePixel(coin.image->m_strFileName, 0.5, 0.5), 16))
        << "coin " << k;
    // A coin is round: beside the digit its place shows the page behind
    // it, so the digit's last stroke and the coin do not run together.
    const DWORD page = image[size_t(cy) * width + size_t(shown[0]->rect[0] - 3)];
    for (int x = coin.rect[0]; x <= coin.rect[0] + 1; ++x)
      EXPECT_TRUE(Near(image[size_t(coin.rect[1]) * width + size_t(x)], page, 16)) << "coin " << k << " top at " << x;
    EXPECT_TRUE(Near(image[size_t(cy) * width + size_t(coin.rect[0])], page, 16)) << "coin " << k << " left edge";
  }
  tasks->OnToggleTask(1);
}

TEST_F(TeamTaskGlTest, TheTeamPanelTakesClicksOnlyOverAShownMembersFrame) {
  CGameSystemTeamClt* team = FindGsTeamClt();
  ASSERT_NE(team, nullptr) << m_client.Log();
  auto under = [](int x, int y) {
    ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
    desktop.OnMouseMove(x, y);
    ui::EvUiWidget* widget = nullptr;
    desktop.PickWidget(&widget, nullptr, 0, nullptr, nullptr);
    const std::string name = widget ? widget->GetFullName() : "";
    ui::UiSafeRelease(widget);
    return name;
  };
  // Alone: the panel's empty place (where the loot window opens, its
  // first item at 68,216) is no one's but the windows' and the ground's.
  EXPECT_EQ(under(68, 216).find("layWorld.frmTeam"), std::string::npos) << under(68, 216);
  JoinFriend(team, m_client.me);
  const CTeamUi::SMemberFrame& frame = team->GetUi().GetTeamFrame(1);
  ASSERT_TRUE(frame.form->getVisible());
  const ui::SUiRect& r = frame.form->GetRect();
  EXPECT_EQ(under((r.left + r.right) / 2, (r.top + r.bottom) / 2).rfind("layWorld.frmTeam.frmMember", 0), 0u)
      << under((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // Below the one shown frame the panel still lets the pointer through.
  EXPECT_EQ(under(68, r.bottom + 40).find("layWorld.frmTeam"), std::string::npos) << under(68, r.bottom + 40);
  team->OnUserLeaveWorld(m_client.me);
}

}  // namespace
