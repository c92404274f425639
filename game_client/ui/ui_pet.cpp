#include "ui/ui_pet.h"

#include <evplat/win32/kernel.h>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "client_events.h"
#include "game_client.h"
#include "graph/window.h"
#include "local_user.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_hint.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_character.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"

EV_OBJECT_IMPLEMENT(CUiPet, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiCtrlPet, IUiGameWidget, 0, nullptr)

bool CUiPet::s_bFailInit = false;
bool CUiCtrlPet::s_bFailInit = false;

namespace {

const char kActionBarSection[] = "interface.advanced.actionbar";
const int32_t kSkillRecall = 21;
const int32_t kSkillRelease = 22;
const uint32_t kHintFlag = ui::UIFLAG_HINT;  // 0x200

uint32_t SystemClock() { return timeGetTime(); }
CUiPet::Clock g_clock = &SystemClock;

// The action bar's background, bound by the command bar's Init for both bars.
ui::EvUiWidget* g_pActionBarBk = nullptr;

void LogError(const char* what, int line, const char* where) {
  if (ev_base::EvLog* log = GameUiLog()) log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", what, line, where);
}

ui::EvUiWidget* BindAt(const char* path) {
  ui::EvUiWidget* widget = nullptr;
  UiFindWidget(path, &widget);
  return widget;
}

ui::EvUiCheckButton* BindCheckAt(const char* path) {
  ui::EvUiWidget* widget = BindAt(path);
  auto* check = dynamic_cast<ui::EvUiCheckButton*>(widget);
  if (!check && widget) {
    LogError("pCheckButton", __LINE__, path);
    widget->Release();
  }
  return check;
}

template <class T>
void DropWidget(T*& widget) {
  // After the UI engine went down the references point into freed widgets.
  if (widget && ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) widget->Release();
  widget = nullptr;
}

ui::EvUiButton* AsPetButton(ui::EvUiWidget* widget) { return dynamic_cast<ui::EvUiButton*>(widget); }

void SystemChat(const std::string& text) {
  if (text.empty() || !FindGameSystemChat()) return;
  ChatSystemMessage(text, CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
}

void Send2(const EvEvent* ev, int32_t a, int32_t b) {
  if (CGameClient* client = GetGameClient()) client->ProcessRemoteEvent2(0, ev, EvArg('d', a), EvArg('d', b));
}

void Send1(const EvEvent* ev, int32_t a) {
  if (CGameClient* client = GetGameClient()) client->ProcessRemoteEvent1(0, ev, EvArg('d', a));
}

uint32_t CharacterTargetId() {
  UiLayerWorld* world = GetUiLayerWorld();
  return world ? world->GetCharacterFrames().GetTargetId() : 0;
}

CGameObject* TargetObject() {
  CGameWorld* world = GetGameWorld();
  const uint32_t id = CharacterTargetId();
  return world && id ? world->FindObject(id) : nullptr;
}

CGameCreature* PlayerPet() {
  CGameUser* user = GetUser();
  return user ? FindWorldCreature(static_cast<uint32_t>(user->GetPetId())) : nullptr;
}

CGameNpc* AsNpc(CGameObject* object) {
  return object && object->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(object) : nullptr;
}

// The enjoy rate a pet needs for a skill: its pet table row's entry, 0 when
// the skill is not listed.
int32_t RequiredEnjoy(CGameCreature* pet, int32_t skillId) {
  SNpc* row = pet->GetNpcRes();
  const SPetTypeData* type = row ? GetPetTypeData(row->TameType) : nullptr;
  if (!type) return 0;
  for (const SPetSkillDef& def : type->Skills)
    if (def.id == skillId) return def.value;
  return 0;
}

int32_t ShowTopBar() {
  CGameClient* client = GetGameClient();
  int value = 0;
  if (client) client->GetUserSettings().GetInt(kActionBarSection, "ShowTopBar", value);
  return value;
}

bool PlacementName(const char* name) {
  const std::string n = name ? name : "";
  return n.empty() || n == "ShowTopBar" || n == "Graph";
}

// Moves a bar's frame beside the action bar's background, raised by the
// given rise and by one more line when the second action-bar line shows.
void PlaceBeside(ui::EvUiWidget* frame, int32_t rise, const char* name) {
  if (!frame || !g_pActionBarBk || !PlacementName(name)) return;
  const ui::SUiRect& bk = g_pActionBarBk->GetRect();
  int32_t y = bk.top - rise;
  if (ShowTopBar() != 0) y -= 32;
  frame->MoveTo(ui::SUiPoint(bk.right + 4, y), true, true);
}

void SetShown(ui::EvUiWidget* widget, bool on) {
  if (!widget) return;
  if (on)
    widget->Show();
  else
    widget->Hide();
}

}  // namespace

// ---- command bar ---------------------------------------------------------------

CUiPet::CUiPet()
    : m_pFrame(nullptr), m_pAttack(nullptr), m_pReturn(nullptr), m_pDefence(nullptr), m_pPassive(nullptr),
      m_bStarted(false) {}

CUiPet::~CUiPet() {
  // At program exit the UI engine and the event system may be gone first.
  if (m_bStarted && ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) Release();
}

CUiPet::Clock CUiPet::SetClock(Clock clock) {
  const Clock old = g_clock;
  g_clock = clock ? clock : &SystemClock;
  return old;
}

ui::EvUiWidget* CUiPet::GetActionBarBackground() { return g_pActionBarBk; }

float CUiPet::CoverOf(uint32_t now, uint32_t end, int64_t length) {
  // A length of 0 (a skill or common cool-down without time) is no cover.
  if (length <= 0 || end <= now) return 0.0f;
  const float cover = static_cast<float>(end - now) / static_cast<float>(length);
  return cover < 0.0f ? 0.0f : cover;
}

bool CUiPet::ValidIndex(int idx, const char* op) const {
  if (idx >= 0 && idx < MAX_PET_SKILL_NUM) return true;
  if (ev_base::EvLog* log = GameUiLog())
    log->Error("LOG_PROCESS_ERROR(idx>=0 && idx<MAX_PET_SKILL_NUM) in CUiPet::%s (%d)", op, idx);
  return false;
}

bool CUiPet::Init() {
  if (s_bFailInit) return false;
  Release();
  m_bStarted = true;
  m_pFrame = BindAt("layWorld.frmPetCtrl");
  m_pAttack = BindAt("layWorld.frmPetCtrl.attack");
  m_pReturn = BindAt("layWorld.frmPetCtrl.return");
  m_pDefence = BindCheckAt("layWorld.frmPetCtrl.defence");
  m_pPassive = BindCheckAt("layWorld.frmPetCtrl.passive");
  for (int i = 0; i < MAX_PET_SKILL_NUM; ++i) {
    const std::string path = "layWorld.frmPetCtrl.btnSkill" + std::to_string(i + 1);
    m_aSkillSlots[i] = SPetSkillSlot();
    m_aSkillSlots[i].button = BindAt(path.c_str());
  }
  if (!g_pActionBarBk) g_pActionBarBk = BindAt("layWorld.frSystemButton.lbActBar0.CenterBottomBk");
  if (m_pAttack) m_pAttack->m_OnLClick.Add(ui::UiHandler(&CUiPet::OnAttack, this));
  if (m_pReturn) m_pReturn->m_OnLClick.Add(ui::UiHandler(&CUiPet::OnReturn, this));
  if (m_pDefence) m_pDefence->m_OnLClick.Add(ui::UiHandler(&CUiPet::OnDefence, this));
  if (m_pPassive) m_pPassive->m_OnLClick.Add(ui::UiHandler(&CUiPet::OnPassive, this));
  for (SPetSkillSlot& slot : m_aSkillSlots) {
    if (!slot.button) continue;
    slot.button->m_OnLClick.Add(ui::UiHandler(&CUiPet::OnSkillClick, this));
    slot.button->m_OnRClick.Add(ui::UiHandler(&CUiPet::OnSkillRightClickWidget, this));
    slot.button->m_OnHint.Add(ui::UiHandler(&CUiPet::OnSkillHintWidget, this));
  }
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->Subscribe(&g_evWindowSize, this, EV_HANDLER(&CUiPet::Event_WindowSize));
    events->Subscribe(&g_evSetUser, this, EV_HANDLER(&CUiPet::Event_Nothing));
    events->Subscribe(&g_evPetShortcut, this, EV_HANDLER(&CUiPet::Event_PetShortcut));
    events->Subscribe(&g_evKeySettingChange, this, EV_HANDLER(&CUiPet::Event_KeySettingChange));
    events->Subscribe(&g_evCreLeaveScene, this, EV_HANDLER(&CUiPet::Event_Nothing));
    events->Subscribe(&g_evConfigChange, this, EV_HANDLER(&CUiPet::Event_ConfigChange));
  }
  Hide();
  return true;
}

