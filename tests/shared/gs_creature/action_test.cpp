#include "cre_test_support.h"
#include "shared/gs_item/item_test_system.h"

#include "shared/gs_creature/cre_events.h"

using cretest::Bytes;

namespace {

// The one presentation record of a melee release with its move parameter.
SSkillPresentParam MeleePresent(int32_t param2) {
  SSkillPresentParam present;
  present.Sex = 0;
  present.graph_Param2 = param2;
  return present;
}

class ActionTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    cre = NewCreature(100, 100);
    slot = cre->GetObjectAction();
    // Let the clear action of entering the scene run out.
    slot->Tick(ACTION_DEFAULT_DURATION);
    slot->Tick(0);
    ASSERT_EQ(slot->GetActionType(), ACT_None);
    events.Listen<&g_evCreActionBegin>();
    events.Listen<&g_evCreActionEnd>();
  }
  // Writes the slot's form and reads it back into another creature's slot.
  std::string Written() {
    ev_base::EvMemPacket p(512, 64);
    p.BeginWrite();
    EXPECT_TRUE(slot->Serialize(&p));
    return cretest::WrittenBytes(p);
  }
  CGameCreature* cre = nullptr;
  CObjectAction* slot = nullptr;
  cretest::CEventRecorder events;
};

TEST_F(ActionTest, EachKindWritesItsFormAfterTheKindAndSerial) {
  struct Case {
    int kind;
    void (*fill)(CAction*);
    std::string fields;
  } cases[] = {
      {ACT_SoulFlashPractice, [](CAction* a) { static_cast<CActionSoulFlashPractice*>(a)->m_soulFlashId = 0x1234; },
       Bytes().u16(0x1234).str()},
      {ACT_Sit, [](CAction*) {}, ""},
      {ACT_PlayPose,
       [](CAction* a) {
         static_cast<CActionPlayPose*>(a)->m_poseId = 17;
         static_cast<CActionPlayPose*>(a)->m_hold = 1;
       },
       Bytes().u16(17).u8(1).str()},
      {ACT_PrePose,
       [](CAction* a) {
         CActionPrePose* pre = static_cast<CActionPrePose*>(a);
         pre->m_sourceKind = 1;
         pre->m_sourceId = 300;
         pre->m_targetX = 1.5f;
         pre->m_targetY = 2.5f;
       },
       Bytes().u8(1).u16(300).u8(0).f32(1.5f).f32(2.5f).str()},
      {ACT_PrePose,
       [](CAction* a) {
         CActionPrePose* pre = static_cast<CActionPrePose*>(a);
         pre->m_sourceKind = 3;
         pre->m_sourceId = 301;
         pre->m_targetId = 77;
         pre->m_targetX = 9;
       },
       Bytes().u8(3).u16(301).u8(1).u32(77).str()},
      {ACT_Lead,
       [](CAction* a) {
         CActionRelease* r = static_cast<CActionRelease*>(a);
         r->m_sourceKind = 1;
         r->m_sourceId = 5;
         r->m_targetX = 3;
         r->m_targetY = 4;
         SActionResult one;
         one.targetId = 8;
         one.result = 2;
         r->m_results = {one, SActionResult()};
       },
       Bytes().u8(1).u16(5).f32(3).f32(4).u8(2).u32(8).u8(2).u32(0).u8(1).str()},
      {ACT_Clear, [](CAction*) {}, ""},
      {ACT_MoveTo,
       [](CAction* a) {
         static_cast<CActionMoveTo*>(a)->m_targetX = 10;
         static_cast<CActionMoveTo*>(a)->m_targetY = 20;
       },
       Bytes().f32(10).f32(20).str()},
      {ACT_SetPos,
       [](CAction* a) {
         static_cast<CActionSetPos*>(a)->m_x = 11;
         static_cast<CActionSetPos*>(a)->m_y = 21;
       },
       Bytes().f32(11).f32(21).str()},
      {ACT_Melee, [](CAction* a) { static_cast<CActionRelease*>(a)->m_sourceId = 6; },
       Bytes().u8(0).u16(6).f32(0).f32(0).u8(0).str()},
      {ACT_Range, [](CAction* a) { static_cast<CActionRelease*>(a)->m_sourceId = 7; },
       Bytes().u8(0).u16(7).f32(0).f32(0).u8(0).str()},
      {ACT_BeatenDown,
       [](CAction* a) {
         CActionBeatenDown* b = static_cast<CActionBeatenDown*>(a);
         b->m_sourceId = 44;
         b->m_destX = 5;
         b->m_destY = 6;
       },
       Bytes().u32(44).f32(5).f32(6).str()},
      {ACT_Air,
       [](CAction* a) {
         CActionAir* air = static_cast<CActionAir*>(a);
         air->m_routeId = 2;
         air->m_value = 3;
         air->m_pointIndex = 4;
         air->m_direction = EvVector3(0.5f, -0.5f, 1);
       },
       Bytes().u16(2).u16(3).u16(4).f32(0.5f).f32(-0.5f).f32(1).str()},
      {ACT_SoulFlashBirth, [](CAction* a) { static_cast<CActionSoulFlashBirth*>(a)->m_soulFlashId = 9; },
       Bytes().u16(9).str()},
  };
  for (const Case& c : cases) {
    CAction* action = slot->_CreateAction(c.kind, 42);
    ASSERT_NE(action, nullptr) << c.kind;
    c.fill(action);
    ev_base::EvMemPacket p(512, 64);
    p.BeginWrite();
    uint8_t kind = static_cast<uint8_t>(c.kind);
    p.SerializeValue(kind);
    ASSERT_TRUE(action->Serialize(&p)) << c.kind;
    const std::string expected = Bytes().u8(c.kind).u8(42).str() + c.fields;
    EXPECT_EQ(cretest::WrittenBytes(p), expected) << c.kind;
    // Back through the slot of another creature.
    CGameCreature* reader = NewCreature(50, 50);
    reader->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);  // its entry clear runs out
    cretest::LoadForRead(p, expected);
    CObjectAction* other = reader->GetObjectAction();
    ASSERT_TRUE(other->Serialize(&p)) << c.kind << All();
    CAction* read = c.kind == ACT_BeatenDown ? other->GetPending() : other->GetAction();
    ASSERT_NE(read, nullptr) << c.kind;
    EXPECT_EQ(read->GetKind(), c.kind);
    EXPECT_EQ(read->GetSerial(), 42);
    ev_base::EvMemPacket again(512, 64);
    again.BeginWrite();
    again.SerializeValue(kind);
    ASSERT_TRUE(read->Serialize(&again));
    EXPECT_EQ(cretest::WrittenBytes(again), expected) << c.kind;
    ActionPool::Of(c.kind)->Give(action);
    world->DestroyObject(reader, true);
  }
}

