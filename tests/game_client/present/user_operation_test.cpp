// The user operation: clicks on the ground and on creatures, the held button
// and keep-walk, the action cache and its replay, sitting, the dropped-item
// request and the distant auto-walk.
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "game_client/gs_chat/chat_sink.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client.h"
#include "game_client/present/present_test_support.h"
#include "game_cursor.h"
#include "graph/window_win32.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present.h"
#include "present/user_operation.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "gs_npc/gs_npc_drop_clt.h"
#include "gs_skill/gs_skill_clt.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_skill/skill_container.h"
#include "support/call_log.h"
#include "support/path_node_graph.h"

using presenttest::PresentTest;

// An NPC whose interaction flags towards the player the test chooses.
class COperationTestNpc : public CPresentTestNpc {
  EV_OBJECT_DECLARE(COperationTestNpc)

 public:
  enum { CLASS_ID = 1993 };
  int32_t GetInteractFlags(int32_t) override { return m_flags; }
  int32_t m_flags = 0;
};
EV_OBJECT_IMPLEMENT(COperationTestNpc, CPresentTestNpc, COperationTestNpc::CLASS_ID, nullptr)

namespace {

// Keeps each event the client would send: its name and the bytes it wrote.
class RecordingSender : public ev_base::EvEventRemoteSender {
 public:
  struct SSent {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override {
    m_sent.push_back({ev->GetName(), Bytes(packet)});
    return true;
  }
  static std::vector<uint8_t> Bytes(ev_base::EvMemPacket* packet) {
    return std::vector<uint8_t>(packet->GetByteBuffer(), packet->GetByteBuffer() + packet->GetBytePosition());
  }
  // The bytes the event would carry with these arguments.
  static std::vector<uint8_t> Expected(const EvEvent* ev, int count, const EvArg* args) {
    ev_base::EvMemPacket packet;
    packet.BeginWrite();
    EXPECT_TRUE(EvEvent::WriteToPacket(&packet, ev, count, args));
    return Bytes(&packet);
  }
  ev_base::EvMemPacket m_packet;
  std::vector<SSent> m_sent;
};

// What the operation broadcast: "TargetCreature" ids and "AttackTarget" kinds.
std::vector<uint32_t>& Targets() {
  static std::vector<uint32_t> s_targets;
  return s_targets;
}
std::vector<int32_t>& Attacks() {
  static std::vector<int32_t> s_attacks;
  return s_attacks;
}
void OnTarget(uintptr_t id, uintptr_t) { Targets().push_back(static_cast<uint32_t>(id)); }
void OnAttack(uintptr_t kind, uintptr_t) { Attacks().push_back(static_cast<int32_t>(kind)); }

class UserOperationTest : public PresentTest {
 protected:
  void SetUp() override {
    m_withChatSink = true;
    PresentTest::SetUp();
    chat = clienttest::GetChatSink();
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
    present.SetScene(Sloped());
    operation = GetUserOperation();
    ASSERT_EQ(operation->m_pPresent, &present);
    operation->ClearActionCache();
    operation->m_bKeepWalk = 0;
    CUserOperation::s_click = CUserOperation::SClickState();
    GetGsSkillClt()->ClearPendingTarget();
    ASSERT_EQ(client, GetGameClient());
    savedSender = client->m_pRemoteSender;
    client->m_pRemoteSender = &sender;
    savedWindow = client->GetWindow();
    client->SetWindow(&window);
    GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
    Targets().clear();
    Attacks().clear();
    GetEventBroadcast()->SubscribeFunction(&g_evTargetCreature, &OnTarget);
    GetEventBroadcast()->SubscribeFunction(&g_evAttackTarget, &OnAttack);
    user = NewUser(40, 50);
    mine = Enter(user);
    ASSERT_NE(mine, nullptr);
    CallLog().clear();
    lines.clear();
  }
  void TearDown() override {
    present.SetPickPoint(nullptr, false);
    client->m_pRemoteSender = savedSender;
    client->SetWindow(savedWindow);
    CUserOperation::s_click = CUserOperation::SClickState();
    GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
    g_mapPathNodeMgr.clear();
    PresentTest::TearDown();
  }

