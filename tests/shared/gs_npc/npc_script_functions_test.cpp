// The NPC script functions as scripts call them: registration order, bad
// arguments of every kind on every function, unknown and dead NPCs, and each
// family on live NPCs, as tables of calls, answers and log lines.
#include <limits>
#include <memory>
#include <string>
#include <algorithm>

#include "shared/gs_chat/gs_chat.h"
#include "npc_script_support.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_team/team_test_support.h"
#include "base/math/ev_math.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_npc/npc_kinds.h"
#include "shared/gs_npc/npc_script.h"
#include "shared/gs_task/task_script.h"
#include "shared/misc/game_script_reg.h"

namespace {

using npctest::NpcScriptTest;

class NpcFunctionsTest : public NpcScriptTest {
 protected:
  void SetUp() override {
    NpcScriptTest::SetUp();
    Row(7).Name = "Bandit";
    npc = PlainNpc(7, 100, 100);
    ASSERT_NE(npc, nullptr);
    user = User(150, 100);
  }
  // The call with "$N" standing for the NPC's id and "$U" for the user's.
  std::string Call(std::string expr) {
    for (size_t at; (at = expr.find("$N")) != std::string::npos;) expr.replace(at, 2, Id(npc));
    for (size_t at; (at = expr.find("$U")) != std::string::npos;) expr.replace(at, 2, Id(user));
    return Eval(expr);
  }
  CGameNpc* npc = nullptr;
  CGameUser* user = nullptr;
};

TEST_F(NpcFunctionsTest, SeventySixGlobalsAreRegisteredInOrderAndListed) {
  ASSERT_EQ(g_npcScriptFunctionCount, 76);
  EXPECT_STREQ(NpcScriptFunctionName(0), "GetNpcIdByObjId");
  EXPECT_STREQ(NpcScriptFunctionName(33), "TaskNpcEndDuel");
  EXPECT_STREQ(NpcScriptFunctionName(75), "DisactiveEctype");
  EXPECT_EQ(NpcScriptFunctionName(76), nullptr);
  for (int i = 0; i < g_npcScriptFunctionCount; ++i)
    EXPECT_EQ(Eval(std::string("type(") + NpcScriptFunctionName(i) + ")"), "function") << NpcScriptFunctionName(i);
  int count = 0;
  const GameScriptRegFunc* funcs = GetGameScriptRegFuncs(&count);
  EXPECT_NE(std::find(funcs, funcs + count, &RegisterNpcScriptFunctions), funcs + count);
  EXPECT_NE(std::find(funcs, funcs + count, &RegisterTaskScriptFunctions), funcs + count);
}

TEST_F(NpcFunctionsTest, EveryGlobalTakesAnyArgumentsWithoutAScriptError) {
  const char* const argumentSets[] = {
      "",
      "nil, nil, nil, nil, nil",
      "'12', 'x', '7', '', 'y'",
      "{}, {1}, {a = 2}, {}, {}",
      "1e300, -1e300, 1e300, 0/0, -0",
      "999999, 999999, 999999, 999999, 999999",
      "$N, $U, 'a;b;c', 2, 3",
      "$U, $N, 5, true, 1",
  };
  world->SetClient(true);
  for (int i = 0; i < g_npcScriptFunctionCount; ++i) {
    const std::string name = NpcScriptFunctionName(i);
    // Calls that would take the test's own creatures away are made last.
    if (name == "Disappear" || name == "DestroyUnderling") continue;
    for (const char* args : argumentSets) {
      std::string call = "local r = " + name + "(" + args + ")";
      for (size_t at; (at = call.find("$N")) != std::string::npos;) call.replace(at, 2, Id(npc));
      for (size_t at; (at = call.find("$U")) != std::string::npos;) call.replace(at, 2, Id(user));
      EXPECT_EQ(Run(call), "") << call;
    }
  }
  EXPECT_EQ(Run("Disappear('x'); DestroyUnderling({}); Disappear(1e300); DestroyUnderling(-1)"), "");
}

// Channel 11 is "Say": the user beside the NPC hears it. Any other channel
// makes the creature the chat system's speaker for a system text, which this
// side does not show.
TEST_F(NpcFunctionsTest, CreSaySpeaksOnElevenAndOtherwiseSetsTheChatSpeaker) {
  CGameSystemChatShared* chat = FindGameSystemChat();
  ASSERT_NE(chat, nullptr);
  chat->m_pSpeaker = nullptr;
  chattest::ChatTestSystem::Calls().clear();
  Call("CreSay($N, 7, 'news')");
  EXPECT_EQ(chat->m_pSpeaker, npc);
  EXPECT_TRUE(chattest::ChatTestSystem::Calls().empty());
  chat->m_pSpeaker = nullptr;
  Call("CreSay($U, 3)");
  EXPECT_EQ(chat->m_pSpeaker, user) << "any creature, and no text is no failure";
  Call("CreSay($N, 11, 'hello')");
  ASSERT_EQ(chattest::ChatTestSystem::Calls().size(), 1u);
  EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].text, "hello");
  lines.clear();
  chat->m_pSpeaker = nullptr;
  Call("CreSay(424242, 7, 'x')");
  EXPECT_TRUE(Logged("ERRO Say Error\n")) << All();
  EXPECT_EQ(chat->m_pSpeaker, nullptr);
}

