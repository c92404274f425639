#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_xml.h"
#include "sdk/base/ev_file_test_support.h"
#include "sdk/base/text_match.h"

using ev_base::EvLog;
using ev_base::EvLogOutput;

namespace {

class LogConfigTest : public evtest::ScratchDirTest {
 protected:
  void SetUp() override {
    evtest::ScratchDirTest::SetUp();
    root = g_pEvBase->GetRootLog();
    ASSERT_NE(root, nullptr);
    outputsBefore = root->GetOutputCount();
    childrenBefore = root->GetChildCount();
    priorityBefore = root->GetPriority();
  }
  void TearDown() override {
    for (const char* name : {"A", "B", "C"}) root->RemoveChild(name);
    for (const char* name : {"fa", "fb", "con"}) root->RemoveOutput(name);
    root->SetPriority(priorityBefore);
    evtest::ScratchDirTest::TearDown();
  }
  static bool Exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
  }
  // Runs the reader over the document and returns what it printed.
  std::string Configure(const std::string& xml, bool* result) {
    Put("logcfg.xml", xml);
    testing::internal::CaptureStdout();
    *result = EvLogConfigureFromXml("logcfg.xml", g_pEvBase);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  bool Untouched() const {
    return root->GetOutputCount() == outputsBefore && root->GetChildCount() == childrenBefore;
  }
  static std::string Enabled(EvLogOutput* output) {
    std::string s;
    for (int p = 0; p < EV_LOG_PRIORITY_COUNT; ++p) s += output->IsPriorityEnabled(p) ? '1' : '0';
    return s;
  }

  EvLog* root = nullptr;
  size_t outputsBefore = 0;
  size_t childrenBefore = 0;
  int priorityBefore = 0;
};

struct Rejected {
  const char* name;
  std::string xml;
  const char* printed;
};

TEST_F(LogConfigTest, RejectedDocumentsLeaveTheTreeAlone) {
  const Rejected cases[] = {
      {"root named logs", "<logs/>", "Log配置: 根的名字必须为log\n"},
      {"empty document", "<!-- nothing -->", "Log配置: 根的名字必须为log\n"},
      {"malformed", "<log><outputdef></log>", "Log配置: 配置文件格式错误\n"},
      {"two outputs of one name",
       "<log><outputdef><file name=\"x\" file=\"a.log\"/><console name=\"x\"/></outputdef>"
       "<logger name=\"root\"><addoutput name=\"x\"/></logger></log>",
       "Log配置: 存在两个相同名字的输出\n"},
      {"no name, unknown kind", "<log><outputdef><weird/></outputdef></log>",
       "Log配置: 输出必须包含name属性\n"},
      {"file without file", "<log><outputdef><file name=\"f\"/></outputdef></log>",
       "Log配置: file输出必须包含file属性\n"},
      {"syslog without logname", "<log><outputdef><syslog name=\"s\"/></outputdef></log>",
       "Log配置: syslog输出必须包含logname属性\n"},
      {"unknown top-level element", "<log><other/><logger name=\"root\"/></log>",
       "Log配置文件项错误\n"},
      {"top logger not root", "<log><logger name=\"main\"/></log>",
       "Log配置: 顶层输出的名字必须为root\n"},
  };
  for (const Rejected& c : cases) {
    bool result = true;
    EXPECT_EQ(Configure(c.xml, &result), c.printed) << c.name;
    EXPECT_FALSE(result) << c.name;
    EXPECT_TRUE(Untouched()) << c.name;
  }
  bool result = true;
  testing::internal::CaptureStdout();
  result = EvLogConfigureFromXml("missing.xml", g_pEvBase);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Log配置: 配置文件格式错误\n");
  EXPECT_FALSE(result);
  EXPECT_FALSE(EvLogConfigureFromXml(nullptr, g_pEvBase));
}

TEST_F(LogConfigTest, NestedLoggersTakeTheirOutputs) {
  const char* xml =
      "<log>\n"
      "  <outputdef>\n"
      "    <file name=\"fa\" file=\"a.log\"/>\n"
      "    <file name=\"fb\" file=\"b.log\" priority=\"WARN\"/>\n"
      "    <file name=\"f1\" file=\"a1.log\" priority=\"-DEBUG,+ERRO\" layout=\"%m\"/>\n"
      "    <file name=\"fe\" file=\"e.log\" priority=\" ;, \"/>\n"
      "    <syslog name=\"sys\" logname=\"x\" facility=\"3\"/>\n"
      "    <console name=\"con\" color=\"7\" layout=\"BasicLayout\" priority=\"*,-INFO\"/>\n"
      "    <anything name=\"other\"/>\n"
      "  </outputdef>\n"
      "  <logger name=\"root\">\n"
      "    <logger name=\"A\" toparent=\"false\">\n"
      "      <addoutput name=\"fa\"/>\n"
      "      <logger name=\"A1\"><addoutput name=\"f1\"/><addoutput name=\"sys\"/></logger>\n"
      "    </logger>\n"
      "    <logger name=\"B\"><addoutput name=\"fb\"/><addoutput name=\"con\"/>"
      "<addoutput name=\"fe\"/></logger>\n"
      "  </logger>\n"
      "  <outputdef><file name=\"late\" file=\"late.log\"/></outputdef>\n"
      "  <bogus/>\n"
      "</log>\n";
  bool result = false;
  EXPECT_EQ(Configure(xml, &result), "Log配置: 找不到A1的输出sys\n");
  ASSERT_TRUE(result);
  ASSERT_TRUE(root->HasChild("A"));
  ASSERT_TRUE(root->HasChild("B"));
  EvLog* a = root->GetChild("A").Get();
  EvLog* b = root->GetChild("B").Get();
  ASSERT_TRUE(a->HasChild("A1"));
  EvLog* a1 = a->GetChild("A1").Get();
  EXPECT_EQ(a->GetChildCount(), 1u);
  EXPECT_EQ(b->GetChildCount(), 0u);
  EXPECT_FALSE(a->GetToParent());
  EXPECT_TRUE(b->GetToParent());
  EXPECT_EQ(root->GetOutputCount(), outputsBefore);
  EXPECT_EQ(root->GetPriority(), priorityBefore);

  ASSERT_EQ(a->GetOutputCount(), 1u);
  ASSERT_EQ(a1->GetOutputCount(), 1u);
  ASSERT_EQ(b->GetOutputCount(), 3u);
  EvLogOutput* fa = a->GetOutput("fa").Get();
  EvLogOutput* f1 = a1->GetOutput("f1").Get();
  EvLogOutput* fb = b->GetOutput("fb").Get();
  EvLogOutput* con = b->GetOutput("con").Get();
  EvLogOutput* fe = b->GetOutput("fe").Get();
  ASSERT_TRUE(fa && f1 && fb && con && fe);
  EXPECT_EQ(Enabled(fa), "11111111");
  EXPECT_EQ(Enabled(f1), "00010000");
  EXPECT_EQ(Enabled(fb), "11111000");
  EXPECT_EQ(Enabled(con), "11111101");
  EXPECT_EQ(Enabled(fe), "11111111");
  EXPECT_NE(dynamic_cast<EvLogOutput::LayoutPattern*>(con->GetLayout().Get()), nullptr);
  EXPECT_NE(dynamic_cast<EvLogOutput::LayoutPattern*>(f1->GetLayout().Get()), nullptr);
  EXPECT_EQ(dynamic_cast<EvLogOutput::LayoutPattern*>(fa->GetLayout().Get()), nullptr);

  EXPECT_TRUE(Exists("a.log"));
  EXPECT_FALSE(Exists("late.log"));
  a1->Error("only errors %d\n", 3);
  a1->Warn("not this\n");
  EXPECT_EQ(Get("a1.log"), "only errors 3\n");
}

TEST_F(LogConfigTest, OutputsDefinedAfterTheLoggerAreIgnored) {
  bool result = false;
  EXPECT_EQ(Configure("<log><logger name=\"root\"><logger name=\"C\"><addoutput name=\"late\"/>"
                      "</logger></logger><outputdef><file name=\"late\" file=\"late.log\"/>"
                      "</outputdef></log>",
                      &result),
            "Log配置: 找不到C的输出late\n");
  EXPECT_TRUE(result);
  EXPECT_TRUE(root->HasChild("C"));
  EXPECT_FALSE(Exists("late.log"));

  // Without a logger the definitions are all there is.
  EXPECT_EQ(Configure("<log><outputdef><file name=\"x\" file=\"x.log\"/></outputdef></log>",
                      &result),
            "");
  EXPECT_TRUE(result);
  EXPECT_TRUE(Exists("x.log"));
}

TEST_F(LogConfigTest, FileNamesDatesAndAppend) {
  Put("app.log", "old line\n");
  Put("trunc.log", "old line\n");
  ASSERT_EQ(mkdir("taken.log", 0755), 0);
  char before[16], after[16];
  time_t now = time(nullptr);
  strftime(before, sizeof before, "%y%m%d", localtime(&now));
  bool result = false;
  std::string printed =
      Configure("<log><outputdef>"
                "<file name=\"d\" file=\"log/client_[D]_[T].txt\"/>"
                "<file name=\"app\" file=\"app.log\" append=\"true\"/>"
                "<file name=\"app2\" file=\"trunc.log\" append=\"0\"/>"
                "<file name=\"bad\" file=\"taken.log\"/>"
                "</outputdef><logger name=\"root\"><logger name=\"C\">"
                "<addoutput name=\"d\"/><addoutput name=\"app\"/><addoutput name=\"app2\"/>"
                "<addoutput name=\"bad\"/></logger></logger></log>",
                &result);
  now = time(nullptr);
  strftime(after, sizeof after, "%y%m%d", localtime(&now));
  EXPECT_TRUE(result);
  EXPECT_EQ(printed, "Log配置错误: 文件[taken.log]不能打开\nLog配置: 找不到C的输出bad\n");
  EXPECT_EQ(Get("app.log").substr(0, 9), "old line\n");
  EXPECT_EQ(Get("trunc.log"), "");

  DIR* dir = opendir("log");
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> names;
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(dir);
  ASSERT_EQ(names.size(), 1u);
  std::vector<std::string> m;
  ASSERT_TRUE(evtest::MatchesWhole(names[0], "client_([0-9]{6})_[0-9]{6}\\.txt", &m)) << names[0];
  EXPECT_TRUE(m[1] == before || m[1] == after) << names[0];
}

}  // namespace
