#include <gtest/gtest.h>
#include <evplat/win32/kernel.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_unicode.h"
#include "sdk/base/base_test_support.h"

using ev_base::EvLog;
using ev_base::EvLogOutput;
using ev_base::SmartPtr;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Runs a test inside a fresh directory and always shuts the base down.
class BaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_oldCwd = cwd;
    m_dir = std::string(EV_TEST_BINARY_DIR) + "/corelog_base_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string command = "rm -rf '" + m_dir + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    ASSERT_EQ(mkdir(m_dir.c_str(), 0755), 0);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
  }
  void TearDown() override {
    evBaseExit();
    EXPECT_EQ(chdir(m_oldCwd.c_str()), 0);
  }
  std::string m_oldCwd;
  std::string m_dir;
  std::vector<std::string> m_lines;  // outlives the shut-down in TearDown
};

// ---- start-up and its errors ------------------------------------------------------------

TEST_F(BaseTest, InlineTextIsParsedAndNeverOpened) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\nName = tamrivel\n", nullptr, nullptr)) << evBaseError;
  ASSERT_NE(g_pEvBase, nullptr);
  EXPECT_STREQ(g_pEvBase->GetName(), "tamrivel");
  EXPECT_TRUE(g_pEvBase->IsInitialized());
  ASSERT_NE(g_pEvBase->GetRootLog(), nullptr);
  EXPECT_EQ(g_pEvBase->GetRootLog()->GetName(), "root");
  ASSERT_NE(GetBaseLog(), nullptr);
  EXPECT_EQ(GetBaseLog()->GetName(), "Base");
  EXPECT_EQ(GetBaseLog()->GetParent(), g_pEvBase->GetRootLog());
  EXPECT_NE(GetTempTextBuffer(), nullptr);
  EXPECT_NE(g_pEvBase->GetFileSystem(), nullptr);
  EXPECT_EQ(g_pEvHeapBase, g_pEvBase);
  EXPECT_FALSE(g_pEvBase->GetModulePath().empty());
  EXPECT_EQ(g_pEvBase->GetModuleDirectory().back(), '/');
  // No log keys: nothing is written anywhere.
  EXPECT_TRUE(ListDir(".").empty());
  EXPECT_TRUE(evBaseExit());
  EXPECT_EQ(g_pEvBase, nullptr);
  EXPECT_EQ(g_pEvHeapBase, nullptr);
}

TEST_F(BaseTest, NameDefaultsToBase) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base.engine]\n", nullptr, nullptr)) << evBaseError;
  EXPECT_STREQ(g_pEvBase->GetName(), "base");
}

TEST_F(BaseTest, BrokenInlineTextFails) {
  EXPECT_FALSE(evBaseInit("+[base.engine]\n[base", nullptr, nullptr));
  EXPECT_STREQ(evBaseError, "Configuration string error\n");
  EXPECT_EQ(g_pEvBase, nullptr);
}

TEST_F(BaseTest, MissingFileFailsWithTheIniError) {
  EXPECT_FALSE(evBaseInit("no_such_engine.ini", nullptr, nullptr));
  EXPECT_STREQ(evBaseError, "Configuration file 'no_such_engine.ini' open failed\n"
                            "文件找不到或者打不开。");
  EXPECT_EQ(g_pEvBase, nullptr);
}

TEST_F(BaseTest, EmptyConfigurationIsAFileName) {
  EXPECT_FALSE(evBaseInit("", nullptr, nullptr));
  EXPECT_STREQ(evBaseError, "Configuration file '' open failed\n文件找不到或者打不开。");
}

TEST_F(BaseTest, MissingEngineSectionFailsStartUp) {
  EXPECT_FALSE(evBaseInit("+[base]\nName = noengines\n", nullptr, nullptr));
  EXPECT_STREQ(evBaseError, "[base.engine] not found. cannot startup engine.");
  EXPECT_EQ(g_pEvBase, nullptr);
}

TEST_F(BaseTest, NullConfigurationFails) {
  EXPECT_FALSE(evBaseInit(nullptr, nullptr, nullptr));
  EXPECT_STREQ(evBaseError, "The evBaseInit first parameter of the configuration file must");
  EXPECT_EQ(g_pEvBase, nullptr);
}