// An NPC a server placed past the int range has no one beside it to hear.
TEST_F(NpcFunctionsTest, AnNpcPastTheIntRangeSaysToNoOne) {
  const EvVector3 home = npc->m_position;
  for (float x : {1e30f, -3.19e38f, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(std::to_string(x));
    chattest::ChatTestSystem::Calls().clear();
    npc->SetPosition(x, home.y);
    Call("CreSay($N, 11, 'hello')");
    EXPECT_TRUE(chattest::ChatTestSystem::Calls().empty());
    npc->SetPosition(home.x, home.y);
    Call("CreSay($N, 11, 'hello')");
    EXPECT_EQ(chattest::ChatTestSystem::Calls().size(), 1u) << "heard back beside the user";
  }
}

TEST_F(NpcFunctionsTest, UnknownIdsGiveTheFixedAnswerAndTheirLine) {
  const struct {
    const char* call;
    const char* answer;
    const char* line;  // null: nothing logged
  } cases[] = {
      {"GetNpcIdByObjId(424242)", "0", nullptr},
      {"ActivePatrol(424242)", "1", "ERRO ActivePatrol Error: Cannot find npc\n"},
      {"DisActivePatrol(424242)", "1", "ERRO DisActivePatrol Error: Cannot find npc\n"},
      {"ActiveAI(424242)", "1", "ERRO NPC OBJ ID Error\n"},
      {"GetNpcNameByObjId(424242)", "noname", "ERRO GetNpcNameByObjId Error\n"},
      {"ChangeToUnderling(424242, $U)", "1", "ERRO NPC OBJ ID Error\n"},
      {"IsNpcDuringDuel(424242)", "true", "ERRO NPC OBJ ID Error\n"},
      {"IsPatrolActive(424242)", "true", "ERRO NPC OBJ ID Error\n"},
      {"GetNpcDuelTar(424242)", "1", "ERRO NPC OBJ ID Error\n"},
      {"LockInteractive(424242)", "1", "ERRO NPC OBJ ID Error\n"},
      {"IsOpened(424242)", "true", "ERRO NPC OBJ ID Error\n"},
      {"NpcStudySkill(424242, 5)", "1", "ERRO NPC OBJ ID Error\n"},
      {"GetMaxDamageCreName(424242)", "noname", "ERRO GetMaxDamageCreNameByObjId Error\n"},
      {"CreateNpc(424242, 7, 1, 1, 0)", "0", "ERRO CreateNpc Error\n"},
      {"Say(424242, 'hi')", "nil", "ERRO Say Error\n"},
      {"GetTrafficStr(424242, $U)", "", nullptr},
      {"IsNpcExist(424242)", "false", nullptr},
      {"GetCreParam(424242, 1)", "0", nullptr},
      {"SetCreParam(424242, 1, 5)", "false", nullptr},
      {"GetBossId(424242)", "0", nullptr},
      {"IsInCombat(424242)", "false", nullptr},
      {"ActiveEctype(31)", "nil", "ERRO The ectype:31 is not fond!\n"},
      {"CheckDoingTask(424242)", "0", "ERRO NPC OBJ ID Error\n"},
      {"CheckUserDoingTask(424242, 1)", "0", "ERRO CheckUserDoingTask Error\n"},
  };
  for (const auto& c : cases) {
    lines.clear();
    EXPECT_EQ(Call(c.call), c.answer) << c.call;
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << c.call << All();
    } else {
      EXPECT_TRUE(lines.empty()) << c.call << All();
    }
  }
}

