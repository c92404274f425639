#include "present/present_event.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "client_events.h"
#include "ui/ui_events.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/gs_sync/sync_events.h"
#include "shared/misc/typed_formatter.h"
#include "present/hud.h"
#include "ui/evui_richtext.h"
#include "present/present_number.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"

EV_OBJECT_IMPLEMENT(CPresentEvent, ev_base::EvObject, 0, nullptr)

bool CPresentEvent::s_bFailInit = false;

extern EvEvent g_evPresentBuff;

namespace {

const uint32_t kGreen = 0xFF00FF00u;   // 255, 0, 255, 0
const uint32_t kPurple = 0xFF7000D0u;  // 255, 112, 0, 208
enum { TEXT_BUFFER = 2048, SYSTEM_CHANNEL = 7, SYSTEM_KIND = 18 };
const int32_t kGlyph = FloatMessage::KIND_GLYPH, kRichText = 2;

uint32_t IdOf(const CGameCreature* creature) { return static_cast<uint32_t>(creature->GetObjectId()); }

// The shown creature of the game creature an event names, null when it is not
// shown; a line (under the argument's name) when it or the presentation is
// missing, and one when a creature that must be shown is not.
CPresentCreature* ShownCreature(CPresent* present, const CGameCreature* creature, const char* name, const char* op,
                                bool mustBeShown = false) {
  if (!creature) return PresentLogError(name, __LINE__, op), nullptr;
  if (!present) return PresentLogError("m_pPresent", __LINE__, op), nullptr;
  CPresentCreature* shown = present->FindPresentCreature(IdOf(creature));
  if (!shown && mustBeShown) PresentLogError("pPresentCre", __LINE__, op);
  return shown;
}

bool IsPlayer(const CGameCreature* creature) {
  return creature && creature == static_cast<const CGameCreature*>(GetUser());
}

// One floating text above the player's own present creature.
void Float(CPresentCreature* own, uint32_t category, int32_t kind, uint32_t colour, const std::string& text,
           float width, float height) {
  FloatMessage item;
  item.category = category;
  item.kind = kind;
  item.colour = colour;
  item.glyphWidth = width;
  item.glyphHeight = height;
  item.text = text;
  item.position = own->GetBodyPos(1.0f, false);
  GetDynamicNumber()->AddMessage(item);
}

std::string Format(const char* key, int32_t value) {
  char text[TEXT_BUFFER] = {0};
  FormatBufInt(text, sizeof text, LanFind(key), value);
  return text;
}

}  // namespace

CPresentEvent::CPresentEvent() : m_pPresent(nullptr) {}

CPresentEvent::~CPresentEvent() {}