bool CUiPet::Release() {
  FreeAllSubscriptions(this);
  DropWidget(m_pFrame);
  DropWidget(m_pAttack);
  DropWidget(m_pReturn);
  DropWidget(m_pDefence);
  DropWidget(m_pPassive);
  for (SPetSkillSlot& slot : m_aSkillSlots) {
    DropWidget(slot.button);
    slot = SPetSkillSlot();
  }
  DropWidget(g_pActionBarBk);
  m_bStarted = false;
  return true;
}

void CUiPet::Show() {
  UpdateKeyText();
  SetShown(m_pFrame, true);
}

void CUiPet::Hide() { SetShown(m_pFrame, false); }

bool CUiPet::IsShown() const { return m_pFrame && m_pFrame->getVisible(); }

void CUiPet::Tick(uint32_t) {
  const uint32_t now = g_clock();
  for (SPetSkillSlot& slot : m_aSkillSlots) _TickSkillSlot(now, slot);
  // The bar follows the action bar every frame.
  UpdatePosition("ShowTopBar");
}

void CUiPet::_TickSkillSlot(uint32_t now, SPetSkillSlot& slot) {
  if (slot.skillId == 0 || !slot.button) return;
  CGameCreature* pet = PlayerPet();
  CSkillContainer* skills = pet && pet->IsUserPet() ? pet->GetSkills() : nullptr;
  if (!skills) return;
  float cover = 1.0f;
  // The slot keeps the id, not the instance: a pet that went takes its
  // skills with it.
  CSkillInstance* learned = skills->FindSkill(slot.skillId);
  if (!learned) {
    slot.button->ModifyFlag(0, kHintFlag);
  } else {
    const uint32_t end = skills->GetSkillCdEndTime(slot.skillId);
    if (end < now)
      cover = CoverOf(now, skills->m_publicCdEnd, skills->m_publicCdLength);
    else
      cover = CoverOf(now, end, skills->GetSkillCdTime(learned));
    slot.button->ModifyFlag(kHintFlag, 0);
  }
  slot.cover = cover;
  slot.button->SetCooldown(cover);
}

