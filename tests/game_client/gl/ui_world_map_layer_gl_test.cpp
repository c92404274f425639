// The world map opened over the world layer, drawn by the client's UI engine
// on the Direct3D 8 device's gl back end from the sample UI and the built
// sample pictures, and read back: the continent picture fills its 800 x 540
// place, its road stripe (a uniform fill of the picture's description) where
// the picture's rows put it, and the player's and the target's marks on it.
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "client_test_support.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_world_map.h"

namespace ui_world_map_layer_gl_test {

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF104070u;

// The first "fill" of a picture in a description: its rectangle and colour.
struct SFill {
  int left = 0, top = 0, right = -1, bottom = -1;
  int r = 0, g = 0, b = 0;
  int width = 0, height = 0;  // the picture's size
};
SFill FirstFill(const char* description, const std::string& picture) {
  std::ifstream in(description);
  std::string line;
  SFill fill;
  bool inside = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "picture") {
      std::string name;
      words >> name;
      inside = name == picture;
      if (inside) words >> fill.width >> fill.height;
    } else if (word == "fill" && inside) {
      words >> fill.left >> fill.top >> fill.right >> fill.bottom >> fill.r >> fill.g >> fill.b;
      return fill;
    }
  }
  return fill;
}

class WorldMapLayerGlTest : public worldgl::DesktopGlTest<> {
 protected:
  WorldMapLayerGlTest() : DesktopGlTest(kClear) {}
};

TEST_F(WorldMapLayerGlTest, TheContinentPictureFillsItsPlaceOverTheWorldLayer) {
  CUiWorldMap& map = GetUiLayerWorld()->GetWorldMap();
  ASSERT_NE(map.GetForm(), nullptr) << m_client.Log();
  EXPECT_NE(map.GetArrowTexture(), 0u);
  ASSERT_TRUE(map.ShowContinentById(1));
  map.GetForm()->Show();
  CMapContinent* continent = map.FindContinent(1);
  ASSERT_NE(continent, nullptr);
  const SFill road = FirstFill(EV_CLIENT_DIR "/image_src/worldmap.txt", continent->m_strBackground + ".tga");
  ASSERT_GT(road.width, 0) << continent->m_strBackground;
  ASSERT_LE(road.left, road.right);
  UINT width = 0;
  const std::vector<DWORD> frame = Draw(&width);
  ASSERT_EQ(width, 1024u);
  const ui::SUiRect& place = continent->m_pForm->GetRect();
  // The middle row of the stripe, stretched from the picture to 800 x 540.
  const double row = (road.top + road.bottom + 1) / 2.0;
  const int y = place.top + int(row * 540.0 / road.height);
  const DWORD want = 0xFF000000u | DWORD(road.r) << 16 | DWORD(road.g) << 8 | DWORD(road.b);
  for (int x : {place.left + 100, place.left + 400, place.left + 700})
    EXPECT_TRUE(Near(frame[size_t(y) * width + size_t(x)], want, 12)) << x << "," << y;
}

// The player's mark and the walk target's mark stand out on the picture: a
// shown mark changes the pixels around its centre, its hidden twin leaves the
// picture as it was.
TEST_F(WorldMapLayerGlTest, ThePlayersAndTheTargetsMarksShowOnThePicture) {
  CUiWorldMap& map = GetUiLayerWorld()->GetWorldMap();
  ASSERT_NE(map.GetForm(), nullptr) << m_client.Log();
  ASSERT_TRUE(map.ShowContinentById(1));
  map.GetForm()->Show();
  CMapContinent* continent = map.FindContinent(1);
  ASSERT_NE(continent, nullptr);
  const ui::SUiRect& place = continent->m_pForm->GetRect();
  const int cx = place.left + 300, cy = place.top + 300;
  struct Case {
    const char* what;
    CMapWidget* mark;
  } cases[] = {{"player", &map.GetUserMark()}, {"target", &map.GetTargetMark()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map.HideAllMarks();
    UINT width = 0;
    const std::vector<DWORD> bare = Draw(&width);
    ASSERT_EQ(width, 1024u);
    c.mark->SetCenter(cx, cy);
    c.mark->Show();
    // A drawn frame turns the mark's model to face the eye and the actor
    // engine's tick places it, as the client's frames do.
    Draw(&width);
    EvEngineActor_Get()->Tick(33);
    const std::vector<DWORD> marked = Draw(&width);
    int changed = 0;
    for (int y = cy - 16; y < cy + 16; ++y)
      for (int x = cx - 16; x < cx + 16; ++x) {
        const size_t at = size_t(y) * width + size_t(x);
        if (!Near(marked[at], bare[at], 40)) ++changed;
      }
    // A ring or a cross of a few pixels' width at least, not a speck.
    EXPECT_GE(changed, 40) << m_client.Log();
    for (int x : {cx - 60, cx + 60}) {
      const size_t at = size_t(cy) * width + size_t(x);
      EXPECT_TRUE(Near(marked[at], bare[at], 4)) << "beside the mark at " << x;
    }
  }
}

}  // namespace

}  // namespace ui_world_map_layer_gl_test
