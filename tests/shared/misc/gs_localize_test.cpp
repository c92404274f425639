#include "shared/misc/gs_localize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "shared/shared_test_support.h"

namespace {

const char kIni[] = "local/local_and_language.ini";
const char kDir[] = "local/chs/language/";

class LocalizeTest : public gstest::FileTest {
 protected:
  void SetUp() override {
    gstest::FileTest::SetUp();
    CGsLocalize::SetShowNotFound(false);
  }
  void TearDown() override {
    CGsLocalize::GetInstance()->Exit();
    CGsLocalize::DestroyInstance();
    CGsLocalize::SetShowNotFound(false);
    gstest::FileTest::TearDown();
  }
  // The language "chs" with the five tables; each may be replaced.
  void WriteLanguage(const std::string& message = "STRID,LAN\nK_HELLO,hello\n",
                     const std::string& script = "STRID,LAN\nK_SCRIPT,script\n",
                     const std::string& table = "STRID,LAN\nK_HELLO,table hello\n",
                     const std::string& xml = "STRID,LAN\nK_XML,xml\n",
                     const std::string& ui = "STRID,LAN\nK_HELLO,ui hello\n") {
    Put(kIni, "[path]\npath = \"chs\"\n");
    Put(std::string(kDir) + "message.csv", message);
    Put(std::string(kDir) + "message_script.csv", script);
    Put(std::string(kDir) + "message_table.csv", table);
    Put(std::string(kDir) + "message_xml.csv", xml);
    Put(std::string(kDir) + "message_ui.csv", ui);
  }
  bool Init() { return CGsLocalize::GetInstance()->Init(nullptr); }
};

TEST_F(LocalizeTest, DirectoriesStartAsLocalAndFollowThePathKey) {
  EXPECT_EQ(GetLanguageDir(), "local/");
  EXPECT_EQ(GetLanguageTextDir(), "local/");
  EXPECT_EQ(GetCommonDir(), "local/");
  WriteLanguage();
  ASSERT_TRUE(Init()) << All();
  EXPECT_EQ(GetLanguageDir(), "local/chs/");
  EXPECT_EQ(GetLanguageTextDir(), "local/chs/language/");
  EXPECT_EQ(GetCommonDir(), "local/common/");
  EXPECT_STREQ(CGsLocalize::GetInstance()->GetIni().GetString("path", "path"), "chs");
}

struct LookupCase {
  const char* key;
  const char* text;
};

class LocalizeLookupTest : public LocalizeTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LocalizeLookupTest, TableAndUiMessagesCarryTheirPrefix) {
  WriteLanguage();
  ASSERT_TRUE(Init()) << All();
  EXPECT_STREQ(LanFind(GetParam().key), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalizeLookupTest,
                         ::testing::Values(LookupCase{"K_HELLO", "hello"},
                                           LookupCase{"table_K_HELLO", "table hello"},
                                           LookupCase{"ui_K_HELLO", "ui hello"},
                                           LookupCase{"K_SCRIPT", "script"},
                                           LookupCase{"K_XML", "xml"},
                                           LookupCase{"k_hello", ""},
                                           LookupCase{"table_K_SCRIPT", ""}));

TEST_F(LocalizeTest, AKeyInTwoTablesKeepsTheFirstTextAndLogsTheSecond) {
  WriteLanguage("STRID,LAN\nK_SAME,from message\n", "STRID,LAN\nK_SAME,from script\n");
  ASSERT_TRUE(Init()) << All();
  EXPECT_STREQ(LanFind("K_SAME"), "from message");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "ERRO Lan 'local/chs/language/message_script.csv' id K_SAME dup.\n"}));
}

TEST_F(LocalizeTest, AKeyRepeatedInOneFileLogsBothLinesAndKeepsTheFirst) {
  WriteLanguage("STRID,LAN\nK_TWICE,one\nK_TWICE,two\n");
  ASSERT_TRUE(Init()) << All();
  EXPECT_STREQ(LanFind("K_TWICE"), "one");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "ERRO Res Table 'local/chs/language/message.csv': ID 'K_TWICE' dup.\n",
                       "ERRO Lan 'local/chs/language/message.csv' id K_TWICE dup.\n"}));
}

TEST_F(LocalizeTest, CommentLinesAboveTheTitleAreIgnored) {
  WriteLanguage("# exported texts\n,,note\nid,STRID,LAN\n1,K_A,alpha\n2,,no key\n3,K_B\n");
  ASSERT_TRUE(Init()) << All();
  EXPECT_STREQ(LanFind("K_A"), "alpha");
  EXPECT_STREQ(LanFind("K_B"), "");  // a line without its LAN cell gives the empty text
  EXPECT_STREQ(LanFind("# exported texts"), "");
}

