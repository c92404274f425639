// The in-game stage: its handler table, every message against hand-built
// bodies, the placing and flight rules, the local-player pointers, the role
// settings of Enter and the server-script sandbox; short and hostile bodies
// give their answer and never crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "client_test_support.h"
#include "game_client.h"
#include "game_client/gs_chat/chat_sink.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_loginsession/server_script.h"
#include "script/game_script_reg_mgr_clt.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "tests/support/walk_grid_fixture.h"
#include "support/call_log.h"
#include "shared/gs_misc/observe_data.h"
#include "ui/ui_gm_cmd.h"
#include "ui/ui_bulletin.h"
#include "ui/ui_events.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widgetcontainer.h"
#include "shared/misc/gs_localize.h"

using cretest::Bytes;

extern EvEvent g_evCevCreNotFind;

namespace {

class GameStageTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The world layer is there only where a test puts it.
    UiMain::SetLayerMaker(UiMain::LAYER_WORLD, nullptr);
    clienttest::UseChatSink();
    ASSERT_TRUE(StartClient()) << All();
    chat = clienttest::GetChatSink();
    ASSERT_NE(chat, nullptr);
    stage = client->FindStage("gs_game");
    ASSERT_NE(stage, nullptr);
    world = GetGameWorld();
    ASSERT_NE(world, nullptr);
    grid = new CWalkGrid(100, 100);
    scene = new CGameScene();
    scene->SetWalkGrid(grid);
    CallLog().clear();
    lines.clear();
  }
  void TearDown() override {
    SetUser(nullptr);
    if (world) {
      world->CompletePendingDestructions();
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature())
        world->DestroyObject(c, true);
    }
    delete scene;
    delete grid;
    UiWorldHideObserve();
    clienttest::SetWorldLayerPresent(false);
    ClientTest::TearDown();
  }

  CGameCreature* NewCreature(float x, float y) {
    CGameCreature* cre = static_cast<CGameCreature*>(world->CreateObject(1004, 0, 0, 0));
    EXPECT_NE(cre, nullptr);
    cre->OnEnterWorld();
    cre->EnterScene(scene, x, y, 0);
    cre->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
    cre->GetObjectAction()->Tick(0);
    return cre;
  }
  CGameUser* NewUser(float x, float y) {
    CGameUser* user = world->CreateUser();
    EXPECT_NE(user, nullptr);
    user->OnEnterWorld();
    user->EnterScene(scene, x, y, 0);
    user->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
    user->GetObjectAction()->Tick(0);
    SetUser(user);
    return user;
  }

  // The stage's answer to a server script: a notice on the system channel.
  static std::vector<clienttest::SShownChat> Answer(const char* text) { return {clienttest::SystemNotice(text)}; }

  // Runs the handler of the id over the body, as the channel would.
  int32_t Handle(int32_t id, const std::string& bytes, const std::string& bits = "") {
    cretest::LoadForRead(packet, bytes, bits);
    for (const SCmdEntry& e : stage->GetChannel().GetEntries())
      if (e.m_iCmd == id) return e.Call(&packet);
    ADD_FAILURE() << "no handler " << id;
    return -99;
  }
  int NotFound() {
    int n = 0;
    for (const std::string& s : events.names) n += s == "cev_cre_not_find";
    return n;
  }

  CGameStage* stage = nullptr;
  clienttest::CChatSinkClt* chat = nullptr;
  CGameWorld* world = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
  ev_base::EvMemPacket packet;
  cretest::CEventRecorder events;
};

// ---- the table -------------------------------------------------------------------

TEST_F(GameStageTest, TheStageRegistersItsNineteenHandlersInTheirOrderWithEmptyDescriptions) {
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {1113, "s2c_event"},
      {1114, "s2c_sys_event"},
      {1, "game_system"},
      {1115, "s2c_serialize_mode"},
      {1116, "s2c_ghttp"},
      {1117, "s2c_shortcut"},
      {3, "sys_close_reason"},
      {1118, "s2c_moveto"},
      {1126, "s2c_air"},
      {1119, "s2c_action_begin"},
      {1120, "s2c_bulletin"},
      {110, "s2c_data_change"},
      {1122, "s2c_update_team"},
      {1123, "s2c_client_run_script"},
      {1124, "s2c_client_run_scriptfile"},
      {1125, "s2c_returnto_selectchar_ret"},
      {1127, "s2c_observe_data"},
      {1128, "s2c_check_security_pwd"},
      {1129, "s2c_check_security_pwd_ret"},
  };
  const std::vector<SCmdEntry>& entries = stage->GetChannel().GetEntries();
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].m_iCmd, expected[i].first) << i;
    EXPECT_EQ(entries[i].m_strName, expected[i].second) << i;
    EXPECT_EQ(entries[i].m_strDesc, "") << i;
  }
  EXPECT_STREQ(stage->GetName(), "gs_game");
  EXPECT_TRUE(stage->IsKindOf(&CGameStageGame::ms_classType));
}

// ---- s2c_moveto ------------------------------------------------------------------

TEST_F(GameStageTest, MoveToPlacesACreatureOnlyWhenItIsMoreThan256Away) {
  struct Case {
    float dx;
    bool placed;
  };
  const Case cases[] = {{0.0f, false}, {200.0f, false}, {256.0f, false}, {256.5f, true}, {900.0f, true}};
  NewUser(1000, 1000);
  for (const Case& c : cases) {
    CGameCreature* cre = NewCreature(500, 500);
    const float x = 500 + c.dx, y = 500;
    EXPECT_EQ(Handle(1118, Bytes().u32(cre->GetObjectId()).f32(x).f32(y).f32(620).f32(500).u8(3).str()), 0);
    SCOPED_TRACE(c.dx);
    EXPECT_FLOAT_EQ(cre->m_position.x, c.placed ? x : 500.0f);
    ASSERT_NE(cre->GetObjectAction()->GetAction(), nullptr);
    EXPECT_EQ(cre->GetObjectAction()->GetAction()->GetKind(), ACT_MoveTo);
    CActionMoveTo* move = static_cast<CActionMoveTo*>(cre->GetObjectAction()->GetAction());
    EXPECT_FLOAT_EQ(move->m_targetX, 620.0f);
    EXPECT_FLOAT_EQ(move->m_targetY, 500.0f);
  }
}

TEST_F(GameStageTest, MoveToPlacesTheLocalPlayerByTheSameTest) {
  CGameUser* user = NewUser(500, 500);
  EXPECT_EQ(Handle(1118, Bytes().u32(user->GetObjectId()).f32(800).f32(500).f32(820).f32(500).u8(0).str()), 0);
  EXPECT_FLOAT_EQ(user->m_position.x, 800.0f);
}

