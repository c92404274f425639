#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_ai.h"

#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_common.h"

namespace {

CGameWorld* s_pWorld = nullptr;

// The player timers the world starts: (id, interval ms).
const int32_t kUserTimers[][2] = {{102, 2000}, {103, 60000}, {104, 3000}, {105, 3000},
                                  {106, 60000}, {107, 2000}, {108, 60000}, {111, 6000},
                                  {112, 60000}, {113, 5000}};

}  // namespace

EV_OBJECT_IMPLEMENT(CGameWorld, CGameObject, 1002, nullptr)

CGameWorld* GetGameWorld() { return s_pWorld; }
void SetGameWorld(CGameWorld* world) { s_pWorld = world; }
CGameCreature* FindWorldCreature(uint32_t objectId) {
  return s_pWorld && objectId ? s_pWorld->FindCreature(objectId) : nullptr;
}

CGameWorld::CGameWorld()
    : m_setting(0),
      m_pFirstCreature(nullptr),
      m_pLastCreature(nullptr),
      m_creatureCount(0),
      m_nextObjectId(1),
      m_bClient(0),
      m_pWalkNext(nullptr),
      m_pTicking(nullptr),
      m_bWalkEnded(false) {
  if (!s_pWorld) s_pWorld = this;
}

CGameWorld::~CGameWorld() {
  if (s_pWorld == this) s_pWorld = nullptr;
}

bool CGameWorld::Init(void* config) {
  (void)config;
  SetTimer(WORLD_TIMER_STAT, 60000);
  SetTimer(WORLD_TIMER_SECOND, 1000);
  return true;
}

void CGameWorld::OnTimer(int32_t id) {
  CGameObject::OnTimer(id);
  if (id == WORLD_TIMER_STAT) {
    if (ev_base::EvLog* log = RootLog())
      log->Info("STAT:user=%d obj=%d\n", GetUserCount(), GetObjectCount());
  }
}

void CGameWorld::SerializeVarInt(ev_base::EvMemPacket& packet, int32_t* value) {
  if (packet.GetMode() == ev_base::EvMemPacket::MODE_READ) {
    uint32_t code = 0;
    packet.SerializeBits(&code, 2);
    switch (code) {
      case 1: {
        uint8_t v = 0;
        packet.SerializeValue(v);
        *value = v;
        break;
      }
      case 2: {
        uint16_t v = 0;
        packet.SerializeValue(v);
        *value = v;
        break;
      }
      case 3: packet.SerializeValue(*value); break;
      default: *value = 0; break;
    }
    return;
  }
  const uint32_t v = static_cast<uint32_t>(*value);
  uint32_t code = v == 0 ? 0 : v <= 254 ? 1 : v <= 65534 ? 2 : 3;
  packet.SerializeBits(&code, 2);
  if (code == 1) {
    uint8_t b = static_cast<uint8_t>(v);
    packet.SerializeValue(b);
  } else if (code == 2) {
    uint16_t w = static_cast<uint16_t>(v);
    packet.SerializeValue(w);
  } else if (code == 3) {
    packet.SerializeValue(*value);
  }
}

CGameObject* CGameWorld::CreateObject(uint16_t classId, uint32_t objectId, int32_t a, int32_t b) {
  ev_base::EvLog* log = RootLog();
  // Ids come from the server: only game-object classes may be made by them,
  // never an engine class that happens to carry the id.
  EvClassType* type = EvClassType::FindById(classId);
  if (!type || !type->IsDerivedFrom(&CGameObject::ms_classType)) {
    if (log) log->Error("CreateObject: unknown class id %d\n", classId);
    return nullptr;
  }
  ev_base::EvObject* made = type->CreateInstance();
  if (!made) return nullptr;
  CGameObject* object = static_cast<CGameObject*>(made);
  if (objectId == 0) objectId = m_nextObjectId++;
  object->SetObjectId(static_cast<int32_t>(objectId));
  if (!object->Init(a, b)) {
    delete object;
    return nullptr;
  }
  if (m_objects.count(objectId)) {
    if (log) log->Error("CreateObject: object already exit!\n");
    delete object;
    return nullptr;
  }
  m_objects[objectId] = object;
  if (object->IsKindOf(&CGameCreature::ms_classType)) LinkCreature(static_cast<CGameCreature*>(object));
  return object;
}

CGameObject* CGameWorld::CreateObjectFromPacket(ev_base::EvMemPacket& packet, bool* created) {
  if (created) *created = false;
  CompletePendingDestructions();
  uint16_t classId = 0;
  uint32_t objectId = 0;
  int32_t a = 0, b = 0;
  packet.SerializeValue(classId);
  packet.SerializeValue(objectId);
  SerializeVarInt(packet, &a);
  SerializeVarInt(packet, &b);
  if (packet.IsError()) {
    if (ev_base::EvLog* log = RootLog()) log->Error("CreateObjectFromPacket: short header\n");
    return nullptr;
  }
  if (CGameObject* existing = FindObject(objectId)) return existing;
  CGameObject* object = CreateObject(classId, objectId, a, b);
  if (object && created) *created = true;
  return object;
}