  void Mouse(int32_t kind, const EvVector3& ground) {
    EvVector3 point = ground;
    operation->Event_Mouse(kind, 2, &point);
  }
  void Mouse(int32_t kind, CGameCreature* creature) { operation->Event_Mouse(kind, 1, creature); }
  // The player's move-to target, or false when it is not walking.
  bool Walking(float* x, float* y) {
    if (user->GetObjectAction()->GetActionType() != ACT_MoveTo) return false;
    const CActionMoveTo* move = static_cast<const CActionMoveTo*>(user->GetObjectAction()->GetAction());
    *x = move->m_targetX;
    *y = move->m_targetY;
    return true;
  }
  void Stop() {
    if (user->GetObjectAction()->GetActionType() != ACT_Clear) user->GetObjectAction()->Set(ACT_Clear, 0);
  }
  // The skills the replays name, learned at level 2: single-target heals,
  // and 60 on a point. The system keeps the table.
  void LearnReplaySkills() {
    auto* table = new CTestResTable<CSkillClass>();
    GetGsSkillClt()->SetSkillTable(table);
    for (int32_t id : {50, 60, 120, 150, 200, 300, 350}) {
      CSkillClass& c = table->Add(id);
      c.ID = id;
      c.SkillType = 1;
      c.SkillMaxLevel = 5;
      c.IsPassive = false;
      c.Release.HasLaunch = true;
      c.Release.TargetType = id == 60 ? 2 : 1;
      c.Release.Benefit = 1;
      user->GetSkills()->FindOrAddSkill(id, 2);
    }
  }
  // The use command a replay handed the player's AI through the skill
  // operator, or null.
  const SACAttack* QueuedUse() const {
    for (const SAiCommand* c : user->GetObjectAi()->GetCommands())
      if (c->kind == AI_Attack) return static_cast<const SACAttack*>(c);
    return nullptr;
  }
  void ForgetUses() {
    user->GetObjectAi()->Clear();
    GetGsSkillClt()->ClearPendingTarget();
  }
  SActionCache Skill(int32_t type, int32_t id) {
    SActionCache record;
    record.eType = type;
    record.nSkillId = id;
    record.nSkillLevel = 2;
    record.dwTargetId = static_cast<uint32_t>(user->GetObjectId());
    record.fX = 7.0f;
    record.fY = 9.0f;
    return record;
  }
  std::vector<std::string> SentNames() const {
    std::vector<std::string> names;
    for (const auto& s : sender.m_sent) names.push_back(s.name);
    return names;
  }
  COperationTestNpc* NewNpc(float x, float y, int32_t flags) {
    auto* npc = static_cast<COperationTestNpc*>(world->CreateObject(COperationTestNpc::CLASS_ID, 0, 0, 0));
    EXPECT_NE(npc, nullptr);
    npc->m_pModel = &row;
    npc->m_flags = flags;
    npc->OnEnterWorld();
    npc->EnterScene(scene, x, y, 0);
    return npc;
  }

  CUserOperation* operation = nullptr;
  ev_base::EvEventRemoteSender* savedSender = nullptr;
  ev_graph::EvWindow* savedWindow = nullptr;
  EvWin32Window window;
  RecordingSender sender;
  CGameUser* user = nullptr;
  clienttest::CChatSinkClt* chat = nullptr;
  CPresentCreature* mine = nullptr;
};

// ---- the cache ----

TEST_F(UserOperationTest, TheCacheKeepsRequestsByPriorityAndArrivalAndRefusesAnUnknownKind) {
  // Arrival: skill on a point, skill on a target 1, move, none, target 2.
  const int32_t kinds[] = {action_cache_skill_pos, action_cache_skill_target, action_cache_move, action_cache_none,
                           action_cache_skill_target};
  int32_t id = 1;
  for (int32_t kind : kinds) {
    SActionCache record = Skill(kind, id++);
    ASSERT_EQ(operation->PushAction(record), 1);
  }
  std::vector<int32_t> order, priorities;
  for (const SActionCache& r : operation->GetActionCache()) {
    order.push_back(r.nSkillId);
    priorities.push_back(r.nPriority);
  }
  EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 5, 1, 4}));
  EXPECT_EQ(priorities, (std::vector<int32_t>{3, 2, 2, 1, 0}));

  for (int32_t bad : {-1, static_cast<int32_t>(action_cache_total), 99}) {
    SCOPED_TRACE(bad);
    lines.clear();
    SActionCache record = Skill(bad, 9);
    EXPECT_EQ(operation->PushAction(record), 0);
    EXPECT_TRUE(LoggedError("ActionCache.eType < action_cache_total", "CUserOperation::PushAction")) << All();
  }
  EXPECT_EQ(operation->GetActionCache().size(), 5u);
}

const int32_t kOnCreature = 1, kOnPoint = 2;

struct ReplayCase {
  const char* name;
  std::vector<std::pair<int32_t, int32_t>> pushed;  // kind, skill id
  int32_t usedSkill;                                 // 0: no skill used
  int32_t usedKind;
  bool moves;
};

const ReplayCase kReplayCases[] = {
    {"a weak front skill gives way to the strongest above it",
     {{action_cache_skill_target, 50}, {action_cache_skill_target, 150}, {action_cache_skill_target, 120}}, 150,
     kOnCreature, false},
    {"equal ids: the first one wins",
     {{action_cache_skill_target, 50}, {action_cache_skill_target, 150}, {action_cache_skill_target, 150}}, 150,
     kOnCreature, false},
    {"a front skill of 200 or more is used as it is",
     {{action_cache_skill_target, 200}, {action_cache_skill_target, 350}}, 200, kOnCreature, false},
    {"no stronger one: the front",
     {{action_cache_skill_target, 150}, {action_cache_skill_target, 120}}, 150, kOnCreature, false},
    {"a move cached later still goes first",
     {{action_cache_skill_target, 150}, {action_cache_move, 0}}, 0, 0, true},
    {"a point skill is used on its point",
     {{action_cache_skill_pos, 60}}, 60, kOnPoint, false},
    {"a point skill does not look for stronger targeted ones",
     {{action_cache_skill_pos, 60}, {action_cache_none, 0}}, 60, kOnPoint, false},
};

