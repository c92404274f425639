// The shared instance system ("ectype" in [game system]): one definition per
// row of "ectype/ectype.csv" with the rules of who may enter (opening hours,
// a daily entry limit, PK state, faction, raid, level, items, requirement
// expressions), the entry and exit points and an optional script per
// instance. The class is abstract: client and server make their own
// subclasses, which call Init and Exit from theirs.
//
// Failure rule: a table that does not open, a row without "ID", a bad entry
// or exit point or an instance script that does not run fails Init with
// "初始化 [ECTYPE] 表格出错" on the root log; lookups never assert (only
// GetGsEctype does, when the system is missing). A refused entry leaves its
// reason in the definition's last error text.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/data/ev_expression.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/game_system.h"
#include "shared/misc/inline_list.h"
#include "shared/misc/record_blocks.h"

class CGameCreature;
class EvLuaBase;
namespace ev_base {
class EvMemPacket;
}

enum {
  ECTYPE_REQ_ITEMS = 5,
  ECTYPE_REQ_TEXTS = 6,
  ECTYPE_EVENT_FLAGS = 52,  // indexes 1 to 51 used
  ECTYPE_TYPE_DUNGEON = 3,
  ECTYPE_ANY_FACTION = 2,
};

// The script callbacks an instance kind asks for ("Event").
enum : uint32_t {
  ECTYPE_EV_ENTER_BATTLE = 0x1,
  ECTYPE_EV_LEAVE_BATTLE = 0x2,
  ECTYPE_EV_TIMER = 0x4,
  ECTYPE_EV_LAUNCH_SELF_SCRIPT = 0x8,
};

struct SEctypePoint {
  int32_t x = 0, y = 0, z = 0;
};

// One instance definition.
struct SEctypeInfo {
  SEctypeInfo();
  virtual ~SEctypeInfo();
  SEctypeInfo(const SEctypeInfo&) = delete;
  SEctypeInfo& operator=(const SEctypeInfo&) = delete;

  // The script class name of the object.
  virtual const char* GetScriptClassName() const { return "SEctypeInfo"; }

  bool IsOpen() const;
  bool CanEnter(CGameCreature* creature);
  const std::string& GetLastError() const { return m_strLastError; }
  std::string GetReqOtherText(int index) const;
  void RegisterEvent(int32_t n);
  void DeregisterEvent(int32_t n);
  bool IsEventRegistered(int32_t n) const { return n >= 1 && n < ECTYPE_EVENT_FLAGS && m_events[n]; }

  int32_t m_ectypeId;
  int32_t m_sceneId;
  int32_t m_type;
  int32_t m_bOpen;
  uint8_t m_openPeriod[4];  // start hour, start minute, end hour, end minute
  int32_t m_reqFaction;
  std::string m_name;
  SEctypePoint m_bornPos[2];  // world units, by faction
  SEctypePoint m_exitPos[2];
  std::string m_exitScene;
  int32_t m_limit;  // seconds
  int32_t m_minChr;
  int32_t m_maxChr;
  int32_t m_enterCountPerDay;
  int32_t m_runMinTime;  // seconds
  int32_t m_reqMaxCount;
  int32_t m_reqTeam;
  int32_t m_reqLev;
  int32_t m_levBound;
  int32_t m_reqItems[ECTYPE_REQ_ITEMS];
  CInlineList<ev_base::ev_expr::EvExprInst*, 2> m_reqOther;  // owned by the table
  // The requirement texts one after another in one text, and where each
  // ends (read through GetReqOtherText).
  std::string m_reqOtherTexts;
  uint32_t m_reqOtherEnds[ECTYPE_REQ_TEXTS];
  int32_t m_queueSty;
  uint32_t m_eventBits;
  std::string m_scriptFile;
  EvLuaBase* m_pScript;  // owned
  bool m_events[ECTYPE_EVENT_FLAGS];
  std::string m_strLastError;