void CUiPet::SetPet(const SPetInfo* pet) {
  if (!pet) {
    m_PetInfo.npcId = 0;
    m_PetInfo.itemDbId = 0;
    for (int i = 0; i < MAX_PET_SKILL_NUM; ++i) SetSkillSlot(i, nullptr);
    return;
  }
  m_PetInfo = *pet;
  SetStanceChecks(m_PetInfo.valueC);
  CGameUser* user = GetUser();
  CGameCreature* creature = user ? user->GetPet() : nullptr;
  if (!creature) return;
  CSkillContainer* skills = creature->GetSkills();
  if (!skills) {
    LogError("pSkillContainer", __LINE__, "CUiPet::SetPet");
    return;
  }
  for (int i = 0; i < MAX_PET_SKILL_NUM; ++i) SetSkillSlot(i, nullptr);
  CGameNpc* npc = AsNpc(creature);
  const int32_t enjoy = npc ? npc->m_byEnjoyRate : 0;
  const int32_t basic = creature->GetNormalAttackSkill();
  int taken = 0;
  for (const auto& entry : skills->GetSkills()) {
    if (taken >= MAX_PET_SKILL_NUM) break;
    CSkillInstance* skill = entry.second;
    const int32_t id = entry.first;
    if (!skill || (id >= 1 && id <= 4)) continue;
    CSkillClass* cls = skill->GetClass();
    if (!cls) {
      LogError("pSkillClass", __LINE__, "CUiPet::SetPet");
      continue;
    }
    if (cls->IsPassive || cls->m_bPetSkill || id == basic) continue;
    if (enjoy < RequiredEnjoy(creature, id)) continue;
    const int idx = taken++;
    SetSkillSlot(idx, skill);
    SPetSkillSlot& slot = m_aSkillSlots[idx];
    ui::EvUiButton* button = AsPetButton(slot.button);
    if (!button || !button->HasAnimationSet()) continue;
    bool on = false;
    for (const SPetSkill& s : m_PetInfo.skills)
      if (s.id == id) on = s.autoUse != 0;
    slot.autoCast = on;
    button->PlayAnimation(on ? "wait" : "idle");
  }
}