TEST_F(UserOperationTest, AnIdlePlayerReplaysTheBestCachedRequestAndTheCacheEmpties) {
  LearnReplaySkills();
  for (const ReplayCase& c : kReplayCases) {
    SCOPED_TRACE(c.name);
    ForgetUses();
    Stop();
    for (const auto& p : c.pushed) {
      SActionCache record = Skill(p.first, p.second);
      record.fX = 120.0f;
      record.fY = 130.0f;
      ASSERT_EQ(operation->PushAction(record), 1);
    }
    EXPECT_EQ(operation->Tick(16), 1) << All();
    EXPECT_TRUE(operation->GetActionCache().empty());
    const SACAttack* use = QueuedUse();
    if (c.usedSkill) {
      ASSERT_NE(use, nullptr) << All();
      EXPECT_EQ(use->id, c.usedSkill);
      EXPECT_EQ(use->skillLevel, 2);
      if (c.usedKind == kOnCreature) {
        EXPECT_EQ(use->targetKind, 0);
        EXPECT_EQ(use->targetId, user->GetObjectId());
      } else {
        EXPECT_EQ(use->targetKind, 1);
        EXPECT_FLOAT_EQ(use->targetX, 120.0f);
        EXPECT_FLOAT_EQ(use->targetY, 130.0f);
      }
    } else {
      EXPECT_EQ(use, nullptr);
    }
    float x = 0, y = 0;
    EXPECT_EQ(Walking(&x, &y), c.moves);
    if (c.moves) {
      EXPECT_FLOAT_EQ(x, 120.0f);
      EXPECT_FLOAT_EQ(y, 130.0f);
    }
  }
}

TEST_F(UserOperationTest, AStaleRequestIsDroppedAndABusyPlayerKeepsTheCache) {
  LearnReplaySkills();
  // Cached ten seconds ago: nothing happens, and the cache is empty all the same.
  SActionCache record = Skill(action_cache_skill_target, 300);
  ASSERT_EQ(operation->PushAction(record), 1);
  operation->m_listActionCache.front().dwTime -= CUserOperation::CACHE_LIFE_MS;
  EXPECT_EQ(operation->Tick(16), 1);
  EXPECT_TRUE(operation->GetActionCache().empty());
  EXPECT_EQ(QueuedUse(), nullptr);

  // A moment younger it is still used.
  record = Skill(action_cache_skill_target, 300);
  ASSERT_EQ(operation->PushAction(record), 1);
  operation->m_listActionCache.front().dwTime -= CUserOperation::CACHE_LIFE_MS - 1000;
  EXPECT_EQ(operation->Tick(16), 1);
  ASSERT_NE(QueuedUse(), nullptr);
  EXPECT_EQ(QueuedUse()->id, 300);

  // Sitting, or with an AI command waiting, the player is busy.
  ForgetUses();
  record = Skill(action_cache_skill_target, 300);
  ASSERT_EQ(operation->PushAction(record), 1);
  ASSERT_NE(user->GetObjectAction()->Set(ACT_Sit, 0), nullptr);
  EXPECT_EQ(operation->Tick(16), 1);
  EXPECT_EQ(operation->GetActionCache().size(), 1u);
  Stop();
  ASSERT_NE(user->GetObjectAi()->AddFollow(user->GetObjectId()), nullptr);
  EXPECT_EQ(operation->Tick(16), 1);
  EXPECT_EQ(operation->GetActionCache().size(), 1u);
  EXPECT_EQ(QueuedUse(), nullptr);
  user->GetObjectAi()->Clear();
}

TEST_F(UserOperationTest, AMoveStartsAndClearsTheCacheTheAiAndThePendingTargetOrIsCachedWhenRefused) {
  SActionCache record = Skill(action_cache_skill_target, 10);
  ASSERT_EQ(operation->PushAction(record), 1);
  GetGsSkillClt()->SetPendingTarget(77);
  ASSERT_NE(user->GetObjectAi()->AddFollow(user->GetObjectId()), nullptr);
  EXPECT_EQ(operation->UserMoveTo(90.0f, 95.0f, 0), 1);
  float x = 0, y = 0;
  ASSERT_TRUE(Walking(&x, &y));
  EXPECT_FLOAT_EQ(x, 90.0f);
  EXPECT_FLOAT_EQ(y, 95.0f);
  EXPECT_TRUE(operation->GetActionCache().empty());
  EXPECT_EQ(GetGsSkillClt()->GetPendingTarget(), 0u);
  EXPECT_EQ(user->GetObjectAi()->GetCommandCount(), 0);

  // A player that may not move now: the move waits in the cache.
  Stop();
  user->ChangeSpecialState(SS_MOVE, false, false);
  EXPECT_EQ(operation->UserMoveTo(60.0f, 65.0f, 0), 0);
  ASSERT_EQ(operation->GetActionCache().size(), 1u);
  EXPECT_EQ(operation->GetActionCache().front().eType, action_cache_move);
  EXPECT_FLOAT_EQ(operation->GetActionCache().front().fX, 60.0f);
  EXPECT_FLOAT_EQ(operation->GetActionCache().front().fY, 65.0f);
  user->ChangeSpecialState(SS_MOVE, true, false);
  operation->ClearActionCache();

  // Under controlled movement nothing happens at all.
  user->m_specialState[3] = 0;
  EXPECT_EQ(operation->UserMoveTo(60.0f, 65.0f, 0), 1);
  EXPECT_FALSE(Walking(&x, &y));
  EXPECT_TRUE(operation->GetActionCache().empty());
  user->m_specialState[3] = 1;

  // Without a player the move is logged and cached.
  SetUser(nullptr);
  EXPECT_EQ(operation->UserMoveTo(1.0f, 2.0f, 0), 0);
  EXPECT_TRUE(LoggedError("pUser", "CUserOperation::UserMoveTo")) << All();
  EXPECT_EQ(operation->GetActionCache().size(), 1u);
  SetUser(user);
}

