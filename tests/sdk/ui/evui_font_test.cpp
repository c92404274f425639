// The engine fonts: the glyph cache filling and recycling its pages, text
// measured, aligned, wrapped, clipped and underlined with a font of known
// metrics, hit-testing characters, queued glyphs drawn page by page, and real
// "ft" and "gdi" fonts made from installed files, with their failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/core/ev_unicode.h"
#include "ui/evui_font_evimpl.h"
#include "ui_draw_support.h"
#include "ui_test_support.h"

namespace {

using namespace ui;
using uitest::MemoryTextures;
using uitest::RecordDevice;
using uitest::TestRenderDevice;

// Every single-byte character advances 8 pixels and every double-byte one
// 16; the cell size is the font size unless a test asks for another. Each
// cell gets the key's low byte in the alpha of its first stored pixel.
class KnownFont : public EvUiFontImpl_Ev {
 public:
  KnownFont(int32_t size, int32_t pages, int32_t cell = 0)
      : EvUiFontImpl_Ev("known", "known", "", size, "", pages, nullptr), m_cell(cell ? cell : size) {}
  int rasterised = 0;

 protected:
  bool OpenFace() override {
    m_iCellSize = m_cell;
    return true;
  }
  int32_t Rasterise(uint16_t key, uint8_t* cell) override {
    ++rasterised;
    cell[3] = uint8_t(key & 0xFF);
    return (key >> 8) ? 16 : 8;
  }

 private:
  int32_t m_cell;
};

class FontTest : public uitest::UiTest {
 protected:
  // A font on the record device with underlines going to m_screen.
  KnownFont* Known(int32_t size, int32_t pages = 1, int32_t cell = 0) {
    KnownFont* f = new KnownFont(size, pages, cell);
    m_fonts.emplace_back(f);
    EXPECT_TRUE(f->Create(&m_device));
    f->SetRenderDevice(&m_screen);
    return f;
  }
  std::vector<EvUiFontImpl_Ev::LayoutRecord> Layout(EvUiFontImpl_Ev* f, const char* text, const SUiRect& rect,
                                                   bool wrap, uint32_t align = 0, const SUiRect* clip = nullptr,
                                                   uint32_t underline = 0) {
    f->DrawTextEx(text, rect, 0xFFFFFFFF, wrap, align, underline, clip, 0);
    return EvUiFontImpl_Ev::LastLayout();
  }

  RecordDevice m_device;
  MemoryTextures m_textures;
  TestRenderDevice m_screen;
  std::vector<std::unique_ptr<EvUiFontImpl_Ev>> m_fonts;
};

TEST_F(FontTest, CellsFillPagesInRowsAndAFullCacheStartsOverAtCellZero) {
  KnownFont* f = Known(12, 2);
  const int b = 512 / 14;
  ASSERT_EQ(f->GetCellsPerRow(), b);
  ASSERT_EQ(f->GetCapacity(), b * b * 2);
  for (int n = 0; n < 2592; ++n) f->EnsureGlyph(uint16_t(n + 1));
  struct Case {
    int cell;
  } cases[] = {{0}, {35}, {36}, {1295}, {1296}, {2591}};
  for (const Case& c : cases) {
    const auto& e = f->GetGlyph(uint16_t(c.cell + 1));
    const int page = c.cell / (b * b), k = c.cell % (b * b);
    EXPECT_EQ(e.cached, 1);
    EXPECT_EQ(e.page, page) << c.cell;
    EXPECT_EQ(e.row, k / b) << c.cell;
    EXPECT_EQ(e.column, k % b) << c.cell;
    // The rasterised marker sits at the cell's top-left pixel on its page.
    const size_t at = size_t(e.row) * 14 * 2048 + size_t(e.column) * 14 * 4 + 3;
    EXPECT_EQ(f->GetPage(page).pixels[at], uint8_t((c.cell + 1) & 0xFF)) << c.cell;
  }
  // Text queued before the overflow is drawn by it.
  f->DrawTextEx("\x01", SUiRect(0, 0, 99, 99), 0xFFFFFFFF, false, 0, 0, nullptr, 0);
  EXPECT_EQ(f->GetPage(0).screen.size(), 1u);
  m_device.draws.clear();
  f->EnsureGlyph(3000);
  EXPECT_EQ(m_device.draws.size(), 1u);
  EXPECT_TRUE(f->GetPage(0).screen.empty());
  EXPECT_EQ(f->GetGlyphCount(), 0);
  EXPECT_EQ(f->GetGlyph(3000).row, 0);
  EXPECT_EQ(f->GetGlyph(3000).column, 0);
  EXPECT_EQ(f->GetGlyph(1).cached, 0);
}

TEST_F(FontTest, AfterAResetTheFirstGlyphTakesCellZeroAndIsRasterisedAgain) {
  KnownFont* f = Known(12);
  f->EnsureGlyph('a');
  f->EnsureGlyph('b');
  f->EnsureGlyph('a');
  EXPECT_EQ(f->rasterised, 2);
  f->ResetCache();
  f->EnsureGlyph('b');
  EXPECT_EQ(f->rasterised, 3);
  EXPECT_EQ(f->GetGlyph('b').column, 0);
  EXPECT_EQ(f->GetGlyph('a').cached, 0);
}

TEST_F(FontTest, ThePageCountIsAtLeastOneAndNoMoreThanAGlyphsPageIndexCanName) {
  // A glyph's page index is one byte: a 257th page would share its index
  // with the first, and a count from a settings file may be anything.
  struct Case {
    int32_t asked, made;
  } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {255, 255}, {256, 256}, {257, 256}, {100000, 256}};
  for (const Case& c : cases) {
    KnownFont f(12, c.asked);
    EXPECT_EQ(f.GetPageCount(), c.made) << c.asked;
  }
}

