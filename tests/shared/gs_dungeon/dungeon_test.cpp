// Running dungeons: the callbacks into the definition script and their
// events, the sides and actor lookups, the relations inside a dungeon, the
// network form with hostile counts, and the 29 script functions run from a
// fixture script.
#include "base/core/ev_clock.h"
#include "script/ev_lua.h"
#include "script/ev_script_var.h"
#include "shared/gs_dungeon/dungeon_events.h"
#include "shared/gs_dungeon/dungeon_test_support.h"
#include "shared/misc/gs_localize.h"

using namespace dungeontest;
using ev_base::EvMemPacket;

namespace {

// A creature that counts as an NPC without an NPC table row.
class RelationNpc : public CGameCreature {
  EV_OBJECT_DECLARE(RelationNpc)

 public:
  bool IsNpc() const override { return true; }
};
EV_OBJECT_IMPLEMENT(RelationNpc, CGameCreature, 4711, nullptr)

const char kScript[] =
    "Calls = {}\n"
    "local function note(text) Calls[#Calls + 1] = text end\n"
    "function CreateDungeonObject(c, d) note('create ' .. c .. ' ' .. d) end\n"
    "function DestroyDungeonObject(c, d) note('destroy ' .. c .. ' ' .. d) end\n"
    "function OnDungeonBegin(d) note('begin ' .. d) end\n"
    "function OnDungeonEnd(d, w) note('end ' .. d .. ' ' .. w) end\n"
    "function On1SecTimer(d, t) note('timer ' .. t) end\n"
    "function OnDungeonActorDead(d, dead, killer, kind) note('dead ' .. dead .. ' ' .. killer .. ' ' .. kind) end\n"
    "function OnDungeonMassDead(d, dead, killer, kind) error('mass') end\n";

class RunningDungeonTest : public DungeonTest {
 protected:
  void SetUp() override {
    DungeonTest::SetUp();
    Put(GetCommonDir() + "dungeon/arena.lua", kScript);
    ASSERT_TRUE(Start("1,d1,1,1,1,0,20,3,dungeon/arena.lua,1,10 20 1,,,,,,,,,,,\n"
                      "2,d2,1,1,1,0,20,3,,1,10 20 1,,,,,,,,,,,\n"))
        << All();
    recorder.Listen<&g_evDungeonBegin>();
    recorder.Listen<&g_evDungeonEnd>();
    recorder.Listen<&g_evDungeonDictUpdate>();
    recorder.Listen<&g_evDungeonActorDictUpdate>();
    recorder.Listen<&g_evDungeonTeamMemberDataChanged>();
    dungeon.m_objectId = 31;
    dungeon.m_key = 310;
    dungeon.m_classId = 1;
    System()->RegisterDungeon(&dungeon);
  }
  void TearDown() override {
    System()->UnregisterDungeon(&dungeon);
    DungeonTest::TearDown();
  }
  EvLuaBase* Script() { return System()->FindDungeonClass(1)->m_pScript; }
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    const EvScriptVar& table = Script()->GetScriptVar("Calls");
    if (table.GetKind() != EV_SCRIPTVAR_TABLE) return calls;
    for (const auto& entry : table.GetTable()) calls.push_back(entry.second.GetString());
    return calls;
  }
  // Runs the text in the definition script and reads a global back.
  const EvScriptVar& Run(const std::string& text, const char* global = "R") {
    EXPECT_TRUE(Script()->DoString(text.c_str())) << text;
    return Script()->GetScriptVar(global);
  }

  CDungeon dungeon;
  cretest::CEventRecorder recorder;
};

