#include "gs_skill/gs_skill_talent_clt_ui.h"

#include <evplat/win32/kernel.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "client_events.h"
#include "game_cursor.h"
#include "local_user.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_hint.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "present/present.h"
#include "present/user_operation.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_progressbar.h"

EV_OBJECT_IMPLEMENT(CUiSkill, IUiGameWidget, 0, nullptr)

namespace {

const char kFrame[] = "layWorld.frmSkill";
const uint32_t kUseLevelFlags = ui::UIFLAG_HINT | ui::UIFLAG_DRAGOUT_MOVE;

CSkillContainer* BookUserSkills() {
  CGameUser* user = GetUser();
  return user ? user->GetSkills() : nullptr;
}

CSkillClass* ClassOf(uint32_t id) {
  CGsSkill* system = FindGsSkill();
  return system ? system->GetSkillClass(static_cast<int32_t>(id)) : nullptr;
}

bool IsLifeType(int type) { return type >= 3 && type <= 5; }

void UseSkill(int32_t id, int32_t level) {
  CGsSkillClt* system = FindGsSkillClt();
  if (system) system->GetOperator()->UseSkill(id, level, SReleaseTarget(), 1);
}

void FlickerOff(ui::EvUiWidget* w) {
  if (w && w->GetFlickerImage()) w->SetFlicker(false, w->GetFlickerImage(), w->GetFlickerCycle(), 0);
}

void FlickerOn(ui::EvUiWidget* w) {
  if (w && w->GetFlickerImage()) w->SetFlicker(true, w->GetFlickerImage(), w->GetFlickerCycle(), timeGetTime());
}

std::string FormatInt(const char* key, int32_t value) {
  char text[2048];
  return FormatBufInt(text, sizeof text, LanFind(key), value) < 0 ? std::string() : std::string(text);
}

int32_t CursorKind() {
  CGameCursor* cursor = GetGameCursor();
  return cursor ? cursor->GetCurrentKind() : game_cursor_none;
}

// The ground-targeting cursors keep their radius through a pointer: one
// value for each kind, for as long as the program runs.
int32_t s_aoeRadius = 0, s_cannotAoeRadius = 0;

void ShowHeadIcon(ui::EvUiWidget* icon, CGameUser* user) {
  const SModel* model = user && icon ? user->GetModel() : nullptr;
  if (model && !model->headIcon.empty()) icon->SetBackgroundImageFile(model->headIcon.c_str(), nullptr);
}

}  // namespace

CUiSkill::CUiSkill()
    : m_page(0),
      m_pFrame(nullptr),
      m_pContainer(nullptr),
      m_pHeadIcon(nullptr),
      m_pPage(nullptr),
      m_pPageUp(nullptr),
      m_pPageDown(nullptr),
      m_pLifePage(nullptr),
      m_bSubscribed(false) {
  for (int i = 0; i < SLOTS; ++i) m_apSlots[i] = m_apNames[i] = m_apLevels[i] = nullptr;
  for (ui::EvUiWidget*& t : m_apTabs) t = nullptr;
}

CUiSkill::~CUiSkill() {
  if (m_bSubscribed && g_pEvBase && GetEventBroadcast()) FreeAllSubscriptions(this);
  Release();
}

void CUiSkill::Release() {
  const bool alive = DesktopRunning();
  auto drop = [alive](ui::EvUiWidget*& w) {
    if (alive) ui::UiSafeRelease(w);
    w = nullptr;
  };
  drop(m_pFrame);
  drop(m_pContainer);
  for (int i = 0; i < SLOTS; ++i) {
    drop(m_apSlots[i]);
    drop(m_apNames[i]);
    drop(m_apLevels[i]);
  }
  drop(m_pHeadIcon);
  drop(m_pPage);
  drop(m_pPageUp);
  drop(m_pPageDown);
  for (ui::EvUiWidget*& t : m_apTabs) drop(t);
  drop(m_pLifePage);
  for (SLifeRow& r : m_aLife) {
    drop(r.row);
    drop(r.icon);
    drop(r.name);
    drop(r.desc);
    drop(r.exp);
    drop(r.remove);
  }
}

ui::EvUiCheckButton* CUiSkill::GetTab(int i) const {
  return i >= 0 && i < 3 ? dynamic_cast<ui::EvUiCheckButton*>(m_apTabs[i]) : nullptr;
}

