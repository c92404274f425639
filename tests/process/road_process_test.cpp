// The real road as two programs: the built loopback server and the built
// client, each its own process, on 127.0.0.1. The client runs headless over
// a copy of the sample client folder (links to the built data, its own log,
// settings and screenshots) and plays the committed key script: log in as
// "loopback", take the world, enter the game with the listed role (the sync
// system makes the player from the server's record), close.
// A first run stops at the selection screen where the role stands; its last
// frame is what the game's last frame must differ from. Both logs stay free
// of errors and missing widgets, every drawn text has its glyphs, and both
// programs end cleanly. A key script that is missing or malformed is one
// line, and the client runs as if it had none. A key rebound in the game's
// key-setting window is saved and works when the client starts again. The
// selection screen shows the role in the robe its saved record wears. Alt
// held by the key script and the heal's slot clicked cast the heal on the
// player: the server gets the request and the cast bar shows while it runs.
// Every wait is bounded: the script's own, the frame limit, and a kill
// after kRunMs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Two client runs and the server's start stay within the test's own limit.
const int kRunMs = 50000;
const int kServerStartMs = 10000;
// The frame limit of a run that its key script ends.
const int kScriptedFrames = 20000;
// In the world the close button asks first: the answer a player gives, the
// box's OK (one line of text, both buttons, at (432, 302)).
const std::string kAnswerQuit = "sleep 500\nclick 432,302\n";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::map<std::string, std::string>> RoadCsvRows(const std::string& file);

// The name an NPC row of the sample client gives, as the logs show it.
std::string RoadNpcName(const char* id) { return RoadCsvRows("local/common/npc/npc.csv")[id]["Name"]; }

// A process with its output in a file; -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& cwd,
            const fs::path& output) {
  std::vector<std::string> a = args;
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(&s[0]);
  argv.push_back(nullptr);
  // The test's own environment, less what the run sets itself.
  std::vector<std::string> e;
  for (char** p = environ; *p; ++p) {
    const std::string var = *p;
    bool replaced = false;
    for (const std::string& s : env) replaced = replaced || var.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
    if (!replaced) e.push_back(var);
  }
  for (const std::string& s : env) e.push_back(s);
  std::vector<char*> envp;
  for (std::string& s : e) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status, 128 + signal for a killed one, -1 when it outlived the
// wait (it is killed then).
int WaitFor(pid_t pid, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// RGB pixels of a JPEG file; empty when it cannot be read.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

Picture ReadJpeg(const fs::path& path) {
  Picture p;
  const std::string bytes = ReadAll(path);
  if (bytes.size() < 4) return p;
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  // A broken file ends the read through this hook instead of exit().
  errors.error_exit = [](j_common_ptr c) { throw static_cast<int>(c->err->msg_code); };
  try {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    p.width = static_cast<int>(info.output_width);
    p.height = static_cast<int>(info.output_height);
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    while (info.output_scanline < info.output_height) {
      unsigned char* row = &p.rgb[static_cast<size_t>(info.output_scanline) * p.width * 3];
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  } catch (int) {
    p = Picture();
  }
  jpeg_destroy_decompress(&info);
  return p;
}

// How many pixels of a rectangle of a picture pass a colour test.
template <class Test>
int CountPixels(const Picture& p, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x)
      if (test(&p.rgb[(static_cast<size_t>(y) * p.width + x) * 3])) ++n;
  return n;
}

// The share of pixels whose colour moved by more than a JPEG's noise.
double ChangedShare(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return -1.0;
  size_t changed = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])));
    if (most > 40) ++changed;
  }
  return double(changed) / double(a.rgb.size() / 3);
}

// The share of the strip under the quit box's buttons (the box stands in
// the middle of the screen, its OK at (432, 302)) that holds the box's dark
// blue-grey panel: nearly all of it while the box shows, almost none over
// the grass, the creatures and their numbers.
double QuitBoxShare(const Picture& p) {
  if (p.width < 700 || p.height < 330) return -1.0;
  size_t panel = 0, all = 0;
  for (int y = 318; y < 328; ++y)
    for (int x = 330; x < 690; ++x) {
      const unsigned char* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      ++all;
      if (std::abs(c[0] - 32) <= 15 && std::abs(c[1] - 39) <= 15 && std::abs(c[2] - 55) <= 15) ++panel;
    }
  return double(panel) / double(all);
}

// Whether a log holds a line written at the error level: the client's
// "[date time ERRO category]" and the server's "[loopback ERRO]". A refusal
// logged lower (a walk with no way there) does not count, whatever it says.
bool HasErrorLine(const std::string& log) {
  return log.find(" ERRO ") != std::string::npos || log.find(" ERRO]") != std::string::npos;
}

// The client's and the server's logs of a run hold no error line and no
// widget the client looked for in vain.
void ExpectClean(const std::string& log, const std::string& server) {
  for (const std::string* text : {&log, &server}) {
    EXPECT_FALSE(HasErrorLine(*text)) << *text;
    EXPECT_EQ(text->find("Can't find widget"), std::string::npos) << *text;
  }
}

// A widget's rectangle in screen pixels as the sample world layout places
// it: the "Location" of the first element named `name` after the element
// named `parent` (empty: from the start), offset by the parent's own, in
// the world layout or the named file of the layout beside it. The world
// layer's forms hang off the screen's corner.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
// A screenshot's pixel (red, green, blue) shows a life bar's filled part: its
// strong red, not the dark red of the empty part nor the grass or the sky.
bool LifeFillShows(const unsigned char* px) { return px[0] >= 120 && px[0] > px[1] + 60 && px[0] > px[2] + 60; }
bool LocationAfter(const std::string& xml, size_t from, const std::string& name, Rect* r, size_t* at) {
  const size_t n = xml.find("Name=\"" + name + "\"", from);
  if (n == std::string::npos) return false;
  const size_t l = xml.find("Location=\"", n);
  if (l == std::string::npos || sscanf(xml.c_str() + l, "Location=\"%d,%d,%d,%d\"", &r->x, &r->y, &r->w, &r->h) != 4)
    return false;
  *at = n;
  return true;
}
Rect LayoutRect(const std::string& parent, const std::string& name, const std::string& file = "world.xml.u8") {
  const std::string xml = ReadAll(std::string(EV_SOURCE_DIR) + "/client/packed/ui/layout/" + file);
  Rect p, r;
  size_t at = 0;
  if (!parent.empty() && !LocationAfter(xml, 0, parent, &p, &at)) return Rect();
  if (!LocationAfter(xml, at, name, &r, &at)) return Rect();
  r.x += p.x;
  r.y += p.y;
  return r;
}

class RoadProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/road_process_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    StartServer();
  }
  void TearDown() override {
    if (m_server > 0) {
      kill(m_server, SIGTERM);
      WaitFor(m_server, 5000);
    }
    if (!m_dir.empty() && !HasFailure()) fs::remove_all(m_dir);
    else if (!m_dir.empty()) fprintf(stderr, "road_process_test: the runs are kept in %s\n", m_dir.c_str());
  }

  // The server again, with these switches.
  void RestartServer(const std::vector<std::string>& switches) {
    kill(m_server, SIGTERM);
    WaitFor(m_server, 5000);
    m_listPort = 0;
    StartServer(switches);
  }
  // Stops the server, which must end cleanly, and answers its log.
  std::string StopServerLog() {
    EXPECT_EQ(kill(m_server, SIGTERM), 0);
    EXPECT_EQ(WaitFor(m_server, 5000), 0);
    m_server = -1;
    return ReadAll(m_dir / "server.log");
  }

  void StartServer(const std::vector<std::string>& switches = {}) {
    const fs::path ports = m_dir / "ports.txt";
    fs::remove(ports);
    std::vector<std::string> args = {LOOPBACK_SERVER_PROGRAM, "--events", std::string(EV_SOURCE_DIR) + "/tests/support/loopback/server_client_events.txt",
                      "--data", std::string(EV_SOURCE_DIR) + "/tests/support/loopback/loopback_accounts.txt", "--client",
                      std::string(EV_SOURCE_DIR) + "/client", "--ports-file", ports.string()};
    args.insert(args.end(), switches.begin(), switches.end());
    m_server = Spawn(args, {}, m_dir, m_dir / "server.log");
    ASSERT_GT(m_server, 0);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerStartMs);
    while (std::chrono::steady_clock::now() < end && !m_listPort) {
      std::ifstream in(ports);
      std::string line;
      while (std::getline(in, line))
        if (line.rfind("list=", 0) == 0) m_listPort = atoi(line.c_str() + 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(m_listPort, 0) << ReadAll(m_dir / "server.log");
  }

  // One headless client run over its own copy of the client folder; the
  // exit status, with the run's folder in `folder`. A later run in the same
  // folder (`in`) starts the client again over what the earlier one wrote.
  int RunClient(const std::string& name, const std::string& script, fs::path* folder, int frames = kScriptedFrames,
                bool writeScript = true, const std::string& in = "", int runMs = kRunMs) {
    const fs::path work = m_dir / (in.empty() ? name : in);
    if (!fs::exists(work)) {
      fs::create_directories(work);
      // The built data by links; what the client writes stays in its copy.
      for (const auto& entry : fs::directory_iterator(std::string(EV_SOURCE_DIR) + "/client")) {
        const std::string n = entry.path().filename().string();
        if (n == "log" || n == "screenshots" || n == "misc" || n == "config.ini") continue;
        fs::create_symlink(entry.path(), work / n);
      }
    }
    if (writeScript) std::ofstream(m_dir / (name + ".keys")) << script;
    *folder = work;
    const std::string marker = "tamrivel;ip=127.0.0.1;port=" + std::to_string(m_listPort);
    // The software rasterizer draws on one thread: the run waits on the
    // server and the script, and a thread per core only burns them (about
    // four times the processor time for the same frames and the same wall time).
    // A run that waits on the script and the server presents at the null
    // display's refresh, as a window on screen does, instead of drawing
    // frames back to back while it waits; a run ended by its frame count
    // draws them without pause.
    pid_t pid = Spawn({GAME_CLIENT_PROGRAM, marker},
                      {"EVPLAT_WINDOW=null", "EVPLAT_D3D8=gl", "EVPLAT_KEY_SCRIPT=" + (m_dir / (name + ".keys")).string(),
                       "EV_CLIENT_FRAME_LIMIT=" + std::to_string(frames), "SDL_AUDIODRIVER=dummy", "LP_NUM_THREADS=1",
                       std::string("EVPLAT_NULL_VSYNC=") + (frames == kScriptedFrames ? "1" : "0")},
                      work, m_dir / (name + ".out"));
    if (pid <= 0) return -2;
    return WaitFor(pid, runMs);
  }

  // The committed key script `keys` of the loopback folder up to and with
  // the line of its first `marker`, where a test's own steps follow on;
  // empty, with a failure, when the script has no such line.
  static std::string RoadThrough(const std::string& keys, const std::string& marker) {
    const std::string road = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/" + keys);
    const size_t at = road.find(marker);
    EXPECT_NE(at, std::string::npos) << keys << " has no line " << marker;
    return at == std::string::npos ? std::string() : road.substr(0, road.find('\n', at) + 1);
  }

  static std::string LogOf(const fs::path& folder) {
    std::string all;
    for (const auto& entry : fs::directory_iterator(folder / "log")) all += ReadAll(entry.path());
    return all;
  }
  static fs::path ShotOf(const fs::path& folder) {
    fs::path last;
    for (const auto& entry : fs::directory_iterator(folder / "screenshots"))
      // The names carry the time, so the greatest is the newest; the
      // directory's own order is not the order they were written in.
      if (entry.path().extension() == ".jpg" && (last.empty() || entry.path().filename() > last.filename()))
        last = entry.path();
    return last;
  }

  fs::path m_dir;
  pid_t m_server = -1;
  int m_listPort = 0;
};

TEST_F(RoadProcessTest, TheKeyScriptCarriesAPlayerFromTheLoginIntoTheGame) {
  const std::string road = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/enter_game.keys");
  const size_t enter = road.find("click laySelectChar.btEnterGame");
  ASSERT_NE(enter, std::string::npos) << road;
  // The same road up to the role standing on the selection screen.
  const std::string toSelection = road.substr(0, enter) + "sleep 1000\nquit\n";

  fs::path selection, game;
  ASSERT_EQ(RunClient("selection", toSelection, &selection), 0) << ReadAll(m_dir / "selection.out");
  const std::string selectionOut = ReadAll(m_dir / "selection.out");
  EXPECT_NE(selectionOut.find("widget laySelectChar.btEnterGame shown"), std::string::npos) << selectionOut;

  ASSERT_EQ(RunClient("game", road, &game), 0) << ReadAll(m_dir / "game.out");
  const std::string gameOut = ReadAll(m_dir / "game.out");
  EXPECT_NE(gameOut.find("stage gs_game shown"), std::string::npos) << gameOut;
  EXPECT_NE(gameOut.find("evplat: key script: played to its end"), std::string::npos) << gameOut;
  // The client ran with the heap settings that keep its frames' memory.
  for (const std::string* out : {&selectionOut, &gameOut})
    EXPECT_NE(out->find("game_client: heap settings in force: trim threshold 256 MiB, top pad 64 MiB, mapping "
                        "threshold 32 MiB"),
              std::string::npos)
        << *out;

  // The server ends cleanly on SIGTERM.
  ASSERT_EQ(kill(m_server, SIGTERM), 0);
  EXPECT_EQ(WaitFor(m_server, 5000), 0);
  m_server = -1;

  // Every text the screens drew had its glyphs.
  for (const std::string* out : {&selectionOut, &gameOut}) EXPECT_EQ(out->find("has no glyph"), std::string::npos) << *out;

  const std::string logs[] = {LogOf(selection), LogOf(game), ReadAll(m_dir / "server.log")};
  for (const std::string& log : logs) {
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("ERRO"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't find widget"), std::string::npos) << log;
  }
  // The sync system made the player from the server's record.
  EXPECT_NE(LogOf(game).find("user_enter_game: '"), std::string::npos);
  EXPECT_NE(LogOf(game).find("enters the world"), std::string::npos);
  // The server sent the player into the sample scene, and its map opened.
  EXPECT_NE(LogOf(game).find("CGsSceneClt: the player enters scene 1 [scene\\sample\\sample.scn]\n"),
            std::string::npos)
      << LogOf(game);
  // The key script's "hello" reached the server as a chat line.
  EXPECT_NE(logs[2].find("chat line of 5 bytes echoed"), std::string::npos) << logs[2];

  const Picture before = ReadJpeg(ShotOf(selection));
  const Picture after = ReadJpeg(ShotOf(game));
  ASSERT_EQ(before.width, 1024);
  ASSERT_EQ(before.height, 768);
  const double share = ChangedShare(before, after);
  EXPECT_GT(share, 0.05) << "the game's last frame is the selection screen";

  // The world layer is up: the bottom panel "layWorld.frSystemButton" at
  // (0, 686) holds eight system buttons of 19 x 24 pixels in its right
  // corner, three a row every 20 across and 26 down from (962, 3), in the
  // button colour, and the network label at (1003, 58) shows the good icon
  // of "uitex_201" (green).
  const struct {
    int x, y;
    int rgb[3];
    const char* what;
  } pixels[] = {
      {962 + 4, 686 + 3 + 4, {0x40, 0x50, 0x70}, "first system button"},
      {962 + 20 + 4, 686 + 3 + 2 * 26 + 21, {0x40, 0x50, 0x70}, "last system button"},
      {1003 + 8, 686 + 58 + 8, {40, 200, 60}, "network icon"},
  };
  for (const auto& p : pixels) {
    const unsigned char* px = &after.rgb[(static_cast<size_t>(p.y) * after.width + p.x) * 3];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], p.rgb[c], 24) << p.what << " channel " << c;
  }
}

TEST_F(RoadProcessTest, ADroppedConnectionInTheGameAsksAndTheAnswerEndsTheClient) {
  // A server that drops the game session two seconds after entry.
  RestartServer({"dropafter=2000"});
  std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  // In the game, wait for the box and press its OK button, which stands
  // alone in the middle of the 380-pixel form (one line of text on the
  // 1024 x 768 screen); no quit of our own. On a loaded machine the drop
  // can come seconds late, so the button is pressed again until it ends us.
  road += "sleep 4000\nclick 512,301\n";
  for (int i = 0; i < 5; ++i) road += "sleep 2000\nclick 512,301\n";
  road += "sleep 15000\n";
  fs::path game;
  ASSERT_EQ(RunClient("dropped", road, &game), 0) << ReadAll(m_dir / "dropped.out");
  const std::string out = ReadAll(m_dir / "dropped.out");
  EXPECT_NE(out.find("stage gs_game shown"), std::string::npos) << out;
  // The client ended by the box's answer, before its script did.
  EXPECT_EQ(out.find("played to its end"), std::string::npos) << out;
  EXPECT_EQ(LogOf(game).find("Can't find widget"), std::string::npos);
}