TEST_F(ActionTest, AReleaseReadGivesItsResultsTheActionsSerial) {
  const std::string bytes = Bytes().u8(ACT_Range).u8(9).u8(1).u16(5).f32(0).f32(0).u8(2).u32(70).u8(1).u32(71).u8(0).str();
  ev_base::EvMemPacket p(128, 8);
  cretest::LoadForRead(p, bytes);
  ASSERT_TRUE(slot->Serialize(&p));
  CActionRelease* r = static_cast<CActionRelease*>(slot->GetAction());
  ASSERT_EQ(r->m_results.size(), 2u);
  EXPECT_EQ(r->m_results[1].targetId, 71);
  EXPECT_EQ(r->m_results[1].result, 0);
  EXPECT_EQ(r->m_results[0].serial, 9);
  EXPECT_EQ(r->m_results[1].serial, 9);
}

TEST_F(ActionTest, BadFormsFailWithALineAndChangeNothing) {
  struct Case {
    std::string bytes;
    const char* line;
  } cases[] = {
      {Bytes().u8(14).u8(1).str(), "(eActID > ACT_None) && (eActID < ACT_Max)"},
      {Bytes().u8(200).str(), "(eActID > ACT_None) && (eActID < ACT_Max)"},
      {"", "!(pPacket->IsError())"},
      {Bytes().u8(ACT_MoveTo).u8(1).f32(3).str(), "CActionMoveTo::Serialize"},
      {Bytes().u8(ACT_MoveTo).str(), "CAction::Serialize"},
      {Bytes().u8(ACT_Lead).u8(1).u8(1).u16(5).f32(0).f32(0).u8(3).u32(1).u8(1).str(), "SActionResult::Serialize"},
      {Bytes().u8(ACT_Air).u8(1).u16(1).str(), "CActionAir::Serialize"},
  };
  for (const Case& c : cases) {
    lines.clear();
    ev_base::EvMemPacket p(128, 8);
    cretest::LoadForRead(p, c.bytes);
    EXPECT_FALSE(slot->Serialize(&p)) << c.line;
    EXPECT_TRUE(LoggedPart(c.line)) << c.line << All();
    EXPECT_EQ(slot->GetAction(), nullptr);
  }
  for (int kind = 1; kind < ACT_Max; ++kind) EXPECT_EQ(ActionPool::Of(kind)->GetInUse(), 0) << kind;
  lines.clear();
  EXPECT_FALSE(slot->Serialize(nullptr));
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(pPacket) at line")) << All();
  EXPECT_TRUE(LoggedPart("in CObjectAction::Serialize.\n")) << All();
  CAction* action = slot->_CreateAction(ACT_MoveTo, 1);
  EXPECT_FALSE(action->Serialize(nullptr));
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(pPacket) at line")) << All();
  EXPECT_TRUE(LoggedPart("in CActionMoveTo::Serialize.\n")) << All();
  ActionPool::Of(ACT_MoveTo)->Give(action);
}