TEST_F(GameStageTest, MoveToWithoutPlayerUnknownCreatureOrShortBodyAnswersAndChangesNothing) {
  events.Listen<&g_evCevCreNotFind>();
  CGameCreature* cre = NewCreature(500, 500);
  const uint32_t id = cre->GetObjectId();
  // No local player: nothing is read.
  EXPECT_EQ(Handle(1118, Bytes().u32(id).f32(900).f32(500).f32(0).f32(0).u8(0).str()), -1);
  EXPECT_EQ(packet.GetBytePosition(), 0);
  NewUser(100, 100);
  EXPECT_EQ(Handle(1118, Bytes().u32(777777).f32(900).f32(500).f32(0).f32(0).u8(0).str()), -1);
  EXPECT_EQ(NotFound(), 1);
  EXPECT_EQ(events.Last("cev_cre_not_find")[0], 777777u);
  const std::string full = Bytes().u32(id).f32(900).f32(500).f32(910).f32(500).u8(0).str();
  for (size_t cut : {0, 3, 6, 11, 15, 19, 20}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Handle(1118, full.substr(0, cut)), 1);
    EXPECT_EQ(cre->GetObjectAction()->GetActionType() == ACT_MoveTo, false);
  }
  // Cut after x, y: the placing is applied, the move is not.
  EXPECT_FLOAT_EQ(cre->m_position.x, 900.0f);
}

TEST_F(GameStageTest, MoveToRevivesADeadCreatureBeforeItWalks) {
  NewUser(100, 100);
  CGameCreature* cre = NewCreature(500, 500);
  cre->m_bDead = 1;
  EXPECT_EQ(Handle(1118, Bytes().u32(cre->GetObjectId()).f32(500).f32(500).f32(560).f32(500).u8(0).str()), 0);
  EXPECT_FALSE(cre->IsDead());
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_MoveTo);
}

TEST_F(GameStageTest, AWalkOutsideAnInstanceClearsThePlayersRunnerValue) {
  const struct {
    int32_t instance;
    int32_t after;
  } cases[] = {{0, 0}, {12, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instance);
    CGameUser* user = NewUser(500, 500);
    user->SetInstance(c.instance);
    user->m_ectypeRunnerValue = 9;
    ASSERT_EQ(Handle(1118, Bytes().u32(user->GetObjectId()).f32(500).f32(500).f32(600).f32(500).u8(0).str()), 0);
    ASSERT_EQ(user->GetObjectAction()->GetActionType(), ACT_MoveTo);
    user->GetObjectAction()->Tick(0);   // begins
    user->GetObjectAction()->Tick(50);  // walks
    EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_MoveTo);
    EXPECT_GT(user->m_position.x, 500.0f);
    EXPECT_EQ(user->m_ectypeRunnerValue, c.after);
    SetUser(nullptr);
    world->DestroyObject(user, true);
  }
}

// ---- s2c_action_begin and BeginCreatureAction ----------------------------------------

std::string MoveToAction(float x, float y) { return Bytes().u8(ACT_MoveTo).u8(5).f32(x).f32(y).str(); }

std::string Block(const std::string& bytes) { return Bytes().u16(static_cast<uint32_t>(bytes.size())).str() + bytes; }

TEST_F(GameStageTest, ActionBeginPlacesOtherCreaturesPast256ButNeverTheLocalPlayer) {
  CGameUser* user = NewUser(500, 500);
  CGameCreature* cre = NewCreature(500, 500);
  const std::string action = Block(MoveToAction(700, 500));
  EXPECT_EQ(Handle(1119, Bytes().u32(cre->GetObjectId()).f32(756.5f).f32(500).str() + action), 0);
  EXPECT_FLOAT_EQ(cre->m_position.x, 756.5f);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_MoveTo);
  EXPECT_EQ(Handle(1119, Bytes().u32(user->GetObjectId()).f32(5000).f32(5000).str() + action), 0);
  EXPECT_FLOAT_EQ(user->m_position.x, 500.0f);
  EXPECT_FLOAT_EQ(user->m_position.y, 500.0f);
  EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_MoveTo);
  CGameCreature* near = NewCreature(500, 500);
  EXPECT_EQ(Handle(1119, Bytes().u32(near->GetObjectId()).f32(756).f32(500).str() + action), 0);
  EXPECT_FLOAT_EQ(near->m_position.x, 500.0f);
}

TEST_F(GameStageTest, ActionBeginAnswersForUnknownCreaturesMissingPlayerAndBrokenBlocks) {
  events.Listen<&g_evCevCreNotFind>();
  CGameCreature* cre = NewCreature(500, 500);
  const std::string action = Block(MoveToAction(700, 500));
  EXPECT_EQ(Handle(1119, Bytes().u32(cre->GetObjectId()).f32(0).f32(0).str() + action), -1);  // no player
  EXPECT_FALSE(BeginCreatureAction(cre->GetObjectId(), 0, 0, &packet));
  NewUser(100, 100);
  EXPECT_EQ(Handle(1119, Bytes().u32(4242).f32(0).f32(0).str() + action), -1);
  EXPECT_EQ(NotFound(), 1);
  // A block longer than the body, a cut header, an action cut short.
  EXPECT_EQ(Handle(1119, Bytes().u32(cre->GetObjectId()).f32(0).f32(0).u16(400).str() + "abc"), 1);
  EXPECT_EQ(Handle(1119, Bytes().u32(cre->GetObjectId()).f32(0).str()), 1);
  EXPECT_EQ(Handle(1119, Bytes().u32(cre->GetObjectId()).f32(0).f32(0).str() + Block(MoveToAction(1, 1).substr(0, 5))),
            -1);
  EXPECT_NE(cre->GetObjectAction()->GetActionType(), ACT_MoveTo);
}

// ---- s2c_air ---------------------------------------------------------------------------

std::string Air(uint32_t id, uint16_t route, uint16_t index, float x, float y, float z, float dx, float dy) {
  return Bytes().u32(id).u16(route).u16(index).f32(x).f32(y).f32(z).f32(dx).f32(dy).f32(0).u8(9).str();
}

TEST_F(GameStageTest, AirSpeedDeltaFollowsTheServersPointIndex) {
  struct Case {
    int8_t delta;
    uint16_t own, server;
    bool behind;
    int8_t expected;
  };
  const Case cases[] = {
      {4, 5, 3, false, -3},    // ahead: a positive delta first becomes 0, then minus 3
      {-10, 5, 3, false, -13},  // ahead, already negative
      {-49, 5, 3, true, -50},  // not below -50
      {-4, 3, 5, false, 5},    // behind: a negative delta first becomes 0, then plus 5
      {48, 3, 5, false, 50},   // not above 50
      {10, 4, 4, true, 8},     // equal and behind
      {10, 4, 4, false, 12},   // equal and ahead
      {-60, 4, 4, true, -62},  // equal has no clamp
  };
  for (const Case& c : cases)
    EXPECT_EQ(AirSpeedDelta(c.delta, c.own, c.server, c.behind), c.expected)
        << int(c.delta) << " " << c.own << " " << c.server << " " << c.behind;
}

