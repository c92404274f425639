// The attribute window over the world layer, drawn by the client's UI
// engine on the Direct3D 8 device's gl back end and read back: on the self
// page the hit-point bar is filled up to the pixel its value gives and shows
// its own background beyond; a maximum of 0 leaves the bar empty.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_character_attrib.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_progressbar.h"

namespace ui_character_attrib_gl_test {

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF104070u;
// The hit-point bar's background in the sample layout.
const DWORD kBarBackground = 0xFF401010u;

class GlAttribClient : public worldgl::WorldLayerClient {
 protected:
  void Prepare() override { clienttest::Put("local/local_and_language.ini", "[path]\npath = \"chs\"\n"); }
  bool Started() override {
    if (!GetGameWorld()) SetGameWorld(new CGameWorld());
    return true;
  }
  void Ending() override { SetUser(nullptr); }
};

class AttribGlTest : public worldgl::DesktopGlTest<GlAttribClient> {
 protected:
  AttribGlTest() : DesktopGlTest(kClear) {}
  void TearDown() override {
    if (m_user) m_user->m_pModel = nullptr;
    DesktopGlTest::TearDown();
  }
  // The first column of the bar's middle row that shows the background, or
  // the column after the bar when none does.
  int FirstBackgroundColumn(const std::vector<DWORD>& frame, UINT width, const ui::SUiRect& r) {
    const int y = (r.top + r.bottom) / 2;
    for (int x = r.left; x <= r.right; ++x)
      if (Near(frame[size_t(y) * width + size_t(x)], kBarBackground, 6)) return x;
    return r.right + 1;
  }

  CGameUser* m_user = nullptr;
  SModel m_model;
};

TEST_F(AttribGlTest, TheSelfPageFillsTheHitPointBarToItsValue) {
  m_user = GetGameWorld()->CreateUser();
  ASSERT_NE(m_user, nullptr);
  m_user->m_pModel = &m_model;
  m_user->GetData().m_party = 1;
  m_user->GetData().m_maxHp = {200, 0, 100};
  m_user->GetData().m_hp = 50;
  SetUser(m_user);
  CUiCharacterAttrib& panel = GetUiLayerWorld()->GetAttributePanel();
  panel.Show();
  panel.SwitchPage(CUiCharacterAttrib::PAGE_SELF);
  ASSERT_TRUE(panel.IsVisible());
  auto* bar = dynamic_cast<ui::EvUiProgressBar*>(panel.GetWidget(CUiCharacterAttrib::W_HP_BAR));
  ASSERT_NE(bar, nullptr);
  const struct {
    int32_t hp, maxHp;
    double value;
  } cases[] = {{50, 200, 0.25}, {150, 200, 0.75}, {0, 0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    m_user->GetData().m_hp = c.hp;
    m_user->GetData().m_maxHp = {c.maxHp, 0, 100};
    panel.Refresh();
    EXPECT_DOUBLE_EQ(bar->GetValue(), c.value);
    UINT width = 0;
    const std::vector<DWORD> frame = Draw(&width);
    ASSERT_EQ(width, 1024u);
    const ui::SUiRect r = bar->GetRect();
    const int barWidth = r.right - r.left;
    const int edge = r.left + static_cast<int>(barWidth * c.value + 0.5);
    // The fill ends at the value's pixel, within a pixel or two of rounding.
    EXPECT_LE(std::abs(FirstBackgroundColumn(frame, width, r) - edge), 2)
        << "bar " << r.left << ".." << r.right << ", edge " << edge << m_client.Log();
    // Beyond the fill the bar's own background shows.
    const int y = (r.top + r.bottom) / 2;
    EXPECT_TRUE(Near(frame[size_t(y) * width + size_t(r.right - 2)], kBarBackground, 6));
  }
}

// The life bar of the self page is filled with its own picture, in a
// colour its white figures can be read on.
TEST_F(AttribGlTest, TheSelfPagesLifeBarIsFilledInAColourItsFiguresStandOutOn) {
  m_user = GetGameWorld()->CreateUser();
  ASSERT_NE(m_user, nullptr);
  m_user->m_pModel = &m_model;
  m_user->GetData().m_party = 1;
  m_user->GetData().m_maxHp = {200, 0, 100};
  m_user->GetData().m_hp = 150;
  SetUser(m_user);
  CUiCharacterAttrib& panel = GetUiLayerWorld()->GetAttributePanel();
  panel.Show();
  panel.SwitchPage(CUiCharacterAttrib::PAGE_SELF);
  auto* bar = dynamic_cast<ui::EvUiProgressBar*>(panel.GetWidget(CUiCharacterAttrib::W_HP_BAR));
  ASSERT_NE(bar, nullptr);
  panel.Refresh();
  ASSERT_NE(bar->GetProgressImage(), nullptr);
  UINT width = 0;
  const std::vector<DWORD> frame = Draw(&width);
  const ui::SUiRect r = bar->GetRect();
  const DWORD fill = worldgl::SamplePicturePixel(bar->GetProgressImage()->m_strFileName, 0.5, 0.5);
  EXPECT_TRUE(Near(frame[size_t((r.top + r.bottom) / 2) * width + size_t(r.left + 3)], fill, 8));
  auto luma = [](DWORD c) { return (int((c >> 16) & 0xFF) * 299 + int((c >> 8) & 0xFF) * 587 + int(c & 0xFF) * 114) / 1000; };
  EXPECT_GE(std::abs(luma(fill) - luma(bar->GetTextColor())), 96) << "the figures are lost on the fill";
}

// The user page's description line names the character, his level and his
// class in their colours: the name in yellow-green, the level's digits in
// green.
TEST_F(AttribGlTest, TheUserPageShowsTheNameLevelAndClassLine) {
  m_user = GetGameWorld()->CreateUser();
  ASSERT_NE(m_user, nullptr);
  m_user->m_pModel = &m_model;
  m_user->GetData().m_party = 1;
  m_user->GetData().m_level = 88;
  m_user->GetData().m_name = "WWWW";
  SetUser(m_user);
  CUiCharacterAttrib& panel = GetUiLayerWorld()->GetAttributePanel();
  panel.Show();
  panel.SwitchPage(CUiCharacterAttrib::PAGE_USER);
  panel.Refresh();
  ui::EvUiWidget* desc = panel.GetWidget(CUiCharacterAttrib::W_DESC);
  ASSERT_NE(desc, nullptr);
  ASSERT_TRUE(desc->getVisible());
  UINT width = 0;
  const std::vector<DWORD> frame = Draw(&width);
  ASSERT_EQ(width, 1024u);
  const ui::SUiRect r = desc->GetRect();
  int name = 0, level = 0;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      const DWORD c = frame[size_t(y) * width + size_t(x)];
      const int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
      if (red > 110 && green > 150 && blue < 60) ++name;  // 0xFFAADD00 and its glyphs' edges
      if (red < 60 && green > 150 && blue < 60) ++level;  // 0xFF00FF00
    }
  EXPECT_GT(name, 10) << "no name in " << r.left << "," << r.top << ".." << r.right << "," << r.bottom;
  EXPECT_GT(level, 10) << "no level";
}

}  // namespace

}  // namespace ui_character_attrib_gl_test