// Scripts open and close an instance definition of the sample table once; a
// second call, like an unknown id, only logs. (The fixture's "local" is the
// sample client's own, so the table is read, never written.)
TEST_F(NpcFunctionsTest, InstancesOpenAndCloseOnceAndLogTheRest) {
  std::unique_ptr<CGsEctype> ectypes(new ectypetest::EctypeTestSystem());
  ASSERT_TRUE(ectypes->Init(nullptr)) << All();
  SEctypeInfo* info = GetEctypeInfo(101);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->m_bOpen, 1);
  const struct {
    const char* call;
    int32_t open;
    const char* line;  // null: nothing logged
  } cases[] = {
      {"DisactiveEctype(101)", 0, nullptr},
      {"DisactiveEctype(101)", 0, "ERRO The ectype:101 has been already closed before!\n"},
      {"ActiveEctype(101)", 1, nullptr},
      {"ActiveEctype(101)", 1, "ERRO The ectype:101 has been already opened before!\n"},
      {"ActiveEctype(31)", 1, "ERRO The ectype:31 is not fond!\n"},
  };
  for (const auto& c : cases) {
    lines.clear();
    EXPECT_EQ(Call(c.call), "nil") << c.call;
    EXPECT_EQ(info->m_bOpen, c.open) << c.call;
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << c.call << All();
    } else {
      EXPECT_TRUE(lines.empty()) << c.call << All();
    }
  }
  ectypes->Exit();
}