TEST_F(RoadProcessTest, TheInstanceReadyBoxEntersWithTheServersEnterValue) {
  // A server that queues the player for instance 101 and reports it ready at entry.
  RestartServer({"ectype=1"});
  std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  // The ready box (one line of text, both buttons) stands 100 pixels above
  // the screen's middle: its confirm button's centre is at (432, 302).
  road += "sleep 2000\nclick 432,302\nsleep 1500\nquit\n" + kAnswerQuit;
  fs::path game;
  ASSERT_EQ(RunClient("ectype", road, &game), 0) << ReadAll(m_dir / "ectype.out");
  // The server's log is whole once it has ended.
  const std::string server = StopServerLog();
  EXPECT_NE(server.find("instance share sent"), std::string::npos) << server;
  // The share's enter value (LOOPBACK_ECTYPE_ENTER_VALUE) comes back.
  EXPECT_NE(server.find("ev_ectype_c2s_enter 515151"), std::string::npos)
      << server;
  EXPECT_EQ(server.find("ev_ectype_c2s_leave"), std::string::npos) << server;
  const std::string log = LogOf(game);
  EXPECT_EQ(log.find("Can't find widget"), std::string::npos) << log;
  EXPECT_EQ(log.find("ev_ectype_s2c_upt_data: cut short"), std::string::npos) << log;
}

TEST_F(RoadProcessTest, TheSecondAccountsDuelInvitationIsAnsweredInItsBox) {
  // A server whose second account invites the player to a duel at entry,
  // with the PK mode, the birth notice and the NPC's talk.
  RestartServer({"battle=1"});
  std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  // The invitation box (one line, both buttons) stands where the instance
  // ready box does: its confirm button's centre is at (432, 302).
  road += "sleep 2000\nclick 432,302\nsleep 1500\nquit\n" + kAnswerQuit;
  fs::path game;
  ASSERT_EQ(RunClient("duel", road, &game), 0) << ReadAll(m_dir / "duel.out");
  const std::string server = StopServerLog();
  EXPECT_NE(server.find("battle share sent"), std::string::npos) << server;
  // The inviter (LOOPBACK_DUEL_RIVAL_OBJECT) and the acceptance come back.
  EXPECT_NE(server.find("cev_duel_response 880601 1"), std::string::npos) << server;
  const std::string log = LogOf(game);
  EXPECT_EQ(log.find("Can't find widget"), std::string::npos) << log;
  EXPECT_EQ(log.find("is unknown"), std::string::npos) << log;
}

TEST_F(RoadProcessTest, AKeyReboundInTheKeySettingWindowStillWorksAfterARestart) {
  std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  road += "sleep 500\n";
  // Escape with nothing open opens the system menu; its key-setting button
  // opens the window, whose row 11 is the chat line ("BeginChat", Enter):
  // its first key button takes F6, and OK saves the account's file.
  const std::string rebind = road +
                             "key ESCAPE\n"
                             "wait widget layWorld.frmSystemMenu.btKeySetting 10000\n"
                             "click layWorld.frmSystemMenu.btKeySetting\n"
                             "wait widget layWorld.frmKeySetting.btLine11Col0 10000\n"
                             "click layWorld.frmKeySetting.btLine11Col0\n"
                             "wait widget layWorld.frmKeySetting.edtNewKey 10000\n"
                             "key F6\n"
                             "click layWorld.frmKeySetting.btOK\n"
                             "sleep 500\n"
                             "quit\n" +
                             kAnswerQuit;
  // The second start: Enter no longer opens the chat ("no" is lost), F6
  // does ("hello" reaches the server).
  const std::string restart = road +
                              "key ENTER\ntype no\nkey ENTER\nsleep 300\n"
                              "key F6\ntype hello\nkey ENTER\n"
                              "sleep 1000\nquit\n" + kAnswerQuit;
  fs::path first, second;
  ASSERT_EQ(RunClient("rebind", rebind, &first), 0) << ReadAll(m_dir / "rebind.out");
  const std::string firstOut = ReadAll(m_dir / "rebind.out");
  EXPECT_NE(firstOut.find("evplat: key script: played to its end"), std::string::npos) << firstOut;
  EXPECT_EQ(ReadAll(first / "misc/account/loopback/account_key_setting.dat"), "bind F6 BeginChat\r\n");

  ASSERT_EQ(RunClient("restart", restart, &second, kScriptedFrames, true, "rebind"), 0) << ReadAll(m_dir / "restart.out");
  EXPECT_EQ(second, first);
  const std::string secondOut = ReadAll(m_dir / "restart.out");
  EXPECT_NE(secondOut.find("evplat: key script: played to its end"), std::string::npos) << secondOut;
  // The server's log is complete once it has ended.
  const std::string server = StopServerLog();
  const size_t echoed = server.find("chat line of 5 bytes echoed");
  EXPECT_NE(echoed, std::string::npos) << server;
  EXPECT_EQ(server.find("chat line of 5 bytes echoed", echoed + 1), std::string::npos) << server;
  EXPECT_EQ(server.find("chat line of 2 bytes echoed"), std::string::npos) << server;
  const std::string log = LogOf(second);
  EXPECT_EQ(log.find("ERRO"), std::string::npos) << log;
  EXPECT_EQ(log.find("Can't find widget"), std::string::npos) << log;
}

TEST_F(RoadProcessTest, TheSelectionScreenShowsTheRoleInTheRobeOfItsSavedRecord) {
  const std::string road = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/enter_game.keys");
  const size_t enter = road.find("click laySelectChar.btEnterGame");
  ASSERT_NE(enter, std::string::npos);
  const std::string toSelection = road.substr(0, enter) + "sleep 1000\nquit\n";
  fs::path dressed, bare;
  ASSERT_EQ(RunClient("dressed", toSelection, &dressed), 0) << ReadAll(m_dir / "dressed.out");
  // The same accounts without the worn items.
  const std::string data = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/loopback_accounts.txt");
  std::string plain;
  std::istringstream lines(data);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("equip ", 0) != 0) plain += line + "\n";
  ASSERT_NE(plain.size(), data.size());
  std::ofstream(m_dir / "plain_accounts.txt") << plain;
  RestartServer({"--data", (m_dir / "plain_accounts.txt").string()});
  ASSERT_EQ(RunClient("bare", toSelection, &bare), 0) << ReadAll(m_dir / "bare.out");
  EXPECT_NE(LogOf(dressed).find("load robe1.kos ok"), std::string::npos) << LogOf(dressed);
  EXPECT_EQ(LogOf(bare).find("robe1.kos"), std::string::npos) << LogOf(bare);
  for (const fs::path& run : {dressed, bare}) EXPECT_EQ(LogOf(run).find("ERRO"), std::string::npos) << LogOf(run);

  // The role stands on the front stand, around (512, 645); its robe is the
  // only green there (the sample robe's cloth), and nothing else moved.
  const Picture a = ReadJpeg(ShotOf(dressed)), b = ReadJpeg(ShotOf(bare));
  ASSERT_EQ(a.width, 1024);
  ASSERT_EQ(b.width, 1024);
  auto green = [](const Picture& p) {
    int n = 0;
    for (int y = 580; y < 700; ++y)
      for (int x = 450; x < 580; ++x) {
        const unsigned char* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
        n += px[1] > px[0] + 40 && px[1] > px[2] + 30;
      }
    return n;
  };
  EXPECT_GT(green(a), 100);
  EXPECT_EQ(green(b), 0);
  EXPECT_LT(ChangedShare(a, b), 0.01);
}

TEST_F(RoadProcessTest, AltAndTheHealsSlotCastOnThePlayerTheBarShowsThenHidesAndLifeFollowsTheDamageList) {
  // The role's skills, the heal on the main bar's fifth slot and a player
  // entering with 40 of 100 life.
  RestartServer({"skills=1", "healslot=1"});
  std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  // Alt held while the slot is clicked: the heal goes to the player, not
  // to a selection. One run ends within the heal's 2000 ms pre-action, 700 ms
  // after its bar shows, the other well after the server has ended the use.
  const std::string cast = road +
                           "sleep 2500\n"
                           "hold ALT\n"
                           "click layWorld.frSystemButton.lbActBar0.btMainShortcut4\n"
                           "release ALT\n";
  fs::path casting, healed;
  ASSERT_EQ(RunClient("casting", cast + "wait widget layWorld.labProgress.pgbPreAct 5000\nsleep 700\nquit\n" + kAnswerQuit,
                      &casting),
            0)
      << ReadAll(m_dir / "casting.out");
  ASSERT_EQ(RunClient("healed", cast + "sleep 5000\nquit\n" + kAnswerQuit, &healed), 0) << ReadAll(m_dir / "healed.out");
  EXPECT_NE(ReadAll(m_dir / "casting.out").find("widget layWorld.labProgress.pgbPreAct shown"), std::string::npos)
      << ReadAll(m_dir / "casting.out");
  ASSERT_EQ(kill(m_server, SIGTERM), 0);
  EXPECT_EQ(WaitFor(m_server, 5000), 0);
  m_server = -1;

  // The request names the heal, the player (the object id the client
  // logged at entry) and an action serial.
  const std::string server = ReadAll(m_dir / "server.log");
  const std::string log = LogOf(casting);
  const size_t said = log.find("user_enter_game: '");
  ASSERT_NE(said, std::string::npos) << log;
  const size_t open = log.find("' (", said);
  ASSERT_NE(open, std::string::npos);
  const unsigned player = static_cast<unsigned>(strtoul(log.c_str() + open + 3, nullptr, 10));
  ASSERT_GT(player, 0u);
  const std::string used = "skill 21 used on kind 1 target " + std::to_string(player) + " with action serial ";
  const size_t first = server.find(used);
  ASSERT_NE(first, std::string::npos) << server;
  EXPECT_GE(atoi(server.c_str() + first + used.size()), 1) << server;
  EXPECT_NE(server.find(used, first + 1), std::string::npos) << "one use a run\n" << server;
  // The second run's use ran to its end: the damage list (command 114)
  // and the end of the use went out.
  EXPECT_NE(server.find("skill 21 ends"), std::string::npos) << server;
  EXPECT_EQ(server.find("refused"), std::string::npos) << server;
  for (const fs::path& run : {casting, healed}) {
    EXPECT_EQ(LogOf(run).find("ERRO"), std::string::npos) << LogOf(run);
    EXPECT_EQ(LogOf(run).find("Can't find widget"), std::string::npos) << LogOf(run);
  }

  const Picture during = ReadJpeg(ShotOf(casting)), after = ReadJpeg(ShotOf(healed));
  ASSERT_EQ(during.width, 1024);
  ASSERT_EQ(after.width, 1024);
  auto near = [](const Picture& p, int x, int y, int r, int g, int b, int tolerance) {
    const unsigned char* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
    return std::abs(px[0] - r) <= tolerance && std::abs(px[1] - g) <= tolerance && std::abs(px[2] - b) <= tolerance;
  };
  // The cast bar's pre-action bar, where the layout puts it: filled from
  // its left, its empty part (right) the bar's background.
  const Rect pre = LayoutRect("labProgress", "pgbPreAct");
  ASSERT_GT(pre.w, 0);
  const int barX = pre.x, barY = pre.y + pre.h / 2;
  EXPECT_TRUE(near(during, barX + pre.w - 4, barY, 0x20, 0x20, 0x20, 16)) << "the empty part of the bar";
  EXPECT_FALSE(near(during, barX + 3, barY, 0x20, 0x20, 0x20, 16)) << "the filled part of the bar";
  // After the use the bar is gone: what shows there is no longer the
  // bar's empty and filled parts.
  auto moved = [](const Picture& a, const Picture& b, int x, int y) {
    const unsigned char* p = &a.rgb[(static_cast<size_t>(y) * a.width + x) * 3];
    const unsigned char* q = &b.rgb[(static_cast<size_t>(y) * b.width + x) * 3];
    return std::abs(p[0] - q[0]) > 24 || std::abs(p[1] - q[1]) > 24 || std::abs(p[2] - q[2]) > 24;
  };
  EXPECT_TRUE(moved(during, after, barX + pre.w - 4, barY) || moved(during, after, barX + 3, barY))
      << "the bar is hidden after the use";
  // The player's life bar: 40 of 100 before the damage list, 70 after it
  // (the heal's 30). The points at 20 % and 85 % of its width stand clear
  // of the figures in its middle: the one at 85 % is the dark background
  // at 40 and at 70, the one at 66 % is filled only at 70, the one at 20 %
  // at both.
  const Rect hp = LayoutRect("frmMainChar", "pbCharHP");
  ASSERT_GT(hp.w, 0);
  const int hpY = hp.y + hp.h / 2;
  const int empty = hp.x + hp.w * 85 / 100, filled = hp.x + hp.w * 20 / 100;
  for (const Picture* shot : {&during, &after}) {
    EXPECT_TRUE(near(*shot, empty, hpY, 0x40, 0x10, 0x10, 24)) << (shot == &during ? "at 40" : "at 70");
    EXPECT_FALSE(near(*shot, filled, hpY, 0x40, 0x10, 0x10, 24)) << (shot == &during ? "at 40" : "at 70");
  }
  const int risen = hp.x + hp.w * 66 / 100;
  EXPECT_TRUE(near(during, risen, hpY, 0x40, 0x10, 0x10, 24)) << "not yet healed";
  EXPECT_FALSE(near(after, risen, hpY, 0x40, 0x10, 0x10, 24)) << "healed by the damage list";
}

TEST_F(RoadProcessTest, AClickOnTheGrassBelowTheTrackedTaskWalksThePlayerAndTheClientsLogStaysClean) {
  // The server as ./run.sh --loopback starts it: the task share puts the
  // tracked task at the right edge of the screen.
  RestartServer({"chatnotice=1", "shortcut=1", "itemdlg=1", "shop=1", "skills=1", "task=1", "guild=1",
                 "guildinvite=1"});
  std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  // With the tracked task on the screen, a click on the grass right of the
  // player, below the task's lines.
  road += "wait widget layWorld.lbTrackTask.ebTask 30000\nsleep 500\nclick 800,250\nsleep 2000\nquit\n" + kAnswerQuit;
  fs::path game;
  ASSERT_EQ(RunClient("walk", road, &game), 0) << ReadAll(m_dir / "walk.out");
  const std::string out = ReadAll(m_dir / "walk.out");
  EXPECT_NE(out.find("widget layWorld.lbTrackTask.ebTask shown"), std::string::npos) << out;
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  ASSERT_EQ(kill(m_server, SIGTERM), 0);
  EXPECT_EQ(WaitFor(m_server, 5000), 0);
  m_server = -1;
  // The click walked: the server got the player's move.
  const std::string server = ReadAll(m_dir / "server.log");
  EXPECT_NE(server.find(": the player walks to "), std::string::npos) << server;
  // Each missing file is asked for once, model files by their own names,
  // and no scene object is left when the client ends.
  const std::string log = LogOf(game);
  EXPECT_EQ(log.find("Cannot found 'shadow_alpha'"), std::string::npos) << log;
  EXPECT_EQ(log.find(".koa.koa]"), std::string::npos) << log;
  EXPECT_EQ(log.find(".koa.eva]"), std::string::npos) << log;
  EXPECT_EQ(log.find("TslObject::StaticShutdown"), std::string::npos) << log;
  // Every file the run asked for is there (the worn gloves' skin named by
  // its descriptor, the buff icons, the sky's own material), and the world
  // ends empty: the player left it before the presentation went.
  EXPECT_EQ(log.find("Can't find file ["), std::string::npos) << log;
  EXPECT_EQ(log.find("Cannot found '"), std::string::npos) << log;
  EXPECT_NE(log.find("load glove1.kos ok"), std::string::npos) << log;
  EXPECT_NE(log.find("load _sky_mtl.kom ok"), std::string::npos) << log;
  EXPECT_NE(log.find("object leak 0\n"), std::string::npos) << log;
  for (const std::string* text : {&log, &server}) {
    EXPECT_EQ(text->find("ERRO"), std::string::npos) << *text;
    EXPECT_EQ(text->find("Can't find widget"), std::string::npos) << *text;
  }
}

// The sample world on the server's side, as ./run.sh --loopback starts it.
// With the guild's invitation at entry, which the key scripts answer.
const std::vector<std::string> kWorldSwitches = {"world=1", "chatnotice=1", "shortcut=1", "itemdlg=1",   "shop=1",
                                                 "skills=1",  "task=1",       "guild=1",    "guildinvite=1"};

// A fight is not left by closing the window: the client refuses to quit in
// battle. fight.keys walks the player off by the world map until the wolves
// give up the chase and the world ends his fight (its lines from the map's
// button to the quit); a road that quits after a fight walks off the same
// way first. Empty when fight.keys holds no such walk.
std::string WalkOffTheFight() {
  const std::string fight = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/fight.keys");
  const size_t from = fight.find("click layWorld.frmMap.btWorldMap\n");
  const size_t to = fight.rfind("quit\n");
  if (from == std::string::npos || to == std::string::npos || to < from) return std::string();
  return fight.substr(from, to - from);
}