bool CPresentEvent::Init(CPresent* present) {
  if (s_bFailInit) return false;
  if (!present) {
    PresentLogError("pPresent", __LINE__, "CPresentEvent::Init");
    return false;
  }
  m_pPresent = present;
  ev_base::EvEventBroadcast* broadcast = g_pEvBase ? GetEventBroadcast() : nullptr;
  if (!broadcast) return true;
  const struct {
    const EvEvent* event;
    EvEventHandler handler;
  } kSubscriptions[SUBSCRIPTION_COUNT] = {
      {&g_evCreEnterBattle, EV_HANDLER(&CPresentEvent::Event_CreatureEnterBattle)},
      {&g_evCreLeaveBattle, EV_HANDLER(&CPresentEvent::Event_CreatureLeaveBattle)},
      {&g_evUserGetRacePoint, EV_HANDLER(&CPresentEvent::RecvEvent_GetRacePoint)},
      {&g_evCreLevelUp, EV_HANDLER(&CPresentEvent::Event_CreatureLevelUp)},
      {&g_evChatPlainText, EV_HANDLER(&CPresentEvent::Event_ChatPlaneText)},
      {&g_evChatRichText, EV_HANDLER(&CPresentEvent::Event_ChatRichText)},
      {&g_evEquipmentItemEquiped, EV_HANDLER(&CPresentEvent::Event_ItemEquipmentEquiped)},
      {&g_evEquipmentItemUnequiped, EV_HANDLER(&CPresentEvent::Event_ItemEquipmentUnequiped)},
      {&g_evEquipmentItemChanged, EV_HANDLER(&CPresentEvent::Event_ItemEquipmentChanged)},
      {&g_evSoulFlashEquiped, EV_HANDLER(&CPresentEvent::Event_SoulFlashEquiped)},
      {&g_evSoulFlashUnequiped, EV_HANDLER(&CPresentEvent::Event_SoulFlashUnequiped)},
      {&g_evSoulFlashChanged, EV_HANDLER(&CPresentEvent::Event_SoulFlashChanged)},
      {&g_evNpcBeTamedShow, EV_HANDLER(&CPresentEvent::Event_CreatureBeTamedShow)},
      {&g_evDoorOpened, EV_HANDLER(&CPresentEvent::Event_DoorOpened)},
      {&g_evDoorClosed, EV_HANDLER(&CPresentEvent::Event_DoorClosed)},
      {&g_evStickFlag, EV_HANDLER(&CPresentEvent::Event_StickFlag)},
      {&g_evPresentBuff, EV_HANDLER(&CPresentEvent::OnEvent_SkillBuffAdded)},
      {&g_evSkillBuffRemoved, EV_HANDLER(&CPresentEvent::OnEvent_SkillBuffRemoved)},
      {&g_evAddCreatureEffect, EV_HANDLER(&CPresentEvent::Event_AddCreEff)},
      {&g_evSevAddCreatureEffect, EV_HANDLER(&CPresentEvent::Event_AddCreEff)},
      {&g_evAddSceneEffect, EV_HANDLER(&CPresentEvent::Event_AddSceneEff)},
      {&g_evSevAddSceneEffect, EV_HANDLER(&CPresentEvent::Event_AddSceneEff)},
      {&g_evUserShowHide, EV_HANDLER(&CPresentEvent::RecvEvent_GmShowHide)},
      {&g_evCreScaleChanged, EV_HANDLER(&CPresentEvent::Event_CreatureScaleChanged)},
      {&g_evCreFreezeChanged, EV_HANDLER(&CPresentEvent::Event_CreatureFreezeStateChanged)},
      {&g_evCreForceColorChanged, EV_HANDLER(&CPresentEvent::Event_CreatureForceColorChanged)},
      {&g_evOnShortcut, EV_HANDLER(&CPresentEvent::Event_OnShortcut)},
      {&g_evUserHonorPointsChanged, EV_HANDLER(&CPresentEvent::Event_UserHonorPointsChanged)},
  };
  for (const auto& s : kSubscriptions)
    if (s.event) broadcast->Subscribe(s.event, this, s.handler);
  return true;
}

bool CPresentEvent::Shutdown() {
  m_pPresent = nullptr;
  return true;
}

CPresentEvent* GetPresentEvent() {
  static CPresentEvent s_events;
  return &s_events;
}

#define NEED(cond, text, op) \
  if (!(cond)) return PresentLogError(text, __LINE__, op)

// ---- battle, race and honour points --------------------------------------------------

void CPresentEvent::Event_CreatureEnterBattle(CGameCreature* pCreature) {
  static const char kOp[] = "CPresentEvent::Event_CreatureEnterBattle";
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pCreature, "pCreature", kOp, true);
  if (!pPresentCre) return;
  if (IsPlayer(pCreature)) Float(pPresentCre, FIF_COMBAT, kGlyph, kGreen, LanFind("float_msg_enter_battle"), 9, 12);
}

void CPresentEvent::Event_CreatureLeaveBattle(CGameCreature* pCreature) {
  static const char kOp[] = "CPresentEvent::Event_CreatureLeaveBattle";
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pCreature, "pCreature", kOp, true);
  if (!pPresentCre) return;
  if (IsPlayer(pCreature)) Float(pPresentCre, FIF_COMBAT, kGlyph, kGreen, LanFind("float_msg_leave_battle"), 9, 12);
}

void CPresentEvent::RecvEvent_GetRacePoint(int32_t kind, int32_t amount) {
  CGameUser* pUser = GetUser();
  if (!pUser || !m_pPresent) return;
  const char* chatKey = kind == 1 ? "msg_get_racepoint" : (kind == 2 ? "msg_get_racepoint_guild" : nullptr);
  const char* floatKey = kind == 1 ? "float_msg_get_racepoint" : "float_msg_get_racepoint_guild";
  if (!chatKey) return;
  pUser->SendChatMsg(pUser, Format(chatKey, amount).c_str(), SYSTEM_CHANNEL, nullptr, nullptr, SYSTEM_KIND);
  CPresentCreature* own = m_pPresent->FindPresentCreature(IdOf(pUser));
  if (own && amount > 0) Float(own, FIF_COMBAT, kGlyph, kPurple, Format(floatKey, amount), 12, 15);
}

