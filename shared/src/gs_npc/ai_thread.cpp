#include "shared/gs_npc/ai_thread.h"

#include <lua.hpp>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "shared/gs_creature/game_creature.h"

namespace {

int32_t g_failedChecks = 0;
uint32_t g_nextSerial = 1;

std::unordered_map<uint32_t, CAIThread*>& Live() {
  static std::unordered_map<uint32_t, CAIThread*> live;
  return live;
}
std::vector<uint32_t>& Released() {
  static std::vector<uint32_t> released;
  return released;
}

}  // namespace

CAIThread::CAIThread(EvLuaScript* parent, CGameCreature* owner)
    : EvLuaThread(parent), m_pOwner(owner), m_serial(g_nextSerial++), m_bReleased(false) {
  if (m_serial == 0) m_serial = g_nextSerial++;
  Live()[m_serial] = this;
}

CAIThread::~CAIThread() { Live().erase(m_serial); }

CAIThread* CAIThread::Find(uint32_t serial) {
  auto it = Live().find(serial);
  return it == Live().end() ? nullptr : it->second;
}

void CAIThread::Release(uint32_t serial) {
  CAIThread* thread = Find(serial);
  if (!thread || thread->m_bReleased) return;
  thread->m_bReleased = true;
  thread->m_pOwner = nullptr;
  thread->m_nWaitState = EV_LUA_THREAD_NEW;
  Released().push_back(serial);
}

void CAIThread::ReapReleased() {
  std::vector<uint32_t> serials;
  serials.swap(Released());
  for (uint32_t serial : serials)
    if (CAIThread* thread = Find(serial)) EvLuaScript::DestroyThread(thread);
}

int32_t CAIThread::GetFailedChecks() { return g_failedChecks; }
void CAIThread::SetFailedChecks(int32_t value) { g_failedChecks = value; }

void CAIThread::Update(uint32_t elapsed) {
  if (m_bReleased) return;
  EvLuaThread::Update(elapsed);
  if (m_bReleased || !m_pOwner || !m_pLuaState || lua_status(m_pLuaState) != LUA_YIELD ||
      m_nWaitState != EV_LUA_THREAD_WAIT_POS)
    return;
  const float dx = std::fabs(m_pOwner->m_position.x - static_cast<float>(m_nTargetX));
  const float dy = std::fabs(m_pOwner->m_position.y - static_cast<float>(m_nTargetY));
  if (dx < POS_NEAR && dy < POS_NEAR) {
    g_failedChecks = 0;
    Resume(EV_LUA_RESUME_POS);
    return;
  }
  if (++g_failedChecks > FAILED_CHECK_LIMIT) {
    g_failedChecks = 0;
    Resume(EV_LUA_RESUME_START);
  }
}
