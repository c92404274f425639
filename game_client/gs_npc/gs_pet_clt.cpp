#include "gs_npc/gs_pet_clt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_cursor.h"
#include "gs_chat/gs_chat_clt.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "gs_skill/gs_skill_clt.h"
#include "present/present.h"
#include "shared/gs_chat/chat_parse.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/ui_events.h"
#include "game_client.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/ai_object.h"
#include "gs_item/gs_item_clt_ui.h"
#include "ui/ui_pet.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "gs_npc/ui_pet_view.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_editbox.h"

namespace {

const EvClassHandlerEntry kPetHandlers[] = {
    {&g_evS2CNpcBeTamed, EV_HANDLER(&CGameSystemPetClt::Event_NpcBeTamed)},
    {&g_evS2CPetView, EV_HANDLER(&CGameSystemPetClt::Event_PetView)},
    {&g_evS2CPetUpdateSingle, EV_HANDLER(&CGameSystemPetClt::Event_PetUpdateSingle)},
    {&g_evS2CPetCall, EV_HANDLER(&CGameSystemPetClt::Event_PetCall)},
    {&g_evS2CCombatPetHungry, EV_HANDLER(&CGameSystemPetClt::Event_CombatPetHungry)},
    {&g_evS2CPetFeedAuto, EV_HANDLER(&CGameSystemPetClt::Event_PetFeedAuto)},
    {nullptr, EvEventHandler()},
};

enum { INTERACT_TAME = 0x80, CLASS_PUPPET_MASTER = 4, MOUSE_LEFT_PRESS = 1, PET_MOUSE_RIGHT_CLICK = 4 };
enum { AI_EVENT_LOOT = 1019, LEVEL_UP_NOTICE_MS = 100, HUNGRY_NOTICE_MS = 3000 };
const uint32_t kNpcClassId = 1006;

CGameSystemPetClt* s_pPetCached = nullptr;

void LogError(const char* format, int32_t value) {
  if (ev_base::EvLog* log = GetBaseLog()) log->Error(format, value);
}

void Notice(const char* text, int32_t flags) { ChatSystemMessage(text, flags, CHANNEL_SYSTEM, nullptr, nullptr); }

int32_t PetCursorKind() {
  CGameCursor* cursor = GetGameCursor();
  return cursor ? cursor->GetCurrentKind() : game_cursor_none;
}
void SetPetCursorKind(int32_t kind) {
  if (CGameCursor* cursor = GetGameCursor()) cursor->SetCursor(static_cast<uint32_t>(kind), nullptr, 0);
}

CGameNpc* AsNpc(CGameObject* object) {
  return object && object->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(object) : nullptr;
}

CUiPet* PetBar() {
  UiLayerWorld* world = GetUiLayerWorld();
  return world ? &world->GetPetPanel() : nullptr;
}

// Reads a value only while the packet holds it; false leaves it.
template <class T>
bool Read(ev_base::EvMemPacket* packet, T& value) {
  T v{};
  packet->SerializeValue(v);
  if (packet->IsError()) return false;
  value = v;
  return true;
}

std::string TypedText(ui::SUiEvent* event) {
  const auto* box = event ? reinterpret_cast<const ui::EvUiInputBox*>(event->Arg1) : nullptr;
  ui::EvUiWidget* edit = box ? box->GetEdit() : nullptr;
  return edit ? std::string(edit->getText()) : std::string();
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGameSystemPetClt, CGameSystemPet, 0, kPetHandlers)

CGameSystemPetClt::CGameSystemPetClt()
    : m_Sender(this), m_pPetView(nullptr), m_pSmallPetView(nullptr), m_pCombatPetView(nullptr), m_pCtrlPet(nullptr),
      m_bSubscribed(false) {
  for (uint32_t& id : m_localPetIds) id = 0;
  m_pRemoteSender = &m_Sender;
}

CGameSystemPetClt::~CGameSystemPetClt() {
  if (s_pPetCached == this) s_pPetCached = nullptr;
  FreeAllSubscriptions(this);
  delete m_pPetView;
  m_pPetView = nullptr;
  delete m_pSmallPetView;
  m_pSmallPetView = nullptr;
  delete m_pCombatPetView;
  m_pCombatPetView = nullptr;
  delete m_pCtrlPet;
  m_pCtrlPet = nullptr;
  m_lstPendingCorpses.clear();
  m_pRemoteSender = nullptr;
}

bool CGameSystemPetClt::Init(ev_base::EvIni* ini) {
  if (!CGameSystemPet::Init(ini)) return false;
  if (!m_pPetView) m_pPetView = new CUiPetView();
  if (!m_pPetView->Init()) return false;
  if (!m_pSmallPetView) m_pSmallPetView = new CUiSmallPetView();
  if (!m_pSmallPetView->Init()) return false;
  if (!m_pCombatPetView) m_pCombatPetView = new CUiCombatPetView();
  if (!m_pCombatPetView->Init()) return false;
  if (!m_pCtrlPet) m_pCtrlPet = new CUiCtrlPet();
  if (!m_pCtrlPet->Init()) return false;
  RegisterCmd(201, this, &CGameSystemPetClt::RC_UpdatePet, "s2c_update_pet", "");
  RegisterCmd(202, this, &CGameSystemPetClt::RC_UpdatePetOne, "s2c_update_pet_one", "");
  RegisterCmd(203, this, &CGameSystemPetClt::RC_PetDie, "s2c_pet_die", "");
  RegisterCmd(204, this, &CGameSystemPetClt::RC_UpdateOpShow, "s2c_update_opshow", "");
  RegisterCmd(205, this, &CGameSystemPetClt::RC_UpdatePuppet, "s2c_update_puppet", "");
  RegisterCmd(207, this, &CGameSystemPetClt::RC_UpdatePetHpMp, "s2c_update_pet_hpmp", "");
  RegisterCmd(208, this, &CGameSystemPetClt::RC_UpdatePetExp, "s2c_update_pet_exp", "");
  RegisterCmd(209, this, &CGameSystemPetClt::RC_UpdatePetEnjoyRate, "s2c_update_pet_enjoyrate", "");
  RegisterCmd(212, this, &CGameSystemPetClt::RC_UpdatePetCloseRate, "s2c_update_pet_closerate", "");
  RegisterCmd(211, this, &CGameSystemPetClt::RC_UpdatePetDpsArm, "s2c_update_pet_dps_arm", "");
  RegisterCmd(206, this, &CGameSystemPetClt::RC_UpdateOpPuppetShow, "s2c_update_oppuppetshow", "");
  RegisterCmd(210, this, &CGameSystemPetClt::RC_UpdatePetSkillAuto, "s2c_update_pet_skill_auto", "");
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evCreEnterWorld, this, EV_HANDLER(&CGameSystemPetClt::OnCreEnterWorld));
      events->Subscribe(&g_evCreLeaveWorld, this, EV_HANDLER(&CGameSystemPetClt::OnCreLeaveWorld));
      events->Subscribe(&g_evMouse, this, EV_HANDLER(&CGameSystemPetClt::OnMouse));
      events->Subscribe(&g_evMouseMoveOnCre, this, EV_HANDLER(&CGameSystemPetClt::OnMouseOnCre));
      events->Subscribe(&g_evMouseMoveLeaveCre, this, EV_HANDLER(&CGameSystemPetClt::OnMouseLeaveCre));
      events->Subscribe(&g_evPopmenuAddItem, this, EV_HANDLER(&CGameSystemPetClt::OnPopmenuAddItem));
      events->Subscribe(&g_evCreLeaveScene, this, EV_HANDLER(&CGameSystemPetClt::OnNothing));
      events->Subscribe(&g_evBagItemUpdate, this, EV_HANDLER(&CGameSystemPetClt::OnBagItemUpdate));
      events->Subscribe(&g_evSmallPetChanged, this, EV_HANDLER(&CGameSystemPetClt::OnSmallPetChanged));
      events->Subscribe(&g_evItemCreated, this, EV_HANDLER(&CGameSystemPetClt::OnItemCreatedEvent));
      events->Subscribe(&g_evS2CDropItem, this, EV_HANDLER(&CGameSystemPetClt::OnDropItem));
      events->Subscribe(&g_evConfigChange, this, EV_HANDLER(&CGameSystemPetClt::OnConfigChange));
      events->Subscribe(&g_evItemAdded, this, EV_HANDLER(&CGameSystemPetClt::OnItemAdded));
      m_bSubscribed = true;
    }
  }
  return true;
}