TEST_F(NpcFunctionsTest, ADeadNpcEndsTheCallsWithTheirDeadAnswers) {
  npc->m_bDead = 1;
  const struct {
    const char* call;
    const char* answer;
  } cases[] = {
      {"ActiveAI($N)", "1"},          {"DisActiveAI($N)", "1"},        {"IsNpcDuringDuel($N)", "true"},
      {"IsPatrolActive($N)", "true"}, {"GetNpcDuelTar($N)", "1"},      {"LockInteractive($N)", "1"},
      {"IsOpened($N)", "true"},       {"ChangeToUnderling($N, $U)", "1"}, {"UnderlingLeave($N)", "1"},
      {"NpcStudySkill($N, 5)", "1"},  {"IsNpcExist($N)", "true"},      {"GetNpcIdByObjId($N)", "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(Call(c.call), c.answer) << c.call;
  EXPECT_EQ(Call("SetLifeCycle($N, 60)"), "nil");
  EXPECT_NE(npc->m_nLifeCycle, 60);
}

TEST_F(NpcFunctionsTest, TheAiSwitchesReachTheNpcsAiObject) {
  npc->ShutdownAi();
  ASSERT_EQ(npc->m_pAi, nullptr);
  EXPECT_EQ(Call("ActivePatrol($N)"), "0") << "no AI object answers 0 as well";
  EXPECT_EQ(Call("ActiveAI($N)"), "1");
  CAIObject* ai = Give(npc, "monster");
  EXPECT_EQ(Call("ActivePatrol($N)"), "0");
  EXPECT_TRUE(ai->m_patrolActive);
  EXPECT_EQ(Call("IsPatrolActive($N)"), "true");
  EXPECT_EQ(Call("DisActivePatrol($N)"), "0");
  EXPECT_FALSE(ai->m_patrolActive);
  EXPECT_EQ(Call("DisActiveAI($N)"), "0");
  EXPECT_TRUE(ai->m_aiDisabled);
  EXPECT_EQ(Call("ActiveAI($N)"), "0");
  EXPECT_FALSE(ai->m_aiDisabled);
  EXPECT_EQ(Call("GotoState($N, 'Combat')"), "nil");
  EXPECT_EQ(Call("GotoState($N, nil)"), "nil");
  EXPECT_EQ(Call("ModifyAttackFlag($N, 1)"), "nil");
  EXPECT_EQ(npc->GetAttackFlag(), 1);
  EXPECT_EQ(Call("ActivePatrol('" + Id(npc) + "')"), "1") << "a string of digits is no number";
}

TEST_F(NpcFunctionsTest, APatrolPathIsReadInTilesAndStoredInMapUnits) {
  CAIObject* ai = Give(npc, "monster");
  (void)ai;
  lines.clear();
  EXPECT_EQ(Call("SetNpcPatrolPath($N, '10 20;11 x;12 22')"), "nil");
  EXPECT_TRUE(Logged("ERRO [SetNpcPatrolPath] Path node error!\n")) << All();
  EXPECT_FALSE(npc->GetNpcRes()->IsPatrol);
  EXPECT_EQ(Call("SetNpcPatrolPath($N, '')"), "nil");
  EXPECT_FALSE(npc->GetNpcRes()->IsPatrol);
  EXPECT_EQ(Call("SetNpcPatrolPath($N, '10 20;11 21;12 22')"), "nil");
  EXPECT_TRUE(npc->GetNpcRes()->IsPatrol);
}

TEST_F(NpcFunctionsTest, CreationGoesThroughThePetSystem) {
  const std::string made = Call("CreateNpc($N, 7, 3, 4, 2)");
  ASSERT_NE(made, "0");
  CGameCreature* child = world->FindCreature(static_cast<uint32_t>(std::stoul(made)));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetNpcResId(), 7);
  EXPECT_FLOAT_EQ(child->m_position.x, 60);
  ASSERT_NE(child->m_pAi, nullptr);
  EXPECT_EQ(child->m_pAi->m_freezeUntil, 0u) << "the new NPC acts at the next pass";
  EXPECT_EQ(pets->calls.back(), "create 7 3 4 2");
  EXPECT_NE(Call("CreateNpc_Ex(7, 1, 1, 0)"), "0");
  EXPECT_NE(Call("CreateNpcAtMyPos($N, 7)"), "0");
  EXPECT_EQ(pets->calls.back(), "create 7 5 5 " + std::to_string(EvDirection16FromVector(npc->m_direction)));
  // The client's pet system creates nothing: the functions stop there.
  pets->createIn = nullptr;
  lines.clear();
  EXPECT_EQ(Call("CreateNpc($N, 7, 3, 4, 2)"), "0");
  EXPECT_EQ(Call("CreateMyEnemy($N, 7, 0, 3)"), "nil");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERRO CreateMyEnemy create npc 7 error\n"), 3) << All();
  const size_t before = pets->calls.size();
  EXPECT_EQ(Call("CreateMultiNpc($N, 7, 2, 0)"), "nil");
  EXPECT_EQ(pets->calls.size(), before) << "a count of 0 creates nothing";
  // An NPC in no scene creates nothing.
  npc->LeaveScene();
  lines.clear();
  EXPECT_EQ(Call("CreateNpc($N, 7, 3, 4, 2)"), "0");
  EXPECT_TRUE(Logged("ERRO CreateNpc Error, scene=NULL\n")) << All();
}

TEST_F(NpcFunctionsTest, UnderlingsAreMadeAndDestroyedWithTheirMaster) {
  const std::string first = Call("CreateUnderling($N, 7, 2, 2, 0)");
  const std::string second = Call("CreateUnderling_Ex($N, 7, 3, 3, 0)");
  ASSERT_NE(first, "0");
  ASSERT_NE(second, "0");
  CGameCreature* a = world->FindCreature(static_cast<uint32_t>(std::stoul(first)));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_pMaster, npc);
  EXPECT_EQ(Call("GetBossId(" + first + ")"), Id(npc));
  EXPECT_EQ(Call("DestroyUnderling($N)"), "nil");
  EXPECT_EQ(world->FindCreature(static_cast<uint32_t>(std::stoul(first))), nullptr);
  EXPECT_EQ(world->FindCreature(static_cast<uint32_t>(std::stoul(second))), nullptr);
}

TEST_F(NpcFunctionsTest, FollowersAndDuels) {
  Row(8);
  CGameNpc* other = PlainNpc(8, 110, 100);
  lines.clear();
  EXPECT_EQ(Call("ChangeToUnderling($N, " + Id(other) + ")"), "1");
  EXPECT_TRUE(Logged("ERRO USER OBJ ID Error\n")) << All();
  EXPECT_EQ(Call("UnderlingLeave($N)"), "1") << "an NPC that follows nobody";
  EXPECT_EQ(Call("Follow($N, $U)"), Id(user));
  EXPECT_EQ(npc->m_pMaster, user);
  EXPECT_EQ(Call("ChangeToUnderling(" + Id(other) + ", $U)"), "0") << "the user has a servant already";
  EXPECT_EQ(Call("UnFollow($N)"), "0");
  EXPECT_EQ(npc->m_pMaster, nullptr);
  EXPECT_EQ(Call("IsNpcDuringDuel($N)"), "false");
  EXPECT_EQ(Call("SetNpcDuelTarget($N, $U)"), "nil");
  EXPECT_EQ(Call("GetNpcDuelTar($N)"), Id(user));
  EXPECT_EQ(Call("IsNpcDuringDuel($N)"), "true");
}