void CUiSkill::GiveFlicker(ui::EvUiWidget* w) {
  ui::IUiImageFactory* images = DesktopRunning() ? ui::EvUiGetDesktop().GetImageFactory() : nullptr;
  ui::IUiImage* image = images ? images->CreateImage("uitex_201") : nullptr;
  if (!image) return;
  image->SetSourceRect(ui::SUiRect{10, 130, 124, 145});
  image->m_dwColor = 0xFFFFFF00u;
  image->m_iColorMode = 1;
  image->m_offset[0] = -2;
  image->m_offset[1] = -2;
  image->m_offset[2] = 1;
  image->m_offset[3] = 4;
  image->SetTransparency(0.7);
  w->SetFlicker(false, image, 1.0, 0);
  image->Release();
}

bool CUiSkill::Init() {
  Release();
  // A missing widget is a layout fault: one line names it and Init fails.
  auto find = [](const std::string& path, ui::EvUiWidget** out) {
    if (ui::EvUiGetDesktop().FindWidget(path, out) && *out) return true;
    *out = nullptr;
    if (g_pEvBase && g_pEvBase->GetRootLog())
      g_pEvBase->GetRootLog()->Error("Can't find widget [%s]!!!!!!!!!!!!!!!!!!!", path.c_str());
    return false;
  };
  const std::string base = kFrame;
  const std::string box = base + ".Container.";
  if (!find(base, &m_pFrame) || !find(base + ".Container", &m_pContainer) || !find(base + ".HeadIcon", &m_pHeadIcon) ||
      !find(box + "Page", &m_pPage) || !find(box + "PageUp", &m_pPageUp) || !find(box + "PageDown", &m_pPageDown) ||
      !find(base + ".CombatSkill", &m_apTabs[0]) || !find(base + ".LifeSkill", &m_apTabs[1]) ||
      !find(base + ".OtherSkill", &m_apTabs[2]) || !find(base + ".LifeSkills", &m_pLifePage))
    return false;
  for (int i = 0; i < SLOTS; ++i) {
    const std::string n = std::to_string(i + 1);
    if (!find(box + "Skill" + n, &m_apSlots[i]) || !find(box + "SkillName" + n, &m_apNames[i]) ||
        !find(box + "SkillLevel" + n, &m_apLevels[i]))
      return false;
    m_apSlots[i]->m_OnLClick.Add(ui::UiHandler(&CUiSkill::OnSlotClick, this));
    m_apSlots[i]->m_OnDragOutList.Add(ui::UiHandler(&CUiSkill::OnSlotDragOut, this));
    m_apSlots[i]->m_OnHint.Add(ui::UiHandler(&CUiSkill::OnSlotHint, this));
    GiveFlicker(m_apSlots[i]);
  }
  for (int i = 0; i < LIFE_ROWS; ++i) {
    const std::string row = base + ".LifeSkills.S" + std::to_string(i + 1);
    SLifeRow& r = m_aLife[i];
    if (!find(row, &r.row) || !find(row + ".Icon", &r.icon) || !find(row + ".Name", &r.name) ||
        !find(row + ".Desc", &r.desc) || !find(row + ".Exp", &r.exp) || !find(row + ".Remove", &r.remove))
      return false;
    r.icon->ModifyFlag(kUseLevelFlags, 0);
    r.icon->m_OnLClick.Add(ui::UiHandler(&CUiSkill::OnLifeClick, this));
    r.icon->m_OnDragOutList.Add(ui::UiHandler(&CUiSkill::OnLifeDragOut, this));
    r.icon->m_OnHint.Add(ui::UiHandler(&CUiSkill::OnLifeHint, this));
    r.remove->m_OnLClick.Add(ui::UiHandler(&CUiSkill::OnLifeRemove, this));
    GiveFlicker(r.icon);
  }
  for (ui::EvUiWidget* tab : m_apTabs) tab->m_OnLClick.Add(ui::UiHandler(&CUiSkill::OnTab, this));
  m_pPageDown->m_OnLClick.Add(ui::UiHandler(&CUiSkill::OnPageDown, this));
  m_pPageUp->m_OnLClick.Add(ui::UiHandler(&CUiSkill::OnPageUp, this));
  if (!m_bSubscribed && g_pEvBase && GetEventBroadcast()) {
    ev_base::EvEventBroadcast* events = GetEventBroadcast();
    events->Subscribe(&g_evToggleSkill, this, EV_HANDLER(&CUiSkill::OnToggleSkill));
    events->Subscribe(&g_evMouse, this, EV_HANDLER(&CUiSkill::OnMouse));
    events->Subscribe(&g_evMouseMoveOnCre, this, EV_HANDLER(&CUiSkill::OnMouseMoveOnCre));
    events->Subscribe(&g_evMouseMoveLeaveCre, this, EV_HANDLER(&CUiSkill::OnMouseMoveLeaveCre));
    events->Subscribe(&g_evSkillUseBegin, this, EV_HANDLER(&CUiSkill::OnSkillUseBegin));
    events->Subscribe(&g_evSkillUseEnd, this, EV_HANDLER(&CUiSkill::OnSkillUseEnd));
    events->Subscribe(&g_evAttackTarget, this, EV_HANDLER(&CUiSkill::OnAttackTarget));
    m_bSubscribed = true;
  }
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pFrame);
  m_pFrame->Hide();
  SetTimer(TIMER_HINT, HINT_MS);
  return true;
}

