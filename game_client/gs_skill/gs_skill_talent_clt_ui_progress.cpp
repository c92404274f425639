#include "gs_skill/gs_skill_talent_clt_ui_progress.h"

#include <evplat/win32/kernel.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "local_user.h"
#include "present/user_operation.h"
#include "gs_skill/gs_skill_clt.h"
#include "net_notify.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/release_param.h"
#include "shared/misc/gs_common.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "base/core/ev_random.h"
#include "gs_item/gs_item_clt.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_npc/treasure_record.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_richtext.h"
#include "ui/ui_common.h"
#include "ui/ui_hint_line.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_model_view_pass.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/evui_base.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_progressbar.h"

namespace {

uint32_t ProgressClock() { return timeGetTime(); }

// A widget of the bar, or null when the layout lacks it (nothing logged: the
// bar then only keeps its state).
ui::EvUiWidget* Find(const char* path) {
  ui::EvUiWidget* widget = nullptr;
  if (!DesktopRunning() || !ui::EvUiGetDesktop().FindWidget(path, &widget)) return nullptr;
  return widget;
}

void Show(ui::EvUiWidget* w, bool on) {
  if (!w) return;
  if (on)
    w->Show();
  else
    w->Hide();
}

CReleaseAction* UserRelease() {
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  return skills ? skills->GetRunningRelease() : nullptr;
}

}  // namespace

uint32_t (*CUiProgress::s_pfnClock)() = &ProgressClock;

EV_OBJECT_IMPLEMENT(CUiProgress, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiGamblingUi, ev_base::EvObject, 0, nullptr)

CUiProgress::~CUiProgress() {
  if (DesktopRunning()) {
    for (ui::EvUiWidget** w : {&m_pFrame, &m_pHighlight, &m_pPreAct, &m_pLoading, &m_pFail, &m_pName})
      ui::UiSafeRelease(*w);
  }
}

bool CUiProgress::Init() {
  if (m_bSubscribed || m_pFrame) return true;  // once
  m_pFrame = Find("layWorld.labProgress");
  if (m_pFrame) {
    m_pHighlight = Find("layWorld.labProgress.btnHighlight");
    m_pPreAct = Find("layWorld.labProgress.pgbPreAct");
    m_pLoading = Find("layWorld.labProgress.pgbLoading");
    m_pFail = Find("layWorld.labProgress.pgbFail");
    m_pName = Find("layWorld.labProgress.Name");
    m_pFrame->Hide();
    // Over every panel, so an open window never covers the running cast.
    ui::EvUiGetDesktop().AddTopRenderWidget(m_pFrame);
  }
  ev_base::EvEventBroadcast* events = g_pEvBase ? GetEventBroadcast() : nullptr;
  if (events && !m_bSubscribed) {
    events->Subscribe(&g_evReleasePreactBegin, this, EV_HANDLER(&CUiProgress::OnPreactBegin));
    events->Subscribe(&g_evReleasePreactEnd, this, EV_HANDLER(&CUiProgress::OnStageEnd));
    events->Subscribe(&g_evReleaseLoadingBegin, this, EV_HANDLER(&CUiProgress::OnLoadingBegin));
    events->Subscribe(&g_evReleaseLoadingEnd, this, EV_HANDLER(&CUiProgress::OnStageEnd));
    events->Subscribe(&g_evReleaseLaunchBegin, this, EV_HANDLER(&CUiProgress::OnLaunchBegin));
    events->Subscribe(&g_evReleaseLaunchEnd, this, EV_HANDLER(&CUiProgress::OnLaunchEnd));
    m_bSubscribed = true;
  }
  m_gambling.Init();
  m_gambling.Hide();
  return true;
}

void CUiProgress::SetStage(int32_t state, const char* name) {
  if (state == m_nMode) return;
  m_nMode = state;
  if (name) {
    std::snprintf(m_szName, sizeof m_szName, "%s", name);
    if (m_pName) m_pName->SetText(name);
  }
  if (state != MODE_PREACT && state != MODE_LOADING) return;
  m_bShown = true;
  m_bFailed = false;
  Show(m_pFrame, true);
  Show(m_pPreAct, state == MODE_PREACT);
  Show(m_pLoading, state == MODE_LOADING);
  Show(m_pFail, false);
  Show(m_pHighlight, false);
  Show(m_pName, true);
}

