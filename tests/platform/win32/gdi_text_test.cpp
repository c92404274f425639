// GDI text: fonts found by face name, their metrics and extents, text drawn
// into DIB sections inside its extent, substitution of unknown faces, bad
// text and stale handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "evplat/win32/gdi.h"
#include "evplat/win32/user.h"

namespace {

struct Ink {
  int count = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive box
};

class GdiTextTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dc = CreateCompatibleDC(nullptr); }
  void TearDown() override {
    for (HGDIOBJ o : m_objects) DeleteObject(o);
    DeleteDC(m_dc);
  }

  HFONT Font(int height, const char* face) {
    HFONT f = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    if (f) m_objects.push_back(f);
    return f;
  }

  // A bottom-up 32-bit DIB section selected into the context, cleared black.
  uint32_t* Section(int w, int h) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm) return nullptr;
    m_objects.push_back(bm);
    SelectObject(m_dc, bm);
    RECT all = {0, 0, w, h};
    FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    m_w = w;
    m_h = h;
    return static_cast<uint32_t*>(bits);
  }

  // The box of lit pixels in picture coordinates (row 0 at the top).
  Ink Lit(const uint32_t* bits) const {
    Ink ink;
    for (int row = 0; row < m_h; ++row)
      for (int x = 0; x < m_w; ++x)
        if (bits[size_t(row) * size_t(m_w) + size_t(x)] & 0xFFFFFF) {
          int y = m_h - 1 - row;  // bottom-up storage
          ++ink.count;
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
          ink.top = std::min(ink.top, y);
          ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
  }

  SIZE Extent(const char* text, int count) {
    SIZE s = {-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32A(m_dc, text, count, &s));
    return s;
  }

  HDC m_dc = nullptr;
  int m_w = 0, m_h = 0;
  std::vector<HGDIOBJ> m_objects;
};

TEST_F(GdiTextTest, MappedFacesAreReportedUnderTheirOwnNames) {
  const char* faces[] = {"Arial", "Courier New", "宋体", "黑体", "Tahoma"};
  for (const char* face : faces) {
    HFONT f = Font(-12, face);
    ASSERT_NE(f, nullptr) << face;
    ASSERT_NE(SelectObject(m_dc, f), nullptr);
    char got[LF_FACESIZE];
    int n = GetTextFaceA(m_dc, LF_FACESIZE, got);
    EXPECT_EQ(n, int(std::strlen(face)));
    EXPECT_STREQ(got, face);
  }
}

TEST_F(GdiTextTest, AnUnknownFaceIsSubstitutedAndSaysSo) {
  HFONT f = Font(-12, "No Such Face");
  ASSERT_NE(f, nullptr);
  SelectObject(m_dc, f);
  char got[LF_FACESIZE];
  GetTextFaceA(m_dc, LF_FACESIZE, got);
  EXPECT_STRNE(got, "No Such Face");
  EXPECT_STREQ(got, "宋体");  // the default face of fonts.ini
  // A short buffer takes what fits and a zero.
  char shortBuf[3];
  EXPECT_EQ(GetTextFaceA(m_dc, 3, shortBuf), 2);
  EXPECT_EQ(shortBuf[2], 0);
}

TEST_F(GdiTextTest, TextWhoseFontLacksAGlyphIsNamedOnceWithItsFace) {
  ASSERT_NE(Section(64, 24), nullptr);
  HFONT f = Font(-12, "Arial");
  ASSERT_NE(f, nullptr);
  SelectObject(m_dc, f);
  // U+E000 is a private-use character no mapped font draws.
  const char16_t lacking[] = u"a\uE000b";
  const char16_t whole[] = u"ab";
  struct Case {
    const char16_t* text;
    int count;
    const char* said;
  } cases[] = {
      {whole, 2, ""},
      {lacking, 3, "[gdi] face \"Arial\" (DejaVu Sans) has no glyph for U+E000 and 0 more in \"a\xee\x80\x80" "b\"\n"},
      // Said once for each face and text.
      {lacking, 3, ""},
  };
  for (const Case& k : cases) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(TextOutW(m_dc, 0, 0, k.text, k.count));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.said);
  }
}

TEST_F(GdiTextTest, MetricsFollowTheRequestedHeight) {
  struct Case {
    int height;
    const char* face;
  } cases[] = {{-12, "Arial"}, {-16, "宋体"}, {-24, "Courier New"}, {20, "Arial"}};
  for (const Case& c : cases) {
    SelectObject(m_dc, Font(c.height, c.face));
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(m_dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << c.face;
    if (c.height < 0) {
      // The em is the asked height; the cell adds the internal leading.
      EXPECT_GE(tm.tmHeight, -c.height) << c.face;
      EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight + c.height) << c.face;
    } else {
      // A positive height is the cell; rounding of ascent and descent may add a pixel.
      EXPECT_NEAR(tm.tmHeight, c.height, 1) << c.face;
    }
    EXPECT_GT(tm.tmAveCharWidth, 0);
    SIZE s = Extent("x", 1);
    EXPECT_EQ(s.cy, tm.tmHeight);
  }
}

