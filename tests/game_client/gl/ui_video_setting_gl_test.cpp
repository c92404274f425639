// The video settings window opened over the login screen, drawn by the
// client's UI engine on the Direct3D 8 device's gl back end from the sample
// UI, and read back: where the window lies, the login screen shows through
// the form's colour, and inside the selection area also through its dark
// veil; outside the window the screen is as it was.
#include <unistd.h>

#include <string>
#include <vector>

#include "client_test_support.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_login.h"
#include "ui/ui_main.h"
#include "ui/ui_video_setting.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"

namespace ui_video_setting_gl_test {

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF406080u;

// The login layer instead of the world's, over the client's own texts (the
// quality names among them).
class GlLoginClient : public worldgl::WorldLayerClient {
 protected:
  void Prepare() override {
    clienttest::Put("local/chs/language/message.csv",
                    clienttest::Read(EV_CLIENT_DIR "/local/chs/language/message.csv"));
  }
  bool ShowLayer() override { return worldgl::ShowLoginLayer(); }
};

// The colour a fill of ARGB `over` leaves on `under`.
DWORD Blend(DWORD under, DWORD over) {
  const double a = double(over >> 24) / 255.0;
  DWORD out = 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    const double c = a * double((over >> s) & 0xFF) + (1 - a) * double((under >> s) & 0xFF);
    out |= DWORD(c + 0.5) << s;
  }
  return out;
}

class VideoSettingGlTest : public worldgl::DesktopGlTest<GlLoginClient> {
 protected:
  VideoSettingGlTest() : DesktopGlTest(kClear) {}
  // The video settings shown and the desktop drawn with them laid out (the
  // first frame lays the window out, the second is read back).
  std::vector<DWORD> ShownAndDrawn(CUiVideoSetting** video, UINT* width) {
    *video = CUiVideoSetting::GetInstance();
    if (!*video) return {};
    (*video)->Show();
    Draw(width);
    return Draw(width);
  }
  void TearDown() override {
    CUiVideoSetting::DestroyInstance();
    DesktopGlTest::TearDown();
  }
  static DWORD Colour(const char* path) {
    ui::EvUiWidget* w = clienttest::FindUiWidget(path);
    return w ? w->GetBackgroundColor() : 0;
  }
};

TEST_F(VideoSettingGlTest, TheWindowVeilsTheLoginScreenWithTheFormColours) {
  ui::EvUiWidget* form = clienttest::FindUiWidget("frmVedio");
  ui::EvUiWidget* select = clienttest::FindUiWidget("frmVedio.frmSelect");
  ASSERT_TRUE(form && select) << m_client.Log();
  ASSERT_FALSE(form->getVisible());
  UINT width = 0;
  const std::vector<DWORD> before = Draw(&width);
  ASSERT_EQ(width, 1024u);

  CUiVideoSetting* video = CUiVideoSetting::GetInstance();
  ASSERT_NE(video, nullptr);
  video->Show();
  ASSERT_TRUE(video->IsVisible()) << m_client.Log();
  const std::vector<DWORD> after = Draw(&width);

  const ui::SUiRect& f = form->GetRect();
  const ui::SUiRect& s = select->GetRect();
  const DWORD formColour = Colour("frmVedio");
  const DWORD veil = Colour("frmVedio.frmSelect");
  ASSERT_NE(formColour >> 24, 0u);
  ASSERT_NE(veil >> 24, 0u);
  auto at = [&](const std::vector<DWORD>& frame, int x, int y) { return frame[size_t(y) * width + size_t(x)]; };
  // Between the selection area and the buttons: the form alone.
  const int gapX = (f.left + f.right) / 2, gapY = (s.bottom + f.top + 396) / 2;
  EXPECT_TRUE(Near(at(after, gapX, gapY), Blend(at(before, gapX, gapY), formColour), 6)) << gapX << "," << gapY;
  // Below the last slider inside the selection area: the form, then the veil.
  const int inX = (s.left + s.right) / 2, inY = s.bottom - 12;
  EXPECT_TRUE(Near(at(after, inX, inY), Blend(Blend(at(before, inX, inY), formColour), veil), 6)) << inX << ","
                                                                                                  << inY;
  // Outside the window nothing changed.
  for (int x : {f.left - 20, f.right + 20})
    EXPECT_TRUE(Near(at(after, x, f.top + 50), at(before, x, f.top + 50), 1)) << x;
}