void CGameSystemPetClt::Update(int32_t) {
  if (!m_pPetView || !m_pPetView->IsVisible() || m_pPetView->GetViewedCreature() == 0) return;
  CGameUser* user = Player();
  CGameScene* scene = user ? user->GetScene() : nullptr;
  CGameObject* object = scene ? scene->FindObject(m_pPetView->GetViewedCreature()) : nullptr;
  const bool creature = object && object->IsKindOf(&CGameCreature::ms_classType);
  if (creature && user->GetDistance2D(static_cast<CGameCreature*>(object)->m_position.x,
                                      static_cast<CGameCreature*>(object)->m_position.y) <= VIEW_RANGE)
    return;
  m_pPetView->SetViewedCreature(0);
  m_pPetView->Hide();
}

// ---- helpers ----

CGameUser* CGameSystemPetClt::Player() const { return GetUser(); }

CPetList* CGameSystemPetClt::PlayerPets() const {
  CGameUser* user = Player();
  return user ? GetPetList(user) : nullptr;
}

CGameNpc* CGameSystemPetClt::GuardedPet(bool small) const {
  CGameUser* user = Player();
  if (!user) return nullptr;
  CGameNpc* pet = AsNpc(FindWorldCreature(static_cast<uint32_t>(small ? user->GetPet2Id() : user->GetPetId())));
  if (!pet || !pet->IsUserPet() || pet->GetOwnerId() != user->GetObjectId()) return nullptr;
  return pet;
}

void CGameSystemPetClt::RefreshPanel(bool resetSelection) {
  if (m_pPetView) m_pPetView->RefreshEntry(resetSelection);
}