// A manager whose fonts are known fonts of the asked size on the record
// device; a size of 0 or less cannot be made.
class KnownManager : public IUiFontManager {
 public:
  explicit KnownManager(RecordDevice* device) : m_device(device) {}
  IUiFont* CreateFont(const char* name, const char* face, int32_t size, const char*, int32_t pages) override {
    ++made;
    KnownFont* f = new KnownFont(size, pages);
    f->m_strName = name ? name : "";
    f->m_strFace = face ? face : "";
    if (!f->Create(m_device)) {
      delete f;
      return nullptr;
    }
    return f;
  }
  int made = 0;

 private:
  RecordDevice* m_device;
};

TEST_F(FontTest, WithoutFontsTheManagerAnswersZeroAndItsFirstFontIsTheDefault) {
  KnownManager manager(&m_device);
  int32_t index = 7;
  bool doubleByte = true, edge = false;
  for (const char* name : {"", "normal", "nosuch"}) {
    EXPECT_EQ(manager.GetFontHeight(name), 0) << name;
    EXPECT_EQ(manager.GetTextWidth("ab", -1, 0, name), 0) << name;
    EXPECT_EQ(manager.GetTextHeight("ab", -1, 0, name), 0) << name;
    EXPECT_FALSE(manager.DrawText("ab", SUiRect(0, 0, 99, 99), nullptr, false, 0, false, nullptr, 0, name));
    EXPECT_FALSE(manager.GetCharIndexAtPoint(SUiPoint(1, 1), &index, &doubleByte, &edge, "ab",
                                             SUiRect(0, 0, 99, 99), 0, 0, name));
    EXPECT_FALSE(manager.GetCharIndexAtWidth(1, &index, &doubleByte, &edge, "ab", 0, 0, name));
  }
  EXPECT_EQ(manager.GetDefaultFont(), nullptr);

  IUiFont* small = manager.LoadFont("small", "", 12, 0, "", 1);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(manager.GetDefaultFont(), small);
  IUiFont* big = manager.LoadFont("big", "", 20, 24, "", 1);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(manager.GetDefaultFont(), small);
  EXPECT_EQ(manager.GetFontHeight("big"), 24);
  EXPECT_EQ(manager.GetFontHeight(""), 12);

  // A known name gives the loaded font whatever else is asked for.
  const int made = manager.made;
  EXPECT_EQ(manager.LoadFont("big", "other", 30, 0, "x.ttf", 4), big);
  EXPECT_EQ(manager.made, made);
  EXPECT_EQ(manager.GetFontHeight("big"), 24);
  EXPECT_EQ(manager.GetFontCount(), 2);

  // An unknown name keeps the default; a known one replaces it.
  EXPECT_FALSE(manager.SetDefaultFont("nosuch"));
  EXPECT_EQ(manager.GetDefaultFont(), small);
  EXPECT_TRUE(manager.SetDefaultFont("big"));
  EXPECT_EQ(manager.GetDefaultFont(), big);
  // A name that is not loaded measures with the default.
  EXPECT_EQ(manager.GetFontHeight("nosuch"), 24);
  EXPECT_EQ(manager.GetTextWidth("ab", -1, 0, "nosuch"), manager.GetTextWidth("ab", -1, 0, "big"));
  // A font that cannot be made is not kept and changes nothing.
  EXPECT_EQ(manager.LoadFont("zero", "", 0, 0, "", 1), nullptr);
  EXPECT_EQ(manager.GetFontCount(), 2);
  EXPECT_EQ(manager.GetDefaultFont(), big);
}

TEST_F(FontTest, TextIsMeasuredByItsWidestLineAndItsLineCount) {
  KnownFont* f = Known(12);
  struct Case {
    const char* text;
    int count, size, width, height;
  } cases[] = {
      {"ab\ncd", -1, 0, 16, 12 + 14},
      {"abcd", 2, 0, 16, 12},
      {"abcd", 99, 0, 32, 12},
      {"中文", -1, 0, 32, 12},  // double-byte characters advance 16
      {"a中", -1, 0, 24, 12},
      {"ab\n\nc", -1, 0, 16, 12 + 2 * 14},
      {"ab", -1, 24, 32, 24},  // twice the size: advances and line height scale
      {"ab", -1, 6, 8, 6},
      {"", -1, 0, 0, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f->GetTextWidth(c.text, c.count, c.size), c.width) << c.text;
    EXPECT_EQ(f->GetTextHeight(c.text, c.count, c.size), c.height) << c.text;
  }
  // A cell larger than the size scales the line height, not the size.
  KnownFont* tall = Known(12, 1, 15);
  EXPECT_EQ(tall->GetTextHeight("a\nb", -1, 24), 30 + 32);
}

