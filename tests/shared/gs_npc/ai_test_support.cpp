#include "ai_test_support.h"

#include <cstdio>
#include <cstdlib>

EV_OBJECT_IMPLEMENT(CTestAiNpc, CGameNpc, CTestAiNpc::CLASS_ID, nullptr)

bool CTestAiNpc::OnAiEvent(int32_t event, int32_t a, int32_t b, int32_t c) {
  char text[64];
  snprintf(text, sizeof text, "%x %d %d %d", static_cast<unsigned>(event), a, b, c);
  events.push_back(text);
  return true;
}

bool CTestAiNpc::Raised(int32_t kind) const {
  char prefix[16];
  snprintf(prefix, sizeof prefix, "%x ", static_cast<unsigned>(kind));
  for (const std::string& e : events)
    if (e.compare(0, strlen(prefix), prefix) == 0) return true;
  return false;
}

namespace npctest {

void AiTest::SetUp() {
  GameNpcTest::SetUp();
  rows = new CTestResTable<SNpc>();
  SetNpcTable(rows);
  EvSRand(7);
  srand(7);  // the probability test draws from the C library's generator
  CFsm::s_pfnCalendar = &AiTest::Calendar;
  mgr = new CAIMgr();
  GetGsNpc()->m_pAIMgr = mgr;
}

void AiTest::TearDown() {
  CFsm::s_pfnCalendar = &EvGetTime;
  GameNpcTest::TearDown();  // the NPC system deletes the manager on exit
}

SNpc& AiTest::Monster(int32_t id, int32_t view, int32_t control) {
  SNpc& r = Row(id);
  r.IsActive = true;
  r.AttackFlag = 1;
  r.ViewRange = view;
  r.ControlRange = control;
  r.MoveRange = 0;
  r.Courage = 1;
  r.Faction = 3;
  return r;
}

CTestAiNpc* AiTest::Npc(int32_t id, float x, float y) {
  CGameObject* object = world->CreateObject(CTestAiNpc::CLASS_ID, 0, id, 0);
  if (!object) return nullptr;
  CTestAiNpc* npc = static_cast<CTestAiNpc*>(object);
  npc->OnEnterWorld();
  npc->EnterScene(scene, x, y, 0);
  return npc;
}

CAIObject* AiTest::Give(CGameCreature* c, const char* type) {
  if (c->m_pAi) c->ShutdownAi();
  CAIObject* ai = mgr->CreateAI(type);
  c->m_pAi = ai;
  ai->Attach(c);
  return ai;
}

void AiTest::Pass(uint32_t seconds) {
  mgr->OnTimer(AI_TIMER_ID);
  EvNowTime += seconds;
  EvNowTick += seconds * 1000;
}

}  // namespace npctest