TEST_F(RunningDungeonTest, CallbacksRunOnlyForRegisteredEventsButTheEventsAlwaysFire) {
  ASSERT_TRUE(dungeon.Init());
  dungeon.OnDungeonBegin();
  EXPECT_EQ(recorder.Fired("event_dungeon_begin"), 1);
  EXPECT_TRUE(Logged("INFO [DUNGEON] DungeonBegin (index=1, obj=31)\n")) << All();
  dungeon.RegisterEvent(DUNGEON_EV_BEGIN);
  dungeon.RegisterEvent(DUNGEON_EV_END);
  dungeon.RegisterEvent(DUNGEON_EV_1SEC_TIMER);
  dungeon.RegisterEvent(DUNGEON_EV_ACTOR_DEAD);
  dungeon.RegisterEvent(DUNGEON_EV_MASS_DEAD);
  dungeon.OnDungeonBegin();
  dungeon.m_winner = 2;
  dungeon.OnDungeonEnd();
  EvNowTime = 777;
  dungeon.On1SecTimer();
  CGameCreature* dead = NewCreature(10, 10);
  dungeon.OnDungeonActorDead(dead, nullptr, 4);
  dungeon.OnDungeonMassDead(dead, nullptr, 4);
  dungeon.OnDungeonActorRevive(dead);  // not registered
  const std::string deadId = std::to_string(dead->GetObjectId());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"create 1 31", "begin 31", "end 31 2", "timer 777",
                                                "dead " + deadId + " 0 4"}));
  EXPECT_EQ(recorder.Fired("event_dungeon_end"), 1);
  EXPECT_TRUE(Logged("INFO [DUNGEON] DungeonEnd (index=1, obj=31, winner=2)\n")) << All();
  EXPECT_TRUE(LoggedPart("[CDungeon::OnDungeonMassDead] Error In Call ScriptFunction OnDungeonMassDead (")) << All();
  ASSERT_TRUE(dungeon.Exit());
  EXPECT_TRUE(Logged("INFO [DUNGEON] DestroyObject (index=1, obj=31)\n")) << All();
  EXPECT_EQ(Calls().back(), "destroy 1 31");
}

TEST_F(RunningDungeonTest, ADungeonWithoutAScriptOnlyChecksItsId) {
  CDungeon plain;
  plain.m_classId = 2;
  EXPECT_FALSE(plain.Init()) << "object id 0";
  plain.m_objectId = 4;
  EXPECT_TRUE(plain.Init());
  plain.RegisterEvent(DUNGEON_EV_BEGIN);
  plain.OnDungeonBegin();
  EXPECT_EQ(recorder.Fired("event_dungeon_begin"), 1);
  lines.clear();
  EXPECT_TRUE(plain.Exit());
  EXPECT_TRUE(lines.empty()) << All();
  CDungeon* left = new CDungeon();
  left->m_pScene = scene;
  delete left;
  EXPECT_TRUE(Logged("ERRO [CDungeon::~CDungeon] the scene of Dungeon NOT destroyed!\n")) << All();
}

TEST_F(RunningDungeonTest, SidesFindAndRemoveActorsInOrder) {
  dungeon.m_side1.m_actors.push_back(SDungeonActor(100, 1, "a"));
  dungeon.m_side1.m_actors.push_back(SDungeonActor(101, 2, "b"));
  dungeon.m_side2.m_actors.push_back(SDungeonActor(0, 3, "c"));
  dungeon.m_side4.m_actors.push_back(SDungeonActor(0, 4, "d"));
  int32_t side = 0;
  EXPECT_EQ(dungeon.FindActor(3, &side)->m_name, "c");
  EXPECT_EQ(side, 2);
  EXPECT_EQ(dungeon.GetActorSideByRoleId(101), 1);
  EXPECT_EQ(dungeon.GetActorSideByName("d"), 0) << "side 4 is not searched";
  EXPECT_EQ(dungeon.CountActors(), 3);
  EXPECT_EQ(dungeon.GetFaction(3), nullptr);
  EXPECT_EQ(dungeon.GetWinnerFaction(), nullptr);
  dungeon.m_winner = 1;
  EXPECT_EQ(dungeon.GetWinnerFaction(), &dungeon.m_side1);
  EXPECT_EQ(dungeon.m_side1.GetActorAt(-1), nullptr);
  EXPECT_EQ(dungeon.m_side1.GetActorAt(2), nullptr);
  EXPECT_EQ(dungeon.m_side1.IndexOf(2), 1);
  dungeon.m_side1.m_actors[1].m_flag = 1;
  dungeon.m_side2.m_actors[0].m_flag = 1;
  EXPECT_EQ(dungeon.CountFlaggedActors(), 2);
  EXPECT_EQ(dungeon.CountFlaggedRoles(), 1);
  EXPECT_TRUE(dungeon.RemoveActorByName("a"));
  EXPECT_EQ(dungeon.m_side1.m_actors[0].m_name, "b");
  EXPECT_TRUE(dungeon.RemoveActor(3));
  EXPECT_FALSE(dungeon.RemoveActor(3));
  // Masses count while their creature lives.
  CGameCreature* alive = NewCreature(10, 10);
  CGameCreature* dead = NewCreature(12, 10);
  dead->m_bDead = 1;
  dungeon.m_side1.m_masses = {static_cast<int32_t>(alive->GetObjectId()), static_cast<int32_t>(dead->GetObjectId()), 999};
  dungeon.m_side8.m_masses = {static_cast<int32_t>(alive->GetObjectId())};
  EXPECT_EQ(dungeon.CountAliveMasses(), 2);
  // Dictionaries read by type.
  dungeon.SetDataFloat("f", 2.75f);
  dungeon.SetDataInt("i", 5);
  EXPECT_EQ(dungeon.GetDataInt("f"), 2);
  EXPECT_FLOAT_EQ(dungeon.GetDataFloat("i"), 5.0f);
  EXPECT_EQ(dungeon.GetDataString("i"), "");
  EXPECT_EQ(dungeon.GetDataInt("missing"), 0);
}