void CPresentEvent::Event_UserHonorPointsChanged(CGameCreature* pCreature, int32_t delta) {
  CGameUser* pUser = GetUser();
  // Once the presentation has shut down, nothing more is told.
  if (!m_pPresent || !pUser || pCreature != static_cast<CGameCreature*>(pUser)) return;
  // The loss as a positive number; the widest one is held at the widest int.
  const int32_t loss = delta >= 0 ? 0 : delta == INT32_MIN ? INT32_MAX : -delta;
  const std::string line =
      delta > 0 ? Format("msg_honor_points_add", delta) : Format("msg_honor_points_remove", loss);
  pUser->SendChatMsg(pUser, line.c_str(), SYSTEM_CHANNEL, nullptr, nullptr, SYSTEM_KIND);
  CPresentCreature* own = m_pPresent->FindPresentCreature(IdOf(pUser));
  if (own && delta > 0) Float(own, FIF_COMBAT, kGlyph, kPurple, Format("msg_honor_points_plus", delta), 12, 15);
}

// ---- speech ---------------------------------------------------------------------------

void CPresentEvent::Event_ChatPlaneText(uint32_t dwCreatureId, const char* pcszText) {
  static const char kOp[] = "CPresentEvent::Event_ChatPlaneText";
  NEED(dwCreatureId, "dwCreatureId", kOp);
  NEED(pcszText, "pcszText", kOp);
  NEED(m_pPresent, "m_pPresent", kOp);
  CPresentCreature* pPresentCre = m_pPresent->FindPresentCreature(dwCreatureId);
  if (!pPresentCre || !pPresentCre->IsActive() || !pPresentCre->m_pHud) return;
  if (!pPresentCre->m_pHud->SetSpeakContent(pcszText)) PresentLogError("nRetCode", __LINE__, kOp);
}

void CPresentEvent::Event_ChatRichText(uint32_t dwCreatureId, void* pLine) {
  static const char kOp[] = "CPresentEvent::Event_ChatRichText";
  NEED(dwCreatureId, "dwCreatureId", kOp);
  NEED(pLine, "pLine", kOp);
  NEED(m_pPresent, "m_pPresent", kOp);
  CPresentCreature* pPresentCre = m_pPresent->FindPresentCreature(dwCreatureId);
  if (!pPresentCre || !pPresentCre->IsActive() || !pPresentCre->m_pHud) return;
  if (!pPresentCre->m_pHud->SetSpeakContentLine(static_cast<const ui::SUiRichTextLine*>(pLine))) PresentLogError("nRetCode", __LINE__, kOp);
}

// ---- equipment and soul flash ------------------------------------------------------------

void CPresentEvent::Event_ItemEquipmentEquiped(CGameCreature* pGameCre, int32_t part, int32_t) {
  static const char kOp[] = "CPresentEvent::Event_ItemEquipmentEquiped";
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp);
  if (!pPresentCre || !pPresentCre->IsActive()) return;
  if (!pPresentCre->Equip(part)) PresentLogError("nRetCode", __LINE__, kOp);
}

void CPresentEvent::Event_ItemEquipmentUnequiped(CGameCreature* pGameCre, int32_t part, int64_t, int32_t) {
  static const char kOp[] = "CPresentEvent::Event_ItemEquipmentUnequiped";
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp);
  if (!pPresentCre || !pPresentCre->IsActive()) return;
  if (!pPresentCre->Unequip(part)) PresentLogError("nRetCode", __LINE__, kOp);
}

void CPresentEvent::Event_ItemEquipmentChanged(CGameCreature* pGameCre, int32_t part, int32_t) {
  static const char kOp[] = "CPresentEvent::Event_ItemEquipmentChanged";
  // A creature the presentation does not show has nothing to change.
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp);
  if (!pPresentCre) return;
  NEED(pPresentCre->IsActive(), "pPresentCre->IsActive()", kOp);
  if (!pPresentCre->EquipChange(part)) PresentLogError("nRetCode", __LINE__, kOp);
}

void CPresentEvent::Event_SoulFlashEquiped(CGameCreature* pGameCre, int32_t) {
  static const char kOp[] = "CPresentEvent::Event_SoulFlashEquiped";
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp);
  if (!pPresentCre || !pPresentCre->IsActive()) return;
  pPresentCre->ShowSoulFlash();
}

