// The achievement album with a theme of two members, drawn by the client's
// UI engine on the Direct3D 8 device's gl back end over the sample UI and the
// built sample pictures, and read back: each member's icon carries a ring
// from "uitex_204" (gold for the selected icon, blue for the others, the
// colours the sample sheet is filled with) and its own picture's middle
// shows through the ring's clear middle. Selecting the other icon swaps the
// rings.
#include <unistd.h>

#include <string>
#include <vector>

#include "item_gl_client.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "graph/evg_graph.h"
#include "gs_achieve/gs_achieve_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"

// The achievement client in a data slot of its own.
class CGsAchieveCltGl : public CGsAchieveClt {
  EV_OBJECT_DECLARE(CGsAchieveCltGl)

 public:
  bool InitShared(ev_base::EvIni* ini) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 4);
    return CGsAchieveClt::InitShared(ini);
  }
};
EV_OBJECT_IMPLEMENT(CGsAchieveCltGl, CGsAchieveClt, 0, nullptr)

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF104070u;
// The rings the sample sheet is filled with (client/image_src/world.txt).
const DWORD kSelectedRing = 0xFFF0C83Cu;  // 240, 200, 60
const DWORD kNormalRing = 0xFF5A8CDCu;    // 90, 140, 220

// The middles of the two members' pictures, the sample action icons
// (client/image_src/world.txt), as the sample pack holds them.
DWORD AttackMiddle() { return worldgl::SamplePicturePixel("ic_action_attack", 0.5, 0.5); }
DWORD FuseMiddle() { return worldgl::SamplePicturePixel("ic_action_fuse", 0.5, 0.5); }

// Whether a pixel of the row from x0 to x1 is within a few steps of the colour.
template <class At>
bool NearIn(At at, int x0, int x1, int y, DWORD want) {
  for (int x = x0; x <= x1; ++x)
    if (Near(at(x, y), want, 12)) return true;
  return false;
}

class GlAlbumClient : public worldgl::GlItemClientBase {
 public:
  bool Begin() {
    if (!BeginWorld()) return false;
    clienttest::Put("local/chs/achieve/reward.csv",
                    "rewards\nID,reward\n100,[10;IsUser;AddItem(500)][50;IsUser;AddItem(500)]\n");
    clienttest::Put("local/common/achieve/require.csv", "requirements\nID,type,desc,tarid,req\n");
    clienttest::Put("local/common/achieve/achieve.csv",
                    "achievements\n"
                    "ID,type,faction,party,activeLev,name,desc,mainflag,maxprog,background,reqs,depends,rewards,"
                    "reqItems\n"
                    "100,1,2,6,1,wolves,kill ten wolves,ic_action_sit.tga,100,,,101;102,100,\n"
                    "101,11,2,6,1,pond,see the pond,ic_action_attack.tga,100,,,,,600\n"
                    "102,11,2,6,1,hill,climb the hill,ic_action_fuse.tga,100,,,,,\n");
    moreSystems = "achieve = CGsAchieveCltGl\n";
    if (!StartItems()) return false;
    MakeLocalUser();
    user->GetData().m_level = 20;
    return true;
  }
  CGameUser* User() { return user; }
};

class AlbumGlTest : public dx8test::Dx8Test {
 protected:
  AlbumGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(m_client.Begin()) << m_client.Log();
    m_device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    ASSERT_NE(m_device, nullptr);
    m_achieve = FindGsAchieveClt();
    ASSERT_NE(m_achieve, nullptr) << m_client.Log();
  }
  void TearDown() override {
    if (m_achieve && m_client.User()) m_achieve->OnCreLeaveWorld(m_client.User());
    m_client.End();
    ResetGsAchieveCache();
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
  // A state of the record: id and progress, nothing else.
  // The album shown with member 101 three tenths on its way to the items it
  // asks for: its progress list.
  ui::EvUiListBox* ShowAMemberAskingForItems() {
    m_achieve->OnCreEnterWorld(m_client.User());
    Update(102, 0.0f);
    Update(101, 0.3f);
    Update(100, 0.1f);
    m_achieve->GetAlbum().Show();
    return m_achieve->GetAlbum().GetProgressList();
  }
  void Update(int32_t id, float progress) {
    ev_base::EvMemPacket out(4096, 16);
    out.BeginWrite();
    const int32_t count = 1, zero = 0;
    out.WriteBytes(&count, 4);
    out.WriteBytes(&id, 4);
    out.WriteBytes(&progress, 4);
    for (int i = 0; i < 3; ++i) out.WriteBytes(&zero, 4);
    std::vector<uint8_t> bytes(out.GetByteBuffer(), out.GetByteBuffer() + out.GetBytePosition());
    ev_base::EvMemPacket in(4096, 16);
    in.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    m_achieve->OnAchieveUpdate(&in);
  }
  // The places of the first box's image items by id.
  std::vector<std::pair<int, ui::SUiRect>> Icons() {
    std::vector<std::pair<int, ui::SUiRect>> out;
    auto* box = dynamic_cast<ui::EvUiEditBox*>(m_achieve->GetAlbum().GetIconBox(0));
    for (int32_t l = 0; box && l < box->GetLineCount(); ++l)
      for (const ui::SUiRichTextItem& it : box->GetLine(l)->items)
        if (it.kind == ui::SUiRichTextItem::IMAGE)
          out.push_back({atoi(it.strParam.c_str()), ui::SUiRect(it.rect[0], it.rect[1], it.rect[2], it.rect[3])});
    return out;
  }

  GlAlbumClient m_client;
  CGsAchieveClt* m_achieve = nullptr;
};