TEST_F(NpcFunctionsTest, HateListsAreAddedCopiedAndReordered) {
  Row(8);
  CGameNpc* other = PlainNpc(8, 110, 100);
  CGameUser* second = User(160, 100);
  npc->ShutdownAi();
  EXPECT_EQ(Call("AddToHateList($N, $U, 50)"), "nil");
  EXPECT_TRUE(npc->m_hateList.empty()) << "no AI object, no hate";
  Give(npc, "monster");
  Give(other, "monster");
  EXPECT_EQ(Call("AddToHateList_Ex($N, $U, 50, 0)"), "nil");
  ASSERT_EQ(npc->m_hateList.size(), 1u);
  EXPECT_EQ(Call("TopToHateList($N, " + Id(second) + ", 5)"), "nil");
  ASSERT_EQ(npc->m_hateList.size(), 2u);
  EXPECT_EQ(npc->m_hateList.front().id, second->GetObjectId());
  EXPECT_GT(npc->m_hateList.front().hate, npc->m_hateList.back().hate);
  EXPECT_EQ(Call("CopyHateList($N, $U)"), "nil");
  EXPECT_EQ(Call("CopyHateList($N, " + Id(other) + ")"), "nil");
  ASSERT_EQ(other->m_hateList.size(), 2u);
  EXPECT_EQ(other->m_hateList.front().id, second->GetObjectId());
  EXPECT_EQ(Call("CopyHateList_Ex($N, " + Id(other) + ", true)"), "nil");
  for (const SHateEntry& e : other->m_hateList) {
    EXPECT_GE(e.hate, 1);
    EXPECT_LE(e.hate, 19);
  }
  EXPECT_GE(other->m_hateList.front().hate, other->m_hateList.back().hate);
  EXPECT_EQ(npc->m_hateList.size(), 2u) << "the source list stays";
  lines.clear();
  EXPECT_EQ(Call("AddToHateList($N, 424242, 5)"), "nil");
  EXPECT_TRUE(Logged("ERRO tarId Error\n")) << All();
  EXPECT_EQ(Call("GetMaxDamageCreName($N)"), "noname");
}

// The target goes one above the top of the list plus the hate given (the
// hate rate 0 leaves the amounts as they are).
TEST_F(NpcFunctionsTest, TopToHateListGivesOneAboveTheTopPlusTheHate) {
  CGameUser* second = User(160, 100);
  Give(npc, "monster");
  const struct {
    int32_t top;  // the hate already on top, 0 for an empty list
    int32_t hate, expected;
  } cases[] = {{0, 0, 1}, {0, -4, 1}, {0, 7, 8}, {100, 5, 106}, {100, 0, 101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + " " + std::to_string(c.hate));
    npc->ClearHate();
    if (c.top) npc->AddHate(user, c.top, 2);
    EXPECT_EQ(Call("TopToHateList($N, " + Id(second) + ", " + std::to_string(c.hate) + ")"), "nil");
    ASSERT_FALSE(npc->m_hateList.empty());
    EXPECT_EQ(npc->m_hateList.front().id, second->GetObjectId());
    EXPECT_EQ(npc->m_hateList.front().hate, c.expected);
  }
  // Again on a target already listed: its entry is replaced, not added to.
  npc->ClearHate();
  npc->AddHate(second, 40, 2);
  EXPECT_EQ(Call("TopToHateList($N, " + Id(second) + ", 3)"), "nil");
  ASSERT_EQ(npc->m_hateList.size(), 1u);
  EXPECT_EQ(npc->m_hateList.front().hate, 44);
}