void CPresentEvent::Event_SoulFlashUnequiped(CGameCreature* pGameCre, int64_t, int32_t) {
  static const char kOp[] = "CPresentEvent::Event_SoulFlashUnequiped";
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp);
  if (!pPresentCre || !pPresentCre->IsActive()) return;
  pPresentCre->RemoveSoulFlash();
}

void CPresentEvent::Event_SoulFlashChanged(CGameCreature* pGameCre, int32_t) {
  static const char kOp[] = "CPresentEvent::Event_SoulFlashChanged";
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp);
  if (!pPresentCre) return;
  NEED(pPresentCre->IsActive(), "pPresentCre->IsActive()", kOp);
  pPresentCre->RefreshSoulFlash();
}

// ---- doors and flags -----------------------------------------------------------------------

void CPresentEvent::Event_DoorOpened(CGameCreature* pGameCre) {
  static const char kOp[] = "CPresentEvent::Event_DoorOpened";
  if (CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp))
    pPresentCre->PlayPose("open", 0, 1.0f, false);
}

void CPresentEvent::Event_DoorClosed(CGameCreature* pGameCre) {
  static const char kOp[] = "CPresentEvent::Event_DoorClosed";
  // A closed door shows what its data change leaves: nothing to play here.
  ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp);
}

void CPresentEvent::Event_StickFlag(CGameCreature* pGameCre) {
  static const char kOp[] = "CPresentEvent::Event_StickFlag";
  if (CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp))
    pPresentCre->PlayPose("stick", 0, 1.0f, false);
}

// ---- effects ---------------------------------------------------------------------------------

void CPresentEvent::Event_CreatureLevelUp(CGameCreature* pGameCre) {
  static const char kOp[] = "CPresentEvent::Event_CreatureLevelUp";
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp);
  if (!pPresentCre) return;
  if (!pPresentCre->AddEffect("eff_levelup", 0, "root", 1, true, nullptr, 1.0f))
    PresentLogError("nRetCode", __LINE__, kOp);
}

void CPresentEvent::Event_CreatureBeTamedShow(uint32_t dwCreatureId, uint32_t) {
  static const char kOp[] = "CPresentEvent::Event_CreatureBeTamedShow";
  NEED(m_pPresent, "m_pPresent", kOp);
  CPresentCreature* pPresentCre = m_pPresent->FindPresentCreature(dwCreatureId);
  if (!pPresentCre) return;
  if (!pPresentCre->AddEffect("eff_levelup", 0, "root", 1, true, nullptr, 1.0f))
    PresentLogError("nRetCode", __LINE__, kOp);
}

void CPresentEvent::Event_AddCreEff(uint32_t dwCreatureId, const char* pcszEff, const char* pcszLink) {
  static const char kOp[] = "CPresentEvent::Event_AddCreEff";
  NEED(pcszEff, "pcszEff", kOp);
  NEED(pcszLink, "pcszLink", kOp);
  NEED(m_pPresent, "m_pPresent", kOp);
  CPresentCreature* pPresentCre = m_pPresent->FindPresentCreature(dwCreatureId);
  NEED(pPresentCre, "pPresentCre", kOp);
  if (!pPresentCre->AddEffect(pcszEff, 0, pcszLink, 1, true, nullptr, 1.0f))
    PresentLogError("nRetCode", __LINE__, kOp);
}

void CPresentEvent::Event_AddSceneEff(uint32_t, const char* pcszEff, float x, float y) {
  static const char kOp[] = "CPresentEvent::Event_AddSceneEff";
  NEED(pcszEff, "pcszEff", kOp);
  NEED(m_pPresent, "m_pPresent", kOp);
  CPresentScene* pPresentScene = m_pPresent->GetScene();
  NEED(pPresentScene, "pPresentScene", kOp);
  float height = 0.0f;
  if (!pPresentScene->GetGroundHeight(x, y, height, true)) return PresentLogError("nRetCode", __LINE__, kOp);
  if (!pPresentScene->AddEffect(pcszEff, 0, EvVector3(x, y, height), EvVector3(0, 1, 0), false))
    PresentLogError("nRetCode", __LINE__, kOp);
}

// ---- the GM switch, scale, freeze and colour ----------------------------------------------------