// The values stand in one column where their texts let them: the leftmost
// glyph column of the resolution, refresh, texture and shadow values lies in
// one place (the colour value's text keeps four blanks more of its own).
TEST_F(VideoSettingGlTest, TheValuesStartInOneColumn) {
  CUiVideoSetting* video = nullptr;
  UINT width = 0;
  const std::vector<DWORD> frame = ShownAndDrawn(&video, &width);
  ASSERT_TRUE(video && video->IsVisible()) << m_client.Log();
  ASSERT_EQ(width, 1024u);
  // The first column, from the box's left, where a pixel is far lighter
  // than the box's own middle row start (the text is light on dark).
  auto first = [&](ui::EvUiComboBox* box) {
    EXPECT_NE(box, nullptr);
    if (!box || !box->GetEditor()) return -1;
    const ui::SUiRect r = box->GetEditor()->GetRect();
    for (int x = r.left; x <= r.right; ++x)
      for (int y = r.top; y <= r.bottom; ++y) {
        const DWORD c = frame[size_t(y) * width + size_t(x)];
        if (((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) > 150) return x;
      }
    return -1;
  };
  const int column = first(video->GetSizeBox());
  ASSERT_GT(column, 0);
  for (ui::EvUiComboBox* box : {video->GetRefreshBox(), video->GetTextureBox(), video->GetShadowBox()}) {
    const int x = first(box);
    EXPECT_NEAR(x, column, 2) << box->getShortName() << " [" << box->GetEditor()->getText() << "]";
  }
}

// Each choice reads as one: a framed box set off from the window around it,
// and at its right end a button with the light down arrow.
TEST_F(VideoSettingGlTest, EachChoiceIsAFramedBoxWithAnArrowButton) {
  CUiVideoSetting* video = nullptr;
  UINT width = 0;
  const std::vector<DWORD> frame = ShownAndDrawn(&video, &width);
  ASSERT_TRUE(video && video->IsVisible()) << m_client.Log();
  ASSERT_EQ(width, 1024u);
  auto at = [&](int x, int y) { return frame[size_t(y) * width + size_t(x)]; };
  auto differs = [](DWORD a, DWORD b) { return !Near(a, b, 20); };
  for (ui::EvUiComboBox* box :
       {video->GetSizeBox(), video->GetRefreshBox(), video->GetColorBox(), video->GetTextureBox(), video->GetShadowBox()}) {
    ASSERT_NE(box, nullptr);
    SCOPED_TRACE(box->getShortName());
    ASSERT_TRUE(box->GetDropdownButton() && box->GetEditor());
    const ui::SUiRect r = box->GetRect();
    const int mid = (r.top + r.bottom) / 2;
    // The frame: the box's edges stand off from the window just outside them.
    EXPECT_TRUE(differs(at(r.left, mid), at(r.left - 3, mid))) << "no left edge at " << r.left;
    EXPECT_TRUE(differs(at((r.left + r.right) / 2, r.top), at((r.left + r.right) / 2, r.top - 3))) << "no top edge";
    // The box's ground behind the text's free end differs from the window's.
    const ui::SUiRect e = box->GetEditor()->GetRect();
    EXPECT_TRUE(differs(at(e.right - 4, mid), at(r.left - 3, mid))) << "no ground";
    // The arrow: light pixels inside the button.
    const ui::SUiRect b = box->GetDropdownButton()->GetRect();
    EXPECT_GE(b.left, r.left);
    EXPECT_LE(b.right, r.right);
    int light = 0;
    for (int y = b.top; y <= b.bottom; ++y)
      for (int x = b.left; x <= b.right; ++x) {
        const DWORD c = at(x, y);
        if (((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 150) ++light;
      }
    EXPECT_GE(light, 12) << "no arrow in " << b.left << "," << b.top << ".." << b.right << "," << b.bottom;
  }
}

// The list a choice opens stands on a ground of its own: the window and the
// box below it do not show through between its rows' texts.
TEST_F(VideoSettingGlTest, AnOpenedListStandsOnItsOwnGround) {
  CUiVideoSetting* video = CUiVideoSetting::GetInstance();
  ASSERT_NE(video, nullptr);
  video->Show();
  ui::EvUiComboBox* box = video->GetSizeBox();
  ASSERT_TRUE(box && box->GetDropdownList());
  UINT width = 0;
  Draw(&width);
  const std::vector<DWORD> closed = Draw(&width);
  box->ToggleDropDown();
  ASSERT_TRUE(box->GetDropdownList()->getVisible());
  const std::vector<DWORD> open = Draw(&width);
  box->ToggleDropDown();
  ASSERT_EQ(width, 1024u);
  const ui::SUiRect l = box->GetDropdownList()->GetRect();
  const ui::SUiRect r = box->GetRect();
  ASSERT_GT(l.bottom, r.bottom + 16) << "no rows";
  // Right of the rows' texts, in the window's gap below the box and lower
  // down over the next box.
  const int x = l.right - 6;
  for (int y : {r.bottom + 4, l.bottom - 3}) {
    const DWORD under = closed[size_t(y) * width + size_t(x)];
    const DWORD over = open[size_t(y) * width + size_t(x)];
    EXPECT_TRUE(Near(over, Blend(under, box->GetDropdownList()->GetBackgroundColor()), 6))
        << x << "," << y << ": " << std::hex << over << " over " << under;
  }
  // In the gap the window's own colour is gone.
  const int y = r.bottom + 4;
  EXPECT_FALSE(Near(open[size_t(y) * width + size_t(x)], closed[size_t(y) * width + size_t(x)], 12))
      << x << "," << y << " shows through";
}

}  // namespace

}  // namespace ui_video_setting_gl_test
