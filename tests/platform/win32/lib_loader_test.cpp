// The window and font libraries are opened at their first use: each table
// holds exactly the functions a linked call of those names would reach,
// nothing is mapped before it is needed, and a missing library or function
// is one line of reason: the load refuses, the failure is remembered, and a
// table an earlier load filled stays usable.
#include "evplat/win32/lib_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "evplat/win32/gdi.h"
#include "evplat/win32/glfw_lib.h"
#include "evplat/win32/text_libs.h"
#include "evplat/win32/user.h"
#include "support/lib_table_check.h"

namespace lib_loader_test {

using libtest::Mapped;
using libtest::TableRow;

HFONT SongFont() {
  return CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "SimSun");
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(LibLoaderTest, TheTablesHoldTheFunctionOfEachNameFromItsOwnLibrary) {
  std::string why;
  ASSERT_TRUE(evplat::LoadGlfw(&why)) << why;
  ASSERT_TRUE(evplat::LoadFreeType(&why)) << why;
  ASSERT_TRUE(evplat::LoadFontconfig(&why)) << why;
  std::vector<TableRow> rows;
#define EV_GLFW_ROW(name) rows.push_back({#name, reinterpret_cast<void*>(evplat::g_glfw.name), "libglfw.so"});
  EVPLAT_GLFW_FUNCTIONS(EV_GLFW_ROW)
#undef EV_GLFW_ROW
#define EV_FT_ROW(name) rows.push_back({#name, reinterpret_cast<void*>(evplat::g_freeType.name), "libfreetype.so"});
  EVPLAT_FREETYPE_FUNCTIONS(EV_FT_ROW)
#undef EV_FT_ROW
#define EV_FC_ROW(name) rows.push_back({#name, reinterpret_cast<void*>(evplat::g_fontconfig.name), "libfontconfig.so"});
  EVPLAT_FONTCONFIG_FUNCTIONS(EV_FC_ROW)
#undef EV_FC_ROW
  EXPECT_EQ(rows.size(), 51u + 14u + 9u);
  EXPECT_EQ(sizeof(evplat::GlfwLib), 51 * sizeof(void*));
  EXPECT_EQ(sizeof(evplat::FreeTypeLib), 14 * sizeof(void*));
  EXPECT_EQ(sizeof(evplat::FontconfigLib), 9 * sizeof(void*));
  libtest::ExpectRowsAreTheirLibrarysSymbols(rows);
}

TEST(LibLoaderTest, NoWindowOrFontLibraryIsInTheProcessBeforeItIsFirstNeeded) {
  if (evplat::GlfwLoader().LoadCount() || evplat::FreeTypeLoader().LoadCount() ||
      evplat::FontconfigLoader().LoadCount())
    GTEST_SKIP() << "an earlier test of this process loaded them";
  const char* window = getenv("EVPLAT_WINDOW");
  if (!window || std::strcmp(window, "null") != 0) GTEST_SKIP() << "not on the null window back end";
  const char* const windowLibs[] = {"libglfw.so.3", "libX11.so.6", "libxcb.so.1"};
  const char* const fontLibs[] = {"libfreetype.so.6", "libfontconfig.so.1"};
  for (const char* lib : windowLibs) EXPECT_FALSE(Mapped(lib)) << lib;
  for (const char* lib : fontLibs) EXPECT_FALSE(Mapped(lib)) << lib;
  // The null window back end, and bitmaps drawn without text.
  EXPECT_STREQ(EvPlatWindowBackend(), "null");
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = 8;
  info.bmiHeader.biHeight = 8;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  SelectObject(dc, bitmap);
  RECT all = {0, 0, 8, 8};
  EXPECT_EQ(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
  for (const char* lib : windowLibs) EXPECT_FALSE(Mapped(lib)) << lib;
  for (const char* lib : fontLibs) EXPECT_FALSE(Mapped(lib)) << lib;
  // The first font opens both font libraries, once, and still no window's.
  HFONT font = SongFont();
  EXPECT_NE(font, nullptr);
  for (const char* lib : fontLibs) EXPECT_TRUE(Mapped(lib)) << lib;
  EXPECT_FALSE(Mapped("libglfw.so.3"));
  HFONT second = SongFont();
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(evplat::FreeTypeLoader().LoadCount(), 1);
  EXPECT_EQ(evplat::FontconfigLoader().LoadCount(), 1);
  DeleteObject(second);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// A table listing functions of two libraries: only the first is in libfreetype.
#define EV_TEST_MIXED_FUNCTIONS(X) \
  X(FT_Init_FreeType)              \
  X(FcInit)
struct MixedLib {
  EV_TEST_MIXED_FUNCTIONS(EVPLAT_LIB_MEMBER)
  EVPLAT_LIB_RESOLVER(EV_TEST_MIXED_FUNCTIONS)
};

TEST(LibLoaderTest, AMissingLibraryOrFunctionIsOneLineOfReasonAndTheTableIsLeftAsItWas) {
  const struct {
    const char* soname;
    const char* reason;
  } cases[] = {
      {"libev_no_such_library.so.1", "libev_no_such_library.so.1: cannot open shared object file"},
      {"libc.so.6", "libc.so.6 has no FT_Init_FreeType"},
      {"libfreetype.so.6", "libfreetype.so.6 has no FcInit"},
  };
  for (const auto& c : cases) {
    evplat::LibLoader loader(c.soname);
    MixedLib table;
    for (int call = 0; call < 3; ++call) {
      std::string why;
      EXPECT_FALSE(loader.Load(table, &why)) << c.soname;
      EXPECT_EQ(why.find(c.reason), 0u) << why;
      EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
    EXPECT_EQ(loader.LoadCount(), 1) << c.soname << ": the failure is remembered";
    EXPECT_TRUE(table.FT_Init_FreeType == nullptr && table.FcInit == nullptr) << c.soname;
  }
  // A filled table stays filled through a later failed load, and a load of
  // the library again finds the same functions.
  evplat::LibLoader loader("libfreetype.so.6");
  evplat::FreeTypeLib table;
  std::string why;
  ASSERT_TRUE(loader.Load(table, &why)) << why;
  const evplat::FreeTypeLib first = table;
  loader.UseForTest("libev_no_such_freetype.so.6");
  EXPECT_EQ(loader.Soname(), "libev_no_such_freetype.so.6");
  EXPECT_FALSE(loader.Load(table, &why));
  EXPECT_EQ(std::memcmp(&table, &first, sizeof table), 0);
  loader.UseForTest(nullptr);
  EXPECT_EQ(loader.Soname(), "libfreetype.so.6");
  EXPECT_TRUE(loader.Load(table, &why));
  EXPECT_EQ(std::memcmp(&table, &first, sizeof table), 0);
  EXPECT_EQ(loader.LoadCount(), 3);
}

TEST(LibLoaderTest, WithoutFreeTypeOrFontconfigNoFontIsMadeAndTheReasonIsOneLine) {
  const struct {
    evplat::LibLoader& (*loader)();
    const char* soname;
    const char* line;
  } cases[] = {
      {evplat::FreeTypeLoader, "libev_no_such_freetype.so.6",
       "[gdi] no fonts: libev_no_such_freetype.so.6: cannot open shared object file"},
      {evplat::FontconfigLoader, "libc.so.6", "[gdi] no fonts: libc.so.6 has no FcInit"},
  };
  for (const auto& c : cases) {
    c.loader().UseForTest(c.soname);
    testing::internal::CaptureStderr();
    HFONT first = SongFont();
    HFONT second = SongFont();
    const std::string said = testing::internal::GetCapturedStderr();
    c.loader().UseForTest(nullptr);
    EXPECT_EQ(first, nullptr) << c.soname;
    EXPECT_EQ(second, nullptr) << c.soname;
    EXPECT_EQ(CountOf(said, "[gdi] no fonts: "), 1) << said;
    EXPECT_EQ(CountOf(said, c.line), 1) << said;
    // The libraries the game ships with make fonts again once asked for.
    HFONT again = SongFont();
    EXPECT_NE(again, nullptr) << c.soname;
    DeleteObject(again);
  }
}

}  // namespace lib_loader_test
