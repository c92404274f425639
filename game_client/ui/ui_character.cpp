#include "ui/ui_character.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <evplat/win32/kernel.h>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "client_events.h"
#include "game_client.h"
#include "game_cursor.h"
#include "gs_npc/gs_pet_clt.h"
#include "gs_npc/ui_pet_view.h"
#include "gs_skill/gs_skill_clt.h"
#include "local_user.h"
#include "present/present_creature.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_progressbar.h"

// Declared with the present creature's events.
extern EvEvent g_evPresentBuff;

EV_OBJECT_IMPLEMENT(CUiCharacter, CGameObject, 0, nullptr)

bool CUiCharacter::s_bFailInit = false;

namespace {

const char kClass[] = "CUiCharacter::";
const uint32_t kWidgetFlagHintMouse = ui::UIFLAG_HINT | ui::UIFLAG_MOUSEEVENT;  // 0x202

// The nearest-enemy cycle: ids already chosen and the time of the last press.
struct SNearestCycle {
  std::set<uint32_t> chosen;
  uint32_t lastMs = 0;
};
uint32_t SystemClock() { return timeGetTime(); }
CUiCharacter::Clock g_clock = &SystemClock;

SNearestCycle& NearestCycle() {
  static SNearestCycle s_cycle;
  return s_cycle;
}

void SetShown(ui::EvUiWidget* widget, bool on) {
  if (!widget) return;
  if (on)
    widget->Show();
  else
    widget->Hide();
}

ui::EvUiProgressBar* BindBarAt(const std::string& path) {
  ui::EvUiWidget* widget = nullptr;
  UiFindWidget(path.c_str(), &widget);
  auto* bar = dynamic_cast<ui::EvUiProgressBar*>(widget);
  if (!bar && widget) widget->Release();
  return bar;
}

ui::EvUiWidget* BindAt(const std::string& path) {
  ui::EvUiWidget* widget = nullptr;
  UiFindWidget(path.c_str(), &widget);
  return widget;
}

template <class T>
void Drop(T*& widget) {
  if (widget) widget->Release();
  widget = nullptr;
}

uint32_t IdOf(const CGameObject* object) { return static_cast<uint32_t>(object->GetObjectId()); }

float PlanarDistance(const CGameCreature* a, const CGameCreature* b) {
  const float dx = a->m_position.x - b->m_position.x, dy = a->m_position.y - b->m_position.y;
  return std::sqrt(dx * dx + dy * dy);
}

std::string DisplayName(CGameCreature* creature) { return GetCreDisplayName(creature); }

bool IsTabTarget(CGameCreature* creature, CGameUser* user) {
  if (!creature || !user || creature == static_cast<CGameCreature*>(user)) return false;
  if (creature->GetOwnerId() == user->GetObjectId()) return false;
  if (creature->IsDead() || !creature->IsAttackable()) return false;
  return user->GetRelation(creature->GetObjectId()) == 1;
}

void SystemChat(const std::string& text) {
  if (text.empty() || !FindGameSystemChat()) return;
  ChatSystemMessage(text, CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
}

void SendRemote(const EvEvent* ev, std::vector<EvArg> args) {
  if (CGameClient* client = GetGameClient())
    client->ProcessRemoteEventArgs(0, ev, static_cast<int>(args.size()), args.empty() ? nullptr : args.data());
}

}  // namespace

int FormatBufShort(char* buffer, int size, const char* format, int16_t value) {
  TypedFormatter f(format);
  f.PutShort(value);
  const std::string text = f.str();
  if (!buffer || size <= 0 || static_cast<int>(text.size()) + 1 > size) return -1;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size()) + 1;
}

// ---- life -------------------------------------------------------------------------

CUiCharacter::CUiCharacter()
    : m_dwTargetId(0),
      m_dwPrevTargetId(0),
      m_pSavePoint(nullptr),
      m_pBuffTitle(nullptr),
      m_pMessageForm(nullptr),
      m_pMessageButton(nullptr),
      m_pMessageLabel(nullptr),
      m_bReviveRequested(false),
      m_bNoDeadAsked(false),
      m_bSuperNoDeadAsked(false),
      m_bStarted(false) {
  for (int k = 0; k < KIND_COUNT; ++k) m_frames[k].kind = k;
  for (ui::EvUiWidget*& w : m_apSavePoints) w = nullptr;
}

CUiCharacter::~CUiCharacter() {
  if (m_bStarted && ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) Release();
  m_headIcons.clear();
  m_targetHeadIcons.clear();
}

void CUiCharacter::LogProcessError(const char* what, int line, const char* op) const {
  if (ev_base::EvLog* log = GameUiLog())
    log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s%s", what, line, kClass, op);
}

void CUiCharacter::ResetNearestCycle() { NearestCycle() = SNearestCycle(); }

CUiCharacter::Clock CUiCharacter::SetClock(Clock clock) {
  const Clock old = g_clock;
  g_clock = clock ? clock : &SystemClock;
  return old;
}

