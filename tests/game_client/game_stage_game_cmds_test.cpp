// The in-game console commands: the position, path recording into the path
// files, the script runner with its two callbacks, the action bar, the
// statistics and bounding-box switches; wrong argument counts give their
// usage line and nothing else.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_client/gs_chat/chat_sink.h"
#include "script/ev_script.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_npc/creature_operator_clt.h"
#include "present/user_operation.h"
#include "gs_scene/gs_scene_clt.h"
#include "scene/tsl_scene_graph.h"
#include "shared/packet_bytes.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "tests/support/walk_grid_fixture.h"
#include "support/call_log.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "ui/ui_shortcut.h"

namespace {

// The scene client's documents here: empty scene graphs (no blocks, so no
// ground).
void* OpenEmptyGraph(const char*, bool, bool) { return new TslSceneGraph(); }
void CloseGraph(void* doc) { delete static_cast<TslSceneGraph*>(doc); }

const char* const kFiles[9] = {"path_node.txt",    "forward.txt",       "back.txt",      "left.txt",      "right.txt",
                               "forward_left.txt", "forward_right.txt", "back_left.txt", "back_right.txt"};

class GameCmdsTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The world layer is there only where a test puts it.
    UiMain::SetLayerMaker(UiMain::LAYER_WORLD, nullptr);
    clienttest::UseChatSink();
    ASSERT_TRUE(StartClient()) << All();
    chat = clienttest::GetChatSink();
    ASSERT_NE(chat, nullptr);
    world = GetGameWorld();
    grid = new CWalkGrid(100, 100);
    scene = new CGameScene();
    scene->SetWalkGrid(grid);
    CallLog().clear();
  }
  void TearDown() override {
    if (sceneClient) {
      sceneClient->Exit();
      delete sceneClient;
      sceneClient = nullptr;
    }
    CGameScene::SetDocLoader(nullptr, nullptr);
    SetUser(nullptr);
    CPresent::SetStat(false);
    clienttest::SetWorldLayerPresent(false);
    if (world) {
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature())
        world->DestroyObject(c, true);
    }
    delete scene;
    delete grid;
    ClientTest::TearDown();
  }
  CGameUser* NewUser(float x, float y) {
    CGameUser* user = world->CreateUser();
    EXPECT_NE(user, nullptr);
    user->OnEnterWorld();
    user->EnterScene(scene, x, y, 0);
    SetUser(user);
    return user;
  }
  // The player enters a scene of the scene client whose document is an
  // empty scene graph; the player keeps standing where he is.
  void MakeSceneGraph() {
    clienttest::Put("local/common/scene/scenes.csv", "ID,Name,File\n1,a,a.scn\n");
    clienttest::Put("local/common/scene/scene_config.lua", "WorldSceneGridSize = 300\nEctypeGridSize = 300\n");
    sceneClient = new CGsSceneClt();
    ASSERT_TRUE(sceneClient->Init(static_cast<ev_base::EvIni*>(nullptr))) << All();
    CGameScene::SetDocLoader(&OpenEmptyGraph, &CloseGraph);
    ev_base::EvMemPacket packet;
    gstest::LoadForRead(packet, gstest::Bytes().u32(777).u8(0).u32(1).text("a.scn").f32(0).f32(0).f32(0).str());
    ASSERT_EQ(sceneClient->OnUserEnterScene(&packet), 0) << All();
    ASSERT_TRUE(CurrentSceneExists());
  }
  CGsSceneClt* sceneClient = nullptr;
  bool Run(const char* line) {
    answers.clear();
    ev_base::SmartPtr<ev_base::EvLog> out = g_pEvBase->GetRootLog()->GetChild("Answers");
    out->SetToParent(false);
    out->RemoveOutput("capture");
    out->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&answers)));
    return g_pEvBase->ExecuteCommand(line, out);
  }
  // The command handler called with one argument as it stands.
  bool RunWithOne(bool (*command)(EvCommandArgs*, ev_base::SmartPtr<ev_base::EvLog>), const std::string& arg) {
    answers.clear();
    ev_base::SmartPtr<ev_base::EvLog> out = g_pEvBase->GetRootLog()->GetChild("Answers");
    out->SetToParent(false);
    out->RemoveOutput("capture");
    out->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&answers)));
    EvCommandArgs args;
    args.count = 1;
    args.args[0] = arg.c_str();
    return command(&args, out);
  }
  static std::string Tile(float x, float y) {
    return std::to_string(static_cast<int>(x / 20.0f)) + " " + std::to_string(static_cast<int>(y / 20.0f)) + ";";
  }
  static std::vector<std::string> ReadAll() {
    std::vector<std::string> texts;
    for (const char* f : kFiles) texts.push_back(clienttest::Exists(f) ? clienttest::Read(f) : "");
    return texts;
  }

  CGameWorld* world = nullptr;
  clienttest::CChatSinkClt* chat = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
  std::vector<std::string> answers;
};

