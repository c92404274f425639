// The present events: each handler changes the creature its event names and
// no other; floating messages go over the player's own creature only; after
// Shutdown every handler logs "m_pPresent" and changes nothing. The
// subscriptions are made once, in order, on the engine's broadcast.
#include <cstdint>
#include <string>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "base/core/ev_event.h"
#include "game_client/present/present_scene_test_support.h"
#include "game_client/gs_chat/chat_sink.h"
#include "game_client/client_test_support.h"
#include "game_client/present/present_test_support.h"
#include "ui/widgets/evui_editbox.h"
#include "present/present_event.h"
#include "present/user_operation.h"
#include "script/ev_lua.h"
#include "ui/evui_desktop.h"
#include "ui/evui_script.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/misc/gs_localize.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "shared/gs_sync/sync_events.h"

namespace presenttest {
namespace {

class PresentEventTest : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    PutPosedActor("m/gate.koa", "body", false, {"wait", "open", "opened", "stick", "flap"});
    PutEffectActor("m/", "eff");
    PutEffectActor("m/", "eff_levelup");
    gateRow = row;
    gateRow.id = 2;
    gateRow.act = "gate";
    present.SetScene(&presentScene);
    events.m_pPresent = &present;
    presenttest::DropFloated();
    lines.clear();
  }
  CGameCreature* Gate(float x) {
    CGameCreature* cre = NewCreature(x, 10);
    cre->m_pModel = &gateRow;
    return cre;
  }
  static std::string Pose(CPresentCreature* shown) {
    const SPose* pose = shown->m_pGraph ? shown->m_pGraph->GetCurrentPose() : nullptr;
    return pose ? pose->m_name : std::string();
  }
  static uint32_t Id(const CGameCreature* cre) { return static_cast<uint32_t>(cre->GetObjectId()); }

  SModel gateRow;
  CPresentEvent events;
};

TEST_F(PresentEventTest, EachHandlerChangesTheCreatureItNamesAndNoOther) {
  CGameCreature* a = Gate(10);
  CGameCreature* b = Gate(30);
  CPresentCreature* shownA = Enter(a);
  CPresentCreature* shownB = Enter(b);
  ASSERT_TRUE(shownA && shownB) << All();

  events.Event_DoorOpened(a);
  EXPECT_EQ(Pose(shownA), "open");
  EXPECT_NE(Pose(shownB), "open");
  events.Event_StickFlag(b);
  EXPECT_EQ(Pose(shownB), "stick");
  EXPECT_EQ(Pose(shownA), "open");
  events.Event_DoorClosed(a);
  EXPECT_EQ(Pose(shownA), "open") << "a closed door keeps its pose";

  events.Event_AddCreEff(Id(a), "eff", "root");
  EXPECT_NE(shownA->GetEffect("eff", 0).pGraph, nullptr);
  EXPECT_EQ(shownB->GetEffect("eff", 0).pGraph, nullptr);
  EXPECT_EQ(shownA->GetEffect("eff", 0).flags, 1u);
  events.Event_CreatureLevelUp(b);
  EXPECT_NE(shownB->GetEffect("eff_levelup", 0).pGraph, nullptr);
  EXPECT_EQ(shownA->GetEffect("eff_levelup", 0).pGraph, nullptr);
  events.Event_CreatureBeTamedShow(Id(a), 0);
  EXPECT_NE(shownA->GetEffect("eff_levelup", 0).pGraph, nullptr);

  a->m_scale = 2.0f;
  events.Event_CreatureScaleChanged(a);
  EXPECT_FLOAT_EQ(shownA->m_fScaleTarget, 2.0f);
  EXPECT_FLOAT_EQ(shownB->m_fScaleTarget, 1.0f);
  b->m_bFrozen = 1;
  events.Event_CreatureFreezeStateChanged(b);
  EXPECT_EQ(shownB->m_bFrozen, 1);
  EXPECT_EQ(shownA->m_bFrozen, 0);
  a->m_bForceColor = 1;
  a->m_forceColor[0] = 0.5f;
  events.Event_CreatureForceColorChanged(a);
  EXPECT_EQ(shownA->m_bForceColor, 1);
  EXPECT_FLOAT_EQ(shownA->m_vForceColor.x, 0.5f);
  EXPECT_EQ(shownB->m_bForceColor, 0);

  events.Event_ChatPlaneText(Id(b), "hello");
  ASSERT_NE(shownB->m_pHud, nullptr);
  ASSERT_NE(shownB->m_pHud->GetSpeakBox(), nullptr) << All();
  EXPECT_EQ(shownB->m_pHud->GetSpeakBox()->getText(), "hello");
  EXPECT_NE(shownB->m_pHud->GetSpeakStart(), 0u);
  EXPECT_EQ(shownA->m_pHud->GetSpeakBox()->getText(), "");
  EXPECT_EQ(shownA->m_pHud->GetSpeakStart(), 0u);
  // Unknown ids and creatures without a present creature change nothing.
  events.Event_ChatPlaneText(99999, "lost");
  events.Event_CreatureLevelUp(NewCreature(50, 50));
  EXPECT_FALSE(LoggedError("pPresentCre", "CPresentEvent::Event_ChatPlaneText")) << All();
  events.Event_AddCreEff(99999, "eff", "root");
  EXPECT_TRUE(LoggedError("pPresentCre", "CPresentEvent::Event_AddCreEff")) << All();
  events.Event_AddCreEff(Id(a), nullptr, "root");
  EXPECT_TRUE(LoggedError("pcszEff", "CPresentEvent::Event_AddCreEff")) << All();
}

