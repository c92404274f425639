// The talent window over the sample world layout: the tree's layout (columns
// by sub-category, rows by category points), borders and covers by what can
// be raised, the link pieces and arrows, the points texts, the tabs, the
// scroller, the clicks' requests, and the tree's bad input (talents without
// a class, cycles, missing prerequisites, far rows, a third category, the
// button limit): a line, never a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "client_events.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_talent.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/gs_skill/skill_records.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/ui_events.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_scrollbar.h"

namespace talent_window_test {

namespace {

const char kMessages[] =
    "STRID,LAN\nfont_title,Title\nfont_s_18,18\nfont_s_16,16\nmsg_level,Lv\n"
    "TALENT_LEFT_POINTS,Free: \nTALENT_CAT_POINTS,In %s: \nTALENT_CAT_XL1,Might\nTALENT_CAT_XL2,Grit\n"
    "TALENT_CAT_XJ1,Blade\nTALENT_HINT_NEXTLEV,Next:\nTALENT_HINT_CLICKSTUDY,Click\n";

// What a widget keeps that has no reader: its foreground and border images.
struct Looks : ui::EvUiWidget {
  static ui::IUiImage* Fore(const ui::EvUiWidget* w) { return w->*(&Looks::m_pForegroundImage); }
  static ui::IUiImage* Border(const ui::EvUiWidget* w) { return w->*(&Looks::m_pBorderImage); }
};

std::string Plain(ui::EvUiWidget* w) {
  ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(w);
  if (!box) return "?";
  std::string out;
  for (int i = 0; i < box->GetLineCount(); ++i)
    for (const ui::SUiRichTextItem& it : box->GetLine(i)->items) out += it.text;
  return out;
}

// Shown by its own flag (the window itself may be closed).
bool Shown(const ui::EvUiWidget* w) { return w && (w->getFlag() & ui::UIFLAG_SHOW) != 0; }

class TalentWindowTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv", kMessages);
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    user->GetData().m_party = 0;
    user->GetData().m_level = 20;
    savedStart = GetSkillSettings().StudyTalent_StartLevel;
    GetSkillSettings().StudyTalent_StartLevel = 10;  // 11 points at level 20
    system = FindGsSkillClt();
    ASSERT_NE(system, nullptr);
    table = new CTestResTable<CSkillClass>();
    system->SetSkillTable(table);
    system->Connect();
    system->m_pRemoteSender = &sender;
    window = system->GetUiTalent();
    ASSERT_NE(window, nullptr) << All();
  }
  void TearDown() override {
    GetSkillSettings().StudyTalent_StartLevel = savedStart;
    ItemClientTest::TearDown();
  }
  // A passive talent of party 0.
  CSkillClass& Talent(int32_t id, int32_t category, int32_t sub, int32_t points = 0, int32_t needs = 0,
                      int32_t maxLevel = 3) {
    CSkillClass& c = table->Add(id);
    c.ID = id;
    c.SkillType = 0;
    c.SkillParty = 0;
    c.SkillMaxLevel = maxLevel;
    c.IsTalent = true;
    c.IsPassive = true;
    c.m_TalentMaxLevel = maxLevel;
    c.TalentCategory = category;
    c.TalentSubCategory = sub;
    c.StudyNeedCategoryPoints = points;
    c.StudyNeedTalent = needs;
    c.Name = "T" + std::to_string(id);
    c.Icon = "talent_strike";
    return c;
  }
  // The tree made from the table and shown for the player.
  void Build() {
    system->BuildTalentTree();
    window->SetCreature(user);
  }
  CSkillInstance* Learn(int32_t id, int level) { return user->GetSkills()->FindOrAddSkill(id, level); }
  CUiTalentPanel& Panel(int i = 0) { return window->GetPanel(i); }
  ui::EvUiWidget* ButtonOf(int32_t id, int panel = 0) { return Panel(panel).GetButton(Panel(panel).FindTalent(id)); }
  // A button's rectangle relative to its holder.
  ui::SUiRect Relative(ui::EvUiWidget* w, int panel = 0) {
    const ui::SUiRect h = Panel(panel).GetHolder()->GetRect(), r = w->GetRect();
    return ui::SUiRect(r.left - h.left, r.top - h.top, r.right - h.left, r.bottom - h.top);
  }
  bool Has(const std::string& part) const { return All().find(part) != std::string::npos; }