// A monster target adds nothing; a user alone is added with the hate, and a
// user in a team brings every member in the world, each with the same hate.
TEST_F(NpcFunctionsTest, AddTeamToHateListAddsTheUserOrEveryTeamMemberInTheWorld) {
  Give(npc, "monster");
  Row(8);
  CGameNpc* beast = PlainNpc(8, 110, 100);
  EXPECT_EQ(Call("AddTeamToHateList($N, " + Id(beast) + ", 30)"), "nil");
  EXPECT_TRUE(npc->m_hateList.empty());
  EXPECT_EQ(Call("AddTeamToHateList($N, $U, 30)"), "nil");
  ASSERT_EQ(npc->m_hateList.size(), 1u);
  EXPECT_EQ(npc->GetHate(user->GetObjectId()), 30);

  npc->ClearHate();
  CGameUser* b = User(170, 100);
  CGameUser* c = User(180, 100);
  teamtest::ScopedTeamSystem teams;
  ASSERT_TRUE(teams.ok);
  auto team = std::make_unique<CTeam>(CTeamMbr::CTeamMbr_FromCreature(user));
  for (CGameUser* u : {b, c}) ASSERT_EQ(team->AddMember(CTeamMbr::CTeamMbr_FromCreature(u)), 0u);
  ASSERT_EQ(team->AddMember(CTeamMbr::CTeamMbr_ById(999999)), 0u);  // not in the world
  EXPECT_EQ(Call("AddTeamToHateList($N, " + Id(b) + ", 12)"), "nil");
  EXPECT_EQ(npc->m_hateList.size(), 3u);
  for (CGameUser* u : {user, b, c}) EXPECT_EQ(npc->GetHate(u->GetObjectId()), 12) << u->GetObjectId();
  // Without an AI object the NPC takes no hate.
  npc->ClearHate();
  npc->ShutdownAi();
  EXPECT_EQ(Call("AddTeamToHateList($N, $U, 12)"), "nil");
  EXPECT_TRUE(npc->m_hateList.empty());
}

// A hate at the top of the int range puts the target on top and stays
// there; it does not wrap below the others.
TEST_F(NpcFunctionsTest, TopToHateListHoldsAHugeHateAtTheTop) {
  CGameUser* second = User(160, 100);
  Give(npc, "monster");
  const struct {
    int32_t top;  // the hate already on top, 0 for an empty list
    const char* hate;
  } cases[] = {{0, "2147483647"}, {50, "2147483647"}, {2147483000, "2147483646"}};
  for (const auto& c : cases) {
    npc->ClearHate();
    if (c.top) npc->AddHate(user, c.top, 2);
    EXPECT_EQ(Call("TopToHateList($N, " + Id(second) + ", " + c.hate + ")"), "nil");
    ASSERT_FALSE(npc->m_hateList.empty()) << c.hate;
    EXPECT_EQ(npc->m_hateList.front().id, second->GetObjectId()) << c.top << " " << c.hate;
    EXPECT_EQ(npc->m_hateList.front().hate, INT32_MAX) << c.top << " " << c.hate;
  }
}

// A tile is placed only when it lies on the scene's map (two blocks a side
// here, 512 tiles, whatever part of it the walk grid holds); one near the
// int limits has no map position either. The rest are refused with a line.
TEST_F(NpcFunctionsTest, TransferToTakesATileOfTheMapOnly) {
  const struct {
    const char* tile;
    bool placed;
    float x, y;
  } cases[] = {
      {"3, 4", true, 70, 90},
      {"39, 0", true, 790, 10},
      {"511, 100", true, 10230, 2010},
      {"512, 4", false, 0, 0},
      {"4, 512", false, 0, 0},
      {"-1, 4", false, 0, 0},
      {"2147483647, 0", false, 0, 0},
      {"0, -2147483648", false, 0, 0},
      {"107374183, 107374183", false, 0, 0},
  };
  for (const auto& c : cases) {
    npc->GetObjectAction()->Set(ACT_Clear, 0);
    npc->GetObjectAction()->Tick(0);
    npc->SetPosition(100, 100);
    lines.clear();
    EXPECT_EQ(Call(std::string("TransferTo($N, ") + c.tile + ")"), "nil");
    npc->GetObjectAction()->Tick(0);
    if (c.placed) {
      EXPECT_FLOAT_EQ(npc->m_position.x, c.x) << c.tile;
      EXPECT_FLOAT_EQ(npc->m_position.y, c.y) << c.tile;
      EXPECT_FALSE(LoggedPart("TransferTo Error")) << All();
    } else {
      EXPECT_FLOAT_EQ(npc->m_position.x, 100) << c.tile;
      EXPECT_FLOAT_EQ(npc->m_position.y, 100) << c.tile;
      EXPECT_TRUE(LoggedPart("TransferTo Error: tile ")) << c.tile << All();
    }
  }
}