bool CUiCharacter::Init() {
  if (s_bFailInit) return false;
  Release();
  m_bStarted = true;
  m_dwTargetId = m_dwPrevTargetId = 0;
  // 1. The four frames, the target-of-target icons and portrait click.
  BindFrames();
  // 2. The save-point marks, hidden.
  m_pSavePoint = BindAt("layWorld.frmMainChar.lbSavePoint");
  SetShown(m_pSavePoint, false);
  for (int i = 0; i < SAVE_POINTS; ++i) {
    m_apSavePoints[i] = BindAt("layWorld.frmMainChar.lbSavePoint.lbPoint" + std::to_string(i + 1));
    SetShown(m_apSavePoints[i], false);
  }
  // 3. Long names read in full from their hint.
  for (int k : {KIND_USER, KIND_PET, KIND_TARGET}) {
    ui::EvUiWidget* name = m_frames[k].name;
    if (!name) continue;
    name->ModifyFlag(kWidgetFlagHintMouse, 0);
    name->m_OnHint.Add(ui::UiHandler(&CUiCharacter::OnNameHint, this));
  }
  // 4. The death dialog and the buff rows.
  m_pMessageForm = BindAt("layWorld.frmMessage");
  m_pMessageButton = BindAt("layWorld.frmMessage.btRewardOk");
  m_pMessageLabel = BindAt("layWorld.frmMessage.lbReward4");
  if (auto* form = dynamic_cast<ui::EvUiForm*>(m_pMessageForm)) form->SetEscapeHide(false);
  if (m_pMessageForm) {
    m_pMessageForm->ModifyFlag(0, 0x10);
    m_pMessageForm->Hide();
  }
  if (m_pMessageButton) m_pMessageButton->m_OnLClick.Add(ui::UiHandler(&CUiCharacter::OnRewardOkClick, this));
  BindBuffRows();
  // 6. The pet frame waits for a pet.
  SetShown(m_frames[KIND_PET].frame, false);
  // 7. Portraits and the pet button.
  if (ui::EvUiWidget* head = m_frames[KIND_USER].head) {
    head->m_OnLClick.Add(ui::UiHandler(&CUiCharacter::OnCharHeadClick, this));
    head->m_OnRClick.Add(ui::UiHandler(&CUiCharacter::OnCharHeadRightClick, this));
  }
  if (ui::EvUiWidget* head = m_frames[KIND_PET].head) {
    head->m_OnLClick.Add(ui::UiHandler(&CUiCharacter::OnPetHeadClick, this));
    head->m_OnRClick.Add(ui::UiHandler(&CUiCharacter::OnPetHeadRightClick, this));
  }
  if (ui::EvUiWidget* head = m_frames[KIND_TARGET].head)
    head->m_OnRClick.Add(ui::UiHandler(&CUiCharacter::OnTargetHeadRightClick, this));
  if (ui::EvUiWidget* pet = m_frames[KIND_USER].petButton)
    pet->m_OnLClick.Add(ui::UiHandler(&CUiCharacter::OnPetButtonClick, this));
  // 8. Engine events, in order.
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  const struct {
    const EvEvent* ev;
    EvEventHandler handler;
  } kEvents[] = {
      {&g_evTargetCreature, EV_HANDLER(&CUiCharacter::Event_TargetCreature)},
      {&g_evTargetSelf, EV_HANDLER(&CUiCharacter::Event_TargetSelf)},
      {&g_evTargetNearestEnemy, EV_HANDLER(&CUiCharacter::Event_TargetNearestEnemy)},
      {&g_evClearTarget, EV_HANDLER(&CUiCharacter::Event_ClearTarget)},
      {&g_evFollowTarget, EV_HANDLER(&CUiCharacter::Event_FollowTarget)},
      {&g_evPresentBuff, EV_HANDLER(&CUiCharacter::Event_PresentBuff)},
      {&g_evSkillBuffRemoved, EV_HANDLER(&CUiCharacter::Event_BuffRemoved)},
      {&g_evCreEnterScene, EV_HANDLER(&CUiCharacter::Event_CreatureEnterScene)},
      {&g_evCreLeaveScene, EV_HANDLER(&CUiCharacter::Event_CreatureLeaveScene)},
      {&g_evCreModelChanged, EV_HANDLER(&CUiCharacter::Event_CreatureModelChange)},
      {&g_evPresentBloodRefresh, EV_HANDLER(&CUiCharacter::Event_PresentBloodRefresh)},
      {&g_evCreShowAttribChanged, EV_HANDLER(&CUiCharacter::OnEvent_CreShowAttribChanged)},
      {&g_evPresentDie, EV_HANDLER(&CUiCharacter::Event_PresentDie)},
      {&g_evCreRevive, EV_HANDLER(&CUiCharacter::Event_CreatureRevive)},
      {&g_evCreBeAttack, EV_HANDLER(&CUiCharacter::OnEvent_CreBeAttack)},
      {&g_evUserDeadPunish, EV_HANDLER(&CUiCharacter::Event_DeadPunish)},
      {&g_evCreLevelUp, EV_HANDLER(&CUiCharacter::Event_CreatureLevelUp)},
      {&g_evCombatPetReleased, EV_HANDLER(&CUiCharacter::Event_PetReleased)},
      {&g_evCombatPetRecalled, EV_HANDLER(&CUiCharacter::Event_PetRecalled)},
      {&g_evPopmenuAddItem, EV_HANDLER(&CUiCharacter::Event_PopmenuAddItem)},
      {&g_evCreRareShowAttribChanged, EV_HANDLER(&CUiCharacter::Event_CreRareShowAttribChanged)},
      {&g_evTogglePet, EV_HANDLER(&CUiCharacter::Event_TogglePet)},
  };
  if (events)
    for (const auto& e : kEvents) events->Subscribe(e.ev, this, e.handler);
  // 9. The buff times and the player's frame once a second.
  SetTimer(TIMER_SECOND, 1000);
  return true;
}

