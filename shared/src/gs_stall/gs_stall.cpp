#include "shared/gs_stall/gs_stall.h"

#include <vector>

#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGSStall, CGameSystemImp, 0, nullptr)

namespace {

const char kStallScript[] = "config/stall.lua";

CGsItem* ItemSystem() {
  return FindGameSystemAs<CGsItem>("item");
}

int32_t ReadInt(EvLuaBase* script, const char* name) {
  int value = 0;
  return EvScriptVar_ToInt(value, script->GetScriptVar(name));
}

// A number cut toward zero to 64 bits, whose low 32 bits are the colour.
uint32_t ReadColour(EvLuaBase* script, const char* name) {
  const EvScriptVar& value = script->GetScriptVar(name);
  if (value.GetKind() != EV_SCRIPTVAR_NUMBER) return 0;
  return static_cast<uint32_t>(EvScript_DoubleToInt64(value.GetNumber()));
}

}  // namespace

ev_base::EvLog* GetStallLog() {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (!root) return nullptr;
  const bool made = !root->HasChild("gs_stall");
  ev_base::EvLog* log = root->GetChild("gs_stall").Get();
  if (made && log) {
    log->SetToParent(false);
    log->Info("\n\n>>>>>  GS Stall (Build %s %s)  <<<<<\n", __DATE__, __TIME__);
  }
  return log;
}

void StallLogProcessError(const char* expression, int line, const char* place) {
  if (ev_base::EvLog* log = GetStallLog())
    log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s.\n", expression, line, place);
}

// ---- the system ----

CGSStall::CGSStall()
    : m_nOpenFlag(1),
      m_nMinStallLevel(10),
      m_nMaxSloganTextSize(128),
      m_nMaxStallTalkPageItemSize(255),
      m_nMaxStallTalkPageItemCount(32),
      m_nMinStallInterval(40),
      m_dwSloganColorUnviewed(0),
      m_dwSloganColorViewed(0),
      m_pScript(nullptr) {}

CGSStall::~CGSStall() { Exit(); }

bool CGSStall::Init(ev_base::EvIni* ini) {
  (void)ini;
  GetStallLog();
  std::string path = GetLanguageDir() + kStallScript;
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (!files || !files->Exists(path.c_str(), true)) path = GetCommonDir() + kStallScript;
  EvScriptMgr* mgr = ScriptMgr();
  if (!m_pScript && mgr) m_pScript = mgr->CreateScript();
  const bool bRet = m_pScript && m_pScript->DoFile(path.c_str());
  if (!(bRet && "Can not load the stall.lua script")) {
    StallLogProcessError("bRet && \"Can not load the stall.lua script\"", __LINE__, "CGSStall::Init");
    return false;
  }
  m_nOpenFlag = ReadInt(m_pScript, "OpenFlag");
  m_nMinStallLevel = ReadInt(m_pScript, "MinStallLevel");
  m_nMaxSloganTextSize = ReadInt(m_pScript, "MaxSloganTextSize");
  m_nMaxStallTalkPageItemSize = ReadInt(m_pScript, "MaxStallTalkPageItemSize");
  m_nMaxStallTalkPageItemCount = ReadInt(m_pScript, "MaxStallTalkPageItemCount");
  m_nMinStallInterval = ReadInt(m_pScript, "MinStallInterval");
  m_dwSloganColorUnviewed = ReadColour(m_pScript, "SloganColorUnviewed");
  m_dwSloganColorViewed = ReadColour(m_pScript, "SloganColorViewed");
  EvScriptTable areas;
  EvScriptVar_ToTable(areas, m_pScript->GetScriptVar("StallArea"));
  for (const auto& entry : areas) {
    int area = 0;
    m_stallAreas.insert(EvScriptVar_ToInt(area, entry.second));
  }
  return true;
}