TEST_F(AlbumGlTest, TheSelectedIconWearsTheGoldRingAndTheOthersTheBlueOne) {
  m_achieve->OnCreEnterWorld(m_client.User());
  Update(101, 0.5f);
  Update(102, 0.5f);
  Update(100, 0.5f);
  CAchieveUi& album = m_achieve->GetAlbum();
  ASSERT_NE(album.GetSelectedFrame(), nullptr) << m_client.Log();
  ASSERT_NE(album.GetNormalFrame(), nullptr);
  album.Show();
  album.SelectIcon(101);
  UINT width = 0;
  Draw(&width);  // lays the rich text out
  const auto icons = Icons();
  ASSERT_EQ(icons.size(), 2u) << m_client.Log();
  for (int selected : {101, 102}) {
    album.SelectIcon(selected);
    const std::vector<DWORD> shot = Draw(&width);
    ASSERT_EQ(width, 1024u);
    auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
    for (const auto& icon : icons) {
      const ui::SUiRect& r = icon.second;
      ASSERT_GT(r.Width(), 8) << icon.first;
      const int midY = (r.top + r.bottom) / 2, midX = (r.left + r.right) / 2;
      const DWORD ring = icon.first == selected ? kSelectedRing : kNormalRing;
      // The ring's left and right sides (two pixels wide at this size) on the item's edges.
      EXPECT_TRUE(NearIn(at, r.left, r.left + 2, midY, ring)) << icon.first << " selected " << selected;
      EXPECT_TRUE(NearIn(at, r.right - 2, r.right, midY, ring)) << icon.first << " selected " << selected;
      // No ring of the other colour there.
      const DWORD other = ring == kSelectedRing ? kNormalRing : kSelectedRing;
      EXPECT_FALSE(NearIn(at, r.left, r.left + 2, midY, other)) << icon.first << " selected " << selected;
      // The middle is the member's own picture through the ring's clear middle.
      const DWORD picture = icon.first == 101 ? AttackMiddle() : FuseMiddle();
      EXPECT_TRUE(Near(at(midX, midY), picture, 8)) << icon.first;
    }
  }
}

// The bounds of the pixels of a rectangle that differ from its ground.
template <class At>
ui::SUiRect DrawnIn(At at, const ui::SUiRect& r, DWORD ground, int* count) {
  ui::SUiRect drawn(r.right, r.bottom, r.left, r.top);
  *count = 0;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x)
      if (!Near(at(x, y), ground, 24)) {
        ++*count;
        drawn.left = std::min(drawn.left, x), drawn.right = std::max(drawn.right, x);
        drawn.top = std::min(drawn.top, y), drawn.bottom = std::max(drawn.bottom, y);
      }
  return drawn;
}

