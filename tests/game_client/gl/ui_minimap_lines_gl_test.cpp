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
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"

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

}  // namespace

}  // namespace ui_minimap_lines_gl_test