TEST_F(RunningDungeonTest, SideFourCountsItsCreaturesInThisDungeonOutsideTheWorldScene) {
  CGameUser* inside = NewUser("in", 601);
  CGameUser* other = NewUser("other", 602);
  inside->m_curDungeon = 31;
  other->m_curDungeon = 32;
  dungeon.m_side4.m_actors = {SDungeonActor(601, static_cast<int32_t>(inside->GetObjectId()), "in"),
                              SDungeonActor(602, static_cast<int32_t>(other->GetObjectId()), "other"),
                              SDungeonActor(0, 99999, "gone")};
  EXPECT_EQ(dungeon.CountPresentInSide4(), 0) << "both in the world scene";
  SetSceneId(scene, 9);
  EXPECT_EQ(dungeon.CountPresentInSide4(), 1) << "only this dungeon's";
  other->m_curDungeon = 31;
  EXPECT_EQ(dungeon.CountPresentInSide4(), 2);
  SetSceneId(scene, 0);
  EXPECT_EQ(dungeon.CountPresentInSide4(), 0);
}

TEST_F(RunningDungeonTest, AnyLiveActorIsTheFirstPresentOfSideOneThenOfSideTwo) {
  CGameUser* first = NewUser("a", 701);
  CGameUser* second = NewUser("b", 702);
  EXPECT_EQ(dungeon.FindAnyLiveActor(), nullptr);
  dungeon.m_side2.m_actors.push_back(SDungeonActor(702, static_cast<int32_t>(second->GetObjectId()), "b"));
  dungeon.m_side1.m_actors.push_back(SDungeonActor(0, 99999, "gone"));
  SDungeonActor* found = dungeon.FindAnyLiveActor();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->m_name, "b") << "side 1 holds nobody present";
  dungeon.m_side1.m_actors.push_back(SDungeonActor(701, static_cast<int32_t>(first->GetObjectId()), "a"));
  found = dungeon.FindAnyLiveActor();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->m_name, "a");
}

TEST_F(RunningDungeonTest, RelationsFollowTheSides) {
  struct Case {
    const char* what;
    uint8_t sideA, sideB;
    bool npcA, npcB;
    int32_t relation;
  } cases[] = {
      {"same side", 1, 1, false, false, 2},
      {"opposite sides", 1, 2, false, false, 1},
      {"side 4 and side 1", 4, 1, false, false, 2},
      {"two NPCs, one on side 8", 8, 1, true, true, 3},
      {"a player on 8, an NPC on 2", 8, 2, false, true, 1},
  };
  int64_t role = 1;
  for (const Case& c : cases) {
    auto make = [&](bool npc) -> CGameCreature* {
      if (!npc) return NewUser("u", ++role);
      CGameObject* object = world->CreateObject(4711, 0, 0, 0);
      return object ? static_cast<CGameCreature*>(object) : nullptr;
    };
    CGameCreature* a = make(c.npcA);
    CGameCreature* b = make(c.npcB);
    ASSERT_NE(a, nullptr) << c.what;
    ASSERT_NE(b, nullptr) << c.what;
    ASSERT_EQ(a->IsNpc(), c.npcA) << c.what;
    a->m_dungeonSide = c.sideA;
    b->m_dungeonSide = c.sideB;
    EXPECT_EQ(GetDungeonRelation(a->GetObjectId(), b->GetObjectId()), c.relation) << c.what;
  }
  EXPECT_EQ(GetDungeonRelation(12345, 1), 0) << "a missing creature";
}

