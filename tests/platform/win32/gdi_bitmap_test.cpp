// GDI bitmaps: DIB rows in and out in both row orders and both pixel sizes,
// and handles that must be refused rather than followed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "evplat/win32/gdi.h"
#include "evplat/win32/user.h"

namespace {

BITMAPINFO Info(LONG w, LONG h, WORD bits) {
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bits;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

class GdiBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dc = CreateCompatibleDC(nullptr); }
  void TearDown() override { EXPECT_TRUE(DeleteDC(m_dc)); }
  HDC m_dc = nullptr;
};

TEST_F(GdiBitmapTest, RowsGoInAndComeOutInEitherOrderAndPixelSize) {
  HBITMAP bm = CreateCompatibleBitmap(m_dc, 2, 3);
  ASSERT_NE(bm, nullptr);
  // Top-down 32-bit rows: pixel (x, y) = blue 10y+x, green 100+y, red 200+x.
  std::vector<uint8_t> in(2 * 3 * 4);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) {
      uint8_t* p = &in[size_t((y * 2 + x) * 4)];
      p[0] = uint8_t(10 * y + x);
      p[1] = uint8_t(100 + y);
      p[2] = uint8_t(200 + x);
      p[3] = 77;
    }
  BITMAPINFO topDown = Info(2, -3, 32);
  ASSERT_EQ(SetDIBits(m_dc, bm, 0, 3, in.data(), &topDown, DIB_RGB_COLORS), 3);
  // Read back bottom-up at 24 bits: rows of 8 bytes (6 and 2 of padding),
  // DIB row 0 is the bottom row (y = 2).
  BITMAPINFO bottomUp = Info(2, 3, 24);
  uint8_t out[3 * 8];
  std::memset(out, 0xEE, sizeof out);
  ASSERT_EQ(GetDIBits(m_dc, bm, 0, 3, out, &bottomUp, DIB_RGB_COLORS), 3);
  for (int r = 0; r < 3; ++r) {
    int y = 2 - r;
    for (int x = 0; x < 2; ++x) {
      const uint8_t* p = out + r * 8 + x * 3;
      EXPECT_EQ(p[0], 10 * y + x);
      EXPECT_EQ(p[1], 100 + y);
      EXPECT_EQ(p[2], 200 + x);
    }
    EXPECT_EQ(out[r * 8 + 6], 0);
    EXPECT_EQ(out[r * 8 + 7], 0);
  }
  // With no bits, the header learns the bitmap's size.
  BITMAPINFO query = Info(0, 0, 0);
  EXPECT_EQ(GetDIBits(m_dc, bm, 0, 0, nullptr, &query, DIB_RGB_COLORS), 3);
  EXPECT_EQ(query.bmiHeader.biWidth, 2);
  EXPECT_EQ(query.bmiHeader.biHeight, 3);
  EXPECT_TRUE(DeleteObject(bm));
}

TEST_F(GdiBitmapTest, RowsPastTheDibOrTheBitmapAreNotTouched) {
  HBITMAP bm = CreateCompatibleBitmap(m_dc, 1, 2);
  ASSERT_NE(bm, nullptr);
  uint8_t rows[4 * 4] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  // A bottom-up DIB of 4 rows on a 2-row bitmap: DIB rows 0 and 1 would land
  // below the bitmap and are passed over; rows 2 and 3 become its rows 1 and 0.
  BITMAPINFO four = Info(1, 4, 32);
  EXPECT_EQ(SetDIBits(m_dc, bm, 0, 4, rows, &four, DIB_RGB_COLORS), 2);
  // Lines past the DIB's last row stop the copy.
  EXPECT_EQ(SetDIBits(m_dc, bm, 3, 5, rows + 12, &four, DIB_RGB_COLORS), 1);
  BITMAPINFO two = Info(1, -2, 32);
  uint8_t out[8];
  ASSERT_EQ(GetDIBits(m_dc, bm, 0, 2, out, &two, DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[4], 7);
  EXPECT_TRUE(DeleteObject(bm));
}

TEST_F(GdiBitmapTest, BadHandlesSizesAndFormatsAreRefused) {
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 4), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CreateCompatibleBitmap(m_dc, 0, 4), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(m_dc, EVPLAT_GDI_MAX_SIDE + 1, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HBITMAP bm = CreateCompatibleBitmap(m_dc, 2, 2);
  ASSERT_NE(bm, nullptr);
  uint8_t rows[64] = {};
  BITMAPINFO ok = Info(2, 2, 32);
  struct Case {
    const char* what;
    BITMAPINFO info;
  } cases[] = {
      {"16 bits", Info(2, 2, 16)},
      {"zero width", Info(0, 2, 32)},
      {"zero height", Info(2, 0, 32)},
      {"oversized", Info(EVPLAT_GDI_MAX_SIDE + 1, 2, 32)},
  };
  for (const Case& c : cases) EXPECT_EQ(SetDIBits(m_dc, bm, 0, 2, rows, &c.info, DIB_RGB_COLORS), 0) << c.what;
  BITMAPINFO rle = ok;
  rle.bmiHeader.biCompression = 1;
  EXPECT_EQ(SetDIBits(m_dc, bm, 0, 2, rows, &rle, DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBits(m_dc, bm, 0, 2, rows, &ok, 1), 0);  // palette usage
  EXPECT_EQ(SetDIBits(m_dc, bm, 0, 2, nullptr, &ok, DIB_RGB_COLORS), 0);
  // A stock object or a freed bitmap is no bitmap.
  HGDIOBJ stock = GetStockObject(0);
  EXPECT_EQ(SetDIBits(m_dc, stock, 0, 2, rows, &ok, DIB_RGB_COLORS), 0);
  EXPECT_FALSE(DeleteObject(stock));
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_EQ(SetDIBits(m_dc, bm, 0, 2, rows, &ok, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DeleteDC(nullptr));
}

}  // namespace
