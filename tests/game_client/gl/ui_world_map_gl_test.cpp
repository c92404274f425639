// The world map's user arrow drawn on the gl back end and read back: the
// sample arrow picture, white at alpha 196 over the background, upright for a
// player facing (0, 1) and turned a quarter clockwise for one facing (1, 0).
// The expected pixels come from the picture's own description.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sample_client_gl_support.h"
#include "ui/ui_world_map.h"

namespace ui_world_map_gl_test {

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr DWORD kClear = 0xFF204060u;

const char* const kEngines =
    "+[base.engine]\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\nactor=local,EvEngineActor\n"
    "[base.log]\nConsole=false\nPriority=7\n"
    "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
    "[main]\nTitle=arrow\nx=0\ny=0\nw=320\nh=240\n"
    "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EventFramework\nAutoCreate=1\n"
    "[graph.texture.path]\npacked=packed/texture\n";

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

::testing::AssertionResult Near(DWORD got, DWORD want, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(got, shift) - Channel(want, shift)) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "got " << got << ", want " << want;
  return ::testing::AssertionSuccess();
}

DWORD Mix(DWORD top, DWORD under, int alpha) {
  DWORD out = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const int v = (Channel(top, shift) * alpha + Channel(under, shift) * (255 - alpha) + 127) / 255;
    out |= DWORD(v) << shift;
  }
  return out;
}

// The 16 x 16 arrow picture as its description paints it: true where a fill
// covers the texel.
std::vector<bool> ArrowTexels() {
  std::vector<bool> texels(256, false);
  std::ifstream in(EV_CLIENT_DIR "/image_src/minimap.txt");
  std::string line;
  bool inArrow = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "picture") {
      std::string name;
      words >> name;
      inArrow = name == "minimap_arrow.tga";
    } else if (word == "fill" && inArrow) {
      int l, t, r, b;
      words >> l >> t >> r >> b;
      for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) texels[size_t(y) * 16 + size_t(x)] = true;
    }
  }
  return texels;
}

class WorldMapGlTest : public dx8test::SampleClientGlTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    StartInClientFolder(kEngines);
  }
  std::vector<DWORD> Frame(CUiWorldMap& map, float facingX, float facingY) {
    EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    map.DrawArrow(m_device, 160.0f, 120.0f, facingX, facingY);
    m_device->EndScene();
    UINT width = 0, height = 0;
    std::vector<DWORD> all = BackBuffer(&width, &height);
    EXPECT_EQ(width, UINT(kWidth));
    return all;
  }
};

TEST_F(WorldMapGlTest, TheUserArrowIsDrawnTurnedByTheFacingAtAlpha196) {
  const std::vector<bool> texels = ArrowTexels();
  ASSERT_EQ(std::count(texels.begin(), texels.end(), true) > 20, true) << "the arrow's description";
  CUiWorldMap map;
  ASSERT_TRUE(map.LoadArrowTexture(m_device));
  const DWORD white = Mix(0xFFFFFFFFu, kClear, 196);
  struct Facing {
    float x, y;
  } const facings[] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
  for (const Facing& f : facings) {
    SCOPED_TRACE(std::to_string(f.x) + "," + std::to_string(f.y));
    const std::vector<DWORD> frame = Frame(map, f.x, f.y);
    int lit = 0, dark = 0;
    for (int oy = -8; oy < 8; ++oy)
      for (int ox = -8; ox < 8; ++ox) {
        // Back from the screen offset to the texel: upright it is the offset
        // itself; turned, screen (x, y) = (-dy, dx).
        const int dx = f.y != 0.0f ? ox : oy;
        const int dy = f.y != 0.0f ? oy : -ox - 1;
        const int tx = dx + 8, ty = dy + 8;
        // Only texels whose neighbours all agree: filtering cannot move them.
        bool uniform = true;
        for (int ny = ty - 1; ny <= ty + 1 && uniform; ++ny)
          for (int nx = tx - 1; nx <= tx + 1 && uniform; ++nx)
            uniform = nx >= 0 && ny >= 0 && nx < 16 && ny < 16 && texels[size_t(ny) * 16 + size_t(nx)] ==
                                                                     texels[size_t(ty) * 16 + size_t(tx)];
        if (!uniform) continue;
        const bool on = texels[size_t(ty) * 16 + size_t(tx)];
        (on ? lit : dark)++;
        const DWORD got = frame[size_t(120 + oy) * kWidth + size_t(160 + ox)];
        EXPECT_TRUE(Near(got, on ? white : kClear, 10)) << "offset " << ox << "," << oy;
      }
    EXPECT_GE(lit, 6);
    EXPECT_GE(dark, 30);
  }
  map.UnInit();
  EXPECT_EQ(map.GetArrowTexture(), 0u);
}

}  // namespace

}  // namespace ui_world_map_gl_test