void CGameSystemPetClt::RefreshCombatPage() {
  if (m_pCombatPetView) m_pCombatPetView->RefreshIfShown();
}

void CGameSystemPetClt::RefreshSmallPage() {
  if (m_pSmallPetView) m_pSmallPetView->RefreshIfShown();
}

void CGameSystemPetClt::ShowPetBar(SPetInfo* pet, bool show) {
  CUiPet* bar = PetBar();
  if (!bar) return;
  if (!show) return bar->Hide();
  if (pet) bar->SetPet(pet);
  bar->Show();
}

void CGameSystemPetClt::SendFeed(uint32_t food, uint32_t petId) {
  ProcessRemoteEvent2(0, &g_evC2SFeedPet, EvArg('d', food), EvArg('i', static_cast<int32_t>(petId)));
}

// ---- the server's pet messages ----

int32_t CGameSystemPetClt::RC_UpdatePet(ev_base::EvMemPacket* packet) {
  CGameUser* user = Player();
  CPetList* pets = PlayerPets();
  if (!user || !pets || !packet) return -1;
  // Slot numbers outside the list and lying records stop the read with a line.
  pets->ReadSlots(*packet);
  RefreshPanel(false);
  SPetInfo* active = pets->GetActivePet();
  if (user->GetData().m_party == CLASS_PUPPET_MASTER && active) {
    if (m_pCtrlPet) m_pCtrlPet->Show();
    if (CUiPet* bar = PetBar()) {
      bar->SetPet(active);
      // A pet marked hidden, or no pet creature, keeps the bar down.
      if (active->dead == 0 && user->GetPet()) bar->Show();
      else bar->Hide();
    }
  } else if (m_pCtrlPet) {
    m_pCtrlPet->Hide();
  }
  return 0;
}

int32_t CGameSystemPetClt::RC_UpdatePetOne(ev_base::EvMemPacket* packet) {
  CPetList* pets = PlayerPets();
  if (!pets || !packet) return -1;
  int32_t slot = -1;
  if (!Read(packet, slot)) return -1;
  SPetInfo* record = pets->GetSlot(slot);
  if (!record) {
    LogError("CGameSystemPetClt::RC_UpdatePetOne: no pet in slot %d\n", slot);
    return -1;
  }
  if (!record->Serialize(*packet, PET_SEC_ALL)) return -1;
  RefreshPanel(false);
  return 0;
}

int32_t CGameSystemPetClt::RC_PetDie(ev_base::EvMemPacket* packet) {
  CPetList* pets = PlayerPets();
  SPetInfo* active = pets ? pets->GetActivePet() : nullptr;
  if (!GetUiLayerWorld() || !active || !packet) return -1;
  uint32_t id = 0;
  if (!Read(packet, id)) return -1;
  if (static_cast<int32_t>(id) != active->key) return 0;
  ShowPetBar(nullptr, false);
  RefreshPanel(false);
  return 0;
}

int32_t CGameSystemPetClt::RC_UpdateOpShow(ev_base::EvMemPacket* packet) {
  uint8_t show = 0;
  if (!packet || !Read(packet, show)) return -1;
  CPetList* pets = PlayerPets();
  if (show == 1) ShowPetBar(pets ? pets->GetActivePet() : nullptr, true);
  else if (show == 0) ShowPetBar(nullptr, false);
  return 0;
}

int32_t CGameSystemPetClt::RC_UpdateOpPuppetShow(ev_base::EvMemPacket* packet) {
  uint8_t show = 0;
  if (!packet || !Read(packet, show)) return -1;
  CPetList* pets = PlayerPets();
  if (show == 1) ShowPetBar(pets ? pets->GetSpecialPet() : nullptr, true);
  else if (show == 0) ShowPetBar(nullptr, false);
  return 0;
}

int32_t CGameSystemPetClt::RC_UpdatePuppet(ev_base::EvMemPacket* packet) {
  CGameUser* user = Player();
  CPetList* pets = PlayerPets();
  if (!GetUiLayerWorld() || !user || !pets || !packet) return -1;
  // The special slot's own form: its present flag (the slot's key), then the
  // record when the flag is set.
  if (!pets->ReadSpecial(*packet)) return -1;
  uint32_t id = 0;
  if (!Read(packet, id)) return -1;
  CGameCreature* puppet = FindWorldCreature(id);
  // Server input never reaches the assertion: a line, and the message ends.
  if (!puppet) {
    LogError("CGameSystemPetClt::RC_UpdatePuppet: no creature %d\n", static_cast<int32_t>(id));
    return -1;
  }
  puppet->Serialize(*packet, 255);
  if (CUiPet* bar = PetBar()) {
    bar->SetPet(pets->GetSpecialPet());
    if (bar->IsVisible()) bar->Refresh();
  }
  return 0;
}