void CUiPet::SetSkillSlot(int idx, CSkillInstance* skill) {
  if (!ValidIndex(idx, "SetSkillSlot")) return;
  SPetSkillSlot& slot = m_aSkillSlots[idx];
  ui::EvUiWidget* button = slot.button;
  CSkillClass* cls = skill ? skill->GetClass() : nullptr;
  if (skill) {
    slot.skillId = skill->GetResId();
    if (button) {
      button->Show();
      button->SetBackgroundImageFile(cls ? cls->Icon.c_str() : nullptr, "");
      button->ModifyFlag(kHintFlag, 0);
    }
    SetSlotKeyText(idx);
  } else {
    slot.skillId = 0;
    slot.autoCast = false;
    slot.cover = 0.0f;
    if (button) {
      button->Hide();
      button->SetUltraText2("");
      button->SetBackgroundImageObject(nullptr);
      button->ModifyFlag(0, kHintFlag);
      button->SetCooldown(0);
    }
  }
}

void CUiPet::SetStanceChecks(int32_t stance) {
  if (stance != 0 && stance != 1) return;
  if (m_pDefence) m_pDefence->SetChecked(stance == 1);
  if (m_pPassive) m_pPassive->SetChecked(stance == 0);
}

void CUiPet::SetSkillAuto(int32_t skillId, bool on) {
  for (SPetSkillSlot& slot : m_aSkillSlots) {
    ui::EvUiButton* button = AsPetButton(slot.button);
    if (slot.skillId != skillId || skillId == 0 || !button || !button->HasAnimationSet()) continue;
    button->PlayAnimation(on ? "wait" : "idle");
    slot.autoCast = on;
  }
}

void CUiPet::UpdatePosition(const char* configName) { PlaceBeside(m_pFrame, 8, configName); }

void CUiPet::SetSlotKeyText(int idx) {
  SPetSkillSlot& slot = m_aSkillSlots[idx];
  if (!slot.button) return;
  const std::string text =
      slot.skillId ? g_uiKeySetting.GetEventKeyText("PetShortcut(" + std::to_string(idx + 3) + ")") : std::string();
  slot.button->SetUltraText2(text);
}

void CUiPet::UpdateKeyText() {
  if (m_pAttack) m_pAttack->SetUltraText2(g_uiKeySetting.GetEventKeyText("PetShortcut(1)"));
  if (m_pReturn) m_pReturn->SetUltraText2(g_uiKeySetting.GetEventKeyText("PetShortcut(2)"));
  for (int i = 0; i < MAX_PET_SKILL_NUM; ++i) SetSlotKeyText(i);
}