TEST_F(GameCmdsTest, TheCommandsAreRegisteredWithTheirDescriptions) {
  struct Case {
    const char* name;
    const char* help;
  };
  const Case cases[] = {{"pos", "显示玩家所在位置"}, {"startrecord", "开始录制"}, {"endrecord", "结束录制"},
                        {"exec", "执行脚本"},         {"Shortcut", "设置快捷栏"}, {"Equip", "装备"},
                        {"stat", "Stat"},              {"show", "bound box"}};
  ev_base::EvCommandMgrInst* commands = g_pEvBase->GetCommandMgr();
  for (const Case& c : cases) {
    bool found = false;
    const char *name = nullptr, *help = nullptr;
    int32_t level = 0;
    for (bool more = commands->GetFirstCommand(&name, &help, &level); more;
         more = commands->GetNextCommand(&name, &help, &level)) {
      if (strcmp(name, c.name) == 0) {
        found = true;
        EXPECT_STREQ(help, c.help) << c.name;
      }
    }
    EXPECT_TRUE(found) << c.name;
  }
}

TEST_F(GameCmdsTest, PosNeedsAPlayerAndASceneThenGivesTileAndPosition) {
  EXPECT_TRUE(Run("pos"));
  EXPECT_EQ(answers, std::vector<std::string>{"pos = cannot get"});
  CGameUser* user = NewUser(250.5f, 150.7f);
  EXPECT_TRUE(Run("pos"));
  EXPECT_EQ(answers, std::vector<std::string>{"pos = cannot get"});
  MakeSceneGraph();
  EXPECT_TRUE(Run("pos"));
  // 250.5 / 20 and 150.7 / 20 truncated; no ground here, so height 0.
  EXPECT_EQ(answers, std::vector<std::string>{"pos = (12, 7)  (250, 150, 0)"});
  (void)user;
}

TEST_F(GameCmdsTest, PosOfAPlayerPastTheIntRangeGivesTheRangesEnd) {
  CGameUser* user = NewUser(250.5f, 150.7f);
  MakeSceneGraph();
  user->m_position.x = 1e30f;
  user->m_position.y = -3.19e38f;
  EXPECT_TRUE(Run("pos"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_NE(answers[0].find("(2147483647, -2147483648, 0)"), std::string::npos) << answers[0];
}

TEST_F(GameCmdsTest, StartRecordWritesThePositionAndTheEightPointsAroundIt) {
  CGameUser* user = NewUser(400, 400);
  user->SetDirection(EvVector3(2, 0, 0));  // normalised to +x
  MakeSceneGraph();
  EXPECT_TRUE(Run("startrecord"));
  EXPECT_EQ(answers, (std::vector<std::string>{"start : path_node.txt", "(20, 20) be recorded"}));
  // Forward +x, left is position minus 40 x (d cross z) = +y.
  const std::vector<std::string> expected = {Tile(400, 400), Tile(440, 400), Tile(360, 400),
                                             Tile(400, 440), Tile(400, 360), Tile(440, 440),
                                             Tile(440, 360), Tile(360, 440), Tile(360, 360)};
  EXPECT_EQ(ReadAll(), expected);
  // A second start says so and writes nothing.
  EXPECT_FALSE(Run("startrecord"));
  EXPECT_EQ(answers, std::vector<std::string>{"Already started recording"});
  EXPECT_EQ(ReadAll(), expected);
  // Arguments are not taken.
  EXPECT_FALSE(Run("endrecord now"));
  EXPECT_FALSE(Run("startrecord now"));
  EXPECT_EQ(ReadAll(), expected);
}

TEST_F(GameCmdsTest, EndRecordNearTheStartWritesOnlyLineBreaks) {
  CGameUser* user = NewUser(400, 400);
  user->SetDirection(EvVector3(1, 0, 0));
  MakeSceneGraph();
  ASSERT_TRUE(Run("startrecord"));
  const std::vector<std::string> before = ReadAll();
  user->SetPosition(415, 410);  // 18.0 away
  EXPECT_TRUE(Run("endrecord"));
  EXPECT_EQ(answers, std::vector<std::string>{"end : path_node.txt"});
  const std::vector<std::string> after = ReadAll();
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i] + "\r\n") << kFiles[i];
  EXPECT_FALSE(Run("endrecord"));
  EXPECT_EQ(answers, std::vector<std::string>{"No start recording"});
}