int32_t CGameSystemPetClt::RC_UpdatePetHpMp(ev_base::EvMemPacket* packet) {
  if (!packet) return -1;
  int32_t hp = 0, base = 0, bonus = 0, gauge = 0;
  int16_t percent = 0;
  if (!Read(packet, hp) || !Read(packet, base) || !Read(packet, bonus) || !Read(packet, percent) ||
      !Read(packet, gauge))
    return -1;
  CGameNpc* pet = GuardedPet(false);
  if (!pet) return 0;
  SCreData& d = pet->GetData();
  d.m_hp = hp;
  d.m_maxHp.base = base;
  d.m_maxHp.bonus = bonus;
  d.m_maxHp.percent = percent;
  d.m_energy = static_cast<uint8_t>(gauge & 0xff);
  pet->NotifyShowAttribChanged(4);
  RefreshCombatPage();
  return 0;
}

int32_t CGameSystemPetClt::RC_UpdatePetExp(ev_base::EvMemPacket* packet) {
  uint8_t kind = 0;
  if (!packet || !Read(packet, kind)) return -1;
  if (kind == 1) {
    int32_t level = 0, exp = 0;
    if (!Read(packet, level) || !Read(packet, exp)) return -1;
    CGameNpc* pet = GuardedPet(false);
    if (!pet) return 0;
    pet->GetData().m_level = static_cast<int16_t>(level);
    pet->GetData().m_exp = exp;
    pet->NotifyShowAttribChanged(4);
    RefreshCombatPage();
  } else if (kind == 0) {
    int32_t exp = 0;
    if (!Read(packet, exp)) return -1;
    if (CGameNpc* pet = GuardedPet(true)) pet->GetData().m_exp = exp;
  }
  return 0;
}

int32_t CGameSystemPetClt::RC_UpdatePetEnjoyRate(ev_base::EvMemPacket* packet) {
  uint8_t kind = 0, rate = 0;
  if (!packet || !Read(packet, kind) || !Read(packet, rate)) return -1;
  if (rate > 100) {
    LogError("CGameSystemPetClt::RC_UpdatePetEnjoyRate error %d\n", rate);
    return -1;
  }
  if (kind == 1) {
    if (CGameNpc* pet = GuardedPet(false)) {
      pet->m_byEnjoyRate = rate;
      RefreshCombatPage();
    }
  } else if (kind == 0) {
    if (CGameNpc* pet = GuardedPet(true)) {
      pet->m_byEnjoyRate = rate;
      RefreshSmallPage();
    }
  }
  return 0;
}

int32_t CGameSystemPetClt::RC_UpdatePetCloseRate(ev_base::EvMemPacket* packet) {
  uint16_t rate = 0;
  if (!packet || !Read(packet, rate)) return -1;
  if (rate > 10000) {
    LogError("CGameSystemPetClt::RC_UpdatePetCloseRate error %d\n", rate);
    return -1;
  }
  CGameNpc* pet = GuardedPet(false);
  if (!pet) return 0;
  pet->m_nCloseRate = static_cast<int16_t>(rate);
  RefreshCombatPage();
  CPetList* pets = PlayerPets();
  if (CUiPet* bar = PetBar())
    if (SPetInfo* active = pets ? pets->GetActivePet() : nullptr) bar->SetPet(active);
  return 0;
}

int32_t CGameSystemPetClt::RC_UpdatePetDpsArm(ev_base::EvMemPacket* packet) {
  CGameNpc* pet = GuardedPet(false);
  if (!pet || !packet) return -1;
  SCreData& d = pet->GetData();
  SCreData read = d;
  if (!Read(packet, read.m_dps) || !Read(packet, read.m_dpsMinAdd) || !Read(packet, read.m_dpsMaxAdd) ||
      !Read(packet, read.m_dpsReachMin) || !Read(packet, read.m_dmg[0].base) || !Read(packet, read.m_dmg[0].bonus) ||
      !Read(packet, read.m_dmg[0].percent) || !Read(packet, read.m_armor[0].base) ||
      !Read(packet, read.m_armor[0].bonus) || !Read(packet, read.m_armor[0].percent))
    return -1;
  d.m_dps = read.m_dps;
  d.m_dpsMinAdd = read.m_dpsMinAdd;
  d.m_dpsMaxAdd = read.m_dpsMaxAdd;
  d.m_dpsReachMin = read.m_dpsReachMin;
  d.m_dmg[0] = read.m_dmg[0];
  d.m_armor[0] = read.m_armor[0];
  RefreshCombatPage();
  return 0;
}

int32_t CGameSystemPetClt::RC_UpdatePetSkillAuto(ev_base::EvMemPacket* packet) {
  CGameNpc* pet = GuardedPet(false);
  CPetList* pets = PlayerPets();
  SPetInfo* active = pets ? pets->GetActivePet() : nullptr;
  if (!pet || !active || !packet) return -1;
  int32_t skillId = 0;
  uint8_t autoUse = 0;
  if (!Read(packet, skillId) || !Read(packet, autoUse)) return -1;
  for (SPetSkill& s : active->skills) {
    if (s.id != skillId) continue;
    s.autoUse = autoUse;
    if (CUiPet* bar = PetBar()) bar->SetSkillAuto(skillId, autoUse != 0);
    break;
  }
  return 0;
}

// ---- class events ----