TEST_F(LocalizeTest, TheNotFoundSwitchGivesTheKeyItself) {
  WriteLanguage();
  ASSERT_TRUE(Init()) << All();
  const char* key = "table_MISSING";
  EXPECT_STREQ(LanFind(key), "");
  EXPECT_NE(LanFind(key), nullptr);
  CGsLocalize::SetShowNotFound(true);
  EXPECT_EQ(LanFind(key), key);
  EXPECT_STREQ(LanFind("K_HELLO"), "hello");
  CGsLocalize::SetShowNotFound(false);
  EXPECT_STREQ(LanFind(key), "");
}

TEST_F(LocalizeTest, WithoutADictionaryEveryKeyIsMissing) {
  EXPECT_EQ(GetLanDictionary(), nullptr);
  EXPECT_STREQ(LanFind("K_HELLO"), "");
  CGsLocalize::SetShowNotFound(true);
  EXPECT_STREQ(LanFind("K_HELLO"), "K_HELLO");
  EXPECT_STREQ(LanFind(nullptr), "");
}

TEST_F(LocalizeTest, AStoredTextKeepsItsAddressUntilExit) {
  WriteLanguage();
  ASSERT_TRUE(Init());
  const char* first = LanFind("K_HELLO");
  for (int i = 0; i < 500; ++i)
    GetLanDictionary()->Add("K_MORE_" + std::to_string(i), "more");
  EXPECT_EQ(LanFind("K_HELLO"), first);
  EXPECT_STREQ(CGsLocalize::Find(GetLanDictionary(), "K_MORE_7"), "more");
  CGsLocalize::GetInstance()->Exit();
  EXPECT_EQ(GetLanDictionary(), nullptr);
  EXPECT_STREQ(LanFind("K_HELLO"), "");
}

TEST_F(LocalizeTest, APathEndingInASlashGivesADoubleSlash) {
  Put(kIni, "[path]\npath = \"chs/\"\n");
  EXPECT_FALSE(Init());  // no tables under the doubled folder name
  EXPECT_EQ(GetLanguageDir(), "local/chs//");
  EXPECT_EQ(GetLanguageTextDir(), "local/chs//language/");
}

struct IniCase {
  const char* name;
  const char* ini;  // null: no file
  std::vector<std::string> logged;
};

class LocalizeIniTest : public LocalizeTest, public ::testing::WithParamInterface<IniCase> {};

TEST_P(LocalizeIniTest, ABadLanguageIniFailsInit) {
  const IniCase& c = GetParam();
  if (c.ini) Put(kIni, c.ini);
  EXPECT_FALSE(Init());
  std::vector<std::string> errors;
  // The file system's own line about the missing file is not ours.
  for (const std::string& l : lines)
    if (l.compare(0, 5, "ERRO ") == 0 && l.compare(0, 11, "ERRO EvFile") != 0) errors.push_back(l);
  EXPECT_EQ(errors, c.logged) << All();
  // A readable ini without the key fails without any line at all.
  if (c.ini) {
    EXPECT_TRUE(lines.empty()) << All();
  }
  EXPECT_EQ(GetLanguageDir(), "local/");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizeIniTest,
    ::testing::Values(IniCase{"Missing", nullptr, {"ERRO load local/local_and_language.ini failed!\n"}},
                      IniCase{"NoPathSection", "[other]\npath = \"chs\"\n", {}},
                      IniCase{"NoPathKey", "[path]\nname = \"chs\"\n", {}}),
    [](const ::testing::TestParamInfo<IniCase>& i) { return std::string(i.param.name); });

TEST_F(LocalizeTest, AMissingTableStopsInitAndKeepsWhatWasLoaded) {
  WriteLanguage();
  std::remove((std::string(kDir) + "message_xml.csv").c_str());
  EXPECT_FALSE(Init());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "ERRO Res Table 'local/chs/language/message_xml.csv': Cannot open.\n",
                       "ERRO Add language table 'local/chs/language/message_xml.csv' FAILED\n"}));
  EXPECT_STREQ(LanFind("table_K_HELLO"), "table hello");
  EXPECT_STREQ(LanFind("ui_K_HELLO"), "");  // the table after it was not read
}

TEST_F(LocalizeTest, CommonFilesComeFromTheLanguageFolderFirst) {
  WriteLanguage();
  ASSERT_TRUE(Init());
  Put("local/chs/script/both.lua", "-- language\n");
  Put("local/common/script/both.lua", "-- common\n");
  Put("local/common/script/common.lua", "-- common\n");
  EXPECT_EQ(GetLocalizeCommonFile("script/both.lua"), "local/chs/script/both.lua");
  EXPECT_EQ(GetLocalizeCommonFile("script/common.lua"), "local/common/script/common.lua");
  EXPECT_EQ(GetLocalizeCommonFile("script/none.lua"), "local/common/script/none.lua");
}