void CGSStall::Exit() {
  m_stallAreas.clear();
  if (m_pScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
}

bool CGSStall::CanStall(CGameCreature* creature) {
  m_strLastAnswer = "unknown_error";
  if (!creature) {
    StallLogProcessError("pGameCre", 320, "CGSStall::CanStall");
    return false;
  }
  if (creature->IsDead()) {
    m_strLastAnswer = LanFind("msg_stall17");
    return false;
  }
  if (creature->GetData().m_level < m_nMinStallLevel) {
    char* text = GetTempTextBuffer();
    FormatBufInt(text, 2048, LanFind("msg_stall15"), m_nMinStallLevel);
    m_strLastAnswer = text;
    return false;
  }
  if (creature->IsRide() || creature->m_airRouteId != 0) {
    m_strLastAnswer = LanFind("MSG_RIDE_OPERROR");
    return false;
  }
  m_strLastAnswer = "no_error";
  return true;
}

// ---- the records ----

bool SStall::Clear() {
  for (auto& entry : items)
    if (entry.second.pItemIns) CGsItem::DeleteItem(entry.second.pItemIns);
  items.clear();
  return true;
}

bool SStall::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SStall::Serialize";
  if (!packet) {
    StallLogProcessError("pPacket", 55, place);
    Clear();
    return false;
  }
  packet->SerializeValue(holder);
  if (packet->GetMode() != ev_base::EvMemPacket::MODE_READ) {
    CGameWorld* world = GetGameWorld();
    CGameUser* pUser = world ? world->FindUser(holder) : nullptr;
    CItemContainer* bags = pUser ? pUser->GetBag() : nullptr;
    if (!pUser || !bags) {
      StallLogProcessError("pUser", __LINE__, place);
      Clear();
      return false;
    }
    // Items no longer held or no longer tradeable are left out.
    std::vector<std::pair<const SStallItem*, CItemInstance*>> taken;
    for (const auto& entry : items) {
      CItemInstance* item = bags->GetItemBySerial(entry.second.serial);
      if (item && bags->CanTradeItem(item)) taken.emplace_back(&entry.second, item);
    }
    int32_t count = static_cast<int32_t>(taken.size());
    packet->SerializeValue(count);
    for (const auto& t : taken) {
      int32_t id = t.first->id, price = t.first->price;
      uint32_t serial = t.first->serial;
      packet->SerializeValue(id);
      packet->SerializeValue(serial);
      packet->SerializeValue(price);
      const bool nRetCode = t.second->Serialize(*packet);
      if (!nRetCode) {
        StallLogProcessError("nRetCode", __LINE__, place);
        Clear();
        return false;
      }
    }
  } else {
    const uint32_t holderRead = holder;
    Clear();
    holder = holderRead;
    int32_t count = 0;
    packet->SerializeValue(count);
    CGsItem* system = ItemSystem();
    // A count larger than what follows stops at the packet's end.
    while (count > 0 && !packet->IsError()) {
      --count;
      SStallItem item;
      packet->SerializeValue(item.id);
      packet->SerializeValue(item.serial);
      packet->SerializeValue(item.price);
      item.pItemIns = system && !packet->IsError() ? system->CreateItemFromPacket(packet, false) : nullptr;
      if (!item.pItemIns) {
        StallLogProcessError("StallItem.pItemIns", __LINE__, place);
        Clear();
        return false;
      }
      const auto pairRet = items.emplace(item.id, item);
      if (!pairRet.second) {
        CGsItem::DeleteItem(item.pItemIns);
        StallLogProcessError("pairRet.second", __LINE__, place);
        Clear();
        return false;
      }
    }
  }
  if (packet->IsError()) {
    StallLogProcessError("!nRetCode", __LINE__, place);
    Clear();
    return false;
  }
  return true;
}

bool SStallTalkPageItem::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SStallTalkPageItem::Serialize";
  if (!packet) {
    StallLogProcessError("pPacket", __LINE__, place);
    return false;
  }
  ev_base::EvMemPacket::SerializeStdString(*packet, first);
  ev_base::EvMemPacket::SerializeStdString(*packet, second);
  packet->SerializeValue(value);
  if (packet->IsError()) {
    StallLogProcessError("!nRetCode", __LINE__, place);
    return false;
  }
  return true;
}

void SStallTalkPage::Clear() {
  count = 0;
  items.clear();
}

bool SStallTalkPage::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SStallTalkPage::Serialize";
  if (!packet) {
    StallLogProcessError("pPacket", __LINE__, place);
    Clear();
    return false;
  }
  packet->SerializeValue(count);
  bool ok = true;
  if (packet->GetMode() != ev_base::EvMemPacket::MODE_READ) {
    int32_t written = 0;
    for (auto it = items.begin(); it != items.end() && written < count && ok; ++it, ++written)
      ok = it->Serialize(packet);
  } else {
    items.clear();
    // A count larger than what follows stops at the packet's end.
    for (int32_t i = 0; i < count && ok && !packet->IsError(); ++i) {
      items.emplace_back();
      ok = items.back().Serialize(packet);
    }
  }
  if (!ok) {
    StallLogProcessError("nRetCode", __LINE__, place);
    Clear();
    return false;
  }
  if (packet->IsError()) {
    StallLogProcessError("!nRetCode", __LINE__, place);
    Clear();
    return false;
  }
  return true;
}
