#include "ui/evui_language.h"

#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace ui;

namespace {

// A started base (the tables are read through its file system) and a table.
class LanguageTest : public uitest::UiTest {
 protected:
  EvUiLanguageTable m_table;
};

TEST_F(LanguageTest, WithoutALanguageEveryKeyStandsForItself) {
  EXPECT_STREQ(m_table.GetText("UI_OK"), "UI_OK");
  EXPECT_EQ(m_table.GetCurrentLanguage(), nullptr);
  EXPECT_EQ(m_table.GetCurrent(), "");
  EXPECT_FALSE(m_table.HasText("UI_OK", ""));
  EXPECT_EQ(m_table.GetText(nullptr), nullptr);
}

TEST_F(LanguageTest, TextsComeFromTheStridAndLanColumnsBelowTheTitleRow) {
  Write("a.csv",
        "// comment lines above the titles\n"
        "note,,\n"
        "NOTE,STRID,LAN\n"
        "x,UI_OK,确定\n"
        "x,UI_EMPTY,\n"
        "x,,skipped\n");
  ASSERT_TRUE(m_table.AddLanguage("zh", {"a.csv"}));
  EXPECT_EQ(m_table.GetCurrent(), "zh");
  EXPECT_STREQ(m_table.GetText("UI_OK"), "确定");
  EXPECT_STREQ(m_table.GetText("UI_EMPTY"), "");  // an empty text, not the key
  EXPECT_STREQ(m_table.GetText("UI_MISSING"), "UI_MISSING");
  EXPECT_TRUE(m_table.HasText("UI_OK", "zh"));
  EXPECT_TRUE(m_table.HasText("UI_EMPTY", ""));
  EXPECT_FALSE(m_table.HasText("UI_OK", "fr"));
  EXPECT_EQ(m_table.FindLanguage("zh")->GetTextCount(), 2);
}

TEST_F(LanguageTest, ATableWithoutLanGivesEmptyTextsAndDuplicatesKeepTheFirst) {
  Write("one.csv", "STRID,OTHER\nUI_A,x\n");
  Write("two.csv", "STRID,LAN\nUI_A,second\nUI_B,b\nUI_B,again\n");
  ASSERT_TRUE(m_table.AddLanguage("zh", {"one.csv", "two.csv"}));
  EXPECT_STREQ(m_table.GetText("UI_A"), "");
  EXPECT_STREQ(m_table.GetText("UI_B"), "b");
  EXPECT_TRUE(HasLine("[UI 语言] 存在相同的字符串索引在文件\"two.csv\"中\n"));
  int count = 0;
  for (const std::string& l : m_lines) count += l.find("[UI 语言]") != std::string::npos ? 1 : 0;
  EXPECT_EQ(count, 2);  // UI_A again in two.csv, UI_B twice there
}

TEST_F(LanguageTest, AFileThatFailsStopsTheFilesAfterIt) {
  Write("good.csv", "STRID,LAN\nUI_A,a\n");
  Write("notitle.csv", "ID,LAN\nUI_B,b\n");
  Write("late.csv", "STRID,LAN\nUI_C,c\n");
  ASSERT_TRUE(m_table.AddLanguage("one", {"good.csv", "missing.csv", "late.csv"}));
  ASSERT_TRUE(m_table.AddLanguage("two", {"notitle.csv", "late.csv"}));
  EXPECT_TRUE(m_table.HasText("UI_A", "one"));
  EXPECT_FALSE(m_table.HasText("UI_C", "one"));
  EXPECT_FALSE(m_table.HasText("UI_B", "two"));
  EXPECT_FALSE(m_table.HasText("UI_C", "two"));
  EXPECT_FALSE(m_table.LoadFiles(m_table.FindLanguage("two")));
  EXPECT_FALSE(m_table.LoadFiles(nullptr));
}

TEST_F(LanguageTest, TheFirstLanguageIsCurrentUntilAnotherIsSelected) {
  Write("en.csv", "STRID,LAN\nUI_OK,OK\n");
  Write("zh.csv", "STRID,LAN\nUI_OK,确定\n");
  ASSERT_TRUE(m_table.AddLanguage("en", {"en.csv"}));
  ASSERT_TRUE(m_table.AddLanguage("zh", {"zh.csv"}));
  EXPECT_FALSE(m_table.AddLanguage("zh", {"en.csv"}));  // refused, nothing read
  EXPECT_STREQ(m_table.GetText("UI_OK"), "OK");
  EXPECT_FALSE(m_table.SelectLanguage("fr"));
  EXPECT_STREQ(m_table.GetText("UI_OK"), "OK");
  EXPECT_TRUE(m_table.SelectLanguage("zh"));
  EXPECT_STREQ(m_table.GetText("UI_OK"), "确定");
  EXPECT_EQ(*m_table.GetFiles("zh"), (std::vector<std::string>{"zh.csv"}));
}

TEST_F(LanguageTest, ReloadAllReadsTheFilesAgain) {
  Write("zh.csv", "STRID,LAN\nUI_OK,old\n");
  ASSERT_TRUE(m_table.AddLanguage("zh", {"zh.csv"}));
  Write("zh.csv", "STRID,LAN\nUI_NEW,new\n");
  m_table.ReloadAll();
  EXPECT_STREQ(m_table.GetText("UI_OK"), "UI_OK");
  EXPECT_STREQ(m_table.GetText("UI_NEW"), "new");
  EXPECT_FALSE(HasLine("[UI 语言]"));  // a reload is no duplicate
}

}  // namespace