void CUiProgress::SetProgress(float fraction) {
  m_fValue = fraction;
  ui::EvUiWidget* bar = m_nMode == MODE_PREACT ? m_pPreAct : m_nMode == MODE_LOADING ? m_pLoading : nullptr;
  if (bar) static_cast<ui::EvUiProgressBar*>(bar)->SetValue(fraction);
  m_gambling.Refresh();
}

void CUiProgress::Hide() {
  m_nMode = MODE_NONE;
  m_bFailed = false;
  HideFrame();
}

void CUiProgress::Reset(const char* label) {
  Hide();
  std::snprintf(m_szName, sizeof m_szName, "%s", label ? label : "");
}

void CUiProgress::HideFrame() {
  if (m_bKeepShown) return;
  m_bShown = false;
  Show(m_pFrame, false);
}

void CUiProgress::ShowFailed() {
  m_nMode = MODE_NONE;
  Show(m_pPreAct, false);
  Show(m_pLoading, false);
  Show(m_pFail, true);
  m_bFailed = true;
  HideFrame();
  m_gambling.Reset();
}

bool CUiProgress::IsShown() const { return m_pFrame ? m_pFrame->TestFlag(ui::UIFLAG_SHOW, false) : m_bShown; }

void CUiProgress::SyncStageEnd(int32_t kind) {
  if (kind != RELEASE_SKILL) return;
  CReleaseAction* release = UserRelease();
  if (!release || (release->state != RELEASE_STATE_PREACT && release->state != RELEASE_STATE_LOADING)) return;
  if (m_dwServerEnd == 0 || m_dwLocalEnd == 0) return;
  m_dwServerEnd = m_dwLocalEnd = 0;
  release->FinishNow();
}

// ---- stage handlers ----

namespace {
// The user's own skill release, else null.
CReleaseAction* OwnSkillRelease(void* release, void* creature) {
  CReleaseAction* r = static_cast<CReleaseAction*>(release);
  CGameUser* user = GetUser();
  if (!r || !user || static_cast<CGameCreature*>(creature) != user || r->kind != RELEASE_SKILL) return nullptr;
  return r;
}

// The presentation record of a skill for the creature's weapon and sex.
const SSkillPresentParam* StageRecord(const CReleaseAction* release, CGameCreature* creature, int32_t skillId) {
  if (!release->param || !creature) return nullptr;
  return release->param->FindGraphParam(skillId, creature->GetWeaponType(), creature->GetData().m_sex);
}

CAction* MakeStageAction(CGameCreature* creature, int kind) {
  CObjectAction* slot = creature->GetObjectAction();
  return slot ? slot->Set(kind, CreNextActionSerial(creature)) : nullptr;
}

void LogSetActionFailed(const char* text) {
  if (ev_base::EvLog* log = RootLog()) log->Error("%s", text);
}

void AddLink(CActionRelease* action, const CGameCreature* target, uint8_t hit) {
  SActionResult link;
  link.targetId = target ? static_cast<int32_t>(target->GetObjectId()) : 0;
  link.result = hit;
  link.serial = action->m_nSerial;
  action->m_results.push_back(link);
}

// One link per target the release found.
void AddReleaseTargets(CActionRelease* action, const CReleaseAction* release, uint8_t hit) {
  for (int32_t i = 0; i < release->GetTargetCount(); ++i) AddLink(action, release->GetTarget(i), hit);
}

void SetPoint(CActionRelease* action, float x, float y) {
  action->m_targetX = x;
  action->m_targetY = y;
}

void SetReleaseFields(CActionRelease* action, const CReleaseAction* release) {
  action->m_pReleaseParam = release->param;
  action->m_sourceKind = static_cast<uint8_t>(release->kind);
  action->m_sourceId = static_cast<uint16_t>(release->sourceId);
}

bool IsCreatureAim(int32_t targetType) { return targetType == 1 || targetType == 3 || targetType == 11; }

// A melee that runs up to its target stops where the two bodies touch.
void PullInToContact(CActionMelee* melee, const CGameCreature* caster, const CGameCreature* target) {
  const float reach = caster->GetRadius() + target->GetRadius();
  const float dx = caster->m_position.x - melee->m_targetX, dy = caster->m_position.y - melee->m_targetY;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d <= reach || d <= 0.0f) return;
  melee->m_targetX += dx / d * reach;
  melee->m_targetY += dy / d * reach;
}
}  // namespace