// A client without the skill system still walks; a cached skill request has
// no one to use it and is dropped.
TEST_F(UserOperationTest, WithoutTheSkillSystemAMoveStillWalksAndACachedSkillIsDropped) {
  CGameSystemMgr* previous = CGameSystemMgr::GetCurrent();
  CGameSystemMgr none;
  CGameSystemMgr::SetCurrent(&none);
  EXPECT_EQ(GetGsSkillClt(), nullptr);
  EXPECT_EQ(operation->UserMoveTo(90.0f, 95.0f, 0), 1);
  float x = 0, y = 0;
  EXPECT_TRUE(Walking(&x, &y));
  Stop();
  for (int32_t kind : {action_cache_skill_target, action_cache_skill_pos}) {
    SCOPED_TRACE(kind);
    SActionCache record = Skill(kind, 300);
    ASSERT_EQ(operation->PushAction(record), 1);
    EXPECT_EQ(operation->Tick(16), 1);
    EXPECT_TRUE(operation->GetActionCache().empty());
  }
  CGameSystemMgr::SetCurrent(previous);
  EXPECT_EQ(GetGsSkillClt(), FindGsSkillClt());
}

// ---- the mouse ----

TEST_F(UserOperationTest, ALeftPressOnWalkableGroundWalksThereAndEndsTheAutomaticMode) {
  const EvVector3 open(60.0f, 70.0f, 12.0f);
  ASSERT_TRUE(present.IsWalkable(open.x, open.y));
  Mouse(CPresent::MOUSE_LEFT_DOWN, open);
  float x = 0, y = 0;
  ASSERT_TRUE(Walking(&x, &y));
  EXPECT_FLOAT_EQ(x, 60.0f);
  EXPECT_FLOAT_EQ(y, 70.0f);
  EXPECT_NE(CUserOperation::s_click.dwLDownTime, 0u);
  EXPECT_TRUE(sender.m_sent.empty());

  // In the automatic mode the press also tells the server to end it.
  user->m_bAutoPlay = true;
  Mouse(CPresent::MOUSE_LEFT_DOWN, open);
  EXPECT_EQ(SentNames(), std::vector<std::string>{"user_cancel_auto"}) << All();
  user->m_bAutoPlay = false;

  // Blocked ground: no walk and nothing sent.
  Stop();
  sender.m_sent.clear();
  const EvVector3 blocked(200.0f, 300.0f, 40.0f);
  *present.m_pScene->GetTileAttrAt(blocked.x, blocked.y) |= tsl::ATTR_OBSTACLE;
  user->m_bAutoPlay = true;
  Mouse(CPresent::MOUSE_LEFT_DOWN, blocked);
  EXPECT_FALSE(Walking(&x, &y));
  EXPECT_TRUE(sender.m_sent.empty());
  user->m_bAutoPlay = false;

  // An area cursor keeps the click for itself.
  GetGameCursor()->SetCursor(game_cursor_aoe, nullptr, 0);
  Mouse(CPresent::MOUSE_LEFT_DOWN, open);
  EXPECT_FALSE(Walking(&x, &y));
}

struct ReleaseCase {
  const char* name;
  uint32_t msAgo;
  float dx;
  bool moves;
};

const ReleaseCase kReleaseCases[] = {
    {"300 ms and 100 units after the last: no move", 300, 100.0f, false},
    {"300 ms but 300 units away: a move", 300, 300.0f, true},
    {"600 ms later, close by: a move", 600, 100.0f, true},
    {"just under 256 units: no move", 300, 255.0f, false},
};

TEST_F(UserOperationTest, ALeftReleaseOnTheGroundWalksUnlessItRepeatsTheLastOneSoonAndClose) {
  for (const ReleaseCase& c : kReleaseCases) {
    SCOPED_TRACE(c.name);
    Stop();
    const EvVector3 first(50.0f, 60.0f, 10.0f);
    Mouse(CPresent::MOUSE_LEFT_UP, first);
    float x = 0, y = 0;
    ASSERT_TRUE(Walking(&x, &y));
    Stop();
    CUserOperation::s_click.dwLastMoveTime -= c.msAgo;
    const EvVector3 second(first.x + c.dx, first.y, 10.0f);
    Mouse(CPresent::MOUSE_LEFT_UP, second);
    EXPECT_EQ(Walking(&x, &y), c.moves);
    if (c.moves) {
      EXPECT_FLOAT_EQ(x, second.x);
    }
    // Push the last release far into the past for the next case.
    CUserOperation::s_click.dwLastMoveTime -= 100000;
  }
  // A release that follows a press on a creature is not a ground click.
  CGameCreature* npc = NewCreature(300, 300);
  Stop();
  Mouse(CPresent::MOUSE_LEFT_DOWN, npc);
  Mouse(CPresent::MOUSE_LEFT_UP, EvVector3(80.0f, 90.0f, 0.0f));
  float x = 0, y = 0;
  EXPECT_FALSE(Walking(&x, &y));
}

