// The floating messages' glyph atlas of the sample client: every character
// of the messages drawn from the atlas (miss, dodge, parry, hits, entering
// and leaving battle) has a cell in "_client/number.csv", and that cell of
// the built texture shows the character as the interface's heading face
// draws it, not a blank or a stand-in box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "client_data_support.h"
#include "evplat/win32/gdi.h"
#include "graph/evg_image.h"

namespace float_glyph_test {
namespace {

struct Cell {
  int left, top, right, bottom;
};

std::map<std::string, Cell> AtlasCells() {
  std::map<std::string, Cell> cells;
  std::istringstream in(datatest::ReadAll(datatest::ClientDir() + "/local/chs/_client/number.csv.u8"));
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> c = datatest::CsvCells(line);
    if (c.size() < 5 || c[0] == "character") continue;
    cells[c[0]] = {std::atoi(c[1].c_str()), std::atoi(c[2].c_str()), std::atoi(c[3].c_str()),
                   std::atoi(c[4].c_str())};
  }
  return cells;
}

std::string MessageText(const std::string& key) {
  std::istringstream in(datatest::ReadAll(datatest::ClientDir() + "/local/chs/language/message.csv.u8"));
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> c = datatest::CsvCells(line);
    if (c.size() >= 2 && c[0] == key) return c[1];
  }
  return std::string();
}

// The UTF-8 characters of a text, one string each.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// Which pixels of a w x h square the heading face covers by half or more
// when it draws the character centred, as the interface would.
std::vector<bool> FontMask(const std::string& character, int w, int h) {
  std::vector<bool> mask(size_t(w) * h, false);
  std::string utf16;
  if (!datatest::Convert("UTF-8", "UTF-16LE", character, &utf16) || utf16.size() != 2) return mask;
  const WCHAR unit = WCHAR(uint8_t(utf16[0]) | uint8_t(utf16[1]) << 8);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HFONT font = CreateFontA(-h, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "\xBA\xDA\xCC\xE5");
  if (dc && bitmap && bits && font) {
    SelectObject(dc, bitmap);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    SIZE extent = {0, 0};
    GetTextExtentPoint32W(dc, &unit, 1, &extent);
    TextOutW(dc, (w - extent.cx) / 2, (h - extent.cy) / 2, &unit, 1);
    GdiFlush();
    const uint32_t* px = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = (px[i] & 0xFF) >= 128;
  }
  if (font) DeleteObject(font);
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  return mask;
}

TEST(FloatGlyphData, EveryCharacterOfTheAtlasMessagesShowsItsGlyph) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  EvImage atlas;
  ASSERT_TRUE(atlas.LoadFromFile((datatest::ClientDir() + "/packed/texture/float_number.tga").c_str()));
  const std::map<std::string, Cell> cells = AtlasCells();
  int checked = 0;
  for (const char* key : {"float_msg_miss", "float_msg_dodge", "float_msg_parry", "float_msg_half", "float_msg_hits",
                          "float_msg_enter_battle", "float_msg_leave_battle"}) {
    const std::string text = MessageText(key);
    ASSERT_FALSE(text.empty()) << key;
    for (const std::string& character : Characters(text)) {
      SCOPED_TRACE(std::string(key) + " " + character);
      const auto found = cells.find(character);
      ASSERT_NE(found, cells.end()) << "no atlas cell";
      const Cell& c = found->second;
      const int w = c.right - c.left, h = c.bottom - c.top;
      ASSERT_GT(w, 3);
      ASSERT_GT(h, 3);
      ASSERT_LE(c.right, atlas.m_nWidth);
      ASSERT_LE(c.bottom, atlas.m_nHeight);
      const std::vector<bool> font = FontMask(character, w, h);
      int both = 0, either = 0, lit = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = atlas.GetPixels() + (size_t(c.top + y) * atlas.m_nWidth + c.left + x) * 4;
          const bool shown = p[3] >= 128 && p[0] >= 128;
          const bool drawn = font[size_t(y) * w + x];
          lit += drawn;
          both += shown && drawn;
          either += shown || drawn;
        }
      ASSERT_GT(lit, 10) << "the heading face draws nothing for it";
      // The same glyph, give or take the odd edge pixel.
      EXPECT_GE(double(both) / either, 0.9) << both << " of " << either;
      ++checked;
    }
  }
  EXPECT_GE(checked, 16);
}

}  // namespace
}  // namespace float_glyph_test