void CGameWorld::WriteObjectHeader(CGameObject* object, ev_base::EvMemPacket& packet) {
  uint16_t classId = object->GetClassType()->GetClassTypeID();
  uint32_t objectId = static_cast<uint32_t>(object->GetObjectId());
  int32_t a = object->GetInitValue1(), b = object->GetInitValue2();
  packet.SerializeValue(classId);
  packet.SerializeValue(objectId);
  SerializeVarInt(packet, &a);
  SerializeVarInt(packet, &b);
}

CGameUser* CGameWorld::CreateUser() { return CreateUser(0); }

CGameUser* CGameWorld::CreateUser(uint32_t objectId) {
  CGameObject* object = CreateObject(CGameUser::ms_classType.GetClassTypeID(), objectId, 0, 0);
  if (!object) return nullptr;
  for (const auto& timer : kUserTimers) object->SetTimer(timer[0], timer[1]);
  return static_cast<CGameUser*>(object);
}

void CGameWorld::DestroyObject(CGameObject* object, bool immediate) {
  if (!object) return;
  ev_base::EvLog* log = RootLog();
  if (object->GetFlags() & FLAG_DESTROYED) {
    if (log)
      log->Error("DestroyObject: object already destroy! [%s][%d]\n",
                 object->GetClassType()->GetName(), immediate ? 1 : 0);
    if (object->IsKindOf(&CGameCreature::ms_classType)) {
      CGameCreature* cre = static_cast<CGameCreature*>(object);
      if (cre->IsNpc() && cre->GetNpcRes() && log)
        log->Error("DestroyObject: %d\n", cre->GetNpcRes()->ID);
    }
    return;
  }
  if (object->IsKindOf(&CGameCreature::ms_classType)) {
    CGameCreature* cre = static_cast<CGameCreature*>(object);
    if (cre->GetOwnerId() != 0) {
      CGameObject* owner = FindObject(static_cast<uint32_t>(cre->GetOwnerId()));
      if (owner && owner->IsKindOf(&CGameUser::ms_classType)) {
        CGameUser* user = static_cast<CGameUser*>(owner);
        if (user->GetPetId() == cre->GetObjectId()) user->SetPetId(0);
        if (user->GetPet2Id() == cre->GetObjectId()) user->SetPet2Id(0);
        cre->SetOwner(nullptr, true);
      }
    }
    if (cre->m_masterId != 0) {
      if (CGameCreature* master = FindCreature(static_cast<uint32_t>(cre->m_masterId))) {
        master->RemoveServant(cre);
        cre->SetMaster(nullptr, true);
      }
    }
  }
  object->SetFlags(object->GetFlags() | FLAG_DESTROYED);
  if (immediate)
    DestroyNow(object);
  else
    m_pending.push_back(object);
}

void CGameWorld::DestroyObjectWithReason(CGameObject* object, int32_t reason) {
  if (!object) return;
  ev_base::EvDictValue* value = object->GetDict().GetOrAdd("LeaveWorldReason");
  value->Clear();
  value->m_iType = 2;
  value->m_data.i = reason;
  DestroyObject(object, true);
}

void CGameWorld::DestroyNow(CGameObject* object) {
  object->KillAllTimers();
  object->OnDestroy();
  if (object->IsKindOf(&CGameCreature::ms_classType)) UnlinkCreature(static_cast<CGameCreature*>(object));
  auto it = m_objects.find(static_cast<uint32_t>(object->GetObjectId()));
  if (it != m_objects.end() && it->second == object) m_objects.erase(it);
  delete object;
}

void CGameWorld::CompletePendingDestructions() {
  // OnDestroy may queue more; they are destroyed in the same pass.
  while (!m_pending.empty()) {
    CGameObject* object = m_pending.front();
    m_pending.pop_front();
    DestroyNow(object);
  }
}

CGameObject* CGameWorld::FindObject(uint32_t objectId) const {
  auto it = m_objects.find(objectId);
  return it == m_objects.end() ? nullptr : it->second;
}

CGameCreature* CGameWorld::FindCreature(uint32_t objectId) const {
  CGameObject* object = FindObject(objectId);
  if (!object || (object->GetFlags() & FLAG_DESTROYED)) return nullptr;
  if (!object->IsKindOf(&CGameCreature::ms_classType)) return nullptr;
  return static_cast<CGameCreature*>(object);
}

CGameUser* CGameWorld::FindUser(uint32_t objectId) const {
  auto it = m_usersById.find(objectId);
  return it == m_usersById.end() ? nullptr : it->second;
}