  CGsSkillClt* system = nullptr;
  CTestResTable<CSkillClass>* table = nullptr;
  CUiTalent* window = nullptr;
  int32_t savedStart = 0;
};

TEST_F(TalentWindowTest, ButtonsStandInColumnsBySubCategoryAndRowsByCategoryPoints) {
  // The sample holder is 300 pixels wide: with three sub-categories the
  // column step is (299 + 51) / 4 = 87.
  const struct {
    int32_t id, sub, points;
    int32_t x, y;
  } cases[] = {
      {100, 1, 0, 87 - 43, 20},          // first row
      {101, 1, 1, 87 - 43, 20 + 53},     // one point more: still a whole row step further
      {102, 1, 10, 87 - 43, 10 * 12 + 20},  // far enough to keep its own row
      {103, 2, 2, 87 - 43 + 87, 2 * 12 + 20},
      {104, 3, 0, 87 - 43 + 2 * 87, 20},
  };
  for (const auto& c : cases) Talent(c.id, 1, c.sub, c.points);
  Build();
  ASSERT_EQ(window->GetCategoryCount(), 1);
  EXPECT_EQ(Panel().GetSubCategoryCount(), 3);
  ASSERT_EQ(Panel().GetButtonCount(), 5);
  const ui::SUiRect holder = Panel().GetHolder()->GetRect();
  EXPECT_EQ(holder.right - holder.left, 299);
  for (const auto& c : cases) {
    ui::EvUiWidget* b = ButtonOf(c.id);
    ASSERT_NE(b, nullptr) << c.id;
    const ui::SUiRect r = Relative(b);
    EXPECT_EQ(r.left, c.x) << c.id;
    EXPECT_EQ(r.top, c.y) << c.id;
    EXPECT_EQ(r.right - r.left, 35) << c.id;
    EXPECT_TRUE(Shown(b)) << c.id;
    ui::EvUiWidget* label = Panel().GetLabel(Panel().FindTalent(c.id));
    EXPECT_EQ(label->GetRect().left - b->GetRect().left, 29) << c.id;
    EXPECT_EQ(label->GetRect().bottom - b->GetRect().top, 42) << c.id;
  }
}

TEST_F(TalentWindowTest, BordersLabelsAndCoversFollowWhatCanBeRaised) {
  Talent(110, 1, 1, 0, 0, 2);     // learned to its maximum
  Talent(111, 1, 1, 0, 0, 3);     // learned below it, raisable
  Talent(112, 1, 2, 0, 0, 3);     // not learned, raisable
  Talent(113, 1, 2, 30, 0, 3);    // not learned, needs 30 points: locked
  CSkillClass& used = Talent(114, 1, 3, 0, 0, 1);  // used like a skill
  used.IsPassive = false;
  Learn(110, 2);
  Learn(111, 1);
  Learn(114, 1);
  Build();
  const struct {
    int32_t id;
    CUiTalentPanel::Border border;
    const char* text;
    uint32_t colour;
    bool locked, draggable;
  } cases[] = {
      {110, CUiTalentPanel::BORDER_MAX, "2", CUiTalentPanel::MAX_COLOUR, false, false},
      {111, CUiTalentPanel::BORDER_CAN, "1", CUiTalentPanel::LEVEL_COLOUR, false, false},
      {112, CUiTalentPanel::BORDER_CAN, "0", CUiTalentPanel::LEVEL_COLOUR, false, false},
      {113, CUiTalentPanel::BORDER_CANNOT, "0", CUiTalentPanel::LEVEL_COLOUR, true, false},
      {114, CUiTalentPanel::BORDER_MAX, "1", CUiTalentPanel::MAX_COLOUR, false, true},
  };
  for (const auto& c : cases) {
    const int32_t k = Panel().FindTalent(c.id);
    ASSERT_GE(k, 0) << c.id;
    ui::EvUiWidget* b = Panel().GetButton(k);
    ui::EvUiWidget* label = Panel().GetLabel(k);
    EXPECT_EQ(Looks::Border(b), Panel().GetBorderImage(c.border)) << c.id;
    EXPECT_EQ(label->getText(), c.text) << c.id;
    EXPECT_EQ(label->GetTextColor(), c.colour) << c.id;
    EXPECT_EQ(Looks::Fore(b), c.locked ? Panel().GetLockedCover() : nullptr) << c.id;
    EXPECT_EQ((b->getFlag() & ui::UIFLAG_DRAGOUT_MOVE) != 0, c.draggable) << c.id;
    EXPECT_NE(b->GetBackgroundImage(), nullptr) << "the icon, " << c.id;
  }
  EXPECT_EQ(Plain(window->GetPointsLeft()), "Free: " + std::to_string(11 - 2 - 1 - 1));
  EXPECT_EQ(Plain(window->GetPointsSpent()), "In Might: 4");
}