int CUiPet::SlotOfWidget(ui::EvUiWidget* widget) const {
  for (int i = 0; i < MAX_PET_SKILL_NUM; ++i)
    if (widget && m_aSkillSlots[i].button == widget) return i;
  return -1;
}

// ---- orders ------------------------------------------------------------------

void CUiPet::OnAttack(ui::EvUiWidget*, ui::SUiEvent*) { Attack(); }
void CUiPet::OnReturn(ui::EvUiWidget*, ui::SUiEvent*) { Return(); }

void CUiPet::Attack() {
  CGameObject* target = TargetObject();
  if (!target) return;
  CGameUser* user = GetUser();
  if (user && target->IsKindOf(&CGameCreature::ms_classType)) {
    auto* creature = static_cast<CGameCreature*>(target);
    CGameCreature* responsible = creature->GetOwner() ? creature->GetOwner() : creature;
    if (responsible->IsUser() && responsible != user->m_pDuelOpponent) {
      const bool safeArea = responsible->GetData().m_pk < GetBattleSettings().pkRed && user->m_pkAreaKind == 1 &&
                            user->m_curDungeon == 0 && !user->IsInWar();
      if (safeArea || user->m_bForcedSafe) {
        SystemChat(LanFind("MSG_PK_AREA_INVALID"));
        return;
      }
    }
  }
  Send2(&g_evPetCommand, 0, static_cast<int32_t>(target->GetObjectId()));
}

void CUiPet::Return() { Send2(&g_evPetCommand, 1, 0); }

void CUiPet::OnDefence(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pDefence) m_pDefence->SetChecked(true);
  if (m_pPassive) m_pPassive->SetChecked(false);
  Send1(&g_evPetState, 1);
}

void CUiPet::OnPassive(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pDefence) m_pDefence->SetChecked(false);
  if (m_pPassive) m_pPassive->SetChecked(true);
  Send1(&g_evPetState, 0);
}

void CUiPet::OnSkillClick(ui::EvUiWidget* widget, ui::SUiEvent*) {
  const int idx = SlotOfWidget(widget);
  if (idx >= 0) UseSkill(idx);
}

void CUiPet::OnSkillRightClickWidget(ui::EvUiWidget* widget, ui::SUiEvent*) {
  const int idx = SlotOfWidget(widget);
  if (idx >= 0) OnSkillRightClick(idx);
}

void CUiPet::OnSkillHintWidget(ui::EvUiWidget* widget, ui::SUiEvent*) {
  const int idx = SlotOfWidget(widget);
  if (idx >= 0) OnSkillHint(idx);
}

void CUiPet::UseSkill(int idx) {
  if (!ValidIndex(idx, "UseSkill")) return;
  CGameObject* target = TargetObject();
  const int32_t targetId = target ? static_cast<int32_t>(target->GetObjectId()) : 0;
  if (!PlayerPet() || m_aSkillSlots[idx].skillId == 0) return;
  Send2(&g_evPetUseSkill, m_aSkillSlots[idx].skillId, targetId);
}

void CUiPet::OnSkillRightClick(int idx) {
  if (!ValidIndex(idx, "OnSkillRightClick")) return;
  const SPetSkillSlot& slot = m_aSkillSlots[idx];
  if (slot.skillId == 0) return;
  const int32_t id = slot.skillId;
  Send1(&g_evPetSkillAutoChanged, id);
  // Marked at once; the server's answer confirms it.
  SetSkillAuto(id, !slot.autoCast);
}

void CUiPet::OnSkillHint(int idx) {
  if (!ValidIndex(idx, "OnSkillHint")) return;
  CGameNpc* pet = AsNpc(PlayerPet());
  SPetSkillSlot& slot = m_aSkillSlots[idx];
  if (!pet || slot.skillId == 0 || !slot.button) return;
  CSkillContainer* skills = pet->GetSkills();
  CSkillInstance* learned = skills ? skills->FindSkill(slot.skillId) : nullptr;
  ui::EvUiRichText text;
  BuildSkillTooltip(&text, pet, slot.skillId, learned ? learned->GetLevel() : 1);
  slot.button->SetHintRichText(text);
}