TEST_F(FontTest, ALeadByteAtTheEndIsACharacterOfItsOwn) {
  KnownFont* f = Known(12);
  char text[] = {'a', char(0xD6), 0, 'x', 'x'};
  EXPECT_EQ(f->GetTextWidth(text, -1, 0), 16);
  EXPECT_EQ(f->GetGlyph(0xD6).cached, 1);
  // A count that cuts a double-byte character keeps its lead byte alone.
  EXPECT_EQ(f->GetTextWidth("中", 1, 0), 8);
}

TEST_F(FontTest, AlignmentPlacesTheFirstGlyph) {
  KnownFont* f = Known(12);
  const SUiRect rect(0, 0, 99, 49);
  struct Case {
    uint32_t align;
    int x, y;
  } cases[] = {
      {0, 0, 0},
      {2, 60, 0},                              // 99 - 40 + 1
      {1, 50 - 20, 0},                         // (99 + 0 + 1) / 2 - 40 / 2
      {1u << 16, 0, 25 - 6},                   // (49 + 0 + 1) / 2 - 12 / 2
      {2u << 16, 0, 49 - 12 + 1},
      {(2u << 16) | 2u, 60, 38},
  };
  for (const Case& c : cases) {
    auto recs = Layout(f, "abcde", rect, false, c.align);
    ASSERT_EQ(recs.size(), 5u) << c.align;
    EXPECT_EQ(recs[0].x, c.x) << c.align;
    EXPECT_EQ(recs[0].y, c.y) << c.align;
    EXPECT_EQ(recs[4].x, c.x + 32) << c.align;
  }
}

TEST_F(FontTest, WithoutWrappingTheLineStopsAtTheCutGlyphAndWithWrappingItMovesWhole) {
  KnownFont* f = Known(12);
  const SUiRect rect(0, 0, 19, 99);  // room for two and a half glyphs
  auto cut = Layout(f, "abcd", rect, false);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[2].x, 16);
  EXPECT_EQ(cut[2].width, 4);
  EXPECT_EQ(cut[2].srcWidth, 4);
  auto wrapped = Layout(f, "abcd", rect, true);
  ASSERT_EQ(wrapped.size(), 4u);
  const int want[][2] = {{0, 0}, {8, 0}, {0, 14}, {8, 14}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(wrapped[size_t(i)].x, want[i][0]) << i;
    EXPECT_EQ(wrapped[size_t(i)].y, want[i][1]) << i;
    EXPECT_EQ(wrapped[size_t(i)].width, 8) << i;
  }
}

TEST_F(FontTest, WrappingBreaksBetweenDoubleByteCharactersAndAtSpacesAlike) {
  KnownFont* f = Known(12);
  // 40 pixels: two Chinese characters (16 each) and no third.
  auto recs = Layout(f, "中文字符", SUiRect(0, 0, 39, 99), true);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[1].x, 16);
  EXPECT_EQ(recs[2].x, 0);
  EXPECT_EQ(recs[2].y, 14);
  EXPECT_EQ(recs[2].key, uint16_t(uint8_t("字"[0]) | (uint8_t("字"[1]) << 8)));
  // A space is a glyph like any other: it takes its place on the line.
  auto spaced = Layout(f, "ab cd", SUiRect(0, 0, 27, 99), true);
  ASSERT_EQ(spaced.size(), 5u);
  EXPECT_EQ(spaced[2].key, ' ');
  EXPECT_EQ(spaced[3].x, 0);
  EXPECT_EQ(spaced[3].y, 14);
  // Explicit line breaks start again at the start x.
  auto lines = Layout(f, "a\nb", SUiRect(10, 0, 99, 99), false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].x, 10);
  EXPECT_EQ(lines[1].y, 14);
}

TEST_F(FontTest, AGlyphCutAtTheTopSamplesTheLowerPartOfItsBottomUpCell) {
  KnownFont* f = Known(12);
  const SUiRect clip(0, 10, 99, 99);
  // Vertical alignment from the underline argument puts the pen at y = 7.
  auto recs = Layout(f, "a", SUiRect(0, 0, 99, 99), false, 3u << 16, &clip, 7u);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].y, 10);
  EXPECT_EQ(recs[0].height, 12 - 3);
  EXPECT_EQ(recs[0].srcHeight, 12 - 3);
  EXPECT_EQ(recs[0].srcY, 0);  // 12 - 3 - 9
  // Cut at the bottom instead, the rows come from the top of storage.
  const SUiRect low(0, 0, 99, 4);
  auto bottom = Layout(f, "a", SUiRect(0, 0, 99, 99), false, 0, &low);
  ASSERT_EQ(bottom.size(), 1u);
  EXPECT_EQ(bottom[0].height, 5);
  EXPECT_EQ(bottom[0].srcY, 12 - 0 - 5);
}