bool CUiSkill::IsShown() const { return m_pFrame && m_pFrame->getVisible(); }

void CUiSkill::Show() {
  if (!m_pFrame || IsShown()) return;
  m_pFrame->ShowAndFocus();
  SelectTab(m_apTabs[0]);
}

void CUiSkill::Hide() {
  if (m_pFrame) m_pFrame->Hide();
}

void CUiSkill::SelectTab(ui::EvUiWidget* tab) {
  int chosen = -1;
  for (int i = 0; i < 3; ++i)
    if (tab && tab == m_apTabs[i]) chosen = i;
  if (chosen >= 0) {
    for (int i = 0; i < 3; ++i)
      if (ui::EvUiCheckButton* t = GetTab(i)) t->SetChecked(i == chosen);
    if (m_pContainer) {
      if (chosen == 1)
        m_pContainer->Hide();
      else
        m_pContainer->Show();
    }
    if (m_pLifePage) {
      if (chosen == 1)
        m_pLifePage->Show();
      else
        m_pLifePage->Hide();
    }
  }
  Refresh();
}

void CUiSkill::BuildEntries() {
  m_entries.clear();
  CSkillContainer* skills = BookUserSkills();
  if (!skills) return;
  int current = -1;  // 0 combat, 1 life, 2 other
  for (int i = 0; i < 3 && current < 0; ++i)
    if (GetTab(i) && GetTab(i)->GetChecked()) current = i;
  if (current < 0) return;
  for (const auto& pair : skills->GetSkills()) {
    CSkillInstance* skill = pair.second;
    CSkillClass* c = skill ? skill->GetClass() : nullptr;
    if (!c || c->m_bHide) continue;
    if (c->IsTalent && (c->IsPassive || c->m_bTalentOverlay)) continue;
    const int tab = c->SkillType == 1 || c->SkillType == 2 ? 0 : IsLifeType(c->SkillType) ? 1 : 2;
    if (tab != current) continue;
    m_entries.push_back(Entry(static_cast<uint32_t>(c->ID), c->SkillMaxLevel < 2 ? 1 : skill->GetLevel()));
  }
  std::sort(m_entries.begin(), m_entries.end());
}

void CUiSkill::ClampPage() {
  if (m_page > LastPage()) m_page = LastPage() < 1 ? 0 : LastPage();
  if (m_page < 0) m_page = 0;
}

void CUiSkill::Refresh() { RefreshBook(false, 0); }

void CUiSkill::RefreshToSkill(uint32_t skillId) { RefreshBook(true, skillId); }