void CUiProgress::OnPreactBegin(void* release, void* creature, int32_t) {
  CReleaseAction* r = OwnSkillRelease(release, creature);
  if (!r) return;
  CGameCreature* caster = static_cast<CGameCreature*>(creature);
  CAction* action = MakeStageAction(caster, ACT_PrePose);
  if (!action) {
    LogSetActionFailed("OnPreActBegin: SetAction FAILED!\n");
    return;
  }
  CSkillContainer* skills = caster->GetSkills();
  // Without a record the action stays current as made, and nothing is asked.
  if (!skills || !StageRecord(r, caster, skills->GetSkillInUse())) return;
  CActionPrePose* pre = static_cast<CActionPrePose*>(action);
  pre->m_sourceKind = static_cast<uint8_t>(r->kind);
  pre->m_sourceId = static_cast<uint16_t>(r->sourceId);
  if (CGameCreature* target = r->target.GetCreature()) {
    pre->m_targetId = static_cast<int32_t>(target->GetObjectId());
    pre->m_targetX = target->m_position.x;
    pre->m_targetY = target->m_position.y;
  } else if (r->target.kind == 2) {
    pre->m_targetX = r->target.x;
    pre->m_targetY = r->target.y;
  }
  SendUseRequest(r, action->m_nSerial);
}

void CUiProgress::OnLoadingBegin(void* release, void* creature, int32_t) {
  CReleaseAction* r = OwnSkillRelease(release, creature);
  if (!r) return;
  CGameCreature* caster = static_cast<CGameCreature*>(creature);
  CAction* action = MakeStageAction(caster, ACT_Lead);
  if (!action) {
    LogSetActionFailed("OnLoadingBegin: SetAction FAILED!\n");
    return;
  }
  CSkillContainer* skills = caster->GetSkills();
  if (!skills || !StageRecord(r, caster, skills->GetSkillInUse())) return;
  CActionLead* lead = static_cast<CActionLead*>(action);
  SetReleaseFields(lead, r);
  if (r->target.kind == 1 || r->target.kind == 3) {
    CGameCreature* target = r->target.GetCreature();
    if (target) SetPoint(lead, target->m_position.x, target->m_position.y);
    AddLink(lead, target, 1);
  } else if (r->target.kind == 2) {
    SetPoint(lead, r->target.x, r->target.y);
    r->SearchTargets();
    AddReleaseTargets(lead, r, 1);
  }
  SendUseRequest(r, action->m_nSerial);
}