// Layout stops at the bottom of what can be seen: after a glyph once the
// pen's line starts at or below the bottom, after a wrap once it starts
// below it; a line partly visible is still laid out.
TEST_F(FontTest, LayoutStopsAtTheBottomAfterAGlyphOrAWrap) {
  KnownFont* f = Known(12);
  const std::string text(20, 'a');  // 160 pixels: two lines in 100
  auto rows = [](const std::vector<EvUiFontImpl_Ev::LayoutRecord>& recs, int y) {
    int n = 0;
    for (const auto& r : recs) n += r.y == y;
    return n;
  };
  // Line advance 14: the second line starts at 14, inside a bottom of 20.
  auto two = Layout(f, text.c_str(), SUiRect(0, 0, 99, 20), true);
  EXPECT_GT(rows(two, 0), 0);
  EXPECT_GT(rows(two, 14), 0);
  EXPECT_EQ(rows(two, 0) + rows(two, 14), int(two.size()));
  // A bottom of 13: the wrap to 14 ends the layout.
  auto one = Layout(f, text.c_str(), SUiRect(0, 0, 99, 13), true);
  EXPECT_EQ(rows(one, 14), 0);
  EXPECT_EQ(rows(one, 0), rows(two, 0));
  // A line that starts on the bottom row: one glyph, then the stop.
  auto flat = Layout(f, "abc", SUiRect(0, 5, 99, 5), false);
  EXPECT_EQ(flat.size(), 1u);
}

// Drawn at twice its size, a glyph cut on the left takes its source from
// the cell at half the cut, and its source size is half its drawn size.
TEST_F(FontTest, AGlyphDrawnAtAnotherSizeIsCutInItsCellAtTheScale) {
  KnownFont* f = Known(12);
  const SUiRect clip(14, 0, 200, 200);
  f->DrawTextEx("a", SUiRect(10, 0, 99, 99), 0xFFFFFFFF, false, 0, 0, &clip, 24);
  const auto recs = EvUiFontImpl_Ev::LastLayout();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].x, 14);
  EXPECT_EQ(recs[0].srcX, 2);        // 12 / 24 x 4
  EXPECT_EQ(recs[0].width, 12);      // the advance 16 less the 4 cut
  EXPECT_EQ(recs[0].srcWidth, 6);    // 12 x 12 / 24
  EXPECT_EQ(recs[0].height, 24);     // the cell height scaled
  EXPECT_EQ(recs[0].srcHeight, 12);
}

TEST_F(FontTest, AnUnderlineIsDrawnOnlyWhereTheTextCanBeSeen) {
  KnownFont* f = Known(12);
  const SUiRect clip(100, 0, 200, 100);
  m_screen.calls.clear();
  Layout(f, "abc", SUiRect(0, 0, 50, 50), false, 0, &clip, 1);
  EXPECT_TRUE(m_screen.calls.empty());
  Layout(f, "abc", SUiRect(0, 0, 300, 50), false, 0, nullptr, 1);
  ASSERT_EQ(m_screen.calls.size(), 1u);
  EXPECT_EQ(m_screen.calls[0], "line");
}

// The underline runs under the measured text at y + h, from x to x + w - 1,
// cut to the visible rectangle, in the text colour; a line above or below
// the visible rectangle is not drawn.
TEST_F(FontTest, AnUnderlineLiesAtTheTextsFootAndIsCutToWhatIsVisible) {
  KnownFont* f = Known(12);
  const int32_t w = f->GetTextWidth("abc", 3, 12), h = f->GetTextHeight("abc", 3, 12);
  ASSERT_GT(w, 0);
  const std::string centreX = std::to_string((10 + 300 + 1) / 2 - w / 2);
  struct Row {
    SUiRect rect, clip;
    uint32_t align;
    std::string want;
  };
  const Row rows[] = {
      {SUiRect(10, 5, 300, 50), SUiRect(0, 0, 1000, 1000), 0,
       "(10," + std::to_string(5 + h) + ")-(" + std::to_string(10 + w - 1) + "," + std::to_string(5 + h) + ") FF102030"},
      {SUiRect(10, 5, 300, 50), SUiRect(0, 0, 1000, 1000), 1,
       "(" + centreX + "," + std::to_string(5 + h) + ")-(" + std::to_string(std::stoi(centreX) + w - 1) + "," +
           std::to_string(5 + h) + ") FF102030"},
      {SUiRect(10, 5, 300, 50), SUiRect(12, 0, 10 + w - 3, 1000), 0,
       "(12," + std::to_string(5 + h) + ")-(" + std::to_string(10 + w - 3) + "," + std::to_string(5 + h) + ") FF102030"},
      {SUiRect(10, 5, 300, 50), SUiRect(0, 0, 1000, 5 + h - 2), 0, ""},   // yu - 1 past the bottom
      {SUiRect(10, 5, 300, 50), SUiRect(0, 5 + h + 1, 1000, 1000), 0, ""},  // above the top
  };
  for (const Row& r : rows) {
    m_screen.lines.clear();
    f->DrawTextEx("abc", r.rect, 0xFF102030, false, r.align, 1, &r.clip, 0);
    if (r.want.empty()) {
      EXPECT_TRUE(m_screen.lines.empty()) << m_screen.lines.front();
    } else {
      ASSERT_EQ(m_screen.lines.size(), 1u);
      EXPECT_EQ(m_screen.lines[0], r.want);
    }
  }
}

