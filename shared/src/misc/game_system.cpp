#include "shared/misc/game_system.h"

#include <set>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_performance.h"
#include "base/data/ev_ini.h"
#include "shared/misc/gs_common.h"

namespace {

uint32_t g_nextSystemId = 1;
CGameSystemMgr* g_pCurrentMgr = nullptr;

}  // namespace

// ---- counters ---------------------------------------------------------------------

EvPerfNode* GetGsPerfCounter(const char* name) {
  // The engine tells counters apart by the address of their name: each name
  // is kept once, never freed, as the counters live to the process's end.
  static std::set<std::string>* names = new std::set<std::string>();
  const std::string& kept = *names->insert(name ? name : "").first;
  return EvPerfGetAloneNode(kept.c_str(), nullptr);
}

// ---- systems ------------------------------------------------------------------------

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystem, CGameObject, 0, nullptr)
EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemImp, CGameSystem, 0, nullptr)

CGameSystemImp::CGameSystemImp() : m_dwSystemId(0), m_pPerfCounter(nullptr) {}

CGameSystemImp::~CGameSystemImp() {}

bool CGameSystemImp::OnCmd(int32_t cmd, ev_base::EvMemPacket* packet) {
  return m_channel.Dispatch(cmd, packet);
}

void CGameSystemImp::WriteCmdHeader(ev_base::EvMemPacket* packet, uint16_t cmd) const {
  packet->BeginWrite();
  packet->WriteU16(GAME_SYSTEM_MESSAGE_ID);
  packet->WriteByte(static_cast<uint8_t>(m_dwSystemId & 0xFF));
  packet->WriteU16(cmd);
}

// ---- manager ------------------------------------------------------------------------

EV_OBJECT_IMPLEMENT(CGameSystemMgr, CGameObject, 0, nullptr)

CGameSystemMgr::CGameSystemMgr() {}

CGameSystemMgr::~CGameSystemMgr() {
  // The owner calls Exit first; systems still here are freed without it.
  for (CGameSystemImp* system : m_systems) delete system;
  m_systems.clear();
  if (g_pCurrentMgr == this) g_pCurrentMgr = nullptr;
}

bool CGameSystemMgr::Init(ev_base::EvIni* ini) {
  EvIniSection* section = ini ? ini->FindSection("game system") : nullptr;
  if (!section) return false;
  for (int i = 0; i < section->ItemCount(); ++i) {
    EvIniItem* item = section->GetItemAt(i);
    const char* key = item->GetKey();
    const char* className = item->GetText();
    ev_base::EvObject* object = EvClassType::CreateInstanceByName(className);
    CGameSystemImp* system = nullptr;
    if (object) {
      // A class that is not a game system would be called through slots it
      // does not have: refuse it like an unknown one.
      if (object->IsKindOf(&CGameSystemImp::ms_classType))
        system = static_cast<CGameSystemImp*>(object);
      else
        delete object;
    }
    if (!system) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("create game system failed, %s = %s\n", key, className);
      return false;
    }
    system->SetSystemName(key);
    system->SetSystemId(g_nextSystemId++);
    system->SetPerfCounter(GetGsPerfCounter(key));
    m_systems.push_back(system);
  }
  for (CGameSystemImp* system : m_systems) {
    if (!system->Init(ini)) {
      if (ev_base::EvLog* log = RootLog())
        log->Info("Game System [%s] Init Failed\n", system->GetSystemName().c_str());
      return false;
    }
    if (ev_base::EvLog* log = RootLog())
      log->Info("Game System [%s] Init ok...\n", system->GetSystemName().c_str());
  }
  return true;
}

void CGameSystemMgr::Update(int32_t elapsed) {
  for (CGameSystemImp* system : m_systems) {
    EvPerfNode* counter = system->GetPerfCounter();
    if (counter) counter->Call();
    system->Update(elapsed);
    if (counter) counter->Return();
  }
}

void CGameSystemMgr::Exit() {
  while (!m_systems.empty()) {
    CGameSystemImp* system = m_systems.back();
    m_systems.pop_back();
    system->Exit();
    if (ev_base::EvLog* log = RootLog())
      log->Info("Game System [%s] Exit Ok\n", system->GetSystemName().c_str());
    delete system;
  }
}

CGameSystemImp* CGameSystemMgr::FindByName(const char* name) const {
  if (!name) return nullptr;
  for (CGameSystemImp* system : m_systems)
    if (system->GetSystemName() == name) return system;
  return nullptr;
}

CGameSystemImp* CGameSystemMgr::FindById(uint32_t id) const {
  for (CGameSystemImp* system : m_systems)
    if (system->GetSystemId() == id) return system;
  return nullptr;
}

CGameSystemMgr* CGameSystemMgr::GetCurrent() { return g_pCurrentMgr; }

void CGameSystemMgr::SetCurrent(CGameSystemMgr* manager) { g_pCurrentMgr = manager; }

uint32_t CGameSystemMgr::PeekNextId() { return g_nextSystemId; }

void CGameSystemMgr::SetNextIdForTest(uint32_t next) { g_nextSystemId = next; }