TEST_F(RunningDungeonTest, TheNetworkFormRoundTripsAndStopsAtTheBytesPresent) {
  dungeon.m_beginTime = 9;
  dungeon.m_winner = 2;
  dungeon.m_trainMode = 0;
  dungeon.m_extraValue = -4;
  dungeon.SetDataInt("k", 7);
  dungeon.m_side1.m_name = "red";
  dungeon.m_side1.m_actors.push_back(SDungeonActor(55, 1, "a"));
  dungeon.m_side1.m_actors[0].SetDataString("s", "t");
  dungeon.m_side1.m_actors[0].m_flag = 1;
  dungeon.m_side2.m_actors.push_back(SDungeonActor(56, 2, "b"));
  dungeon.m_side4.m_actors.push_back(SDungeonActor(57, 3, "not sent"));
  EvMemPacket packet(8192, 0);
  packet.BeginWrite();
  ASSERT_TRUE(dungeon.Serialize(packet));
  const int size = packet.GetBytePosition();
  std::vector<uint8_t> bytes(packet.GetByteBuffer(), packet.GetByteBuffer() + size);
  EvMemPacket in(8192, 0);
  ASSERT_TRUE(in.LoadForRead(bytes.data(), size, nullptr, 0));
  CDungeon copy;
  copy.m_side1.m_actors.push_back(SDungeonActor(1, 1, "old"));
  ASSERT_TRUE(copy.Serialize(in));
  EXPECT_EQ(copy.m_objectId, 31);
  EXPECT_EQ(copy.m_key, 310);
  EXPECT_EQ(copy.m_beginTime, 9);
  EXPECT_EQ(copy.m_winner, 2);
  EXPECT_EQ(copy.m_trainMode, 0);
  EXPECT_EQ(copy.m_extraValue, -4);
  EXPECT_EQ(copy.GetDataInt("k"), 7);
  EXPECT_EQ(copy.m_side1.m_name, "red");
  ASSERT_EQ(copy.m_side1.CountActors(), 1) << "replaced, not appended";
  EXPECT_EQ(copy.m_side1.m_actors[0].m_roleId, 0) << "the role id is not sent";
  EXPECT_EQ(copy.m_side1.m_actors[0].GetDataString("s"), "t");
  EXPECT_EQ(copy.m_side1.m_actors[0].m_flag, 1);
  EXPECT_EQ(copy.m_side2.CountActors(), 1);
  EXPECT_EQ(copy.m_side4.CountActors(), 0);
  for (int cut = 0; cut < size; ++cut) {
    EvMemPacket part(8192, 0);
    ASSERT_TRUE(part.LoadForRead(bytes.data(), cut, nullptr, 0));
    CDungeon d;
    EXPECT_FALSE(d.Serialize(part)) << cut;
  }
}

TEST_F(RunningDungeonTest, ScriptFunctionsReachDungeonsActorsAndTeams) {
  CGameUser* user = NewUser("hero", 500);
  user->m_curDungeon = 31;
  dungeon.m_side1.m_actors.push_back(SDungeonActor(500, user->GetObjectId(), "hero"));
  dungeon.m_side2.m_actors.push_back(SDungeonActor(0, 77, "x"));
  dungeon.m_side4.m_actors.push_back(SDungeonActor(0, 78, "y"));
  dungeon.m_beginTime = 40;
  const std::string uid = std::to_string(user->GetObjectId());
  struct Case {
    std::string code;
    double want;
  } cases[] = {
      {"R = DungeonFactionGetActorCount(31, 255)", 2},
      {"R = DungeonFactionGetActorCount(31, 3)", 0},
      {"R = DungeonFactionGetActorCount(31, 4)", 1},
      {"R = DungeonFactionGetActor(31, 1, 0)", static_cast<double>(user->GetObjectId())},
      {"R = DungeonFactionGetActor(31, 255, 0)", 0},
      {"R = DungeonFactionGetActor(31, 1, 5)", 0},
      {"R = DungeonGetBeginTime(31)", 40},
      {"R = DungeonIsTrainMode(31)", 1},
      {"R = DungeonIsTrainMode(99)", 1},
      {"DungeonSetDataInt(31, 'n', 12, 1) R = DungeonGetDataInt(31, 'n')", 12},
      {"DungeonSetDataFloat(31, 'f', 1.5, 0) R = DungeonGetDataFloat(31, 'f')", 1.5},
      {"DungeonActorSetDataInt(" + uid + ", 'kills', 3, 1) R = DungeonActorGetDataInt(" + uid + ", 'kills')", 3},
      {"R = DungeonActorGetDataInt(424242, 'kills')", 0},
      {"R = GetUserDungeonScore(" + uid + ", 0)", 0},
      {"R = GetUserEnterDungeonCounter(" + uid + ", 6)", 0},
      {"R = GetDungeonTeamScore('nobody', 0)", 0},
      {"RegisterDungeonEvent(31, 0) RegisterDungeonEvent(31, 52) RegisterDungeonEvent(31, 51) R = 1", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.code).GetNumber(), c.want) << c.code;
  for (int n = 0; n < DUNGEON_EVENT_FLAGS; ++n) EXPECT_EQ(dungeon.IsEventRegistered(n), n == 51) << n;
  EXPECT_EQ(recorder.Fired("event_dungeon_dict_update"), 1) << "only with notify";
  EXPECT_EQ(recorder.Fired("event_dungeon_actor_dict_update"), 1);
  EXPECT_EQ(Run("R = DungeonGetDataString(99, 'n')").GetKind(), EV_SCRIPTVAR_NIL);
  EXPECT_EQ(Run("DungeonSetDataString(31, 's', 'v', 0) R = DungeonGetDataString(31, 's')").GetString(), "v");
  EXPECT_EQ(Run("R = DungeonGetDataString(31, 'absent')").GetString(), "");
  EXPECT_EQ(Run("R = DungeonActorGetDataString(424242, 'k')").GetKind(), EV_SCRIPTVAR_NIL);
  EXPECT_EQ(Run("R = GetUserDungeonTeam(" + uid + ")").GetString(), "");
  // Wrong argument types read as 0 or none and change nothing.
  EXPECT_EQ(Run("DungeonSetDataInt('x', {}, 'y') R = DungeonFactionGetActorCount(nil, 'z')").GetNumber(), 0);
  user->m_dailyCounters[6] = 2;
  EXPECT_EQ(Run("R = GetUserEnterDungeonCounter(" + uid + ", 6)").GetNumber(), 2);
}

