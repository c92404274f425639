// The windows the minimap's buttons open, as the sample layout draws them on
// the gl device: the NPC search stands on a ground of its own (nothing of
// the world behind it shows through) under its title with a close button,
// and the GM help shows the mark of the option the player chose and a text
// field for the question that stands out from the form's ground.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_form.h"

namespace minimap_windows_gl_test {

namespace {

using worldgl::Near;

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

// The largest difference of the red, green and blue channels.
int Distance(DWORD a, DWORD b) {
  int most = 0;
  for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(Channel(a, s) - Channel(b, s)));
  return most;
}

class MinimapWindowsGlTest : public worldgl::DesktopGlTest<> {
 protected:
  // The desktop drawn over a frame cleared to the given colour.
  std::vector<DWORD> DrawOver(DWORD clear, UINT* width) {
    EXPECT_TRUE(m_device->Clear(false, true, true, clear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    ui::EvUiGetDesktop().Draw();
    m_device->EndScene();
    UINT height = 0;
    return BackBuffer(width, &height);
  }
  // The pixels of a rectangle that stand apart from the colour by more than
  // the tolerance.
  static int CountApart(const std::vector<DWORD>& shot, UINT width, const ui::SUiRect& r, DWORD colour,
                        int tolerance) {
    int count = 0;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x)
        if (Distance(shot[size_t(y) * width + size_t(x)], colour) > tolerance) ++count;
    return count;
  }
};

TEST_F(MinimapWindowsGlTest, TheSearchStandsOnItsOwnGroundUnderItsTitleWithACloseButton) {
  clienttest::ClickUiWidget("layWorld.frmMiniMap.BtnSearch");
  ui::EvUiWidget* window = clienttest::FindUiWidget("layWorld.frmMiniMap.frmSearch");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->getVisible());
  ASSERT_EQ(window->GetType(), ui::UITYPE_FORM);
  ui::EvUiForm* form = static_cast<ui::EvUiForm*>(window);
  UINT width = 0;
  const std::vector<DWORD> dark = DrawOver(0xFF000000u, &width), light = DrawOver(0xFFFFFFFFu, &width);
  // The same window over a black and a white world: nothing shows through.
  const ui::SUiRect r = window->GetRect();
  int through = 0;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x)
      if (!Near(dark[size_t(y) * width + size_t(x)], light[size_t(y) * width + size_t(x)], 2)) ++through;
  EXPECT_EQ(through, 0) << "pixels of the window that the world behind it changes";
  // Its title's letters and the close button's cross are drawn, bright on
  // the window's dark ground.
  const DWORD ground = 0xFF000000u | (form->GetBackgroundColor() & 0xFFFFFFu);
  ASSERT_NE(form->GetTitleBar(), nullptr);
  ASSERT_NE(form->GetCloseButton(), nullptr);
  EXPECT_GT(CountApart(dark, width, form->GetTitleBar()->GetRect(), ground, 96), 20) << "no title";
  EXPECT_GT(CountApart(dark, width, form->GetCloseButton()->GetRect(), ground, 96), 8) << "no close button";
}

TEST_F(MinimapWindowsGlTest, ChoosingTheOtherProblemShowsItsMarkAndAFieldForTheQuestion) {
  clienttest::ClickUiWidget("layWorld.frmMiniMap.btnGmHelp");
  ui::EvUiWidget* form = clienttest::FindUiWidget("layWorld.frmGmHelp");
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->getVisible());
  ui::EvUiWidget* other = clienttest::FindUiWidget("layWorld.frmGmHelp.btnOther");
  ui::EvUiWidget* field = clienttest::FindUiWidget("layWorld.frmGmHelp.edtProblem");
  ASSERT_NE(other, nullptr);
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(other->GetType(), ui::UITYPE_CHECKBUTTON);
  UINT width = 0;
  const std::vector<DWORD> before = Draw(&width);
  clienttest::ClickUiWidget("layWorld.frmGmHelp.btnOther");
  ASSERT_TRUE(static_cast<ui::EvUiCheckButton*>(other)->GetChecked());
  const std::vector<DWORD> after = Draw(&width);
  // The mark: the square at the option's left changes when it is chosen.
  const ui::SUiRect o = other->GetRect();
  const ui::SUiRect square(o.left, o.top, o.left + 19, o.bottom);
  int marked = 0;
  for (int y = square.top; y <= square.bottom; ++y)
    for (int x = square.left; x <= square.right; ++x)
      if (Distance(before[size_t(y) * width + size_t(x)], after[size_t(y) * width + size_t(x)]) > 24) ++marked;
  EXPECT_GT(marked, 10) << "the chosen option shows no mark";
  // The field for the question: its ground stands apart from the form's
  // ground beside it.
  const ui::SUiRect f = field->GetRect();
  auto at = [&](int x, int y) { return after[size_t(y) * width + size_t(x)]; };
  const DWORD inside = at((f.left + f.right) / 2, (f.top + f.bottom) / 2), beside = at(f.left - 4, f.top + 20);
  EXPECT_GT(Distance(inside, beside), 16) << "the field does not stand out from the form";
}

}  // namespace

}  // namespace minimap_windows_gl_test