// A member that asks for items shows its progress as a row of ten stars:
// the reached tenths lit, the rest dim, each a star on the list's ground
// rather than a square.
TEST_F(AlbumGlTest, AMembersProgressIsARowOfStarsLitForEachTenthReached) {
  ui::EvUiListBox* members = ShowAMemberAskingForItems();
  ASSERT_NE(members, nullptr);
  ASSERT_EQ(members->getLineCount(), 2) << "the member's name row and its star row";
  ui::SUiListCell* cell = members->GetItem(1, 1);
  ASSERT_TRUE(cell && cell->pWidget && cell->pWidget->GetChildren());
  ui::EvUiWidgetContainer* stars = cell->pWidget->GetChildren();
  ASSERT_EQ(stars->GetCount(), 10);
  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
  // The list's ground, right of the row's last star.
  const ui::SUiRect last = stars->GetAt(9)->GetRect();
  const DWORD ground = at(last.right + 4, (last.top + last.bottom) / 2);
  std::vector<DWORD> middles;
  for (int i = 0; i < 10; ++i) {
    ui::EvUiWidget* star = stars->GetAt(i);
    EXPECT_EQ(star->getEnable(), i < 3) << i;
    const ui::SUiRect r = star->GetRect();
    ASSERT_GT(r.Width(), 6) << i;
    const DWORD middle = at((r.left + r.right) / 2, (r.top + r.bottom) / 2 + 1);
    middles.push_back(middle);
    EXPECT_FALSE(Near(middle, ground, 24)) << "star " << i << " is drawn";
    // A star's corners show the ground between its points.
    EXPECT_TRUE(Near(at(r.left, r.top), ground, 24)) << "star " << i << " top-left corner";
    EXPECT_TRUE(Near(at(r.right, r.bottom), ground, 24)) << "star " << i << " bottom-right corner";
  }
  // Lit stars look alike, dim ones alike, and the two apart.
  EXPECT_TRUE(Near(middles[0], middles[2], 8));
  EXPECT_TRUE(Near(middles[3], middles[9], 8));
  EXPECT_FALSE(Near(middles[2], middles[3], 48)) << "a lit and a dim star look the same";
}

// Each reward step's percentage stands right beside its item's icon, on the
// icon's line, not at the far left of its row.
TEST_F(AlbumGlTest, ARewardStepsPercentageStandsBesideItsItem) {
  m_achieve->OnCreEnterWorld(m_client.User());
  Update(101, 0.0f);
  Update(102, 0.0f);
  Update(100, 0.2f);
  CAchieveUi& album = m_achieve->GetAlbum();
  album.Show();
  ui::EvUiListBox* steps = album.GetRewardList();
  ASSERT_NE(steps, nullptr);
  ASSERT_EQ(steps->getLineCount(), 2) << m_client.Log();
  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
  for (int row = 0; row < 2; ++row) {
    ui::SUiListCell* percent = steps->GetItem(row, 0);
    ui::SUiListCell* icon = steps->GetItem(row, 1);
    ASSERT_TRUE(percent && percent->pWidget && icon && icon->pWidget) << row;
    ASSERT_FALSE(std::string(percent->pWidget->getText()).empty()) << row;
    const ui::SUiRect cell = percent->pWidget->GetRect(), item = icon->pWidget->GetRect();
    const DWORD ground = at(cell.left + 1, cell.top + 1);
    int count = 0;
    const ui::SUiRect text = DrawnIn(at, cell, ground, &count);
    ASSERT_GT(count, 0) << "row " << row << " shows its percentage";
    EXPECT_GE(text.right, item.left - 8) << "row " << row << ": the percentage ends at " << text.right
                                         << ", its item begins at " << item.left;
    const int textMiddle = (text.top + text.bottom) / 2, rowMiddle = (cell.top + cell.bottom) / 2;
    EXPECT_LE(std::abs(textMiddle - rowMiddle), 4) << "row " << row << ": the percentage at " << text.top << "-"
                                                   << text.bottom << " in its row " << cell.top << "-" << cell.bottom;
  }
}

