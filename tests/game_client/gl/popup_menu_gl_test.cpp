// The right-click menu over the sample UI, drawn by the client's UI engine on
// the Direct3D 8 device's gl back end and read back: its entries stand on a
// ground of their own inside a frame, so that nothing under the menu shows
// between them; and the player's own menu does not offer to befriend or
// invite himself.
#include <unistd.h>

#include <string>
#include <vector>

#include "item_gl_client.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "graph/evg_graph.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_popupmenu.h"

namespace popup_menu_gl_test {

namespace {

using worldgl::Near;

const DWORD kClear = 0xFF104070u;

// GBK texts of the sample menu table.
const char kAddFriend[] = "\xBC\xD3\xCE\xAA\xBA\xC3\xD3\xD1";
const char kInvite[] = "\xD1\xFB\xC7\xEB\xD7\xE9\xB6\xD3";
const char kWhisper[] = "\xC3\xDC\xD3\xEF";
const char kCopyName[] = "\xB8\xB4\xD6\xC6\xC3\xFB\xD7\xD6";

using GlMenuClient = worldgl::GlWorldUserClient;

class PopupMenuGlTest : public worldgl::DesktopGlTest<GlMenuClient> {
 protected:
  PopupMenuGlTest() : DesktopGlTest(kClear) {}
  void SetUp() override {
    DesktopGlTest::SetUp();
    if (HasFatalFailure()) return;
    m_menu = dynamic_cast<ui::EvUiPopupMenu*>(ui::EvUiGetDesktop().GetPopupMenu());
    ASSERT_NE(m_menu, nullptr);
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    for (const SPopmenuItem& item : GetUiLayerWorld()->GetPopmenu().GetItems()) items.push_back(item.strTitle);
    return items;
  }

  ui::EvUiPopupMenu* m_menu = nullptr;
};

TEST_F(PopupMenuGlTest, TheEntriesStandOnAGroundOfTheirOwnInsideAFrame) {
  // A spot of the screen where the sample UI shows nothing but the clear
  // colour.
  const ui::SUiRect place(440, 420, 559, 499);
  UINT width = 0;
  std::vector<DWORD> shot = Draw(&width);
  ASSERT_EQ(width, 1024u);
  auto at = [&](const std::vector<DWORD>& s, int32_t x, int32_t y) { return s[size_t(y) * width + size_t(x)]; };
  for (int32_t y = place.top; y <= place.bottom; y += 7)
    for (int32_t x = place.left; x <= place.right; x += 7)
      ASSERT_TRUE(Near(at(shot, x, y), kClear, 2)) << "the spot is not empty at " << x << "," << y;

  m_menu->Clear();
  for (const char* item : {kCopyName, kAddFriend, kInvite}) m_menu->AddItem(item, 0xFFFFFFFFu, true);
  m_menu->FitWidth();
  ui::EvUiGetDesktop().PopupAtCursor();
  ASSERT_TRUE(m_menu->getVisible());
  ui::SUiRect r = m_menu->GetRect();
  m_menu->SetRect(ui::SUiRect(place.left + 1, place.top + 1, place.left + 1 + r.right - r.left, place.top + 1 + r.bottom - r.top),
                  true, false, true);
  r = m_menu->GetRect();
  ASSERT_LT(r.right, place.right);
  ASSERT_LT(r.bottom, place.bottom);
  ASSERT_GE(r.bottom - r.top + 1, 3 * 14) << "three rows";
  shot = Draw(&width);
  // Nothing under the menu shows inside it, not even between its entries.
  int through = 0;
  for (int32_t y = r.top; y <= r.bottom; ++y)
    for (int32_t x = r.left; x <= r.right; ++x)
      if (Near(at(shot, x, y), kClear, 2)) ++through;
  EXPECT_EQ(through, 0) << "pixels of the screen beneath show through the menu " << r.left << "," << r.top << "-"
                        << r.right << "," << r.bottom;
  // A frame of one colour runs round it, just outside, unlike both the
  // ground inside and the screen beneath.
  const DWORD frame = at(shot, r.left - 1, r.top - 1), ground = at(shot, r.left + 1, r.top + 1);
  int off = 0;
  for (int32_t x = r.left - 1; x <= r.right + 1; ++x)
    off += !Near(at(shot, x, r.top - 1), frame, 2) + !Near(at(shot, x, r.bottom + 1), frame, 2);
  for (int32_t y = r.top - 1; y <= r.bottom + 1; ++y)
    off += !Near(at(shot, r.left - 1, y), frame, 2) + !Near(at(shot, r.right + 1, y), frame, 2);
  EXPECT_EQ(off, 0) << "pixels of the frame unlike its corner";
  EXPECT_FALSE(Near(frame, ground, 24)) << "the frame stands out of the ground";
  EXPECT_FALSE(Near(frame, kClear, 24)) << "the frame stands out of the screen beneath";
}

TEST_F(PopupMenuGlTest, ThePlayersOwnMenuOffersNeitherFriendshipNorATeamNorAWhisper) {
  SPopmenuObject self;
  self.dwObjId = 7;
  self.strName = "Me";
  self.nKind = SPopmenuObject::KIND_PLAYER;
  self.bOnline = true;
  GetEventBroadcast()->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', static_cast<const void*>(&self)));
  for (const std::string& item : Items())
    for (const char* wrong : {kAddFriend, kInvite, kWhisper})
      EXPECT_EQ(item.find(wrong), std::string::npos) << "the player's own menu lists an entry for another player";
  // The same rows of the table stand for every other player: the systems
  // that know whom they offer it to (friends, team, private chat) add those
  // entries themselves.
  SPopmenuObject other = self;
  other.dwObjId = 8;
  other.strName = "Friend";
  GetEventBroadcast()->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', static_cast<const void*>(&other)));
  for (const std::string& item : Items())
    for (const char* wrong : {kAddFriend, kInvite, kWhisper})
      EXPECT_EQ(item.find(wrong), std::string::npos) << "the table offers an entry that its system decides";
}

}  // namespace

}  // namespace popup_menu_gl_test
