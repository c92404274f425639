// The skill book with one learned skill halfway through the shared
// cool-down, drawn by the client's UI engine on the Direct3D 8 device's gl
// back end over the sample UI and the built sample pictures, and read back:
// the first slot shows the skill's icon ("skill_strike.tga"), its left half
// under the cool-down shade and its right half clear; the empty second slot
// shows its own background colour. The talent tree over the same pictures:
// a learned talent's icon, a link line and its arrow from the sheet, and a
// locked talent's icon under the dark cover.
#include <string>
#include <vector>

#include "client_test_support.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "gs_skill/gs_skill_clt.h"
#include "item_gl_client.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_button.h"
#include "gs_skill/gs_skill_talent_clt_ui.h"
#include "gs_skill/gs_skill_talent_clt_ui_hint.h"
#include "gs_skill/gs_skill_talent_clt_ui_talent.h"

namespace skill_book_gl_test {

namespace {

using worldgl::Near;

const DWORD kClear = 0xFF104070u;
uint32_t s_now = 50000;
uint32_t TestClock() { return s_now; }

class GlSkillClient : public worldgl::GlItemClientBase {
 public:
  bool Begin() {
    if (!BeginWorld()) return false;
    if (!StartItems()) return false;
    MakeLocalUser();
    user->GetData().m_party = 0;
    return true;
  }
  CGameUser* User() { return user; }
};

// One colour channel of `top` laid over `below` with the top's alpha.
int Over(DWORD top, int below, int shift) {
  const double a = double((top >> 24) & 0xFF) / 255.0;
  const double c = double((top >> shift) & 0xFF);
  return int(c * a + double(below) * (1.0 - a) + 0.5);
}

class SkillBookGlTest : public dx8test::Dx8Test {
 protected:
  SkillBookGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(m_client.Begin()) << m_client.Log();
    m_device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    ASSERT_NE(m_device, nullptr);
    m_saved = g_pfnSkillHintClock;
    g_pfnSkillHintClock = &TestClock;
  }
  void TearDown() override {
    g_pfnSkillHintClock = m_saved;
    m_client.End();
    m_device = nullptr;
    Dx8Test::TearDown();
  }
  std::vector<DWORD> Draw(UINT* width) {
    EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    ui::EvUiGetDesktop().Draw();
    m_device->EndScene();
    UINT height = 0;
    return BackBuffer(width, &height);
  }