void CUiCharacter::BindFrames() {
  const struct {
    const char *frame, *hp, *mp, *gauge, *level, *name, *head, *background, *elite, *pet;
  } kPaths[KIND_COUNT] = {
      {},
      {"layWorld.frmMainChar", "layWorld.frmMainChar.pbCharHP", "layWorld.frmMainChar.pbCharMP",
       "layWorld.frmMainChar.prgFoMeng", "layWorld.frmMainChar.lbCharLev", "layWorld.frmMainChar.lbName",
       "layWorld.frmMainChar.btCharHead", nullptr, nullptr, "layWorld.frmMainChar.btnSpet"},
      {"layWorld.frmPet", "layWorld.frmPet.pbPetHP", "layWorld.frmPet.pbPetMP", nullptr, "layWorld.frmPet.lbPetLev",
       "layWorld.frmPet.lbName", "layWorld.frmPet.btPetHead", nullptr, nullptr, nullptr},
      {"layWorld.frmTarget", "layWorld.frmTarget.pbHP", "layWorld.frmTarget.pbMP", "layWorld.frmTarget.prgFoMeng",
       "layWorld.frmTarget.lbTargetLev", "layWorld.frmTarget.lbName", "layWorld.frmTarget.btHead",
       "layWorld.frmTarget.lbBackGround", "layWorld.frmTarget.lbBackGroundJY", nullptr},
      {"layWorld.frmTstarget", "layWorld.frmTstarget.pbTsHP", "layWorld.frmTstarget.pbMP",
       "layWorld.frmTstarget.prgTsFm", "layWorld.frmTstarget.lbTsLev", "layWorld.frmTstarget.lbTsName",
       "layWorld.frmTstarget.btTsHead", "layWorld.frmTstarget.lbBackGround", nullptr, nullptr},
  };
  for (int k = KIND_USER; k < KIND_COUNT; ++k) {
    SCharFrame& f = m_frames[k];
    const auto& p = kPaths[k];
    f.frame = BindAt(p.frame);
    f.hpBar = BindBarAt(p.hp);
    f.mpBar = BindBarAt(p.mp);
    if (p.gauge) f.gaugeBar = BindBarAt(p.gauge);
    f.level = BindAt(p.level);
    f.name = BindAt(p.name);
    f.head = BindAt(p.head);
    if (p.background) f.background = BindAt(p.background);
    if (p.elite) f.eliteBackground = BindAt(p.elite);
    if (p.pet) f.petButton = BindAt(p.pet);
  }
  SCharFrame& user = m_frames[KIND_USER];
  user.expText = BindAt("layWorld.frSystemButton.lbExpPercent");
  for (int i = 0; i < EXP_SEGMENTS; ++i)
    user.expSegments[i] = BindBarAt("layWorld.frSystemButton.lbExpBar.lbExp" + std::to_string(i) + ".pbEXP");
  SCharFrame& ts = m_frames[KIND_TSTARGET];
  for (int n = 1; n <= BUFF_ICONS; ++n)
    ts.buffIcons[n - 1] = BindAt("layWorld.frmTstarget.lbByfuTitle.lbByfu" + std::to_string(n));
  if (ts.head) ts.head->m_OnLClick.Add(ui::UiHandler(&CUiCharacter::OnTsTargetHeadClick, this));
}

bool CUiCharacter::Release() {
  KillTimer(TIMER_SECOND);
  FreeAllSubscriptions(this);
  for (SCharFrame& f : m_frames) {
    Drop(f.frame);
    Drop(f.hpBar);
    Drop(f.mpBar);
    Drop(f.gaugeBar);
    for (ui::EvUiProgressBar*& s : f.expSegments) Drop(s);
    Drop(f.expText);
    Drop(f.level);
    Drop(f.name);
    Drop(f.head);
    Drop(f.background);
    Drop(f.eliteBackground);
    Drop(f.petButton);
    for (ui::EvUiWidget*& w : f.buffIcons) Drop(w);
    for (ui::EvUiWidget*& w : f.buffTimes) Drop(w);
  }
  Drop(m_pSavePoint);
  for (ui::EvUiWidget*& w : m_apSavePoints) Drop(w);
  Drop(m_pBuffTitle);
  Drop(m_pMessageForm);
  Drop(m_pMessageButton);
  Drop(m_pMessageLabel);
  for (auto* cache : {&m_headIcons, &m_targetHeadIcons}) {
    for (auto& entry : *cache)
      if (entry.second) entry.second->Release();
    cache->clear();
  }
  m_bStarted = false;
  return true;
}

void CUiCharacter::OnTimer(int32_t id) {
  if (id == TIMER_SECOND) {
    _RefreshBuffTimes();
    _UserRefresh(GetUser());
  }
  CGameObject::OnTimer(id);
}

uint32_t CUiCharacter::GetTargetOfTargetId() const {
  CGameCreature* target = GetTargetCreature();
  return target ? static_cast<uint32_t>(target->m_shownTargetId) : 0;
}

CGameCreature* CUiCharacter::GetTargetCreature() const { return FindWorldCreature(m_dwTargetId); }

// ---- bars -------------------------------------------------------------------------

