// The stall system's shared half: the settings of "config/stall.lua", the
// rule that decides whether a creature may open a stall, and the two records
// of the stall protocol (a stall with its items, and its talk page). The
// class is abstract: the registry knows it by name but refuses to make it;
// the client lists its own subclass. Its lines go to the log category
// "gs_stall".
//
// Failure rule: a stall.lua that cannot be run makes Init answer false,
// which stops the start-up. A record that does not read or write answers
// false with one "gs_stall" line and is left empty, never half-filled.
// Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "shared/misc/game_system.h"

namespace ev_base {
class EvMemPacket;
class EvLog;
}  // namespace ev_base
class EvLuaBase;
class CItemInstance;
class CGameCreature;

struct SStallItem {
  int32_t id = 0;        // the stall item id, the map's key
  uint32_t serial = 0;   // the item's serial in the holder's bags
  int32_t price = 0;     // copper
  CItemInstance* pItemIns = nullptr;  // owned by the record
};

struct SStall {
  SStall() = default;
  ~SStall() { Clear(); }
  SStall(const SStall&) = delete;
  SStall& operator=(const SStall&) = delete;

  // Deletes the items the record holds and empties the map; true.
  bool Clear();
  // Writing takes the holder's items that are still in its bags and still
  // tradeable; reading makes the items from the packet.
  bool Serialize(ev_base::EvMemPacket* packet);

  uint32_t holder = 0;
  std::map<int32_t, SStallItem> items;
};

struct SStallTalkPageItem {
  bool Serialize(ev_base::EvMemPacket* packet);
  std::string first;   // the writer's name
  std::string second;  // the message
  uint32_t value = 0;  // carried with the message
};

struct SStallTalkPage {
  void Clear();
  bool Serialize(ev_base::EvMemPacket* packet);
  int32_t count = 0;
  std::list<SStallTalkPageItem> items;
};

class CGSStall : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGSStall)

 public:
  CGSStall();
  ~CGSStall() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, -1; }
  // Whether the creature may open a stall; the answer's text is left in
  // GetLastAnswer ("no_error" when it may).
  virtual bool CanStall(CGameCreature* creature);

  const std::string& GetLastAnswer() const { return m_strLastAnswer; }

  int32_t m_nOpenFlag;
  int32_t m_nMinStallLevel;
  int32_t m_nMaxSloganTextSize;
  int32_t m_nMaxStallTalkPageItemSize;
  int32_t m_nMaxStallTalkPageItemCount;
  int32_t m_nMinStallInterval;
  uint32_t m_dwSloganColorUnviewed;
  uint32_t m_dwSloganColorViewed;
  std::set<int32_t> m_stallAreas;

 protected:
  EvLuaBase* m_pScript;  // owned until Exit
  std::string m_strLastAnswer;
};

// The log category "gs_stall", made with its banner on first use; null
// without an engine.
ev_base::EvLog* GetStallLog();
// "LOG_PROCESS_ERROR(expression) at line N in place." on "gs_stall".
void StallLogProcessError(const char* expression, int line, const char* place);