TEST_F(ActionTest, AKindByteOfZeroLeavesTheCurrentActionRunning) {
  ASSERT_NE(slot->SetPlayPose(3, 1, 0), nullptr);
  ev_base::EvMemPacket p(16, 8);
  cretest::LoadForRead(p, Bytes().u8(0).str());
  EXPECT_TRUE(slot->Serialize(&p));
  EXPECT_EQ(slot->GetActionType(), ACT_PlayPose);
  EXPECT_EQ(Written().substr(0, 1), Bytes().u8(ACT_PlayPose).str());
}

TEST_F(ActionTest, ActionsAreReplacedOnlyByPriority) {
  // (current, new, accepted)
  struct Case {
    int current, next;
    bool accepted;
  } cases[] = {
      {ACT_None, ACT_MoveTo, true},        {ACT_MoveTo, ACT_PlayPose, true},
      {ACT_SetPos, ACT_BeatenDown, false}, {ACT_SetPos, ACT_MoveTo, false},
      {ACT_SetPos, ACT_SetPos, true},      {ACT_BeatenDown, ACT_MoveTo, false},
      {ACT_BeatenDown, ACT_BeatenDown, false}, {ACT_BeatenDown, ACT_SetPos, true},
      {ACT_MoveTo, ACT_BeatenDown, true},  {ACT_Clear, ACT_Clear, false},
      {ACT_Sit, ACT_Sit, false},           {ACT_Air, ACT_Sit, false},
      {ACT_SoulFlashPractice, ACT_Sit, false}, {ACT_PlayPose, ACT_Sit, true},
  };
  for (const Case& c : cases) {
    CGameCreature* one = NewCreature(200, 200);
    CObjectAction* s = one->GetObjectAction();
    s->Tick(ACTION_DEFAULT_DURATION);
    if (c.current != ACT_None) {
      ASSERT_NE(s->Set(c.current, 0), nullptr) << c.current;
    }
    CAction* next = s->Set(c.next, 0);
    EXPECT_EQ(next != nullptr, c.accepted) << c.current << " -> " << c.next;
    EXPECT_EQ(s->GetActionType(), c.accepted ? c.next : c.current) << c.current << " -> " << c.next;
    if (c.accepted && c.current != ACT_None) {
      EXPECT_EQ(next->m_nPrevKind, c.current);
    }
    world->DestroyObject(one, true);
  }
}

TEST_F(ActionTest, TheDeadAcceptOnlyKnockBacksAndPlacementsAndSittingNeedsPeace) {
  cre->m_bDead = 1;
  EXPECT_EQ(slot->SetMoveTo(1, 1, 0), nullptr);
  EXPECT_EQ(slot->Set(ACT_Sit, 0), nullptr);
  EXPECT_NE(slot->SetPos(1, 1, 0), nullptr);
  cre->m_bDead = 0;
  CGameCreature* fighter = NewCreature(50, 50);
  fighter->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
  fighter->m_bInBattle = 1;
  EXPECT_EQ(fighter->GetObjectAction()->Set(ACT_Sit, 0), nullptr);
  fighter->ChangeSpecialState(SS_MOVE, false, false);
  fighter->m_bInBattle = 0;
  EXPECT_EQ(fighter->GetObjectAction()->SetMoveTo(1, 1, 0), nullptr);
}