void CUiProgress::OnLaunchBegin(void* release, void* creature, int32_t id) {
  CReleaseAction* r = OwnSkillRelease(release, creature);
  if (!r) return;
  CGameCreature* caster = static_cast<CGameCreature*>(creature);
  CSkillContainer* skills = caster->GetSkills();
  CSkillInstance* skill = skills ? skills->FindSkill(id) : nullptr;
  if (!skill) return;
  const int32_t maxTargets = skills->GetSkillMaxTargetCount(skill);
  // The charge holds the player's own moves back while it carries the player.
  if (id == SKILL_MOVE_LOCK) SetUserMoveLockMs(EvNowTick + MOVE_LOCK_MS);
  const SSkillPresentParam* record = StageRecord(r, caster, skill->GetResId());
  if (!record) return;
  const bool firstStage = !r->hasPreAction && !r->hasLoading;
  const int32_t style = record->graph_Param2;
  if (style == -3) return;
  if (style == -2 || style == -1) {
    if (firstStage) SendUseRequest(r, 0);
    return;
  }
  if (!firstStage) return;
  const int32_t targetType = r->param ? r->param->TargetType : 0;
  CGameCreature* target = r->target.GetCreature();
  const bool melee = style == 0 || style == 6 || style == 7;
  CAction* action = MakeStageAction(caster, melee ? ACT_Melee : ACT_Range);
  if (!action) {
    LogSetActionFailed("OnLaunchBegin: SetAction FAILED!\n");
    return;
  }
  CActionRelease* shown = static_cast<CActionRelease*>(action);
  SetReleaseFields(shown, r);
  if (melee) {
    CActionMelee* m = static_cast<CActionMelee*>(action);
    if (targetType == 2 || maxTargets > 0) {
      AddReleaseTargets(m, r, r->hit);
      if (targetType == 1 && r->GetTargetCount() > 0)
        SetPoint(m, r->GetTarget(0)->m_position.x, r->GetTarget(0)->m_position.y);
      if (targetType == 2 && m->m_targetX == 0.0f && m->m_targetY == 0.0f) SetPoint(m, r->target.x, r->target.y);
    } else if (IsCreatureAim(targetType)) {
      AddLink(m, target, 1);
      if (target) {
        SetPoint(m, target->m_position.x, target->m_position.y);
        if (style == 6 || style == 7) PullInToContact(m, caster, target);
      }
    } else if (targetType == 0) {
      AddLink(m, caster, 1);
    }
  } else if (targetType == 2) {
    SetPoint(shown, r->target.x, r->target.y);
  } else if (maxTargets <= 1) {
    if (IsCreatureAim(targetType)) {
      if (target) SetPoint(shown, target->m_position.x, target->m_position.y);
      AddLink(shown, target, 1);
    } else if (targetType == 0) {
      AddLink(shown, caster, 1);
    }
  } else {
    if (targetType == 1 && target) SetPoint(shown, target->m_position.x, target->m_position.y);
    AddReleaseTargets(shown, r, r->hit);
  }
  SendUseRequest(r, action->m_nSerial);
}

void CUiProgress::OnLaunchEnd(void*, void*, int32_t) {}

void CUiProgress::OnStageEnd(void* release, void* creature, int32_t) {
  // Only the player's skill releases keep to the server's stage ends; an
  // item's end left here would end a later skill's stage early.
  if (OwnSkillRelease(release, creature)) m_dwLocalEnd = s_pfnClock();
}

void CUiProgress::SendUseRequest(CReleaseAction* release, uint8_t serial) {
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  CGsSkillClt* system = FindGsSkillClt();
  if (!skills || !system || !skills->GetUsingSkill()) return;
  STargetInfo target;
  target.kind = release->target.kind;
  target.object = release->target.GetCreature();
  target.x = release->target.x;
  target.y = release->target.y;
  target.z = release->target.z;
  target.value = release->target.itemSerial;
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  if (!target.Serialize(packet)) return;
  system->ProcessRemoteEvent5(0, &g_evCevUseASkill, EvArg('w', skills->GetSkillInUse()), EvArg('c', 0),
                              EvArg('m', static_cast<const void*>(&packet)), EvArg('c', serial),
                              EvArg('c', user->m_pkAreaKind));
}

// ---- the treasure dialog ----

namespace {

// The item's coloured name, with the count when more than one.
ui::SUiRichTextItem ItemNameItem(const CItemClass* item, int32_t count, int32_t size) {
  std::string text = item ? item->GetName() : std::string();
  if (count > 1) text += " x" + std::to_string(count);
  return HintText(text, item ? GetItemColorARGB(item->m_WorstColor) : 0xFFFFFFFFu, size);
}

void SetRich(ui::EvUiWidget* box, ui::EvUiRichText* text) {
  if (auto* edit = dynamic_cast<ui::EvUiEditBox*>(box)) edit->SetRichText(text, false);
}

const CItemClass* FindItemClass(int32_t id) {
  CGsItemClt* items = GetGsItemClt();
  return items && id > 0 ? items->FindItemClass(static_cast<uint32_t>(id)) : nullptr;
}

}  // namespace

