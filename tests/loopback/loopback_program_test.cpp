// The server as a program: it writes its ports, answers on them and ends
// cleanly on SIGTERM; bad arguments end it with a usage text.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "loopback_test_support.h"

extern char** environ;

namespace {

using lbtest::Message;
using lbtest::ScriptedClient;
using lbtest::Wire;

pid_t Spawn(std::vector<std::string> args) {
  args.insert(args.begin(), LOOPBACK_SERVER_PROGRAM);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status, or -1 when it did not end within the wait.
int WaitFor(pid_t pid) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nettest::kWaitMs);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

class ProgramTest : public nettest::NetTest {};

TEST_F(ProgramTest, ServesOnTheWrittenPortsAndEndsOnSigterm) {
  std::string ports = std::string(EV_TEST_BINARY_DIR) + "/loopback_ports_" + std::to_string(getpid()) + ".txt";
  remove(ports.c_str());
  pid_t pid = Spawn({"--events", LOOPBACK_EVENT_LIST, "--data", lbtest::FixtureDir() + "/accounts.txt",
                     "--client", lbtest::FixtureDir() + "/client", "--ports-file", ports, "queue=1"});
  ASSERT_GT(pid, 0);
  int list = 0, login = 0, game = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nettest::kWaitMs);
  while (std::chrono::steady_clock::now() < end && !list) {
    std::ifstream in(ports);
    std::string a, b, c;
    if (in >> a >> b >> c && sscanf(a.c_str(), "list=%d", &list) == 1 &&
        sscanf(b.c_str(), "login=%d", &login) == 1 && sscanf(c.c_str(), "game=%d", &game) == 1)
      break;
    list = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(list, 0);
  EXPECT_GT(login, 0);
  EXPECT_GT(game, 0);

  ScriptedClient c;
  ASSERT_TRUE(c.Open(m_device, list));
  ASSERT_TRUE(PumpUntil([&] { return !c.connects.empty(); }));
  ASSERT_TRUE(c.Send(nettest::Bytes{LOOPBACK_LIST_REQUEST}));
  ASSERT_TRUE(PumpUntil([&] { return !c.messages.empty(); }));
  EXPECT_EQ(c.messages[0].bytes,
            Wire().U8(LOOPBACK_LIST_REQUEST).Str("127.0.0.1").U16(static_cast<unsigned>(login)).U8(0).b);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitFor(pid), 0);
  remove(ports.c_str());
}

TEST_F(ProgramTest, BadArgumentsAndFilesEndItWithAFailure) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 2},
      {{"--events", LOOPBACK_EVENT_LIST}, 2},
      {{"--events", LOOPBACK_EVENT_LIST, "--data", lbtest::FixtureDir() + "/accounts.txt", "--list-port", "70000"}, 2},
      {{"--events", "/nonexistent", "--data", lbtest::FixtureDir() + "/accounts.txt"}, 1},
      {{"--events", LOOPBACK_EVENT_LIST, "--data", lbtest::FixtureDir() + "/accounts.txt", "pin=9"}, 1},
  };
  for (const Case& k : cases) {
    pid_t pid = Spawn(k.args);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitFor(pid), k.status) << k.args.size();
  }
}

TEST_F(ProgramTest, TheWorldShareWorksInTheClientFolderAndWritesItsPortsWhereItWasStarted) {
  // A relative ports file: the program changes to the client folder, the
  // file is still written beside the test.
  const std::string ports = "loopback_world_ports_" + std::to_string(getpid()) + ".txt";
  remove(ports.c_str());
  pid_t pid = Spawn({"--events", LOOPBACK_EVENT_LIST, "--data", lbtest::FixtureDir() + "/accounts.txt", "--client",
                     EV_CLIENT_DIR, "--ports-file", ports, "world=1"});
  ASSERT_GT(pid, 0);
  int list = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nettest::kWaitMs);
  while (std::chrono::steady_clock::now() < end && !list) {
    std::ifstream in(ports);
    std::string a;
    if (in >> a && sscanf(a.c_str(), "list=%d", &list) == 1) break;
    list = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(list, 0);
  ScriptedClient c;
  ASSERT_TRUE(c.Open(m_device, list));
  ASSERT_TRUE(PumpUntil([&] { return !c.connects.empty(); }));
  ASSERT_TRUE(c.Send(nettest::Bytes{LOOPBACK_LIST_REQUEST}));
  ASSERT_TRUE(PumpUntil([&] { return !c.messages.empty(); }));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitFor(pid), 0);
  remove(ports.c_str());
  // A client folder without a scene to simulate ends it with a failure.
  pid = Spawn({"--events", LOOPBACK_EVENT_LIST, "--data", lbtest::FixtureDir() + "/accounts.txt", "--client",
               lbtest::FixtureDir() + "/client", "world=1"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid), 1);
}

}  // namespace