TEST_F(TalentWindowTest, LinksRunFromTheRequiredTalentWithAnArrowAtTheEnd) {
  Talent(120, 1, 1);             // B of the vertical link
  Talent(121, 1, 1, 1, 120);     // straight below: one line and an arrow
  Talent(122, 1, 2, 0, 120);     // same row, to the right: horizontal
  Talent(123, 1, 2, 10, 120);    // lower and to the right: corner
  Learn(120, 1);
  Build();
  // Pieces in drawing order: 121 (line, arrow), 122 (line, arrow), 123
  // (two lines, arrow).
  ASSERT_EQ(Panel().GetLinkCount(), 7);
  const ui::SUiRect B = ButtonOf(120)->GetRect();
  const ui::SUiRect A1 = ButtonOf(121)->GetRect(), A2 = ButtonOf(122)->GetRect(), A3 = ButtonOf(123)->GetRect();
  const int32_t h = (B.right - B.left + 1) / 2;
  const int32_t midB = B.top + (B.bottom - B.top + 1) / 2;
  const int32_t centreA3 = A3.left + (A3.right - A3.left + 1) / 2;
  const struct {
    ui::SUiRect rect;
    bool vertical, arrow;
  } want[] = {
      {ui::SUiRect(B.left + h - 3, B.bottom, B.left + h + 2, A1.top - 3), true, false},
      {ui::SUiRect(A1.left + h - 8, A1.top - 8, A1.left + h + 7, A1.top), true, true},
      {ui::SUiRect(B.right, midB - 3, A2.left, midB + 2), false, false},
      {ui::SUiRect(A2.left - 9, midB - 8, A2.left - 1, midB + 7), false, true},
      {ui::SUiRect(B.right, midB - 3, centreA3, midB + 2), false, false},
      {ui::SUiRect(centreA3 - 3, midB, centreA3 + 2, A3.top - 3), true, false},
      {ui::SUiRect(centreA3 - 8, A3.top - 8, centreA3 + 7, A3.top), true, true},
  };
  for (int i = 0; i < 7; ++i) {
    ui::EvUiWidget* piece = Panel().GetLink(i);
    ASSERT_NE(piece, nullptr) << i;
    const ui::SUiRect r = piece->GetRect();
    EXPECT_EQ(r.left, want[i].rect.left) << i;
    EXPECT_EQ(r.top, want[i].rect.top) << i;
    EXPECT_EQ(r.right, want[i].rect.right) << i;
    EXPECT_EQ(r.bottom, want[i].rect.bottom) << i;
    ui::IUiImage* image = want[i].arrow ? Panel().GetArrowImage(want[i].vertical, true)
                                        : Panel().GetLineImage(want[i].vertical, true);
    EXPECT_EQ(piece->GetBackgroundImage(), image) << i << ": the learned variant";
    EXPECT_EQ(piece->getParam2(), 120u) << i;
    EXPECT_TRUE(Shown(piece)) << i;
  }
  EXPECT_EQ(Panel().GetLink(0)->getParam1(), 121u);
  // Unlearning the required talent draws the other variant at the next build.
  user->GetSkills()->RemoveSkill(120);
  window->SelectCategory(window->GetTabWidget(0));
  EXPECT_EQ(Panel().GetLink(0)->GetBackgroundImage(), Panel().GetLineImage(true, false));
}