// ---- long texts ------------------------------------------------------------------------

// A message of its own block (over a quarter of a block) among small ones,
// in the order the file lists them; every text must read back as written.
struct LongTextCase {
  const char* name;
  int smallBefore;  // texts of smallSize before the long one
  size_t smallSize;
  size_t longSize;
  int smallAfter;
};

void PrintTo(const LongTextCase& c, std::ostream* os) { *os << c.name; }

class LocalizeLongTextTest : public LocalizeTest, public ::testing::WithParamInterface<LongTextCase> {};

TEST_P(LocalizeLongTextTest, SmallTextsAfterALongOneLeaveItWhole) {
  const LongTextCase& c = GetParam();
  std::vector<std::pair<std::string, std::string>> texts;
  for (int i = 0; i < c.smallBefore; ++i)
    texts.emplace_back("K_BEFORE_" + std::to_string(i), std::string(c.smallSize, static_cast<char>('a' + i % 26)));
  texts.emplace_back("K_LONG", std::string(c.longSize, 'L'));
  for (int i = 0; i < c.smallAfter; ++i)
    texts.emplace_back("K_AFTER_" + std::to_string(i), std::string(c.smallSize, static_cast<char>('A' + i % 26)));
  std::string table = "STRID,LAN\n";
  for (const auto& t : texts) table += t.first + "," + t.second + "\n";
  WriteLanguage(table);
  ASSERT_TRUE(Init()) << All();
  // Compared whole but reported by size: the texts are too long to print.
  for (const auto& t : texts) {
    const std::string read = LanFind(t.first.c_str());
    const size_t same = static_cast<size_t>(
        std::mismatch(read.begin(), read.begin() + std::min(read.size(), t.second.size()), t.second.begin()).first -
        read.begin());
    EXPECT_TRUE(read == t.second) << t.first << ": " << read.size() << " bytes read back of " << t.second.size()
                                  << ", the first " << same << " the same";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizeLongTextTest,
    ::testing::Values(
        // The next small text would land inside the long one.
        LongTextCase{"OneSmallThenLong", 1, 20, 70000, 3},
        // A nearly full block before the long one: the next small text
        // would land past its end.
        LongTextCase{"FullBlockThenLong", 200, 1000, 70000, 1},
        // A text just over a quarter block, the smallest that gets its own.
        LongTextCase{"JustOverAQuarterBlock", 2, 100, 65536, 2}),
    [](const ::testing::TestParamInfo<LongTextCase>& i) { return std::string(i.param.name); });

// ---- message tables from bytes -------------------------------------------------------

struct TableCase {
  const char* name;
  std::string bytes;
  bool ok;
  const char* key;
  std::string text;
  std::vector<std::string> logged;
  // A cell of this many 'm's, made when the case runs: the cases are copied
  // and printed each time the program starts, once for every test it runs.
  size_t hugeCell = 0;
};

std::string CaseBytes(const TableCase& c) {
  return c.hugeCell ? "STRID,LAN\nK," + std::string(c.hugeCell, 'm') + "\n" : c.bytes;
}

std::string CaseText(const TableCase& c) { return c.hugeCell ? std::string(c.hugeCell, 'm') : c.text; }

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class LanguageTableBytesTest : public LocalizeTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(LanguageTableBytesTest, LoadsOrRefusesWithALine) {
  const TableCase& c = GetParam();
  const std::string bytes = CaseBytes(c);
  EXPECT_EQ(AddLanguageTableFromMemory("bytes.csv", bytes.data(), static_cast<int>(bytes.size()), "ui"), c.ok);
  EXPECT_EQ(std::string(LanFind(c.key)), CaseText(c));
  EXPECT_EQ(lines, c.logged) << All();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageTableBytesTest,
    ::testing::Values(
        TableCase{"NoTitleRow", "ID,LAN\nK,x\n", false, "ui_K", "",
                  {"ERRO Res Table 'bytes.csv': No 'STRID' title line.\n"}},
        TableCase{"Empty", "", false, "ui_K", "", {"ERRO Res Table 'bytes.csv': No 'STRID' title line.\n"}},
        TableCase{"RaggedRows", "STRID,LAN,More\nK\nL,ell,1,2,3\n", true, "ui_L", "ell", {}},
        TableCase{"InvalidGbk", "STRID,LAN\nK,\x81\xFF\xFE\x80\n", true, "ui_K", "\x81\xFF\xFE\x80", {}},
        TableCase{"HugeCell", "", true, "ui_K", "", {}, 1 << 20},
        TableCase{"EmbeddedNul", std::string("STRID,LAN\nK,a\0b\n", 16), true, "ui_K", "a", {}},
        TableCase{"GbkText", "STRID,LAN\nK,你好\n", true, "ui_K", "你好", {}}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

}  // namespace