TEST_F(GameStageTest, AirStartsAFlightAtTheServersPointThenLowersAnotherPlayersDeltaBy2EachMessage) {
  NewUser(100, 100);
  CGameCreature* cre = NewCreature(500, 500);
  ASSERT_EQ(Handle(1126, Air(cre->GetObjectId(), 7, 4, 510, 500, 30, 1, 0)), 0);
  ASSERT_EQ(cre->GetObjectAction()->GetActionType(), ACT_Air);
  CActionAir* air = static_cast<CActionAir*>(cre->GetObjectAction()->GetAction());
  EXPECT_EQ(air->m_routeId, 7);
  EXPECT_EQ(air->m_pointIndex, 4);
  EXPECT_EQ(air->m_speedDelta, 0);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(Handle(1126, Air(cre->GetObjectId(), 7, 4, 510, 500, 30, 0, 1)), 0);
    EXPECT_EQ(air->m_speedDelta, -2 * i);
    EXPECT_EQ(air->m_pointIndex, 4);  // left as it is
  }
  EXPECT_FLOAT_EQ(air->m_direction.y, 1.0f);
  EXPECT_FLOAT_EQ(cre->m_direction.y, 1.0f);
  EXPECT_NE(All().find("[Fly Data ##########] distance = 31 (deltaFlySpeed = -6) \n"), std::string::npos) << All();
  // A speed delta of 4 that meets a lower server index becomes -3.
  air->m_speedDelta = 4;
  ASSERT_EQ(Handle(1126, Air(cre->GetObjectId(), 7, 3, 510, 500, 30, 0, 1)), 0);
  EXPECT_EQ(air->m_speedDelta, -3);
}

// The flight's distance line holds at the int range for a point a server
// sent past it (or NaN, which places nobody).
TEST_F(GameStageTest, TheFlightLineOfAPointPastTheIntRangeSaysTheRangesEnd) {
  CGameUser* user = NewUser(100, 100);
  CGameCreature* cre = NewCreature(500, 500);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    CGameCreature* who;
    float x;
    const char* line;
  } cases[] = {{user, 1e30f, "distance = 2147483647 "},
               {user, -3.19e38f, "distance = 2147483647 "},
               {cre, nan, "distance = -2147483648 "},
               {cre, 520.0f, "distance = 0 "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x));
    const uint32_t id = static_cast<uint32_t>(c.who->GetObjectId());
    ASSERT_EQ(Handle(1126, Air(id, 7, 4, c.who->m_position.x, c.who->m_position.y, 0, 1, 0)), 0);
    ASSERT_EQ(c.who->GetObjectAction()->GetActionType(), ACT_Air);
    ASSERT_EQ(Handle(1126, Air(id, 7, 4, c.x, 500, 0, 0, 1)), 0);
    EXPECT_NE(All().find(std::string("[Fly Data ##########] ") + c.line), std::string::npos) << All();
    lines.clear();
  }
}

TEST_F(GameStageTest, AirPlacesAnotherCreaturePast500In3DAndTheLocalPlayerPast1000FromItsEntryPosition) {
  CGameUser* user = NewUser(100, 100);
  CGameCreature* cre = NewCreature(500, 500);
  ASSERT_EQ(Handle(1126, Air(cre->GetObjectId(), 1, 1, 500, 500, 499, 1, 0)), 0);
  EXPECT_FLOAT_EQ(cre->m_position.z, 0.0f);
  ASSERT_EQ(Handle(1126, Air(cre->GetObjectId(), 1, 1, 500, 500, 501, 1, 0)), 0);
  EXPECT_FLOAT_EQ(cre->m_position.z, 501.0f);

  // The player is far from its entry position: it goes there at the message's height.
  user->m_entryPosition = EvVector3(1200, 100, 0);
  ASSERT_EQ(Handle(1126, Air(user->GetObjectId(), 3, 6, 9000, 9000, 40, 0, 1)), 0);
  EXPECT_FLOAT_EQ(user->m_position.x, 1200.0f);
  EXPECT_FLOAT_EQ(user->m_position.z, 40.0f);
  EXPECT_FLOAT_EQ(user->m_direction.y, 1.0f);
  user->m_position = EvVector3(100, 100, 0);
  user->m_entryPosition = EvVector3(1101, 100, 0);
  ASSERT_EQ(user->GetObjectAction()->GetActionType(), ACT_Air);
  CActionAir* air = static_cast<CActionAir*>(user->GetObjectAction()->GetAction());
  air->m_speedDelta = 9;
  air->m_bank = 5;
  air->m_sincePoint = 7;
  ASSERT_EQ(Handle(1126, Air(user->GetObjectId(), 4, 8, 9000, 9000, 40, 0, 1)), 0);
  EXPECT_FLOAT_EQ(user->m_position.x, 1101.0f);
  EXPECT_FLOAT_EQ(user->m_position.z, 40.0f);
  EXPECT_EQ(air->m_routeId, 4);
  EXPECT_EQ(air->m_pointIndex, 8);
  EXPECT_EQ(air->m_bank, 0);
  EXPECT_EQ(air->m_sincePoint, 0);
  // Equal indices: the player faces +y and the message's point lies ahead, so
  // it is not behind and the cleared delta rises by 2.
  EXPECT_EQ(air->m_speedDelta, 2);
}

TEST_F(GameStageTest, AnAirDirectionWithoutADirectionToTakeKeepsTheFacingAndTheFlightsDirection) {
  CGameUser* user = NewUser(100, 100);
  CGameCreature* cre = NewCreature(500, 500);
  // The first message starts the flight, the second gives it the facing.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Handle(1126, Air(cre->GetObjectId(), 7, 4, 510, 500, 30, 0, 1)), 0);
    user->m_position = EvVector3(100, 100, 0);
    user->m_entryPosition = EvVector3(1200, 100, 0);
    ASSERT_EQ(Handle(1126, Air(user->GetObjectId(), 3, 6, 9000, 9000, 40, 0, 1)), 0);
  }
  ASSERT_EQ(cre->GetObjectAction()->GetActionType(), ACT_Air);
  CActionAir* air = static_cast<CActionAir*>(cre->GetObjectAction()->GetAction());
  ASSERT_EQ(air->m_direction.y, 1.0f);
  ASSERT_EQ(user->GetObjectAction()->GetActionType(), ACT_Air);
  CActionAir* own = static_cast<CActionAir*>(user->GetObjectAction()->GetAction());
  ASSERT_EQ(own->m_direction.y, 1.0f);
  float denormal = 0;
  const uint32_t bits = 0x81;
  std::memcpy(&denormal, &bits, 4);
  const struct {
    float dx, dy;
  } cases[] = {{denormal, denormal}, {1e-30f, -1e-30f}, {0, 0}, {NAN, 1}, {INFINITY, 0}, {1, -INFINITY}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    ASSERT_EQ(Handle(1126, Air(cre->GetObjectId(), 7, 4, 510, 500, 30, c.dx, c.dy)), 0);
    EXPECT_EQ(cre->m_direction.x, 0.0f);
    EXPECT_EQ(cre->m_direction.y, 1.0f);
    EXPECT_EQ(air->m_direction.x, 0.0f);
    EXPECT_EQ(air->m_direction.y, 1.0f);
    user->m_position = EvVector3(100, 100, 0);
    ASSERT_EQ(Handle(1126, Air(user->GetObjectId(), 3, 6, 9000, 9000, 40, c.dx, c.dy)), 0);
    EXPECT_EQ(user->m_direction.x, 0.0f);
    EXPECT_EQ(user->m_direction.y, 1.0f);
    EXPECT_EQ(own->m_direction.y, 1.0f);
  }
  // A far direction is a direction.
  ASSERT_EQ(Handle(1126, Air(cre->GetObjectId(), 7, 4, 510, 500, 30, 3e38f, 0)), 0);
  EXPECT_EQ(cre->m_direction.x, 3e38f);
  EXPECT_EQ(air->m_direction.x, 3e38f);
}