TEST_F(GameCmdsTest, EndRecordFarFromTheStartWritesTheEndPoints) {
  CGameUser* user = NewUser(400, 400);
  user->SetDirection(EvVector3(0, 1, 0));
  MakeSceneGraph();
  ASSERT_TRUE(Run("startrecord"));
  const std::vector<std::string> before = ReadAll();
  user->SetPosition(400, 500);
  EXPECT_TRUE(Run("endrecord"));
  EXPECT_EQ(answers, (std::vector<std::string>{"(20, 25) be recorded", "end : path_node.txt"}));
  // Forward +y; d cross z = (1, 0, 0), so left is -x.
  const float x = 400, y = 500;
  const std::vector<std::string> added = {Tile(x, y),           Tile(x, y + 40),      Tile(x, y - 40),
                                          Tile(x - 40, y),      Tile(x + 40, y),      Tile(x - 40, y + 40),
                                          Tile(x + 40, y + 40), Tile(x - 40, y - 40), Tile(x + 40, y - 40)};
  const std::vector<std::string> after = ReadAll();
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i] + added[i] + "\r\n") << kFiles[i];
}

// The engine's stop drops the operator's subscriptions: a client started
// again in the same program attaches it to the player again.
TEST_F(GameCmdsTest, AClientStartedAgainAttachesTheOperatorToThePlayerAgain) {
  CGameUser* first = NewUser(400, 400);
  EXPECT_EQ(first->GetCreatureOperator(), GetCreatureOperatorClt());
  TearDown();
  SetUp();
  CGameUser* second = NewUser(400, 400);
  EXPECT_EQ(second->GetCreatureOperator(), GetCreatureOperatorClt());
}

// The creature operator's recorder: a node after 200 units and 5 s.
TEST_F(GameCmdsTest, TheRecorderWritesANodeAfter200UnitsAnd5Seconds) {
  CGameUser* user = NewUser(400, 400);
  user->SetDirection(EvVector3(1, 0, 0));
  MakeSceneGraph();
  const uint32_t now = EvNowTime;
  struct Case {
    const char* name;
    bool recording;
    float dx, dy;
    uint32_t seconds;
    bool writes;
  } cases[] = {
      {"standing still", true, 0, 0, 60, false},  {"199 units", true, 199, 0, 60, false},
      {"200 units, 4 s", true, 200, 0, 4, false}, {"200 units, 5 s", true, 200, 0, 5, true},
      {"diagonal 200", true, 120, 160, 9, true},  {"not recording", false, 300, 0, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : kFiles) std::remove(f);
    chat->shown.clear();
    PathRecordOf(user).recording = c.recording;
    PathRecordOf(user).lastTime = 1000;
    PathRecordOf(user).last[0] = 400;
    PathRecordOf(user).last[1] = 400;
    user->SetPosition(400 + c.dx, 400 + c.dy);
    EvNowTime = 1000 + c.seconds;
    // The player got the client's operator on entering the world: its tick
    // runs the recorder.
    user->Tick(0);
    const float x = 400 + c.dx, y = 400 + c.dy;
    if (!c.writes) {
      for (const std::string& text : ReadAll()) EXPECT_EQ(text, "");
      EXPECT_EQ(PathRecordOf(user).lastTime, 1000u);
      EXPECT_TRUE(chat->shown.empty());
      continue;
    }
    // Forward +x, left +y; each file gets its point and no line break.
    const std::vector<std::string> expected = {Tile(x, y),           Tile(x + 40, y),      Tile(x - 40, y),
                                               Tile(x, y + 40),      Tile(x, y - 40),      Tile(x + 40, y + 40),
                                               Tile(x + 40, y - 40), Tile(x - 40, y + 40), Tile(x - 40, y - 40)};
    EXPECT_EQ(ReadAll(), expected);
    EXPECT_EQ(PathRecordOf(user).lastTime, 1000 + c.seconds);
    EXPECT_FLOAT_EQ(PathRecordOf(user).last[0], x);
    EXPECT_FLOAT_EQ(PathRecordOf(user).last[1], y);
    ASSERT_EQ(chat->shown.size(), 1u);
    EXPECT_EQ(chat->shown[0].text, Tile(x, y) + " be recorded");
  }
  EvNowTime = now;
  PathRecordOf(user).recording = false;
}

