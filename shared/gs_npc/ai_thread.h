// A script coroutine of the AI script that belongs to one creature (an
// NPC's event script). Besides the host's timed and frame waits it resumes a
// "waitpos" once its creature stands within 10 map units of the point on
// both axes (the wait answers 3); a count of failed position checks shared
// by every such thread gives up after 20000 checks and resumes with 0.
//
// The creature's destruction releases its threads: a released thread never
// resumes again and is deleted by ReapReleased (the AI pass), never while
// the script host may be walking its thread list or running the coroutine.
// Threads are found again by serial, so a stale serial finds nothing.
#pragma once

#include <cstdint>

#include "script/ev_lua.h"

class CGameCreature;

class CAIThread : public EvLuaThread {
 public:
  enum { POS_NEAR = 10, FAILED_CHECK_LIMIT = 20000 };

  CAIThread(EvLuaScript* parent, CGameCreature* owner);
  ~CAIThread() override;
  void Update(uint32_t elapsed) override;

  CGameCreature* GetOwner() const { return m_pOwner; }
  uint32_t GetSerial() const { return m_serial; }
  bool IsReleased() const { return m_bReleased; }

  // The live thread of that serial, or null.
  static CAIThread* Find(uint32_t serial);
  // Stops the thread for good and queues it for deletion.
  static void Release(uint32_t serial);
  // Deletes the released threads (the AI manager's pass and exit).
  static void ReapReleased();
  static int32_t GetFailedChecks();
  static void SetFailedChecks(int32_t value);

 private:
  CGameCreature* m_pOwner;
  uint32_t m_serial;
  bool m_bReleased;
};