TEST_F(GameStageTest, AirChecksItsBodyOnceAfterAllFields) {
  events.Listen<&g_evCevCreNotFind>();
  CGameCreature* cre = NewCreature(500, 500);
  EXPECT_EQ(Handle(1126, Air(cre->GetObjectId(), 1, 1, 0, 0, 0, 1, 0)), -1);  // no player
  NewUser(100, 100);
  EXPECT_EQ(Handle(1126, Air(99999, 1, 1, 0, 0, 0, 1, 0)), -1);
  EXPECT_EQ(NotFound(), 1);
  const std::string full = Air(cre->GetObjectId(), 1, 1, 0, 0, 0, 1, 0);
  for (size_t cut : {size_t(2), size_t(6), size_t(20), full.size() - 1}) {
    EXPECT_EQ(Handle(1126, full.substr(0, cut)), 1) << cut;
    EXPECT_NE(cre->GetObjectAction()->GetActionType(), ACT_Air) << cut;
  }
}

// ---- s2c_data_change -----------------------------------------------------------------

TEST_F(GameStageTest, DataChangeWithExtra0ReadsTheRecordChangeEightBytesAndOneBit) {
  CGameUser* user = NewUser(100, 100);
  events.Listen<&g_evCreShowAttribChanged>();
  CGameCreature* source = NewCreature(0, 0);
  source->GetData() = user->GetData();
  source->m_sentData = user->m_sentData;
  source->GetData().m_hp = user->GetData().m_hp + 17;
  const int32_t expectedHp = source->GetData().m_hp;
  ev_base::EvMemPacket w(1024, 512);
  w.BeginWrite();
  ASSERT_TRUE(source->SerializeCreData(w));
  const int recordBytes = w.GetBytePosition(), recordBits = w.GetBitPosition();
  float x = 321.5f, y = 654.25f;
  w.SerializeValue(x);
  w.SerializeValue(y);
  uint32_t extra = 0;
  w.SerializeBits(&extra, 1);
  w.WriteBytes("tail", 4);  // not part of the message
  ASSERT_TRUE(packet.LoadRaw(w.GetByteBuffer(), w.GetBytePosition(), w.GetBitBuffer(), w.GetBitPosition()));
  EXPECT_EQ(CGameStageGame::OnDataChange(&packet), 0);
  EXPECT_EQ(packet.GetBytePosition(), recordBytes + 8);
  EXPECT_EQ(packet.GetBitPosition(), recordBits + 1);
  EXPECT_EQ(user->GetData().m_hp, expectedHp);
  EXPECT_FLOAT_EQ(user->m_entryPosition.x, 321.5f);
  EXPECT_FLOAT_EQ(user->m_entryPosition.y, 654.25f);
  ASSERT_EQ(events.Fired("Cre ShowAttrib Changed"), 1);
  EXPECT_EQ(events.Last("Cre ShowAttrib Changed")[0], reinterpret_cast<uintptr_t>(static_cast<CGameCreature*>(user)));
  EXPECT_EQ(events.Last("Cre ShowAttrib Changed")[1], 7u);
}