void CPresentEvent::RecvEvent_GmShowHide(bool show) {
  static const char kOp[] = "CPresentEvent::RecvEvent_GmShowHide";
  NEED(m_pPresent, "m_pPresent", kOp);
  CGameUser* pUser = GetUser();
  NEED(pUser, "pUser", kOp);
  pUser->m_bGmShow = show;
  CPresentCreature* pPresentCre = m_pPresent->FindPresentCreature(IdOf(pUser));
  NEED(pPresentCre, "pPresentCre", kOp);
  pPresentCre->SetVisible(show ? 1.0f : 0.5f);
}

void CPresentEvent::Event_CreatureScaleChanged(CGameCreature* pGameCre) {
  static const char kOp[] = "CPresentEvent::Event_CreatureScaleChanged";
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp, true);
  if (!pPresentCre) return;
  pPresentCre->m_fScaleTarget = pGameCre->GetDisplayScale();
}

void CPresentEvent::Event_CreatureFreezeStateChanged(CGameCreature* pGameCre) {
  static const char kOp[] = "CPresentEvent::Event_CreatureFreezeStateChanged";
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp, true);
  if (!pPresentCre) return;
  pPresentCre->SetFreeze(pGameCre->m_bFrozen != 0);
}

void CPresentEvent::Event_CreatureForceColorChanged(CGameCreature* pGameCre) {
  static const char kOp[] = "CPresentEvent::Event_CreatureForceColorChanged";
  CPresentCreature* pPresentCre = ShownCreature(m_pPresent, pGameCre, "pGameCre", kOp, true);
  if (!pPresentCre) return;
  const bool on = pGameCre->m_bForceColor != 0;
  if (on)
    pPresentCre->SetForceColor(true, pGameCre->m_forceColor[0], pGameCre->m_forceColor[1], pGameCre->m_forceColor[2]);
  else
    pPresentCre->SetForceColor(false, pPresentCre->m_vForceColor.x, pPresentCre->m_vForceColor.y,
                               pPresentCre->m_vForceColor.z);
}

// ---- buffs -----------------------------------------------------------------------------------------

void CPresentEvent::OnEvent_SkillBuffAdded(uint32_t dwCreatureId, CBuffClass* pBuffClass, int32_t isNew) {
  static const char kOp[] = "CPresentEvent::OnEvent_SkillBuffAdded";
  NEED(m_pPresent, "m_pPresent", kOp);
  CGameUser* pUser = GetUser();
  NEED(pUser, "pUser", kOp);
  NEED(pBuffClass, "pBuffClass", kOp);
  if (!isNew || dwCreatureId != IdOf(pUser) || pBuffClass->m_bHide) return;
  CPresentCreature* own = m_pPresent->FindPresentCreature(dwCreatureId);
  if (own) Float(own, FIF_EFFECT, kRichText, kGreen, "<" + pBuffClass->Name + ">", 6, 8);
}

void CPresentEvent::OnEvent_SkillBuffRemoved(CGameCreature* pGameCre, uint32_t dwBuffId) {
  static const char kOp[] = "CPresentEvent::OnEvent_SkillBuffRemoved";
  // Like every handler, none runs without the presentation; the client
  // empties its world before it shuts the presentation down.
  NEED(m_pPresent, "m_pPresent", kOp);
  // A creature that has left the world lets its buffs go with it; there is
  // nobody left to show their end to (the player's own going among them).
  if (pGameCre && !pGameCre->IsInWorld()) return;
  // Only the player's own buffs float a line: another creature's buff that
  // goes asks for nothing.
  CGameUser* pUser = GetUser();
  if (pUser && pGameCre != static_cast<CGameCreature*>(pUser)) return;
  NEED(pUser, "pUser", kOp);
  NEED(dwBuffId, "dwBuffId", kOp);
  const CBuffClass* pBuffClass = GetGsSkill()->GetBuffClass(static_cast<int32_t>(dwBuffId));
  NEED(pBuffClass, "pBuffClass", kOp);
  CPresentCreature* own = m_pPresent->FindPresentCreature(IdOf(pUser));
  if (own) Float(own, FIF_EFFECT_REMOVE, kRichText, kGreen, "<" + pBuffClass->Name + ">" + LanFind("msg_float_info4"), 6, 8);
}

void CPresentEvent::Event_OnShortcut(int32_t, int32_t, void*, void*) {}

#undef NEED
