#include "ui/ui_progress.h"

#include <evplat/win32/kernel.h>

#include <cstdio>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_skill/gs_skill_clt.h"
#include "net_notify.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "ui/evui_base.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_progressbar.h"

namespace {

uint32_t SystemClock() { return timeGetTime(); }

bool DesktopRunning() { return ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun; }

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

uint32_t (*CUiProgress::s_pfnClock)() = &SystemClock;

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
  }
  ev_base::EvEventBroadcast* events = g_pEvBase ? GetEventBroadcast() : nullptr;
  if (events && !m_bSubscribed) {
    events->Subscribe(&g_evReleasePreactBegin, this, EV_HANDLER(&CUiProgress::OnPreactBegin));
    events->Subscribe(&g_evReleasePreactEnd, this, EV_HANDLER(&CUiProgress::OnStageEnd));
    events->Subscribe(&g_evReleaseLoadingBegin, this, EV_HANDLER(&CUiProgress::OnLoadingBegin));
    events->Subscribe(&g_evReleaseLoadingEnd, this, EV_HANDLER(&CUiProgress::OnStageEnd));
    events->Subscribe(&g_evReleaseLaunchBegin, this, EV_HANDLER(&CUiProgress::OnLaunchBegin));
    m_bSubscribed = true;
  }
  return true;
}

void CUiProgress::SetStage(int32_t state, const char* name) {
  if (state == m_nMode) return;
  m_nMode = state;
  if (name) {
    std::snprintf(m_szName, sizeof m_szName, "%s", name);
    if (m_pName) m_pName->SetText(name);
  }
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
}

void CUiProgress::Hide() {
  m_nMode = MODE_NONE;
  m_bFailed = false;
  m_bShown = false;
  Show(m_pFrame, false);
}

void CUiProgress::ShowFailed() {
  m_nMode = MODE_NONE;
  Show(m_pPreAct, false);
  Show(m_pLoading, false);
  Show(m_pFail, true);
  m_bFailed = true;
  m_bShown = false;
  Show(m_pFrame, false);
}

bool CUiProgress::IsShown() const { return m_bShown; }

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
}  // namespace

void CUiProgress::OnPreactBegin(void* release, void* creature, int32_t) {
  if (CReleaseAction* r = OwnSkillRelease(release, creature)) SendUseRequest(r);
}

void CUiProgress::OnLoadingBegin(void* release, void* creature, int32_t) {
  if (CReleaseAction* r = OwnSkillRelease(release, creature)) SendUseRequest(r);
}

void CUiProgress::OnLaunchBegin(void* release, void* creature, int32_t) {
  CReleaseAction* r = OwnSkillRelease(release, creature);
  if (r && !r->hasPreAction && !r->hasLoading) SendUseRequest(r);
}

void CUiProgress::OnStageEnd(void* release, void* creature, int32_t) {
  // Every release's stage end of the player counts: items keep to the bar too.
  CReleaseAction* r = static_cast<CReleaseAction*>(release);
  if (r && static_cast<CGameCreature*>(creature) == GetUser()) m_dwLocalEnd = s_pfnClock();
}

void CUiProgress::SendUseRequest(CReleaseAction* release) {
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
  const uint8_t serial = CreNextActionSerial(user);
  system->ProcessRemoteEvent5(0, &g_evCevUseASkill, EvArg('w', skills->GetSkillInUse()), EvArg('c', 0),
                              EvArg('m', static_cast<const void*>(&packet)), EvArg('c', serial),
                              EvArg('c', user->m_pkAreaKind));
}