TEST_F(GameCmdsTest, TheRecorderSaysWhenThePathFileDoesNotOpenAndKeepsItsState) {
  CGameUser* user = NewUser(400, 400);
  MakeSceneGraph();
  // A folder in the file's place cannot be opened for appending.
  for (const char* f : kFiles) std::remove(f);
  ASSERT_EQ(mkdir("path_node.txt", 0755), 0);
  PathRecordOf(user).recording = true;
  PathRecordOf(user).lastTime = 1000;
  user->SetPosition(400, 700);
  const uint32_t now = EvNowTime;
  EvNowTime = 2000;
  chat->shown.clear();
  GetCreatureOperatorClt()->OnTick(user);
  EvNowTime = now;
  rmdir("path_node.txt");
  ASSERT_EQ(chat->shown.size(), 1u);
  EXPECT_EQ(chat->shown[0].text, "文件打开失败: path_node.txt");
  EXPECT_EQ(PathRecordOf(user).lastTime, 1000u);
  EXPECT_FALSE(clienttest::Exists("forward.txt"));
  PathRecordOf(user).recording = false;
}

TEST_F(GameCmdsTest, ThePlayersDeathOrKillClearsTheQueuedActions) {
  CGameUser* user = NewUser(400, 400);
  CGameCreature* other = world->CreateUser();
  CUserOperation* op = GetUserOperation();
  ASSERT_NE(op, nullptr);
  struct Case {
    const char* name;
    CGameCreature *victim, *killer;
    bool die;  // else a kill
    bool clears;
  } cases[] = {
      {"the player dies", user, other, true, true},   {"another dies", other, user, true, false},
      {"the player kills", other, user, false, true}, {"another kills", user, other, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    op->m_listActionCache.assign(2, SActionCache());
    if (c.die)
      c.victim->OnDie(c.killer, 0);
    else
      c.killer->OnKill(c.victim);
    EXPECT_EQ(op->GetActionCache().empty(), c.clears);
  }
  op->ClearActionCache();
}

TEST_F(GameCmdsTest, RecordingWithoutPlayerOrSceneWritesNothing) {
  EXPECT_TRUE(Run("startrecord"));
  EXPECT_TRUE(answers.empty());
  NewUser(400, 400);
  EXPECT_TRUE(Run("startrecord"));  // no scene: the file opens and closes empty
  EXPECT_EQ(answers, std::vector<std::string>{"start : path_node.txt"});
  EXPECT_FALSE(Run("endrecord"));
  EXPECT_EQ(answers, std::vector<std::string>{"No start recording"});
  for (const std::string& text : ReadAll()) EXPECT_EQ(text, "");
}

TEST_F(GameCmdsTest, ExecRunsTheScriptsExecWithItsTwoCallbacks) {
  EXPECT_TRUE(Run("exec"));
  EXPECT_EQ(answers, std::vector<std::string>{"exec filename"});
  EXPECT_TRUE(Run("exec a b"));
  EXPECT_EQ(answers, std::vector<std::string>{"exec filename"});
  EXPECT_TRUE(RunWithOne(ConsoleExec, "function Exec() ClientExec('stat char on') ServerExec('hello all') end"));
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(CPresent::GetStat());
  // The server's words go out as a line said on channel 1, read back as the server reads it.
  ASSERT_EQ(chat->sender.sent.size(), 1u);
  EXPECT_EQ(chat->sender.sent[0].name, "c2s_chat");
  EXPECT_EQ(chat->sender.sent[0].netFlag, 1);
  EXPECT_EQ(chat->sender.sent[0].target, "");
  EXPECT_EQ(chat->sender.sent[0].text, "hello all");
}

TEST_F(GameCmdsTest, ExecRepliesLoadAndRunErrorsAndKeepsNoScriptStateBehind) {
  EvScriptMgr* scripts = static_cast<EvScriptMgr*>(GetEvScriptMgr());
  ASSERT_NE(scripts, nullptr);
  const int before = scripts->GetScriptCount();
  EXPECT_TRUE(RunWithOne(ConsoleExec, "x = ("));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].rfind("Load script 'x = (' Failed", 0), 0u) << answers[0];
  EXPECT_TRUE(RunWithOne(ConsoleExec, "y = 1"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].rfind("Exec script error: ", 0), 0u) << answers[0];
  // A callback given no text is a script error, never a crash.
  EXPECT_TRUE(RunWithOne(ConsoleExec, "function Exec() ClientExec() end"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].rfind("Exec script error: ", 0), 0u) << answers[0];
  EXPECT_TRUE(CallLog().empty());
  EXPECT_EQ(scripts->GetScriptCount(), before);
}