TEST_F(TalentWindowTest, ClicksAskForOneLevelMoreOrLessOnlyWhenAllowed) {
  Talent(130, 1, 1);           // raisable
  Talent(131, 1, 1, 40);       // locked by points
  Talent(132, 1, 2);           // learned at 1
  Learn(132, 1);
  Build();
  const struct {
    int32_t id;
    bool left;
    const char* event;  // null: nothing sent
    int32_t level;
  } cases[] = {
      {130, true, "cev_talent_study", 1},  {131, true, nullptr, 0},
      {132, true, "cev_talent_study", 2},  {132, false, "cev_talent_unstudy_one", 0},
      {130, false, nullptr, 0},
  };
  for (const auto& c : cases) {
    sender.sent.clear();
    ui::EvUiWidget* b = ButtonOf(c.id);
    ASSERT_NE(b, nullptr);
    if (c.left)
      Panel().OnRaise(b, nullptr);
    else
      Panel().OnLower(b, nullptr);
    if (!c.event) {
      EXPECT_TRUE(sender.sent.empty()) << c.id << (c.left ? " left" : " right");
      continue;
    }
    ASSERT_EQ(sender.sent.size(), 1u) << c.id;
    EXPECT_EQ(sender.sent[0].name, c.event);
    std::vector<uint8_t> body(4);
    std::memcpy(body.data(), &c.id, 4);
    if (c.left) {
      body.resize(8);
      std::memcpy(body.data() + 4, &c.level, 4);
    }
    EXPECT_EQ(sender.sent[0].body, body) << c.id;
  }
}

TEST_F(TalentWindowTest, TabsShowOneCategoryAtATimeWithItsPoints) {
  Talent(140, 1, 1);
  Talent(150, 2, 5);
  Talent(151, 2, 5, 0, 150);
  Learn(150, 1);
  Build();
  ASSERT_EQ(window->GetCategoryCount(), 2);
  EXPECT_EQ(window->GetTabWidget(0)->getText(), "Might");
  EXPECT_EQ(window->GetTabWidget(1)->getText(), "Grit");
  EXPECT_TRUE(Shown(Panel(0).GetHolder()));
  EXPECT_FALSE(Shown(Panel(1).GetHolder()));
  EXPECT_EQ(Plain(window->GetPointsSpent()), "In Might: 0");
  window->OnTab(window->GetTabWidget(1), nullptr);
  EXPECT_TRUE(window->GetTab(1)->GetChecked());
  EXPECT_FALSE(window->GetTab(0)->GetChecked());
  EXPECT_FALSE(Shown(Panel(0).GetHolder()));
  EXPECT_TRUE(Shown(Panel(1).GetHolder()));
  EXPECT_EQ(Panel(1).GetButtonCount(), 2);
  EXPECT_EQ(Panel(1).GetLinkCount(), 2);
  EXPECT_EQ(Plain(window->GetPointsSpent()), "In Grit: 1");
  EXPECT_EQ(Plain(window->GetPointsLeft()), "Free: 10");
}