TEST_F(FontTest, TheCharacterUnderAPointOrAtAWidthIsFound) {
  KnownFont* f = Known(12);
  const SUiRect rect(10, 0, 200, 20);
  struct Case {
    int x;
    bool found;
    int index;
    bool doubleByte, edge;
  } cases[] = {
      {11, true, 0, false, true},   // left half of 'a' (10..17)
      {15, true, 0, false, false},  // right half
      {19, true, 1, true, true},    // '中' at 18..33
      {30, true, 1, true, false},
      {35, true, 3, false, true},   // 'b' at 34..41
      {45, false, 0, false, true},  // past the text
      {5, false, 0, false, true},   // outside the rectangle
  };
  for (const Case& c : cases) {
    int32_t index = -1;
    bool db = false, edge = false;
    bool found = f->GetCharIndexAtPoint(SUiPoint(c.x, 5), &index, &db, &edge, "a中b", rect, 0, 0);
    EXPECT_EQ(found, c.found) << c.x;
    if (!found) continue;
    EXPECT_EQ(index, c.index) << c.x;
    EXPECT_EQ(db, c.doubleByte) << c.x;
    EXPECT_EQ(edge, c.edge) << c.x;
  }
  int32_t index = -1;
  bool db = false, edge = false;
  EXPECT_TRUE(f->GetCharIndexAtWidth(8, &index, &db, &edge, "a中b", 0, 0));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(db);
  EXPECT_TRUE(edge);  // 24 - 8 >= 16
  EXPECT_TRUE(f->GetCharIndexAtWidth(9, &index, &db, &edge, "a中b", 0, 0));
  EXPECT_FALSE(edge);  // 24 - 9 < 16
  EXPECT_FALSE(f->GetCharIndexAtWidth(33, &index, &db, &edge, "a中b", 0, 0));
}

TEST_F(FontTest, FlushDrawsEachPageOnceWithItsGlyphsUpright) {
  KnownFont* f = Known(12);
  m_device.draws.clear();
  Layout(f, "ab", SUiRect(5, 7, 99, 99), false);
  f->Flush();
  ASSERT_EQ(m_device.draws.size(), 1u);
  const uitest::RecordedDraw& d = m_device.draws[0];
  EXPECT_EQ(d.format, 26u);
  EXPECT_EQ(d.count, 12);
  EXPECT_EQ(d.primitives, 4);
  EXPECT_EQ(d.param.stages[0].texture, f->GetPage(0).param.stages[0].texture);
  EXPECT_EQ(d.param.stages[0].colorOp, ev_graph::EVGTOP_ADD);
  EXPECT_EQ(m_textures.uploads, 1);
  // First vertex: the quad's bottom-left corner, sampling the cell's start.
  EXPECT_FLOAT_EQ(d.F(0, 0), 5 - 0.5f);
  EXPECT_FLOAT_EQ(d.F(0, 1), 7 - 0.5f + 12);
  EXPECT_FLOAT_EQ(d.F(0, 6), 0.0f);
  EXPECT_FLOAT_EQ(d.F(2, 1), 7 - 0.5f);
  EXPECT_FLOAT_EQ(d.F(2, 6), 12.0f / 512);
  // Second glyph: cell 1, 14 pixels along.
  EXPECT_FLOAT_EQ(d.F(6, 5), 14.0f / 512);
  // Nothing new: nothing drawn and no upload.
  f->Flush();
  EXPECT_EQ(m_device.draws.size(), 1u);
  Layout(f, "ab", SUiRect(5, 7, 99, 99), false);
  f->Flush();
  EXPECT_EQ(m_textures.uploads, 1);
}

// A glyph quad keeps the depth the render device had when it was queued,
// whatever the depth is when the page is drawn.
TEST_F(FontTest, AGlyphQuadKeepsTheDepthOfItsQueueing) {
  KnownFont* f = Known(12);
  m_device.draws.clear();
  m_screen.depth = 0.25;
  Layout(f, "a", SUiRect(5, 7, 99, 99), false);
  m_screen.depth = 0.75;
  Layout(f, "b", SUiRect(50, 7, 99, 99), false);
  m_screen.depth = 1.0;
  f->Flush();
  ASSERT_EQ(m_device.draws.size(), 1u);
  const uitest::RecordedDraw& d = m_device.draws[0];
  ASSERT_EQ(d.count, 12);
  for (int v = 0; v < 6; ++v) EXPECT_FLOAT_EQ(d.F(v, 2), 0.25f) << v;
  for (int v = 6; v < 12; ++v) EXPECT_FLOAT_EQ(d.F(v, 2), 0.75f) << v;
}

// A clip reaching left of or above the screen is raised to 0 first: a
// glyph that starts at x = -6 is cut at 0 as if the clip began there.
TEST_F(FontTest, AClipWithANegativeCornerIsRaisedToTheScreensCorner) {
  KnownFont* f = Known(12);
  const SUiRect below(-10, -10, 200, 200), atZero(0, 0, 200, 200);
  auto raised = Layout(f, "a", SUiRect(-6, -3, 99, 99), false, 0, &below);
  auto zero = Layout(f, "a", SUiRect(-6, -3, 99, 99), false, 0, &atZero);
  ASSERT_EQ(raised.size(), 1u);
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(raised[0].x, 0);
  EXPECT_EQ(raised[0].y, 0);
  EXPECT_EQ(raised[0].srcX, zero[0].srcX);
  EXPECT_EQ(raised[0].width, zero[0].width);
  EXPECT_EQ(raised[0].height, zero[0].height);
  EXPECT_GT(raised[0].srcX, 0);
}

