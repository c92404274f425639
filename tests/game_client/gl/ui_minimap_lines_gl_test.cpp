// The lines under the minimap, drawn by the client's UI engine on the
// Direct3D 8 device's gl back end from the sample UI over the world layer,
// and read back: the position line shows its whole text, as much of it as
// the same text drawn where nothing can cut it.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "present/scene_minimap.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_map.h"

namespace ui_minimap_lines_gl_test {

namespace {

using worldgl::EngineIni;

const DWORD kClear = 0xFF000000u;

class MinimapLinesGlTest : public worldgl::DesktopGlTest<> {
 protected:
  MinimapLinesGlTest() : DesktopGlTest(kClear) {}
  // Pixels of the text's pure green inside the rectangle.
  static int Green(const std::vector<DWORD>& frame, UINT width, const ui::SUiRect& r) {
    int n = 0;
    for (int y = std::max(0, r.top); y <= r.bottom; ++y)
      for (int x = std::max(0, r.left); x <= r.right && x < int(width); ++x) {
        const DWORD c = frame[size_t(y) * width + size_t(x)];
        const int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
        if (green > 120 && green > red + 80 && green > blue + 80) ++n;
      }
    return n;
  }
};

TEST_F(MinimapLinesGlTest, ThePositionLineShowsItsWholeText) {
  ui::EvUiWidget* label = clienttest::FindUiWidget("layWorld.frmMap.lbUserPos");
  ASSERT_NE(label, nullptr) << m_client.Log();
  // What the minimap writes there in a safe area: the area and the tile.
  label->SetText("\xCE\xA7\xC7\xBD\xD4\xBA\xC2\xE4 [127,122]");
  label->SetTextColorValue(0xFF33EE33u);
  const ui::SUiRect place = label->GetRect();
  // What lies around the line: a dark world behind, nothing of the text's green.
  ui::SUiRect around(place.left - 4, place.top - 12, place.right + 4, place.bottom + 12);
  UINT width = 0;
  Draw(&width);  // the first frame makes the font's glyphs
  const int inPlace = Green(Draw(&width), width, around);
  ASSERT_EQ(width, 1024u);
  // The same line in a tall box of its own, at the same place, where the
  // box cannot cut the glyphs.
  ui::SUiRect tall = place;
  tall.top -= 10;
  tall.bottom += 10;
  label->SetRect(tall, true, false, false);
  Draw(&width);
  const int whole = Green(Draw(&width), width, around);
  ASSERT_GT(whole, 100) << "the text draws nothing";
  EXPECT_GE(inPlace, whole * 97 / 100) << "in place " << inPlace << " of " << whole << " pixels, at "
                                       << place.left << "," << place.top << "-" << place.right << ","
                                       << place.bottom;
}

// The world's overhead names and bars draw before the desktop: a name that
// lies where the position line stands goes under the line's own ground and
// does not mix with its text.
TEST_F(MinimapLinesGlTest, AnOverheadNameBeneathThePositionLineDoesNotShowThroughIt) {
  ui::EvUiWidget* label = clienttest::FindUiWidget("layWorld.frmMap.lbUserPos");
  ASSERT_NE(label, nullptr) << m_client.Log();
  label->SetText("\xCE\xA7\xC7\xBD\xD4\xBA\xC2\xE4 [125,121]");
  const ui::SUiRect r = label->GetRect();
  // What the world left there: an NPC's name in green, all over the strip.
  const DWORD name = 0xFF1AF11Au;
  UINT width = 0, height = 0;
  std::vector<DWORD> frame;
  for (int pass = 0; pass < 2; ++pass) {  // the first frame makes the font's glyphs
    EXPECT_TRUE(m_device->Clear(false, true, true, name, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    ui::EvUiGetDesktop().Draw();
    m_device->EndScene();
    frame = BackBuffer(&width, &height);
  }
  ASSERT_EQ(width, 1024u);
  int through = 0, pixels = 0;
  for (int y = std::max(0, r.top); y <= r.bottom && y < int(height); ++y)
    for (int x = std::max(0, r.left); x <= r.right && x < int(width); ++x, ++pixels)
      if (worldgl::Near(frame[size_t(y) * width + size_t(x)], name, 48)) ++through;
  ASSERT_GT(pixels, 1000);
  EXPECT_EQ(through, 0) << through << " of " << pixels << " pixels of the name beneath show in the line at " << r.left
                        << "," << r.top << "-" << r.right << "," << r.bottom;
}

// A creature's mark at the edge of the minimap's reach, due north, south,
// east or west of the player, draws inside the map's own picture: nothing
// of it lands on the clock or the icons above the map.
TEST_F(MinimapLinesGlTest, AMarkAtTheEdgeOfTheMapsReachDrawsInsideTheMapAndNotOverTheClock) {
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  ui::EvUiWidget* map = clienttest::FindUiWidget("layWorld.frmMiniMap.lbMapBg");
  ui::EvUiWidget* clock = clienttest::FindUiWidget("layWorld.frmMiniMap.lbTime");
  ASSERT_TRUE(map && clock) << m_client.Log();
  // The clock shows its usual text.
  clock->SetText("12:34");
  const ui::SUiRect r = map->GetRect();
  const int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
  const float viewWidth = world->GetMapPanel().GetZoom();
  const float viewHeight = viewWidth * float(r.bottom - r.top) / float(r.right - r.left);
  // Just inside the reach (90% of half the view's width).
  const float reach = float(int(viewWidth * 0.5f * 0.9f)) - 1.0f;
  UINT width = 0;
  Draw(&width);
  const std::vector<DWORD> bare = Draw(&width);
  ASSERT_EQ(width, 1024u);
  const struct {
    const char* way;
    float dx, dy;
  } cases[] = {{"north", 0, 1}, {"south", 0, -1}, {"east", 1, 0}, {"west", -1, 0}};
  CSceneMinimap minimap;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    // A hostile creature's mark: red, 9 x 9, not clamped to the edge.
    SMinimapMark mark(c.dx * reach, c.dy * reach, "wolf", 0xFFFF0000u, 9.0f);
    mark.clampToEdge = false;
    EXPECT_TRUE(m_device->Clear(false, true, true, m_clear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    ui::EvUiGetDesktop().Draw();
    m_device->SetVertexShader(ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1);
    int32_t current = -1;
    minimap.DrawMark(m_device, mark, rect, viewWidth, viewHeight, 0.0f, 0.0f, current);
    if (current >= 0) m_device->EndRenderParam(*m_device->m_pCurrentRenderParam);
    m_device->EndScene();
    UINT height = 0;
    const std::vector<DWORD> marked = BackBuffer(&width, &height);
    int changed = 0, outside = 0;
    ui::SUiPoint first(-1, -1);
    for (int y = 0; y < int(height); ++y)
      for (int x = 0; x < int(width); ++x) {
        const size_t at = size_t(y) * width + size_t(x);
        if (marked[at] == bare[at]) continue;
        ++changed;
        if (x < r.left || x > r.right || y < r.top || y > r.bottom) {
          if (!outside) first = ui::SUiPoint(x, y);
          ++outside;
        }
      }
    EXPECT_GT(changed, 20) << "the mark draws";
    EXPECT_EQ(outside, 0) << "first at " << first.x << "," << first.y << "; the map at " << r.left << "," << r.top
                          << "-" << r.right << "," << r.bottom;
  }
  CSceneMinimap::ReleaseData();
}

}  // namespace

}  // namespace ui_minimap_lines_gl_test