bool CUiCharacter::_SetProgressBar(int32_t value, int32_t maximum, ui::EvUiProgressBar* bar, bool showText,
                                   int textMode) {
  EV_ASSERT(bar);
  if (maximum <= 0) maximum = 1;
  if (value < 0) value = 0;
  if (value > maximum) value = maximum;
  const double fraction = static_cast<double>(value) / maximum;
  bar->SetValue(fraction);
  if (!showText) return true;
  char text[64];
  int written = -1;
  if (textMode == 0) {
    written = std::snprintf(text, sizeof text, "%d/%d", value, maximum);
  } else if (textMode == 1) {
    written = std::snprintf(text, sizeof text, "%03.4f%%", fraction * 100.0);
  } else {
    LogProcessError("false", __LINE__, "_SetProgressBar");
    return false;
  }
  if (written < 0 || written >= static_cast<int>(sizeof text)) {
    LogProcessError("nRetCode != -1", __LINE__, "_SetProgressBar");
    return false;
  }
  bar->SetText(text);
  return true;
}

bool CUiCharacter::_SetExpProgressBar(int32_t value, int32_t maximum, bool showText, int textMode) {
  if (maximum <= 0) maximum = 1;
  if (value < 0) value = 0;
  if (value > maximum) value = maximum;
  const double fraction = static_cast<double>(value) / maximum;
  // Segment i shows what of the bar lies in its 1/n share; counting in
  // whole segments keeps an exact half from leaving a trace in the next one.
  const double filled = fraction * EXP_SEGMENTS;
  for (int i = 0; i < EXP_SEGMENTS; ++i) {
    double share = filled - i;
    if (share < 0) share = 0;
    if (share > 1) share = 1;
    // A missing segment is skipped, its share still counted.
    if (ui::EvUiProgressBar* segment = m_frames[KIND_USER].expSegments[i]) segment->SetValue(share);
  }
  if (!showText) return true;
  char text[64];
  int written = -1;
  if (textMode == 0) {
    written = std::snprintf(text, sizeof text, "%d / %d", value, maximum);
  } else if (textMode == 1) {
    written = std::snprintf(text, sizeof text, "%03.4f%%", fraction * 100.0);
  } else {
    LogProcessError("false", __LINE__, "_SetExpProgressBar");
    return false;
  }
  if (written < 0 || written >= static_cast<int>(sizeof text)) {
    LogProcessError("nRetCode != -1", __LINE__, "_SetExpProgressBar");
    return false;
  }
  if (ui::EvUiWidget* label = m_frames[KIND_USER].expText) label->SetText(text);
  return true;
}

// ---- frames -----------------------------------------------------------------------

bool CUiCharacter::_UserRefresh(CGameUser* user) {
  if (!user) return false;
  SCharFrame& f = m_frames[KIND_USER];
  ui::IUiImage* head = _FindHeadIcon(user);
  if (f.head) f.head->SetBackgroundImageObject(head);
  const SCreData& d = user->GetData();
  if (!SCreData::UsesClassGauge(d.m_party)) {
    if (f.mpBar) _SetProgressBar(d.m_mp, d.GetMaxMp(), f.mpBar, true, 0);
  } else if (f.gaugeBar) {
    _SetProgressBar(d.m_energy, 100, f.gaugeBar, true, 0);
  }
  char level[64];
  if (FormatBufShort(level, sizeof level, "%d", d.m_level) != -1 && f.level) f.level->SetText(level);
  const SExpInfo* row = GetExpRes(d.m_level);
  if (!row) return false;
  return _SetExpProgressBar(d.m_exp, row->exp, true, 1);
}

bool CUiCharacter::_UserPetRefresh(CGameCreature* pet) {
  if (!pet) {
    LogProcessError("pPet", __LINE__, "_UserPetRefresh");
    return false;
  }
  SCharFrame& f = m_frames[KIND_PET];
  ui::IUiImage* head = _FindHeadIcon(pet);
  if (f.head) f.head->SetBackgroundImageObject(head);
  char level[64];
  if (FormatBufShort(level, sizeof level, "%d", pet->GetData().m_level) != -1 && f.level) f.level->SetText(level);
  // The pet frame's second bar shows the class gauge.
  if (f.mpBar) _SetProgressBar(pet->GetData().m_energy, 100, f.mpBar, true, 0);
  if (f.name) f.name->SetText(DisplayName(pet).c_str());
  return true;
}

void CUiCharacter::_ShowFrameBars(SCharFrame& f, CGameCreature* creature) {
  const bool gauge = SCreData::UsesClassGauge(creature->GetData().m_party);
  SetShown(f.gaugeBar, gauge);
  SetShown(f.mpBar, !gauge);
}

bool CUiCharacter::_ShowTarget(int kind, CGameCreature* creature) {
  if (!GetUser()) return false;
  SCharFrame& f = m_frames[kind];
  if (!creature) {
    SetShown(f.frame, false);
    return true;
  }
  if (f.frame) f.frame->ShowAndFocus();
  _ShowFrameBars(f, creature);
  if (kind == KIND_TARGET && m_dwTargetId) m_dwPrevTargetId = m_dwTargetId;
  _SetTargetInfo(kind, creature);
  _RefreshBuffIcons(kind, creature);
  _CreatureBloodRefresh(creature);
  return true;
}

bool CUiCharacter::_SetTargetInfo(int kind, CGameCreature* creature) {
  EV_ASSERT(creature);
  _SetTargetRank(kind, creature);
  _SetTargetName(kind, creature);
  _SetTargetHead(kind, creature);
  SCharFrame& f = m_frames[kind];
  const SCreData& d = creature->GetData();
  if (SCreData::UsesClassGauge(d.m_party) || creature->IsUserPet()) {
    if (f.gaugeBar) _SetProgressBar(d.m_energy, 100, f.gaugeBar, false, 0);
  } else if (f.mpBar) {
    _SetProgressBar(d.m_mp, d.GetMaxMp(), f.mpBar, false, 0);
  }
  return true;
}