TEST_F(UserOperationTest, HoldingTheButtonWalksOnEvery512MsAndAfterTwoSecondsKeepsWalking) {
  const EvVector3 press(60.0f, 70.0f, 12.0f);
  window.m_bLButton = true;
  Mouse(CPresent::MOUSE_LEFT_DOWN, press);
  const EvVector3 cursor(90.0f, 40.0f, 18.0f);
  present.SetPickPoint(&cursor);
  float x = 0, y = 0;
  // 500 ms of frames: not yet.
  for (int i = 0; i < 5; ++i) operation->Tick(100);
  ASSERT_TRUE(Walking(&x, &y));
  EXPECT_FLOAT_EQ(x, press.x);
  operation->Tick(100);  // 600 ms: more than 512
  ASSERT_TRUE(Walking(&x, &y));
  EXPECT_FLOAT_EQ(x, cursor.x);
  EXPECT_FLOAT_EQ(y, cursor.y);
  EXPECT_EQ(operation->m_dwMoveAccum, 0u);
  EXPECT_EQ(operation->m_bKeepWalk, 0);

  // Two seconds after the press, still held: keep-walk.
  CUserOperation::s_click.dwLDownTime -= CUserOperation::KEEP_WALK_MS + 1;
  operation->Tick(16);
  EXPECT_EQ(operation->m_bKeepWalk, 1);
  EXPECT_EQ(GetGameCursor()->GetCurrentKind(), game_cursor_keep_walk);

  // Released: the walk goes on towards the cursor.
  window.m_bLButton = false;
  Mouse(CPresent::MOUSE_LEFT_UP, cursor);
  EXPECT_EQ(CUserOperation::s_click.dwLDownTime, 0u);
  const EvVector3 later(110.0f, 20.0f, 22.0f);
  present.SetPickPoint(&later);
  Stop();
  operation->Tick(513);
  ASSERT_TRUE(Walking(&x, &y));
  EXPECT_FLOAT_EQ(x, later.x);

  // The next left press ends it: the player stops and the walk pose with it.
  mine->PlayPose("walk", 1, 1.0f, true);
  Mouse(CPresent::MOUSE_LEFT_DOWN, mine->m_pGameCre);
  EXPECT_EQ(operation->m_bKeepWalk, 0);
  EXPECT_EQ(GetGameCursor()->GetCurrentKind(), game_cursor_normal);
  EXPECT_EQ(user->GetObjectAction()->GetActionType(), ACT_Clear);
  EXPECT_FALSE(mine->IsCurPose("walk"));
}

TEST_F(UserOperationTest, AButtonHeldBrieflyOrReleasedNeverStartsKeepWalk) {
  const EvVector3 press(60.0f, 70.0f, 12.0f);
  Mouse(CPresent::MOUSE_LEFT_DOWN, press);
  CUserOperation::s_click.dwLDownTime -= CUserOperation::KEEP_WALK_MS + 1;
  window.m_bLButton = false;  // the window saw the button come up
  operation->Tick(16);
  EXPECT_EQ(operation->m_bKeepWalk, 0);
  window.m_bLButton = true;
  CUserOperation::s_click.dwLDownTime += 10;  // 1991 ms held
  operation->Tick(16);
  EXPECT_EQ(operation->m_bKeepWalk, 0);
}

struct RightCase {
  const char* name;
  int32_t flags;
  bool attack;
  bool interact;
};

const RightCase kRightCases[] = {
    {"attackable", 0x1, true, false},
    {"attackable and talkable: the attack", 0x11, true, false},
    {"talkable", 0x10, false, true},
    {"another interaction bit", 0x40, false, true},
    {"neither", 0x2, false, false},
};

TEST_F(UserOperationTest, ARightClickOnACreatureSelectsItThenAttacksOrAsksToInteract) {
  for (const RightCase& c : kRightCases) {
    SCOPED_TRACE(c.name);
    Targets().clear();
    Attacks().clear();
    sender.m_sent.clear();
    COperationTestNpc* npc = NewNpc(100, 100, c.flags);
    const uint32_t id = static_cast<uint32_t>(npc->GetObjectId());
    Mouse(CPresent::MOUSE_RIGHT_DOWN, npc);
    Mouse(CPresent::MOUSE_RIGHT_UP, npc);
    EXPECT_EQ(Targets(), std::vector<uint32_t>{id});
    EXPECT_EQ(Attacks(), c.attack ? std::vector<int32_t>{5} : std::vector<int32_t>{});
    // The character frames tell the server of a new target first; the
    // operation's own messages are those after it.
    if (!sender.m_sent.empty() && sender.m_sent[0].name == "CEV_CRE_TargetChanged")
      sender.m_sent.erase(sender.m_sent.begin());
    if (c.interact) {
      ASSERT_EQ(SentNames(), std::vector<std::string>{"EV_C2S_Interactive"});
      const EvArg arg('d', id);
      EXPECT_EQ(sender.m_sent[0].bytes, RecordingSender::Expected(EvEvent::Find("EV_C2S_Interactive"), 1, &arg));
    } else {
      EXPECT_TRUE(sender.m_sent.empty());
    }
    EXPECT_EQ(CUserOperation::s_click.pPressedCre, nullptr);
  }
}