TEST_F(BaseTest, FileParseErrorNamesTheFile) {
  {
    std::ofstream ini("bad.ini");
    ini << "[base]\nName = +oops\n";
  }
  EXPECT_FALSE(evBaseInit("bad.ini", nullptr, nullptr));
  std::string error = evBaseError;
  EXPECT_EQ(error.rfind("Configuration file 'bad.ini' open failed\n处理INI 'bad.ini'", 0), 0u)
      << error;
}

TEST_F(BaseTest, ReadsAFileThroughTheFileSystem) {
  {
    std::ofstream ini("engine.ini");
    ini << "[base]\nName = \"from_file\"\n[base.localization]\nDefaultCodePage = \"BIG5\"\n"
           "[base.memory]\nMemBreak = 12\nLeakBreak = true\nDumpMemLeak = false\n[base.engine]\n";
  }
  ASSERT_TRUE(evBaseInit("engine.ini", nullptr, nullptr)) << evBaseError;
  EXPECT_STREQ(g_pEvBase->GetName(), "from_file");
  EXPECT_STREQ(EvGetCodePageName(), "BIG5");
  EXPECT_NE(g_pEvBase->GetMemoryManager(), nullptr);
  evBaseExit();
  EXPECT_FALSE(EvConverterReady());
  EvSetCodePage("GBK");
}

TEST_F(BaseTest, UnknownCodePageDoesNotStopStartUp) {
  ASSERT_TRUE(
      evBaseInit("+[base.engine]\n[base.localization]\nDefaultCodePage = \"KLINGON\"\n", nullptr, nullptr))
      << evBaseError;
  EXPECT_EQ(EvGetCodePage(), 0);
  evBaseExit();
  EvSetCodePage("GBK");
}

TEST_F(BaseTest, SetErrorKeeps254Characters) {
  std::string big(600, 'e');
  EvGetBase()->SetError(big.c_str());
  EXPECT_EQ(std::string(evBaseError), std::string(254, 'e'));
}

TEST_F(BaseTest, SetErrorLogsOnceInitialised) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr));
  std::vector<std::string>& lines = m_lines;
  g_pEvBase->GetRootLog()->AddOutput(SmartPtr<EvLogOutput>(new evtest::LineCapture(&lines)));
  g_pEvBase->SetError("engine %s failed\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "engine %s failed\n");
  EXPECT_STREQ(evBaseError, "engine %s failed\n");
}

TEST_F(BaseTest, ExitWithoutCreationDoesNothing) {
  evBaseExit();
  EXPECT_TRUE(evBaseExit());
  EXPECT_EQ(g_pEvBase, nullptr);
}

TEST_F(BaseTest, BaseCanBeCreatedAgainAfterExit) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\nName = one\n", nullptr, nullptr));
  evBaseExit();
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\nName = two\n", nullptr, nullptr));
  EXPECT_STREQ(g_pEvBase->GetName(), "two");
}

TEST_F(BaseTest, CommandsNeedACommandManager) {
  // Created but not started: no command manager yet.
  EvGetBase();
  EXPECT_EQ(g_pEvBase->GetCommandMgr(), nullptr);
  EXPECT_FALSE(g_pEvBase->ExecuteCommand("memoryDump", SmartPtr<EvLog>()));
  EXPECT_FALSE(g_pEvBase->QueueCommand("memoryDump", SmartPtr<EvLog>()));
  evBaseExit();
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr));
  ASSERT_NE(g_pEvBase->GetCommandMgr(), nullptr);
  EXPECT_TRUE(g_pEvBase->ExecuteCommand("memoryDump", SmartPtr<EvLog>()));
  // Queued lines always answer false.
  EXPECT_FALSE(g_pEvBase->QueueCommand("memoryDump", SmartPtr<EvLog>()));
}

TEST_F(BaseTest, MessageBoxesReachTheLog) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr));
  std::vector<std::string>& lines = m_lines;
  g_pEvBase->GetRootLog()->AddOutput(SmartPtr<EvLogOutput>(new evtest::LineCapture(&lines)));
  MessageBoxA(nullptr, "device lost", "Error", MB_OK);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Error: device lost\n");
}

