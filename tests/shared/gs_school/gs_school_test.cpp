// The school system's shared half: school.lua and its read rules, the school
// and board pages with their caps and cut packets, the talk page, and the
// game expressions that reach the school system.
#include "shared/gs_school/gs_school.h"

#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_user.h"
#include "../gs_npc/npc_test_support.h"

namespace gs_school_test {

namespace {

std::string Saved(ev_base::EvMemPacket& p) {
  std::string s(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(s.size());
  EXPECT_TRUE(p.SaveToBuffer(&s[0], &size));
  s.resize(static_cast<size_t>(size));
  return s;
}

class SchoolTest : public npctest::NpcTest {
 protected:
  void SetUp() override {
    npctest::NpcTest::SetUp();
    PutLanguage();
    ASSERT_TRUE(StartLocalize());
    if (ev_base::EvLog* log = GetSchoolLog()) {
      log->RemoveOutput("capture");
      log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
          new evtest::LineCapture(&lines, evtest::LineCapture::WITH_PRIORITY)));
    }
  }
  void TearDown() override {
    school.Exit();
    npctest::NpcTest::TearDown();
  }
  CGSSchool school;
};

TEST_F(SchoolTest, TheSettingsAreReadAndAMissingKeyReadsZero) {
  EXPECT_EQ(school.m_nGraduateLev, 30) << "the built-in value before Init";
  EXPECT_EQ(school.m_nOutLineAwardItemId, 12556);
  Put("local/common/config/school.lua",
      "OpenFlag = 1\nMinStduentReqLev = 6\nMaxStduentReqLev = 21.7\nMinTeacherLev = 40\n"
      "MaxUngraduateStduentCnt = 4\nTeacherAwardExpRate = 0.5\nStudentAwardNimbusRate = 'high'\n"
      "MaxSchoolTalkPageItemCount = 16\n");
  ASSERT_TRUE(school.Init(nullptr)) << All();
  EXPECT_EQ(school.m_nOpenFlag, 1);
  EXPECT_EQ(school.m_nMinStudentReqLev, 6);
  EXPECT_EQ(school.m_nMaxStudentReqLev, 21) << "cut toward zero";
  EXPECT_EQ(school.m_nMinTeacherLev, 40);
  EXPECT_EQ(school.m_nMaxUngraduateStudentCnt, 4);
  EXPECT_FLOAT_EQ(school.m_fTeacherAwardExpRate, 0.5f);
  EXPECT_FLOAT_EQ(school.m_fStudentAwardNimbusRate, 0.0f) << "a text reads 0";
  EXPECT_EQ(school.m_nMaxSchoolTalkPageItemCount, 16);
  EXPECT_EQ(school.m_nGraduateLev, 0) << "missing after a successful run: 0, not 30";
  EXPECT_EQ(school.m_nOutLineAwardItemId, 0);
  EXPECT_FLOAT_EQ(school.m_fOutLineAwardRate, 0.0f);
}

TEST_F(SchoolTest, TheLanguageDirectoryComesFirstElseTheCommonOne) {
  Put("local/common/config/school.lua", "GraduateLev = 33\n");
  ASSERT_TRUE(school.Init(nullptr)) << All();
  EXPECT_EQ(school.m_nGraduateLev, 33) << "only in the common directory";
  school.Exit();
  Put("local/chs/config/school.lua", "GraduateLev = 44\n");
  ASSERT_TRUE(school.Init(nullptr)) << All();
  EXPECT_EQ(school.m_nGraduateLev, 44);
}

TEST_F(SchoolTest, ABrokenOrMissingScriptStopsTheStartWithItsLine) {
  for (const char* body : std::vector<const char*>{"GraduateLev = = 3\n", nullptr}) {
    if (body) Put("local/common/config/school.lua", body);
    else std::filesystem::remove("local/common/config/school.lua");
    lines.clear();
    EXPECT_FALSE(school.Init(nullptr));
    EXPECT_TRUE(LoggedPart("ERRO LOG_PROCESS_ERROR(bRet && \"Can not load the school.lua script\") at line "))
        << All();
    EXPECT_TRUE(LoggedPart(" in CGSSchool::_LoadCfg.\n")) << All();
  }
}

TEST_F(SchoolTest, TheBannerIsWrittenOnceToItsOwnCategory) {
  ASSERT_TRUE(EvGetBase()->GetRootLog()->HasChild("gs_school"));
  EXPECT_FALSE(GetSchoolLog()->GetToParent());
  Put("local/common/config/school.lua", "GraduateLev = 3\n");
  lines.clear();
  ASSERT_TRUE(school.Init(nullptr));
  ASSERT_TRUE(school.Init(nullptr));
  for (const std::string& l : lines) EXPECT_EQ(l.find("GS School (Build"), std::string::npos) << l;
}

// A school page whose line count says `announced` and that carries `written`
// lines, the last one cut short when asked.
std::string SchoolPage(int32_t announced, int32_t written, bool cut = false) {
  ev_base::EvMemPacket p(64000, 2040);
  p.BeginWrite();
  uint64_t teacher = 0xABCDEF;
  p.SerializeValue(teacher);
  p.WriteString("teacher");
  for (int32_t v : {1, 2, 3, 4}) p.SerializeValue(v);
  p.SerializeValue(announced);
  for (int32_t i = 0; i < written; ++i) {
    SSchoolLine line;
    line.roleId = 100 + static_cast<uint64_t>(i);
    std::snprintf(line.name, sizeof(line.name), "s%d", i);
    line.values[6] = i;
    // A line cut short: its role id and nothing after it.
    if (cut && i + 1 == written) {
      p.SerializeValue(line.roleId);
      break;
    }
    EXPECT_TRUE(line.Serialize(&p));
  }
  return Saved(p);
}

TEST_F(SchoolTest, ASchoolPageReadsAtMost256LinesAndKeepsWhatItReadOnAFault) {
  struct Case {
    const char* what;
    std::string saved;
    bool ok;
    int32_t count;
    uint64_t lastRole;  // role id of the last line read
  } cases[] = {
      {"as announced", SchoolPage(2, 2), true, 2, 101},
      {"300 announced and written", SchoolPage(300, 300), true, 256, 355},
      {"three announced, one follows", SchoolPage(3, 1), false, 3, 100},
      {"the last line cut", SchoolPage(2, 2, true), false, 2, 100},
  };
  for (const Case& c : cases) {
    ev_base::EvMemPacket in(c.saved.data(), static_cast<int>(c.saved.size()));
    auto page = std::make_unique<SSchoolPage>();
    lines.clear();
    EXPECT_EQ(page->Serialize(&in), c.ok) << c.what;
    EXPECT_EQ(page->GetLineCount(), c.count) << c.what;
    EXPECT_EQ(std::string(page->teacherName), "teacher") << c.what;
    EXPECT_EQ(page->teacherId, 0xABCDEFu) << c.what;
    EXPECT_EQ(page->lines[c.ok ? c.count - 1 : 0].roleId, c.lastRole) << c.what;
    if (!c.ok) {
      EXPECT_TRUE(LoggedPart(" in SSchoolPage::Serialize.\n")) << c.what << All();
    }
  }
}

TEST_F(SchoolTest, ANameOfFortyCharactersArrivesAsItsFirstThirtyOne) {
  const std::string longName(40, 'n');
  ev_base::EvMemPacket p(256, 16);
  p.BeginWrite();
  uint64_t role = 5;
  p.SerializeValue(role);
  p.WriteString(longName.c_str());
  for (int i = 0; i < 4; ++i) p.SerializeValue(i);
  std::string saved = Saved(p);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  SReqTeacherPageLine line;
  ASSERT_TRUE(line.Serialize(&in)) << All();
  EXPECT_EQ(std::string(line.name), longName.substr(0, 31));
  EXPECT_EQ(line.values[3], 3);
}

TEST_F(SchoolTest, TheBoardReadsItsCountOfLinesAndZeroCarriesNone) {
  for (int32_t count : {0, 2, 400}) {
    ev_base::EvMemPacket p(64000, 2040);
    p.BeginWrite();
    p.SerializeValue(count);
    auto out = std::make_unique<SReqTeacherPage>();
    for (int32_t i = 0; i < std::min(count, 256); ++i) {
      out->lines[i].roleId = static_cast<uint64_t>(i + 1);
      EXPECT_TRUE(out->lines[i].Serialize(&p));
    }
    std::string saved = Saved(p);
    ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
    auto page = std::make_unique<SReqTeacherPage>();
    EXPECT_TRUE(page->Serialize(&in)) << count << All();
    EXPECT_EQ(page->count, std::min(count, 256));
    if (count) {
      EXPECT_EQ(page->lines[page->count - 1].roleId, static_cast<uint64_t>(page->count));
    }
  }
}

TEST_F(SchoolTest, ATalkPageTravelsAndOneThatFailsIsLeftEmpty) {
  SSchoolTalkPage out;
  out.count = 2;
  out.items.push_back({"ann", "hello"});
  out.items.push_back({"bob", "welcome"});
  ev_base::EvMemPacket p(4096, 64);
  p.BeginWrite();
  ASSERT_TRUE(out.Serialize(&p));
  std::string saved = Saved(p);
  ev_base::EvMemPacket in(saved.data(), static_cast<int>(saved.size()));
  SSchoolTalkPage back;
  ASSERT_TRUE(back.Serialize(&in)) << All();
  ASSERT_EQ(back.items.size(), 2u);
  EXPECT_EQ(back.items.back().first, "bob");
  EXPECT_EQ(back.items.back().second, "welcome");

  // Two items announced; the second one stops after its first text.
  ev_base::EvMemPacket q(4096, 64);
  q.BeginWrite();
  int32_t two = 2;
  q.SerializeValue(two);
  std::string a = "ann", b = "hello";
  q.SerializeStdString(a);
  q.SerializeStdString(b);
  q.SerializeStdString(a);
  saved = Saved(q);
  ev_base::EvMemPacket cut(saved.data(), static_cast<int>(saved.size()));
  lines.clear();
  EXPECT_FALSE(back.Serialize(&cut));
  EXPECT_TRUE(back.items.empty());
  EXPECT_EQ(back.count, 0);
  EXPECT_TRUE(Logged("ERRO LOG_PROCESS_ERROR(!nRetCode) at line 242 in SSchoolTalkPageItem::Serialize.\n")) << All();
  EXPECT_TRUE(Logged("ERRO LOG_PROCESS_ERROR(nRetCode) at line 281 in SSchoolTalkPage::Serialize.\n")) << All();
  EXPECT_FALSE(back.Serialize(nullptr));
  EXPECT_TRUE(Logged("ERRO LOG_PROCESS_ERROR(pPacket) at line 258 in SSchoolTalkPage::Serialize.\n")) << All();
}

// A school that knows one user's counts, as the client does.
class CSchoolCounts : public CGSSchool {
  EV_OBJECT_DECLARE(CSchoolCounts)