void CUiSkill::RefreshBook(bool toSkill, uint32_t skillId) {
  CGameUser* user = GetUser();
  if (!user || !m_pFrame) return;
  if (m_pContainer && m_pContainer->getVisible()) {
    BuildEntries();
    ClampPage();
    if (toSkill)
      for (int p = 0; p <= LastPage(); ++p) {
        bool here = false;
        for (int i = 0; i < SLOTS; ++i) {
          const size_t n = static_cast<size_t>(p * SLOTS + i);
          if (n < m_entries.size() && m_entries[n].first == skillId) here = true;
        }
        if (here) {
          m_page = p;
          break;
        }
      }
    for (int i = 0; i < SLOTS; ++i) {
      const size_t n = static_cast<size_t>(m_page * SLOTS + i);
      ui::EvUiWidget* slot = m_apSlots[i];
      CSkillClass* c = n < m_entries.size() ? ClassOf(m_entries[n].first) : nullptr;
      if (!c) {
        slot->ModifyFlag(0, kUseLevelFlags);
        slot->SetBackgroundImageFile(nullptr, nullptr);
        m_apNames[i]->SetTextString("");
        m_apLevels[i]->SetTextString("");
        FlickerOff(slot);
        continue;
      }
      if (c->IsPassive)
        slot->ModifyFlag(0, ui::UIFLAG_DRAGOUT_MOVE);
      else
        slot->ModifyFlag(ui::UIFLAG_DRAGOUT_MOVE, 0);
      slot->ModifyFlag(ui::UIFLAG_HINT, 0);
      slot->SetBackgroundImageFile(c->Icon.c_str(), nullptr);
      m_apNames[i]->SetTextString(c->Name);
      m_apNames[i]->SetTextColorValue(SLOT_NAME_COLOUR);
      FlickerOff(slot);
      const int32_t level = m_entries[n].second;
      m_apLevels[i]->SetTextString(level < 1 ? std::string() : FormatInt("SKILL_LEVEL", level));
      if (toSkill && m_entries[n].first == skillId) FlickerOn(slot);
    }
    if (m_pPage) m_pPage->SetTextString(FormatInt("SKILL_PAGE_X", m_page + 1));
    ShowHeadIcon(m_pHeadIcon, user);
    ui::EvUiWidget* owner = DesktopRunning() ? ui::EvUiGetDesktop().GetHintOwner() : nullptr;
    if (owner && SlotIndex(owner) >= 0) owner->RefreshHint(owner);
  }
  if (m_pLifePage && m_pLifePage->getVisible()) RefreshLife();
}

void CUiSkill::RefreshLife() {
  m_lifeSkills.clear();
  CSkillContainer* skills = BookUserSkills();
  if (!skills) return;
  for (const auto& pair : skills->GetSkills()) {
    CSkillClass* c = pair.second ? pair.second->GetClass() : nullptr;
    if (c && IsLifeType(c->SkillType) && !c->m_bHide) m_lifeSkills.push_back(static_cast<uint32_t>(c->ID));
  }
  for (int i = 0; i < LIFE_ROWS; ++i) {
    SLifeRow& r = m_aLife[i];
    CSkillInstance* s = static_cast<size_t>(i) < m_lifeSkills.size() ? skills->FindSkill(m_lifeSkills[i]) : nullptr;
    CSkillClass* c = s ? s->GetClass() : nullptr;
    if (!c) {
      r.row->Hide();
      continue;
    }
    r.row->Show();
    r.icon->SetBackgroundImageFile(c->Icon.c_str(), nullptr);
    r.name->SetTextString(c->Name);
    r.desc->SetTextString(c->Desc);
    FlickerOff(r.icon);
    const float f = static_cast<float>(s->GetExp()) / static_cast<float>(s->GetNeededExp());
    if (ui::EvUiProgressBar* bar = dynamic_cast<ui::EvUiProgressBar*>(r.exp)) bar->SetValue(f);
    char text[2048];
    TypedFormatter format(LanFind("msg_lifeskill_info1"));
    format.PutInt(s->GetLevel()).PutInt(static_cast<int32_t>(f * 100.0f));
    const std::string line = format.str();
    snprintf(text, sizeof text, "%s", line.c_str());
    r.exp->SetTextString(text);
  }
}

int CUiSkill::SlotIndex(const ui::EvUiWidget* w) const {
  for (int i = 0; i < SLOTS; ++i)
    if (w && m_apSlots[i] == w) return i;
  return -1;
}

int CUiSkill::LifeIndex(const ui::EvUiWidget* w, bool removeButton) const {
  for (int i = 0; i < LIFE_ROWS; ++i)
    if (w && (removeButton ? m_aLife[i].remove : m_aLife[i].icon) == w) return i;
  return -1;
}

