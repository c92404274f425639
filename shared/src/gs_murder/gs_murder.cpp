#include "shared/gs_murder/gs_murder.h"

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_murder/murder_events.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/stored_int.h"

using ev_base::EvDict;
using ev_base::EvDictValue;
using ev_base::EvMemPacket;
using stored_record::StoredInt64;
using stored_record::StoreInt;
using stored_record::StoreInt64;

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsMurder, CGameSystemImp, 0, nullptr)

namespace {

SMurderSettings g_murderSettings;
CGsMurder* s_pGsMurder = nullptr;

void Fire(EvEvent& ev, SMurderInfo* info) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast || !broadcast->IsInitialized()) return;
  const EvArg list[] = {EvArg('p', info)};
  broadcast->BroadcastEventArgs(&ev, 1, list);
}

}  // namespace

SMurderSettings& GetMurderSettings() { return g_murderSettings; }

// ---- the record ----

bool SMurderInfo::Serialize(EvMemPacket& p) {
  p.SerializeValue(id);
  p.SerializeStdString(applyName);
  p.SerializeStdString(targetName);
  p.SerializeValue(rewardMoney);
  p.SerializeValue(rewardPoint);
  p.SerializeValue(state);
  return !p.IsError();
}

bool SMurderInfo::Save(EvDict* dict) const {
  if (!dict) return false;
  EvDictValue* deleted = dict->GetOrAdd("deleted");
  deleted->Clear();
  deleted->m_iType = ev_base::EVDICT_BOOL;
  deleted->m_data.b = 0;
  StoreInt64(*dict, "dbid", id);
  StoreInt64(*dict, "applyid", applyId);
  dict->GetOrAdd("applyname")->AllocString(applyName.c_str());
  StoreInt64(*dict, "targetid", targetId);
  dict->GetOrAdd("targetname")->AllocString(targetName.c_str());
  StoreInt64(*dict, "killerid", killerId);
  dict->GetOrAdd("killername")->AllocString(killerName.c_str());
  StoreInt(*dict, "begintime", beginTime);
  StoreInt(*dict, "endtime", endTime);
  StoreInt(*dict, "rewardmoney", rewardMoney);
  StoreInt(*dict, "rewardpoint", rewardPoint);
  return true;
}

bool SMurderInfo::Load(const EvDict* dict) {
  if (!dict) return false;
  id = StoredInt64(*dict, "dbid");
  applyId = StoredInt64(*dict, "applyid");
  applyName = dict->GetString("applyname", "");
  targetId = StoredInt64(*dict, "targetid");
  targetName = dict->GetString("targetname", "");
  killerId = StoredInt64(*dict, "killerid");
  killerName = dict->GetString("killername", "");
  beginTime = static_cast<uint32_t>(StoredInt64(*dict, "begintime"));
  endTime = static_cast<uint32_t>(StoredInt64(*dict, "endtime"));
  rewardMoney = static_cast<uint32_t>(StoredInt64(*dict, "rewardmoney"));
  rewardPoint = static_cast<uint32_t>(StoredInt64(*dict, "rewardpoint"));
  return true;
}

// ---- the system ----

CGsMurder::CGsMurder() : m_pScript(nullptr) {}

CGsMurder::~CGsMurder() {
  for (SMurderInfo* info : m_murders) delete info;
  m_murders.clear();
  if (m_pScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
  if (s_pGsMurder == this) s_pGsMurder = nullptr;
}

bool CGsMurder::Init(ev_base::EvIni* ini) {
  (void)ini;
  const std::string path = GetLocalizeCommonFile("config/murder.lua");
  EvScriptMgr* mgr = ScriptMgr();
  if (!m_pScript && mgr) m_pScript = mgr->CreateScript();
  if (!m_pScript || !m_pScript->DoFile(path.c_str())) {
    if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
      log->Error("[CGsMurder::Init] Load %s ERROR!\n", path.c_str());
    return false;
  }
  EvLuaBase& lua = *m_pScript;
  SMurderSettings& s = g_murderSettings;
  bool flag = false;
  s.enable = EvScriptVar_ToBool(flag, lua.GetScriptVar("Murder_Enable"));
  short count = 0;
  s.beMurderedCountPerDay = EvScriptVar_ToShort(count, lua.GetScriptVar("Murder_BeMurderedCountPerDay"));
  int level = 0;
  s.applyMinLevel = EvScriptVar_ToInt(level, lua.GetScriptVar("Murder_ApplyMinLevel"));
  level = 0;
  s.beMurderedMinLevel = EvScriptVar_ToInt(level, lua.GetScriptVar("Murder_BeMurderedMinLevel"));
  unsigned int money = 0;
  s.rewardMaxMoney = EvScriptVar_ToUInt(money, lua.GetScriptVar("Murder_RewardMaxMoney"));
  money = 0;
  s.rewardMinMoney = EvScriptVar_ToUInt(money, lua.GetScriptVar("Murder_RewardMinMoney"));
  return true;
}

void CGsMurder::Exit() {
  if (m_pScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
}

bool CGsMurder::AddMurder(SMurderInfo* info) {
  if (!info) return false;
  m_murders.push_back(info);
  Fire(g_evMurderBegin, info);
  return true;
}

bool CGsMurder::RemoveMurder(int64_t id) {
  for (auto it = m_murders.begin(); it != m_murders.end(); ++it) {
    if ((*it)->id != id) continue;
    SMurderInfo* info = *it;
    Fire(g_evMurderEnd, info);
    // A listener may have changed the list: unlink by value.
    m_murders.remove(info);
    return true;
  }
  return false;
}

SMurderInfo* CGsMurder::FindMurder(int64_t id) const {
  for (SMurderInfo* info : m_murders)
    if (info->id == id) return info;
  return nullptr;
}

bool CGsMurder::GetMurdersByApplicant(int64_t applyId, std::vector<SMurderInfo*>& out) const {
  for (SMurderInfo* info : m_murders)
    if (info->applyId == applyId) out.push_back(info);
  return !out.empty();
}

bool CGsMurder::GetMurdersByTarget(int64_t targetId, std::vector<SMurderInfo*>& out) const {
  for (SMurderInfo* info : m_murders)
    if (info->targetId == targetId) out.push_back(info);
  return !out.empty();
}

CGsMurder* FindGsMurder() {
  return FindGameSystemAs<CGsMurder>("murder");
}

CGsMurder* GetGsMurder() {
  if (!s_pGsMurder) {
    s_pGsMurder = FindGsMurder();
    if (!s_pGsMurder) EvAssertFailed("pGsMurder", __FILE__, __LINE__);
  }
  return s_pGsMurder;
}

void ResetGsMurderCache() { s_pGsMurder = nullptr; }