bool CUiCharacter::_SetTargetRank(int kind, CGameCreature* creature) {
  EV_ASSERT(creature);
  CGameUser* user = GetUser();
  if (!user) {
    LogProcessError("pGameUser", __LINE__, "_SetTargetRank");
    return false;
  }
  if (ui::EvUiWidget* level = m_frames[kind].level) {
    level->SetText(GetLevelText(user, creature));
    level->SetTextColorValue(GetLevelColor(user, creature));
  }
  return true;
}

bool CUiCharacter::_SetTargetName(int kind, CGameCreature* creature) {
  EV_ASSERT(creature);
  if (!GetUser()) {
    LogProcessError("pUser", __LINE__, "_SetTargetName");
    return false;
  }
  if (ui::EvUiWidget* name = m_frames[kind].name) name->SetText(DisplayName(creature).c_str());
  return true;
}

bool CUiCharacter::_SetTargetHead(int kind, CGameCreature* creature) {
  EV_ASSERT(creature);
  SCharFrame& f = m_frames[kind];
  SetShown(f.background, false);
  SetShown(f.eliteBackground, false);
  ui::IUiImage* head = _FindTargetHeadIcon(creature);
  if (f.head) f.head->SetBackgroundImageObject(head);
  if (creature->IsNpc() && !creature->IsUserPet() && !creature->GetNpcRes()) {
    LogProcessError("pcNpcInfo", __LINE__, "_SetTargetHead");
    return false;
  }
  SetShown(f.background, true);
  return true;
}

namespace {
ui::IUiImage* CachedHead(std::map<int16_t, ui::IUiImage*>& cache, const SModel* model) {
  auto it = cache.find(model->id);
  if (it != cache.end()) return it->second;
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  ui::IUiImage* image = images && !model->headIcon.empty() ? images->CreateImage(model->headIcon.c_str()) : nullptr;
  // A file that made no image is remembered too: it is not tried again.
  cache[model->id] = image;
  return image;
}
}  // namespace

ui::IUiImage* CUiCharacter::_FindHeadIcon(CGameCreature* creature) {
  const SModel* model = creature ? creature->GetModel() : nullptr;
  if (!model) {
    LogProcessError("pModel", __LINE__, "_FindHeadIcon");
    return nullptr;
  }
  return CachedHead(m_headIcons, model);
}

ui::IUiImage* CUiCharacter::_FindTargetHeadIcon(CGameCreature* creature) {
  const SModel* model = creature ? creature->GetModel() : nullptr;
  if (!model) {
    LogProcessError("pModel", __LINE__, "_FindTargetHeadIcon");
    return nullptr;
  }
  return CachedHead(m_targetHeadIcons, model);
}

bool CUiCharacter::_CreatureBloodRefresh(CGameCreature* creature) {
  if (!creature) {
    LogProcessError("pGameCre", __LINE__, "_CreatureBloodRefresh");
    return false;
  }
  CGameUser* user = GetUser();
  if (!user) {
    LogProcessError("pUser", __LINE__, "_CreatureBloodRefresh");
    return false;
  }
  const SCreData& d = creature->GetData();
  const uint32_t id = creature->GetObjectId();
  if (creature == static_cast<CGameCreature*>(user) && m_frames[KIND_USER].hpBar) {
    _SetProgressBar(d.m_hp, d.GetMaxHp(), m_frames[KIND_USER].hpBar, true, 0);
    // One debug line each time the life the player's frame shows changes.
    const int32_t most = d.GetMaxHp() > 0 ? d.GetMaxHp() : 1;
    const int32_t life = d.m_hp < 0 ? 0 : (d.m_hp > most ? most : d.m_hp);
    if (life != m_shownUserLife[0] || most != m_shownUserLife[1]) {
      m_shownUserLife[0] = life;
      m_shownUserLife[1] = most;
      if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
        log->Debug("CUiCharacter: the player's frame shows life %d/%d\n", life, most);
    }
  }
  if (creature == user->GetPet() && m_frames[KIND_PET].hpBar)
    _SetProgressBar(d.m_hp, d.GetMaxHp(), m_frames[KIND_PET].hpBar, true, 0);
  if (m_dwTargetId && id == m_dwTargetId && m_frames[KIND_TARGET].hpBar)
    _SetProgressBar(d.m_hp, d.GetMaxHp(), m_frames[KIND_TARGET].hpBar, false, 0);
  const uint32_t tt = GetTargetOfTargetId();
  if (tt && id == tt && m_frames[KIND_TSTARGET].hpBar)
    _SetProgressBar(d.m_hp, d.GetMaxHp(), m_frames[KIND_TSTARGET].hpBar, false, 0);
  return true;
}