CSkillInstance* CUiSkill::GetSlotSkill(ui::EvUiWidget* slot, int32_t* level) {
  const int i = SlotIndex(slot);
  const size_t n = static_cast<size_t>(m_page * SLOTS + i);
  CSkillContainer* skills = BookUserSkills();
  if (i < 0 || n >= m_entries.size() || !skills) return nullptr;
  if (level) *level = m_entries[n].second;
  return skills->FindSkill(static_cast<int32_t>(m_entries[n].first));
}

CSkillInstance* CUiSkill::LifeSkill(int i, int32_t* level) const {
  CSkillContainer* skills = BookUserSkills();
  if (!skills || i < 0 || static_cast<size_t>(i) >= m_lifeSkills.size()) return nullptr;
  CSkillInstance* s = skills->FindSkill(static_cast<int32_t>(m_lifeSkills[i]));
  if (s && level) *level = s->GetLevel();
  return s;
}

SDragSlot CUiSkill::DragRecord(uint32_t skillId, int32_t level) {
  SDragSlot d;
  d.subIndex = 0;
  d.kind = 1;
  d.value1 = static_cast<int32_t>(skillId);
  d.value2 = 0;
  d.flag = static_cast<uint8_t>(level);
  d.sourceKind = 1;
  return d;
}

void CUiSkill::OnSlotClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  int32_t level = 0;
  CSkillInstance* s = GetSlotSkill(sender, &level);
  if (!s) return;
  FlickerOff(sender);
  UseSkill(s->GetResId(), level);
}

void CUiSkill::OnSlotDragOut(ui::EvUiWidget* sender, ui::SUiEvent*) {
  int32_t level = 0;
  CSkillInstance* s = GetSlotSkill(sender, &level);
  if (!s) return;
  FlickerOff(sender);
  SetDragSlot(DragRecord(static_cast<uint32_t>(s->GetResId()), level), sender);
}

void CUiSkill::OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  int32_t level = 0;
  CSkillInstance* s = GetSlotSkill(sender, &level);
  if (!s) return;
  ui::EvUiRichText hint;
  BuildSkillTooltip(&hint, GetUser(), s->GetResId(), level);
  sender->SetHintRichText(hint);
}

void CUiSkill::OnLifeClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!GetUser()) return;
  FlickerOff(sender);
  int32_t level = 0;
  if (CSkillInstance* s = LifeSkill(LifeIndex(sender, false), &level)) UseSkill(s->GetResId(), level);
}

void CUiSkill::OnLifeDragOut(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!GetUser()) return;
  FlickerOff(sender);
  int32_t level = 0;
  if (CSkillInstance* s = LifeSkill(LifeIndex(sender, false), &level))
    SetDragSlot(DragRecord(static_cast<uint32_t>(s->GetResId()), level), sender);
}

void CUiSkill::OnLifeHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  int32_t level = 0;
  CSkillInstance* s = GetUser() ? LifeSkill(LifeIndex(sender, false), &level) : nullptr;
  if (!s) return;
  ui::EvUiRichText hint;
  BuildSkillTooltip(&hint, GetUser(), s->GetResId(), level);
  sender->SetHintRichText(hint);
}

void CUiSkill::OnLifeRemove(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CSkillInstance* s = GetUser() ? LifeSkill(LifeIndex(sender, true), nullptr) : nullptr;
  CSkillClass* c = s ? s->GetClass() : nullptr;
  ui::EvUiMessageBox* box = c && g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  char text[2048];
  if (FormatBufCharPtr(text, sizeof text, LanFind("MSG_LIFESKILL_DEL"), c->Name.c_str()) < 0) text[0] = '\0';
  box->m_iUserValue1 = s->GetResId();
  box->m_okHandlers.Add(ui::UiHandler(&CUiSkill::OnLifeRemoveConfirmed, this));
  box->Show(text, "", true, true);
}

void CUiSkill::OnLifeRemoveConfirmed(ui::EvUiWidget* sender, ui::SUiEvent*) {
  // The box whose OK button this is carries the skill id.
  ui::EvUiMessageBox* box = nullptr;
  for (size_t i = 0; g_pUiMain && i < g_pUiMain->GetMessageBoxCount(); ++i)
    if (g_pUiMain->GetMessageBox(i)->GetOkButton() == sender) box = g_pUiMain->GetMessageBox(i);
  CGsSkillClt* system = FindGsSkillClt();
  if (!box || !system) return;
  system->ProcessRemoteEvent1(0, &g_evCevSkillRemove, EvArg('w', static_cast<uint16_t>(box->m_iUserValue1)));
}