TEST_F(FontTest, WorldTextQueuesPerGlyphAndDrawsWithItsOwnStates) {
  KnownFont* f = Known(12);
  m_device.states[ev_graph::EVGRS_CULL_MODE] = 3;
  SUiVector pos{0, 0, 0}, right{2, 0, 0}, up{0, 3, 0};
  const uint32_t c = 0xFF00FF00u;
  f->DrawText3D("ab中", pos, right, up, &c, 0, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(right.x, 1.0f);  // the caller's vectors are normalised
  EXPECT_FLOAT_EQ(pos.x, 8 + 8 + 16);
  EXPECT_EQ(f->GetPage(0).world.size(), 3u);
  m_device.draws.clear();
  f->Flush();
  ASSERT_EQ(m_device.draws.size(), 1u);
  const uitest::RecordedDraw& d = m_device.draws[0];
  EXPECT_EQ(d.format, 25u);
  EXPECT_EQ(d.count, 18);
  // The second glyph's upper-right corner: 8 along, the size up.
  EXPECT_FLOAT_EQ(d.F(6 + 2, 0), 16.0f);
  EXPECT_FLOAT_EQ(d.F(6 + 2, 1), 12.0f);
  // Its cell is the second of row 0, 14 texels a cell: u from 14/512 over
  // its advance of 8, v over the whole cell, the bottom corners at v-end.
  const float uL = 14.0f / 512, uR = (14.0f + 8) / 512, vS = 0.0f, vE = 14.0f / 512;
  const float uv[6][2] = {{uL, vE}, {uL, vS}, {uR, vS}, {uR, vE}, {uL, vE}, {uR, vS}};
  for (int v = 0; v < 6; ++v) {
    EXPECT_FLOAT_EQ(d.F(6 + v, 4), uv[v][0]) << v;
    EXPECT_FLOAT_EQ(d.F(6 + v, 5), uv[v][1]) << v;
  }
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_CULL_MODE], 3u);
  EXPECT_TRUE(f->GetPage(0).world.empty());
}

// ---- real fonts --------------------------------------------------------------------

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using RealFontTest = FontTest;

TEST_F(RealFontTest, AnFtFontRasterisesFromItsFile) {
  EvUiFontManagerImpl_Ev manager(&m_device);
  IUiFont* font = manager.LoadFont("f", "DejaVu Sans", 16, 0, kDejaVu, 1);
  ASSERT_NE(font, nullptr);
  auto* f = static_cast<EvUiFontImpl_Ev*>(font);
  EXPECT_EQ(f->m_strKind, "ft");
  EXPECT_EQ(f->GetCellSize(), 16);
  EXPECT_EQ(f->GetTextWidth(" ", -1, 0), 8);  // a space advances half the size
  EXPECT_GT(f->GetTextWidth("H", -1, 0), 5);
  const auto& e = f->GetGlyph('H');
  int lit = 0;
  for (int row = 0; row < 16; ++row)
    for (int x = 0; x < 16; ++x)
      if (f->GetPage(0).pixels[size_t(e.row * 18 + row) * 2048 + size_t(e.column * 18 + x) * 4 + 3]) ++lit;
  EXPECT_GT(lit, 16);
  // Chinese text through the OEM code page: DejaVu lacks it, so the missing
  // glyph's box stands in, and nothing crashes.
  EXPECT_GT(f->GetTextWidth("中", -1, 0), 0);
}

// Cells are stored bottom row first: the bar of a "T" lies in the cell's
// last rows, an underscore in its first ones.
TEST_F(RealFontTest, AnFtCellIsStoredBottomRowFirst) {
  EvUiFontManagerImpl_Ev manager(&m_device);
  IUiFont* font = manager.LoadFont("f", "DejaVu Sans", 16, 0, kDejaVu, 1);
  ASSERT_NE(font, nullptr);
  auto* f = static_cast<EvUiFontImpl_Ev*>(font);
  ASSERT_GT(f->GetTextWidth("T_", -1, 0), 0);
  auto lit = [&](uint16_t key, int from, int to) {
    const auto& e = f->GetGlyph(key);
    int n = 0;
    for (int row = from; row < to; ++row)
      for (int x = 0; x < 16; ++x)
        if (f->GetPage(0).pixels[size_t(e.row * 18 + row) * 2048 + size_t(e.column * 18 + x) * 4 + 3]) ++n;
    return n;
  };
  EXPECT_GT(lit('T', 8, 16), lit('T', 0, 8));
  EXPECT_GT(lit('_', 0, 8), 0);
  EXPECT_EQ(lit('_', 8, 16), 0);
}