// A member's icon and what it asks for read as one: the item's name and
// the row of its stars begin right of the member's icon within the room of
// a second icon (two go to a line) and of the list's narrow first column,
// the name on the icon's line and the stars just under it, with nothing
// drawn between the icon box and the name.
TEST_F(AlbumGlTest, AMembersItemAndItsStarsStandBesideTheMembersIcon) {
  ui::EvUiListBox* members = ShowAMemberAskingForItems();
  ASSERT_NE(members, nullptr);
  ASSERT_EQ(members->getLineCount(), 2) << "the member's name row and its star row";
  UINT width = 0;
  Draw(&width);  // lays the rich text out
  const auto icons = Icons();
  ASSERT_FALSE(icons.empty()) << m_client.Log();
  ASSERT_EQ(icons.front().first, 101);
  const ui::SUiRect icon = icons.front().second;
  const std::vector<DWORD> shot = Draw(&width);
  ASSERT_EQ(width, 1024u);
  auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
  ui::SUiListCell* name = members->GetItem(0, 1);
  ui::SUiListCell* stars = members->GetItem(1, 1);
  ASSERT_TRUE(name && name->pWidget && stars && stars->pWidget && stars->pWidget->GetChildren());
  ASSERT_FALSE(std::string(name->pWidget->getText()).empty());
  const ui::SUiRect cell = name->pWidget->GetRect();
  const DWORD ground = at(cell.right - 1, cell.top + 1);
  int count = 0;
  const ui::SUiRect text = DrawnIn(at, cell, ground, &count);
  ASSERT_GT(count, 0) << "the item's name is drawn";
  EXPECT_GT(text.left, icon.right);
  const int room = 40 + 28 + 2 * 12;
  EXPECT_LE(text.left - icon.right, room) << "the name begins at " << text.left << ", the icon ends at " << icon.right;
  const int textMiddle = (text.top + text.bottom) / 2;
  EXPECT_TRUE(textMiddle >= icon.top && textMiddle <= icon.bottom)
      << "the name at " << text.top << "-" << text.bottom << ", the icon at " << icon.top << "-" << icon.bottom;
  const ui::SUiRect first = stars->pWidget->GetChildren()->GetAt(0)->GetRect();
  EXPECT_LE(first.left - icon.right, room) << "the stars begin at " << first.left;
  EXPECT_GT(first.top, text.bottom);
  EXPECT_LE(first.top - icon.bottom, 24) << "the stars at " << first.top << ", the icon ends at " << icon.bottom;
  // No lit gold shows in the dim stars, wherever the row stands.
  const DWORD gold = at((stars->pWidget->GetChildren()->GetAt(0)->GetRect().left +
                         stars->pWidget->GetChildren()->GetAt(0)->GetRect().right) / 2,
                        (first.top + first.bottom) / 2 + 1);
  for (int i = 3; i < 10; ++i) {
    const ui::SUiRect d = stars->pWidget->GetChildren()->GetAt(i)->GetRect();
    int lit = 0;
    for (int y = d.top; y <= d.bottom; ++y)
      for (int x = d.left; x <= d.right; ++x) lit += Near(at(x, y), gold, 60);
    EXPECT_EQ(lit, 0) << "dim star " << i << " shows gold";
  }
  // Between the icon box and the name only the list's and the window's ground.
  ui::EvUiWidget* box = m_achieve->GetAlbum().GetIconBox(0);
  ASSERT_NE(box, nullptr);
  const ui::SUiRect between(box->GetRect().right + 1, text.top, text.left - 1, text.bottom);
  if (between.right > between.left) {
    int drawn = 0;
    for (int y = between.top; y <= between.bottom; ++y) {
      DWORD last = at(between.left, y);
      for (int x = between.left + 1; x <= between.right; ++x) {
        drawn += !Near(at(x, y), last, 24);
        last = at(x, y);
      }
    }
    EXPECT_LE(drawn, 2 * (between.bottom - between.top + 1)) << "something stands between the icons and the name";
  }
}

// Resting the pointer on a member's icon shows no box with a bare number:
// the member's id is no hint text.
TEST_F(AlbumGlTest, ThePointerOnAMembersIconShowsNoBoxWithABareNumber) {
  m_achieve->OnCreEnterWorld(m_client.User());
  Update(101, 0.5f);
  Update(102, 0.5f);
  Update(100, 0.5f);
  CAchieveUi& album = m_achieve->GetAlbum();
  album.Show();
  UINT width = 0;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.OnMouseMove(1, 1);
  Draw(&width);  // lays the rich text out
  const auto icons = Icons();
  ASSERT_FALSE(icons.empty());
  const std::vector<DWORD> before = Draw(&width);
  const ui::SUiRect& r = icons.front().second;
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  desktop.OnMouseMove(x, y);
  desktop.Tick(16);
  ui::EvUiWidget* box = album.GetIconBox(0);
  ASSERT_NE(box, nullptr);
  ui::EvUiWidget* form = box->GetHintForm();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->getVisible()) << "a hint box " << form->GetRect().Width() << " wide shows";
  const std::vector<DWORD> after = Draw(&width);
  int changed = 0;
  for (int py = y + 2; py < y + 30; ++py)
    for (int px = x + 2; px < x + 60; ++px) changed += !Near(before[size_t(py) * width + size_t(px)], after[size_t(py) * width + size_t(px)], 8);
  EXPECT_EQ(changed, 0) << "pixels changed beside the pointer";
}

}  // namespace