TEST_F(UserOperationTest, ClicksOnThePlayerOrReleasedOnAnotherCreatureDoNothing) {
  COperationTestNpc* a = NewNpc(100, 100, 0x11);
  COperationTestNpc* b = NewNpc(150, 100, 0x11);
  Mouse(CPresent::MOUSE_RIGHT_DOWN, user);
  Mouse(CPresent::MOUSE_RIGHT_UP, user);
  Mouse(CPresent::MOUSE_LEFT_DOWN, user);
  Mouse(CPresent::MOUSE_LEFT_UP, user);
  Mouse(CPresent::MOUSE_RIGHT_DOWN, a);
  Mouse(CPresent::MOUSE_RIGHT_UP, b);
  Mouse(CPresent::MOUSE_LEFT_DOWN, b);
  Mouse(CPresent::MOUSE_LEFT_UP, a);
  EXPECT_TRUE(Targets().empty());
  EXPECT_TRUE(Attacks().empty());
  EXPECT_TRUE(sender.m_sent.empty());
  // A left click on one creature selects it only.
  Mouse(CPresent::MOUSE_LEFT_DOWN, a);
  Mouse(CPresent::MOUSE_LEFT_UP, a);
  EXPECT_EQ(Targets(), std::vector<uint32_t>{static_cast<uint32_t>(a->GetObjectId())});
  EXPECT_TRUE(Attacks().empty());
}