void CGameSystemPetClt::Event_NpcBeTamed(uint32_t npcId, uint32_t userId) {
  CGameUser* user = Player();
  if (!GetUiLayerWorld() || !user) return;
  CGameNpc* npc = AsNpc(FindWorldCreature(npcId));
  if (!npc || userId != static_cast<uint32_t>(user->GetObjectId())) return;
  npc->SetOwner(user, true);
  if (CUiPet* bar = PetBar()) {
    bar->Show();
    bar->SetStanceChecks(1);
  }
  user->SetPetId(npc->GetObjectId());
}

void CGameSystemPetClt::Event_PetView(uint32_t objectId) {
  if (!m_pPetView) return;
  m_pPetView->SetViewedCreature(objectId);
  m_pPetView->Show();
}

void CGameSystemPetClt::Event_PetCall(int32_t call, int32_t slot, uint32_t itemSerial, uint32_t objectId,
                                      int32_t flag) {
  CGameUser* user = Player();
  CPetList* pets = PlayerPets();
  SPetInfo* record = pets ? pets->GetRecord(slot) : nullptr;
  if (!GetUiLayerWorld() || !user || !record) {
    if (user && !record) LogError("CGameSystemPetClt::Event_PetCall: no slot %d\n", slot);
    return;
  }
  record->state = static_cast<uint8_t>(call);
  uint32_t& local = m_localPetIds[slot];
  if (local != 0 && local == static_cast<uint32_t>(record->key)) {
    if (CGameCreature* pet = FindWorldCreature(local))
      if (CGameWorld* world = GetGameWorld()) world->DestroyObject(pet, false);
  }
  local = 0;
  if (call != 0) {
    CItemContainer* bags = user->GetBag();
    CItemInstance* item = bags ? bags->GetItemBySerial(itemSerial) : nullptr;
    CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
    if (!itemClass || itemClass->m_Type != PET_ITEM_TYPE) return;
    if (!LoadItemRecord(item, record)) return;
    record->key = static_cast<int32_t>(objectId);
    SpawnLocalPet(record, slot, user);
    return;
  }
  const bool hungry = flag == 0 && (record->enjoyRate == 0 || record->enjoyRate == 1);
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent2(&g_evPetCallBack, EvArg('d', static_cast<uint32_t>(user->GetObjectId())),
                            EvArg('b', hungry ? 1 : 0));
}

void CGameSystemPetClt::Event_CombatPetHungry(uint32_t value, int32_t flag) {
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->PostEventAfterMs2(&g_evPetCallBack, HUNGRY_NOTICE_MS, EvArg('d', value), EvArg('b', flag));
}

void CGameSystemPetClt::Event_PetFeedAuto(int32_t kind, int32_t foodId) {
  const uint16_t food = static_cast<uint16_t>(foodId);
  CPetList* pets = PlayerPets();
  if (kind == 2) {
    if (m_pSmallPetView) m_pSmallPetView->SetFoodId(food);
    SPetInfo* small = pets ? pets->GetSmallPet() : nullptr;
    if (food != 0 && small && small->state != 0 && small->enjoyRate <= 10)
      SendFeed(food, static_cast<uint32_t>(small->key));
  } else if (kind == 1) {
    if (m_pCombatPetView) m_pCombatPetView->SetFoodId(food);
    CGameNpc* pet = GuardedPet(false);
    if (food != 0 && pet && pet->m_byEnjoyRate <= 10) SendFeed(food, static_cast<uint32_t>(pet->GetObjectId()));
  }
}

// ---- engine events ----

void CGameSystemPetClt::OnCreEnterWorld(void* creature) {
  CGameCreature* cre = static_cast<CGameCreature*>(creature);
  CGameUser* user = Player();
  if (!cre) return;
  if (cre == user) {
    FreePetList(user);
    MakePetList(user);
    return;
  }
  CGameNpc* npc = AsNpc(cre);
  if (!npc || !npc->IsDead() || !user || !FindWorldCreature(static_cast<uint32_t>(user->GetPet2Id()))) return;
  const uint32_t id = static_cast<uint32_t>(npc->GetObjectId());
  if (std::find(m_lstPendingCorpses.begin(), m_lstPendingCorpses.end(), id) != m_lstPendingCorpses.end())
    ProcessRemoteEvent1(0, &g_evC2SPetLoot, EvArg('d', id));
}

void CGameSystemPetClt::OnCreLeaveWorld(void* creature) {
  CGameCreature* cre = static_cast<CGameCreature*>(creature);
  if (!cre || !cre->IsKindOf(&CGameUser::ms_classType)) return;
  if (cre == Player()) FreePetList(cre);
  CGameCreature* small = FindWorldCreature(cre->m_smallPetObjectId);
  if (small && small != cre)
    if (CGameWorld* world = GetGameWorld()) world->DestroyObject(small, false);
}