// ---- engine events -------------------------------------------------------------

void CUiPet::Event_PetShortcut(int32_t phase, int32_t n) {
  if (phase == 2 || n < 1 || n > 7) return;
  if (n == 1)
    Attack();
  else if (n == 2)
    Return();
  else
    UseSkill(n - 3);
}

void CUiPet::Event_WindowSize(void*, int32_t, int32_t) { UpdatePosition("ShowTopBar"); }
void CUiPet::Event_ConfigChange(const char* name) { UpdatePosition(name); }
void CUiPet::Event_KeySettingChange() { UpdateKeyText(); }
void CUiPet::Event_Nothing() {}

// ---- call bar ------------------------------------------------------------------

CUiCtrlPet::CUiCtrlPet() : m_pFrame(nullptr), m_pRecall(nullptr), m_pRelease(nullptr), m_bStarted(false) {}

CUiCtrlPet::~CUiCtrlPet() {
  if (m_bStarted && ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) Release();
}

bool CUiCtrlPet::Init() {
  if (s_bFailInit) return false;
  Release();
  m_bStarted = true;
  m_pFrame = BindAt("layWorld.frmPetCall");
  m_pRecall = BindAt("layWorld.frmPetCall.recall");
  m_pRelease = BindAt("layWorld.frmPetCall.release");
  if (m_pRecall) m_pRecall->m_OnLClick.Add(ui::UiHandler(&CUiCtrlPet::OnRecall, this));
  if (m_pRelease) m_pRelease->m_OnLClick.Add(ui::UiHandler(&CUiCtrlPet::OnRelease, this));
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->Subscribe(&g_evSetUser, this, EV_HANDLER(&CUiCtrlPet::Event_Nothing));
    events->Subscribe(&g_evConfigChange, this, EV_HANDLER(&CUiCtrlPet::Event_ConfigChange));
    events->Subscribe(&g_evWindowSize, this, EV_HANDLER(&CUiCtrlPet::Event_WindowSize));
  }
  return true;
}

bool CUiCtrlPet::Release() {
  FreeAllSubscriptions(this);
  DropWidget(m_pFrame);
  DropWidget(m_pRecall);
  DropWidget(m_pRelease);
  m_bStarted = false;
  return true;
}

void CUiCtrlPet::Show() { SetShown(m_pFrame, true); }
void CUiCtrlPet::Hide() { SetShown(m_pFrame, false); }
bool CUiCtrlPet::IsShown() const { return m_pFrame && m_pFrame->getVisible(); }

void CUiCtrlPet::UpdatePosition(const char* configName) { PlaceBeside(m_pFrame, 36, configName); }

void CUiCtrlPet::UsePetSkill(int32_t skillId) {
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  if (!skills) return;
  if (skills->GetRunningRelease()) {
    SystemChat(LanFind("msg_pet_rl_rc_busy"));
    return;
  }
  if (!skills->FindSkill(skillId)) return;
  CGsSkillClt* gsSkill = GetGsSkillClt();
  if (CSkillOperator_Clt* op = gsSkill ? gsSkill->GetOperator() : nullptr) op->UseSkill(skillId, 0, SReleaseTarget(), 1);
}

void CUiCtrlPet::OnRecall(ui::EvUiWidget*, ui::SUiEvent*) { UsePetSkill(kSkillRecall); }
void CUiCtrlPet::OnRelease(ui::EvUiWidget*, ui::SUiEvent*) { UsePetSkill(kSkillRelease); }
void CUiCtrlPet::Event_WindowSize(void*, int32_t, int32_t) { UpdatePosition("ShowTopBar"); }
void CUiCtrlPet::Event_ConfigChange(const char* name) { UpdatePosition(name); }
void CUiCtrlPet::Event_Nothing() {}