  GlSkillClient m_client;
  uint32_t (*m_saved)() = nullptr;
};

TEST_F(SkillBookGlTest, TheBookShowsTheIconUnderAHalfCoolDownShade) {
  CGsSkillClt* system = FindGsSkillClt();
  ASSERT_NE(system, nullptr);
  CTestResTable<CSkillClass>* table = new CTestResTable<CSkillClass>();
  system->SetSkillTable(table);
  system->Connect();
  CSkillClass& strike = table->Add(18);
  strike.ID = 18;
  strike.SkillType = 2;
  strike.SkillMaxLevel = 5;
  strike.SkillParty = 0;
  strike.Name = "Strike";
  strike.Icon = "skill_strike";
  CSkillContainer* skills = m_client.User()->GetSkills();
  ASSERT_NE(skills->FindOrAddSkill(18, 2), nullptr);
  // Half of a one-second shared cool-down is left.
  skills->m_publicCdLength = 1000;
  skills->m_publicCdEnd = s_now + 500;

  CUiSkill* book = system->GetUiSkill();
  ASSERT_NE(book, nullptr) << m_client.Log();
  book->Show();
  ASSERT_TRUE(book->IsShown());
  ASSERT_EQ(book->GetEntries().size(), 1u);
  book->Update(0);

  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  ASSERT_EQ(width, 1024u);
  auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
  const ui::SUiRect a = book->GetSlot(0)->GetRect();
  const ui::SUiRect b = book->GetSlot(1)->GetRect();
  const int midY = (a.top + a.bottom) / 2;
  const int quarter = (a.right - a.left + 1) / 4;
  // "skill_strike.tga" has a disc of (220, 120, 40) under its slash;
  // stretched over the 36-pixel slot the disc covers the quarters.
  const int icon[3] = {220, 120, 40};
  EXPECT_TRUE(Near(at(a.right - quarter, midY), 0xFF000000u | (220u << 16) | (120u << 8) | 40u, 6))
      << "the right half is clear";
  // The shade, the widget's cool-down colour, turns from straight up
  // towards the left: at one half it covers the left half.
  const DWORD shade = 0xBB1A1A1Au;
  const DWORD want = 0xFF000000u | (DWORD(Over(shade, icon[0], 16)) << 16) | (DWORD(Over(shade, icon[1], 8)) << 8) |
                     DWORD(Over(shade, icon[2], 0));
  EXPECT_TRUE(Near(at(a.left + quarter, midY), want, 8)) << "the left half lies under the shade";
  // An empty slot shows its own background, #FF303848.
  EXPECT_TRUE(Near(at((b.left + b.right) / 2, (b.top + b.bottom) / 2), 0xFF303848u, 6));

  // Once the cool-down is over the whole icon is clear.
  s_now += 600;
  book->Update(0);
  const std::vector<DWORD> after = Draw(&width);
  EXPECT_TRUE(Near(after[size_t(midY) * width + size_t(a.left + quarter)],
                   0xFF000000u | (220u << 16) | (120u << 8) | 40u, 6));
}

TEST_F(SkillBookGlTest, TheTalentTreeShowsIconsLinksAndTheLockedCover) {
  CGsSkillClt* system = FindGsSkillClt();
  ASSERT_NE(system, nullptr);
  CTestResTable<CSkillClass>* table = new CTestResTable<CSkillClass>();
  system->SetSkillTable(table);
  system->Connect();
  auto talent = [&](int32_t id, int32_t sub, int32_t points, int32_t needs) {
    CSkillClass& c = table->Add(id);
    c.ID = id;
    c.SkillParty = 0;
    c.SkillMaxLevel = c.m_TalentMaxLevel = 3;
    c.IsTalent = c.IsPassive = true;
    c.TalentCategory = 1;
    c.TalentSubCategory = sub;
    c.StudyNeedCategoryPoints = points;
    c.StudyNeedTalent = needs;
    c.Icon = "talent_strike";
  };
  talent(120, 1, 0, 0);
  talent(121, 1, 1, 120);   // below 120, linked to it
  talent(122, 2, 3, 0);     // needs 3 points, one is spent: locked
  const int32_t savedStart = GetSkillSettings().StudyTalent_StartLevel;
  GetSkillSettings().StudyTalent_StartLevel = 10;
  m_client.User()->GetData().m_level = 20;
  ASSERT_NE(m_client.User()->GetSkills()->FindOrAddSkill(120, 1), nullptr);
  system->BuildTalentTree();
  CUiTalent* window = system->GetUiTalent();
  ASSERT_NE(window, nullptr) << m_client.Log();
  window->SetCreature(m_client.User());
  window->Show();
  CUiTalentPanel& panel = window->GetPanel(0);
  ASSERT_EQ(panel.GetButtonCount(), 3);
  ASSERT_EQ(panel.GetLinkCount(), 2);

  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  GetSkillSettings().StudyTalent_StartLevel = savedStart;
  ASSERT_EQ(width, 1024u);
  auto at = [&](const ui::SUiRect& r) { return shot[size_t((r.top + r.bottom) / 2) * width + size_t((r.left + r.right) / 2)]; };
  // "talent_strike.tga" has a disc of (160, 90, 200) at its middle.
  const DWORD icon = 0xFF000000u | (160u << 16) | (90u << 8) | 200u;
  EXPECT_TRUE(Near(at(panel.GetButton(panel.FindTalent(120))->GetRect()), icon, 6)) << "a learned talent is clear";
  // The sheet's link line (220, 180, 70) and arrow (240, 200, 90).
  EXPECT_TRUE(Near(at(panel.GetLink(0)->GetRect()), 0xFFDCB446u, 6)) << "the line";
  EXPECT_TRUE(Near(at(panel.GetLink(1)->GetRect()), 0xFFF0C85Au, 6)) << "the arrow";
  // The locked cover (8, 8, 12) drawn at 0.6 over the icon.
  const DWORD cover = 0x99080810u;
  const DWORD locked = 0xFF000000u | (DWORD(Over(cover, 160, 16)) << 16) | (DWORD(Over(cover, 90, 8)) << 8) |
                       DWORD(Over(cover, 200, 0));
  EXPECT_TRUE(Near(at(panel.GetButton(panel.FindTalent(122))->GetRect()), locked, 8)) << "the locked talent";
}

// The book's three pages: the tab of the page shown stands out from the
// other two, whichever the player clicked (the bar along each tab's foot,
// where no letter reaches, tells them apart).
TEST_F(SkillBookGlTest, TheTabOfThePageShownStandsOutFromTheOtherTwo) {
  CGsSkillClt* system = FindGsSkillClt();
  ASSERT_NE(system, nullptr);
  system->SetSkillTable(new CTestResTable<CSkillClass>());
  system->Connect();
  CUiSkill* book = system->GetUiSkill();
  ASSERT_NE(book, nullptr) << m_client.Log();
  book->Show();
  const char* const tabs[3] = {"layWorld.frmSkill.CombatSkill", "layWorld.frmSkill.LifeSkill",
                               "layWorld.frmSkill.OtherSkill"};
  for (int chosen : {1, 2, 0}) {
    SCOPED_TRACE(tabs[chosen]);
    clienttest::ClickUiWidget(tabs[chosen]);
    UINT width = 0;
    const std::vector<DWORD> shot = Draw(&width);
    // Each tab's foot, three rows high, inside its edges.
    std::vector<std::vector<DWORD>> feet;
    for (const char* path : tabs) {
      ui::EvUiWidget* tab = clienttest::FindUiWidget(path);
      ASSERT_NE(tab, nullptr);
      const ui::SUiRect r = tab->GetRect();
      std::vector<DWORD> foot;
      for (int y = r.bottom - 3; y < r.bottom; ++y)
        for (int x = r.left + 4; x <= r.left + 60; ++x) foot.push_back(shot[size_t(y) * width + size_t(x)]);
      feet.push_back(foot);
    }
    auto differ = [](const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
      int count = 0;
      for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (!Near(a[i], b[i], 24)) ++count;
      return count;
    };
    const int first = (chosen + 1) % 3, second = (chosen + 2) % 3;
    EXPECT_EQ(differ(feet[first], feet[second]), 0) << "the two tabs not shown look alike";
    EXPECT_GT(differ(feet[chosen], feet[first]), int(feet[chosen].size() / 2)) << "the shown page's tab looks like the others";
  }
}

// The other windows whose pages are chosen by a row of tab check buttons,
// the friends' lists, the guild's, mail's, character's and pets' pages,
// show the chosen tab as the book does: its foot stands out from the other
// tabs' feet.
TEST_F(SkillBookGlTest, TheFriendsAndGuildTabsOfThePageShownStandOutFromTheOthers) {
  struct Row {
    const char* window;
    std::vector<const char*> tabs;
  };
  const Row rows[] = {
      {"layWorld.frmAllConnection",
       {"layWorld.frmAllConnection.frmFriends.btnFriends", "layWorld.frmAllConnection.frmFriends.btnBadMan",
        "layWorld.frmAllConnection.frmFriends.btnBad"}},
      {"layWorld.frmGuild",
       {"layWorld.frmGuild.btnTabInfo", "layWorld.frmGuild.btnTabMembers", "layWorld.frmGuild.btnTabRank",
        "layWorld.frmGuild.btnTabTerritory"}},
      {"layWorld.frmMail", {"layWorld.frmMail.btnRecv", "layWorld.frmMail.btnSend"}},
      {"layWorld.frmAll", {"layWorld.frmAll.btUser", "layWorld.frmAll.btSelf", "layWorld.frmAll.btIllusion"}},
      {"layWorld.frmAllPet",
       {"layWorld.frmAllPet.chkSmallPet", "layWorld.frmAllPet.chkGuildSpirit", "layWorld.frmAllPet.chkCombatPet"}},
  };
  auto differ = [](const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (!Near(a[i], b[i], 24)) ++count;
    return count;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.window);
    ui::EvUiWidget* window = clienttest::FindUiWidget(row.window);
    ASSERT_NE(window, nullptr);
    window->Show();
    for (size_t chosen = 0; chosen < row.tabs.size(); ++chosen) {
      SCOPED_TRACE(row.tabs[chosen]);
      // The window's own system checks the tab of the page it shows.
      for (size_t i = 0; i < row.tabs.size(); ++i) {
        auto* tab = dynamic_cast<ui::EvUiCheckButton*>(clienttest::FindUiWidget(row.tabs[i]));
        ASSERT_NE(tab, nullptr) << row.tabs[i];
        tab->SetChecked(i == chosen);
      }
      UINT width = 0;
      const std::vector<DWORD> shot = Draw(&width);
      std::vector<std::vector<DWORD>> feet;
      for (const char* path : row.tabs) {
        const ui::SUiRect r = clienttest::FindUiWidget(path)->GetRect();
        std::vector<DWORD> foot;
        for (int y = r.bottom - 3; y < r.bottom; ++y)
          for (int x = r.left + 4; x <= r.left + 60; ++x) foot.push_back(shot[size_t(y) * width + size_t(x)]);
        feet.push_back(foot);
      }
      for (size_t i = 0; i < feet.size(); ++i) {
        if (i == chosen) continue;
        // At least a whole row across the tab's foot.
        EXPECT_GE(differ(feet[chosen], feet[i]), 57) << "the chosen tab looks like " << row.tabs[i];
        for (size_t j = i + 1; j < feet.size(); ++j)
          if (j != chosen) {
            EXPECT_LT(differ(feet[i], feet[j]), 10) << row.tabs[i] << " and " << row.tabs[j];
          }
      }
    }
    window->Hide();
  }
}

}  // namespace

}  // namespace skill_book_gl_test