void CGameSystemPetClt::OnMouse(int32_t kind, int32_t pickKind, void* picked) {
  const int32_t cursor = PetCursorKind();
  if (cursor == game_cursor_aoe || cursor == game_cursor_aoe_item || cursor == game_cursor_cannotaoe) return;
  if (pickKind != 1) return;
  CGameUser* user = Player();
  CGameCreature* target = static_cast<CGameCreature*>(picked);
  if (kind == MOUSE_LEFT_PRESS) {
    ui::EvUiWidget* dragged = ui::EvUiGetDesktop().GetDragWidget();
    if (!user || !target || !target->IsUserPet() || !dragged || !user->GetBag()) return;
    CGsItemClt* items = GetGsItemClt();
    CUiItem* window = items ? items->GetUiItem() : nullptr;
    int bag = -1, row = -1, column = -1;
    if (window) window->FindGridOfWidget(dragged, &bag, &row, &column);
    CItemInstance* item = bag >= 0 ? user->GetBag()->GetItem(bag, row, column) : nullptr;
    CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
    if (itemClass && itemClass->m_Type == PET_FOOD_TYPE)
      SendFeed(item->m_Serial, static_cast<uint32_t>(target->GetObjectId()));
    return;
  }
  if (kind != PET_MOUSE_RIGHT_CLICK) return;
  // The presentation always names one; a missing one is logged, not asserted.
  if (!target) return LogError("CGameSystemPetClt::OnMouse: no creature [%d]\n", pickKind);
  if (!user || target == user) return;
  if (target->GetInteractFlags(user->GetObjectId()) & INTERACT_TAME)
    if (CGameClient* client = GetGameClient())
      client->ProcessRemoteEvent1(0, &g_evC2SInteractive, EvArg('d', static_cast<uint32_t>(target->GetObjectId())));
}

void CGameSystemPetClt::OnMouseOnCre(void* creature) {
  CGameUser* user = Player();
  CGameCreature* target = static_cast<CGameCreature*>(creature);
  if (!target || target == user) return;
  const int32_t cursor = PetCursorKind();
  if (cursor != game_cursor_normal && cursor != game_cursor_cannotmove) return;
  if (target->GetInteractFlags(user ? user->GetObjectId() : 0) & INTERACT_TAME) SetPetCursorKind(game_cursor_talk);
}

void CGameSystemPetClt::OnMouseLeaveCre(void*) {
  if (PetCursorKind() == game_cursor_talk) SetPetCursorKind(game_cursor_normal);
}

void CGameSystemPetClt::OnPopmenuAddItem(SPopmenuObject* object) {
  CGameUser* user = Player();
  UiLayerWorld* world = GetUiLayerWorld();
  if (!object || !user || !world) return;
  CGameNpc* npc = AsNpc(FindWorldCreature(object->dwObjId));
  if (!npc || !npc->IsUserPet() || npc->GetOwnerId() != user->GetObjectId() || npc->GetObjectId() != user->GetPetId())
    return;
  CUIPopmenu& menu = world->GetPopmenu();
  menu.AddItem(this, &CGameSystemPetClt::RenamePet, object, "PetRename", "builtin", 100, 0, 0, "", "");
  menu.AddItem(this, &CGameSystemPetClt::RecallPet, object, "PetRecall", "builtin", 100, 0, 0, "", "");
  menu.AddItem(this, &CGameSystemPetClt::FreePet, object, "PetFree", "builtin", 100, 0, 0, "", "");
  menu.AddItem(this, &CGameSystemPetClt::ViewCombatPet, object, "PetViewCombat", "builtin", 100, 0, 0, "", "");
}

// ---- the player menu ----

bool CGameSystemPetClt::ValidatePetName(const std::string& name) {
  if (name.empty()) {
    Notice(LanFind("msg_pet_name_null"), 18);
    return false;
  }
  if (name.size() > PET_NAME_MAX) {
    char text[128];
    std::string format = LanFind("msg_pet_name_long");
    const size_t at = format.find("%d");
    if (at != std::string::npos) format.replace(at, 2, std::to_string(PET_NAME_MAX));
    snprintf(text, sizeof text, "%s", format.c_str());
    Notice(text, 18);
    return false;
  }
  CGameSystemChatClt* chat = GetGameSystemChatClt();
  if (chat) {
    std::string filtered;
    CParse::Render(chat->GetInputParse(), name, filtered);
    if (filtered != name) {
      Notice(LanFind("msg_pet_name_invalid"), 18);
      return false;
    }
  }
  return true;
}

void CGameSystemPetClt::RenamePet(SPopmenuObject*, int32_t mode, const std::string&) {
  if (mode != CUIPopmenu::mode_select) return;
  ui::EvUiInputBox* box = g_pUiMain ? g_pUiMain->CreateInputBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CGameSystemPetClt::OnRenameOk, this));
  box->Show(LanFind("msg_pet_rename_cmd"), "", "", true, true);
}

void CGameSystemPetClt::OnRenameOk(ui::EvUiWidget*, ui::SUiEvent* event) {
  const std::string name = TypedText(event);
  if (!ValidatePetName(name)) return;
  ProcessRemoteEvent1(0, &g_evC2SRenamePet, EvArg('s', name.c_str()));
}