void CUiSkill::OnPageUp(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_page <= 0) return;
  --m_page;
  Refresh();
}

void CUiSkill::OnPageDown(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_page >= LastPage()) return;
  ++m_page;
  Refresh();
}

void CUiSkill::OnTab(ui::EvUiWidget* sender, ui::SUiEvent*) { SelectTab(sender); }

void CUiSkill::OnToggleSkill(int32_t value) {
  if (value != 1 && value != 4) return;
  if (IsShown())
    Hide();
  else
    Show();
}

void CUiSkill::OnAttackTarget(int32_t trigger) {
  if (trigger == 1) return;
  CGameUser* user = GetUser();
  CGameWorld* world = GetGameWorld();
  CGsSkillClt* system = FindGsSkillClt();
  if (!user || !world || !system) return;
  CGameObject* object = world->FindObject(CSkillOperator_Clt::s_pfnSelectedId());
  if (!object || !object->IsKindOf(&CGameCreature::ms_classType)) return;
  SReleaseTarget target;
  target.kind = 1;
  target.creature = static_cast<CGameCreature*>(object);
  system->GetOperator()->UseSkill(user->GetNormalAttackSkill(), 0, target, 0);
}

void CUiSkill::OnMouse(int32_t kind, int32_t targetType, void* target) {
  const int32_t cursor = CursorKind();
  if (cursor != game_cursor_aoe && cursor != game_cursor_cannotaoe && cursor != game_cursor_skilloncre) return;
  CGsSkillClt* system = FindGsSkillClt();
  if (!system) return;
  CSkillOperator_Clt* op = system->GetOperator();
  if (kind == CPresent::MOUSE_RIGHT_UP) {
    op->m_nGroundSkillId = 0;
    op->m_nCreatureSkillId = 0;
    return;
  }
  if (kind != CPresent::MOUSE_LEFT_DOWN || !target || cursor == game_cursor_cannotaoe) return;
  SReleaseTarget aim;
  if (cursor == game_cursor_aoe) {
    aim.kind = 2;
    if (targetType == 1) {
      const CGameCreature* creature = static_cast<const CGameCreature*>(target);
      aim.x = creature->m_position.x;
      aim.y = creature->m_position.y;
      aim.z = creature->m_position.z;
    } else if (targetType == 2) {
      const EvVector3* point = static_cast<const EvVector3*>(target);
      aim.x = point->x;
      aim.y = point->y;
      aim.z = point->z;
    } else {
      return;
    }
    const int32_t skill = op->m_nGroundSkillId, level = op->m_nGroundLevel;
    op->UseSkill(skill, level, aim, 1);
    op->m_nGroundSkillId = 0;
  } else {
    if (targetType != 1) return;
    aim.kind = 1;
    aim.creature = static_cast<CGameCreature*>(target);
    const int32_t skill = op->m_nCreatureSkillId, level = op->m_nCreatureLevel;
    op->UseSkill(skill, level, aim, 1);
    op->m_nCreatureSkillId = 0;
  }
  // The waiting skill is spent: without the normal cursor back the next
  // click would neither walk nor select.
  SetSkillCursor(game_cursor_normal);
}

void CUiSkill::OnMouseMoveOnCre(CGameCreature* creature) {
  const int32_t cursor = CursorKind();
  if (cursor != game_cursor_normal && cursor != game_cursor_cannotmove) return;
  CGameUser* user = GetUser();
  if (!creature || !user || creature == static_cast<CGameCreature*>(user)) return;
  if ((creature->GetInteractFlags(user->GetObjectId()) & CUserOperation::INTERACT_ATTACK) &&
      user->GetRelation(creature->GetObjectId()) != 2)
    SetSkillCursor(game_cursor_attack);
}

void CUiSkill::OnMouseMoveLeaveCre(CGameCreature* creature) {
  const int32_t cursor = CursorKind();
  if (creature && (cursor == game_cursor_attack || cursor == game_cursor_nonattack)) SetSkillCursor(game_cursor_normal);
}