TEST_F(ActionTest, SittingRaisesRegenerationOnceAndItsEndLowersIt) {
  ASSERT_NE(slot->Set(ACT_Sit, 0), nullptr);
  slot->Tick(10);
  EXPECT_EQ(cre->GetData().m_hpReg.percent, 200);
  EXPECT_EQ(cre->GetData().m_mpReg.percent, 200);
  EXPECT_EQ(slot->Set(ACT_Sit, 0), nullptr);
  slot->Tick(10);
  EXPECT_EQ(cre->GetData().m_hpReg.percent, 200);
  ASSERT_NE(slot->SetMoveTo(300, 100, 0), nullptr);
  EXPECT_EQ(cre->GetData().m_hpReg.percent, 100);
  EXPECT_EQ(cre->GetData().m_mpReg.percent, 100);
}

TEST_F(ActionTest, ASetPosReplacedBeforeItsFirstTickStillPlacesTheCreature) {
  ASSERT_NE(slot->SetPos(321, 123, 0), nullptr);
  ASSERT_NE(slot->SetPos(50, 60, 0), nullptr);
  EXPECT_FLOAT_EQ(cre->m_position.x, 321);
  slot->Tick(5);
  EXPECT_FLOAT_EQ(cre->m_position.x, 50);
  EXPECT_EQ(slot->GetActionType(), ACT_None);  // ends on its first tick
}

TEST_F(ActionTest, TimedKindsEndWhenTheirDurationRunsOut) {
  CActionPlayPose* pose = slot->SetPlayPose(2, 0, 0);
  ASSERT_NE(pose, nullptr);
  pose->m_nDuration = 300;
  slot->Tick(299);
  EXPECT_EQ(slot->GetActionType(), ACT_PlayPose);
  slot->Tick(1);
  EXPECT_EQ(slot->GetActionType(), ACT_None);
  EXPECT_EQ(events.Fired("cre action begin"), 1);
  EXPECT_EQ(events.Fired("cre action end"), 1);
  CActionPlayPose* held = slot->SetPlayPose(2, 1, 0);
  held->m_nDuration = 10;
  slot->Tick(1000);
  EXPECT_EQ(slot->GetActionType(), ACT_PlayPose);
}

TEST_F(ActionTest, DeletingAnActionTwiceIsLoggedEachTime) {
  CAction* action = slot->Set(ACT_Clear, 0);
  ASSERT_NE(action, nullptr);
  slot->DeleteAction(action, nullptr);
  lines.clear();
  slot->DeleteAction(action, nullptr);
  slot->DeleteAction(action, nullptr);
  EXPECT_EQ(Count("ERRO The action \x06 has been deleted twice.\r\n"), 2) << All();
  EXPECT_EQ(events.Fired("cre action end"), 1);
}

TEST_F(ActionTest, AKnockBackReadFromAPacketWaitsForItsHitOrASecond) {
  const std::string bytes = Bytes().u8(ACT_BeatenDown).u8(3).u32(55).f32(140).f32(100).str();
  EvNowTick = 10000;
  ev_base::EvMemPacket p(64, 8);
  cretest::LoadForRead(p, bytes);
  ASSERT_TRUE(slot->Serialize(&p));
  EXPECT_EQ(slot->GetActionType(), ACT_None);
  ASSERT_NE(slot->GetPending(), nullptr);
  slot->ApplyPendingBeatenDown(54);  // another source: nothing
  EXPECT_NE(slot->GetPending(), nullptr);
  slot->ApplyPendingBeatenDown(55);
  EXPECT_EQ(slot->GetActionType(), ACT_BeatenDown);
  EXPECT_EQ(slot->GetPending(), nullptr);

  CGameCreature* other = NewCreature(300, 300);
  CObjectAction* s = other->GetObjectAction();
  cretest::LoadForRead(p, bytes);
  ASSERT_TRUE(s->Serialize(&p));
  EvNowTick = 10999;
  s->Tick(1);  // the clear action of entering is current
  EXPECT_NE(s->GetPending(), nullptr);
  EvNowTick = 11001;
  s->Tick(1);
  EXPECT_EQ(s->GetPending(), nullptr);
  EXPECT_EQ(s->GetActionType(), ACT_BeatenDown);
}