TEST_F(UserOperationTest, ANullPickIsLoggedAndChangesNothing) {
  struct Case {
    int32_t kind, pickKind;
    const char* expression;
  };
  const Case cases[] = {
      {CPresent::MOUSE_LEFT_DOWN, 2, "pvVoid"},
      {CPresent::MOUSE_LEFT_UP, 2, "pvVoid"},
      {CPresent::MOUSE_LEFT_UP, 1, "pGameCre"},
      {CPresent::MOUSE_RIGHT_UP, 1, "pGameCre"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    lines.clear();
    operation->Event_Mouse(c.kind, c.pickKind, nullptr);
    EXPECT_TRUE(LoggedError(c.expression, "CUserOperation::Event_Mouse")) << All();
    float x = 0, y = 0;
    EXPECT_FALSE(Walking(&x, &y));
    EXPECT_TRUE(Targets().empty());
  }
}

// The whole way of a click: the present system picks the ground under the
// pointer and raises "Mouse"; the user operation walks the player there.
TEST_F(UserOperationTest, ALeftClickThroughThePresentSystemWalksThePlayer) {
  const EvVector3 ground(70.0f, 80.0f, 14.0f);
  present.SetPickPoint(&ground);
  present.m_pMouseOnCre = nullptr;
  ASSERT_EQ(present._OnMouse(CPresent::MOUSE_LEFT_DOWN, 5, 5), 1);
  float x = 0, y = 0;
  ASSERT_TRUE(Walking(&x, &y));
  EXPECT_FLOAT_EQ(x, 70.0f);
  EXPECT_FLOAT_EQ(y, 80.0f);
  // The game client's button goes the same way.
  Stop();
  const EvVector3 next(30.0f, 90.0f, 6.0f);
  present.SetPickPoint(&next);
  ASSERT_EQ(present._OnMouse(CPresent::MOUSE_LEFT_UP, 5, 5), 1);
  ASSERT_TRUE(Walking(&x, &y));
  EXPECT_FLOAT_EQ(x, 30.0f);
}

// ---- commands ----

struct SitCase {
  const char* name;
  void (*arrange)(CGameUser*);
  int32_t trigger;
  int after;  // the action kind afterwards
  bool message;
};

const SitCase kSitCases[] = {
    {"an idle player sits", [](CGameUser*) {}, 1, ACT_Sit, false},
    {"a button sits too", [](CGameUser*) {}, 4, ACT_Sit, false},
    {"a key release does nothing", [](CGameUser*) {}, 2, ACT_Clear, false},
    {"a sitting player stands up",
     [](CGameUser* u) { u->GetObjectAction()->Set(ACT_Sit, 0); }, 1, ACT_Clear, false},
    {"a sitting player stands up even in battle",
     [](CGameUser* u) {
       u->GetObjectAction()->Set(ACT_Sit, 0);
       u->m_bInBattle = 1;
     },
     1, ACT_Clear, false},
    {"in battle: refused with a message", [](CGameUser* u) { u->m_bInBattle = 1; }, 1, ACT_Clear, true},
    {"riding: refused with a message", [](CGameUser* u) { u->m_rideItemSerial = 5; }, 1, ACT_Clear, true},
    {"practising the soul flash: refused with a message",
     [](CGameUser* u) { u->GetObjectAction()->Set(ACT_SoulFlashPractice, 0); }, 1, ACT_SoulFlashPractice, true},
    {"dead: nothing", [](CGameUser* u) { u->m_bDead = 1; }, 1, ACT_Clear, false},
    {"on an air route: nothing", [](CGameUser* u) { u->m_airRouteId = 3; }, 1, ACT_Clear, false},
    {"a locked pose: nothing", [](CGameUser* u) { u->m_lockedPose = 4; }, 1, ACT_Clear, false},
};

TEST_F(UserOperationTest, SitOrStandSitsStandsOrRefusesInBattle) {
  for (const SitCase& c : kSitCases) {
    SCOPED_TRACE(c.name);
    Stop();
    c.arrange(user);
    chat->shown.clear();
    GetEventBroadcast()->BroadcastEvent1(&g_evSitOrStand, EvArg('i', c.trigger));
    EXPECT_EQ(user->GetObjectAction()->GetActionType(), c.after);
    // The refusal shows in the centre display.
    const clienttest::SShownChat message = clienttest::SystemNotice(LanFind("sit_err_msg"), CHAT_MSG_CENTER);
    EXPECT_EQ(chat->shown,
              c.message ? std::vector<clienttest::SShownChat>{message} : std::vector<clienttest::SShownChat>{});
    user->m_bInBattle = 0;
    user->m_rideItemSerial = 0;
    user->m_bDead = 0;
    user->m_airRouteId = 0;
    user->m_lockedPose = 0;
  }
}

TEST_F(UserOperationTest, OnlyThePlayerItselfAsksToSeeADroppedItem) {
  // The request leaves through the drop system's own sender.
  CGsNpcDropClt drop;
  RecordingSender dropSender;
  drop.m_pRemoteSender = &dropSender;
  SetGsNpcDropClt(&drop);
  CGameCreature* other = NewCreature(10, 10);
  GetEventBroadcast()->BroadcastEvent2(&g_evVidwDropItem, EvArg('p', other), EvArg('d', 42u));
  GetEventBroadcast()->BroadcastEvent2(&g_evVidwDropItem, EvArg('p', static_cast<void*>(nullptr)), EvArg('d', 42u));
  EXPECT_TRUE(dropSender.m_sent.empty());
  GetEventBroadcast()->BroadcastEvent2(&g_evVidwDropItem, EvArg('p', user), EvArg('d', 42u));
  const EvArg args[1] = {EvArg('d', 42u)};
  ASSERT_EQ(dropSender.m_sent.size(), 1u);
  EXPECT_EQ(dropSender.m_sent[0].name, "EV_C2S_ViewDropItem");
  EXPECT_EQ(dropSender.m_sent[0].bytes, RecordingSender::Expected(&g_evC2SViewDropItem, 1, args));
  EXPECT_TRUE(sender.m_sent.empty());
  SetGsNpcDropClt(nullptr);
  drop.m_pRemoteSender = nullptr;
}

TEST_F(UserOperationTest, SetUserAndShutdownEmptyTheCacheAndEndKeepWalk) {
  SActionCache record = Skill(action_cache_move, 0);
  ASSERT_EQ(operation->PushAction(record), 1);
  operation->m_bKeepWalk = 1;
  operation->m_dwMoveAccum = 300;
  GetEventBroadcast()->BroadcastEvent1(&g_evSetUser, EvArg('p', user));
  EXPECT_TRUE(operation->GetActionCache().empty());
  EXPECT_EQ(operation->m_bKeepWalk, 0);
  EXPECT_EQ(operation->m_dwMoveAccum, 0u);
  ASSERT_EQ(operation->PushAction(record), 1);
  EXPECT_EQ(operation->Shutdown(), 1);
  EXPECT_EQ(operation->m_pPresent, nullptr);
  EXPECT_TRUE(operation->GetActionCache().empty());
  // Shut down, it hears no more events.
  ASSERT_EQ(operation->PushAction(record), 1);
  GetEventBroadcast()->BroadcastEvent1(&g_evSetUser, EvArg('p', user));
  EXPECT_EQ(operation->GetActionCache().size(), 1u);
  operation->ClearActionCache();
}

TEST_F(UserOperationTest, InitWithoutAPresentSystemFailsAndTheTickNeedsThePlayersModel) {
  CUserOperation fresh;
  EXPECT_EQ(fresh.Init(nullptr), 0);
  EXPECT_TRUE(LoggedError("pPresent", "CUserOperation::Init")) << All();
  lines.clear();
  EXPECT_EQ(fresh.Tick(16), 0);
  EXPECT_TRUE(LoggedError("m_pPresent", "CUserOperation::Tick")) << All();
  SetUser(nullptr);
  EXPECT_EQ(operation->Tick(16), 0);
  EXPECT_TRUE(LoggedError("pUser", "CUserOperation::Tick")) << All();
  CGameUser* stranger = world->CreateUser();
  SetUser(stranger);
  EXPECT_EQ(operation->Tick(16), 0);
  EXPECT_TRUE(LoggedError("pPresentCre", "CUserOperation::Tick")) << All();
  SetUser(user);
}

TEST_F(UserOperationTest, TheClassRegistryMakesAnOperationWithAnEmptyCache) {
  EvClassType* type = EvClassType::FindByName("CUserOperation");
  ASSERT_NE(type, nullptr);
  ev_base::EvObject* made = type->CreateInstance();
  ASSERT_NE(made, nullptr);
  CUserOperation* created = static_cast<CUserOperation*>(made);
  EXPECT_TRUE(created->GetActionCache().empty());
  EXPECT_EQ(created->m_pPresent, nullptr);
  EXPECT_EQ(created->m_bKeepWalk, 0);
  delete made;
}

// ---- the distant walk ----

class AutoWalkTest : public UserOperationTest {
 protected:
  void SetUp() override {
    UserOperationTest::SetUp();
    scene->SetTslScene(true);
    // The player stands on tile (2, 2), in block (1, 1) of area 7.
    CGameScene::SBlockInfo block;
    block.pathKey = 7;
    scene->SetBlock(1, 1, block);
    g_mapPathNodeMgr[scene->GetSceneId()] = nodes.Mgr();
  }
  clienttest::SShownChat Message() const { return clienttest::SystemNotice(LanFind("msg_atuo_walk2")); }
  evtest::PathNodeGraph nodes;
};

TEST_F(AutoWalkTest, ANearPointWithAPathIsWalkedToDirectly) {
  GetEventBroadcast()->BroadcastEvent2(&g_evUserAutoWalkTo, EvArg('f', 300.0f), EvArg('f', 260.0f));
  float x = 0, y = 0;
  ASSERT_TRUE(Walking(&x, &y));
  EXPECT_FLOAT_EQ(x, 300.0f);
  EXPECT_FLOAT_EQ(y, 260.0f);
  EXPECT_TRUE(sender.m_sent.empty());
}

TEST_F(AutoWalkTest, AFarPointGoesByTheNearestReachablePathNode) {
  nodes.AddNode(1, 40, 40, 7);  // reachable but far
  nodes.AddNode(2, 4, 4, 7);    // nearest, but walled in
  nodes.AddNode(3, 10, 10, 7);  // the one
  nodes.AddNode(4, 3, 3, 8);    // another area
  for (int x = 3; x <= 5; ++x)
    for (int y = 3; y <= 5; ++y)
      if (x != 4 || y != 4) grid->SetTile(x, y, CWalkGrid::TILE_BLOCKED);
  const float farX = 30000.0f, farY = 100.0f;  // 1500 tiles east
  GetEventBroadcast()->BroadcastEvent2(&g_evUserAutoWalkTo, EvArg('f', farX), EvArg('f', farY));
  ASSERT_EQ(SentNames(), std::vector<std::string>{"user_auto_walk"}) << All();
  const EvArg args[] = {EvArg('i', 3), EvArg('f', farX), EvArg('f', farY)};
  EXPECT_EQ(sender.m_sent[0].bytes, RecordingSender::Expected(EvEvent::Find("user_auto_walk"), 3, args));
  float x = 0, y = 0;
  EXPECT_FALSE(Walking(&x, &y));
}

TEST_F(AutoWalkTest, EachMissingPieceIsLoggedAndShownToThePlayer) {
  struct Case {
    const char* name;
    void (*arrange)(CGameScene*, evtest::PathNodeGraph*);
    const char* expression;  // null: no line, only the message
  };
  const Case cases[] = {
      {"no reachable node", [](CGameScene*, evtest::PathNodeGraph*) {}, nullptr},
      {"no manager for the scene", [](CGameScene*, evtest::PathNodeGraph*) { g_mapPathNodeMgr.clear(); },
       "itPathNodeMgr != g_mapPathNodeMgr.end()"},
      {"a null manager", [](CGameScene* s, evtest::PathNodeGraph*) { g_mapPathNodeMgr[s->GetSceneId()] = nullptr; },
       "pPathNodeMgr"},
      {"no nodes in the area", [](CGameScene*, evtest::PathNodeGraph* n) { n->AddNode(1, 40, 40, 9); }, "pvecPathNode"},
      {"no block map",
       [](CGameScene* s, evtest::PathNodeGraph*) {
         CGameScene::SBlockInfo block;
         block.hasPathMap = false;
         s->SetBlock(1, 1, block);
       },
       "pBlockMap"},
      {"no scene terrain", [](CGameScene* s, evtest::PathNodeGraph*) { s->SetTslScene(false); }, "pTslScene"},
      {"no player", [](CGameScene*, evtest::PathNodeGraph*) { SetUser(nullptr); }, "pUser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nodes.Clear();
    nodes.AddNode(1, 40, 40, 7);
    grid->SetTile(40, 40, CWalkGrid::TILE_BLOCKED);
    c.arrange(scene, &nodes);
    chat->shown.clear();
    lines.clear();
    GetEventBroadcast()->BroadcastEvent2(&g_evUserAutoWalkTo, EvArg('f', 30000.0f), EvArg('f', 100.0f));
    EXPECT_TRUE(sender.m_sent.empty());
    EXPECT_EQ(chat->shown, std::vector<clienttest::SShownChat>{Message()});
    if (c.expression) {
      EXPECT_TRUE(LoggedError(c.expression, "CUserOperation::Event_UserAutoWalk")) << All();
    }
    // Put the scene back for the next case.
    SetUser(user);
    scene->SetTslScene(true);
    CGameScene::SBlockInfo block;
    block.pathKey = 7;
    scene->SetBlock(1, 1, block);
    g_mapPathNodeMgr[scene->GetSceneId()] = nodes.Mgr();
  }
}

}  // namespace