 public:
  bool Init(ev_base::EvIni*) override { return true; }
  int32_t GetUserTeacherCount(CGameCreature* user) override { return user == who ? 1 : 0; }
  int32_t GetUserStudentCount(CGameCreature* user) override { return user == who ? 3 : 0; }
  static CGameCreature* who;
};
CGameCreature* CSchoolCounts::who = nullptr;
EV_OBJECT_IMPLEMENT(CSchoolCounts, CGSSchool, 0, nullptr)

TEST_F(SchoolTest, TheSchoolSystemIsFoundByNameOrIsAbsent) {
  EXPECT_EQ(GetGsSchool(), nullptr);
  ASSERT_TRUE(StartSystems("school = \"CSchoolCounts\"\n")) << All();
  CGSSchool* found = GetGsSchool();
  ASSERT_NE(found, nullptr);
  CGameUser user;
  CSchoolCounts::who = &user;
  EXPECT_EQ(found->GetUserTeacherCount(&user), 1);
  EXPECT_EQ(found->GetUserStudentCount(&user), 3);
  StopSystems();
  EXPECT_EQ(GetGsSchool(), nullptr);
  CSchoolCounts::who = nullptr;
}

TEST_F(SchoolTest, TheSharedClassCannotBeMadeByName) {
  lines.clear();
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGSSchool"), nullptr);
  EXPECT_TRUE(LoggedPart("Cannot instanciate abstract class CGSSchool.")) << All();
}

}  // namespace

}  // namespace gs_school_test
