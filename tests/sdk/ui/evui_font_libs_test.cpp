// The UI's font manager opens FreeType at its first "ft" font: a manager
// alone maps nothing, and without FreeType an "ft" font is not made, with the
// reason said once, as when FreeType cannot start.
#include <gtest/gtest.h>

#include <evplat/win32/text_libs.h>

#include <string>

#include "support/lib_table_check.h"
#include "ui/evui_font_evimpl.h"
#include "ui_draw_support.h"
#include "ui_test_support.h"

namespace evui_font_libs_test {

using libtest::Mapped;
using ui::EvUiFontImpl_Ev;
using ui::EvUiFontManagerImpl_Ev;

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontLibsTest : public uitest::UiTest {
 protected:
  int CountLines(const std::string& part) const {
    int n = 0;
    for (const std::string& line : m_lines) n += line.find(part) != std::string::npos;
    return n;
  }

  uitest::RecordDevice m_device;
  uitest::MemoryTextures m_textures;
};

TEST_F(FontLibsTest, AManagerOpensFreeTypeAtItsFirstFtFont) {
  if (evplat::FreeTypeLoader().LoadCount() != 0) GTEST_SKIP() << "an earlier test of this process loaded it";
  {
    EvUiFontManagerImpl_Ev manager(&m_device);
    EXPECT_FALSE(Mapped("libfreetype.so.6"));
  }
  EXPECT_FALSE(Mapped("libfreetype.so.6"));
  EvUiFontManagerImpl_Ev manager(&m_device);
  ASSERT_NE(manager.LoadFont("f", "DejaVu Sans", 16, 0, kDejaVu, 1), nullptr);
  EXPECT_TRUE(Mapped("libfreetype.so.6"));
  ASSERT_NE(manager.LoadFont("g", "DejaVu Sans", 12, 0, kDejaVu, 1), nullptr);
  EXPECT_EQ(evplat::FreeTypeLoader().LoadCount(), 1);
}

TEST_F(FontLibsTest, WithoutFreeTypeAnFtFontIsNotMadeAndTheReasonIsSaidOnce) {
  const struct {
    const char* soname;
    const char* reason;
  } cases[] = {
      {"libev_no_such_freetype.so.6", "[UI] no FreeType: libev_no_such_freetype.so.6: cannot open shared object file"},
      {"libc.so.6", "[UI] no FreeType: libc.so.6 has no FT_Init_FreeType"},
  };
  for (const auto& c : cases) {
    evplat::FreeTypeLoader().UseForTest(c.soname);
    m_lines.clear();
    {
      EvUiFontManagerImpl_Ev manager(&m_device);
      EXPECT_EQ(manager.LoadFont("f", "DejaVu Sans", 16, 0, kDejaVu, 1), nullptr) << c.soname;
      EXPECT_EQ(manager.LoadFont("g", "DejaVu Sans", 12, 0, kDejaVu, 1), nullptr) << c.soname;
    }
    evplat::FreeTypeLoader().UseForTest(nullptr);
    EXPECT_EQ(CountLines("[UI] no FreeType: "), 1) << c.soname;
    EXPECT_EQ(CountLines(c.reason), 1) << c.soname;
    // Each font says what it always said when FreeType could not start.
    EXPECT_EQ(CountLines("Create Font Error!"), 2) << c.soname;
    EXPECT_EQ(CountLines("not made"), 2) << c.soname;
    // With the library back a new manager makes it.
    EvUiFontManagerImpl_Ev manager(&m_device);
    EXPECT_NE(manager.LoadFont("f", "DejaVu Sans", 16, 0, kDejaVu, 1), nullptr) << c.soname;
  }
}

}  // namespace evui_font_libs_test
