// The font manager's own rules, which every back end shares: which font a
// name picks, what loading a known name does and which font is the default,
// through the start file that loads the UI's fonts.
#include "ui/evui_interfaces.h"

#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace evui_interfaces_test {

using FontManagerTest = UiTest;

TEST_F(FontManagerTest, WithoutAnyFontEveryForwardingOperationAnswersZero) {
  TestFontManager fonts;
  const SUiRect rect(0, 0, 99, 19);
  const uint32_t colour = 0xFFFFFFFF;
  for (const char* name : {"", "normal", "unknown"}) {
    int32_t index = 7;
    bool doubleByte = false;
    bool edge = false;
    EXPECT_EQ(fonts.GetFontHeight(name), 0) << name;
    EXPECT_EQ(fonts.GetTextWidth("abc", -1, 0, name), 0) << name;
    EXPECT_EQ(fonts.GetTextHeight("abc", -1, 0, name), 0) << name;
    EXPECT_FALSE(fonts.DrawText("abc", rect, &colour, false, 0, false, nullptr, 0, name)) << name;
    EXPECT_FALSE(fonts.GetCharIndexAtPoint(SUiPoint(5, 5), &index, &doubleByte, &edge, "abc", rect, 0, 0, name))
        << name;
    EXPECT_FALSE(fonts.GetCharIndexAtWidth(5, &index, &doubleByte, &edge, "abc", 0, 0, name)) << name;
    EXPECT_EQ(index, 7) << name;
  }
  EXPECT_EQ(fonts.GetDefaultFont(), nullptr);
  EXPECT_TRUE(fonts.created.empty());
}

// The second "normal" differs in every argument; "big" has a render size.
const char kStart[] =
    "<Ui><Config><Fonts>\n"
    "  <Font TextFace=\"宋体\" Name=\"normal\" Size=\"12\" />\n"
    "  <Font TextFace=\"黑体\" Name=\"normal\" Size=\"20\" RenderSize=\"24\" File=\"other.ttf\" />\n"
    "  <Font TextFace=\"黑体\" Name=\"big\" Size=\"16\" RenderSize=\"18\" />\n"
    "</Fonts></Config></Ui>\n";

TEST_F(FontManagerTest, AKnownNameKeepsItsFontAndTheFirstFontIsTheDefault) {
  Write("fonts.xml", kStart);
  ASSERT_TRUE(StartDesktop("fonts.xml"));
  EXPECT_EQ(m_fonts->created, (std::vector<std::string>{"normal", "big"}));
  EXPECT_EQ(m_fonts->GetFontCount(), 2);
  IUiFont* normal = m_fonts->FindFont("normal");
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(normal->GetTextFace(), "宋体");
  EXPECT_EQ(normal->m_iSize, 12);
  EXPECT_EQ(normal->m_iLineHeight, 12);
  EXPECT_EQ(normal->m_strFile, "");
  // Loading the name again hands back the same font, unchanged.
  EXPECT_EQ(m_fonts->LoadFont("normal", "x", 30, 31, "x.ttf", 2), normal);
  EXPECT_EQ(normal->m_iSize, 12);
  EXPECT_EQ(m_fonts->GetFontCount(), 2);
  EXPECT_EQ(m_fonts->GetDefaultFont(), normal);
  EXPECT_EQ(m_fonts->GetFontHeight("big"), 18);
}

TEST_F(FontManagerTest, AnUnknownNameMeasuresAndDrawsWithTheDefaultFont) {
  Write("fonts.xml", kStart);
  ASSERT_TRUE(StartDesktop("fonts.xml"));
  auto* normal = static_cast<TestFont*>(m_fonts->FindFont("normal"));
  auto* big = static_cast<TestFont*>(m_fonts->FindFont("big"));
  big->pixels = 10;
  const uint32_t colour = 0xFF00FF00;
  EXPECT_EQ(m_fonts->GetFontHeight("nope"), 12);
  EXPECT_EQ(m_fonts->GetTextWidth("abc", -1, 0, "nope"), 24);
  EXPECT_EQ(m_fonts->GetTextWidth("abc", -1, 0, "big"), 30);
  EXPECT_TRUE(m_fonts->DrawText("hi", SUiRect(0, 0, 99, 19), &colour, false, 0, false, nullptr, 0, "nope"));
  EXPECT_EQ(normal->drawn, (std::vector<std::string>{"hi"}));
  EXPECT_TRUE(big->drawn.empty());

  // Naming a font that is not loaded keeps the default; a loaded one takes over.
  EXPECT_FALSE(m_fonts->SetDefaultFont("nope"));
  EXPECT_EQ(m_fonts->GetDefaultFont(), normal);
  EXPECT_EQ(m_fonts->GetTextWidth("abc", -1, 0, ""), 24);
  EXPECT_TRUE(m_fonts->SetDefaultFont("big"));
  EXPECT_EQ(m_fonts->GetDefaultFont(), big);
  EXPECT_EQ(m_fonts->GetTextWidth("abc", -1, 0, ""), 30);
  EXPECT_EQ(m_fonts->GetTextWidth("abc", -1, 0, "nope"), 30);
  EXPECT_EQ(m_fonts->GetFontHeight("nope"), 18);
}

}  // namespace evui_interfaces_test