void CUiCharacter::_RefreshCreature(CGameCreature* creature, bool leaving) {
  CGameUser* user = GetUser();
  if (!user || !creature) return;
  if (creature == static_cast<CGameCreature*>(user)) {
    m_dwPrevTargetId = m_dwTargetId;
    m_dwTargetId = static_cast<uint32_t>(user->m_shownTargetId);
    if (!leaving) {
      _UserRefresh(user);
      if (m_dwTargetId) {
        _ShowTarget(KIND_TARGET, GetTargetCreature());
        _ShowTarget(KIND_TSTARGET, FindWorldCreature(GetTargetOfTargetId()));
      }
    } else {
      SetShown(m_frames[KIND_PET].frame, false);
      if (UiLayerWorld* world = GetUiLayerWorld()) world->GetPetPanel().Hide();
    }
  } else if (m_dwTargetId && IdOf(creature) == m_dwTargetId) {
    if (!leaving) {
      _ShowTarget(KIND_TARGET, creature);
      _ShowTarget(KIND_TSTARGET, FindWorldCreature(GetTargetOfTargetId()));
    } else {
      SetShown(m_frames[KIND_TARGET].frame, false);
      SetShown(m_frames[KIND_TSTARGET].frame, false);
    }
  } else if (CGameCreature* target = GetTargetCreature()) {
    const uint32_t tt = static_cast<uint32_t>(target->m_shownTargetId);
    if (tt && IdOf(creature) == tt) {
      if (!leaving)
        _ShowTarget(KIND_TSTARGET, creature);
      else
        SetShown(m_frames[KIND_TSTARGET].frame, false);
    }
  }
  if (user->GetPetId() && IdOf(creature) == static_cast<uint32_t>(user->GetPetId())) _UserPetRefresh(creature);
}

// ---- creature events --------------------------------------------------------------

void CUiCharacter::RefreshLevelOrName(CGameCreature* creature, const char* op) {
  CGameUser* user = GetUser();
  if (!user) return LogProcessError("pUser", __LINE__, op);
  if (creature == static_cast<CGameCreature*>(user))
    _UserRefresh(user);
  else if (m_dwTargetId && IdOf(creature) == m_dwTargetId)
    _SetTargetInfo(KIND_TARGET, creature);
  else if (GetTargetOfTargetId() && IdOf(creature) == GetTargetOfTargetId())
    _SetTargetInfo(KIND_TSTARGET, creature);
}

void CUiCharacter::Event_CreatureLevelUp(CGameCreature* creature) {
  if (!creature) return LogProcessError("pGameCre", __LINE__, "Event_CreatureLevelUp");
  RefreshLevelOrName(creature, "Event_CreatureLevelUp");
  CGameUser* user = GetUser();
  if (user && user->GetPetId() && IdOf(creature) == static_cast<uint32_t>(user->GetPetId()))
    _UserPetRefresh(creature);
}

void CUiCharacter::OnEvent_CreShowAttribChanged(CGameCreature* creature, int32_t) {
  if (!creature) return LogProcessError("pGameCre", __LINE__, "OnEvent_CreShowAttribChanged");
  Event_CreatureLevelUp(creature);
  if (GetUser()) _CreatureBloodRefresh(creature);
}

void CUiCharacter::Event_CreatureModelChange(CGameCreature* creature) {
  if (!creature) return LogProcessError("pGameCre", __LINE__, "Event_CreatureModelChange");
  if (!creature->GetScene()) return;
  RefreshLevelOrName(creature, "Event_CreatureModelChange");
  if (CGameUser* user = GetUser()) _CreatureBloodRefresh(user);
}

void CUiCharacter::Event_PresentBloodRefresh(uint32_t creatureId) {
  CGameCreature* creature = FindWorldCreature(creatureId);
  if (!creature) return LogProcessError("pGameCre", __LINE__, "Event_PresentBloodRefresh");
  _CreatureBloodRefresh(creature);
}

void CUiCharacter::Event_PresentDie(uint32_t creatureId) {
  if (CGameCreature* creature = FindWorldCreature(creatureId)) _CreatureBloodRefresh(creature);
}

void CUiCharacter::Event_CreRareShowAttribChanged(CGameCreature* creature, int32_t) {
  if (!creature) return LogProcessError("pGameCre", __LINE__, "Event_CreRareShowAttribChanged");
  if (!GetUser()) return LogProcessError("pUser", __LINE__, "Event_CreRareShowAttribChanged");
  _RefreshCreature(creature, false);
}

void CUiCharacter::Event_CreatureEnterScene(CGameCreature* creature, void*) {
  if (!creature) return LogProcessError("pGameCre", __LINE__, "Event_CreatureEnterScene");
  CGameUser* user = GetUser();
  if (!user) return LogProcessError("pUser", __LINE__, "Event_CreatureEnterScene");
  if (creature == static_cast<CGameCreature*>(user)) {
    SCharFrame& f = m_frames[KIND_USER];
    SetShown(f.frame, true);
    if (f.name) f.name->SetText(DisplayName(user).c_str());
    _ShowFrameBars(f, user);
    _UserRefresh(user);
    _CreatureBloodRefresh(user);
    _RefreshBuffIcons(KIND_USER, user);
  }
  // A target that left view and came back is selected again.
  if (!m_dwTargetId && m_dwPrevTargetId && IdOf(creature) == m_dwPrevTargetId)
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
      events->PostEventAfterMs1(&g_evTargetCreature, 0, EvArg('d', m_dwPrevTargetId));
  if (creature->GetOwnerId() == static_cast<int32_t>(user->GetObjectId()) && creature == user->GetPet()) {
    SetShown(m_frames[KIND_PET].frame, true);
    _UserPetRefresh(creature);
    _CreatureBloodRefresh(creature);
    _RefreshBuffIcons(KIND_PET, creature);
  }
  _RefreshCreature(creature, false);
}

