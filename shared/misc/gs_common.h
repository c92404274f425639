// Small look-ups that many game-system files share: the process logs, the
// script manager, and which way a record packet runs. None of them makes the
// base object: before it exists they give null.
#pragma once

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"

class EvScriptMgr;

// The root log, or null.
inline ev_base::EvLog* RootLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }
// The "Base" log category, or null.
inline ev_base::EvLog* BaseLog() { return g_pEvBase ? g_pEvBase->GetBaseLog() : nullptr; }
// The script engine when it is running as one, else null.
EvScriptMgr* ScriptMgr();
// A record packet being read (loaded) rather than written.
inline bool Reading(const ev_base::EvMemPacket& p) { return p.GetMode() == ev_base::EvMemPacket::MODE_READ; }
// The bytes a packet holds past its read or write position.
inline int Remaining(const ev_base::EvMemPacket& p) { return p.GetByteLimit() - p.GetBytePosition(); }
// Raises the packet's error flag: what was read cannot be (a count the bytes
// left cannot hold, say), so nothing after it is read either.
inline void RaiseError(ev_base::EvMemPacket& p) {
  if (!p.IsError()) p.SetPositions(p.GetByteLimit() + 1, 0);
}
// Reads the 32-bit count of a list whose entries take at least minEntryBytes
// each. False, with the count 0 and the packet's error flag raised, when the
// count cannot be read or the bytes left cannot hold that many entries.
inline bool ReadCount(ev_base::EvMemPacket& p, int minEntryBytes, uint32_t* count) {
  *count = 0;
  uint32_t read = 0;
  if (!p.ReadBytes(&read, 4)) return false;
  if (read > static_cast<uint32_t>(Remaining(p) / minEntryBytes)) {
    RaiseError(p);
    return false;
  }
  *count = read;
  return true;
}
// Logs the text on the root log and answers false: a failed step of a load.
bool Fail(const char* text);