TEST_F(GameStageTest, ADataChangeThatChangesThePlayersMoveSpeedTellsSo) {
  CGameUser* user = NewUser(100, 100);
  events.Listen<&g_evMoveSpeedChanged>();
  CGameCreature* source = NewCreature(0, 0);
  struct Case {
    const char* what;
    SCreValue speed;
    int32_t hp;  // a change that leaves the speed as it was
    int fired;   // in all, after this change
  } cases[] = {{"life only", {100, 0, 100}, 7, 0}, {"a faster base", {180, 0, 100}, 7, 1},
               {"a bonus", {180, 20, 100}, 7, 2}, {"life again", {180, 20, 100}, 9, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    source->GetData() = user->GetData();
    source->m_sentData = user->m_sentData;
    source->GetData().m_moveSpeed = k.speed;
    source->GetData().m_hp = k.hp;
    ev_base::EvMemPacket w(1024, 512);
    w.BeginWrite();
    source->SerializeCreData(w);
    float x = 1, y = 2;
    w.SerializeValue(x);
    w.SerializeValue(y);
    uint32_t extra = 0;
    w.SerializeBits(&extra, 1);
    ASSERT_TRUE(packet.LoadRaw(w.GetByteBuffer(), w.GetBytePosition(), w.GetBitBuffer(), w.GetBitPosition()));
    EXPECT_TRUE(stage->OnCmd(MSG_S2C_DATA_CHANGE, &packet));
    EXPECT_FLOAT_EQ(user->GetMoveSpeed(), source->GetMoveSpeed());
    ASSERT_EQ(events.Fired("move_speed_changed"), k.fired);
    if (k.fired) {
      EXPECT_EQ(events.Last("move_speed_changed")[0], reinterpret_cast<uintptr_t>(static_cast<CGameCreature*>(user)));
    }
  }
}

TEST_F(GameStageTest, ADataChangeAfterTheFullRecordChangesOnlyWhatItCarries) {
  // The player's record as the full form at entry gave it; the sent copy
  // never saw it.
  CGameUser* user = NewUser(100, 100);
  SCreData& held = user->GetData();
  held.m_name = "hero";
  held.m_party = 1;
  held.m_sex = 1;
  held.m_level = 10;
  held.m_maxHp = SCreValue{100, 0, 100};
  held.m_hp = 100;
  held.m_mp = 80;
  const SCreData entry = held;
  // The server knew that record and changed the life and its maximum.
  CGameCreature* source = NewCreature(0, 0);
  source->GetData() = entry;
  source->m_sentData = entry;
  source->GetData().m_maxHp = SCreValue{10000, 0, 100};
  source->GetData().m_hp = 10000;
  ev_base::EvMemPacket w(1024, ev_base::EvMemPacket::MAX_BITS);
  w.BeginWrite();
  ASSERT_TRUE(source->SerializeCreData(w));
  float x = 2550.0f, y = 2450.0f;
  w.SerializeValue(x);
  w.SerializeValue(y);
  uint32_t extra = 0;
  w.SerializeBits(&extra, 1);
  ASSERT_FALSE(w.IsError());
  ASSERT_TRUE(packet.LoadRaw(w.GetByteBuffer(), w.GetBytePosition(), w.GetBitBuffer(), w.GetBitPosition()));
  EXPECT_EQ(CGameStageGame::OnDataChange(&packet), 0);
  EXPECT_FALSE(packet.IsError());
  const SCreData& now = user->GetData();
  EXPECT_EQ(now.GetMaxHp(), 10000);
  EXPECT_EQ(now.m_hp, 10000);
  // What the change did not carry stays as the full record said.
  EXPECT_EQ(now.m_name, "hero");
  EXPECT_EQ(now.m_party, 1);
  EXPECT_EQ(now.m_sex, 1);
  EXPECT_EQ(now.m_level, 10);
  EXPECT_EQ(now.m_mp, 80);
  EXPECT_FLOAT_EQ(user->m_entryPosition.x, 2550.0f);
  EXPECT_FLOAT_EQ(user->m_entryPosition.y, 2450.0f);
  EXPECT_FALSE(user->m_sentData.DiffersForSync(now));
}

TEST_F(GameStageTest, DataChangeWithExtra1SkipsFourWordsAndAShortBodyKeepsValuesButStillNotifies) {
  CGameUser* user = NewUser(100, 100);
  events.Listen<&g_evCreShowAttribChanged>();
  // No record change (bit 0), x, y, extra 1, four words.
  EXPECT_EQ(Handle(110, Bytes().f32(1).f32(2).u32(1).u32(2).u32(3).u32(4).str(), "01"), 0);
  EXPECT_EQ(packet.GetBytePosition(), 24);
  EXPECT_EQ(packet.GetBitPosition(), 2);
  user->m_entryPosition = EvVector3(11, 22, 33);
  EXPECT_EQ(Handle(110, Bytes().f32(5).str(), "0"), 0);
  EXPECT_FLOAT_EQ(user->m_entryPosition.x, 5.0f);
  EXPECT_FLOAT_EQ(user->m_entryPosition.y, 22.0f);
  EXPECT_FLOAT_EQ(user->m_entryPosition.z, 33.0f);
  EXPECT_EQ(Handle(110, "", ""), 0);
  EXPECT_EQ(events.Fired("Cre ShowAttrib Changed"), 3);
  SetUser(nullptr);
  EXPECT_EQ(Handle(110, Bytes().f32(5).f32(6).str(), "00"), 0);
  EXPECT_EQ(packet.GetBytePosition(), 0);  // nothing read without a player
}

// ---- the smaller messages -----------------------------------------------------------------

TEST_F(GameStageTest, BulletinsSecurityPasswordsObserveAndTeamMessagesReachTheirStandIns) {
  struct Case {
    int32_t id;
    std::string bytes;
    int32_t answer;
    std::string call;  // "" for none
  };
  const Case cases[] = {
      {1120, Bytes().u16(50).str(), 1, ""},
      {1128, Bytes().u16(1).str(), 0, ""},
      {1128, Bytes().u16(4).str(), 0, ""},
      {1128, Bytes().u8(2).str(), 1, ""},
      {1129, Bytes().u32(2).str(), 1, ""},
      {1129, Bytes().u32(1).u16(0).str(), 0, ""},
      {1122, "", 0, ""},
      {1117, "", 0, ""},  // no block: the action bar logs it and stays empty
      {1127, Bytes().u16(9).str(), 1, ""},
  };
  for (const Case& c : cases) {
    CallLog().clear();
    SCOPED_TRACE(c.id);
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Handle(c.id, c.bytes), c.answer);
    std::vector<std::string> expected;
    if (!c.call.empty()) expected.push_back(c.call);
    EXPECT_EQ(CallLog(), expected);
  }
  // Without a world layer the record is read and no window is shown; a
  // record cut short is read as far as it goes.
  struct Observe {
    std::string bytes;
    uint32_t target;
    size_t hates;
  };
  const Observe observed[] = {
      {Bytes().u32(0x10).u32(7).u32(8).u16(1).u32(7).u32(900).u16(0).u16(0).str(), 7, 1},
      {Bytes().u32(0x10).u32(9).u32(8).u16(2).u32(7).u32(900).str(), 9, 0},
  };
  for (const Observe& o : observed) {
    EXPECT_EQ(Handle(1127, o.bytes), 0);
    EXPECT_EQ(GetObserveData().currentTarget, o.target);
    EXPECT_EQ(GetObserveData().hateList.size(), o.hates);
  }
  EXPECT_FALSE(UiWorldIsObserveVisible());
}

TEST_F(GameStageTest, BulletinsReachTheRootsQueueWithTheirRepeatsAndColours) {
  CBulletinManager* bulletins = GetBulletinManager();
  ASSERT_NE(bulletins, nullptr);
  bulletins->Clear();
  const struct {
    std::string bytes;
    const char* text;
    int32_t passes;
    uint32_t colour;
  } cases[] = {
      {Bytes().text("hello").u16(0xFFFE).u32(0xFF00FF00).str(), "hello", -2, 0xFF00FF00u},
      {Bytes().text("kindless").str(), "kindless", 0, 0xFFEEF329u},
      {Bytes().text("no colour").u16(5).str(), "no colour", 5, 0xFFEEF329u},
      {Bytes().text("many").u16(9).u32(1).str(), "many", 5, 1u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Handle(1120, c.bytes), 0);
    ASSERT_FALSE(bulletins->GetQueue().empty());
    const CBulletinManager::SBulletin& last = bulletins->GetQueue().back();
    EXPECT_EQ(last.text, c.text);
    EXPECT_EQ(last.maxPasses, c.passes);
    EXPECT_EQ(last.colour, c.colour);
  }
  EXPECT_EQ(bulletins->GetQueue().size(), 4u);
  bulletins->Clear();
}

TEST_F(GameStageTest, SecurityQuestionsOfKindsTwoAndThreeOpenTheirWindow) {
  ASSERT_NE(g_pUiMain, nullptr);
  auto asking = [] {
    size_t n = 0;
    for (size_t i = 0; i < g_pUiMain->GetInputBoxCount(); ++i)
      if (g_pUiMain->GetInputBox(i)->IsFormVisible()) ++n;
    return n;
  };
  const struct {
    uint16_t kind;
    size_t opened;
  } cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const size_t before = asking();
    EXPECT_EQ(Handle(1128, Bytes().u16(c.kind).str()), 0);
    EXPECT_EQ(asking() - before, c.opened);
  }
}

TEST_F(GameStageTest, AWrongSecurityPasswordOfKindsTwoAndThreeShowsANoticeThatHoldsNothingBack) {
  ASSERT_NE(g_pUiMain, nullptr);
  ui::EvUiWidgetContainer* modal = ui::EvUiGetDesktop().GetModalWidgets();
  ASSERT_NE(modal, nullptr);
  const struct {
    uint32_t kind;
    uint16_t result;
    bool shown;
  } cases[] = {{2, 0, true}, {3, 0, true}, {2, 1, false}, {1, 0, false}, {4, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.result);
    const size_t boxes = g_pUiMain->GetMessageBoxCount();
    size_t visible = 0;
    for (size_t i = 0; i < boxes; ++i) visible += g_pUiMain->GetMessageBox(i)->IsFormVisible();
    const int modals = modal->GetCount();
    EXPECT_EQ(Handle(1129, Bytes().u32(c.kind).u16(c.result).str()), 0);
    size_t now = 0;
    ui::EvUiMessageBox* shown = nullptr;
    for (size_t i = 0; i < g_pUiMain->GetMessageBoxCount(); ++i)
      if (g_pUiMain->GetMessageBox(i)->IsFormVisible()) {
        ++now;
        shown = g_pUiMain->GetMessageBox(i);
      }
    EXPECT_EQ(now, visible + (c.shown ? 1u : 0u));
    EXPECT_EQ(modal->GetCount(), modals) << "the notice is not modal";
    if (c.shown && shown) {
      EXPECT_EQ(shown->GetMessage()->getText(), LanFind("msg_security_pwd_error"));
      EXPECT_TRUE(shown->GetOkButton()->getVisible());
      EXPECT_FALSE(shown->GetCancelButton()->getVisible());
      shown->Close();
    }
  }
}

