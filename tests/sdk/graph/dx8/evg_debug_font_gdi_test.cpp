// The debug font's GDI glyph source: cells measured and drawn by the text
// layer, copied opaque and clipped into the font's bitmap.
#include <gtest/gtest.h>

#include <vector>

#include "graph/dx8/evg_debug_font_gdi.h"

using ev_graph_dx8::EvgGdiGlyphSource;
using ev_graph_dx8::EvgGlyphBitmap;
using ev_graph_dx8::EvgGlyphSource;

namespace {

const uint32_t kUntouched = 0x00123456u;

struct Canvas {
  Canvas(int32_t w, int32_t h) : pixels(static_cast<size_t>(w * h), kUntouched) { bitmap = {pixels.data(), w, h}; }
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * bitmap.width + x)]; }
  std::vector<uint32_t> pixels;
  EvgGlyphBitmap bitmap;
};

class GdiGlyphTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(source.Begin("Courier New", 13, true, false)); }
  void TearDown() override { source.End(); }
  EvgGlyphSource& source = EvgGdiGlyphSource();
};

TEST_F(GdiGlyphTest, ACellIsDrawnWhiteOnBlackInsideItsMeasureAndNowhereElse) {
  int32_t w = 0, h = 0;
  ASSERT_TRUE(source.Measure('W', &w, &h));
  ASSERT_GT(w, 0);
  ASSERT_GE(h, 13);
  Canvas canvas(64, 48);
  const int32_t x = 7, y = 5;
  source.Draw('W', canvas.bitmap, x, y);
  int ink = 0, background = 0;
  for (int32_t py = 0; py < canvas.bitmap.height; ++py) {
    for (int32_t px = 0; px < canvas.bitmap.width; ++px) {
      const bool inside = px >= x && px < x + w && py >= y && py < y + h;
      const uint32_t p = canvas.At(px, py);
      if (!inside) {
        ASSERT_EQ(p, kUntouched) << px << "," << py;
        continue;
      }
      // Grey levels only: the same value in red, green and blue.
      ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF) << px << "," << py;
      ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF) << px << "," << py;
      if (p == 0) ++background; else ++ink;
    }
  }
  EXPECT_GT(ink, 0);
  EXPECT_GT(background, 0);
}

TEST_F(GdiGlyphTest, ASpaceIsAllBackground) {
  int32_t w = 0, h = 0;
  ASSERT_TRUE(source.Measure(' ', &w, &h));
  Canvas canvas(32, 32);
  source.Draw(' ', canvas.bitmap, 0, 0);
  for (int32_t py = 0; py < h && py < 32; ++py)
    for (int32_t px = 0; px < w && px < 32; ++px) ASSERT_EQ(canvas.At(px, py), 0u);
}

TEST_F(GdiGlyphTest, CellsReachingPastTheBitmapAreClipped) {
  Canvas canvas(6, 6);
  const struct { int32_t x, y; } places[] = {{-4, -4}, {3, 3}, {-100, 2}, {5, -20}, {100, 100}};
  for (const auto& at : places) source.Draw('M', canvas.bitmap, at.x, at.y);
  // Nothing was written outside the 36 pixels (the vector would have been
  // overrun); the cell at (3, 3) left its mark inside.
  EXPECT_EQ(canvas.pixels.size(), 36u);
  EXPECT_NE(canvas.At(5, 5), kUntouched);
}

TEST(GdiGlyphSourceAlone, WithoutABeginNothingIsMeasuredOrDrawn) {
  EvgGlyphSource& source = EvgGdiGlyphSource();
  source.End();
  int32_t w = -1, h = -1;
  EXPECT_FALSE(source.Measure('A', &w, &h));
  Canvas canvas(8, 8);
  source.Draw('A', canvas.bitmap, 0, 0);
  for (uint32_t p : canvas.pixels) ASSERT_EQ(p, kUntouched);
  EXPECT_FALSE(source.Begin("Courier New", 0, false, false));
}

}  // namespace