TEST_F(RoadProcessTest, OutsideTheYardTabAndTheActionBarFightAGreyWolfThatFightsBack) {
  RestartServer(kWorldSwitches);
  // The committed fight of ./run.sh --loopback, and the same road stopped
  // right after the entry.
  const std::string fight = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/fight.keys");
  const size_t entered = fight.find("wait stage gs_game");
  ASSERT_NE(entered, std::string::npos);
  const std::string entry = fight.substr(0, fight.find('\n', entered) + 1) + "sleep 2000\nquit\n" + kAnswerQuit;
  fs::path atEntry, fought;
  ASSERT_EQ(RunClient("entry", entry, &atEntry), 0) << ReadAll(m_dir / "entry.out");
  ASSERT_EQ(RunClient("fight", fight, &fought, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "fight.out");
  const std::string out = ReadAll(m_dir / "fight.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  ASSERT_EQ(kill(m_server, SIGTERM), 0);
  EXPECT_EQ(WaitFor(m_server, 5000), 0);
  m_server = -1;

  // The player's attack reached the world and struck a wolf (their object
  // ids start at 900201), and the wolves struck back.
  const std::string server = ReadAll(m_dir / "server.log");
  const std::string log = LogOf(fought);
  const size_t said = log.find("user_enter_game: '");
  ASSERT_NE(said, std::string::npos) << log;
  const std::string player = std::to_string(strtoul(log.c_str() + log.find("' (", said) + 3, nullptr, 10));
  EXPECT_NE(server.find("loopback: world: player " + player + " uses skill 1 on 9002"), std::string::npos) << server;
  EXPECT_NE(server.find("loopback: world: " + player + " hits 9002"), std::string::npos) << server;
  EXPECT_NE(server.find(" hits " + player + " with skill "), std::string::npos) << server;
  // Key 4's fireball: the class gauge the world gave reached the client,
  // which let the cast go out.
  EXPECT_NE(server.find("loopback: world: player " + player + " uses skill 20 on 9002"), std::string::npos) << server;
  // The client made the wolves from the server's records.
  EXPECT_NE(log.find("CGsSceneClt: " + RoadNpcName("201") + " "), std::string::npos) << log;
  // He walked off and the fight was over before he left the world.
  const size_t over = server.find("loopback: world: player " + player + " leaves battle");
  ASSERT_NE(over, std::string::npos) << server;
  EXPECT_NE(server.find("loopback: world: player " + player + " leaves (reason", over), std::string::npos) << server;
  ExpectClean(log, server);
  EXPECT_NE(log.find("object leak 0\n"), std::string::npos) << log;

  // The field stands somewhere else than the entry. Grass meets grass, so
  // only the yard's walls, the creatures and the frames tell the two apart:
  // some 4 % of the picture on a busy machine, where a still scene stays
  // under 1 %.
  const Picture before = ReadJpeg(ShotOf(atEntry)), after = ReadJpeg(ShotOf(fought));
  ASSERT_EQ(before.width, 1024);
  EXPECT_GT(ChangedShare(before, after), 0.02);
  // The last picture is the game as the player left it, taken when he
  // asked to quit: the box that asked is not drawn over it (the entry's
  // may still hold the guild invitation, a box of the same kind).
  EXPECT_GE(QuitBoxShare(after), 0.0);
  EXPECT_LT(QuitBoxShare(after), 0.3);
  // The target frame still holds the wolf: its life bar at the top is lit,
  // in the red of its fill (its empty part is a far darker red).
  const Rect hp = LayoutRect("frmTarget", "pbHP");
  ASSERT_GT(hp.w, 0);
  const unsigned char* px = &after.rgb[(static_cast<size_t>(hp.y + hp.h / 2) * after.width + hp.x + hp.w / 5) * 3];
  EXPECT_TRUE(LifeFillShows(px)) << "the target's life bar " << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
  // The fight is told line by line in the statistics window's system pane,
  // in the orange of the fight channel (dimmed by the pane), and not in the
  // chat's own page; the system lines' yellow has almost no blue. A page
  // without them holds some tens of such pixels, a page of them thousands.
  const Rect pane = LayoutRect("frmValueStatistics", "edbGameInfo"), page = LayoutRect("frMove", "ebDisplay0");
  ASSERT_GT(pane.w, 0);
  ASSERT_GT(page.w, 0);
  auto orange = [](const unsigned char* c) {
    return c[0] > 140 && c[0] > c[1] + 10 && c[1] > c[2] + 10 && c[1] < c[2] + 70 && c[2] > 50;
  };
  EXPECT_GT(CountPixels(after, pane.x, pane.y, pane.x + pane.w, pane.y + pane.h, orange), 1000)
      << "the fight's lines in the system pane";
  EXPECT_LT(CountPixels(after, page.x, page.y, page.x + page.w, page.y + page.h, orange), 100)
      << "the fight's lines in the chat page";
}

TEST_F(RoadProcessTest, TheWolvesKillAPlayerOfLittleLifeTheDeathDialogShowsAndHeRevivesBesideElderChen) {
  // A player of 40 life among the wolves.
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("life=40");
  RestartServer(switches);
  const std::string fight = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/fight.keys");
  const size_t tab = fight.find("key TAB");
  ASSERT_NE(tab, std::string::npos);
  const std::string road = fight.substr(0, tab) +
                           "key TAB\nsleep 300\nkey 1\n"
                           "wait widget layWorld.frmMessage 30000\n"
                           // Still dead four seconds on, the revive button
                           // offered: the player clicks it.
                           "sleep 4000\n"
                           "wait widget layWorld.frmMessage.btRewardOk 1000\n"
                           "click layWorld.frmMessage.btRewardOk\n"
                           "sleep 3000\nquit\n" + kAnswerQuit;
  fs::path died;
  ASSERT_EQ(RunClient("died", road, &died), 0) << ReadAll(m_dir / "died.out");
  const std::string out = ReadAll(m_dir / "died.out");
  EXPECT_NE(out.find("widget layWorld.frmMessage shown"), std::string::npos) << out;
  EXPECT_NE(out.find("widget layWorld.frmMessage.btRewardOk shown"), std::string::npos) << out;
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const size_t death = server.find(" dies, killed by 9002");
  ASSERT_NE(death, std::string::npos) << server;
  EXPECT_NE(server.find(" revives at 2550,2450", death), std::string::npos) << server;
  const std::string log = LogOf(died);
  ExpectClean(log, server);
  // The world's own life reached the client: no walk was asked from a
  // place the client took wrongly.
  EXPECT_EQ(log.find("pMoveto->m_pPath"), std::string::npos) << log;
  // Back beside Elder Chen with half his life: the player frame's bar is
  // lit below its middle and the death dialog is gone.
  const Picture after = ReadJpeg(ShotOf(died));
  ASSERT_EQ(after.width, 1024);
  const Rect hp = LayoutRect("frmMainChar", "pbCharHP");
  ASSERT_GT(hp.w, 0);
  const unsigned char* px = &after.rgb[(static_cast<size_t>(hp.y + hp.h / 2) * after.width + hp.x + hp.w * 30 / 100) * 3];
  EXPECT_TRUE(LifeFillShows(px)) << "the player's life bar " << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
}

TEST_F(RoadProcessTest, ThePlayerKillsTheThreeWolvesOfTheTaskAndTheServerCountsEachKill) {
  // Wolves of 15 life fall to two or three basic attacks.
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("wolflife=15");
  RestartServer(switches);
  const std::string fight = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/fight.keys");
  const size_t tab = fight.find("key TAB");
  ASSERT_NE(tab, std::string::npos);
  const size_t entered = fight.find("wait stage gs_game");
  ASSERT_NE(entered, std::string::npos);
  const std::string entry = fight.substr(0, fight.find('\n', entered) + 1) + "sleep 2000\nquit\n" + kAnswerQuit;
  // Outside the yard: Tab picks the nearest living wolf, key 1 strikes it
  // until it falls, three times.
  std::string road = fight.substr(0, tab);
  for (int wolf = 0; wolf < 3; ++wolf) road += "key TAB\nsleep 300\nkey 1\nsleep 1800\nkey 1\nsleep 1800\nkey 1\nsleep 1800\n";
  road += "sleep 1000\nquit\n" + kAnswerQuit;
  fs::path atEntry, fought;
  ASSERT_EQ(RunClient("entry", entry, &atEntry), 0) << ReadAll(m_dir / "entry.out");
  ASSERT_EQ(RunClient("wolves", road, &fought, kScriptedFrames, true, "", 2 * kRunMs), 0) << ReadAll(m_dir / "wolves.out");
  const std::string out = ReadAll(m_dir / "wolves.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(fought);
  const size_t said = log.find("user_enter_game: '");
  ASSERT_NE(said, std::string::npos) << log;
  const std::string player = std::to_string(strtoul(log.c_str() + log.find("' (", said) + 3, nullptr, 10));
  // Each wolf dies by the player's hand and is counted, in turn.
  size_t at = 0;
  for (int kills = 1; kills <= 3; ++kills) {
    at = server.find("task 1 of player " + player + ": " + std::to_string(kills) + " kills", at);
    ASSERT_NE(at, std::string::npos) << kills << "\n" << server;
  }
  EXPECT_NE(server.find("task 1 of player " + player + ": 3 kills, ready to hand in"), std::string::npos) << server;
  size_t deaths = 0;
  for (size_t d = server.find(" dies, killed by " + player); d != std::string::npos;
       d = server.find(" dies, killed by " + player, d + 1))
    ++deaths;
  EXPECT_EQ(deaths, 3u) << server;
  ExpectClean(log, server);
  // The client held the world's place and life: no walk from a wrong place.
  EXPECT_EQ(log.find("pMoveto->m_pPath"), std::string::npos) << log;
  EXPECT_NE(log.find("object leak 0\n"), std::string::npos) << log;
  // Away from the entry (see the fight's test for the bound).
  const Picture before = ReadJpeg(ShotOf(atEntry)), after = ReadJpeg(ShotOf(fought));
  ASSERT_EQ(before.width, 1024);
  EXPECT_GT(ChangedShare(before, after), 0.02);
}

TEST_F(RoadProcessTest, ThePlayerKillsTheWolvesLootsACorpseAndHandsTheTaskInAtElderChenForItsReward) {
  // Wolves of 15 life fall to two or three basic attacks; the drops of the
  // first seed, whose first corpse holds money.
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("wolflife=15");
  switches.push_back("seed=1");
  RestartServer(switches);
  const std::string task = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/task.keys");
  const size_t entered = task.find("wait stage gs_game");
  ASSERT_NE(entered, std::string::npos);
  // The entry's picture once the tracker shows the task.
  const std::string entry = task.substr(0, task.find('\n', entered) + 1) +
                            "wait widget layWorld.lbTrackTask.ebTask 30000\nsleep 1000\nquit\n" + kAnswerQuit;
  fs::path atEntry, played;
  ASSERT_EQ(RunClient("entry", entry, &atEntry), 0) << ReadAll(m_dir / "entry.out");
  ASSERT_EQ(RunClient("task", task, &played, kScriptedFrames, true, "", 2 * kRunMs), 0) << ReadAll(m_dir / "task.out");
  const std::string out = ReadAll(m_dir / "task.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  // The pointer found a corpse to loot and Elder Chen to talk to, and the
  // loot window and the hand-in dialogue opened.
  EXPECT_NE(out.find(": cursor 158.cursor at "), std::string::npos) << out;
  EXPECT_NE(out.find("widget layWorld.frmLootBody.Item1 shown"), std::string::npos) << out;
  EXPECT_NE(out.find(": cursor 154.cursor at "), std::string::npos) << out;
  EXPECT_NE(out.find("widget layWorld.frmTask.btAction shown"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(played);
  const size_t said = log.find("user_enter_game: '");
  ASSERT_NE(said, std::string::npos) << log;
  const std::string player = std::to_string(strtoul(log.c_str() + log.find("' (", said) + 3, nullptr, 10));
  // The tracker's link walked him to the wolves' ground.
  EXPECT_NE(server.find("the player walks to 2600,3400"), std::string::npos) << server;
  // Three kills counted in turn, then the task may be handed in.
  size_t at = 0;
  for (int kills = 1; kills <= 3; ++kills) {
    at = server.find("task 1 of player " + player + ": " + std::to_string(kills) + " kills", at);
    ASSERT_NE(at, std::string::npos) << kills << "\n" << server;
  }
  const size_t ready = server.find("task 1 of player " + player + ": 3 kills, ready to hand in");
  ASSERT_NE(ready, std::string::npos) << server;
  // One corpse opened and its first entry taken into the bag.
  const size_t opened = server.find("loopback: world: player " + player + " opens the corpse of 9002");
  ASSERT_NE(opened, std::string::npos) << server;
  EXPECT_NE(server.find("loopback: world: player " + player + " loots ", opened), std::string::npos) << server;
  // The finished task's link walked him back to Elder Chen, whose hand-in
  // dialogue finished it and paid the reward of its row: AddMoney(500),
  // AddExp(300).
  const size_t back = server.find("the player walks to 2600,2480", ready);
  ASSERT_NE(back, std::string::npos) << server;
  const size_t dialogue = server.find("player " + player + " may hand in task 1 at Elder Chen", back);
  ASSERT_NE(dialogue, std::string::npos) << server;
  const size_t finished = server.find("task 1 finished by player " + player + " at NPC 101", dialogue);
  ASSERT_NE(finished, std::string::npos) << server;
  EXPECT_NE(server.find("reward given to player " + player + ": 300 experience, 500 money", finished), std::string::npos)
      << server;
  ExpectClean(log, server);
  EXPECT_NE(log.find("object leak 0\n"), std::string::npos) << log;

  // The reward's picture is not the entry's: besides the place, the
  // tracker's lines of the task are gone from the right of the screen (the
  // finished task is no longer held).
  const Picture before = ReadJpeg(ShotOf(atEntry)), after = ReadJpeg(ShotOf(played));
  ASSERT_EQ(before.width, 1024);
  ASSERT_EQ(after.width, 1024);
  EXPECT_GT(ChangedShare(before, after), 0.005);
  auto bright = [](const Picture& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const unsigned char* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
        if (px[0] > 150 && px[1] > 150) ++n;
      }
    return n;
  };
  const Rect track = LayoutRect("", "lbTrackTask", "team_task.xml.u8");
  ASSERT_GT(track.w, 0);
  EXPECT_GT(bright(before, track.x, track.y, track.x + 160, track.y + 30), 20) << "the task tracked at the entry";
  EXPECT_LT(bright(after, track.x, track.y, track.x + 160, track.y + 30), 5) << "no task tracked after the reward";
}

// The map tiles the first zone's picture spans, as the world map makes them
// of the zone's row of the sample map table ("psarea", "snedtarea" and
// "scale"): left, top, right and bottom (map y upwards). All 0 when the
// row does not read.
struct ZoneTiles {
  int left = 0, top = 0, right = 0, bottom = 0;
};
ZoneTiles SampleZoneTiles() {
  ZoneTiles t;
  std::istringstream in(ReadAll(std::string(EV_SOURCE_DIR) + "/client/local/common/scene/map_zone.csv"));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    int id = 0, continent = 0, p[4], q[4], k[2];
    char name[256], background[256];
    if (sscanf(line.c_str(), "%d,%d,%255[^,],%255[^,],%d %d %d %d,%d %d %d %d,%d %d", &id, &continent, name,
               background, &p[0], &p[1], &p[2], &p[3], &q[0], &q[1], &q[2], &q[3], &k[0], &k[1]) != 14 ||
        id != 1 || p[0] == p[2] || p[1] == p[3])
      continue;
    t.left = q[0] - (q[0] - q[2]) * p[0] / (p[0] - p[2]);
    t.bottom = q[1] + (q[1] - q[3]) * (k[1] - p[1]) / (p[1] - p[3]);
    t.right = q[2] + (k[0] - p[2]) * (q[0] - q[2]) / (p[0] - p[2]);
    t.top = q[3] - (q[1] - q[3]) * p[3] / (p[1] - p[3]);
    break;
  }
  return t;
}

// The world map's button opens the map over the player's zone; a right click
// on the map far south of the yard, beyond the pond's wall, is a walk the
// short search does not reach. The client sends the long walk by the
// yard's nearest waypoint, the server walks the player leg by leg by the
// waypoints (past the wolves' ground, whose wolves may strike him) and he
// arrives where the map was clicked.
TEST_F(RoadProcessTest, AFarRightClickOnTheWorldMapWalksThePlayerByTheWaypointsToThePoint) {
  RestartServer(kWorldSwitches);
  const std::string task = RoadThrough("task.keys", "wait widget layWorld.lbTrackTask.ebTask");
  ASSERT_FALSE(task.empty());
  // The zone's picture over the map's form and the map tiles it spans (the
  // zone's row of the map table); the click's tile is what the map makes
  // of the click's pixel.
  const Rect picture = LayoutRect("frmWorldMap", "frmZone001");
  ASSERT_EQ(picture.w, 800);
  ASSERT_EQ(picture.h, 540);
  const ZoneTiles zone = SampleZoneTiles();
  ASSERT_LT(zone.bottom, zone.top);
  const int left = zone.left, top = zone.top, right = zone.right, bottom = zone.bottom;
  const int tileX = 169, tileY = 300;
  const int sx = picture.x + (tileX - left) * picture.w / (right - left);
  const int sy = picture.y + picture.h - (tileY - bottom) * picture.h / (top - bottom);
  const int mx = left + (sx - picture.x) * (right - left) / picture.w;
  const int my = bottom + (picture.y + picture.h - sy) * (top - bottom) / picture.h;
  const std::string goal = std::to_string(mx * 20) + "," + std::to_string(my * 20);
  const std::string script = task +
                             "sleep 500\nclick layWorld.frmMap.btWorldMap\nwait widget layWorld.frmWorldMap 5000\n"
                             "sleep 500\nrclick " + std::to_string(sx) + "," + std::to_string(sy) +
                             "\nsleep 500\nclick layWorld.btClose\nsleep 40000\nquit\n" + kAnswerQuit;
  fs::path walked;
  ASSERT_EQ(RunClient("farwalk", script, &walked, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "farwalk.out");
  const std::string out = ReadAll(m_dir / "farwalk.out");
  EXPECT_NE(out.find("widget layWorld.frmWorldMap shown"), std::string::npos) << out;
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(walked);
  const size_t said = log.find("user_enter_game: '");
  ASSERT_NE(said, std::string::npos) << log;
  const std::string player = std::to_string(strtoul(log.c_str() + log.find("' (", said) + 3, nullptr, 10));
  // The long walk from the yard's waypoint to the one of the pond's south.
  const size_t began = server.find("loopback: world: player " + player + " walks from ");
  ASSERT_NE(began, std::string::npos) << server;
  const std::string walk = server.substr(began, server.find('\n', began) - began);
  EXPECT_NE(walk.find(" by waypoints 1 to 6 towards " + goal), std::string::npos) << walk;
  EXPECT_EQ(server.find("loopback: game session EvNet: the player walks to " + goal), std::string::npos) << server;
  // Leg by leg: the yard's gate, the pond's wall, the point.
  size_t legs = 0;
  const std::string leg = "loopback: world: player " + player + " walks a leg of his long walk";
  for (size_t at = server.find(leg, began); at != std::string::npos; at = server.find(leg, at + 1)) ++legs;
  EXPECT_GE(legs, 3u) << server;
  const size_t arrived = server.find("loopback: world: player " + player + " arrives at ", began);
  ASSERT_NE(arrived, std::string::npos) << server;
  float ax = 0, ay = 0;
  ASSERT_EQ(sscanf(server.c_str() + arrived + ("loopback: world: player " + player + " arrives at ").size(), "%f,%f",
                   &ax, &ay),
            2);
  EXPECT_LE(std::hypot(ax - mx * 20.0f, ay - my * 20.0f), 60.0f) << server;
  EXPECT_EQ(server.find("long walk of player " + player + " to"), std::string::npos) << "refused\n" << server;
  EXPECT_EQ(server.find("the long walk of player " + player + " ends at"), std::string::npos) << server;
  // The client walks the server's legs with its own player: every leg finds its way there too.
  EXPECT_EQ(log.find("pMoveto->m_pPath"), std::string::npos) << log;
  ExpectClean(log, server);
  EXPECT_NE(log.find("object leak 0\n"), std::string::npos) << log;
}

// Two lines typed on the world channel ("!w") by a player of the world who
// has said all his free world lines but one: the server's speaking rules let
// the first through (echoed, counted) and refuse the second, for he carries
// no horn. The second is typed after the channel's own wait on the client.
TEST_F(RoadProcessTest, TheWorldChannelLetsTheLastFreeLineThroughAndRefusesTheNextWithoutAHorn) {
  RestartServer({"world=1", "worldchat=99999"});
  const std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  const std::string line = "key ENTER\ntype !whello\nkey ENTER\n";
  const std::string script = road + "sleep 1000\n" + line + "sleep 6000\n" +
                             line + "sleep 1000\nquit\n" + kAnswerQuit;
  fs::path spoke;
  ASSERT_EQ(RunClient("worldchat", script, &spoke), 0) << ReadAll(m_dir / "worldchat.out");
  const std::string out = ReadAll(m_dir / "worldchat.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(spoke);
  const size_t said = log.find("user_enter_game: '");
  ASSERT_NE(said, std::string::npos) << log;
  const std::string player = std::to_string(strtoul(log.c_str() + log.find("' (", said) + 3, nullptr, 10));
  const size_t first = server.find("loopback: world: player " + player + " speaks on channel 10 (100000 world lines)");
  EXPECT_NE(first, std::string::npos) << server;
  EXPECT_NE(server.find("chat of player " + player + " on channel 10 refused", first), std::string::npos) << server;
  EXPECT_EQ(server.find("(100001 world lines"), std::string::npos) << server;
  ExpectClean(log, server);
}

TEST_F(RoadProcessTest, AMissingOrMalformedKeyScriptIsOneLineAndTheClientRunsWithoutIt) {
  const struct {
    const char* name;
    const char* script;  // null: no file at all
    const char* said;
  } cases[] = {
      {"malformed", "wait widget layLogin.frmLogin.btOK\ntype\n", ": line 2: type needs a text; running without one"},
      {"missing", nullptr, ": cannot be read (No such file or directory); running without one"},
      {"unheld", "hold SHIFT\nrelease ALT\n", ": line 2: ALT is not held; running without one"},
  };
  for (const auto& k : cases) {
    fs::path folder;
    ASSERT_EQ(RunClient(k.name, k.script ? k.script : "", &folder, 60, k.script != nullptr), 0) << k.name;
    const std::string out = ReadAll(m_dir / (std::string(k.name) + ".out"));
    const std::string line = "evplat: key script " + (m_dir / (std::string(k.name) + ".keys")).string() + k.said + "\n";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    size_t said = 0;
    for (size_t at = out.find("evplat: key script"); at != std::string::npos; at = out.find("evplat: key script", at + 1))
      ++said;
    EXPECT_EQ(said, 1u) << out;
    // The run went on to its frame limit and kept its last frame.
    EXPECT_FALSE(ShotOf(folder).empty()) << k.name;
    EXPECT_EQ(LogOf(folder).find("ERRO"), std::string::npos) << k.name;
  }
}

// ---- leaving the world and coming back, quitting from the menu, dying
// ---- beside an open box

// How often `what` stands in `text`, from `from` on.
size_t CountOf(const std::string& text, const std::string& what, size_t from = 0) {
  size_t n = 0;
  for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The player's object id as the client logged it at its first entry; empty
// without one.
std::string EnteredPlayer(const std::string& log) {
  const size_t said = log.find("user_enter_game: '");
  if (said == std::string::npos) return "";
  const size_t open = log.find("' (", said);
  return open == std::string::npos ? "" : std::to_string(strtoul(log.c_str() + open + 3, nullptr, 10));
}

// The system menu takes the player back to the character selection and the
// same role enters again: the second world is the first one again. The
// scene loads, Elder Chen and the wolves stand in it, and Tab and the
// action bar fight a wolf that the server counts for the task and that
// falls on the client; the client's log holds no error at all.
TEST_F(RoadProcessTest, BackAtTheSelectionAndInAgainTheWorldIsWholeAndAWolfFallsToTabAndTheBar) {
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("wolflife=15");
  RestartServer(switches);
  const std::string road = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/reenter.keys");
  ASSERT_NE(road.find("click layWorld.frmSystemMenu.btReturnSelectCharacter"), std::string::npos) << road;
  fs::path played;
  ASSERT_EQ(RunClient("reenter", road, &played, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "reenter.out");
  const std::string out = ReadAll(m_dir / "reenter.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  EXPECT_EQ(CountOf(out, "stage gs_game shown"), 2u) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(played);
  const std::string player = EnteredPlayer(log);
  ASSERT_FALSE(player.empty()) << log;

  // The server took the player out of its world before its answer; the
  // second entry is a new one.
  const size_t left = server.find("loopback: world: player " + player + " leaves");
  ASSERT_NE(left, std::string::npos) << server;
  const size_t second = server.find("' enters the game", left);
  ASSERT_NE(second, std::string::npos) << server;
  // The client unloaded the first scene and loaded the second as the first.
  const std::string entered = "CGsSceneClt: the player enters scene 1 [scene\\sample\\sample.scn]\n";
  EXPECT_EQ(CountOf(log, entered), 2u) << log;
  EXPECT_NE(log.find("CGsSceneClt: the player leaves scene 1"), std::string::npos) << log;
  const size_t again = log.find(entered, log.find(entered) + entered.size());
  ASSERT_NE(again, std::string::npos) << log;
  EXPECT_NE(log.find("CGsSceneClt: " + RoadNpcName("101") + " ", again), std::string::npos) << log;
  EXPECT_NE(log.find("CGsSceneClt: " + RoadNpcName("201") + " ", again), std::string::npos) << log;
  EXPECT_EQ(log.find("a scene is loaded already"), std::string::npos) << log;
  EXPECT_EQ(log.find("LOG_PROCESS_ERROR(pPresentCre)"), std::string::npos) << log;

  // The second world's fight: the player's basic attack from the bar hits a
  // wolf, which falls and is counted for the task, and falls on the client
  // too (its death pose).
  EXPECT_NE(server.find("loopback: world: player " + player + " uses skill 1 on 9002", second), std::string::npos)
      << server;
  EXPECT_NE(server.find("loopback: world: " + player + " hits 9002", second), std::string::npos) << server;
  EXPECT_NE(server.find("task 1 of player " + player + ": 1 kills", second), std::string::npos) << server;
  EXPECT_NE(log.find("present: " + RoadNpcName("201") + " falls: pose die", again), std::string::npos) << log;
  // No walk was asked from a wrong place or to the map's corner.
  EXPECT_EQ(server.find("refused: too far", second), std::string::npos) << server;
  EXPECT_EQ(log.find("pMoveto->m_pPath"), std::string::npos) << log;
  ExpectClean(log, server);
  EXPECT_NE(log.find("object leak 0\n"), std::string::npos) << log;
}

// A player of the world who is dead at entry (dead=1) while the guild's
// invitation stands open: the death box is not under the invitation, its
// OK is reachable with the invitation still open, the world revives him
// beside Elder Chen, and his figure fell when he died.
TEST_F(RoadProcessTest, ThePlayerDeadAtEntryRevivesFromTheDeathBoxBesideTheOpenGuildInvitation) {
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("dead=1");
  RestartServer(switches);
  const std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  // The invitation is left open; the death box's OK is clicked where the
  // player sees it.
  const std::string script = road +
                             "wait widget layWorld.frmMessage.btRewardOk 15000\n"
                             "sleep 1000\n"
                             "click layWorld.frmMessage.btRewardOk\n"
                             "sleep 3000\nquit\n" + kAnswerQuit;
  fs::path game;
  ASSERT_EQ(RunClient("deadbox", script, &game), 0) << ReadAll(m_dir / "deadbox.out");
  const std::string out = ReadAll(m_dir / "deadbox.out");
  EXPECT_NE(out.find("widget layWorld.frmMessage.btRewardOk shown"), std::string::npos) << out;
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(game);
  const std::string player = EnteredPlayer(log);
  ASSERT_FALSE(player.empty()) << log;
  // The world's player died and revived at the world's revive point.
  const size_t died = server.find("loopback: world: player " + player + " dies");
  ASSERT_NE(died, std::string::npos) << server;
  EXPECT_NE(server.find("loopback: world: player " + player + " revives at 2550,2450", died), std::string::npos)
      << server;
  EXPECT_EQ(server.find("revival refused"), std::string::npos) << server;
  // His figure fell when he died.
  EXPECT_NE(log.find("present: 环回剑客 falls: pose die"), std::string::npos) << log;
  ExpectClean(log, server);
}

// "退出游戏" of the system menu asks as the window's close button does, and
// the box's OK ends the client cleanly before its script ends. The pointer
// rests on the grass where the button will stand when Escape opens the
// menu under it, and the button clicked without a move takes the click.
TEST_F(RoadProcessTest, TheSystemMenusQuitButtonUnderTheRestingPointerAsksAndItsOkEndsTheClient) {
  RestartServer(kWorldSwitches);
  const std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  const Rect exit = LayoutRect("frmSystemMenu", "btExitGame");
  ASSERT_GT(exit.w, 0);
  const std::string at = std::to_string(exit.x + exit.w / 2) + "," + std::to_string(exit.y + exit.h / 2);
  // The entry's guild invitation declined; the pointer moves off and rests.
  const std::string script = road +
                             "sleep 2000\nclick 592,302\nsleep 1000\n"
                             "move " + at + "\nsleep 500\n"
                             "key ESCAPE\n"
                             "wait widget layWorld.frmSystemMenu.btExitGame 10000\n"
                             "sleep 500\nclick here\n" +
                             kAnswerQuit + "sleep 20000\n";
  fs::path game;
  ASSERT_EQ(RunClient("menuquit", script, &game), 0) << ReadAll(m_dir / "menuquit.out");
  const std::string out = ReadAll(m_dir / "menuquit.out");
  EXPECT_NE(out.find("widget layWorld.frmSystemMenu.btExitGame shown"), std::string::npos) << out;
  // The box's answer ended it, not the script.
  EXPECT_EQ(out.find("played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  // The click was the menu's, not a walk.
  EXPECT_EQ(server.find("the player walks to"), std::string::npos) << server;
  const std::string log = LogOf(game);
  EXPECT_FALSE(HasErrorLine(log)) << log;
  EXPECT_EQ(log.find("Can't find widget"), std::string::npos) << log;
  EXPECT_NE(log.find("object leak 0\n"), std::string::npos) << log;
}


// ---- the roads off the scripted path: fights, the action bar, the people of the yard ----

// The player's id as the client logged it at entry ("user_enter_game: '<name>' (<id>)"); empty when absent.
std::string PlayerIdOf(const std::string& log) {
  const size_t said = log.find("user_enter_game: '");
  if (said == std::string::npos) return std::string();
  const size_t open = log.find("' (", said);
  if (open == std::string::npos) return std::string();
  return std::to_string(strtoul(log.c_str() + open + 3, nullptr, 10));
}

// The pixels of the player's own overhead life bar (pure green) in the
// middle of the screen, where the camera keeps him.
int OwnBarPixels(const Picture& p) {
  int n = 0;
  if (p.width < 1024 || p.height < 768) return -1;
  for (int y = 200; y < 560; ++y)
    for (int x = 312; x < 712; ++x) {
      const unsigned char* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      if (c[1] > 200 && c[0] < 70 && c[2] < 70) ++n;
    }
  return n;
}

// The world map's button in the yard: the map opens over the player's
// zone, and its mark of the player stands on the picture where the zone's
// row of the map table puts the player's tile. A right click on the mark
// walks nowhere else than where he stands (not to the map's corner).
TEST_F(RoadProcessTest, TheWorldMapOpenedInTheYardPlacesThePlayersMarkAtHisTile) {
  RestartServer({"world=1"});
  // Where the player enters (the server's entry point), in walk tiles of 20.
  const float x = 2550.0f, y = 2450.0f;
  const int tx = static_cast<int>(x / 20), ty = static_cast<int>(y / 20);
  // The picture's place and the tiles it spans give the mark's pixel.
  const Rect picture = LayoutRect("frmWorldMap", "frmZone001");
  ASSERT_EQ(picture.w, 800);
  ASSERT_EQ(picture.h, 540);
  const ZoneTiles zone = SampleZoneTiles();
  ASSERT_LT(zone.left, zone.right);
  ASSERT_LT(zone.bottom, zone.top);
  const float u = static_cast<float>(double(tx - zone.left) / double(zone.right - zone.left));
  const float v = static_cast<float>(double(ty - zone.bottom) / double(zone.top - zone.bottom));
  const int sx = static_cast<int>(u * 800 + picture.x), sy = static_cast<int>(540 * (1.0f - v) + picture.y);
  std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  road += "sleep 2000\nclick layWorld.frmMap.btWorldMap\nwait widget layWorld.frmWorldMap 5000\nsleep 1500\n"
          "rclick " + std::to_string(sx) + "," + std::to_string(sy) + "\nsleep 1500\n"
          "click layWorld.btClose\nsleep 500\nquit\n" + kAnswerQuit;
  fs::path opened;
  ASSERT_EQ(RunClient("worldmap", road, &opened), 0) << ReadAll(m_dir / "worldmap.out");
  const std::string out = ReadAll(m_dir / "worldmap.out");
  EXPECT_NE(out.find("widget layWorld.frmWorldMap shown"), std::string::npos) << out;
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(opened);
  char at[64];
  snprintf(at, sizeof at, "' enters at %.0f,%.0f ", static_cast<double>(x), static_cast<double>(y));
  ASSERT_NE(server.find(at), std::string::npos) << server;
  // The map placed the player's mark, at his tile's pixel of the picture.
  const std::string mark = "CUiWorldMap: the player's mark stands at ";
  const size_t placed = log.find(mark);
  ASSERT_NE(placed, std::string::npos) << log;
  int mx = 0, my = 0, px = 0, py = 0;
  ASSERT_EQ(sscanf(log.c_str() + placed + mark.size(), "%d,%d for the map point %d,%d", &mx, &my, &px, &py), 4)
      << log;
  EXPECT_EQ(px, tx) << log;
  EXPECT_EQ(py, ty) << log;
  EXPECT_EQ(mx, sx) << log;
  EXPECT_EQ(my, sy) << log;
  // The click on the mark asked no walk to the map's corner.
  EXPECT_EQ(server.find(" to 0,0"), std::string::npos) << server;
  EXPECT_EQ(server.find("refused"), std::string::npos) << server;
  ExpectClean(log, server);
}

// The script of task.keys up to the tracked task, then a right click on the
// world map at the tile (tx, ty): the long walk there by the waypoints.
std::string WalkByTheMapTo(int tx, int ty) {
  const std::string task = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/task.keys");
  const size_t tracked = task.find("wait widget layWorld.lbTrackTask.ebTask");
  if (tracked == std::string::npos) return std::string();
  // The zone's picture spans the map tiles of the zone's row of the map
  // table.
  const Rect picture = LayoutRect("frmWorldMap", "frmZone001");
  const ZoneTiles zone = SampleZoneTiles();
  if (zone.bottom >= zone.top || zone.left >= zone.right) return std::string();
  const int left = zone.left, top = zone.top, right = zone.right, bottom = zone.bottom;
  const int sx = picture.x + (tx - left) * picture.w / (right - left);
  const int sy = picture.y + picture.h - (ty - bottom) * picture.h / (top - bottom);
  return task.substr(0, task.find('\n', tracked) + 1) +
         "sleep 500\nclick layWorld.frmMap.btWorldMap\nwait widget layWorld.frmWorldMap 5000\n"
         "sleep 500\nrclick " + std::to_string(sx) + "," + std::to_string(sy) +
         "\nsleep 500\nclick layWorld.btClose\n";
}

// On the meadow west of the hill, the wolves beyond its steep top: Tab picks
// the nearest one and key 1 chases it. The short grid search finds no way
// over the top, so the chase goes round by the waypoints (the long walk the
// server routes) and takes the last stretch by its own moves: the server
// takes every move, the wolf is struck, and the player stays in view.
TEST_F(RoadProcessTest, AChaseAcrossTheFieldGoesRoundTheHillByTheWaypointsAndStrikesTheWolf) {
  RestartServer(kWorldSwitches);
  const std::string walk = WalkByTheMapTo(40, 200);
  ASSERT_FALSE(walk.empty());
  const std::string walkOff = WalkOffTheFight();
  ASSERT_FALSE(walkOff.empty());
  const std::string script =
      walk + "sleep 30000\nkey TAB\nsleep 300\nkey 1\nsleep 25000\n" + walkOff + "quit\n" + kAnswerQuit;
  fs::path chased;
  ASSERT_EQ(RunClient("chase", script, &chased, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "chase.out");
  const std::string out = ReadAll(m_dir / "chase.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(chased);
  const std::string player = PlayerIdOf(log);
  ASSERT_FALSE(player.empty()) << log;
  // He stood on the meadow west of the hill (tile 40,200) when the chase began.
  const std::string arrival = "loopback: world: player " + player + " arrives at ";
  const size_t arrived = server.find(arrival);
  ASSERT_NE(arrived, std::string::npos) << server;
  float ax = 0, ay = 0;
  ASSERT_EQ(sscanf(server.c_str() + arrived + arrival.size(), "%f,%f", &ax, &ay), 2);
  EXPECT_LE(std::hypot(ax - 800.0f, ay - 4000.0f), 100.0f) << server;
  // The chase went round by the waypoints: from the meadow's to the one before the yard's gate.
  const size_t round = server.find("loopback: world: player " + player + " walks from ", arrived);
  ASSERT_NE(round, std::string::npos) << server;
  EXPECT_NE(server.find(" by waypoints 3 to 2 towards ", round), std::string::npos) << server;
  // Then his own moves, and the blow.
  const size_t own = server.find("the player walks to ", round);
  EXPECT_NE(own, std::string::npos) << server;
  EXPECT_NE(server.find("loopback: world: player " + player + " uses skill 1 on 9002", round), std::string::npos)
      << server;
  EXPECT_NE(server.find("loopback: world: " + player + " hits 9002", round), std::string::npos) << server;
  // Every move was taken: none refused, no walk without a path on either side.
  EXPECT_EQ(server.find("move of player " + player), std::string::npos) << server;
  EXPECT_EQ(server.find("long walk of player " + player + " to"), std::string::npos) << server;
  EXPECT_EQ(log.find("pMoveto->m_pPath"), std::string::npos) << log;
  ExpectClean(log, server);
  // The camera kept him: his own life bar stands in the middle of the picture.
  const Picture last = ReadJpeg(ShotOf(chased));
  EXPECT_GT(OwnBarPixels(last), 20);
}

// The yard's people of the systems the switches turn on stand round the
// point where a player enters: the pointer finds each by the talk cursor,
// and a right click on Merchant Wu opens the shop, on the mailbox the mail,
// on Keeper Zhao the warehouse.
TEST_F(RoadProcessTest, TheMerchantTheMailboxAndTheWarehouseKeeperStandInTheYardAndOpenWhatTheyKeep) {
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("mail=1");
  RestartServer(switches);
  const std::string script = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/yard_people.keys");
  ASSERT_FALSE(script.empty());
  fs::path talked;
  ASSERT_EQ(RunClient("people", script, &talked, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "people.out");
  const std::string out = ReadAll(m_dir / "people.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  for (const char* window : {"layWorld.frmNpcShop", "layWorld.frmMail", "layWorld.frmBank"})
    EXPECT_NE(out.find(std::string("widget ") + window + " shown"), std::string::npos) << window << "\n" << out;
  const std::string server = StopServerLog();
  // The world placed them by the object ids their shares answer.
  for (const std::string& person : {"NPC 102 '" + RoadNpcName("102") + "' (object 7201) stands at ",
                                    "NPC 103 '" + RoadNpcName("103") + "' (object 7202) stands at ",
                                    "NPC 104 '" + RoadNpcName("104") + "' (object 7203) stands at "})
    EXPECT_NE(server.find(person), std::string::npos) << person << "\n" << server;
  EXPECT_NE(server.find("mailbox and contacts sent"), std::string::npos) << server;
  EXPECT_EQ(server.find("refused"), std::string::npos) << server;
  const std::string log = LogOf(talked);
  ExpectClean(log, server);
}

// With the loot and pet share on as well (its corpse and pet beside the
// player), a right click on the mailbox, the merchant and the keeper still
// reaches what each keeps: the share answers only a talk to its own pet.
TEST_F(RoadProcessTest, BesideTheLootAndPetShareTheMailboxTheMerchantAndTheKeeperStillOpen) {
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("mail=1");
  switches.push_back("lootpet=1");
  RestartServer(switches);
  const std::string script = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/yard_people.keys");
  ASSERT_FALSE(script.empty());
  fs::path talked;
  ASSERT_EQ(RunClient("peoplepet", script, &talked, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "peoplepet.out");
  const std::string out = ReadAll(m_dir / "peoplepet.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  for (const char* window : {"layWorld.frmNpcShop", "layWorld.frmMail", "layWorld.frmBank"})
    EXPECT_NE(out.find(std::string("widget ") + window + " shown"), std::string::npos) << window << "\n" << out;
  const std::string server = StopServerLog();
  EXPECT_NE(server.find("mailbox and contacts sent"), std::string::npos) << server;
  EXPECT_EQ(server.find("refused"), std::string::npos) << server;
  ExpectClean(LogOf(talked), server);
}

// The task's hand-in dialogue tells the reward before the player finishes:
// under Elder Chen's words the reward's title and its lines (300
// experience, 500 money) stand in the dialogue's text, where before there
// was only the panel.
TEST_F(RoadProcessTest, TheHandInDialogueTellsTheTasksRewardUnderTheEldersWords) {
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("wolflife=15");
  switches.push_back("seed=1");
  RestartServer(switches);
  const std::string task = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/task.keys");
  const size_t dialogue = task.find("wait widget layWorld.frmTask.btAction");
  ASSERT_NE(dialogue, std::string::npos);
  const std::string script = task.substr(0, task.find('\n', dialogue) + 1) + "sleep 800\nquit\n" + kAnswerQuit;
  fs::path told;
  ASSERT_EQ(RunClient("reward", script, &told, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "reward.out");
  const std::string out = ReadAll(m_dir / "reward.out");
  EXPECT_NE(out.find("widget layWorld.frmTask.btAction shown"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(told);
  ExpectClean(log, server);
  // The dialogue's text box: its first line holds the words; the lines
  // below it the reward, drawn in colours far from the dark panel.
  const Rect box = LayoutRect("frmTask", "edtTest", "team_task.xml.u8");
  ASSERT_GT(box.w, 0);
  const Picture last = ReadJpeg(ShotOf(told));
  ASSERT_EQ(last.width, 1024);
  int drawn = 0;
  for (int y = box.y + 30; y < box.y + 100; ++y)
    for (int x = box.x; x < box.x + 200; ++x) {
      const unsigned char* c = &last.rgb[(static_cast<size_t>(y) * last.width + x) * 3];
      if (std::abs(c[0] - 35) + std::abs(c[1] - 45) + std::abs(c[2] - 55) > 120) ++drawn;
    }
  EXPECT_GT(drawn, 150) << "the reward's lines under the words";
}

// A fighter's class gauge (the second bar) as a fight spends and builds it:
// he comes to the wolves with an empty one, so key 4's fireball is refused
// on the client (no request goes out); the basic attack's blows build the
// gauge, and then key 4 casts, the server paying the fireball from it.
TEST_F(RoadProcessTest, TheBasicAttacksBlowsBuildTheClassGaugeThatKey4sFireballThenSpends) {
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("gauge=0");
  RestartServer(switches);
  const std::string fight = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/fight.keys");
  const size_t tab = fight.find("key TAB");
  ASSERT_NE(tab, std::string::npos);
  const std::string walkOff = WalkOffTheFight();
  ASSERT_FALSE(walkOff.empty());
  const std::string script = fight.substr(0, tab) + "key TAB\nsleep 300\nkey 4\nsleep 1500\nkey 1\nsleep 4500\n" +
                             "key 4\nsleep 4000\n" + walkOff + "quit\n" + kAnswerQuit;
  fs::path fought;
  ASSERT_EQ(RunClient("gauge", script, &fought, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "gauge.out");
  const std::string out = ReadAll(m_dir / "gauge.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(fought);
  const std::string player = PlayerIdOf(log);
  ASSERT_FALSE(player.empty()) << log;
  // The first blow of the basic attack comes before any fireball: the
  // empty gauge kept the first key 4 on the client.
  const size_t blow = server.find("loopback: world: " + player + " hits 9002");
  ASSERT_NE(blow, std::string::npos) << server;
  const size_t fireball = server.find("loopback: world: player " + player + " uses skill 20 on 9002");
  ASSERT_NE(fireball, std::string::npos) << "the built gauge let the fireball go\n" << server;
  EXPECT_LT(blow, fireball) << server;
  EXPECT_EQ(server.find("skill 20 of player " + player + " refused"), std::string::npos) << server;
  // Paid from the gauge as it began.
  const std::string paid = "loopback: world: player " + player + " pays 20 of his class gauge for skill 20: ";
  const size_t pay = server.find(paid, fireball);
  ASSERT_NE(pay, std::string::npos) << server;
  EXPECT_GE(atoi(server.c_str() + pay + paid.size()), 0);
  ExpectClean(log, server);
}

std::map<std::string, std::map<std::string, std::string>> RoadCsvRows(const std::string& file);

// The action bar's slots and the bag's potion as a player tries them in the
// yard: key 2 drinks a potion of the bag (the bar's item slot follows the
// stack), a right click on the red potion in the bag drinks another, key 3
// sits down and key 3 again stands up; the server takes each and the
// potions' count falls by one a drink. The player enters wounded; each
// drink gives back the life of the potion's heal in the item table, and
// his frame shows the life the server tells.
TEST_F(RoadProcessTest, Key2AndARightClickDrinkThePotionAndKey3SitsDownAndStandsUp) {
  const int wounded = 4000;
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("wounded=" + std::to_string(wounded));
  RestartServer(switches);
  // The heal the potion's launch gives its target, as the item table has it.
  const std::string launch = RoadCsvRows("local/common/item/items.csv")["2001"]["LaunchTarget"];
  int heal = 0;
  ASSERT_EQ(sscanf(launch.c_str(), "Heal(%d)", &heal), 1) << launch;
  ASSERT_GT(heal, 0);
  const std::string fight = RoadThrough("fight.keys", "click 592,302");
  ASSERT_FALSE(fight.empty());
  // The bag opens on the right of the screen; the potions lie in its first
  // row's second slot.
  const std::string script = fight +
                             "sleep 1500\nkey 2\nsleep 2500\nkey B\nsleep 1000\nrclick 778,372\nsleep 2500\n"
                             "key 3\nsleep 1500\nkey 3\nsleep 1500\nquit\n" + kAnswerQuit;
  fs::path tried;
  ASSERT_EQ(RunClient("bar", script, &tried), 0) << ReadAll(m_dir / "bar.out");
  const std::string out = ReadAll(m_dir / "bar.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(tried);
  const std::string player = PlayerIdOf(log);
  ASSERT_FALSE(player.empty()) << log;
  const size_t first = server.find(": item 2001 used at 0,0,1, 4 left");
  ASSERT_NE(first, std::string::npos) << "key 2\n" << server;
  const size_t second = server.find(": item 2001 used at 0,0,1, 3 left", first);
  EXPECT_NE(second, std::string::npos) << "the right click\n" << server;
  const size_t sat = server.find("loopback: world: player " + player + " sits down");
  ASSERT_NE(sat, std::string::npos) << server;
  EXPECT_NE(server.find("loopback: world: player " + player + " stands up", sat), std::string::npos) << server;
  EXPECT_EQ(server.find("refused"), std::string::npos) << server;
  // The frame's life, each time it changes: the entry's record, then the
  // world's wounded player.
  const std::string shows = "CUiCharacter: the player's frame shows life ";
  std::vector<std::pair<int, int>> shown;
  for (size_t at = log.find(shows); at != std::string::npos; at = log.find(shows, at + 1)) {
    int life = 0, most = 0;
    if (sscanf(log.c_str() + at + shows.size(), "%d/%d", &life, &most) == 2) shown.emplace_back(life, most);
  }
  ASSERT_FALSE(shown.empty()) << log;
  const int most = shown.back().second;
  ASSERT_GT(most, wounded + 2 * heal) << log;
  EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(wounded, most)), shown.end()) << log;
  // Each drink: the server's life before and after it, the heal (or its
  // critical) between;
  // the frame then shows the life after it, above the wounded entry's.
  const std::string drunk = "loopback: world: player " + player + " uses item 2001 on " + player + ": life ";
  int drinks = 0;
  for (size_t at = server.find(drunk); at != std::string::npos; at = server.find(drunk, at + 1), ++drinks) {
    int before = 0, after = 0;
    ASSERT_EQ(sscanf(server.c_str() + at + drunk.size(), "%d -> %d", &before, &after), 2) << server;
    // A critical heal gives half as much again.
    EXPECT_TRUE(after - before == heal || after - before == heal * 3 / 2) << after - before << "\n" << server;
    EXPECT_GT(after, wounded);
    bool seen = false;
    for (const auto& s : shown) seen = seen || (s.first == after && s.second == most);
    EXPECT_TRUE(seen) << after << "/" << most << "\n" << log;
  }
  EXPECT_EQ(drinks, 2) << server;
  ExpectClean(log, server);
}

// The guild's member list after a level gained in the fight: one experience
// point short of level 11, the player kills a wolf of 15 life on the
// field; key G then opens the guild window, whose member list gives him at
// the level he reached, not at the level he entered with (the window opens
// on its first page; its members tab shows the list).
TEST_F(RoadProcessTest, AfterALevelGainedInTheFightTheGuildsMemberListGivesTheNewLevel) {
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("wolflife=15");
  switches.push_back("exp=9999");
  RestartServer(switches);
  const std::string fight = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/fight.keys");
  const size_t fireball = fight.find("key 4\n");
  ASSERT_NE(fireball, std::string::npos);
  // The guild window closes again (G) before he walks off the fight.
  const std::string walkOff = WalkOffTheFight();
  ASSERT_FALSE(walkOff.empty());
  const std::string script = fight.substr(0, fireball) +
                             "key 4\nsleep 4000\nkey G\nwait widget layWorld.frmGuild 5000\nsleep 500\n"
                             "click layWorld.frmGuild.btnTabMembers\nsleep 1500\nkey G\nsleep 500\n" + walkOff +
                             "quit\n" + kAnswerQuit;
  fs::path fought;
  ASSERT_EQ(RunClient("guildlevel", script, &fought, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "guildlevel.out");
  const std::string out = ReadAll(m_dir / "guildlevel.out");
  EXPECT_NE(out.find("widget layWorld.frmGuild shown"), std::string::npos) << out;
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(fought);
  const std::string player = PlayerIdOf(log);
  ASSERT_FALSE(player.empty()) << log;
  const std::string reaches = "loopback: world: player " + player + " reaches level ";
  const size_t up = server.find(reaches);
  ASSERT_NE(up, std::string::npos) << server;
  const int level = atoi(server.c_str() + up + reaches.size());
  EXPECT_EQ(level, 11) << server;
  // The list the window shows last, with the role (its id 1001) in it.
  const std::string shows = "CUiGuild: the member list shows ";
  const size_t listed = log.rfind(shows);
  ASSERT_NE(listed, std::string::npos) << log;
  const std::string line = log.substr(listed, log.find('\n', listed) - listed);
  EXPECT_NE(line.find("1001 at level " + std::to_string(level) + ","), std::string::npos) << line;
  // The world's life holds at the new level, filled by it: the frame's last
  // greatest life is the greatest it showed (the one he entered the world
  // with), and the walk off the fight leaves him alive.
  const std::string frame = "CUiCharacter: the player's frame shows life ";
  std::vector<int> mosts;
  for (size_t at = log.find(frame); at != std::string::npos; at = log.find(frame, at + 1)) {
    int life = 0, most = 0;
    if (sscanf(log.c_str() + at + frame.size(), "%d/%d", &life, &most) == 2) mosts.push_back(most);
  }
  ASSERT_FALSE(mosts.empty()) << log;
  EXPECT_EQ(mosts.back(), *std::max_element(mosts.begin(), mosts.end())) << log;
  EXPECT_EQ(server.find("loopback: world: player " + player + " dies"), std::string::npos) << server;
  ExpectClean(log, server);
}

// Escape in a fight, the target chased with the basic attack: each press
// clears the target once (the server hears the target 0) and is taken by
// nothing else; a wolf that strikes the player while he has no target
// becomes his target again (an attacked player without a target targets
// his attacker), so in a fight the target comes back after each press.
TEST_F(RoadProcessTest, EscapeInTheFightClearsTheTargetOncePerPressAndAnAttackerIsTargetedAgain) {
  RestartServer(kWorldSwitches);
  const std::string fight = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/fight.keys");
  const size_t strike = fight.find("key 1\n");
  ASSERT_NE(strike, std::string::npos);
  const std::string walkOff = WalkOffTheFight();
  ASSERT_FALSE(walkOff.empty());
  const std::string script = fight.substr(0, strike) +
                             "key 1\nsleep 700\nkey ESCAPE\nsleep 4000\nkey ESCAPE\nsleep 4000\n" + walkOff +
                             "quit\n" + kAnswerQuit;
  fs::path fought;
  ASSERT_EQ(RunClient("escape", script, &fought, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "escape.out");
  const std::string out = ReadAll(m_dir / "escape.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(fought);
  // The targets the client told the server, in order.
  const std::string told = "loopback: game session EvNet: the player's target is ";
  std::vector<unsigned long> targets;
  for (size_t at = server.find(told); at != std::string::npos; at = server.find(told, at + 1))
    targets.push_back(strtoul(server.c_str() + at + told.size(), nullptr, 10));
  ASSERT_FALSE(targets.empty()) << server;
  EXPECT_NE(targets.front(), 0u) << "Tab picks a wolf\n" << server;
  EXPECT_EQ(std::count(targets.begin(), targets.end(), 0ul), 2) << "one clear a press\n" << server;
  // After each clear, a wolf's strike selects it.
  for (size_t i = 0; i < targets.size(); ++i)
    if (targets[i] == 0) {
      ASSERT_LT(i + 1, targets.size()) << server;
      EXPECT_NE(targets[i + 1], 0u) << server;
    }
  ExpectClean(log, server);
}

// The talent window's click studies a talent: key N opens it, a click on
// the first talent of the first category (its button stands at the top of
// the tree, left) raises it with the role's one free point; the server
// studies it by the talent rules and tells it back, so a second click,
// with no point left, asks nothing.
TEST_F(RoadProcessTest, AClickInTheTalentWindowStudiesTheTalentWithTheFreePoint) {
  RestartServer(kWorldSwitches);
  const std::string fight = RoadThrough("fight.keys", "click 592,302");
  ASSERT_FALSE(fight.empty());
  const std::string script = fight +
                             "sleep 1500\nkey N\nwait widget layWorld.frmTalent 5000\nsleep 1000\nclick 438,193\n"
                             "sleep 1500\nclick 438,193\nsleep 1500\nquit\n" + kAnswerQuit;
  fs::path studied;
  ASSERT_EQ(RunClient("talent", script, &studied), 0) << ReadAll(m_dir / "talent.out");
  const std::string out = ReadAll(m_dir / "talent.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(studied);
  const std::string player = PlayerIdOf(log);
  ASSERT_FALSE(player.empty()) << log;
  const std::string study = "loopback: world: player " + player + " studies talent 50 to level 1 (0 points left)";
  const size_t at = server.find(study);
  ASSERT_NE(at, std::string::npos) << server;
  EXPECT_EQ(server.find("studies talent", at + study.size()), std::string::npos) << "one point, one study\n" << server;
  EXPECT_EQ(server.find("refused"), std::string::npos) << server;
  ExpectClean(log, server);
}


// ---- the roads off the scripted path: looting, hints, the attribute page ----
// The client writes a debug line for each hint it shows or hides, naming what
// it is for and where the box stands; the test reads them from its log, and
// the tables the texts come from from the client's own data (GBK, as the log).

// One cell line of a CSV file, quoted cells kept whole.
std::vector<std::string> RoadCsvCells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) cells.emplace_back();
    else if (c != '\r') cells.back() += c;
  }
  return cells;
}

// The rows of a table of the client's data by their first cell, each a map
// of column to cell.
std::map<std::string, std::map<std::string, std::string>> RoadCsvRows(const std::string& file) {
  std::map<std::string, std::map<std::string, std::string>> rows;
  std::istringstream in(ReadAll(std::string(EV_SOURCE_DIR) + "/client/" + file));
  std::string line;
  std::vector<std::string> header;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = RoadCsvCells(line);
    if (header.empty()) {
      header = cells;
      continue;
    }
    auto& row = rows[cells[0]];
    for (size_t i = 0; i < cells.size() && i < header.size(); ++i) row[header[i]] = cells[i];
  }
  return rows;
}

// Every "Name" cell of a table.
std::set<std::string> RoadNames(const std::string& file) {
  std::set<std::string> names;
  for (const auto& row : RoadCsvRows(file)) {
    const auto name = row.second.find("Name");
    if (name != row.second.end() && !name->second.empty()) names.insert(name->second);
  }
  return names;
}

// A hint the client showed ("CUiGameHint", "CUiSceneHint") or hid.
struct RoadHint {
  std::string who;
  bool shown = false;
  std::string owner;
  Rect ownerRect;  // zero for an owner that is no widget
  Rect at;         // left, top, width and height as right - left, bottom - top
  std::string firstLine;
  int second = 0;  // of the day, as the log line's time gives it
};

std::vector<RoadHint> RoadHints(const std::string& log) {
  std::vector<RoadHint> hints;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    for (const char* who : {"CUiGameHint", "CUiSceneHint"}) {
      const std::string head = std::string(who) + ": the hint ";
      const size_t at = line.find(head);
      if (at == std::string::npos) continue;
      RoadHint h;
      h.who = who;
      int hh = 0, mm = 0, ss = 0;
      const size_t time = line.find(' ');
      if (time != std::string::npos && sscanf(line.c_str() + time + 1, "%d:%d:%d", &hh, &mm, &ss) == 3)
        h.second = hh * 3600 + mm * 60 + ss;
      const std::string rest = line.substr(at + head.size());
      if (rest.rfind("is hidden", 0) == 0) {
        hints.push_back(h);
        continue;
      }
      if (rest.rfind("of ", 0) != 0) continue;
      // "of OWNER[ (l,t,r,b)] at l,t,r,b: TEXT"
      for (size_t a = rest.find(" at "); a != std::string::npos; a = rest.find(" at ", a + 1)) {
        int l, t, r, b, n = 0;
        if (sscanf(rest.c_str() + a, " at %d,%d,%d,%d: %n", &l, &t, &r, &b, &n) != 4 || n == 0) continue;
        h.shown = true;
        h.owner = rest.substr(3, a - 3);
        h.at = Rect{l, t, r - l, b - t};
        const size_t open = h.owner.rfind(" (");
        int ol, ot, orr, ob;
        if (open != std::string::npos &&
            sscanf(h.owner.c_str() + open, " (%d,%d,%d,%d)", &ol, &ot, &orr, &ob) == 4) {
          h.ownerRect = Rect{ol, ot, orr - ol, ob - ot};
          h.owner.resize(open);
        }
        const std::string text = rest.substr(a + static_cast<size_t>(n));
        h.firstLine = text.substr(0, text.find(" | "));
        while (!h.firstLine.empty() && h.firstLine.back() == ' ') h.firstLine.pop_back();
        hints.push_back(h);
        break;
      }
    }
  }
  return hints;
}

// Where a widget's hint of that size stands: above it, 11 pixels off, left
// edges aligned; right of it at the screen's left edge, 20 pixels below it
// at the top, 2 pixels inside the right edge.
Rect RoadHintPlace(const Rect& owner, int w, int h) {
  const int screenRight = 1023;
  Rect r{owner.x, owner.y - h - 11, w, h};
  if (r.x < 0) r.x = owner.x + owner.w + 1;
  if (r.y < 0) r.y = owner.y + owner.h + 20;
  if (r.x + r.w > screenRight) r.x -= r.x + r.w - (screenRight - 2);
  return r;
}

// The first widget hint shown for what stands under the point, and whether
// it went when the pointer left: the hint was hidden and stayed so until a
// hint of something else showed, at least two seconds on (the scripts wait
// three there, where a hint hidden only as the next one shows goes at once).
const RoadHint* RoadHintAt(const std::vector<RoadHint>& hints, int x, int y, bool* gone) {
  for (size_t i = 0; i < hints.size(); ++i) {
    const RoadHint& h = hints[i];
    if (h.who != "CUiGameHint" || !h.shown) continue;
    const Rect& o = h.ownerRect;
    if (x < o.x || x > o.x + o.w || y < o.y || y > o.y + o.h) continue;
    *gone = false;
    int hiddenAt = -1;
    for (size_t j = i + 1; j < hints.size(); ++j) {
      if (hints[j].who != "CUiGameHint") continue;
      if (!hints[j].shown) {
        hiddenAt = hints[j].second;
      } else if (hints[j].owner != h.owner) {
        *gone = hiddenAt >= 0 && hints[j].second - hiddenAt >= 2;
        return &h;
      } else {
        hiddenAt = -1;
      }
    }
    *gone = hiddenAt >= 0;
    return &h;
  }
  return nullptr;
}

// The pointer rests on Elder Chen, an item of the bag, a skill, a talent and
// the player's buff (hints.keys): each hint names the thing under the
// pointer, stands where its rules place it, and goes when the pointer moves
// off onto grass or onto a widget without a hint.
TEST_F(RoadProcessTest, EachHintShowsTheThingUnderThePointerBesideItAndGoesWhenThePointerLeaves) {
  RestartServer(kWorldSwitches);
  const std::string script = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/hints.keys");
  fs::path played;
  ASSERT_EQ(RunClient("hints", script, &played, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "hints.out");
  const std::string out = ReadAll(m_dir / "hints.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  EXPECT_NE(out.find(": cursor 154.cursor at "), std::string::npos) << out;
  const std::string log = LogOf(played);
  const std::vector<RoadHint> hints = RoadHints(log);

  // Elder Chen's hint: his name first, in the box the scene hint sets at
  // its parent's corner (the top-level box: the screen's), gone once the
  // pointer left him.
  const std::string elder = RoadCsvRows("local/common/npc/npc.csv")["101"]["Name"];
  ASSERT_FALSE(elder.empty());
  size_t scene = 0;
  while (scene < hints.size() && !(hints[scene].who == "CUiSceneHint" && hints[scene].shown)) ++scene;
  ASSERT_LT(scene, hints.size()) << log;
  EXPECT_EQ(hints[scene].owner, elder);
  EXPECT_EQ(hints[scene].firstLine, elder);
  EXPECT_EQ(hints[scene].at.x, 0);
  EXPECT_EQ(hints[scene].at.y, 0);
  EXPECT_GT(hints[scene].at.w, 0);
  ASSERT_LT(scene + 1, hints.size()) << log;
  EXPECT_EQ(hints[scene + 1].who, "CUiSceneHint");
  EXPECT_FALSE(hints[scene + 1].shown) << "the creature's hint stayed";

  // The widgets' hints, each at the point the script rests the pointer on,
  // each named by its table.
  const struct {
    const char* what;
    int x, y;
    const char* table;
  } rests[] = {
      {"the bag's first item", 742, 371, "local/chs/language/items_desc.csv"},
      {"the first skill", 86, 246, "local/chs/language/skills_desc.csv"},
      {"the first talent", 438, 193, "local/chs/language/skills_desc.csv"},
      {"the player's buff", 261, 16, "local/chs/language/buffs_desc.csv"},
  };
  for (const auto& r : rests) {
    SCOPED_TRACE(r.what);
    EXPECT_NE(script.find("move " + std::to_string(r.x) + "," + std::to_string(r.y) + "\n"), std::string::npos);
    bool gone = false;
    const RoadHint* h = RoadHintAt(hints, r.x, r.y, &gone);
    ASSERT_NE(h, nullptr) << log;
    const std::set<std::string> names = RoadNames(r.table);
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(names.count(h->firstLine)) << "[" << h->firstLine << "]";
    EXPECT_NE(h->firstLine, elder);
    const Rect place = RoadHintPlace(h->ownerRect, h->at.w, h->at.h);
    EXPECT_EQ(h->at.x, place.x);
    EXPECT_EQ(h->at.y, place.y);
    EXPECT_GT(h->at.h, 0);
    EXPECT_TRUE(gone) << "the hint stayed after the pointer left";
  }
  const std::string server = StopServerLog();
  ExpectClean(log, server);
}

// The first wolf's coin taken by the pointer as a player takes it
// (loot.keys): the server pays the money into the purse and tells the
// player, the client shows the line and the purse holds what the server
// says it does.
TEST_F(RoadProcessTest, TheWolfsCoinTakenByThePointerReachesThePurseWithItsMessage) {
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("wolflife=15");
  switches.push_back("seed=1");
  RestartServer(switches);
  const std::string script = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/loot.keys");
  // The button goes down and up on the loot window's first entry.
  const Rect item = LayoutRect("frmLootBody", "Item1");
  ASSERT_GT(item.w, 0);
  const size_t press = script.find("\npress ");
  ASSERT_NE(press, std::string::npos);
  int px = -1, py = -1;
  ASSERT_EQ(sscanf(script.c_str() + press, "\npress %d,%d", &px, &py), 2);
  EXPECT_TRUE(px > item.x && px < item.x + item.w && py > item.y && py < item.y + item.h) << px << "," << py;
  fs::path played;
  ASSERT_EQ(RunClient("loot", script, &played, kScriptedFrames, true, "", 2 * kRunMs), 0) << ReadAll(m_dir / "loot.out");
  const std::string out = ReadAll(m_dir / "loot.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  EXPECT_NE(out.find("widget layWorld.frmLootBody.Item1 shown"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(played);
  const size_t said = log.find("user_enter_game: '");
  ASSERT_NE(said, std::string::npos) << log;
  const std::string player = std::to_string(strtoul(log.c_str() + log.find("' (", said) + 3, nullptr, 10));
  // The corpse's money, as the world rolled it, taken whole.
  const std::string holds = "holds 1 entries: money ";
  const size_t rolled = server.find(holds);
  ASSERT_NE(rolled, std::string::npos) << server;
  const int amount = atoi(server.c_str() + rolled + holds.size());
  ASSERT_GT(amount, 0);
  const std::string loots = "loopback: world: player " + player + " loots " + std::to_string(amount) + " money from 9002";
  const size_t taken = server.find(loots);
  ASSERT_NE(taken, std::string::npos) << server;
  // What the purse holds now, and the line the player is told.
  const std::string now = "loopback: world: player " + player + " now holds ";
  const size_t paid = server.find(now, taken);
  ASSERT_NE(paid, std::string::npos) << server;
  unsigned total = 0, bound = 0;
  ASSERT_EQ(sscanf(server.c_str() + paid + now.size(), "%u money, %u of it bound", &total, &bound), 2);
  EXPECT_EQ(total, static_cast<unsigned>(amount));
  const std::string toldHead = " and is told: ";
  const size_t told = server.find(toldHead, paid);
  ASSERT_NE(told, std::string::npos) << server;
  const std::string line = server.substr(told + toldHead.size(), server.find('\n', told) - told - toldHead.size());
  EXPECT_NE(line.find(std::to_string(amount)), std::string::npos) << line;
  // The client showed the line and the purse the money.
  EXPECT_NE(log.find("system line on channel 7: " + line + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CUiItem: the purse shows " + std::to_string(total - bound) + " money and " +
                     std::to_string(bound) + " bound money\n"),
            std::string::npos)
      << log;
  ExpectClean(log, server);
}

// The corpse the loot share lays beside the player at entry (lootpet=1) is
// a wolf of the world: the loot cursor finds it, a right click opens it and
// its money and its sword are taken into the purse and the bag.
TEST_F(RoadProcessTest, TheLootSharesCorpseOpensAndItsMoneyAndSwordAreTaken) {
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("lootpet=1");
  RestartServer(switches);
  const std::string road = RoadThrough("hints.keys", "wait widget layWorld.lbTrackTask.ebTask");
  ASSERT_FALSE(road.empty());
  const Rect first = LayoutRect("frmLootBody", "Item1"), second = LayoutRect("frmLootBody", "Item2");
  ASSERT_GT(first.w, 0);
  ASSERT_GT(second.w, 0);
  auto take = [](const Rect& r) {
    const std::string at = std::to_string(r.x + r.w / 2) + "," + std::to_string(r.y + r.h / 2);
    return "move " + at + "\nsleep 600\npress " + at + "\nsleep 120\nlift\nsleep 1500\n";
  };
  const std::string script = road +
                             "sleep 1000\nseek 158.cursor 312,200 712,560 15000\nrclick here\nsleep 1500\n"
                             "seek 158.cursor 312,200 712,560 15000\nrclick here\n"
                             "wait widget layWorld.frmLootBody.Item1 5000\nsleep 300\n" +
                             take(first) + take(second) + "quit\n" + kAnswerQuit;
  fs::path played;
  ASSERT_EQ(RunClient("share", script, &played, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "share.out");
  const std::string out = ReadAll(m_dir / "share.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  EXPECT_NE(out.find(": cursor 158.cursor at "), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(played);
  const size_t said = log.find("user_enter_game: '");
  ASSERT_NE(said, std::string::npos) << log;
  const std::string player = std::to_string(strtoul(log.c_str() + log.find("' (", said) + 3, nullptr, 10));
  // A wolf's corpse, not a second Elder Chen.
  const std::string wolf = RoadCsvRows("local/common/npc/npc.csv")["201"]["Name"];
  ASSERT_FALSE(wolf.empty());
  EXPECT_NE(log.find("CGsSceneClt: " + wolf + " "), std::string::npos) << log;
  const std::string lies = "loopback: world: the corpse of 900102 (NPC 201) lies beside player " + player + " with 2 entries";
  EXPECT_NE(server.find(lies), std::string::npos) << server;
  EXPECT_NE(server.find("loopback: world: player " + player + " opens the corpse of 900102, 2 entries"), std::string::npos)
      << server;
  EXPECT_NE(server.find("loopback: world: player " + player + " loots 250 money from 900102"), std::string::npos)
      << server;
  EXPECT_NE(server.find("loopback: world: player " + player + " loots item 1001 from 900102"), std::string::npos)
      << server;
  EXPECT_EQ(server.find("no corpse there"), std::string::npos) << server;
  EXPECT_NE(log.find("CUiItem: the purse shows 0 money and 250 bound money\n"), std::string::npos) << log;
  ExpectClean(log, server);
}

// The attribute page (C) of the level-10 hero: resting the pointer on an
// attribute shows its hint with the value the page shows, the value of the
// hero's level and class in the experience table.
TEST_F(RoadProcessTest, TheAttributePageShowsTheAttributesOfTheHerosLevel) {
  RestartServer(kWorldSwitches);
  // The role as the accounts give it.
  const std::string accounts = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/loopback_accounts.txt");
  const size_t role = accounts.find("role loopback ");
  ASSERT_NE(role, std::string::npos);
  const std::string line = accounts.substr(role, accounts.find('\n', role) - role);
  const size_t partyAt = line.find(" party="), levelAt = line.find(" level=");
  ASSERT_NE(partyAt, std::string::npos);
  ASSERT_NE(levelAt, std::string::npos);
  const std::string party = std::to_string(atoi(line.c_str() + partyAt + 7));
  const std::string level = std::to_string(atoi(line.c_str() + levelAt + 7));
  auto expRows = RoadCsvRows("local/chs/creature/exp.csv");
  ASSERT_TRUE(expRows.count(level)) << level;
  const struct {
    const char* label;
    const char* column;
  } attributes[] = {{"labStr", "str"}, {"labCon", "con"}, {"Spr", "spr"}};
  const std::string road = RoadThrough("hints.keys", "wait widget layWorld.lbTrackTask.ebTask");
  ASSERT_FALSE(road.empty());
  std::string script = road +
                       "sleep 500\nkey C\nwait widget layWorld.frmAll 5000\nsleep 1500\n";
  std::vector<std::pair<int, int>> points;
  for (const auto& a : attributes) {
    const Rect r = LayoutRect("frmAll", a.label);
    ASSERT_GT(r.w, 0) << a.label;
    points.push_back({r.x + r.w / 2, r.y + r.h / 2});
    script += "move " + std::to_string(points.back().first) + "," + std::to_string(points.back().second) +
              "\nsleep 1200\n";
  }
  script += "move 900,700\nsleep 500\nquit\n" + kAnswerQuit;
  fs::path played;
  ASSERT_EQ(RunClient("attributes", script, &played), 0) << ReadAll(m_dir / "attributes.out");
  const std::string log = LogOf(played);
  const std::vector<RoadHint> hints = RoadHints(log);
  for (size_t i = 0; i < sizeof attributes / sizeof attributes[0]; ++i) {
    SCOPED_TRACE(attributes[i].label);
    const std::string value = expRows[level]["p" + party + "_" + attributes[i].column];
    ASSERT_GT(atoi(value.c_str()), 0) << "the table's value";
    bool gone = false;
    const RoadHint* h = RoadHintAt(hints, points[i].first, points[i].second, &gone);
    ASSERT_NE(h, nullptr) << log;
    EXPECT_NE(h->owner.find(attributes[i].label), std::string::npos) << h->owner;
    // "<name> <value>": the attribute's own value, neither bonus nor rate.
    const size_t blank = h->firstLine.rfind(' ');
    ASSERT_NE(blank, std::string::npos) << h->firstLine;
    EXPECT_EQ(h->firstLine.substr(blank + 1), value) << h->firstLine;
  }
  const std::string server = StopServerLog();
  ExpectClean(log, server);
}

// ---- the panels' buttons: the minimap search, the world map's clicks, the quiz ----

// The player's object id the client logged at entry ("" when it did not).
std::string PlayerOf(const std::string& log) {
  const size_t said = log.find("user_enter_game: '");
  if (said == std::string::npos) return std::string();
  return std::to_string(strtoul(log.c_str() + log.find("' (", said) + 3, nullptr, 10));
}

// After the fight's blows the statistics window's value page lists the
// player's own skills: the world sends his figures of each use (the creature
// sync's team statistics and skill figures), and the page's rows under its
// yellow header are drawn in white, one row a skill that hit.
TEST_F(RoadProcessTest, AfterTheBlowsTheStatisticsValuePageListsThePlayersSkills) {
  RestartServer(kWorldSwitches);
  const std::string road = RoadThrough("fight.keys", "key 4\nsleep 1500");
  const std::string walkOff = WalkOffTheFight();
  ASSERT_FALSE(road.empty());
  ASSERT_FALSE(walkOff.empty());
  const std::string script = road + "sleep 1500\nclick layWorld.frmValueStatistics.btnValue\nsleep 1000\n" + walkOff +
                             "quit\n" + kAnswerQuit;
  fs::path fought;
  ASSERT_EQ(RunClient("stat", script, &fought, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "stat.out");
  const std::string log = LogOf(fought);
  const std::string server = StopServerLog();
  const std::string player = PlayerOf(log);
  ASSERT_FALSE(player.empty()) << log;
  EXPECT_NE(server.find("loopback: world: player " + player + "'s skill figures"), std::string::npos) << server;
  // The list under its header: the white of the rows' cells, not the grass
  // or the window's dark ground behind them (a row of figures is some 90
  // such pixels, the page without rows some 20).
  const Rect list = LayoutRect("frmValueStatistics", "lbxDateList");
  ASSERT_GT(list.w, 0);
  const Picture shot = ReadJpeg(ShotOf(fought));
  ASSERT_EQ(shot.width, 1024);
  const int white = CountPixels(shot, list.x, list.y + 20, list.x + list.w, list.y + list.h, [](const unsigned char* c) {
    return c[0] > 200 && c[1] > 200 && c[2] > 200;
  });
  EXPECT_GT(white, 50) << "white pixels in the value page's rows";
  ExpectClean(log, server);
}

// With the shares of a full play together (the sample world's, the items',
// the loot and pet share's, the dead player's, the community's and the
// calendar's), the minimap's calendar button still gets the calendar's
// activities from its share: the month view numbers its days in green.
TEST_F(RoadProcessTest, BesideEveryOtherShareTheCalendarShowsItsMonthAndDays) {
  std::vector<std::string> switches = kWorldSwitches;
  for (const char* more : {"items=1", "lootpet=1", "dead=1", "ordcal=1", "community=1", "mail=1"})
    switches.push_back(more);
  RestartServer(switches);
  const std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  const std::string script = road + "sleep 3000\nclick layWorld.frmMiniMap.btnCalendar\nwait widget layWorld.frmCalendar 5000\n"
                                    "sleep 2000\nquit\n" + kAnswerQuit;
  fs::path played;
  ASSERT_EQ(RunClient("calendar", script, &played), 0) << ReadAll(m_dir / "calendar.out");
  const std::string log = LogOf(played);
  const std::string server = StopServerLog();
  EXPECT_NE(server.find("the calendar's activities sent"), std::string::npos) << server;
  const Picture shot = ReadJpeg(ShotOf(played));
  ASSERT_EQ(shot.width, 1024);
  // The days' green numbers (the month's yellow name may lie under the
  // centre's passing notices).
  const Rect days = LayoutRect("frmCalendar", "lbxDate");
  ASSERT_GT(days.w, 0);
  const int green = CountPixels(shot, days.x, days.y, days.x + days.w, days.y + days.h, [](const unsigned char* c) {
    return c[1] > 140 && c[1] > c[0] + 50 && c[1] > c[2] + 50;
  });
  EXPECT_GT(green, 150) << "the days' numbers";
  ExpectClean(log, server);
}

// The minimap's search button opens the NPC search beside the minimap: the
// NPC index of the scene's NPCs (their rows from the NPC table) lists the
// yard's people near the player, Elder Chen fourth after the keeper, the
// mailbox and the merchant, each with the scene area around his cell and
// the cell. A click on the elder's row marks the cell and walks the player
// there: the server takes the walk to the cell's corner (130 x 20, 124 x 20).
// The minimap's own label below it names the area too.
TEST_F(RoadProcessTest, TheMinimapSearchListsElderChenInHisAreaAndHisRowWalksThePlayerToHim) {
  RestartServer(kWorldSwitches);
  const std::string road = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/search.keys");
  // The row the script clicks: the list's fourth below its header.
  const Rect minimap = LayoutRect("", "frmMiniMap");
  const Rect list = LayoutRect("frmSearch", "LbSearchNpc");
  ASSERT_GT(list.w, 0);
  const int listX = minimap.x + list.x, listY = minimap.y + list.y;
  EXPECT_NE(road.find("click " + std::to_string(listX + 76) + "," + std::to_string(listY + 91) + "\n"),
            std::string::npos)
      << "the script's row click " << listX << "," << listY << "\n" << road;
  fs::path searched;
  ASSERT_EQ(RunClient("search", road, &searched), 0) << ReadAll(m_dir / "search.out");
  const std::string out = ReadAll(m_dir / "search.out");
  EXPECT_NE(out.find("widget layWorld.frmMiniMap.frmSearch shown"), std::string::npos) << out;
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(searched);
  ASSERT_FALSE(PlayerOf(log).empty()) << log;
  EXPECT_NE(server.find("loopback: game session EvNet: the player walks to 2600,2480"), std::string::npos) << server;
  ExpectClean(log, server);
  // The window stands on the screen with his row: his name in its first
  // column and the area's name in its second, both in the rows' green.
  // The rows above his are the other people's.
  const Picture shot = ReadJpeg(ShotOf(searched));
  ASSERT_EQ(shot.width, 1024);
  // Green glyphs, also where the chosen row's blue lies under them.
  auto green = [](const unsigned char* c) { return c[1] > 140 && c[1] > c[2] + 20 && c[1] > c[0] + 60; };
  const int rowTop = listY + 80, rowBottom = listY + 100;
  EXPECT_GT(CountPixels(shot, listX, listY + 20, listX + 160, rowTop, green), 120) << "the rows above";
  EXPECT_GT(CountPixels(shot, listX, rowTop, listX + 160, rowBottom, green), 40) << "the name";
  EXPECT_GT(CountPixels(shot, listX + 160, rowTop, listX + 320, rowBottom, green), 40) << "the area";
  EXPECT_GT(CountPixels(shot, listX + 320, rowTop, listX + 420, rowBottom, green), 20) << "the cell";
  // Below the map frame the minimap's label names the area and the tile,
  // in the green of a safe area.
  const Rect label = LayoutRect("frmMap", "lbUserPos");
  ASSERT_GT(label.w, 0);
  // Its small glyphs over the grass: far greener than the grass itself.
  auto safe = [](const unsigned char* c) { return c[1] > 165 && c[1] > c[0] + 70; };
  EXPECT_GT(CountPixels(shot, label.x, label.y, label.x + label.w, label.y + label.h, safe), 60) << "the area label";
}

// On the world map a plain click is not the map's: the picture passes it on
// to the game, whose ground under the pointer takes it as any click on the
// field does (a walk there). A right click walks to the clicked point of
// the map; near the yard the short search finds the way, and the server
// takes the walk to the point (its map tile x 20).
TEST_F(RoadProcessTest, APlainClickOnTheWorldMapGoesToTheGroundBehindItAndARightClickWalksToTheMapPoint) {
  RestartServer(kWorldSwitches);
  const std::string task = RoadThrough("task.keys", "wait widget layWorld.lbTrackTask.ebTask");
  ASSERT_FALSE(task.empty());
  // The zone's picture and its tiles, as the far walk's test has them; the
  // point in the yard south of the player, clear of his mark.
  const Rect picture = LayoutRect("frmWorldMap", "frmZone001");
  ASSERT_EQ(picture.w, 800);
  const ZoneTiles zone = SampleZoneTiles();
  ASSERT_LT(zone.bottom, zone.top);
  const int left = zone.left, top = zone.top, right = zone.right, bottom = zone.bottom;
  const int tileX = 129, tileY = 145;
  const int sx = picture.x + (tileX - left) * picture.w / (right - left) + 1;
  const int sy = picture.y + picture.h - (tileY - bottom) * picture.h / (top - bottom);
  const int mx = left + (sx - picture.x) * (right - left) / picture.w;
  const int my = bottom + (picture.y + picture.h - sy) * (top - bottom) / picture.h;
  const std::string goal = std::to_string(mx * 20) + "," + std::to_string(my * 20);
  const std::string script = task +
                             "sleep 500\nclick layWorld.frmMap.btWorldMap\nwait widget layWorld.frmWorldMap 5000\n"
                             "sleep 500\nclick 600,300\nsleep 2500\nrclick " +
                             std::to_string(sx) + "," + std::to_string(sy) +
                             "\nsleep 2500\nclick layWorld.btClose\nsleep 1000\nquit\n" + kAnswerQuit;
  fs::path walked;
  ASSERT_EQ(RunClient("mapclicks", script, &walked), 0) << ReadAll(m_dir / "mapclicks.out");
  const std::string out = ReadAll(m_dir / "mapclicks.out");
  EXPECT_NE(out.find("widget layWorld.frmWorldMap shown"), std::string::npos) << out;
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(walked);
  ASSERT_FALSE(PlayerOf(log).empty()) << log;
  // Two walks, the plain click's first: to the ground behind the picture,
  // not to a point of the map; then the right click's to the map point.
  const std::string walk = "loopback: game session EvNet: the player walks to ";
  const size_t first = server.find(walk);
  ASSERT_NE(first, std::string::npos) << server;
  const std::string ground = server.substr(first + walk.size(), server.find('\n', first) - first - walk.size());
  EXPECT_NE(ground, goal) << server;
  const size_t second = server.find(walk + goal, first + 1);
  EXPECT_NE(second, std::string::npos) << goal << "\n" << server;
  EXPECT_EQ(server.find("refused"), std::string::npos) << server;
  EXPECT_EQ(log.find("pMoveto->m_pPath"), std::string::npos) << log;
  ExpectClean(log, server);
}

// The quiz at entry (community=1) is answered by its pictures: a click on
// a picture frames it and writes its text into the answer box; OK sends the
// box. The green picture is wrong: the server says so on the system channel
// and asks again; the red one is right: the server says so and the lock
// notice goes.
TEST_F(RoadProcessTest, TheQuizIsAnsweredByClickingItsPicturesAndTheServersWordShows) {
  RestartServer({"community=1"});
  const std::string road = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/quiz.keys");
  const size_t first = road.find("click layWorld.frmAntiRobot.lbPicture2");
  ASSERT_NE(first, std::string::npos);
  // The same road stopped with the wrong picture chosen.
  const std::string chosen = road.substr(0, road.find('\n', first) + 1) + "sleep 800\nquit\n" + kAnswerQuit;
  fs::path atChoice, answered;
  ASSERT_EQ(RunClient("chosen", chosen, &atChoice), 0) << ReadAll(m_dir / "chosen.out");
  ASSERT_EQ(RunClient("answered", road, &answered), 0) << ReadAll(m_dir / "answered.out");
  const std::string out = ReadAll(m_dir / "answered.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  // The box held each picture's text: "B", then "A".
  const size_t wrong = server.find("quiz 4242 answered B: wrong");
  EXPECT_NE(wrong, std::string::npos) << server;
  EXPECT_NE(server.find("quiz 4242 answered A: right", wrong == std::string::npos ? 0 : wrong), std::string::npos)
      << server;
  for (const fs::path& run : {atChoice, answered}) {
    const std::string log = LogOf(run);
    EXPECT_FALSE(HasErrorLine(log)) << log;
    EXPECT_EQ(log.find("Can't find widget"), std::string::npos) << log;
  }
  EXPECT_FALSE(HasErrorLine(server)) << server;

  const Picture atPick = ReadJpeg(ShotOf(atChoice)), after = ReadJpeg(ShotOf(answered));
  ASSERT_EQ(atPick.width, 1024);
  ASSERT_EQ(after.width, 1024);
  // The chosen picture stands in its yellow frame, the others in none; the
  // box holds its text (light glyphs on the box's dark ground).
  const Rect frame = LayoutRect("frmAntiRobot", "lbChosen");
  ASSERT_GT(frame.w, 0);
  auto yellowFrame = [](const unsigned char* c) { return c[0] > 200 && c[1] > 170 && c[2] < 110; };
  for (int picture = 1; picture <= 4; ++picture) {
    const Rect p = LayoutRect("frmAntiRobot", "lbPicture" + std::to_string(picture));
    ASSERT_GT(p.w, 0);
    const int margin = (frame.w - p.w) / 2;
    // The strip above the picture that the frame covers.
    const int framed = CountPixels(atPick, p.x, p.y - margin, p.x + p.w, p.y, yellowFrame);
    if (picture == 2)
      EXPECT_GT(framed, p.w) << "the chosen picture's frame";
    else
      EXPECT_EQ(framed, 0) << "picture " << picture;
  }
  const Rect box = LayoutRect("frmAntiRobot", "edtAnswer");
  ASSERT_GT(box.w, 0);
  auto light = [](const unsigned char* c) { return c[0] > 150 && c[1] > 150 && c[2] > 150; };
  EXPECT_GT(CountPixels(atPick, box.x, box.y, box.x + 30, box.y + box.h, light), 8) << "the text in the box";
  // After the answers: the window and the lock notice are gone (the red
  // picture no longer shows), and the chat's first page holds the server's
  // two lines in the system colour, where it held none at the choice.
  const Rect red = LayoutRect("frmAntiRobot", "lbPicture1");
  auto pureRed = [](const unsigned char* c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; };
  EXPECT_GT(CountPixels(atPick, red.x, red.y, red.x + red.w, red.y + red.h, pureRed), red.w * red.h / 2);
  EXPECT_LT(CountPixels(after, red.x, red.y, red.x + red.w, red.y + red.h, pureRed), 10);
  const Rect lock = LayoutRect("", "frmAntiRobotLock");
  ASSERT_GT(lock.w, 0);
  const Rect lockTime = LayoutRect("frmAntiRobotLock", "lbLockTime");
  // The countdown's orange red (#FF6040, softened by the small glyphs), not
  // the light skin of a face that may stand behind it (green above 150).
  auto lockRed = [](const unsigned char* c) {
    return c[0] > 150 && c[0] > c[1] + 40 && c[0] > c[2] + 50 && c[1] < 150;
  };
  EXPECT_GT(CountPixels(atPick, lockTime.x, lockTime.y, lockTime.x + lockTime.w, lockTime.y + lockTime.h, lockRed), 10)
      << "the lock's countdown at the choice";
  EXPECT_EQ(CountPixels(after, lockTime.x, lockTime.y, lockTime.x + lockTime.w, lockTime.y + lockTime.h, lockRed), 0)
      << "no lock after the right answer";
  const Rect chat = LayoutRect("frMove", "ebDisplay0");
  ASSERT_GT(chat.w, 0);
  auto system = [](const unsigned char* c) { return c[0] > 150 && c[1] > 150 && c[2] < 120; };
  // The page's lines: 18 pixels each below a margin of 12.
  const int firstLine = chat.y + 12, lineHeight = 18;
  EXPECT_LT(CountPixels(atPick, chat.x, firstLine, chat.x + 290, firstLine + 2 * lineHeight, system), 10);
  for (int line = 0; line < 2; ++line)
    EXPECT_GT(CountPixels(after, chat.x, firstLine + line * lineHeight, chat.x + 290,
                          firstLine + (line + 1) * lineHeight, system),
              40)
        << "line " << line + 1;
}

// The minimap's mail button is the sign of unread mail: the mail client's
// timer shows it within two seconds of entry while a mail of the mailbox
// (mail=1: the unread gift of "System") waits, and leaves it hidden for an
// empty mailbox. The mail window itself opens at a mailbox, from the
// server's view-mail answer.
TEST_F(RoadProcessTest, TheMinimapsMailButtonShowsWhileUnreadMailWaits) {
  const std::string road = RoadThrough("enter_game.keys", "wait stage gs_game");
  ASSERT_FALSE(road.empty());
  const std::string script = road + "sleep 3500\nquit\n" + kAnswerQuit;
  fs::path empty, waiting;
  ASSERT_EQ(RunClient("nomail", script, &empty), 0) << ReadAll(m_dir / "nomail.out");
  RestartServer({"mail=1"});
  ASSERT_EQ(RunClient("mail", script, &waiting), 0) << ReadAll(m_dir / "mail.out");
  const std::string server = StopServerLog();
  EXPECT_NE(server.find("mailbox and contacts sent"), std::string::npos) << server;
  for (const fs::path& run : {empty, waiting}) {
    const std::string log = LogOf(run);
    EXPECT_FALSE(HasErrorLine(log)) << log;
    EXPECT_EQ(log.find("Can't find widget"), std::string::npos) << log;
  }
  const Rect button = LayoutRect("frmMiniMap", "btmail");
  ASSERT_GT(button.w, 0);
  // The button's picture is a pale letter.
  auto lit = [](const unsigned char* c) { return c[0] > 170 && c[1] > 160 && c[2] > 130; };
  const Picture none = ReadJpeg(ShotOf(empty)), some = ReadJpeg(ShotOf(waiting));
  ASSERT_EQ(none.width, 1024);
  ASSERT_EQ(some.width, 1024);
  const int area = button.w * button.h;
  EXPECT_LT(CountPixels(none, button.x, button.y, button.x + button.w, button.y + button.h, lit), area / 10);
  EXPECT_GT(CountPixels(some, button.x, button.y, button.x + button.w, button.y + button.h, lit), area * 3 / 10);
}

// A wolf targeted in the fight when the system menu takes the player back
// to the selection: the same role entering again has no target. The
// client asks the server for none and shows no target frame, though the
// wolf stands in view again.
TEST_F(RoadProcessTest, BackAtTheSelectionFromAFightTheNextEntryTargetsNothing) {
  RestartServer(kWorldSwitches);
  const std::string fight = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/fight.keys");
  const size_t declined = fight.find("click 592,302\n");
  const size_t tab = fight.find("key TAB\n");
  ASSERT_NE(declined, std::string::npos);
  ASSERT_NE(tab, std::string::npos);
  // The menu first, in the yard (no target and no wolf near, so Escape
  // opens it); the walk out of the gate beside it, then Tab picks the
  // nearest wolf while it stands open.
  const size_t walk = declined + std::string("click 592,302\n").size();
  // The wolves near the gate notice him: he walks off their fight before
  // the menu's button takes him back.
  const std::string walkOff = WalkOffTheFight();
  ASSERT_FALSE(walkOff.empty());
  const std::string script = fight.substr(0, walk) +
                             "key ESCAPE\nwait widget layWorld.frmSystemMenu.btReturnSelectCharacter 10000\n" +
                             fight.substr(walk, tab - walk) + "key TAB\nsleep 1000\n" + walkOff +
                             "click layWorld.frmSystemMenu.btReturnSelectCharacter\n"
                             "wait stage gs_select_char 30000\nwait widget laySelectChar.btEnterGame 30000\n"
                             "sleep 1000\nclick laySelectChar.btEnterGame\nwait stage gs_game 30000\n"
                             "sleep 4000\nquit\n" + kAnswerQuit;
  fs::path played;
  ASSERT_EQ(RunClient("retarget", script, &played, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "retarget.out");
  const std::string out = ReadAll(m_dir / "retarget.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  EXPECT_EQ(CountOf(out, "stage gs_game shown"), 2u) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(played);
  const std::string player = EnteredPlayer(log);
  ASSERT_FALSE(player.empty()) << log;
  const std::string targeted = "the player's target is 9002";
  const size_t left = server.find("loopback: world: player " + player + " leaves");
  ASSERT_NE(left, std::string::npos) << server;
  EXPECT_NE(server.rfind(targeted, left), std::string::npos) << "a wolf targeted before leaving\n" << server;
  const size_t second = server.find("' enters the game", left);
  ASSERT_NE(second, std::string::npos) << server;
  EXPECT_EQ(server.find(targeted, second), std::string::npos) << server;
  const size_t again = log.find("CGsSceneClt: " + RoadNpcName("201") + " ", log.rfind("CGsSceneClt: the player enters scene"));
  EXPECT_NE(again, std::string::npos) << "a wolf in view again\n" << log;
  ExpectClean(log, server);
}

// A player of 40 life falls to the wolves and revives in the yard: his
// fight ended with his death, so the world ends his battle and tells him,
// and key 3 there sits him down: the server takes the sit and his figure
// plays its sitting pose.
TEST_F(RoadProcessTest, RevivedInTheYardKey3SitsThePlayerDownInHisSittingPose) {
  std::vector<std::string> switches = kWorldSwitches;
  switches.push_back("life=40");
  RestartServer(switches);
  const std::string fight = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/fight.keys");
  const size_t tab = fight.find("key TAB\n");
  ASSERT_NE(tab, std::string::npos);
  const std::string script = fight.substr(0, tab) +
                             "key TAB\nsleep 300\nkey 1\nwait widget layWorld.frmMessage 30000\nsleep 4000\n"
                             "wait widget layWorld.frmMessage.btRewardOk 1000\nclick layWorld.frmMessage.btRewardOk\n"
                             "sleep 3000\nkey 3\nsleep 2500\nquit\n" + kAnswerQuit;
  fs::path played;
  ASSERT_EQ(RunClient("sitrevived", script, &played, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "sitrevived.out");
  const std::string server = StopServerLog();
  const std::string log = LogOf(played);
  const std::string player = EnteredPlayer(log);
  ASSERT_FALSE(player.empty()) << log;
  const size_t revived = server.find("loopback: world: player " + player + " revives at 2550,2450");
  ASSERT_NE(revived, std::string::npos) << server;
  const size_t over = server.find("loopback: world: player " + player + " leaves battle", revived);
  ASSERT_NE(over, std::string::npos) << server;
  EXPECT_NE(server.find("loopback: world: player " + player + " sits down", over), std::string::npos) << server;
  EXPECT_EQ(server.find("sitting down of player " + player), std::string::npos) << server;
  const size_t said = log.find("user_enter_game: '");
  ASSERT_NE(said, std::string::npos);
  const std::string name = log.substr(said + 18, log.find("' (", said) - said - 18);
  EXPECT_NE(log.find("present: " + name + " sits down: pose sitdown"), std::string::npos) << log;
  ExpectClean(log, server);
}

// ---- a fight's refusals: sitting down and quitting ----

// The road of fight.keys up to its walk off the fight, and that walk (up to
// the quit); both empty when fight.keys holds no walk off.
struct FightRoad {
  std::string fight, walkOff;
};
FightRoad SplitFightRoad() {
  const std::string keys = ReadAll(std::string(EV_SOURCE_DIR) + "/tests/support/loopback/fight.keys");
  const size_t from = keys.find("click layWorld.frmMap.btWorldMap\n");
  const std::string walkOff = WalkOffTheFight();
  if (from == std::string::npos || walkOff.empty()) return FightRoad();
  return FightRoad{keys.substr(0, from), walkOff};
}

// A text of the client's message table as the log writes it (GBK).
std::string MessageText(const std::string& key) {
  return RoadCsvRows("local/chs/language/message.csv")[key]["LAN"];
}

// What the middle of the screen told the player, in the order the client
// logged it (each text as its first label took it).
std::vector<std::string> CentreTexts(const std::string& log) {
  std::vector<std::string> texts;
  const std::string shows = "[CChatUi] layTop.lbCenterMsg1 shows: ";
  for (size_t at = log.find(shows); at != std::string::npos; at = log.find(shows, at + 1)) {
    const size_t begin = at + shows.size();
    texts.push_back(log.substr(begin, log.find('\n', begin) - begin));
  }
  return texts;
}

// Key 3 in the fight among the wolves: the player may not sit in battle, so
// the client asks nothing of the server and tells him in the middle of the
// screen. He walks off the fight; once the world ended it, key 3 sits him
// down, on the server and in his figure's pose.
TEST_F(RoadProcessTest, InTheFightKey3IsRefusedWithItsWordAndOnceTheFightIsOverItSitsThePlayerDown) {
  RestartServer(kWorldSwitches);
  const FightRoad road = SplitFightRoad();
  ASSERT_FALSE(road.fight.empty());
  const std::string refusal = MessageText("sit_err_msg");
  ASSERT_FALSE(refusal.empty());
  const std::string script =
      road.fight + "key 3\nsleep 1500\n" + road.walkOff + "key 3\nsleep 2500\nquit\n" + kAnswerQuit;
  fs::path played;
  ASSERT_EQ(RunClient("sitfight", script, &played, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "sitfight.out");
  const std::string out = ReadAll(m_dir / "sitfight.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(played);
  const std::string player = EnteredPlayer(log);
  ASSERT_FALSE(player.empty()) << log;
  // The server: in battle, out of it, then the one sit; no sit reached it
  // in the fight.
  const size_t fought = server.find("loopback: world: player " + player + " enters battle");
  ASSERT_NE(fought, std::string::npos) << server;
  const size_t over = server.find("loopback: world: player " + player + " leaves battle", fought);
  ASSERT_NE(over, std::string::npos) << server;
  const std::string sits = "loopback: world: player " + player + " sits down";
  EXPECT_NE(server.find(sits, over), std::string::npos) << server;
  EXPECT_EQ(CountOf(server, sits), 1u) << server;
  EXPECT_EQ(server.find("sitting down of player " + player), std::string::npos) << server;
  // The client: the refusal in the middle of the screen once, then the pose.
  const std::vector<std::string> told = CentreTexts(log);
  EXPECT_EQ(std::count(told.begin(), told.end(), refusal), 1) << log;
  const size_t refused = log.find("[CChatUi] layTop.lbCenterMsg1 shows: " + refusal + "\n");
  ASSERT_NE(refused, std::string::npos) << log;
  const size_t said = log.find("user_enter_game: '");
  ASSERT_NE(said, std::string::npos) << log;
  const std::string name = log.substr(said + 18, log.find("' (", said) - said - 18);
  const size_t pose = log.find("present: " + name + " sits down: pose sitdown");
  ASSERT_NE(pose, std::string::npos) << log;
  EXPECT_LT(refused, pose) << log;
  ExpectClean(log, server);
}

// The window closed in the fight: the client refuses to quit in battle,
// tells the player so in the middle of the screen, asks nothing and plays
// on: he walks off the fight, and only then does the window's close ask,
// and its OK end the client.
TEST_F(RoadProcessTest, ClosingTheWindowInTheFightOnlyTellsTheRefusalAndTheGameGoesOnUntilTheFightIsOver) {
  RestartServer(kWorldSwitches);
  const FightRoad road = SplitFightRoad();
  ASSERT_FALSE(road.fight.empty());
  const std::string refusal = MessageText("msg_exit_game_err1");
  ASSERT_FALSE(refusal.empty());
  const std::string script = road.fight + "quit\nsleep 1500\n" + road.walkOff + "quit\n" + kAnswerQuit;
  fs::path played;
  ASSERT_EQ(RunClient("quitfight", script, &played, kScriptedFrames, true, "", 2 * kRunMs), 0)
      << ReadAll(m_dir / "quitfight.out");
  const std::string out = ReadAll(m_dir / "quitfight.out");
  EXPECT_NE(out.find("evplat: key script: played to its end"), std::string::npos) << out;
  EXPECT_EQ(CountOf(out, ": quit\n"), 2u) << out;
  const std::string server = StopServerLog();
  const std::string log = LogOf(played);
  const std::string player = EnteredPlayer(log);
  ASSERT_FALSE(player.empty()) << log;
  // Told once, at the first close.
  const std::vector<std::string> told = CentreTexts(log);
  EXPECT_EQ(std::count(told.begin(), told.end(), refusal), 1) << log;
  // The game went on after it: the walk off (the script's next step) reached
  // the server, the fight ended, and only then did the player leave.
  const size_t fought = server.find("loopback: world: player " + player + " enters battle");
  ASSERT_NE(fought, std::string::npos) << server;
  const size_t walked = server.find("loopback: game session EvNet: the player walks to ", fought);
  ASSERT_NE(walked, std::string::npos) << server;
  const size_t over = server.find("loopback: world: player " + player + " leaves battle", walked);
  ASSERT_NE(over, std::string::npos) << server;
  EXPECT_NE(server.find("loopback: world: player " + player + " leaves (reason", over), std::string::npos) << server;
  EXPECT_EQ(server.find("loopback: world: player " + player + " leaves (reason"),
            server.find("loopback: world: player " + player + " leaves (reason", over))
      << server;
  // The box asked once: the one picture the client keeps of a quit is of
  // the second close.
  size_t pictures = 0;
  for (const auto& entry : fs::directory_iterator(played / "screenshots"))
    pictures += entry.path().extension() == ".jpg";
  EXPECT_EQ(pictures, 1u);
  ExpectClean(log, server);
}

}  // namespace