void CGameSystemPetClt::RecallPet(SPopmenuObject*, int32_t mode, const std::string&) {
  if (mode != CUIPopmenu::mode_select) return;
  CGameUser* user = Player();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  if (!skills) return;
  if (skills->GetRunningRelease()) return Notice(LanFind("msg_pet_rl_rc_busy"), 18);
  if (!skills->FindSkill(SKILL_RECALL)) return;
  CGsSkillClt* gsSkill = GetGsSkillClt();
  if (CSkillOperator_Clt* op = gsSkill ? gsSkill->GetOperator() : nullptr) op->UseSkill(SKILL_RECALL, 0, SReleaseTarget(), 1);
}

void CGameSystemPetClt::FreePet(SPopmenuObject*, int32_t mode, const std::string&) {
  if (mode != CUIPopmenu::mode_select) return;
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CGameSystemPetClt::OnFreeOk, this));
  box->Show(LanFind("msg_pet_free_ask"), "", true, true);
}

void CGameSystemPetClt::OnFreeOk(ui::EvUiWidget*, ui::SUiEvent*) { ProcessRemoteEvent0(0, &g_evC2SFreeCurrentPet); }

void CGameSystemPetClt::ViewCombatPet(SPopmenuObject*, int32_t mode, const std::string&) {
  if (mode != CUIPopmenu::mode_select || !m_pPetView) return;
  m_pPetView->RefreshPetTabs(m_pCombatPetView);
}

// ---- small pets, pet items and feeding ----

CGameNpc* CGameSystemPetClt::SpawnLocalPet(SPetInfo* record, int32_t slotValue, CGameCreature* owner) {
  if (!record || !owner) {
    EvAssertFailed("record && owner", "gs_pet_clt", __LINE__);
    return nullptr;
  }
  CGameWorld* world = GetGameWorld();
  const int slot = slotValue >= 0 && slotValue < PET_SLOT_COUNT ? slotValue : PET_SLOT_SMALL;
  CGameNpc* previous = AsNpc(FindWorldCreature(m_localPetIds[slot]));
  CGameObject* made = world ? world->CreateObject(static_cast<uint16_t>(kNpcClassId), static_cast<uint32_t>(record->key),
                                                  record->npcId, 0)
                            : nullptr;
  CGameNpc* npc = AsNpc(made);
  if (!npc) {
    if (made && world) world->DestroyObject(made, true);
    return previous;
  }
  if (!record->data.m_name.empty()) npc->GetData().m_name = record->data.m_name;
  npc->m_nPetSlot = slotValue;
  npc->GetData().m_level = record->data.m_level;
  npc->SetOwner(owner, false);
  npc->OnEnterWorld();
  CGameUser* user = Player();
  CGameScene* scene = user ? user->GetScene() : owner->GetScene();
  if (scene)
    npc->EnterScene(scene, owner->m_position.x + SMALL_PET_OFFSET, owner->m_position.y + SMALL_PET_OFFSET,
                    owner->m_position.z);
  npc->OnPostEnterWorld();
  npc->SetAI("noncombatant_pet", owner);
  npc->GetData().m_faction = owner->GetData().m_faction;
  if (owner == Player()) m_localPetIds[slot] = static_cast<uint32_t>(npc->GetObjectId());
  return npc;
}

bool CGameSystemPetClt::LoadItemRecord(CItemInstance* item, SPetInfo* slot) {
  if (!item || !slot || item->m_BinParam.Count() < 1 || item->m_Param.empty()) return false;
  const int size = item->m_Param[0];
  const int length = item->m_BinParam.Size(0);
  if (length == 0 || size <= 0 || size > length) return false;
  ev_base::EvMemPacket packet;
  if (!packet.LoadFromBuffer(item->m_BinParam.Data(0), size)) return false;
  packet.BeginRead();
  SPetInfo read = *slot;
  if (!read.Serialize(packet, PET_SEC_ALL)) return false;
  const int32_t key = slot->key;
  *slot = read;
  slot->key = key;
  return true;
}

void CGameSystemPetClt::OnItemCreated(CItemInstance* item) {
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!itemClass || itemClass->m_Type != PET_ITEM_TYPE) return;
  const int32_t npcId = atoi(itemClass->m_InitValue.c_str());
  SNpc* row = GetNpcData(npcId);
  if (!row) return;
  SPetInfo record;
  record.npcId = npcId;
  CGsSkill* gsSkill = GetGsSkill();
  const int32_t petSkill = row->PetSkills.empty() ? 0 : row->PetSkills.front().id;
  if (petSkill != 0 && gsSkill && gsSkill->GetBuffClass(petSkill)) {
    SPetSkill skill;
    skill.id = petSkill;
    skill.level = 1;
    skill.autoUse = 0;
    skill.studied = 1;
    skill.cdEnd = 0;
    record.skills.push_back(skill);
  }
  record.petKind = 2;
  record.state = 0;
  record.enjoyRate = 50;
  record.data.m_level = 1;
  // A packet of its own: the shared outgoing buffer may hold a message being built.
  ev_base::EvMemPacket packet(1024, 64);
  packet.BeginWrite();
  record.Serialize(packet, PET_SEC_ALL);
  if (item->m_BinParam.Count() > 0) return;
  char saved[SAVED_RECORD_BYTES] = {};
  int size = SAVED_RECORD_BYTES;
  if (!packet.SaveToBuffer(saved, &size)) {
    EvAssertFailed("tmpPak->SaveToBuffer(ItamBinParam.pData, tmpMaxSize)", "gs_pet_clt", __LINE__);
    return;
  }
  item->m_Param.push_back(size);
  item->m_BinParam.Append(saved, SAVED_RECORD_BYTES);
}