TEST_F(RealFontTest, FontsThatCannotBeMadeAreAbsentAndTheDefaultStandsIn) {
  EvUiFontManagerImpl_Ev manager(&m_device);
  ASSERT_NE(manager.LoadFont("normal", "DejaVu Sans", 12, 0, kDejaVu, 1), nullptr);
  struct Case {
    const char* name;
    const char* face;
    int size;
    const char* file;
    const char* logged;
  } cases[] = {
      {"missing", "x", 12, "no/such/font.ttf", "Read File no/such/font.ttf Error!"},
      {"zero", "x", 0, kDejaVu, ""},
      {"huge", "x", 100000, kDejaVu, ""},
      {"notafont", "x", 12, "/etc/hostname", "Create Font Error!"},
      // An empty file reads whole (nothing) and fails as a face.
      {"empty", "x", 12, "empty.ttf", "[EvUiFontImpl_Ev::Create] Create Font Error!(fontname = empty, fontfile = empty.ttf)"},
      {"substituted", "No Such Face", 12, "", ""},
      {"gdizero", "Arial", 0, "", ""},
  };
  Write("empty.ttf", "");
  for (const Case& c : cases) {
    m_lines.clear();
    EXPECT_EQ(manager.LoadFont(c.name, c.face, c.size, 0, c.file, 1), nullptr) << c.name;
    EXPECT_FALSE(HasLine("Serialize File")) << c.name;
    if (*c.logged) {
      EXPECT_TRUE(HasLine(c.logged)) << c.name;
    }
    EXPECT_FALSE(m_lines.empty()) << c.name;
    // The name falls back to the default font.
    EXPECT_EQ(manager.GetTextWidth("ab", -1, 0, c.name), manager.GetTextWidth("ab", -1, 0, "normal")) << c.name;
  }
}

TEST_F(RealFontTest, AGlyphThatABrokenFontRendersWithoutPixelsIsABlankOfItsAdvance) {
  // A bitmap font whose glyphs' boxes are broken: FreeType renders "A"
  // with a size but no pixel buffer.
  Write("broken.bdf",
        "STARTFONT 2.1\nFONT -1\nSIZE 8 75 75\nFONTBOUNDINGBOX \nSTARTPROPERTIES\nFONT_DESCENT 1\n"
        "ENDPROPERTIES\nCHARS 2\nSTARTCHAR A\nENCODING 60\nBBX 4 -1\nBITMAP\n600\nENDCHAR\n"
        "STARTCHAR b\nENCODING 9WIDT0\nBBX 4 8 0 -1\xf2" "AITMAP\x03" "800\nENDCHAR\nENDFONT\n");
  EvUiFontManagerImpl_Ev manager(&m_device);
  IUiFont* font = manager.LoadFont("broken", "Broken", 8, 0, "broken.bdf", 1);
  ASSERT_NE(font, nullptr);
  auto* f = static_cast<EvUiFontImpl_Ev*>(font);
  f->SetRenderDevice(&m_screen);
  for (uint16_t key = 0; key < 0x80; ++key) f->EnsureGlyph(key);
  const auto& e = f->GetGlyph('<');  // encoding 60
  const int c = f->GetCellSize();
  int lit = 0;
  for (int row = 0; row < c; ++row)
    for (int x = 0; x < c; ++x)
      if (f->GetPage(0).pixels[size_t(e.row * (c + 2) + row) * 2048 + size_t(e.column * (c + 2) + x) * 4 + 3]) ++lit;
  EXPECT_EQ(lit, 0);
  const uint32_t colour = 0xFFFFFFFF;
  f->DrawText("<A b", SUiRect(0, 0, 100, 20), &colour, true, 0, false, nullptr, 0);
  f->Flush();
}

// A "gdi" cell takes the DIB's rows in buffer order, which are bottom-up:
// a "T"'s bar lies in the cell's last rows, an underscore in its first ones.
// Only the alpha bytes are written, so the text shows in the vertex colour.
TEST_F(RealFontTest, AGdiCellIsStoredBottomRowFirstAndOnlyItsAlphaIsWritten) {
  EvUiFontManagerImpl_Ev manager(&m_device);
  IUiFont* font = manager.LoadFont("song", "宋体", 14, 0, "", 1);
  ASSERT_NE(font, nullptr);
  auto* f = static_cast<EvUiFontImpl_Ev*>(font);
  const int c = f->GetCellSize();
  ASSERT_GT(f->GetTextWidth("T_", -1, 0), 0);
  auto byteAt = [&](uint16_t key, int row, int x, int channel) {
    const auto& e = f->GetGlyph(key);
    return f->GetPage(0).pixels[size_t(e.row * (c + 2) + row) * 2048 + size_t(e.column * (c + 2) + x) * 4 +
                                size_t(channel)];
  };
  auto lit = [&](uint16_t key, int from, int to) {
    int n = 0;
    for (int row = from; row < to; ++row)
      for (int x = 0; x < c; ++x)
        if (byteAt(key, row, x, 3)) ++n;
    return n;
  };
  EXPECT_GT(lit('T', c / 2, c), lit('T', 0, c / 2));
  EXPECT_GT(lit('_', 0, c / 2), 0);
  EXPECT_EQ(lit('_', c / 2, c), 0);
  int coloured = 0;
  for (uint16_t key : {uint16_t('T'), uint16_t('_')})
    for (int row = 0; row < c; ++row)
      for (int x = 0; x < c; ++x)
        for (int channel = 0; channel < 3; ++channel)
          if (byteAt(key, row, x, channel)) ++coloured;
  EXPECT_EQ(coloured, 0);
}