// Tiles whose map position an int cannot hold: a path node is refused as
// an unreadable one, a ring of new NPCs far out is made where it is
// walkable (here: nowhere, so at tile 0, 0).
TEST_F(NpcFunctionsTest, PathsAndRingsNearTheIntLimitsStaySound) {
  Give(npc, "monster");
  lines.clear();
  EXPECT_EQ(Call("SetNpcPatrolPath($N, '10 20;107374183 21')"), "nil");
  EXPECT_TRUE(Logged("ERRO [SetNpcPatrolPath] Path node error!\n")) << All();
  EXPECT_FALSE(npc->GetNpcRes()->IsPatrol);
  EXPECT_EQ(Call("SetNpcPatrolPath($N, '10 20;-107374182 21')"), "nil");
  EXPECT_TRUE(npc->GetNpcRes()->IsPatrol) << "the lowest node that fits is taken";
  const size_t before = pets->calls.size();
  EXPECT_EQ(Call("CreateMultiNpc($N, 7, 2147483647, 3)"), "nil");
  ASSERT_EQ(pets->calls.size(), before + 3);
  for (size_t i = before; i < pets->calls.size(); ++i) EXPECT_EQ(pets->calls[i].rfind("create 7 0 0 ", 0), 0u) << pets->calls[i];
}

TEST_F(NpcFunctionsTest, LookUpsParametersAndSkills) {
  npc->GetData().m_name = "Bandit";
  EXPECT_EQ(Call("GetNpcIdByObjId($N)"), "7");
  EXPECT_EQ(Call("GetNpcTypeId($N)"), "7");
  EXPECT_EQ(Call("GetNpcTypeIdByObjectId($U)"), "0");
  EXPECT_EQ(Call("GetNpcNameByObjId($N)"), "Bandit");
  EXPECT_EQ(Call("IsNpc($N)"), "1");
  EXPECT_EQ(Call("IsNpc($U)"), "0");
  EXPECT_EQ(Call("IsNpcExist($N)"), "true");
  EXPECT_EQ(Call("IsNpcExist($U)"), "false");
  EXPECT_EQ(Call("SetCreParam($N, 3, 9)"), "false");
  EXPECT_EQ(Call("SetCreParam($N, 2, 9)"), "true");
  EXPECT_EQ(Call("GetCreParam($N, 2)"), "9");
  EXPECT_EQ(Call("GetCreParam($N, 0)"), "0");
  EXPECT_EQ(Call("SetCreParam($N, 1, -1)"), "true") << "a negative number wraps";
  EXPECT_EQ(Call("GetCreParam($N, 1)"), "4294967295");
  EXPECT_EQ(Call("GetMonsterExp(10)"), std::to_string(GetMonsterExp(10)));
  EXPECT_EQ(Call("FindFarUserInView($N, 1000)"), Call("FindFarUserInView($N, 1000)"));
  EXPECT_EQ(Call("NpcStudySkill($N, 5)"), "1");
  EXPECT_EQ(Call("LockInteractive($N)"), "0");
  EXPECT_TRUE(npc->IsInteractiveLocked());
  EXPECT_EQ(Call("UnLockInteractive($N)"), "0");
  EXPECT_FALSE(npc->IsInteractiveLocked());
  EXPECT_EQ(Call("IsOpened($N)"), "false");
  EXPECT_EQ(Call("GetTrafficStr($N, $U)"), "") << "no \"traffic\" entry";
  npc->GetData().m_maxHp.base = 100;
  npc->GetData().m_hp = 1;
  EXPECT_EQ(Call("RecoverCreature($N)"), "nil");
  EXPECT_EQ(npc->GetData().m_hp, npc->GetData().GetMaxHp());
  EXPECT_EQ(Call("SetLifeCycle($N, 60)"), "nil");
  EXPECT_EQ(npc->m_nLifeCycle, 60);
}