// ---- log file names and the fallback keys --------------------------------------------------

TEST(LogFileName, DatedNamesCarryTheNameAndTheNumber) {
  EvLocalTime t;
  t.m_year = 2009;
  t.m_month = 3;
  t.m_day = 4;
  t.m_hour = 5;
  t.m_minute = 6;
  t.m_second = 7;
  EvBase* base = EvGetBase();
  std::string saved = base->GetLogFileNamePattern();
  base->MakeLogFileNamePattern(t);
  EXPECT_EQ(base->GetLogFileNamePattern(), "log/%s%s_090304_050607.log");
  EXPECT_EQ(base->FormatLogFileName("base", 0), "log/base_090304_050607.log");
  EXPECT_EQ(base->FormatLogFileName("base", 2), "log/base[2]_090304_050607.log");
  EXPECT_EQ(base->FormatLogFileName("game_client", 9), "log/game_client[9]_090304_050607.log");
  // A name cannot overflow the 200-byte buffer.
  EXPECT_EQ(base->FormatLogFileName(std::string(300, 'n').c_str(), 0).size(), 199u);
  // A name's percent signs are text, not conversions.
  EXPECT_EQ(base->FormatLogFileName("a%sb", 0), "log/a%sb_090304_050607.log");
}

TEST_F(BaseTest, FileKeyWritesTheDatedLog) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\nName = game_client\n[base.log]\nFile = true\n", nullptr,
                         nullptr))
      << evBaseError;
  std::vector<std::string> logs = ListDir("log");
  ASSERT_EQ(logs.size(), 1u);
  const std::string& name = logs[0];
  // game_client_yymmdd_hhmmss.log
  ASSERT_EQ(name.size(), std::string("game_client_090304_050607.log").size()) << name;
  EXPECT_EQ(name.rfind("game_client_", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".log");
  EXPECT_EQ("log/" + name, g_pEvBase->FormatLogFileName("game_client", 0));
  std::string text = ReadFile("log/" + name);
  EXPECT_NE(text.find(" INFO root] Base initialized.\n"), std::string::npos) << text;
  evBaseExit();
  text = ReadFile("log/" + name);
  EXPECT_NE(text.find(" INFO root] Base exit.\n"), std::string::npos) << text;
}

TEST_F(BaseTest, FileNameKeyIsUsedAsItStands) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base.log]\nFile = true\nFileName = \"mine.txt\"\nPriority = 7\n",
                         nullptr, nullptr));
  EXPECT_NE(ReadFile("mine.txt").find("Base initialized.\n"), std::string::npos);
  // The directory "log" is made all the same.
  struct stat st;
  EXPECT_EQ(stat("log", &st), 0);
  EXPECT_TRUE(ListDir("log").empty());
  EXPECT_FALSE(g_pEvBase->GetRootLog()->GetOutput("log").IsNull());
}

TEST_F(BaseTest, PriorityKeySetsTheRootThreshold) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base.log]\nFile = true\nFileName = \"p.txt\"\nPriority = 4\n",
                         nullptr, nullptr));
  EXPECT_EQ(g_pEvBase->GetRootLog()->GetPriority(), 4);
  GetBaseLog()->Warn("warned\n");
  GetBaseLog()->Info("not written\n");
  std::string text = ReadFile("p.txt");
  EXPECT_EQ(text.find("Base initialized."), std::string::npos) << text;
  EXPECT_NE(text.find(" WARN Base] warned\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("not written"), std::string::npos);
}

TEST_F(BaseTest, NoFileKeyMeansNoFile) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base.log]\nFile = false\nMultiFile = true\n", nullptr, nullptr));
  EXPECT_TRUE(ListDir(".").empty());
  EXPECT_EQ(g_pEvBase->GetRootLog()->GetOutputCount(), 0u);
}

TEST_F(BaseTest, MultiFileTriesNumberedNames) {
  ASSERT_TRUE(evBaseInit(
      "+[base.engine]\n[base]\nName = mf\n[base.log]\nFile = true\nFileName = \"no/such/dir.log\"\n"
      "MultiFile = true\n",
      nullptr, nullptr))
      << evBaseError;
  std::vector<std::string> logs = ListDir("log");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].rfind("mf[2]_", 0), 0u) << logs[0];
  EXPECT_EQ("log/" + logs[0], g_pEvBase->FormatLogFileName("mf", 2));
}