void CGameSystemPetClt::OnBagItemUpdate(void* creature, int32_t bag, int32_t row, int32_t column, int32_t,
                                        int32_t) {
  CGameCreature* cre = static_cast<CGameCreature*>(creature);
  CPetList* pets = PlayerPets();
  if (!cre || !cre->IsKindOf(&CGameUser::ms_classType) || !pets) return;
  CItemContainer* bags = cre->GetBag();
  CItemInstance* item = bags ? bags->GetItem(bag, row, column) : nullptr;
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!itemClass || itemClass->m_Type != PET_ITEM_TYPE) return;
  SPetInfo* small = pets->GetSmallPet();
  if (!LoadItemRecord(item, small)) return;
  if (m_pSmallPetView && m_pSmallPetView->IsVisible()) m_pSmallPetView->RefreshFromRecord(small);
  const uint16_t food = m_pSmallPetView ? m_pSmallPetView->GetFoodId() : 0;
  if (food != 0 && small->state != 0 && small->enjoyRate <= 10) SendFeed(food, static_cast<uint32_t>(small->key));
}

void CGameSystemPetClt::OnItemAdded(void* object) {
  CItemInstance* item = static_cast<CItemInstance*>(object);
  CPetList* pets = PlayerPets();
  SPetInfo* small = pets ? pets->GetSmallPet() : nullptr;
  const uint16_t food = m_pSmallPetView ? m_pSmallPetView->GetFoodId() : 0;
  if (!item || !small || food == 0 || small->state == 0 || small->enjoyRate > 1) return;
  CItemClass* itemClass = item->GetItemClass();
  if (!itemClass || itemClass->m_Type != PET_FOOD_TYPE) return;
  SNpc* row = GetNpcData(small->npcId);
  if (!row) return;
  if (std::find(row->Foods.begin(), row->Foods.end(), itemClass->m_ID) == row->Foods.end()) return;
  SendFeed(item->m_Serial, static_cast<uint32_t>(small->key));
}

void CGameSystemPetClt::AddPendingCorpse(uint32_t id) {
  if (std::find(m_lstPendingCorpses.begin(), m_lstPendingCorpses.end(), id) == m_lstPendingCorpses.end())
    m_lstPendingCorpses.push_back(id);
  while (m_lstPendingCorpses.size() > DropBodyPendCount) m_lstPendingCorpses.pop_front();
}

void CGameSystemPetClt::OnSmallPetChanged(void* creature) {
  CGameCreature* owner = static_cast<CGameCreature*>(creature);
  if (!owner || !owner->IsKindOf(&CGameUser::ms_classType) || owner->m_smallPetPutAway) return;
  CGameWorld* world = GetGameWorld();
  CGameCreature* existing = FindWorldCreature(owner->m_smallPetObjectId);
  if (owner->m_smallPetNpcId == 0) {
    if (existing && existing != owner && world) world->DestroyObject(existing, false);
    return;
  }
  SPetInfo record;
  record.key = static_cast<int32_t>(owner->m_smallPetObjectId);
  record.npcId = static_cast<int32_t>(owner->m_smallPetNpcId);
  record.data.m_name = owner->m_smallPetName;
  record.data.m_level = owner->m_smallPetLevel;
  CGameNpc* pet = AsNpc(existing);
  if (!existing) {
    pet = SpawnLocalPet(&record, PET_SLOT_SMALL, owner);
  } else if (pet) {
    if (pet->GetData().m_level != record.data.m_level) {
      pet->GetData().m_level = record.data.m_level;
      pet->OnSmallPetLevelUp();
      if (owner == Player())
        if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
          events->PostEventAfterMs2(&g_evSevPetLevelUp, LEVEL_UP_NOTICE_MS,
                                    EvArg('d', static_cast<uint32_t>(owner->GetObjectId())), EvArg('i', 4));
    }
    pet->GetData().m_name = record.data.m_name;
  }
  const uint32_t target = owner->m_smallPetTargetId;
  if (target == 0 || !pet) return;
  if (CGameCreature* corpse = FindWorldCreature(target)) {
    // One argument, the corpse: the pet walks to it and asks for its loot.
    SendAIMsg(pet, AI_EVENT_LOOT, 1, reinterpret_cast<intptr_t>(corpse));
    m_lstPendingCorpses.remove(target);
  } else {
    AddPendingCorpse(target);
  }
}

CGameSystemPetClt* GetGsPetClt() {
  if (s_pPetCached) return s_pPetCached;
  s_pPetCached = FindGameSystemAs<CGameSystemPetClt>("pet");
  return s_pPetCached;
}

void SetGsPetClt(CGameSystemPetClt* pets) { s_pPetCached = pets; }