TEST_F(PresentEventTest, TheGmSwitchAndFloatingMessagesConcernOnlyThePlayer) {
  CGameUser* user = NewUser(0, 0);
  CGameCreature* other = NewCreature(20, 20);
  CPresentCreature* mine = Enter(user);
  CPresentCreature* theirs = Enter(other);
  ASSERT_TRUE(mine && theirs) << All();
  events.RecvEvent_GmShowHide(false);
  EXPECT_FLOAT_EQ(mine->m_fAlphaTarget, 0.5f);
  EXPECT_FALSE(user->m_bGmShow);
  EXPECT_FLOAT_EQ(theirs->m_fAlphaTarget, 1.0f);
  events.RecvEvent_GmShowHide(true);
  EXPECT_FLOAT_EQ(mine->m_fAlphaTarget, 1.0f);

  events.Event_CreatureEnterBattle(other);
  EXPECT_TRUE(presenttest::Floated().empty());
  events.Event_CreatureEnterBattle(user);
  ASSERT_EQ(presenttest::Floated().size(), 1u);
  const FloatMessage item = presenttest::Floated()[0];
  EXPECT_EQ(item.category, 32u);
  EXPECT_EQ(item.colour, 0xFF00FF00u);
  EXPECT_EQ(item.text, LanFind("float_msg_enter_battle"));
  EXPECT_FLOAT_EQ(item.glyphWidth, 9.0f);
  EXPECT_FLOAT_EQ(item.glyphHeight, 12.0f);
  // Race points of kind 1 and amount 0, and of kind 3, float nothing.
  presenttest::DropFloated();
  events.RecvEvent_GetRacePoint(1, 0);
  events.RecvEvent_GetRacePoint(3, 50);
  EXPECT_TRUE(presenttest::Floated().empty());
  events.RecvEvent_GetRacePoint(2, 7);
  ASSERT_EQ(presenttest::Floated().size(), 1u);
  EXPECT_EQ(presenttest::Floated()[0].colour, 0xFF7000D0u);
  // An honour loss floats nothing; a gain does.
  presenttest::DropFloated();
  events.Event_UserHonorPointsChanged(user, -5);
  EXPECT_TRUE(presenttest::Floated().empty());
  events.Event_UserHonorPointsChanged(user, 5);
  EXPECT_EQ(presenttest::Floated().size(), 1u);
}