TEST_F(GameStageTest, CloseReasonBroadcastsItsText) {
  events.Listen<&g_evSystemCloseReason>();
  EXPECT_EQ(Handle(3, Bytes().text("kicked").str()), 0);
  ASSERT_EQ(events.Fired("SystemCloseReason"), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(events.Last("SystemCloseReason")[0]), "kicked");
  EXPECT_EQ(Handle(3, Bytes().u16(90).str()), 1);
  EXPECT_EQ(events.Fired("SystemCloseReason"), 1);
}

TEST_F(GameStageTest, ReturnToSelectCharChangesStageOnlyWhenAccepted) {
  client->SetStage("gs_game");
  EXPECT_EQ(Handle(1125, Bytes().u8(0).str()), 0);
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_game");
  EXPECT_EQ(Handle(1125, ""), 1);
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_game");
  EXPECT_EQ(Handle(1125, Bytes().u8(1).str()), 0);
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_select_char");
}

TEST_F(GameStageTest, SerializeModeReadsAKnownObjectAndDropsAnUnknownOneWithALine) {
  CGameCreature* cre = NewCreature(0, 0);
  EXPECT_EQ(Handle(1115, Bytes().u32(5000).u8(0xE9).u32(0).str()), 0);
  EXPECT_NE(All().find("s2c_serialize_mode: unknown object 5000 (class byte -23) dropped"), std::string::npos) << All();
  EXPECT_EQ(world->FindObject(5000), nullptr);
  EXPECT_EQ(Handle(1115, Bytes().u32(cre->GetObjectId()).u8(1).str()), 1);
  // A known creature reads its state: flags 0 reads nothing further of it.
  EXPECT_EQ(Handle(1115, Bytes().u32(cre->GetObjectId()).u8(1).u32(0).str()), 0);
}

TEST_F(GameStageTest, GameSystemAndSystemEventsForUnknownSystemsAreDropped) {
  EXPECT_EQ(Handle(1, Bytes().u8(200).u16(5).str()), 0);
  EXPECT_EQ(Handle(1, Bytes().u8(200).str()), 1);
  EXPECT_EQ(Handle(1114, Bytes().u8(201).u16(3).str()), 0);
  EXPECT_NE(All().find("s2c_sys_event: no game system 201"), std::string::npos) << All();
  EXPECT_EQ(Handle(1114, ""), 1);
}

TEST_F(GameStageTest, AnEventTheEventSetCannotReadIsLoggedAsAVersionError) {
  EXPECT_EQ(Handle(1113, Bytes().u16(0xFFF0).str()), -1);
  EXPECT_NE(All().find("客户端版本错误（事件集错误）"), std::string::npos) << All();
  lines.clear();
  EXPECT_EQ(Handle(1113, ""), -1);
  EXPECT_NE(All().find("客户端版本错误（事件集错误）"), std::string::npos) << All();
}

TEST_F(GameStageTest, HostileBodiesOfEveryHandlerNeverCrash) {
  NewUser(100, 100);
  NewCreature(200, 200);
  const std::string bodies[] = {"", std::string(1, '\xFF'), std::string(3, '\x7F'), std::string(64, '\xFF'),
                                Bytes().u32(1).u16(0xFFFF).str()};
  for (const SCmdEntry& e : stage->GetChannel().GetEntries()) {
    if (e.m_iCmd == 1123 || e.m_iCmd == 1124) continue;  // scripts have their own tests
    for (const std::string& body : bodies) {
      cretest::LoadForRead(packet, body, "1011");
      const int32_t answer = e.Call(&packet);
      EXPECT_TRUE(answer == 0 || answer == 1 || answer == -1) << e.m_strName << " " << answer;
    }
  }
}

// ---- local player ------------------------------------------------------------------------

TEST_F(GameStageTest, LeavingTheWorldClearsOnlyTheLeavingCreaturesPointer) {
  CGameUser* user = NewUser(100, 100);
  CGameCreature* other = NewCreature(300, 300);
  EXPECT_EQ(GetUser(), user);
  EXPECT_EQ(GetUser2(), user);
  world->DestroyObject(other, true);
  EXPECT_EQ(GetUser(), user);
  world->DestroyObject(user, true);
  EXPECT_EQ(GetUser(), nullptr);
  EXPECT_EQ(GetUser2(), nullptr);
}

TEST_F(GameStageTest, LeaveDestroysThePlayerAtTheEndOfTheTickAndClearsBothPointers) {
  CGameUser* user = NewUser(100, 100);
  const uint32_t id = user->GetObjectId();
  stage->Leave();
  EXPECT_EQ(GetUser(), nullptr);
  EXPECT_EQ(GetUser2(), nullptr);
  EXPECT_NE(world->FindObject(id), nullptr);  // not immediately
  world->CompletePendingDestructions();
  EXPECT_EQ(world->FindObject(id), nullptr);
  stage->Leave();  // no player: nothing more
}

// Records the key events that reach the broadcast, as "name value".
class StageKeyListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(StageKeyListener)

 public:
  void OnAddons(int32_t code) { seen.push_back("Addons " + std::to_string(code)); }
  void OnToggleItem(int32_t phase) { seen.push_back("ToggleItem " + std::to_string(phase)); }
  std::vector<std::string> seen;
};
EV_OBJECT_IMPLEMENT(StageKeyListener, ev_base::EvObject, 0, nullptr)

TEST_F(GameStageTest, KeysGoToTheWorldLayer) {
  // The key bindings without their window: names, and B bound to the bag.
  ASSERT_TRUE(g_uiKeySetting._LoadVirtualKey(kVirtualKeyFile));
  clienttest::Put("misc/default_key_setting.dat", "$bag B ToggleItem()\r\n");
  g_uiKeySetting.Load();
  StageKeyListener listener;
  GetEventBroadcast()->Subscribe(&g_evAddonsShortcut, &listener, EV_HANDLER(&StageKeyListener::OnAddons));
  GetEventBroadcast()->Subscribe(&g_evToggleItem, &listener, EV_HANDLER(&StageKeyListener::OnToggleItem));
  // Without the world layer a key is the fatal assertion of a broken start.
  for (bool down : {true, false}) {
    std::string text;
    try {
      down ? stage->OnKeyDown(65) : stage->OnKeyUp(66);
    } catch (const char* thrown) {
      text = thrown;
    }
    EXPECT_NE(text.find("Assert: pWorldLayer"), std::string::npos) << down << " [" << text << "]";
    EXPECT_NE(text.find("game_stage_play"), std::string::npos) << text;
  }
  EXPECT_TRUE(listener.seen.empty());
  clienttest::SetWorldLayerPresent(true);
  stage->OnKeyDown(65);  // no player: key-down does nothing, key-up still goes on
  stage->OnKeyUp(66);
  EXPECT_EQ(listener.seen, std::vector<std::string>{"ToggleItem 2"});
  listener.seen.clear();
  NewUser(100, 100);
  stage->OnKeyDown(65);
  stage->OnKeyUp(66);
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"Addons 65", "ToggleItem 2"}));
  g_uiKeySetting.Release();
}