TEST_F(GdiTextTest, AnExtentIsTheSumOfItsCharactersAndReadsOnlyCountBytes) {
  SelectObject(m_dc, Font(-14, "宋体"));
  const char* text = "Ab中文x";
  int sum = 0;
  // Single bytes and double-byte characters measured one by one.
  const int pieces[][2] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {6, 1}};
  for (const auto& p : pieces) sum += Extent(text + p[0], p[1]).cx;
  EXPECT_EQ(Extent(text, int(std::strlen(text))).cx, sum);
  EXPECT_EQ(Extent(text, 3).cy, Extent("A", 1).cy);
  // Counting stops at count even without a terminator.
  char unterminated[2] = {'A', 'B'};
  EXPECT_EQ(Extent(unterminated, 1).cx, Extent("A", 1).cx);
  EXPECT_EQ(Extent(text, 0).cx, 0);
  // The wide form measures the same characters.
  SIZE w = {0, 0};
  ASSERT_TRUE(GetTextExtentPoint32W(m_dc, u"Ab中文x", 5, &w));
  EXPECT_EQ(w.cx, sum);
}

TEST_F(GdiTextTest, BytesThatAreNoCharacterMeasureAndDrawAsAQuestionMark) {
  SelectObject(m_dc, Font(-14, "宋体"));
  // A lead byte cut off at the end of the count, and a lead byte with a bad
  // trail byte.
  EXPECT_EQ(Extent("\x81", 1).cx, Extent("?", 1).cx);
  EXPECT_EQ(Extent("\xD6\xD0", 1).cx, Extent("?", 1).cx);
  uint32_t* bits = Section(64, 32);
  ASSERT_NE(bits, nullptr);
  SetTextColor(m_dc, RGB(255, 255, 255));
  SetBkMode(m_dc, TRANSPARENT);
  EXPECT_TRUE(TextOutA(m_dc, 2, 2, "\x81", 1));
  EXPECT_GT(Lit(bits).count, 0);
}

TEST_F(GdiTextTest, DrawnTextLiesInsideItsExtent) {
  struct Case {
    const char* face;
    const char* text;
    UINT align;
    int x;
  } cases[] = {
      {"Arial", "Hello, world", TA_LEFT | TA_TOP, 5},
      {"宋体", "中文文字", TA_LEFT | TA_TOP, 7},
      {"Courier New", "right", TA_RIGHT | TA_TOP, 150},
  };
  for (const Case& c : cases) {
    SelectObject(m_dc, Font(-16, c.face));
    uint32_t* bits = Section(160, 40);
    ASSERT_NE(bits, nullptr);
    SetTextColor(m_dc, RGB(255, 255, 255));
    SetBkColor(m_dc, RGB(0, 0, 0));
    SetTextAlign(m_dc, c.align);
    int n = int(std::strlen(c.text));
    SIZE s = Extent(c.text, n);
    ASSERT_TRUE(TextOutA(m_dc, c.x, 6, c.text, n));
    Ink ink = Lit(bits);
    int left = (c.align & TA_RIGHT) ? c.x - s.cx : c.x;
    ASSERT_GT(ink.count, s.cx / 2) << c.text;
    EXPECT_GE(ink.left, left) << c.text;
    EXPECT_LT(ink.right, left + s.cx) << c.text;
    EXPECT_GE(ink.top, 6) << c.text;
    EXPECT_LT(ink.bottom, 6 + s.cy) << c.text;
  }
}

TEST_F(GdiTextTest, TheTextColourIsWhatIsDrawn) {
  SelectObject(m_dc, Font(-20, "Arial"));
  uint32_t* bits = Section(40, 30);
  SetTextColor(m_dc, RGB(0x10, 0x80, 0xF0));
  SetBkMode(m_dc, TRANSPARENT);
  TextOutA(m_dc, 2, 2, "I", 1);
  // The stem of an I is solid: its brightest pixel is the text colour in
  // the DIB's byte order (blue, green, red).
  uint32_t best = 0;
  for (int i = 0; i < 40 * 30; ++i)
    if ((bits[i] & 0xFF) > (best & 0xFF)) best = bits[i];
  EXPECT_EQ(best & 0xFFFFFF, 0x1080F0u);
}

TEST_F(GdiTextTest, StaleAndForeignHandlesAreRefused) {
  HFONT f = Font(-12, "Arial");
  ASSERT_TRUE(DeleteObject(f));
  m_objects.clear();
  EXPECT_EQ(SelectObject(m_dc, f), nullptr);
  HDC gone = CreateCompatibleDC(nullptr);
  DeleteDC(gone);
  SIZE s;
  EXPECT_FALSE(TextOutA(gone, 0, 0, "a", 1));
  EXPECT_FALSE(GetTextExtentPoint32A(gone, "a", 1, &s));
  EXPECT_FALSE(GetTextExtentPoint32A(m_dc, "a", -1, &s));
  EXPECT_FALSE(TextOutA(m_dc, 0, 0, nullptr, 3));
  // Without a bitmap a memory context draws nothing, successfully.
  EXPECT_TRUE(TextOutA(m_dc, 0, 0, "a", 1));
  RECT r = {0, 0, 4, 4};
  EXPECT_EQ(FillRect(m_dc, &r, nullptr), 0);
}

TEST_F(GdiTextTest, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int n, num, den, want;
  } cases[] = {{10, 96, 72, 13}, {-10, 96, 72, -13}, {1, 1, 2, 1}, {-1, 1, 2, -1}, {3, 1, -2, -2}, {5, 1, 0, -1},
               {9, 96, 72, 12}};
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.want) << c.n << "*" << c.num << "/" << c.den;
}

}  // namespace