void CUiCharacter::Event_CreatureLeaveScene(CGameCreature* creature, void*) {
  CGameUser* user = GetUser();
  if (!user || !creature) return;
  if (creature->IsUserPet() && creature->GetOwnerId() == static_cast<int32_t>(user->GetObjectId())) {
    const int32_t petKind = GetCreaturePetKind(creature);
    if (petKind != 0 && petKind != 4) SetShown(m_frames[KIND_PET].frame, false);
  }
  if (creature == static_cast<CGameCreature*>(user)) {
    SetShown(m_frames[KIND_PET].frame, false);
    if (UiLayerWorld* world = GetUiLayerWorld()) world->GetPetPanel().Hide();
  }
  _RefreshCreature(creature, true);
}

void CUiCharacter::Event_PetReleased(CGameCreature* pet) {
  CGameUser* user = GetUser();
  if (!pet || !user || !pet->IsUserPet() || GetCreaturePetKind(pet) == 4) return;
  if (IdOf(pet) != static_cast<uint32_t>(user->GetPetId())) return;
  SetShown(m_frames[KIND_PET].frame, true);
  _UserPetRefresh(pet);
  _CreatureBloodRefresh(pet);
  _RefreshBuffIcons(KIND_PET, pet);
}

void CUiCharacter::Event_PetRecalled(CGameCreature*) { SetShown(m_frames[KIND_PET].frame, false); }

void CUiCharacter::Event_TogglePet(int32_t phase) {
  if (phase != 1 && phase != 4) return;
  // The pet panel belongs to the pet client; without one there is nothing to show.
  CGameSystemPetClt* pets = GetGsPetClt();
  CUiPetView* view = pets ? pets->GetPetView() : nullptr;
  if (!view) {
    if (ev_base::EvLog* log = GameUiLog()) log->Debug("TogglePet: no pet panel");
    return;
  }
  if (view->IsVisible())
    view->HideAllPetForm();
  else
    view->RefreshPetTabs(pets->GetSmallPetView());
}

// ---- targets ----------------------------------------------------------------------

void CUiCharacter::Event_TargetCreature(uint32_t creatureId) {
  if (!creatureId) return LogProcessError("dwCreatureId", __LINE__, "Event_TargetCreature");
  CGameCreature* creature = FindWorldCreature(creatureId);
  if (!creature || !creature->IsAttackable()) return;
  if (creatureId != m_dwTargetId) SendRemote(&g_evCreTargetChanged, {EvArg('d', creatureId)});
  m_dwTargetId = creatureId;
}

void CUiCharacter::Event_TargetSelf(int32_t phase) {
  if (phase == 2) return;
  CGameUser* user = GetUser();
  if (!user) return LogProcessError("pUser", __LINE__, "Event_TargetSelf");
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evTargetCreature, EvArg('d', static_cast<uint32_t>(user->GetObjectId())));
}

void CUiCharacter::Event_ClearTarget(int32_t phase) {
  if (phase == 2) return;
  _ClearTarget();
}

bool CUiCharacter::_ClearTarget() {
  SetShown(m_frames[KIND_TARGET].frame, false);
  SetShown(m_frames[KIND_TSTARGET].frame, false);
  m_dwPrevTargetId = 0;
  m_dwTargetId = 0;
  CGameUser* user = GetUser();
  if (user && user->m_shownTargetId != 0) SendRemote(&g_evCreTargetChanged, {EvArg('d', 0u)});
  return true;
}

void CUiCharacter::OnUserLeaveWorld() {
  // The server forgets the target with the player; nothing is sent.
  SetShown(m_frames[KIND_TARGET].frame, false);
  SetShown(m_frames[KIND_TSTARGET].frame, false);
  m_dwPrevTargetId = 0;
  m_dwTargetId = 0;
  ResetNearestCycle();
}

void CUiCharacter::Event_TargetNearestEnemy(int32_t phase) {
  if (phase == 2) return;
  CGameUser* user = GetUser();
  CGameWorld* world = GetGameWorld();
  if (!user || !world) return;
  SNearestCycle& cycle = NearestCycle();
  const uint32_t now = g_clock();
  if (now - cycle.lastMs > NEAREST_RESET_MS) cycle.chosen.clear();
  cycle.lastMs = now;
  CGameCreature* choice = nullptr;
  float best = kNearestRange;
  for (CGameCreature* c = world->GetFirstCreature(); c; c = c->m_worldLink.pNext) {
    if (!IsTabTarget(c, user) || cycle.chosen.count(c->GetObjectId())) continue;
    const float d = PlanarDistance(c, user);
    if (d < best) {
      best = d;
      choice = c;
    }
  }
  if (!choice) {
    // Every one was visited: start again from the nearest of them.
    best = kNearestRange;
    for (uint32_t id : cycle.chosen) {
      CGameCreature* c = world->FindCreature(id);
      if (!IsTabTarget(c, user)) continue;
      const float d = PlanarDistance(c, user);
      if (d < best) {
        best = d;
        choice = c;
      }
    }
    cycle.chosen.clear();
    if (!choice) return;
  }
  cycle.chosen.insert(choice->GetObjectId());
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evTargetCreature, EvArg('d', static_cast<uint32_t>(choice->GetObjectId())));
}

void CUiCharacter::OnEvent_CreBeAttack(CGameCreature* creature, CGameCreature* attacker) {
  if (!creature) return LogProcessError("pGameCre", __LINE__, "OnEvent_CreBeAttack");
  if (!attacker) return LogProcessError("pEnemy", __LINE__, "OnEvent_CreBeAttack");
  CGameUser* user = GetUser();
  if (!user) return LogProcessError("pUser", __LINE__, "OnEvent_CreBeAttack");
  if (creature != static_cast<CGameCreature*>(user) || m_dwTargetId) return;
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evTargetCreature, EvArg('d', static_cast<uint32_t>(attacker->GetObjectId())));
}