// With a chat system that keeps the lines it is given, and the honour texts.
class PresentEventChatTest : public PresentEventTest {
 protected:
  void SetUp() override {
    m_withChatSink = true;
    m_moreFiles.push_back({"local/chs/language/message.csv",
                           clienttest::Read(std::string(EV_CLIENT_DIR) + "/local/chs/language/message.csv") +
                               "msg_honor_points_add,gained %d\nmsg_honor_points_remove,lost %d\n"});
    PresentEventTest::SetUp();
  }
};

TEST_F(PresentEventChatTest, AnHonourChangeTellsItsSizeInTheChatAndTheWidestLossStaysPositive) {
  CGameUser* user = NewUser(0, 0);
  clienttest::CChatSinkClt* chat = clienttest::GetChatSink();
  ASSERT_NE(chat, nullptr) << All();
  struct {
    int32_t delta;
    const char* line;
  } const cases[] = {{5, "gained 5"},
                     {-5, "lost 5"},
                     {0, "lost 0"},
                     {INT32_MAX, "gained 2147483647"},
                     {INT32_MIN, "lost 2147483647"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta);
    chat->shown.clear();
    events.Event_UserHonorPointsChanged(user, c.delta);
    ASSERT_EQ(chat->shown.size(), 1u);
    EXPECT_EQ(chat->shown[0].text, c.line);
  }
  // After the presentation's shutdown the change tells nothing.
  ASSERT_TRUE(events.Shutdown());
  chat->shown.clear();
  events.Event_UserHonorPointsChanged(user, 5);
  events.Event_UserHonorPointsChanged(user, -5);
  EXPECT_TRUE(chat->shown.empty());
}

TEST_F(PresentEventTest, AfterShutdownEveryHandlerLogsTheMissingPresentSystem) {
  CGameCreature* a = Gate(10);
  CPresentCreature* shownA = Enter(a);
  ASSERT_NE(shownA, nullptr) << All();
  ASSERT_TRUE(events.Shutdown());
  lines.clear();
  events.Event_DoorOpened(a);
  events.Event_AddCreEff(Id(a), "eff", "root");
  events.Event_ItemEquipmentChanged(a, 0, 0);
  EXPECT_TRUE(LoggedError("m_pPresent", "CPresentEvent::Event_DoorOpened")) << All();
  EXPECT_TRUE(LoggedError("m_pPresent", "CPresentEvent::Event_AddCreEff")) << All();
  EXPECT_TRUE(LoggedError("m_pPresent", "CPresentEvent::Event_ItemEquipmentChanged")) << All();
  EXPECT_EQ(shownA->GetEffect("eff", 0).pGraph, nullptr);
  EXPECT_NE(Pose(shownA), "open");
  // A buff of another creature than the player's, as the world empties.
  NewUser(50, 10);
  lines.clear();
  events.OnEvent_SkillBuffRemoved(a, 5);
  EXPECT_TRUE(LoggedError("m_pPresent", "CPresentEvent::OnEvent_SkillBuffRemoved")) << All();
  size_t once = 0;
  for (const std::string& line : lines) once += line.find("LOG_PROCESS_ERROR(") != std::string::npos;
  EXPECT_EQ(once, 1u) << All();
  EXPECT_FALSE(events.Init(nullptr));
  EXPECT_TRUE(LoggedError("pPresent", "CPresentEvent::Init")) << All();
}

TEST_F(PresentEventTest, TheClientsPresentEventsHearTheLevelUpThroughTheBroadcast) {
  CPresent* global = GetPresent();
  ASSERT_EQ(GetPresentEvent()->m_pPresent, global);
  global->SetScene(&presentScene);
  CGameCreature* a = Gate(10);
  global->Event_CreatureEnterScene(a, scene);
  CPresentCreature* shown = global->FindPresentCreature(Id(a));
  ASSERT_NE(shown, nullptr) << All();
  GetEventBroadcast()->BroadcastEvent1(&g_evCreLevelUp, EvArg('p', a));
  EXPECT_NE(shown->GetEffect("eff_levelup", 0).pGraph, nullptr);
  global->SetScene(nullptr);
}