TEST_F(TalentWindowTest, TheScrollerAndTheWheelMoveTheShownPanel) {
  for (int i = 0; i < 8; ++i) Talent(160 + i, 1, 1, i * 5);
  Talent(170, 1, 1, 40, 160);
  Build();
  ui::EvUiScrollBarV* scroller = window->GetScroller();
  ASSERT_NE(scroller, nullptr);
  // The range reaches the lowest label 20 pixels past the holder's bottom.
  int32_t lowest = 0;
  for (int k = 0; k < Panel().GetButtonCount(); ++k) lowest = std::max(lowest, Panel().GetLabel(k)->GetRect().bottom);
  const ui::SUiRect holder = Panel().GetHolder()->GetRect();
  const int32_t range = lowest + holder.top - holder.bottom + 20;
  ASSERT_GT(range, 30);
  scroller->SetScrollPos(30);
  EXPECT_EQ(scroller->GetScrollPos(), 30) << "the range is " << range;
  const int32_t top0 = ButtonOf(160)->GetRect().top;
  const int32_t link0 = Panel().GetLink(0)->GetRect().top;
  scroller->SetScrollPos(50);
  EXPECT_EQ(ButtonOf(160)->GetRect().top, top0 - 20);
  EXPECT_EQ(Panel().GetLink(0)->GetRect().top, link0 - 20);
  EXPECT_EQ(Panel().GetLabel(0)->GetRect().top, ButtonOf(160)->GetRect().top + 29) << "labels ride along";
  ui::SUiEvent wheel(ui::UIEVENT_MOUSEWHEEL);
  wheel.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(-240));  // two notches down
  const int32_t before = scroller->GetScrollPos();
  Panel().OnWheel(Panel().GetHolder(), &wheel);
  EXPECT_EQ(scroller->GetScrollPos(), std::min(range, before + 3 * scroller->GetLineStep()))
      << "-240 / -80 is three lines";
  EXPECT_EQ(ButtonOf(160)->GetRect().top, top0 + 30 - scroller->GetScrollPos());
}

TEST_F(TalentWindowTest, ToggleAndNewUsersFollowTheirEvents) {
  Talent(180, 1, 1);
  system->BuildTalentTree();
  window->Show();
  ASSERT_TRUE(window->IsShown());
  GetEventBroadcast()->BroadcastEvent1(&g_evSetUser, EvArg('p', reinterpret_cast<uintptr_t>(user)));
  EXPECT_EQ(window->GetCreature(), user);
  EXPECT_EQ(Panel().GetButtonCount(), 1);
  EXPECT_FALSE(window->IsShown()) << "a new user hides the window";
  const struct {
    int32_t argument;
    bool shown;
  } steps[] = {{2, false}, {1, true}, {4, false}, {4, true}, {3, true}, {1, false}};
  for (const auto& s : steps) {
    GetEventBroadcast()->BroadcastEvent1(&g_evToggleTalent, EvArg('i', s.argument));
    EXPECT_EQ(window->IsShown(), s.shown) << s.argument;
  }
  window->Show();
  window->OnClose(nullptr, nullptr);
  EXPECT_FALSE(window->IsShown());
}

TEST_F(TalentWindowTest, AWindowGoneLeavesTheLayoutWithoutItsWidgetsOrHandlers) {
  Talent(185, 1, 1, 0);
  Talent(186, 1, 1, 1, 185);
  Build();
  ui::EvUiWidget* holder = Panel().GetHolder();
  ASSERT_NE(holder, nullptr);
  const int children = holder->GetChildren()->GetCount();
  const int wheels = holder->m_OnMouseWheelList.GetCount();
  ui::EvUiWidget* close = window->GetTabWidget(0);
  const int clicks = close->m_OnLClick.GetCount();
  CUiTalent* second = new CUiTalent();
  ASSERT_TRUE(second->Init());
  second->SetCreature(user);
  EXPECT_EQ(holder->GetChildren()->GetCount(), children + 2 + 2) << "its two buttons and two link pieces";
  EXPECT_EQ(holder->m_OnMouseWheelList.GetCount(), wheels + 1);
  delete second;
  EXPECT_EQ(holder->GetChildren()->GetCount(), children);
  EXPECT_EQ(holder->m_OnMouseWheelList.GetCount(), wheels);
  EXPECT_EQ(close->m_OnLClick.GetCount(), clicks);
  // The wheel still reaches the window that remains.
  ui::SUiEvent wheel(ui::UIEVENT_MOUSEWHEEL);
  wheel.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(-80));
  holder->m_OnMouseWheelList.Fire(holder, &wheel);
  EXPECT_EQ(window->GetCreature(), user);
}