CGameUser* CGameWorld::FindUserByDbId(uint64_t dbid) const {
  auto it = m_usersByDbId.find(dbid);
  return it == m_usersByDbId.end() ? nullptr : it->second;
}

CGameUser* CGameWorld::FindUserByName(const char* name) const {
  if (!name) return nullptr;
  for (const auto& item : m_usersById)
    if (item.second->GetData().m_name == name) return item.second;
  return nullptr;
}

CGameUser* CGameWorld::FindUserByAccountId(uint64_t id) const {
  for (const auto& item : m_usersById)
    if (item.second->m_account && item.second->m_account->id == id) return item.second;
  return nullptr;
}

CGameUser* CGameWorld::FindUserByAccountName(const char* name) const {
  if (!name) return nullptr;
  for (const auto& item : m_usersById)
    if (item.second->m_account && item.second->m_account->name == name) return item.second;
  return nullptr;
}

void CGameWorld::AddUser(CGameUser* user) {
  m_usersById[static_cast<uint32_t>(user->GetObjectId())] = user;
  m_usersByDbId[user->m_dbid] = user;
}

void CGameWorld::RemoveUser(CGameUser* user) {
  auto it = m_usersById.find(static_cast<uint32_t>(user->GetObjectId()));
  if (it != m_usersById.end() && it->second == user) m_usersById.erase(it);
  auto jt = m_usersByDbId.find(user->m_dbid);
  if (jt != m_usersByDbId.end() && jt->second == user) m_usersByDbId.erase(jt);
}

void CGameWorld::LinkCreature(CGameCreature* creature) {
  SCreWorldLink& link = creature->m_worldLink;
  if (link.linked) return;
  link.pPrev = m_pLastCreature;
  link.pNext = nullptr;
  link.linked = true;
  if (m_pLastCreature)
    m_pLastCreature->m_worldLink.pNext = creature;
  else
    m_pFirstCreature = creature;
  m_pLastCreature = creature;
  ++m_creatureCount;
  // Linking appends, as the array does.
  link.slot = static_cast<uint32_t>(m_creatureSlots.size());
  m_creatureSlots.push_back(creature);
}

void CGameWorld::UnlinkCreature(CGameCreature* creature) {
  SCreWorldLink& link = creature->m_worldLink;
  if (!link.linked) return;
  if (creature == m_pTicking) m_bWalkEnded = true;
  if (creature == m_pWalkNext) m_pWalkNext = link.pNext;
  if (link.pPrev)
    link.pPrev->m_worldLink.pNext = link.pNext;
  else
    m_pFirstCreature = link.pNext;
  if (link.pNext)
    link.pNext->m_worldLink.pPrev = link.pPrev;
  else
    m_pLastCreature = link.pPrev;
  link.pPrev = link.pNext = nullptr;
  link.linked = false;
  --m_creatureCount;
  if (link.slot < m_creatureSlots.size() && m_creatureSlots[link.slot] == creature) {
    m_creatureSlots[link.slot] = nullptr;
    ++m_slotHoles;
  }
  // The last creatures in often leave first: their slots go at once.
  while (!m_creatureSlots.empty() && !m_creatureSlots.back()) {
    m_creatureSlots.pop_back();
    --m_slotHoles;
  }
  if (m_slotHoles * 2 > m_creatureSlots.size()) CloseSlotHoles();
}

void CGameWorld::CloseSlotHoles() {
  size_t kept = 0;
  for (CGameCreature* creature : m_creatureSlots) {
    if (!creature) continue;
    creature->m_worldLink.slot = static_cast<uint32_t>(kept);
    m_creatureSlots[kept++] = creature;
  }
  m_creatureSlots.resize(kept);
  m_slotHoles = 0;
}

void CGameWorld::Tick(int32_t elapsed) {
  for (CGameObject* object : m_firstTick) {
    if (object->IsKindOf(&CGameCreature::ms_classType))
      static_cast<CGameCreature*>(object)->Tick(elapsed);
  }
  // The walk follows the creatures' links through a cursor the unlinking
  // keeps up to date: a creature unlinked during its own tick ends the walk
  // (and may already be deleted, so it is not read again), and one destroyed
  // at once by another's tick is stepped over.
  CGameCreature* creature = m_pFirstCreature;
  while (creature) {
    m_pWalkNext = creature->m_worldLink.pNext;
    m_pTicking = creature;
    m_bWalkEnded = false;
    creature->Tick(elapsed);
    m_pTicking = nullptr;
    if (m_bWalkEnded) break;
    creature = m_pWalkNext;
  }
  m_pWalkNext = nullptr;
  CompletePendingDestructions();
}

void CGameWorld::Exit() {
  CompletePendingDestructions();
  CompletePendingDestructions();
  if (ev_base::EvLog* log = RootLog()) log->Info("object leak %d\n", GetObjectCount());
}