// The rate multiplies the bases and the three damage values, each product
// in float truncated toward zero, then fills life and mana; a product past
// the int range is held at its end, and a rate that is no number changes
// nothing and says so.
TEST_F(NpcFunctionsTest, TheAbilityRateScalesTheBasesAndHoldsAtTheIntRange) {
  const struct {
    const char* rate;
    int32_t hp, mp;
    int16_t dps, dpsMin, dpsMax;
    bool logged;
  } cases[] = {
      {"2", 2000, 600, 60, 14, 18, false},
      {"0.9", 900, 270, 27, 6, 8, false},  // 0.9 is 0.899999976 in float: 100 * it rounds to 90
      {"0.7", 700, 210, 21, 4, 6, false},
      {"-1.5", -1500, -450, -45, -10, -13, false},
      {"1e30", INT32_MAX, INT32_MAX, -1, -1, -1, false},  // held, then the damage values' low 16 bits
      {"-1/0", INT32_MIN, INT32_MIN, 0, 0, 0, false},
      {"0/0", 1000, 300, 30, 7, 9, true},
  };
  for (const auto& c : cases) {
    SCreData& d = npc->GetData();
    d.m_maxHp.base = 1000;
    d.m_maxMp.base = 300;
    d.m_dps = 30;
    d.m_dpsMinAdd = 7;
    d.m_dpsMaxAdd = 9;
    d.m_hp = 1;
    d.m_mp = 1;
    lines.clear();
    EXPECT_EQ(Call(std::string("SetNpcAbilityRate($N, ") + c.rate + ")"), "nil") << c.rate;
    EXPECT_EQ(d.m_maxHp.base, c.hp) << c.rate;
    EXPECT_EQ(d.m_maxMp.base, c.mp) << c.rate;
    EXPECT_EQ(d.m_dps, c.dps) << c.rate;
    EXPECT_EQ(d.m_dpsMinAdd, c.dpsMin) << c.rate;
    EXPECT_EQ(d.m_dpsMaxAdd, c.dpsMax) << c.rate;
    EXPECT_EQ(Logged("ERRO SetNpcAbilityRate Error: the rate is not a number\n"), c.logged) << c.rate << All();
    if (c.logged) {
      EXPECT_EQ(d.m_hp, 1) << "a refused rate fills nothing";
    } else if (c.hp > 0) {  // below 0, the fill's own floor holds
      EXPECT_EQ(d.m_hp, d.GetMaxHp()) << c.rate;
      EXPECT_EQ(d.m_mp, d.GetMaxMp()) << c.rate;
      EXPECT_GT(d.m_hp, 1) << c.rate;
    }
  }
  SCreData& d = npc->GetData();
  const struct {
    int32_t base;
    const char* rate;
    int32_t scaled;
  } edges[] = {
      {16777217, "1", 16777216},           // past float's exact integers: the float product it had
      {1073741824, "2", INT32_MAX},        // exactly 2^31, one past the range
      {INT32_MAX, "1", INT32_MAX},         // 2^31 too, in float
      {INT32_MIN, "1", INT32_MIN},         // -2^31 itself is in the range
      {0, "1/0", 0},                       // nothing times an endless rate
      {0, "-1/0", 0},
  };
  for (const auto& e : edges) {
    d.m_maxHp.base = e.base;
    EXPECT_EQ(Call(std::string("SetNpcAbilityRate($N, ") + e.rate + ")"), "nil") << e.base << " * " << e.rate;
    EXPECT_EQ(d.m_maxHp.base, e.scaled) << e.base << " * " << e.rate;
  }
}

TEST_F(NpcFunctionsTest, TheScriptOpensAndClosesDoorsOnlyAndAsksTheirState) {
  CGameDoor* door = static_cast<CGameDoor*>(world->CreateObject(CGameDoor::CLASS_ID, 0, 7, 0));
  ASSERT_NE(door, nullptr);
  door->OnEnterWorld();
  door->EnterScene(scene, 120, 100, 0);
  const std::string d = Id(door);
  struct Step {
    std::string call, answer;
    bool open;
  } steps[] = {
      {"IsOpened(" + d + ")", "false", false},
      {"OpenDoor(" + d + ")", "nil", true},
      {"IsOpened(" + d + ")", "true", true},
      {"OpenDoor($N)", "nil", true},
      {"IsOpened($N)", "false", true},
      {"CloseDoor(" + d + ")", "nil", false},
      {"IsOpened(" + d + ")", "false", false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.call);
    EXPECT_EQ(Call(s.call), s.answer);
    EXPECT_EQ(door->IsOpened(), s.open);
  }
  // A dead door is left alone (and reads as open to the script).
  door->m_bDead = 1;
  EXPECT_EQ(Call("OpenDoor(" + d + ")"), "nil");
  EXPECT_FALSE(door->IsOpened());
  EXPECT_EQ(Call("IsOpened(" + d + ")"), "true");
}

}  // namespace