TEST_F(PresentEventTest, TheServersEffectEventReachesTheClientsPresentEvents) {
  CPresent* global = GetPresent();
  global->SetScene(&presentScene);
  CGameCreature* a = Gate(10);
  global->Event_CreatureEnterScene(a, scene);
  CPresentCreature* shown = global->FindPresentCreature(Id(a));
  ASSERT_NE(shown, nullptr) << All();
  GetEventBroadcast()->BroadcastEvent3(&g_evSevAddCreatureEffect, EvArg('d', Id(a)), EvArg('s', "eff"),
                                       EvArg('s', "root"));
  EXPECT_NE(shown->GetEffect("eff", 0).pGraph, nullptr) << All();
  global->SetScene(nullptr);
}

TEST_F(PresentEventTest, AnEquipmentOrSoulFlashChangeOfAnUnshownCreatureIsSilent) {
  CGameCreature* unseen = Gate(10);
  lines.clear();
  events.Event_ItemEquipmentChanged(unseen, 0, 0);
  events.Event_SoulFlashChanged(unseen, 0);
  EXPECT_FALSE(LoggedError("pPresentCre", "CPresentEvent::Event_ItemEquipmentChanged")) << All();
  EXPECT_FALSE(LoggedError("pPresentCre", "CPresentEvent::Event_SoulFlashChanged")) << All();
  EXPECT_TRUE(lines.empty()) << All();
}

// Hears the sit-or-stand requests of the UI's scripts.
class PoseSitListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(PoseSitListener)

 public:
  ~PoseSitListener() override { FreeAllSubscriptions(this); }
  void OnSit(int32_t value) { seen.push_back(value); }
  std::vector<int32_t> seen;
};
EV_OBJECT_IMPLEMENT(PoseSitListener, ev_base::EvObject, 0, nullptr)

// The UI script's action plays the pose on the player's own creature with its
// loop flag and speed, and the keep flag makes it the pose the creature comes
// back to; "sitdown" plays nothing and asks to sit or stand.
TEST_F(PresentEventTest, TheUiScriptsActionPlaysAPoseOnThePlayersCreatureOrAsksToSit) {
  CPresent* global = GetPresent();
  global->SetScene(&presentScene);
  CGameCreature* other = Gate(30);
  global->Event_CreatureEnterScene(other, scene);
  CGameUser* me = NewUser(10, 10);
  me->m_pModel = &gateRow;
  global->Event_CreatureEnterScene(me, scene);
  CPresentCreature* shown = global->FindPresentCreature(Id(me));
  CPresentCreature* shownOther = global->FindPresentCreature(Id(other));
  ASSERT_TRUE(shown && shownOther) << All();
  PoseSitListener listener;
  GetEventBroadcast()->Subscribe(&g_evSitOrStand, &listener, EV_HANDLER(&PoseSitListener::OnSit));
  EvLuaBase* s = ui::EvUiGetDesktop().GetScript()->GetMainScript();
  ASSERT_NE(s, nullptr);
  const std::string kept = shown->m_strLoopPose;
  ASSERT_TRUE(s->DoString("PlayAction('open', false, 1.5, false)")) << s->GetError();
  EXPECT_EQ(Pose(shown), "open");
  EXPECT_NE(Pose(shownOther), "open");
  EXPECT_EQ(shown->m_strLoopPose, kept) << "not kept";
  ASSERT_TRUE(s->DoString("PlayAction('flap', true, 2, true)")) << s->GetError();
  EXPECT_EQ(Pose(shown), "flap");
  EXPECT_EQ(shown->m_strLoopPose, "flap");
  EXPECT_FLOAT_EQ(shown->m_fLoopPoseSpeed, 2.0f);
  EXPECT_EQ(shown->m_bLoopPoseLoop, 1);
  EXPECT_TRUE(listener.seen.empty());
  ASSERT_TRUE(s->DoString("PlayAction('sitdown', true, 1, true)")) << s->GetError();
  EXPECT_EQ(Pose(shown), "flap");
  EXPECT_EQ(shown->m_strLoopPose, "flap");
  EXPECT_EQ(listener.seen, std::vector<int32_t>{4});
  global->SetScene(nullptr);
}

}  // namespace
}  // namespace presenttest