int (*CUiGamblingUi::s_pfnRandRange)(int max, int min) = &EvRandRange;

CUiGamblingUi::~CUiGamblingUi() {
  ReleaseBox();
  if (DesktopRunning()) {
    if (m_pFrame) m_pFrame->m_OnHide.Remove(ui::UiHandler(&CUiGamblingUi::OnFrameHidden, this));
    if (m_pClose) m_pClose->m_OnLClick.Remove(ui::UiHandler(&CUiGamblingUi::OnCloseClick, this));
    if (m_pModelView) m_pModelView->m_OnDrawList.Remove(ui::UiHandler(&CUiGamblingUi::OnModelDraw, this));
    for (ui::EvUiWidget** w : {&m_pFrame, &m_pClose, &m_pStatus, &m_pItemName, &m_pModelView}) ui::UiSafeRelease(*w);
  }
}

bool CUiGamblingUi::Init() {
  if (m_pFrame) return true;
  m_pFrame = Find("layWorld.frmTreasure");
  if (!m_pFrame) return true;
  // Among the world's windows: escape closes it like the others.
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pFrame);
  m_pFrame->SetCaption(LanFind("msg_gambling_open"));
  m_pFrame->m_OnHide.Add(ui::UiHandler(&CUiGamblingUi::OnFrameHidden, this));
  m_pModelView = Find("layWorld.frmTreasure.mvModel");
  if (m_pModelView) m_pModelView->m_OnDrawList.Add(ui::UiHandler(&CUiGamblingUi::OnModelDraw, this));
  m_pClose = Find("layWorld.frmTreasure.ckHandle");
  if (m_pClose) {
    m_pClose->Hide();
    m_pClose->m_OnLClick.Add(ui::UiHandler(&CUiGamblingUi::OnCloseClick, this));
  }
  m_pStatus = Find("layWorld.frmTreasure.lbFettle");
  m_pItemName = Find("layWorld.frmTreasure.lbItemName");
  return true;
}

void CUiGamblingUi::Open(const STreasureRecord* treasure) {
  if (!m_pBox) {
    SetupCamera();
    EvEngineActor* engine = EvEngineActor_Get();
    EV_ObjectInst* made = engine ? engine->CreateInstance(EV_DATA_ACTOR, "sbox") : nullptr;
    m_pBox = dynamic_cast<EV_ActorInstance*>(made);
    if (made && !m_pBox) engine->DestroyInstance(made);
    if (m_pBox) {
      // Ready for drawing once its model has loaded; without a device it
      // still plays, and draws nothing.
      if (ev_graph::EvgDevice* device = EvGraph_GetDevice()) m_pBox->Create(device, nullptr);
      m_pBox->SetPosition(m_vPos.x, m_vPos.y, m_vPos.z);
      m_pBox->SetScale(m_vScale.x, m_vScale.y, m_vScale.z);
      m_pBox->SetRotation(0.0f, 0.0f, 0.0f);
    }
  }
  if (m_pBox) m_pBox->PlayPose("effect", true, 1.0f, false, false, false);
  m_nCountdown = 0;
  SetMessage(LanFind("msg_gambling_hello"), nullptr, 0);
  m_pTreasure = treasure;
  if (!IsShown()) Show();
  if (m_pClose) m_pClose->Hide();
}

void CUiGamblingUi::SetMessage(const char* text, const CItemClass* item, int32_t count) {
  ui::EvUiRichText rich;
  HintAddLine(rich, {HintText(text ? text : "", 0xFF1EFF00u, 15, LanFind("font_title"))});
  if (item) HintAddLine(rich, {ItemNameItem(item, count, 15)});
  SetRich(m_pStatus, &rich);
}

void CUiGamblingUi::End(int32_t itemId, int32_t count) {
  if (const CItemClass* item = FindItemClass(itemId))
    SetMessage(LanFind("msg_gambling_reward"), item, count);
  else
    SetMessage(LanFind("msg_gambling_empty"), nullptr, 0);
  if (m_pItemName) m_pItemName->SetText("");
  m_pTreasure = nullptr;
  if (m_pClose) m_pClose->Show();
}