// Bitmap fonts of 8-pixel cells whose glyphs come as mono bitmaps: a set
// bit is alpha 255 and a clear one 0. Each glyph sits t rows below the
// cell's top, t = (ascent x 8 / height - top) rounded, its top being its
// height above the baseline; its rows are stored bottom first over the
// blank rows below it, after a left margin of its bearing unless the
// bearing is negative or would push it past the cell.
TEST_F(RealFontTest, AMonoGlyphSitsAtItsBearingBelowTheAscentInItsBottomUpCell) {
  struct Glyph {
    char key;
    int width, height, xoff, yoff, dwidth;
    std::vector<uint8_t> rows;  // top row first, as the font lists them
    int margin, t, advance;
  };
  struct Font {
    const char* file;
    int ascent, descent;
    std::vector<Glyph> glyphs;
  };
  const Font fonts[] = {
      // ascent 7 of a height of 8: t = 7 - top.
      {"mono.bdf", 7, 1,
       {{'A', 3, 4, 2, 1, 6, {0xE0, 0xA0, 0xE0, 0x80}, 2, 2, 6},
        {'B', 3, 2, -1, 0, 4, {0xA0, 0x40}, 0, 5, 4},        // a negative bearing
        {'C', 7, 3, 3, 0, 5, {0xFE, 0x82, 0xFE}, 0, 4, 7},   // 3 + 7 is past the cell; the advance is the width
        {'D', 2, 3, 6, -1, 8, {0xC0, 0x40, 0xC0}, 6, 5, 8},  // 6 + 2 ends at the cell's edge
        {'E', 1, 1, 0, 6, 2, {0x80}, 0, 0, 2}}},             // up to the ascent
      // ascent 5 of a height of 7: 5 x 8 / 7 = 5.71, so t = 6 - top.
      {"short.bdf", 5, 2,
       {{'A', 3, 4, 2, 1, 6, {0xE0, 0xA0, 0xE0, 0x80}, 2, 1, 6},
        {'B', 3, 2, 1, 0, 4, {0xA0, 0x40}, 1, 4, 4}}},
  };
  for (const Font& font : fonts) {
    std::string bdf = "STARTFONT 2.1\nFONT -test-mono-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
                      "FONTBOUNDINGBOX 8 8 0 -1\nSTARTPROPERTIES 5\nPIXEL_SIZE 8\nFONT_ASCENT " +
                      std::to_string(font.ascent) + "\nFONT_DESCENT " + std::to_string(font.descent) +
                      "\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n";
    bdf += "CHARS " + std::to_string(font.glyphs.size()) + "\n";
    for (const Glyph& g : font.glyphs) {
      char head[160];
      std::snprintf(head, sizeof head,
                    "STARTCHAR %c\nENCODING %d\nSWIDTH 500 0\nDWIDTH %d 0\nBBX %d %d %d %d\nBITMAP\n", g.key, g.key,
                    g.dwidth, g.width, g.height, g.xoff, g.yoff);
      bdf += head;
      for (uint8_t r : g.rows) {
        char line[8];
        std::snprintf(line, sizeof line, "%02X\n", r);
        bdf += line;
      }
      bdf += "ENDCHAR\n";
    }
    bdf += "ENDFONT\n";
    Write(font.file, bdf);
    EvUiFontManagerImpl_Ev manager(&m_device);
    IUiFont* made = manager.LoadFont("mono", "Mono", 8, 0, font.file, 1);
    ASSERT_NE(made, nullptr) << font.file;
    auto* f = static_cast<EvUiFontImpl_Ev*>(made);
    const int c = f->GetCellSize();
    ASSERT_EQ(c, 8);
    for (const Glyph& g : font.glyphs) {
      f->EnsureGlyph(uint16_t(g.key));
      const auto& e = f->GetGlyph(uint16_t(g.key));
      ASSERT_TRUE(e.cached) << font.file << " " << g.key;
      EXPECT_EQ(e.advance, g.advance) << font.file << " " << g.key;
      const int rows = int(g.rows.size());
      const int below = c - (rows + g.t) > 0 ? c - (rows + g.t) : 0;
      int wrong = 0;
      for (int row = 0; row < c; ++row)
        for (int x = 0; x < c; ++x) {
          // Stored row `row` holds the bitmap's row rows - 1 - (row - below).
          const int r = rows - 1 - (row - below), bx = x - g.margin;
          const bool set = r >= 0 && r < rows && bx >= 0 && bx < g.width && (g.rows[size_t(r)] & (0x80 >> bx));
          const uint8_t alpha =
              f->GetPage(0).pixels[size_t(e.row * (c + 2) + row) * 2048 + size_t(e.column * (c + 2) + x) * 4 + 3];
          if (alpha != (set ? 255 : 0)) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << font.file << " " << g.key;
    }
  }
}

TEST_F(RealFontTest, AGdiFontTakesTheCellOfItsTextMetrics) {
  EvUiFontManagerImpl_Ev manager(&m_device);
  IUiFont* font = manager.LoadFont("song", "宋体", 14, 0, "", 1);
  ASSERT_NE(font, nullptr);
  auto* f = static_cast<EvUiFontImpl_Ev*>(font);
  EXPECT_EQ(f->m_strKind, "gdi");
  EXPECT_GE(f->GetCellSize(), 14);
  const int32_t w = f->GetTextWidth("中文", -1, 0);
  EXPECT_GT(w, 20);
  EXPECT_EQ(w, 2 * f->GetTextWidth("中", -1, 0));
  // Bytes that are no character get the replacement glyph's cell.
  EXPECT_GT(f->GetTextWidth("\x81", -1, 0), 0);
}

}  // namespace