TEST_F(BaseTest, UnopenableLogFileIsReportedAndStartUpGoesOn) {
  fflush(stdout);
  ::testing::internal::CaptureStdout();
  bool ok = evBaseInit("+[base.engine]\n[base.log]\nConsole = true\nFile = true\nFileName = \"no/such/x.log\"\n",
                       nullptr, nullptr);
  fflush(stdout);
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok) << evBaseError;
  EXPECT_NE(out.find("INFO] 无法打开Log文件 'no/such/x.log'\n      可能是只读"), std::string::npos)
      << out;
  EXPECT_NE(out.find("INFO] Base initialized.\n"), std::string::npos) << out;
  EXPECT_TRUE(g_pEvBase->GetRootLog()->GetOutput("log").IsNull());
  EXPECT_FALSE(g_pEvBase->GetRootLog()->GetOutput("console").IsNull());
}

TEST_F(BaseTest, ConfigDocumentKeyFallsBackToTheKeys) {
  ASSERT_TRUE(evBaseInit(
      "+[base.engine]\n[base.log]\nconfig = \"log.xml\"\nFile = true\nFileName = \"fb.txt\"\n", nullptr,
      nullptr));
  EXPECT_NE(ReadFile("fb.txt").find("Base initialized."), std::string::npos);
  EXPECT_FALSE(EvBase::ConfigureLog(nullptr, g_pEvBase));
}

TEST_F(BaseTest, ConfigDocumentReplacesTheKeys) {
  {
    std::ofstream doc("log.xml");
    doc << "<log><outputdef><file name=\"f\" file=\"doc.log\"/></outputdef>"
           "<logger name=\"root\"><addoutput name=\"f\"/></logger></log>";
  }
  ASSERT_TRUE(evBaseInit(
      "+[base.engine]\n[base.log]\nconfig = \"log.xml\"\nFile = true\nFileName = \"fb.txt\"\n", nullptr,
      nullptr))
      << evBaseError;
  EXPECT_NE(ReadFile("doc.log").find("Base initialized."), std::string::npos);
  EXPECT_EQ(ReadFile("fb.txt"), "");
}

// ---- the tick -----------------------------------------------------------------------------

TEST_F(BaseTest, LaterTicksPassTheTimeSinceThePreviousTick) {
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr));
  EXPECT_TRUE(g_pEvBase->Tick());
  EvClock first = EvNow;
  EvSleep(20);
  EXPECT_TRUE(g_pEvBase->Tick());
  EXPECT_EQ(g_pEvBase->GetLastProcessTickMs(), EvNow.MsSince(first));
  EXPECT_EQ(g_pEvBase->GetLastEngineTickMs(), g_pEvBase->GetLastProcessTickMs());
  EXPECT_GE(g_pEvBase->GetLastProcessTickMs(), 20);
}

// The last-tick clocks are process-wide and unset only at program start, so
// the first tick is checked in a fresh process.
TEST(BaseTickDeathTest, FirstTickPassesZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) exit(3);
        EvSleep(5);
        g_pEvBase->Tick();
        bool zero = g_pEvBase->GetLastProcessTickMs() == 0 && g_pEvBase->GetLastEngineTickMs() == 0;
        evBaseExit();
        exit(zero ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BaseTickDeathTest, ExitBeforeAnyCreation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = g_pEvBase == nullptr && evBaseExit() && g_pEvBase == nullptr;
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- spin locks ---------------------------------------------------------------------------

TEST(SpinLock, TryLockTakesAFreeLockOnly) {
  EvSpinLock lock;
  EXPECT_TRUE(lock.TryLock());
  EXPECT_TRUE(lock.IsLocked());
  EXPECT_FALSE(lock.TryLock());
  lock.Unlock();
  EXPECT_FALSE(lock.IsLocked());
  {
    EvSpinLockGuard guard(lock);
    EXPECT_TRUE(lock.IsLocked());
  }
  EXPECT_FALSE(lock.IsLocked());
}

}  // namespace