void CUiGamblingUi::Reset() {
  if (m_pBox) m_pBox->StopPose(false);
  SetMessage(LanFind("msg_gambling_init"), nullptr, 0);
  if (m_pItemName) m_pItemName->SetText("");
  m_pTreasure = nullptr;
}

void CUiGamblingUi::Refresh() {
  if (!m_pTreasure || m_pTreasure->itemIds.empty()) return;
  if (m_nCountdown > 0) {
    --m_nCountdown;
    return;
  }
  const int count = static_cast<int>(m_pTreasure->itemIds.size());
  int index = s_pfnRandRange(count, 0);
  if (index < 0 || index >= count) index = 0;
  const int32_t itemId = m_pTreasure->itemIds[static_cast<size_t>(index)];
  // A record whose number list is shorter pairs the missing numbers with 0.
  const size_t at = static_cast<size_t>(index);
  const int32_t number = at < m_pTreasure->numbers.size() ? m_pTreasure->numbers[at] : 0;
  m_nCountdown = number / 3;
  ui::EvUiRichText rich;
  HintAddLine(rich, {ItemNameItem(FindItemClass(itemId), number, 0)});
  SetRich(m_pItemName, &rich);
}

void CUiGamblingUi::Show() {
  m_bShown = true;
  if (m_pClose) m_pClose->Hide();
  if (m_pFrame) m_pFrame->Show();
}

void CUiGamblingUi::Hide() {
  const bool wasShown = m_bShown;
  m_bShown = false;
  if (m_pFrame && m_pFrame->getVisible()) {
    m_pFrame->Hide();  // the hide handler runs from the frame
  } else if (wasShown) {
    OnFrameHidden(nullptr, nullptr);
  }
}

bool CUiGamblingUi::IsShown() const { return m_pFrame ? m_pFrame->getVisible() : m_bShown; }

void CUiGamblingUi::OnFrameHidden(ui::EvUiWidget*, ui::SUiEvent*) {
  m_bShown = false;
  if (CGsSkillClt* system = FindGsSkillClt()) system->GetOperator()->RequestStopSkill();
  Reset();
  ReleaseBox();
}

void CUiGamblingUi::OnCloseClick(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiGamblingUi::SetupCamera() {
  float aspect = 1.0f;
  if (m_pModelView) {
    const ui::SUiRect& r = m_pModelView->GetRect();
    const float width = static_cast<float>(r.right - r.left + 1), height = static_cast<float>(r.bottom - r.top + 1);
    if (width > 0 && height > 0) aspect = width / height;
  }
  m_Camera.SetProjection(45.0f * 0.0174532924f, aspect, 3.0f, 5000.0f);
  // Up is the world's z: the box stands upright in the view.
  m_Camera.LookAt(EvVector3(0.0f, -80.0f, 0.0f), EvVector3(0.0f, 0.0f, 15.6f), EvVector3(0.0f, 0.0f, 1.0f));
}

void CUiGamblingUi::OnModelDraw(ui::EvUiWidget* sender, ui::SUiEvent*) {
  ui::EvUiWidget* view = sender ? sender : m_pModelView;
  ev_graph::EvgDevice* device = EvGraph_GetDevice();
  if (!m_pBox || !view || !device) return;
  const ui::SUiRect r = view->GetRect();
  // Only the part of the view on the screen.
  ui::SUiRect screen = r;
  if (DesktopRunning()) ui::EvUiGetDesktop().GetScreenRect(screen);
  CModelViewPass pass(device, r, screen, &m_Camera);
  if (!pass.Active()) return;
  m_pBox->UpdateMatrices();
  m_pBox->Render(device, 2);
  m_pBox->Render(device, 1);
}

void CUiGamblingUi::ReleaseBox() {
  if (!m_pBox) return;
  if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(m_pBox);
  m_pBox = nullptr;
}