TEST_F(RunningDungeonTest, UserScoresNeedATeamAndStayWithinTheCap) {
  CGameUser* user = NewUser("hero", 500);
  const std::string uid = std::to_string(user->GetObjectId());
  Run("SetUserDungeonScore(" + uid + ", 0, 70) R = 0");
  EXPECT_EQ(user->m_dscorePvp, 0) << "no dungeon team: nothing changes";
  CDungeonTeam team;
  team.m_teamId = 8;
  team.m_name = "blue";
  System()->RegisterTeam(&team);
  user->m_dungeonTeam = 8;
  SDungeonTeamMember* member = new SDungeonTeamMember();
  member->roleId = 500;
  team.AddMember(member, false);
  Run("SetUserDungeonScore(" + uid + ", 1, 30) R = 0");
  EXPECT_EQ(user->m_dscorePve, 30);
  EXPECT_EQ(member->pveScore, 30);
  EXPECT_EQ(recorder.Fired("dungeon_team_member_data_changed"), 1);
  EXPECT_TRUE(team.m_bChanged);
  Run("AddUserDungeonScore(" + uid + ", 1, -50) R = 0");
  EXPECT_EQ(user->m_dscorePve, 0);
  user->m_dscorePvp = 249999950;
  Run("AddUserDungeonScore(" + uid + ", 0, 100) R = 0");
  EXPECT_EQ(user->m_dscorePvp, DUNGEON_SCORE_CAP);
  Run("SetUserDungeonScore(" + uid + ", 0, -1) R = 0");
  EXPECT_EQ(user->m_dscorePvp, DUNGEON_SCORE_CAP) << "a negative value does nothing";
  EXPECT_EQ(Run("R = AddDungeonTeamScore('blue', 0, 1500)").GetNumber(), 1500);
  const int before = recorder.Fired("dungeon_team_member_data_changed");
  EXPECT_EQ(Run("R = AddDungeonTeamScore('blue', 0, 0)").GetNumber(), 1500);
  EXPECT_EQ(Run("R = AddDungeonTeamScore('blue', 0, -2000)").GetNumber(), 0);
  EXPECT_EQ(Run("R = AddDungeonTeamScore('blue', 2, 10)").GetNumber(), 0);
  EXPECT_EQ(Run("R = AddDungeonTeamScore('blue', 1, 2000)").GetNumber(), 2000);
  EXPECT_EQ(Run("R = GetDungeonTeamLevel('blue', 1)").GetNumber(), 3);
  EXPECT_EQ(Run("R = GetUserDungeonTeam(" + uid + ")").GetString(), "blue");
  EXPECT_EQ(recorder.Fired("dungeon_team_member_data_changed"), before);
  System()->UnregisterTeam(&team);
}

}  // namespace
