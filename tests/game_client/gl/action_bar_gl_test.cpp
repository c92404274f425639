// The action bar of the sample world layout on the gl device: the look of a
// slot under the mouse, which frames the slot's icon and leaves the icon in
// sight.
#include <string>
#include <vector>

#include "game_client/gl/world_gl_support.h"
#include "item_gl_client.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_shortcut.h"

namespace action_bar_gl_test {
namespace {

using worldgl::Near;

class ActionBarGlTest : public worldgl::DesktopGlTest<worldgl::GlBagItemsClient> {
 protected:
  void TearDown() override {
    if (CUiShortcut* bar = GetUiShortcut()) bar->ClearAll();
    DesktopGlTest::TearDown();
  }
  std::vector<DWORD> Draw() { return DesktopGlTest::Draw(&m_width); }
  DWORD At(const std::vector<DWORD>& frame, int x, int y) const { return frame[size_t(y) * m_width + size_t(x)]; }

  UINT m_width = 0;
};

TEST_F(ActionBarGlTest, TheMouseOverASlotFramesItsIconAndLeavesItInSight) {
  CUiShortcut* bar = GetUiShortcut();
  ASSERT_NE(bar, nullptr);
  // Sitting down, in the bar's third slot as the sample bar has it.
  ASSERT_EQ(bar->SetMiscShortcut(1, 1, 2), 1);
  ui::EvUiWidget* button = bar->GetMainSlot(0, 2)->pBtnShortcut;
  ASSERT_NE(button, nullptr);
  bar->Tick(16, 1000);
  ASSERT_TRUE(button->getVisible());
  const ui::SUiRect r = button->GetRect();
  SCOPED_TRACE("the slot " + std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
               "," + std::to_string(r.bottom));
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.OnMouseMove(r.left - 200, r.top - 200);
  ASSERT_NE(desktop.GetHighlightWidget(), button);
  const std::vector<DWORD> plain = Draw();
  desktop.OnMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ASSERT_EQ(desktop.GetHighlightWidget(), button);
  const std::vector<DWORD> hovered = Draw();
  ASSERT_EQ(plain.size(), hovered.size());
  // The icon inside its frame: every pixel as it was without the mouse.
  const int inset = 5;
  int inner = 0, kept = 0;
  for (int y = r.top + inset; y <= r.bottom - inset; ++y)
    for (int x = r.left + inset; x <= r.right - inset; ++x, ++inner)
      if (Near(At(hovered, x, y), At(plain, x, y), 8)) ++kept;
  EXPECT_EQ(kept, inner) << kept << " of the icon's " << inner << " inner pixels stay as they were";
  // The frame round it shows the slot is under the mouse.
  int rim = 0;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      const bool edge = x < r.left + 2 || x > r.right - 2 || y < r.top + 2 || y > r.bottom - 2;
      if (edge && !Near(At(hovered, x, y), At(plain, x, y), 24)) ++rim;
    }
  EXPECT_GE(rim, (r.right - r.left) * 4) << "only " << rim << " pixels of the slot's edge change under the mouse";
}

}  // namespace
}  // namespace action_bar_gl_test