// ---- bad input ----

TEST_F(TalentWindowTest, ATalentWithoutAClassStopsTheLayoutWithALine) {
  Talent(190, 1, 1, 0);
  Talent(191, 1, 1, 1);
  Talent(192, 1, 1, 2);
  system->BuildTalentTree();
  table->Remove(191);
  window->SetCreature(user);
  EXPECT_EQ(Panel().GetButtonCount(), 2) << "190 and the slot of 191; 192 is not reached";
  EXPECT_TRUE(Shown(ButtonOf(190)));
  EXPECT_EQ(Panel().FindTalent(192), -1);
  EXPECT_TRUE(Has("talent 191 of category 1 has no definition")) << All();
  Panel().OnRaise(Panel().GetButton(1), nullptr);
  Panel().OnLower(Panel().GetButton(1), nullptr);
  EXPECT_TRUE(sender.sent.empty()) << "clicks on an id without a class send nothing";
}

TEST_F(TalentWindowTest, CyclesMissingPrerequisitesAndFarRowsAreDrawnSafely) {
  Talent(200, 1, 1, 0, 201);   // 200 and 201 need each other
  Talent(201, 1, 1, 0, 200);
  Talent(202, 1, 2, 0, 999);   // needs a talent that does not exist
  Talent(203, 1, 2, 0, 203);   // needs itself
  Talent(204, 1, 3, 2000000000);  // a row far beyond any holder
  Build();
  EXPECT_EQ(Panel().GetButtonCount(), 5);
  EXPECT_EQ(Panel().GetLinkCount(), 4) << "the cycle's two links, each a line and an arrow";
  EXPECT_TRUE(Has("talent 202 needs talent 999, which is not in category 1")) << All();
  EXPECT_TRUE(Has("talent 203 needs itself")) << All();
  EXPECT_TRUE(Has("talent 204 needs 2000000000 category points")) << All();
  EXPECT_EQ(Relative(ButtonOf(204)).top, 10000 * 12 + 20);
}

TEST_F(TalentWindowTest, AThirdCategoryIsLeftOutWithALine) {
  Talent(210, 1, 1);
  Talent(211, 2, 2);
  Talent(212, 3, 3);
  Build();
  EXPECT_EQ(window->GetCategoryCount(), 2);
  EXPECT_EQ(Panel(0).GetCategory(), 1);
  EXPECT_EQ(Panel(1).GetCategory(), 2);
  EXPECT_TRUE(Has("party 0 has 3 talent categories: only the first two are shown")) << All();
}

TEST_F(TalentWindowTest, TheButtonLimitEndsTheLayoutWithALine) {
  for (int i = 0; i < CUiTalentPanel::MAX_WIDGETS + 3; ++i) Talent(1000 + i, 1, 1);
  Build();
  EXPECT_EQ(Panel().GetButtonCount(), CUiTalentPanel::MAX_WIDGETS);
  EXPECT_TRUE(Has("more than 1024 talents in category 1")) << All().substr(0, 2000);
  EXPECT_EQ(Panel().AddTalentButton(5), -1);
}

TEST_F(TalentWindowTest, APartyWithoutTalentsLeavesTheWindowEmpty) {
  Build();
  EXPECT_EQ(window->GetCategoryCount(), 0);
  window->Refresh();
  window->Show();
  EXPECT_TRUE(window->IsShown());
  EXPECT_EQ(Panel().GetButtonCount(), 0);
  window->SetCreature(nullptr);
  window->Refresh();
  EXPECT_EQ(window->GetCreature(), nullptr);
}

}  // namespace

}  // namespace talent_window_test