TEST_F(ActionTest, PoolsGrowByChunksOfAHundredAndTakeBackWhatTheyGave) {
  ActionPool* pool = ActionPool::Of(ACT_SoulFlashBirth);
  const int capacity = pool->GetCapacity();
  const int inUse = pool->GetInUse();
  std::vector<CAction*> taken;
  const int room = capacity - inUse;
  for (int i = 0; i < room + 1; ++i) taken.push_back(slot->_CreateAction(ACT_SoulFlashBirth, 1));
  EXPECT_EQ(pool->GetCapacity(), capacity + 100);
  EXPECT_EQ(pool->GetInUse(), inUse + room + 1);
  for (CAction* a : taken) pool->Give(a);
  EXPECT_EQ(pool->GetInUse(), inUse);
  EXPECT_EQ(ActionPool::Of(0), nullptr);
  EXPECT_EQ(ActionPool::Of(ACT_Max), nullptr);
  EXPECT_TRUE(CObjectAction_StaticInit());
}

TEST_F(ActionTest, AReleaseBeginsWithItsPoseTimeOrFailsWithoutParameters) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  SReleaseParam& param = items.AddSkill(12).Release;
  param.PoseTime = 700;
  param.PresentParams.push_back(MeleePresent(7));
  CActionRelease* range = static_cast<CActionRelease*>(slot->Set(ACT_Range, 0));
  range->m_sourceKind = RELEASE_SOURCE_SKILL;
  range->m_sourceId = 12;
  range->m_targetX = 100;
  range->m_targetY = 150;
  slot->Tick(0);
  EXPECT_EQ(range->m_nDuration, 700u);
  EXPECT_FLOAT_EQ(cre->m_direction.y, 50);
  slot->Tick(700);
  EXPECT_EQ(slot->GetActionType(), ACT_None);
  CActionRelease* lead = static_cast<CActionRelease*>(slot->Set(ACT_Lead, 0));
  lead->m_sourceKind = RELEASE_SOURCE_ITEM;
  lead->m_sourceId = 12;
  slot->Tick(0);
  EXPECT_EQ(slot->GetActionType(), ACT_None);
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(pActionRelease->m_pReleaseParam)")) << All();
  // An item's release parameters are its template's.
  items.AddClass(13, 30).m_ReleaseParam.PoseTime = 400;
  lead = static_cast<CActionRelease*>(slot->Set(ACT_Lead, 0));
  lead->m_sourceKind = RELEASE_SOURCE_ITEM;
  lead->m_sourceId = 13;
  slot->Tick(0);
  EXPECT_EQ(lead->m_nDuration, 400u);
}

TEST_F(ActionTest, AMeleeWithAnUnknownMoveParameterFails) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  SReleaseParam& param = items.AddSkill(13).Release;
  param.PoseTime = 500;
  param.PresentParams.push_back(MeleePresent(3));
  CActionMelee* melee = static_cast<CActionMelee*>(slot->Set(ACT_Melee, 0));
  melee->m_sourceKind = RELEASE_SOURCE_SKILL;
  melee->m_sourceId = 13;
  slot->Tick(0);
  EXPECT_EQ(slot->GetActionType(), ACT_None);
  EXPECT_TRUE(Logged("ERRO skill 13 weapon 0 param2 3\n")) << All();
}

TEST_F(ActionTest, CreSetPositionClearsPlacesAndAnnounces) {
  events.Listen<&g_evCreatureSetPosition>();
  ASSERT_NE(slot->SetMoveTo(500, 500, 0), nullptr);
  EXPECT_TRUE(CreSetPosition(cre, 40, 41, true));
  EXPECT_EQ(slot->GetActionType(), ACT_Clear);
  EXPECT_FLOAT_EQ(cre->m_position.y, 41);
  EXPECT_EQ(events.Fired("creature_set_position"), 1);
  EXPECT_FALSE(CreSetPosition(nullptr, 0, 0, false));
}

}  // namespace