void CUiCharacter::Event_FollowTarget(int32_t phase) {
  if (phase == 2) return;
  FollowTarget(m_dwTargetId);
}

bool CUiCharacter::FollowTarget(uint32_t objectId) {
  if (!objectId) return true;
  CGameUser* user = GetUser();
  if (!user) {
    LogProcessError("pUser", __LINE__, "FollowTarget");
    return false;
  }
  CGameCreature* creature = FindWorldCreature(objectId);
  if (!creature || !creature->IsUser()) return false;
  bool result = false;
  std::string message;
  if (creature->GetDistance2D(user->m_position.x, user->m_position.y) > kFollowRange) {
    message = std::string(LanFind("msg_follow2")) + DisplayName(creature);
  } else {
    if (CObjectAi* ai = user->GetObjectAi()) ai->AddFollow(static_cast<int32_t>(objectId));
    message = std::string(LanFind("msg_follow1")) + DisplayName(creature);
    result = true;
  }
  SystemChat(message);
  return result;
}

void CUiCharacter::Event_PopmenuAddItem(SPopmenuObject* object) {
  CGameUser* user = GetUser();
  if (!object || !user || object->nKind != SPopmenuObject::KIND_PLAYER || !object->bOnline || !object->dwObjId) return;
  if (object->strName == user->GetData().m_name) return;
  CGameCreature* creature = FindWorldCreature(object->dwObjId);
  if (!creature || PlanarDistance(creature, user) > kFollowRange) return;
  if (UiLayerWorld* world = GetUiLayerWorld())
    world->GetPopmenu().AddItem(this, &CUiCharacter::OnPopmenu, object, "Follow", "builtin", 100, 0, 0, "", "");
}

void CUiCharacter::OnPopmenu(SPopmenuObject* object, int32_t mode, const std::string&) {
  CGameUser* user = GetUser();
  if (mode != CUIPopmenu::mode_select || !object || !user) return;
  if (object->nKind != SPopmenuObject::KIND_PLAYER || !object->bOnline || !object->dwObjId) return;
  if (object->strName == user->GetData().m_name) return;
  FollowTarget(object->dwObjId);
}

void CUiCharacter::PopMenu(uint32_t id, const std::string& name, int32_t kind) {
  SPopmenuObject object;
  object.dwObjId = id;
  object.strName = name;
  object.nKind = kind;
  object.bOnline = true;
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', &object));
}

void CUiCharacter::OnCharHeadClick(ui::EvUiWidget*, ui::SUiEvent*) {
  // A skill waiting for its creature is used on the player instead.
  CGameCursor* cursor = GetGameCursor();
  if (cursor && cursor->GetCurrentKind() == game_cursor_skilloncre) {
    CGsSkillClt* skills = FindGsSkillClt();
    CSkillOperator_Clt* op = skills ? skills->GetOperator() : nullptr;
    CGameUser* user = GetUser();
    if (!op || !user) return;
    SReleaseTarget self;
    self.kind = 1;
    self.creature = user;
    op->UseSkill(op->m_nCreatureSkillId, op->m_nCreatureLevel, self, 1);
    op->m_nCreatureSkillId = 0;
    cursor->SetCursor(game_cursor_normal, nullptr, 0);
    return;
  }
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) events->BroadcastEvent1(&g_evTargetSelf, EvArg('i', 4));
}

void CUiCharacter::OnPetHeadClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  if (!user || !user->GetPetId()) return;
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evTargetCreature, EvArg('d', static_cast<uint32_t>(user->GetPetId())));
}

void CUiCharacter::OnTsTargetHeadClick(ui::EvUiWidget*, ui::SUiEvent*) {
  const uint32_t id = GetTargetOfTargetId();
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evTargetCreature, EvArg('d', id));
}

void CUiCharacter::OnCharHeadRightClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGameUser* user = GetUser())
    PopMenu(user->GetObjectId(), user->GetData().m_name, SPopmenuObject::KIND_PLAYER);
}

void CUiCharacter::OnPetHeadRightClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  CGameCreature* pet = user ? FindWorldCreature(static_cast<uint32_t>(user->GetPetId())) : nullptr;
  if (!pet || !pet->IsUserPet() || pet->GetOwnerId() != static_cast<int32_t>(user->GetObjectId())) return;
  PopMenu(pet->GetObjectId(), pet->GetData().m_name, SPopmenuObject::KIND_PET);
}

void CUiCharacter::OnTargetHeadRightClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  CGameCreature* target = user ? FindWorldCreature(static_cast<uint32_t>(user->m_shownTargetId)) : nullptr;
  if (!target) return;
  int32_t kind = 0;
  if (target->IsUser())
    kind = SPopmenuObject::KIND_PLAYER;
  else if (target->IsNpc() || target->IsUserPet() || target->GetCreType() == 4 || target->GetCreType() == 5)
    kind = SPopmenuObject::KIND_NPC;
  if (!kind) return;
  PopMenu(target->GetObjectId(), target->GetData().m_name, kind);
}

void CUiCharacter::OnNameHint(ui::EvUiWidget* widget, ui::SUiEvent*) {
  if (widget) widget->SetHintTextString(widget->getText());
}

void CUiCharacter::OnPetButtonClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) events->BroadcastEvent1(&g_evTogglePet, EvArg('i', 4));
}