void CUiSkill::OnSkillUseBegin(CGameCreature* creature, uint32_t skillId, void*) {
  CSkillContainer* skills = BookUserSkills();
  if (!creature || !skills || !skills->FindSkill(static_cast<int32_t>(skillId))) return;
  if (CGsSkillClt* system = FindGsSkillClt()) {
    system->GetCastBar()->SetServerEnd(0);
    system->GetCastBar()->SetLocalEnd(0);
  }
  creature->ChangeSpecialState(SS_USE_ITEM, false, true);
}

void CUiSkill::OnSkillUseEnd(CGameCreature* creature, uint32_t skillId, int32_t, void*) {
  if (!creature) return;
  creature->ChangeSpecialState(SS_USE_ITEM, true, true);
  if (!ClassOf(skillId)) return;
  CObjectAction* action = creature->GetObjectAction();
  const int kind = action ? action->GetActionType() : ACT_None;
  if (kind == ACT_PrePose || kind == ACT_Lead) action->Set(ACT_Clear, 0);
}

void CUiSkill::UpdateGroundCursor() {
  const int32_t cursor = CursorKind();
  if (cursor != game_cursor_aoe && cursor != game_cursor_cannotaoe) return;
  CGameUser* user = GetUser();
  CSkillContainer* skills = BookUserSkills();
  CGsSkillClt* system = FindGsSkillClt();
  CGameCursor* pointer = GetGameCursor();
  if (!user || !skills || !system || !pointer) return;
  EvVector3 point(0.0f, 0.0f, 0.0f);
  if (!pointer->GetGroundPoint(&point)) return;
  CSkillInstance* skill = skills->FindSkill(system->GetOperator()->m_nGroundSkillId);
  if (!skill) return;
  // The point is taken at the player's own height: the planar distance.
  const float d = user->GetDistance2D(point.x, point.y);
  const bool inRange = d > static_cast<float>(skills->GetSkillMinRange(skill)) &&
                       d < static_cast<float>(skills->GetSkillMaxRange(skill));
  const int32_t wanted = inRange ? game_cursor_aoe : game_cursor_cannotaoe;
  if (cursor == wanted) return;
  CSkillClass* c = skill->GetClass();
  int32_t& radius = inRange ? s_aoeRadius : s_cannotAoeRadius;
  radius = c && c->Release.SearchStyle != 0 ? 0 : skills->GetSkillTargetRadius(skill);
  SetSkillCursor(static_cast<uint32_t>(wanted), &radius);
}

double CUiSkill::CoolDownFraction(CSkillInstance* skill, uint32_t now) {
  CSkillContainer* skills = BookUserSkills();
  if (!skill || !skills) return 0.0;
  double f = 0.0;
  const uint32_t end = skills->GetSkillCdEndTime(skill->GetResId());
  if (end >= now) {
    const int32_t length = skills->GetSkillCdTime(skill);
    f = length > 0 ? static_cast<double>(end - now) / length : 0.0;
  } else if (skills->m_publicCdEnd >= now && skills->m_publicCdLength > 0) {
    f = static_cast<double>(skills->m_publicCdEnd - now) / skills->m_publicCdLength;
  }
  return f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
}

void CUiSkill::Update(uint32_t) {
  CSkillContainer* skills = BookUserSkills();
  if (!skills) return;
  UpdateGroundCursor();
  if (!IsShown()) return;
  ClampPage();
  const uint32_t now = g_pfnSkillHintClock();
  for (int i = 0; i < SLOTS; ++i) {
    const size_t n = static_cast<size_t>(m_page * SLOTS + i);
    CSkillInstance* s = n < m_entries.size() ? skills->FindSkill(static_cast<int32_t>(m_entries[n].first)) : nullptr;
    if (m_apSlots[i]) m_apSlots[i]->SetCooldown(CoolDownFraction(s, now));
  }
}

void CUiSkill::OnTimer(int32_t id) {
  if (id != TIMER_HINT || !DesktopRunning()) return;
  ui::EvUiWidget* owner = ui::EvUiGetDesktop().GetHintOwner();
  if (owner && (SlotIndex(owner) >= 0 || LifeIndex(owner, false) >= 0)) owner->RefreshHint(owner);
}
