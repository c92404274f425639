// The crash report: a child process crashes on purpose and leaves our dump
// text in the temporary folder (or the working folder), the version text
// beside it and the launcher line it could not start.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client_test_support.h"
#include "shared/debuger/mdump.h"

namespace {

using clienttest::Put;
using clienttest::Read;

class CrashTest : public clienttest::ClientTest {
 protected:
  // Runs a child that installs the handler and dereferences null; answers
  // its wait status.
  int CrashChild(const char* account) {
    std::filesystem::create_directories("tmp");
    const std::string temp = std::filesystem::absolute("tmp").string();
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
      setenv("TMPDIR", temp.c_str(), 1);
      int out = open("child_stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      static char buffer[32];
      snprintf(buffer, sizeof buffer, "%s", account);
      InitCrashDump("game_client", "10.0.0.9", "1.2.1188.0", buffer, "");
      volatile int* nowhere = nullptr;
      *nowhere = 1;
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
};

TEST_F(CrashTest, ACrashLeavesOurDumpTextTheVersionAndTheLauncherLine) {
  const int status = CrashChild("player1");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
  const std::string dump = Read("tmp/game_client.dmp");
  EXPECT_NE(dump.find("Signal: 11 (SIGSEGV)"), std::string::npos) << dump.substr(0, 400);
  EXPECT_NE(dump.find("Call stack:"), std::string::npos);
  EXPECT_NE(dump.find("Memory map:"), std::string::npos);
  EXPECT_EQ(dump.find("Stack memory"), std::string::npos);
  EXPECT_EQ(Read("tmp/game_client.dmp.txt"), "ClientVersion=1.2.1188.0");
  const std::string out = Read("child_stdout.txt");
  EXPECT_EQ(out.rfind("CreateProcess failed (", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.size() - 3), ").\n");
}

TEST_F(CrashTest, WithTheDumpFlagTheDumpLandsInTheWorkingFolderWithTheStack) {
  Put("_dump_flags.txt", "");
  const int status = CrashChild("");
  ASSERT_TRUE(WIFEXITED(status));
  const std::string dump = Read("game_client.dmp");
  EXPECT_NE(dump.find("Stack memory"), std::string::npos);
  EXPECT_EQ(Read("game_client.dmp.txt"), "ClientVersion=1.2.1188.0");
  EXPECT_FALSE(clienttest::Exists("tmp/game_client.dmp"));
}

TEST_F(CrashTest, ADumpThatCannotBeMadeGivesTheCrashBackToTheSystem) {
  std::filesystem::create_directories("tmp/game_client.dmp");  // a folder where the file should go
  const int status = CrashChild("x");
  EXPECT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_FALSE(clienttest::Exists("tmp/game_client.dmp.txt"));
}

TEST_F(CrashTest, TheLauncherLineCarriesAddressPortDumpFlagVersionAccountAndExtra) {
  char account[32] = "";
  InitCrashDump("game_client", nullptr, "1.2.1188.0", account, "");
  char line[CRASH_COMMAND_LINE_SIZE];
  ASSERT_TRUE(BuildCrashCommandLine(line, sizeof line, "/tmp/game_client.dmp"));
  // No address given: the report goes to 127.0.0.1; no account yet: "::".
  EXPECT_STREQ(line, " -rp:127.0.0.1:8889:\"/tmp/game_client.dmp\"e:1.2.1188.0::");
  strcpy(account, "acc");
  Put("_uc_dump_flags.txt", "");
  ASSERT_TRUE(BuildCrashCommandLine(line, sizeof line, "/tmp/game_client.dmp"));
  EXPECT_STREQ(line, " -rp:127.0.0.1:8889:\"/tmp/game_client.dmp\"d:1.2.1188.0:acc:");
  // A line that does not fit is refused rather than cut.
  const std::string longPath(190, 'p');
  EXPECT_FALSE(BuildCrashCommandLine(line, sizeof line, longPath.c_str()));
  // The handler is installed once.
  std::string thrown;
  try {
    InitCrashDump("again", nullptr, nullptr, nullptr, nullptr);
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find("m_szAppName==NULL"), std::string::npos) << thrown;
}

}  // namespace