// ---- Enter: role settings and last login ---------------------------------------------------

TEST_F(GameStageTest, EnterLoadsTheRoleSettingsOverTheLanguagesAndRecordsTheLastLogin) {
  clienttest::Put("local/chs/config/client_user.ini", "[a]\nx = 1\ny = 2\n");
  clienttest::Put("misc/account/acc/srv/hero/client_user.ini", "[a]\ny = 3\n");
  client->SetSessionText(CGameClient::SESSION_ACCOUNT, "acc");
  client->SetSessionText(CGameClient::SESSION_SERVER_NAME, "srv");
  client->SetSessionText(CGameClient::SESSION_ROLE_NAME, "hero");
  events.Listen<&g_evConfigChange>();
  stage->Enter();
  EXPECT_EQ(client->GetSessionText(CGameClient::SESSION_USER_SETTINGS_PATH), "misc/account/acc/srv/hero/client_user.ini");
  int32_t x = 0, y = 0;
  EXPECT_TRUE(client->GetUserSettings().GetInt("a", "x", x));
  EXPECT_TRUE(client->GetUserSettings().GetInt("a", "y", y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 3);
  const char* server = client->GetSettings().GetString("User", "LastLoginServer");
  const char* role = client->GetSettings().GetString("User", "LastLoginRole");
  ASSERT_NE(server, nullptr);
  ASSERT_NE(role, nullptr);
  EXPECT_STREQ(server, "srv");
  EXPECT_STREQ(role, "hero");
  ASSERT_EQ(events.Fired("ConfigChange"), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(events.Last("ConfigChange")[0]), "");
}

TEST_F(GameStageTest, ServerSentNamesThatWouldLeaveTheAccountFolderGiveNoSettingsPath) {
  struct Case {
    const char* server;
    const char* role;
    bool accepted;
  };
  const Case cases[] = {{"srv", "hero", true},        {"srv", "../../x", false}, {"a/b", "hero", false},
                        {"srv", "..", false},         {"srv", "a\\b", false},    {"..", "hero", false},
                        {"s.r.v", "he.ro", true}};
  for (const Case& c : cases) {
    const std::string path = CGameStageGame::RoleSettingsPath("acc", c.server, c.role);
    EXPECT_EQ(!path.empty(), c.accepted) << c.server << " " << c.role;
    if (c.accepted) {
      EXPECT_EQ(path, std::string("misc/account/acc/") + c.server + "/" + c.role + "/client_user.ini");
    }
  }
  client->SetSessionText(CGameClient::SESSION_SERVER_NAME, "..");
  client->SetSessionText(CGameClient::SESSION_ROLE_NAME, "../../../etc");
  stage->Enter();
  EXPECT_EQ(client->GetSessionText(CGameClient::SESSION_USER_SETTINGS_PATH), "");
  EXPECT_NE(All().find("refused the role settings path"), std::string::npos) << All();
}

// ---- server scripts ------------------------------------------------------------------------

TEST_F(GameStageTest, ServerScriptsRunWithoutFilesProcessesOrModules) {
  struct Case {
    const char* script;
    const char* answer;
  };
  const Case cases[] = {
      {"x = 1 + 1", "Execute SUCCESS"},
      {"x = (", "Execute FAILED"},
      {"io.open('owned.txt', 'w')", "Execute FAILED"},
      {"os.execute('touch owned.txt')", "Execute FAILED"},
      {"require('socket')", "Execute FAILED"},
      {"dofile('owned.lua')", "Execute FAILED"},
      {"loadfile('owned.lua')", "Execute FAILED"},
      {"package.loadlib('libc.so.6', 'system')", "Execute FAILED"},
      {"return string.rep('a', 3) .. math.floor(2.5) .. table.concat({1, 2})", "Execute SUCCESS"},
  };
  for (const Case& c : cases) {
    chat->shown.clear();
    EXPECT_EQ(Handle(1123, Bytes().text(c.script).str()), 0) << c.script;
    EXPECT_EQ(chat->shown, Answer(c.answer)) << c.script;
  }
  EXPECT_FALSE(clienttest::Exists("owned.txt"));
  EXPECT_EQ(Handle(1123, Bytes().u16(40).str()), 1);
}

TEST_F(GameStageTest, AStateTheEngineMakesWhereTheServersWasIsNeverTakenForIt) {
  EvScriptMgr* manager = static_cast<EvScriptMgr*>(GetEvScriptMgr());
  ASSERT_NE(manager, nullptr);
  EvLuaBase* server = CGameStageGame::GetServerScript();
  ASSERT_NE(server, nullptr);
  // The engine lets the server's state go and makes states for its own use
  // until one sits where the server's was.
  manager->DestroyScript(server);
  std::vector<EvLuaBase*> made;
  while (made.size() < 64 && (made.empty() || made.back() != server)) made.push_back(manager->CreateScript());
  if (made.back() != server) GTEST_SKIP() << "the allocator never gave the address back";
  chat->shown.clear();
  EXPECT_EQ(Handle(1123, Bytes().text("io.open('owned.txt', 'w')").str()), 0);
  EXPECT_EQ(chat->shown, Answer("Execute FAILED"));
  EXPECT_FALSE(clienttest::Exists("owned.txt"));
  EXPECT_NE(CGameStageGame::GetServerScript(), server);
  lua_getglobal(made.back()->GetLuaState(), "io");
  EXPECT_FALSE(lua_isnil(made.back()->GetLuaState(), -1)) << "the engine's own state keeps its library";
  lua_pop(made.back()->GetLuaState(), 1);
  for (EvLuaBase* script : made) manager->DestroyScript(script);
}

TEST_F(GameStageTest, ServerScriptFilesRunOnlyFromTheScriptFolders) {
  clienttest::Put("script/ok.lua", "ran_ok = 7\n");
  clienttest::Put("elsewhere.lua", "ran_elsewhere = 1\n");
  struct Case {
    const char* name;
    bool allowed;
  };
  const Case cases[] = {{"script/ok.lua", true},         {"script\\ok.lua", true},       {"elsewhere.lua", false},
                        {"script/../elsewhere.lua", false}, {"/etc/passwd", false},       {"script/", false},
                        {"c:/x.lua", false},             {"", false}};
  for (const Case& c : cases) EXPECT_EQ(CGameStageGame::IsServerScriptFileAllowed(c.name), c.allowed) << c.name;
  EXPECT_EQ(Handle(1124, Bytes().text("script/ok.lua").str()), 0);
  EXPECT_EQ(Handle(1124, Bytes().text("elsewhere.lua").str()), 0);
  EXPECT_NE(All().find("s2c_client_run_scriptfile: refused [elsewhere.lua]"), std::string::npos) << All();
  EvLuaBase* script = CGameStageGame::GetServerScript();
  ASSERT_NE(script, nullptr);
  lua_State* L = script->GetLuaState();
  lua_getglobal(L, "ran_ok");
  EXPECT_EQ(lua_tonumber(L, -1), 7);
  lua_getglobal(L, "ran_elsewhere");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_settop(L, 0);
  EXPECT_EQ(Handle(1124, ""), 1);
}

TEST_F(GameStageTest, ServerScriptsCallTheClientsGameAndUiFunctions) {
  const bool renderCre = RenderCreSwitch();
  clienttest::Put("local/common/script/note.txt", "from the script folder");
  clienttest::Put("local/common/secret.txt", "not for the server");
  const char* script =
      "ToggleRenderCre() "
      "now = NowSecond() "
      "ui = type(GetLocalizeCommonFile) .. type(CreateUiWidget) .. type(GameApplyControl) "
      "note = GetFileContent('script/note.txt') "
      "secret = GetFileContent('secret.txt') .. ScriptLoadFile('../common/secret.txt') "
      "parsed = xml.parser('local/common/secret.txt')";
  EXPECT_EQ(Handle(1123, Bytes().text(script).str()), 0);
  EXPECT_EQ(chat->shown, Answer("Execute SUCCESS")) << All();
  EXPECT_NE(RenderCreSwitch(), renderCre);
  EvLuaBase* server = CGameStageGame::GetServerScript();
  ASSERT_NE(server, nullptr);
  lua_State* L = server->GetLuaState();
  const struct {
    const char* name;
    const char* value;
  } globals[] = {{"ui", "functionfunctionfunction"},
                 {"note", "from the script folder"},
                 {"secret", ""},
                 {"parsed", "file refused"}};
  for (const auto& g : globals) {
    lua_getglobal(L, g.name);
    ASSERT_TRUE(lua_isstring(L, -1)) << g.name;
    EXPECT_STREQ(lua_tostring(L, -1), g.value) << g.name;
    lua_pop(L, 1);
  }
  lua_getglobal(L, "now");
  EXPECT_GT(lua_tonumber(L, -1), 0);
  lua_pop(L, 1);
  EXPECT_NE(All().find("server script: file refused [secret.txt]"), std::string::npos) << All();
  // The registration brought none of the removed names back.
  for (const char* name : {"io", "os", "package", "require", "module", "dofile", "loadfile", "loadlib", "debug"}) {
    lua_getglobal(L, name);
    EXPECT_TRUE(lua_isnil(L, -1)) << name;
    lua_pop(L, 1);
  }
}

// Each looping script stops with one line, answers FAILED, and the next
// script runs in the same state.
TEST_F(GameStageTest, ServerScriptsPastTheirStepBudgetStopAndTheClientGoesOn) {
  const struct {
    const char* what;
    int32_t steps;
    const char* script;
  } cases[] = {
      {"a plain loop, default budget", 0, "while true do end"},
      {"a loop that catches the stop", 200000, "while true do pcall(function() while true do end end) end"},
      {"a loop in a coroutine", 200000,
       "local co = coroutine.create(function() while true do end end) while true do coroutine.resume(co) end"},
      {"recursion without end", 200000, "local function f() return f() end f()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GetClientSwitches().iServerScriptSteps = c.steps;
    const int64_t budget = c.steps > 0 ? c.steps : server_script::DEFAULT_STEPS;
    chat->shown.clear();
    lines.clear();
    EXPECT_EQ(Handle(1123, Bytes().text(c.script).str()), 0);
    EXPECT_EQ(chat->shown, Answer("Execute FAILED"));
    EXPECT_TRUE(server_script::LastRun().stoppedBySteps);
    EXPECT_GT(server_script::LastRun().steps, budget);
    EXPECT_EQ(Count("ERRO "), 1) << All();
    EXPECT_TRUE(Logged("ERRO s2c_client_run_script: stopped after " + std::to_string(budget) + " steps, its budget\n"))
        << All();
    chat->shown.clear();
    EXPECT_EQ(Handle(1123, Bytes().text("after = 1").str()), 0);
    EXPECT_EQ(chat->shown, Answer("Execute SUCCESS"));
    EXPECT_FALSE(server_script::LastRun().stoppedBySteps);
  }
  // A named file is held to the same budget.
  GetClientSwitches().iServerScriptSteps = 100000;
  clienttest::Put("script/loop.lua", "while true do end\n");
  lines.clear();
  EXPECT_EQ(Handle(1124, Bytes().text("script/loop.lua").str()), 0);
  EXPECT_TRUE(Logged("ERRO s2c_client_run_scriptfile: stopped after 100000 steps, its budget\n")) << All();
}

TEST_F(GameStageTest, ServerScriptsPastTheirMemoryBudgetStopAndTheStateIsUsableAgain) {
  GetClientSwitches().iServerScriptMemoryKB = 4096;
  const struct {
    const char* script;
    bool fresh;  // what it kept fills the state: the next script gets a new one
  } cases[] = {
      {"local t = {} while true do t[#t + 1] = string.rep('x', 1000) .. #t end", false},
      {"kept = {} while true do kept[#kept + 1] = {} end", true},
      {"local s = string.rep('x', 2 ^ 30)", false},
      {"local t = {} while true do t[#t + 1] = {} end", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Handle(1123, Bytes().text("before = 1").str()), 0);
    chat->shown.clear();
    lines.clear();
    EXPECT_EQ(Handle(1123, Bytes().text(c.script).str()), 0);
    EXPECT_EQ(chat->shown, Answer("Execute FAILED"));
    EXPECT_TRUE(server_script::LastRun().stoppedByMemory);
    EXPECT_EQ(server_script::LastRun().freshState, c.fresh);
    EXPECT_EQ(Count("ERRO "), 1) << All();
    EXPECT_TRUE(Logged(std::string("ERRO s2c_client_run_script: stopped at its memory budget of 4096 KB") +
                       (c.fresh ? "; server scripts start in a fresh state" : "") + "\n"))
        << All();
    // The next script runs, in the old state or in a new one.
    chat->shown.clear();
    EXPECT_EQ(Handle(1123, Bytes().text("assert((before == nil) == " + std::string(c.fresh ? "true" : "false") +
                                        ") small = string.rep('z', 1000)")
                               .str()),
              0);
    EXPECT_EQ(chat->shown, Answer("Execute SUCCESS")) << All();
    EXPECT_LE(server_script::MemoryInUse(), 4096u * 1024u);
  }
  // Within the budget a script allocates as it likes.
  EXPECT_EQ(Handle(1123, Bytes().text("local t = {} for i = 1, 10000 do t[i] = {i} end").str()), 0);
  EXPECT_FALSE(server_script::LastRun().stoppedByMemory);
}

}  // namespace
