#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "sdk/base/ev_file_test_support.h"

using ev_base::EvArchive;
using ev_base::EvMemoryArchive;

namespace {

// The parse-error text the document builds, assembled from hand-worked
// positions.
std::string ErrorText(const char* source, int line, int column, const std::string& excerpt,
                      int caret, const char* message) {
  char head[100];
  snprintf(head, sizeof head, "' 时出错。第 %d 行，位置：%d\n    ", line, column);
  return std::string("处理INI '") + source + head + excerpt + "\n    " +
         std::string(static_cast<size_t>(caret), '-') + "^\n" + message;
}

class IniTest : public evtest::BaseLogTest {};

// ---- the exact first error -------------------------------------------------------

struct BadCase {
  const char* name;
  std::string text;
  int line;
  int column;
  std::string excerpt;
  int caret;
  const char* message;
};

class IniBadTextTest : public IniTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(IniBadTextTest, ReportsTheFirstErrorExactly) {
  const BadCase& c = GetParam();
  EvIni ini;
  EXPECT_FALSE(ini.LoadString(c.text.c_str()));
  EXPECT_EQ(ini.GetLastError(),
            ErrorText("字符串", c.line, c.column, c.excerpt, c.caret, c.message));
  EXPECT_FALSE(ini.IsLoaded());
}

const std::string kLongTail = std::string(40, 'z');
const std::string kGbkRun = [] {
  std::string s;
  for (int i = 0; i < 15; ++i) s += "中";
  return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, IniBadTextTest,
    ::testing::Values(
        BadCase{"Bom", "\xEF\xBB\xBF[a]\n", 0, 1, "\xEF\xBB\xBF[a]", 0, "项包含了错误的字符。"},
        BadCase{"OpenSection", "[abc", 0, 4, "[abc", 3, "区未关闭。"},
        BadCase{"BareBracket", "[", 0, 1, "[", 0, "区未关闭。"},
        BadCase{"OpenSectionLeadByte", "[\xB0", 0, 2, "[\xB0", 1, "区未关闭。"},
        BadCase{"AfterSection", "[a] x", 0, 5, "[a] x", 4, "区定义的后方不能出现其他字符。"},
        BadCase{"NoEquals", "[a]\nk v", 1, 3, "k v", 2, "项名和项值之间必须用等号相连。"},
        BadCase{"KeyAtEnd", "[a]\nkey", 1, 3, "key", 2, "项名后面应该有等号。"},
        BadCase{"NoValue", "[a]\nkey =", 1, 5, "key =", 4, "项必须有值。"},
        BadCase{"OpenQuote", "[a]\nk = \"abc", 1, 8, "k = \"abc", 7, "字符串未结束。"},
        BadCase{"QuoteEndsInBackslash", "[a]\nk = \"ab\\", 1, 8, "k = \"ab\\", 7,
                "字符串未结束。"},
        BadCase{"QuoteEndsInLeadByte", "[a]\nk = \"\xB0", 1, 6, "k = \"\xB0", 5,
                "字符串未结束。"},
        BadCase{"WordEndsInBackslash", "[a]\nk = ab\\", 1, 7, "k = ab\\", 6, "字符串未结束。"},
        BadCase{"LoneMinus", "[a]\nk = - \n", 2, 0, "k = - ", 0, "数字格式错误。"},
        BadCase{"BadValue", "[a]\nk = +1", 1, 5, "k = +1", 4, "值包含了错误的字符。"},
        BadCase{"GbkValue", "[a]\nk = 中文", 1, 5, "k = 中文", 4, "值包含了错误的字符。"},
        BadCase{"FullStopValue", "[a]\nk = .5", 1, 5, "k = .5", 4, "值包含了错误的字符。"},
        BadCase{"RepeatedKey", "[a]\nk=1\nK=2", 2, 3, "K=2", 2, "同一区内的项名重复。"},
        BadCase{"ItemBeforeHeader", "k=1", 0, 3, "k=1", 2, "同一区内的项名重复。"},
        BadCase{"TwoWords", "[a]\nk = a b", 1, 7, "k = a b", 6, "项定义的后方不能出现其他字符。"},
        BadCase{"CapitalX", "[a]\nk = 0X1F", 1, 6, "k = 0X1F", 5, "项定义的后方不能出现其他字符。"},
        BadCase{"NumberThenWord", "[a]\nk = 12abc", 1, 7, "k = 12abc", 6,
                "项定义的后方不能出现其他字符。"},
        BadCase{"SingleSlash", "[a]\n/k = 1", 1, 1, "/k = 1", 0, "项包含了错误的字符。"},
        BadCase{"AfterGbkString", "[a]\nk = \"中文\" x", 1, 12, "k = \"中文\" x", 11,
                "项定义的后方不能出现其他字符。"},
        BadCase{"LongLineStartsLate", "[a]\nkey = " + std::string(40, 'x') + " y", 1, 48,
                std::string(19, 'x') + " y", 20, "项定义的后方不能出现其他字符。"},
        BadCase{"LongLineIsCut", "[a]\nk = 1 x" + kLongTail, 1, 7,
                ("k = 1 x" + kLongTail).substr(0, 30), 6, "项定义的后方不能出现其他字符。"},
        BadCase{"GbkLineStepsByCharacters", "[a]\nk = \"" + kGbkRun + "\" x", 1, 38,
                kGbkRun.substr(12) + "\" x", 20, "项定义的后方不能出现其他字符。"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(IniTest, WhatWasReadBeforeAnErrorStays) {
  EvIni ini;
  EXPECT_FALSE(ini.LoadString("[a]\nx = 1\ny = 0X1F\nz = 3\n"));
  int v = -1;
  EXPECT_TRUE(ini.GetInt("a", "x", v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(ini.GetItemType("a", "y"), EVINI_INT);
  EXPECT_STREQ(ini.GetString("a", "y"), "0");
  EXPECT_EQ(ini.GetItem("a", "z"), nullptr);
}

TEST_F(IniTest, ErrorTextOfAFileNamesTheFile) {
  char pattern[] = "/tmp/evini_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string path = std::string(pattern) + "/bad.ini";
  FILE* f = fopen(path.c_str(), "wb");
  fputs("# settings\n[a]\nk = ?\n", f);
  fclose(f);
  EvIni ini;
  EXPECT_FALSE(ini.LoadFile(path.c_str()));
  EXPECT_EQ(ini.GetLastError(), std::string("处理INI '") + path +
                                    "' 时出错。第 2 行，位置：5\n    k = ?\n    ----^\n"
                                    "值包含了错误的字符。");
  remove(path.c_str());
  rmdir(pattern);
}

TEST_F(IniTest, OnErrorCaretLimits) {
  EvIni ini;
  ini.OnError("f", "m", 1, 2, "abc", 99);
  EXPECT_EQ(ini.GetLastError(), std::string("处理INI 'f' 时出错。第 1 行，位置：2\n    abc\n    ") +
                                    std::string(10, '-') + "^\nm");
  ini.OnError("f", "m", 1, 2, "abc", -3);
  EXPECT_EQ(ini.GetLastError(), std::string("处理INI 'f' 时出错。第 1 行，位置：2\n    abc\n    ^\nm"));
  ini.OnError("f", "m", 0, 0, nullptr, 5);
  EXPECT_EQ(ini.GetLastError(), std::string("处理INI 'f' 时出错。第 0 行，位置：0\n    m"));
}

// ---- what good text becomes ------------------------------------------------------

struct GoodCase {
  std::string value;  // text after "k = "
  int type;
  std::string stored;
};

class IniValueTest : public IniTest, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(IniValueTest, StoresTheTypedValue) {
  const GoodCase& c = GetParam();
  EvIni ini;
  std::string text = "[s]\nk = " + c.value + "\n";
  ASSERT_TRUE(ini.LoadString(text.c_str())) << ini.GetLastError();
  EXPECT_EQ(ini.GetItemType("s", "k"), c.type);
  ASSERT_NE(ini.GetString("s", "k"), nullptr);
  EXPECT_EQ(std::string(ini.GetString("s", "k")), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniValueTest,
    ::testing::Values(GoodCase{"-12", EVINI_INT, "-12"}, GoodCase{"007", EVINI_INT, "7"},
                      GoodCase{"- 5", EVINI_INT, "-5"}, GoodCase{"4294967297", EVINI_INT, "1"},
                      GoodCase{"2.", EVINI_FLOAT, "2.000000"},
                      GoodCase{"1.5", EVINI_FLOAT, "1.500000"},
                      GoodCase{"-0.5", EVINI_FLOAT, "-0.500000"},
                      GoodCase{"0xff", EVINI_HEX, "0xFF"}, GoodCase{"0x", EVINI_HEX, "0x0"},
                      GoodCase{"0x123456789", EVINI_HEX, "0x23456789"},
                      GoodCase{"true", EVINI_BOOL, "true"}, GoodCase{"false", EVINI_BOOL, "false"},
                      GoodCase{"true;c", EVINI_BOOL, "true"}, GoodCase{"true//c", EVINI_BOOL, "true"},
                      GoodCase{"True", EVINI_STRING, "True"},
                      GoodCase{"trueish", EVINI_STRING, "trueish"},
                      GoodCase{"true/x", EVINI_STRING, "true/x"},
                      GoodCase{"value # note", EVINI_STRING, "value"},
                      GoodCase{"a\tb", EVINI_STRING, "a\tb"},
                      GoodCase{"a\\ b", EVINI_STRING, "a\\ b"},
                      GoodCase{"\"a\\\"b\"", EVINI_STRING, "a\\\"b"},
                      GoodCase{"\"two\nlines\"", EVINI_STRING, "two\nlines"},
                      GoodCase{"\"中文\"", EVINI_STRING, "中文"},
                      GoodCase{"\"\x95\\\"", EVINI_STRING, "\x95\\"},
                      GoodCase{"\"\"", EVINI_STRING, ""}, GoodCase{"_x{}|~", EVINI_STRING, "_x{}|~"},
                      GoodCase{"\n\n  9", EVINI_INT, "9"}));

TEST_F(IniTest, EmptyAndCommentOnlyTextsAreEmptyDocuments) {
  for (const char* text : {"", "  \r\n\t", "# a\n; b\n// c\n   # d"}) {
    EvIni ini;
    EXPECT_TRUE(ini.LoadString(text)) << text;
    EXPECT_EQ(ini.SectionCount(), 0);
    EXPECT_TRUE(ini.IsLoaded());
    EXPECT_STREQ(ini.GetFileName(), "字符串");
    EXPECT_FALSE(ini.Enumerate(nullptr, 0));
    EXPECT_EQ(ini.SaveToString(), "");
    EvMemoryArchive ar;
    ar.BeginWrite(16);
    EXPECT_FALSE(ini.SaveToArchive(&ar));
    EXPECT_EQ(ar.Length(), 0);
  }
}

TEST_F(IniTest, SectionsAndKeys) {
  EvIni ini;
  ASSERT_TRUE(ini.LoadString("[  game system  ] # c\n"
                             "a = 1\n"
                             "[]\n"
                             "e = 2\n"
                             "[GAME SYSTEM]\n"
                             "b = 3\n"
                             "[中文]\n"
                             "{key}|~ = 4 ; c\n"
                             "9lives\n=\n5\n"))
      << ini.GetLastError();
  ASSERT_EQ(ini.SectionCount(), 3);
  EXPECT_STREQ(ini.GetSectionAt(0)->GetName(), "game system");
  EXPECT_STREQ(ini.GetSectionAt(1)->GetName(), "");
  EXPECT_EQ(ini.GetSectionAt(0)->ItemCount(), 2);
  int v = 0;
  EXPECT_TRUE(ini.GetInt("Game System", "B", v));
  EXPECT_EQ(v, 3);
  EXPECT_TRUE(ini.GetInt("", "e", v));
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(ini.GetInt("中文", "{KEY}|~", v));
  EXPECT_EQ(v, 4);
  EXPECT_TRUE(ini.GetInt("中文", "9lives", v));
  EXPECT_EQ(v, 5);

  EvIni again;
  EXPECT_FALSE(again.LoadString("[a]\nx=1\n[A]\nX=2\n"));
  EXPECT_NE(std::string(again.GetLastError()).find("同一区内的项名重复。"), std::string::npos);
}

// ---- getters ---------------------------------------------------------------------

TEST_F(IniTest, TypedGetters) {
  EvIni ini;
  ASSERT_TRUE(ini.LoadString("[s]\n"
                             "str = True\n"
                             "num = \"12abc\"\n"
                             "f = 1.5\n"
                             "h = 0xFF\n"
                             "b = true\n"
                             "i = -7\n"
                             "nf = -2.75\n"));
  bool b = false;
  EXPECT_TRUE(ini.GetBool("s", "str", b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(ini.GetItem("s", "str")->GetBool());
  EXPECT_TRUE(ini.GetBool("s", "num", b));
  EXPECT_TRUE(b);

  int i = 0;
  EXPECT_TRUE(ini.GetInt("s", "f", i));
  EXPECT_EQ(i, 1);
  b = false;
  EXPECT_TRUE(ini.GetBool("s", "f", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(ini.GetInt("s", "h", i));
  EXPECT_EQ(i, 255);
  float f = 0;
  EXPECT_TRUE(ini.GetFloat("s", "h", f));
  EXPECT_EQ(f, 255.0f);
  EXPECT_TRUE(ini.GetInt("s", "b", i));
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(ini.GetFloat("s", "b", f));
  EXPECT_EQ(f, 1.0f);
  EXPECT_TRUE(ini.GetInt("s", "num", i));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(ini.GetInt("s", "nf", i));
  EXPECT_EQ(i, -2);

  uint32_t u = 0;
  EXPECT_TRUE(ini.GetLong("s", "i", u));
  EXPECT_EQ(u, 0xFFFFFFF9u);
  int8_t i8 = 0;
  uint8_t u8 = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  long l = 0;
  EXPECT_TRUE(ini.GetInt("s", "i", i8));
  EXPECT_TRUE(ini.GetInt("s", "i", u8));
  EXPECT_TRUE(ini.GetInt("s", "i", i16));
  EXPECT_TRUE(ini.GetInt("s", "i", u16));
  EXPECT_TRUE(ini.GetInt("s", "i", l));
  EXPECT_EQ(i8, -7);
  EXPECT_EQ(u8, 249);
  EXPECT_EQ(i16, -7);
  EXPECT_EQ(u16, 65529);
  EXPECT_EQ(l, -7);

  // Missing items leave the caller's default.
  i = 42;
  EXPECT_FALSE(ini.GetInt("s", "none", i));
  EXPECT_FALSE(ini.GetInt("none", "i", i));
  EXPECT_EQ(i, 42);
  EXPECT_EQ(ini.GetString("s", "none"), nullptr);
  EXPECT_EQ(ini.GetStdString("s", "none"), "");
  EXPECT_EQ(ini.GetStdString("s", "str"), "True");

  char buf[4];
  EXPECT_TRUE(ini.GetText("s", "num", buf, sizeof buf));
  EXPECT_STREQ(buf, "12a");
  EXPECT_FALSE(ini.GetText("s", "none", buf, sizeof buf));
  EXPECT_STREQ(buf, "");
}

struct ConversionCase {
  const char* text;
  int type;
  bool docBool;
  bool itemBool;
  int asInt;
  float asFloat;
};

class IniConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(IniConversionTest, ConvertsByType) {
  const ConversionCase& c = GetParam();
  EvIni ini;
  ASSERT_TRUE(ini.AddSection("s"));
  EvIniItem* item = nullptr;
  switch (c.type) {
    case EVINI_BOOL: ini.AddBool("s", "k", strcmp(c.text, "true") == 0); break;
    case EVINI_INT: ini.AddInt("s", "k", atoi(c.text)); break;
    case EVINI_HEX: ini.AddHex("s", "k", static_cast<uint32_t>(strtoul(c.text, nullptr, 16))); break;
    case EVINI_FLOAT: ini.AddFloat("s", "k", static_cast<float>(atof(c.text))); break;
    default: ini.AddItem("s", "k", c.text); break;
  }
  item = ini.GetItem("s", "k");
  ASSERT_NE(item, nullptr);
  bool b = !c.docBool;
  EXPECT_TRUE(ini.GetBool("s", "k", b));
  EXPECT_EQ(b, c.docBool);
  EXPECT_EQ(item->GetBool(), c.itemBool);
  EXPECT_EQ(item->GetInt(), c.asInt);
  EXPECT_EQ(item->GetUInt(), static_cast<uint32_t>(c.asInt));
  EXPECT_EQ(item->GetFloat(), c.asFloat);
  float f = -1;
  EXPECT_TRUE(ini.GetFloat("s", "k", f));
  EXPECT_EQ(f, c.asFloat);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniConversionTest,
    ::testing::Values(ConversionCase{"true", EVINI_BOOL, true, true, 1, 1.0f},
                      ConversionCase{"false", EVINI_BOOL, false, false, 0, 0.0f},
                      ConversionCase{"-3", EVINI_INT, true, true, -3, -3.0f},
                      ConversionCase{"0", EVINI_INT, false, false, 0, 0.0f},
                      ConversionCase{"FFFFFFFF", EVINI_HEX, true, true, -1, 4294967296.0f},
                      ConversionCase{"-2.5", EVINI_FLOAT, true, true, -2, -2.5f},
                      ConversionCase{"0.25", EVINI_FLOAT, true, true, 0, 0.25f},
                      ConversionCase{"TRUE", EVINI_STRING, true, false, 0, 0.0f},
                      ConversionCase{"7up", EVINI_STRING, true, true, 7, 7.0f},
                      ConversionCase{"0", EVINI_STRING, false, false, 0, 0.0f},
                      ConversionCase{"3.9", EVINI_STRING, true, true, 3, 3.9f},
                      ConversionCase{"99999999999", EVINI_STRING, true, true, 2147483647,
                                     99999999999.0f}));

TEST_F(IniTest, HexTextThatIsNotHexReadsAsZero) {
  EvIni ini;
  ini.AddSection("s");
  ini.SetHex("s", "k", 0x10, true);
  EXPECT_EQ(ini.GetItem("s", "k")->GetInt(), 16);
  ini.GetItem("s", "k")->m_strText = "0x1G";
  EXPECT_EQ(ini.GetItem("s", "k")->GetInt(), 0);
  ini.GetItem("s", "k")->m_strText = "0";
  EXPECT_EQ(ini.GetItem("s", "k")->GetInt(), 0);
}

TEST_F(IniTest, HugeFloatsCutSafely) {
  EvIni ini;
  ini.AddSection("s");
  ini.AddFloat("s", "f", 1e20f);
  // "%f" of 1e20 is longer than 19 characters and is still stored whole.
  EXPECT_EQ(std::string(ini.GetString("s", "f")), "100000002004087734272.000000");
  int i = 0;
  EXPECT_TRUE(ini.GetInt("s", "f", i));
  EXPECT_EQ(i, INT32_MIN);
  uint32_t u = 1;
  EXPECT_TRUE(ini.GetLong("s", "f", u));
  EXPECT_EQ(u, 0u);
  ini.SetFloat("s", "f", 5e9f);
  EXPECT_TRUE(ini.GetLong("s", "f", u));
  EXPECT_EQ(u, static_cast<uint32_t>(5000000000LL));
}

// ---- look-ups that report --------------------------------------------------------

TEST_F(IniTest, GetSectionAndItemReportWhatIsMissing) {
  EvIni ini;
  ASSERT_TRUE(ini.LoadString("[a]\nx = 1\n"));
  EvIniSection* none = ini.GetSection("b");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->ItemCount(), 0);
  EXPECT_TRUE(Logged("WARN INI: Cannot found section [b] in [字符串]\n"));
  EXPECT_EQ(none->GetItem("x"), nullptr);
  EXPECT_EQ(ini.SectionCount(), 1);

  EvIniSection* a = ini.GetSection("A");
  EXPECT_EQ(a->GetItem("y"), nullptr);
  EXPECT_TRUE(Logged("WARN INI: Cannot found item [a / y] in [字符串]\n"));
  EvIniItem& empty = a->GetItemRef("y");
  EXPECT_EQ(empty.GetType(), EVINI_NONE);
  empty.SetInt(5);  // scribbling on the shared empty item changes nothing later
  EXPECT_EQ(a->GetItemRef("z").GetType(), EVINI_NONE);
  EXPECT_STREQ(a->GetItemRef("z").GetText(), "");
  EXPECT_EQ(a->GetItemRef("x").GetInt(), 1);

  ini.SetAutoCreate(true);
  EvIniSection* c = ini.GetSection("c");
  EXPECT_STREQ(c->GetName(), "c");
  EXPECT_EQ(ini.SectionCount(), 2);
  EvIniItem* made = c->GetItem("n");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetType(), EVINI_INT);
  EXPECT_STREQ(made->GetText(), "0");
}

TEST_F(IniTest, IndexOutsideTheListIsAnAssertion) {
  EvIni ini;
  ini.AddSection("a");
  try {
    ini.GetSectionAt(1);
    FAIL() << "no assertion";
  } catch (const char* text) {
    EXPECT_NE(std::string(text).find("Assert: ini array overbound"), std::string::npos) << text;
  }
  EXPECT_THROW(ini.GetSectionAt(0)->GetItemAt(0), const char*);
  try {
    ini.LoadArchive(nullptr);
    FAIL() << "no assertion";
  } catch (const char* text) {
    EXPECT_NE(std::string(text).find("Assert: pArc!=NULL"), std::string::npos) << text;
  }
}

// ---- changes and cursors ---------------------------------------------------------

TEST_F(IniTest, AddAndSet) {
  EvIni ini;
  EXPECT_FALSE(ini.AddInt("s", "k", 1));  // no such section
  EXPECT_TRUE(ini.AddSection("s"));
  EXPECT_FALSE(ini.AddSection("S"));
  EXPECT_TRUE(ini.AddInt("s", "k", 1));
  EXPECT_FALSE(ini.AddInt("s", "K", 2));
  EXPECT_TRUE(ini.AddHex(nullptr, "h", 0xABCu));  // the current section
  EXPECT_STREQ(ini.GetString("s", "h"), "0xABC");

  EXPECT_TRUE(ini.SetString("s", "k", "@>not:a:reference:here"));
  EXPECT_EQ(ini.GetItemType("s", "k"), EVINI_STRING);
  EXPECT_STREQ(ini.GetString("s", "k"), "@>not:a:reference:here");
  EXPECT_FALSE(ini.SetBool("s", "new", true));
  EXPECT_TRUE(ini.SetBool("t", "new", true, true));
  EXPECT_STREQ(ini.GetString("t", "new"), "true");
  EXPECT_TRUE(ini.SetFloat("t", "f", 0.5f, true));
  EXPECT_STREQ(ini.GetString("t", "f"), "0.500000");
  EXPECT_TRUE(ini.SetInt("t", "f", -1, true));
  EXPECT_EQ(ini.GetItemType("t", "f"), EVINI_INT);
  EXPECT_TRUE(ini.SetString("t", "f", "x"));
  EXPECT_STREQ(ini.GetString("t", "f"), "x");

  EXPECT_TRUE(ini.DeleteItem("t", "F"));
  EXPECT_FALSE(ini.DeleteItem("t", "f"));
  EXPECT_TRUE(ini.DeleteItem("t", "f", true));
  EXPECT_TRUE(ini.DeleteSection("T"));
  EXPECT_FALSE(ini.DeleteSection("t"));
  EXPECT_EQ(ini.SectionCount(), 1);
}

TEST_F(IniTest, Cursors) {
  EvIni ini;
  ASSERT_TRUE(ini.LoadString("[a]\nx=1\ny=\"t\"\n[b]\n[c]\nz=true\n"));
  std::string name, key, text;
  int type = 0;
  std::vector<std::string> seen;
  for (bool ok = ini.FirstSection(&name); ok; ok = ini.NextSection(&name)) {
    seen.push_back("[" + name + "]");
    for (bool it = ini.FirstItem(&key, &text, &type); it; it = ini.NextItem(&key, &text, &type))
      seen.push_back(key + "=" + text + ":" + std::to_string(type));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"[a]", "x=1:2", "y=t:5", "[b]", "[c]", "z=true:1"}));
  EXPECT_FALSE(ini.FirstItem());  // no section current after the walk

  EvIniSection* a = ini.FindSection("a");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->FirstItem()->GetKey(), "x");
  EXPECT_STREQ(a->NextItem()->GetKey(), "y");
  EXPECT_EQ(a->NextItem(), nullptr);
  EXPECT_EQ(ini.FindSection("nope"), nullptr);
  EXPECT_EQ(ini.GetString(nullptr, "x"), nullptr);  // a miss leaves no section current
  EXPECT_TRUE(ini.FindItem("a", "X"));
  EXPECT_STREQ(ini.GetString(nullptr, "y"), "t");
}

TEST_F(IniTest, EnumerateStopsAtTheFirstFalse) {
  EvIni ini;
  ASSERT_TRUE(ini.LoadString("[a]\nx=1\ny=2\n[b]\nz=3\n"));
  static std::vector<std::string> seen;
  seen.clear();
  auto sink = [](int kind, const char* name, const char* text, int type, uintptr_t user) {
    seen.push_back(std::to_string(kind) + name + (text ? text : "-") + std::to_string(type));
    return seen.size() < user;
  };
  EXPECT_TRUE(ini.Enumerate(sink, 100));
  EXPECT_EQ(seen, (std::vector<std::string>{"2a-0", "1x12", "1y22", "2b-0", "1z32"}));
  seen.clear();
  EXPECT_FALSE(ini.Enumerate(sink, 2));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(ini.Enumerate(nullptr, 0));  // the default sink says stop
}

// ---- writing ---------------------------------------------------------------------

TEST_F(IniTest, WrittenTextAndRoundTrip) {
  EvIni ini;
  ASSERT_TRUE(ini.LoadString("[s]\nb = true\ni = -3\nh = 0x1f\nf = 2.5\n"
                             "q = \"a \\\" b\"\nw = word\n[]\nlost = 1\n[t]\n"));
  const std::string expected =
      "\n[s]\nb = true\ni = -3\nh = 0x1F\nf = 2.500000\nq = \"a \\\" b\"\nw = \"word\"\n"
      "lost = 1\n"
      "\n[t]\n";
  EXPECT_EQ(ini.SaveToString(), expected);

  EvIni back;
  ASSERT_TRUE(back.LoadString(expected.c_str())) << back.GetLastError();
  EXPECT_STREQ(back.GetString("s", "q"), "a \\\" b");
  EXPECT_STREQ(back.GetString("s", "h"), "0x1F");
  EXPECT_EQ(back.SaveToString(), expected);
}

TEST_F(IniTest, SaveToBufferNeedsRoomForTheTerminator) {
  EvIni ini;
  ASSERT_TRUE(ini.LoadString("[s]\nk = 1\n"));
  const std::string text = "\n[s]\nk = 1\n";
  int length = 0;
  std::vector<char> exact(text.size() + 1, 'x');
  EXPECT_FALSE(ini.SaveToBuffer(exact.data(), static_cast<int>(exact.size()), &length));
  EXPECT_EQ(length, static_cast<int>(text.size()) + 1);
  EXPECT_EQ(exact[0], 'x');
  std::vector<char> room(text.size() + 2, 'x');
  EXPECT_TRUE(ini.SaveToBuffer(room.data(), static_cast<int>(room.size()), &length));
  EXPECT_STREQ(room.data(), text.c_str());
}

TEST_F(IniTest, SaveToArchive) {
  EvIni ini;
  ASSERT_TRUE(ini.LoadString("[s]\nk = \"v\"\n"));
  EvMemoryArchive ar;
  ar.BeginWrite(4);
  EXPECT_TRUE(ini.SaveToArchive(&ar));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ar.GetBuffer()), static_cast<size_t>(ar.Length())),
            "\n[s]\nk = \"v\"\n");
}

// ---- files -----------------------------------------------------------------------

class IniFileTest : public evtest::ScratchDirTest {};

TEST_F(IniFileTest, LoadFileAndFailures) {
  Put("Game.ini", "[s]\nk = 1\n");
  EvIni ini;
  EXPECT_TRUE(ini.LoadFile("game.INI"));
  EXPECT_STREQ(ini.GetFileName(), "game.INI");
  EXPECT_TRUE(ini.IsLoaded());
  EXPECT_FALSE(ini.GetAutoCreate());

  EXPECT_FALSE(ini.LoadFile("none.ini"));
  EXPECT_STREQ(ini.GetLastError(), "文件找不到或者打不开。");
  EXPECT_EQ(ini.SectionCount(), 0);
}

TEST_F(IniFileTest, TruncatedArchiveIsAReadError) {
  // Large enough that the stream has not buffered it all when it shrinks.
  std::string text = "[s]\n";
  for (int i = 0; i < 5000; ++i) text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  Put("t.ini", text);
  ev_base::EvFile* fs = ev_base::EvFileAnsi::GetDefault();
  EvArchive* ar = fs->OpenRead("t.ini", 0);
  ASSERT_NE(ar, nullptr);
  ASSERT_EQ(truncate("t.ini", 5), 0);  // shorter than the length fixed at open
  EvIni ini;
  EXPECT_FALSE(ini.LoadArchive(ar, nullptr, nullptr, true));
  EXPECT_STREQ(ini.GetLastError(), "文件读取错误");
  EXPECT_EQ(ini.SectionCount(), 0);
  fs->CloseArchive(ar);

  const char small[] = "[a]\nx = 2\n";
  EvMemoryArchive mem(small, static_cast<int>(strlen(small)));
  EXPECT_TRUE(ini.LoadArchive(&mem, nullptr, nullptr, true));
  EXPECT_STREQ(ini.GetFileName(), "arc");
  EXPECT_TRUE(ini.GetAutoCreate());

  EvMemoryArchive bad("[a", 2);
  EXPECT_FALSE(ini.LoadArchive(&bad));
  EXPECT_EQ(std::string(ini.GetLastError()).rfind("处理INI 'arc' 时出错。第 0 行，位置：2", 0), 0u);
}

TEST_F(IniFileTest, SaveWritesOnlyWithAutoCreate) {
  Put("a.ini", "[s]\nk = 1\n");
  EvIni ini;
  ASSERT_TRUE(ini.LoadFile("a.ini"));
  ini.SetInt("s", "k", 2);
  EXPECT_TRUE(ini.Save());
  EXPECT_EQ(Get("a.ini"), "[s]\nk = 1\n");

  ASSERT_TRUE(ini.LoadFile("a.ini", nullptr, nullptr, true));
  ini.SetInt("s", "k", 3);
  ini.SetString("new", "n", "v", true);
  EXPECT_TRUE(ini.Save());
  EXPECT_EQ(Get("a.ini"), "\n[s]\nk = 3\n\n[new]\nn = \"v\"\n");

  // A read-only file is written only when forced.
  ASSERT_EQ(chmod("a.ini", 0444), 0);
  if (access("a.ini", W_OK) != 0) {
    EXPECT_FALSE(ini.SaveFile("a.ini"));
    EXPECT_TRUE(ini.SaveFile("a.ini", true));
  }
  EXPECT_FALSE(ini.SaveFile("nodir/a.ini"));
  EXPECT_FALSE(ini.SaveFile("/dev/full"));  // the bytes never reach the disk
}

TEST_F(IniFileTest, References) {
  Put("ref.ini", "[r]\nname = \"from ref\"\nnext = \"@>chain.ini:c:v:none\"\n");
  Put("chain.ini", "[c]\nv = 12\n");
  Put("self.ini", "[s]\nme = \"@>self.ini:s:other:fallback\"\nother = 1\n");
  Put("loop1.ini", "[a]\nx = \"@>loop2.ini:b:y:d1\"\n");
  Put("loop2.ini", "[b]\ny = \"@>loop1.ini:a:x:d2\"\n");
  EvIni ini;
  ASSERT_TRUE(ini.LoadString("[s]\n"
                             "found = \"@>ref.ini:r:name:dflt\"\n"
                             "chained = \"@>ref.ini:r:next:dflt\"\n"
                             "missing = \"@>ref.ini:r:nothing:dflt\"\n"
                             "nofile = \"@>none.ini:r:name:dflt\"\n"
                             "three = \"@>ref.ini:r:name\"\n"
                             "lastempty = \"@>ref.ini:r:name:\"\n"
                             "emptydefault = \"@>ref.ini::name:d\"\n"))
      << ini.GetLastError();
  EXPECT_STREQ(ini.GetString("s", "found"), "from ref");
  EXPECT_STREQ(ini.GetString("s", "chained"), "12");
  EXPECT_STREQ(ini.GetString("s", "missing"), "dflt");
  EXPECT_STREQ(ini.GetString("s", "nofile"), "dflt");
  EXPECT_STREQ(ini.GetString("s", "three"), "@>ref.ini:r:name");
  EXPECT_STREQ(ini.GetString("s", "lastempty"), "@>ref.ini:r:name:");
  EXPECT_STREQ(ini.GetString("s", "emptydefault"), "d");
  EXPECT_EQ(ini.GetItemType("s", "found"), EVINI_STRING);

  // A file reaching itself, directly or round a loop, ends with a default.
  EvIni self;
  ASSERT_TRUE(self.LoadFile("self.ini"));
  EXPECT_STREQ(self.GetString("s", "me"), "fallback");
  EvIni loop;
  ASSERT_TRUE(loop.LoadFile("loop1.ini"));
  EXPECT_STREQ(loop.GetString("a", "x"), "d2");
}

TEST_F(IniFileTest, ReferencesKnowOneFileHoweverSpelledAndReachEightFilesDeep) {
  // Ten spellings of the file itself: each is the file being loaded.
  std::string self = "[s]\nother = 1\n";
  const char* spellings[] = {"spell.ini",        "./spell.ini",      "SPELL.INI",
                             "./././spell.ini",  "x/../spell.ini",   ".\\Spell.ini",
                             ".//spell.ini",     "a/b/../../spell.ini", "./x/./../spell.ini",
                             "spell.ini/."};
  for (int i = 0; i < 10; ++i)
    self += "k" + std::to_string(i) + " = \"@>" + spellings[i] + ":s:other:fallback\"\n";
  Put("spell.ini", self);
  EvIni ini;
  ASSERT_TRUE(ini.LoadFile("spell.ini")) << ini.GetLastError();
  for (int i = 0; i < 10; ++i)
    EXPECT_STREQ(ini.GetString("s", ("k" + std::to_string(i)).c_str()), "fallback") << spellings[i];

  // A chain of files n0 -> n1 -> ... -> n9: the eighth file deep takes its default.
  for (int i = 0; i < 10; ++i) {
    std::string next = std::to_string(i + 1);
    Put(("n" + std::to_string(i) + ".ini").c_str(),
        i < 9 ? "[s]\nv = \"@>n" + next + ".ini:s:v:d" + next + "\"\n" : std::string("[s]\nv = end\n"));
  }
  EvIni chain;
  ASSERT_TRUE(chain.LoadFile("n0.ini"));
  EXPECT_STREQ(chain.GetString("s", "v"), "d8");
  EvIni shorter;
  ASSERT_TRUE(shorter.LoadFile("n2.ini"));
  EXPECT_STREQ(shorter.GetString("s", "v"), "end");
}

TEST_F(IniFileTest, MergeFile) {
  Put("over.ini", "[s]\nk = 0x10\nf = 1.5\nb = false\n[]\nlost = 1\n[t]\nn = \"x\"\n");
  EvIni ini;
  ASSERT_TRUE(ini.LoadString("[s]\nk = 1\nkeep = 2\nb = true\n"));
  EXPECT_TRUE(ini.MergeFile("over.ini"));
  EXPECT_EQ(ini.GetItemType("s", "k"), EVINI_HEX);
  EXPECT_STREQ(ini.GetString("s", "k"), "0x10");
  EXPECT_STREQ(ini.GetString("s", "keep"), "2");
  EXPECT_STREQ(ini.GetString("s", "f"), "1.500000");
  EXPECT_STREQ(ini.GetString("s", "b"), "false");
  EXPECT_STREQ(ini.GetString("t", "n"), "x");
  EXPECT_EQ(ini.FindSection(""), nullptr);

  std::string before = ini.GetLastError();
  EXPECT_FALSE(ini.MergeFile("none.ini"));
  EXPECT_EQ(before, ini.GetLastError());
  Put("bad.ini", "[s]\nk = ?\n");
  EXPECT_FALSE(ini.MergeFile("bad.ini"));
  EXPECT_STREQ(ini.GetString("s", "k"), "0x10");
}

// ---- localisation markers --------------------------------------------------------

const char* Lookup(const char* key) {
  if (strcmp(key, "HELLO") == 0) return "你好";
  if (strcmp(key, "ui_TITLE") == 0) return "Title";
  if (strcmp(key, "EMPTY") == 0) return "";
  return nullptr;
}

struct LocalizeCase {
  const char* text;
  const char* prefix;
  int length;
  const char* result;
};

class LocalizeTest : public ::testing::TestWithParam<LocalizeCase> {};

TEST_P(LocalizeTest, Expands) {
  const LocalizeCase& c = GetParam();
  EXPECT_EQ(EvLocalizeText(c.text, nullptr, Lookup, c.prefix), c.length);
  if (c.length < 0) return;
  std::vector<char> out(static_cast<size_t>(c.length) + 1, 'x');
  EXPECT_EQ(EvLocalizeText(c.text, out.data(), Lookup, c.prefix), c.length);
  EXPECT_STREQ(out.data(), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizeTest,
    ::testing::Values(LocalizeCase{"a $L:HELLO$ b", nullptr, 8, "a 你好 b"},
                      LocalizeCase{"$L:TITLE$", "ui", 5, "Title"},
                      LocalizeCase{"$L:EMPTY$", nullptr, 0, ""},
                      LocalizeCase{"plain $ and $L without", nullptr, 22, "plain $ and $L without"},
                      LocalizeCase{"$L:HELLO", nullptr, -1, ""},
                      LocalizeCase{"$L:HEL-LO$", nullptr, -1, ""},
                      LocalizeCase{"$L:NONE$", nullptr, -1, ""},
                      LocalizeCase{"$L:TITLE$", "prefix_longer_than_20", -1, ""},
                      // Plain runs between, before and after markers and lone dollars.
                      LocalizeCase{"$$L:HELLO$", nullptr, 5, "$你好"},
                      LocalizeCase{"end $", nullptr, 5, "end $"},
                      LocalizeCase{"$", nullptr, 1, "$"},
                      LocalizeCase{"$L:HELLO$$L:HELLO$", nullptr, 8, "你好你好"},
                      LocalizeCase{"<a x=\"$L:HELLO$\"/>$ $L $L:HELLO$.", nullptr, 23, "<a x=\"你好\"/>$ $L 你好."},
                      LocalizeCase{"x$L", nullptr, 3, "x$L"},
                      LocalizeCase{"$L:", nullptr, -1, ""},
                      LocalizeCase{"$L:$", nullptr, -1, ""}));

TEST(LocalizeLimits, NeedsALookupAndAShortName) {
  EXPECT_EQ(EvLocalizeText("x", nullptr, nullptr, nullptr), -1);
  std::string longName = "$L:" + std::string(201, 'A') + "$";
  EXPECT_EQ(EvLocalizeText(longName.c_str(), nullptr, Lookup, nullptr), -1);
  std::string edge = "$L:" + std::string(200, 'A') + "$";
  EXPECT_EQ(EvLocalizeText(edge.c_str(), nullptr, Lookup, nullptr), -1);  // looked up, none
}

TEST_F(IniFileTest, LoadFileAppliesTheFilter) {
  Put("loc.ini", "[s]\ntitle = \"$L:TITLE$\"\nbroken = \"$L:NONE$\"\n");
  Put("loc2.ini", "[s]\ntitle = \"$L:TITLE$\"\n");
  EvIni ini;
  ASSERT_TRUE(ini.LoadFile("loc2.ini", Lookup, "ui"));
  EXPECT_STREQ(ini.GetString("s", "title"), "Title");
  // A failed expansion leaves the raw text.
  ASSERT_TRUE(ini.LoadFile("loc.ini", Lookup, "ui"));
  EXPECT_STREQ(ini.GetString("s", "title"), "$L:TITLE$");
}

}  // namespace