TEST_F(GameCmdsTest, ShortcutPlacesWithFourArgumentsAndGivesUsageOtherwise) {
  EXPECT_TRUE(Run("Shortcut"));
  EXPECT_EQ(answers, std::vector<std::string>{"Shortcut [skill/skillex/item/itemex/misc]"});
  EXPECT_TRUE(Run("Shortcut skill 5 1 2"));  // not in the world: nothing
  EXPECT_TRUE(CallLog().empty());
  clienttest::SetWorldLayerPresent(true);
  NewUser(50, 50);
  struct Case {
    const char* line;
    bool answer;
    const char* reply;
    int line_, column;  // the slot filled (main line 0-1 or grid line 2 + n), -1 none
    uint16_t kind;
  };
  const Case cases[] = {
      {"Shortcut skill 1 2", true, "Shortcut skill skillID page index", -1, 0, 0},
      {"Shortcut skillex 1", true, "Shortcut skill skillID row col", -1, 0, 0},
      {"Shortcut item 1 2 3 4", true, "Shortcut item itemID page index", -1, 0, 0},
      {"Shortcut itemex", true, "Shortcut itemex itemID row col", -1, 0, 0},
      {"Shortcut misc 1", true, "Shortcut misc miscID page index", -1, 0, 0},
      {"Shortcut skill 5 1 2", false, nullptr, 0, 2, 1},
      {"Shortcut skillex 6 3 4", false, nullptr, 2 + 3, 4, 1},
      {"Shortcut item 7 0 9", false, nullptr, -1, 0, 0},    // page 0
      {"Shortcut itemex 8 x 1", false, nullptr, -1, 0, 0},  // no such item in the bags
      {"Shortcut misc 9 1 1", false, nullptr, 0, 1, 4},
      {"Shortcut other 1 2 3", false, nullptr, -1, 0, 0},
  };
  CUiShortcut* bar = GetUiShortcut();
  auto filled = [bar]() {
    std::vector<std::string> out;
    for (int l = 0; l < 2 + MAX_SHORTCUT_LINE; ++l)
      for (int c = 0; c < (l < 2 ? MAIN_SHORTCUT_COLUMNS : MAX_SHORTCUT_COLUMN); ++c) {
        const SUiShortcut* slot = l < 2 ? bar->GetMainSlot(l, c) : bar->GetGridSlot(l - 2, c);
        if (slot->data.kind) out.push_back(std::to_string(l) + " " + std::to_string(c) + " " +
                                           std::to_string(slot->data.kind));
      }
    return out;
  };
  for (const Case& c : cases) {
    bar->ClearAll();
    EXPECT_EQ(Run(c.line), c.answer) << c.line;
    EXPECT_EQ(answers, c.reply ? std::vector<std::string>{c.reply} : std::vector<std::string>{}) << c.line;
    const std::vector<std::string> want =
        c.line_ < 0 ? std::vector<std::string>{}
                    : std::vector<std::string>{std::to_string(c.line_) + " " + std::to_string(c.column) + " " +
                                               std::to_string(c.kind)};
    EXPECT_EQ(filled(), want) << c.line;
  }
  bar->ClearAll();
  bar->SetDirty(false);
}

TEST_F(GameCmdsTest, StatSwitchesTheCharacterStatisticsByTheSecondWord) {
  struct Case {
    const char* line;
    bool before;
    bool after;
  };
  const Case cases[] = {{"stat char on", false, true},   {"stat char yes", true, false}, {"stat char 1", false, true},
                        {"stat char true", false, true}, {"stat fps on", false, false},  {"stat char", true, true},
                        {"stat char off", true, false}};
  for (const Case& c : cases) {
    CPresent::SetStat(c.before);
    EXPECT_TRUE(Run(c.line)) << c.line;
    EXPECT_EQ(CPresent::GetStat(), c.after) << c.line;
  }
}

TEST_F(GameCmdsTest, ShowTogglesTheBoundingBoxesWithExactlyBoundbox) {
  EvEngineActor* actors = EvEngineActor_Get();
  ASSERT_NE(actors, nullptr);
  const bool start = actors->m_bShowBoxes;
  EXPECT_TRUE(Run("show boundbox extra"));
  EXPECT_EQ(answers, std::vector<std::string>{"show [boundbox]"});
  EXPECT_EQ(actors->m_bShowBoxes, start);
  EXPECT_TRUE(Run("show other"));
  EXPECT_EQ(actors->m_bShowBoxes, start);
  EXPECT_TRUE(Run("show boundbox"));
  EXPECT_EQ(actors->m_bShowBoxes, !start);
  EXPECT_TRUE(Run("show boundbox"));
  EXPECT_EQ(actors->m_bShowBoxes, start);
  EXPECT_FALSE(Run("Equip"));
  EXPECT_FALSE(Run("Equip a b"));
}

}  // namespace