 private:
  friend class CGameResTableEctype;
  bool m_bListed = false;  // in its table's list (a repeated ID reads into a listed one)
};

// Whether the pointer is a definition that still exists.
bool IsLiveEctypeInfo(const SEctypeInfo* info);

class CGameResTableEctype : public CGameResTable<SEctypeInfo> {
 public:
  ~CGameResTableEctype() override;
  void OnClear() override {
    for (SEctypeInfo* info : m_list) info->m_bListed = false;
    m_list.clear();
  }
  bool ReadRow(const EvTableRow& row, SEctypeInfo* record, bool overlay) override;
  // Every definition in read order.
  const std::vector<SEctypeInfo*>& GetList() const { return m_list; }

 protected:
  // The definitions lie in blocks the table owns (see CRecordBlocks).
  void* NewRecord() override { return m_records.New(); }
  void DeleteRecord(void* record) override { m_records.Delete(static_cast<SEctypeInfo*>(record)); }

 private:
  // A requirement text and its compiled form (null when it did not compile).
  struct SCompiled {
    std::string text;
    uint64_t hash;
    ev_base::ev_expr::EvExprInst* expr;
  };
  // The entry of the text, made (and compiled) when the table has none yet.
  SCompiled& Requirement(const char* text, size_t length);

  CRecordBlocks<SEctypeInfo> m_records;
  std::vector<SEctypeInfo*> m_list;
  // The requirement expressions, owned here by their text: rows naming the
  // same requirement share its compiled form. Found through m_slots, an
  // open-addressed array of entry numbers plus one (0 for a free slot).
  std::vector<SCompiled> m_compiled;
  std::vector<uint32_t> m_slots;
};

class CGsEctype : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsEctype)

 public:
  CGsEctype();
  ~CGsEctype() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;
};

// The "ectype" system; asserts "pGsEctype" when there is none.
CGsEctype* GetGsEctype();
// Forgets the cached system (a test that makes a new manager calls it).
void ResetGsEctypeCache();
// The process-wide definitions, null before Init and after Exit.
CGameResTableEctype* GetEctypeTable();

SEctypeInfo* GetEctypeInfo(int32_t ectypeId);
SEctypeInfo* GetEctypeInfoByName(const char* name);

// One entry of a user's instance list.
struct SUserEctypeEntry {
  int32_t values[5] = {};  // the second is the key
};

// The per-user instance record in the user's data slot of the ectype system.
struct SUserEctypeData {
  bool CanEnterToday(int32_t ectypeId) const;
  int32_t GetTodayEnterCount(int32_t ectypeId) const;
  void RecordEnter(int32_t ectypeId);
  int32_t GetEnterCount(int32_t ectypeId) const;
  void RemoveEntry(int32_t key);
  void DropCurrentEntry();

  int32_t m_state = 0;
  int32_t m_currentKey = 0;
  std::list<SUserEctypeEntry> m_entries;
  std::unordered_map<int32_t, int32_t> m_counts;
  uint32_t m_lastEnterTime = 0;
};

SUserEctypeData* GetUserEctypeData(CGameCreature* creature);

// Sets the instance status flag of a user's team member (by role id) when
// it is clear; nothing without a team or member.
void MarkTeamMemberById(uint64_t roleId);

// The join state the server sends in "ev_ectype_s2c_join_refresh".
struct SEctypeJoinState {
  bool Serialize(ev_base::EvMemPacket& packet);
  uint8_t m_state = 0;
  uint16_t m_value = 0;
};

// ---- scripts ----
// The four names every game script gets: GetUserEctypeID and the methods of
// the class "SEctypeInfo".
void RegisterEctypeScriptFunctions(EvLuaBase* script);
// Pushes the definition as a script object of its class (nil for null).
struct lua_State;
void PushEctypeInfoObject(lua_State* L, void* info);

// Keeps the event module linked; the number of network events it declares.
int GetEctypeNetEventCount();
