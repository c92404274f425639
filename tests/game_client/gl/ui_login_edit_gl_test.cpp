// The login form's one-line boxes drawn by the client's UI engine on the
// Direct3D 8 device's gl back end from the sample UI, with the client's own
// font, and read back: what the player types stands whole in the middle of
// its box, as much room above its tallest letters as below its descenders
// (the password box and the creation screen's name box place their text as
// this one does: the layout test compares them).
#include <cstdlib>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

namespace ui_login_edit_gl_test {

namespace {

const DWORD kClear = 0xFF406080u;

class GlLoginClient : public worldgl::WorldLayerClient {
 protected:
  bool ShowLayer() override { return worldgl::ShowLoginLayer(); }
};

class LoginEditGlTest : public worldgl::DesktopGlTest<GlLoginClient> {
 protected:
  LoginEditGlTest() : DesktopGlTest(kClear) {}
};

TEST_F(LoginEditGlTest, TypedTextStandsWholeInTheMiddleOfItsBox) {
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {{"layLogin.frmLogin.edtUsername", "loopback"}, {"layLogin.frmLogin.edtUsername", "Jp"}};
  // The login screen as its stage shows it: the layer, and the form out of
  // the guide mode.
  for (const char* path : {"layLogin", "layLogin.frmLogin"}) {
    ui::EvUiWidget* w = clienttest::FindUiWidget(path);
    ASSERT_NE(w, nullptr) << path << m_client.Log();
    w->Show();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ui::EvUiWidget* box = clienttest::FindUiWidget(c.path);
    ASSERT_NE(box, nullptr) << m_client.Log();
    ASSERT_TRUE(box->getVisible());
    box->SetText(c.text);
    UINT width = 0;
    Draw(&width);
    const std::vector<DWORD> frame = Draw(&width);
    ASSERT_EQ(width, 1024u);
    // The text is light on the box's near-black ground.
    const ui::SUiRect r = box->GetRect();
    int top = -1, bottom = -1;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) {
        const DWORD p = frame[size_t(y) * width + size_t(x)];
        if (((p >> 16) & 0xFF) > 120 && ((p >> 8) & 0xFF) > 120 && (p & 0xFF) > 120) {
          if (top < 0) top = y;
          bottom = y;
        }
      }
    ASSERT_GE(top, 0) << "no text drawn in " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    const int above = top - r.top, below = r.bottom - bottom;
    EXPECT_LE(std::abs(above - below), 2) << above << " rows above the text, " << below << " below";
    // Whole: the letters reach from above the x-height to below the line
    // (the descender of "p"), not cut at the box's inner edge.
    EXPECT_GE(bottom - top + 1, 10) << "the text is " << bottom - top + 1 << " rows tall";
  }
}

// What the player types starts a few pixels in from the box's left edge,
// in the user name box and the password box alike.
TEST_F(LoginEditGlTest, TypedTextStartsClearOfItsBoxsLeftEdge) {
  for (const char* path : {"layLogin", "layLogin.frmLogin"}) {
    ui::EvUiWidget* w = clienttest::FindUiWidget(path);
    ASSERT_NE(w, nullptr) << path << m_client.Log();
    w->Show();
  }
  for (const char* path : {"layLogin.frmLogin.edtUsername", "layLogin.frmLogin.edtPassword"}) {
    SCOPED_TRACE(path);
    ui::EvUiWidget* box = clienttest::FindUiWidget(path);
    ASSERT_NE(box, nullptr) << m_client.Log();
    ASSERT_TRUE(box->getVisible());
    box->SetText("loopback");
    UINT width = 0;
    Draw(&width);
    const std::vector<DWORD> frame = Draw(&width);
    ASSERT_EQ(width, 1024u);
    const ui::SUiRect r = box->GetRect();
    int left = -1;
    for (int x = r.left; x <= r.right && left < 0; ++x)
      for (int y = r.top; y <= r.bottom; ++y) {
        const DWORD p = frame[size_t(y) * width + size_t(x)];
        if (((p >> 16) & 0xFF) > 120 && ((p >> 8) & 0xFF) > 120 && (p & 0xFF) > 120) {
          left = x;
          break;
        }
      }
    ASSERT_GE(left, 0) << "no text drawn in " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_GE(left - r.left, 4) << "the text starts " << left - r.left << " pixels in from the box's edge at "
                                << r.left;
    EXPECT_LE(left - r.left, 10) << "the text starts " << left - r.left << " pixels in";
  }
}

}  // namespace

}  // namespace ui_login_edit_gl_test
