#include "gs_skill/gs_skill_talent_clt_ui_study.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "local_user.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_hint.h"
#include "client_expression.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_hint_line.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_npc_dialog.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"

EV_OBJECT_IMPLEMENT(CUiSkillStudy, IUiGameWidget, 0, nullptr)

namespace {

enum { TIMER_HINT = 211, HINT_MS = 1000 };
const char kHead[] = "<UiRichText><Line><Items>";
const char kTail[] = "</Items></Line></UiRichText>";

CSkillContainer* StudyUserSkills() {
  CGameUser* user = GetUser();
  return user ? user->GetSkills() : nullptr;
}

CSkillClass* StudyClassOf(int32_t id) {
  CGsSkill* system = FindGsSkill();
  return system ? system->GetSkillClass(id) : nullptr;
}

int32_t LearnedLevel(int32_t id) {
  CSkillContainer* skills = StudyUserSkills();
  CSkillInstance* s = skills ? skills->FindSkill(id) : nullptr;
  return s ? s->GetLevel() : 0;
}

void SetStudyRich(ui::EvUiWidget* w, const std::string& xml) {
  if (ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(w))
    box->SetRichTextString(xml.c_str(), false);
  else if (w)
    w->SetTextString(xml);
}

std::string CostHead(const char* key) {
  char text[2048];
  if (FormatBufCharPtr(text, sizeof text, "<UiRichText><Line><Items><Item text=\"%s\" />", LanFind(key)) < 0)
    return kHead;
  return text;
}

std::string MoneyItems(uint32_t amount) {
  std::string out;
  MoneyToRichText(out, 2048, MoneyToCoins(amount));
  return out;
}

std::string NimbusItems(int32_t amount) {
  std::string out;
  SoulToRichText(out, 2048, amount);
  return out;
}

}  // namespace

const char* const CUiSkillStudy::kPaths[W_COUNT] = {
    "layWorld.SkillStudy",           "layWorld.SkillStudy.ViewList",     "layWorld.SkillStudy.SkillIcon",
    "layWorld.SkillStudy.Need",      "layWorld.SkillStudy.NeedMoney",    "layWorld.SkillStudy.NeedNimbus",
    "layWorld.SkillStudy.Desc",      "layWorld.SkillStudy.Study",        "layWorld.SkillStudy.Quit",
    "layWorld.SkillStudy.CurrentMoney", "layWorld.SkillStudy.CurrentNimbus", "layWorld.SkillStudy.HeadIcon",
};

CUiSkillStudy::CUiSkillStudy() {
  for (ui::EvUiWidget*& w : m_apWidgets) w = nullptr;
}

CUiSkillStudy::~CUiSkillStudy() { Release(); }

void CUiSkillStudy::Release() {
  const bool alive = DesktopRunning();
  for (ui::EvUiWidget*& w : m_apWidgets) {
    if (alive) ui::UiSafeRelease(w);
    w = nullptr;
  }
}

ui::EvUiListBox* CUiSkillStudy::GetList() const { return dynamic_cast<ui::EvUiListBox*>(m_apWidgets[W_LIST]); }

bool CUiSkillStudy::Init() {
  Release();
  for (int i = 0; i < W_COUNT; ++i) {
    if (ui::EvUiGetDesktop().FindWidget(kPaths[i], &m_apWidgets[i]) && m_apWidgets[i]) continue;
    m_apWidgets[i] = nullptr;
    if (g_pEvBase && g_pEvBase->GetRootLog())
      g_pEvBase->GetRootLog()->Error("Can't find widget [%s]!!!!!!!!!!!!!!!!!!!", kPaths[i]);
    return false;
  }
  ui::EvUiListBox* list = GetList();
  if (!list) return false;
  m_apWidgets[W_ICON]->ModifyFlag(ui::UIFLAG_HINT, 0);
  list->m_OnSelect.Add(ui::UiHandler(&CUiSkillStudy::OnSelect, this));
  m_apWidgets[W_ICON]->m_OnHint.Add(ui::UiHandler(&CUiSkillStudy::OnIconHint, this));
  m_apWidgets[W_STUDY]->m_OnLClick.Add(ui::UiHandler(&CUiSkillStudy::OnStudy, this));
  m_apWidgets[W_QUIT]->m_OnLClick.Add(ui::UiHandler(&CUiSkillStudy::OnQuit, this));
  // A trainer's window: escape and leaving the trainer close it.
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_apWidgets[W_FRAME]);
  m_apWidgets[W_FRAME]->Hide();
  list->m_ColorSelectedText = true;
  list->m_SelectedTextColor = MET;
  list->RemoveAllRows(false);
  list->RemoveAllColumns(false);
  const uint32_t align = 0;
  list->InsertColumn(LanFind("MSG_SKILL_STUDY_NAME"), NAME_WIDTH, HEADER_COLOUR, -1, align, false);
  list->InsertColumn(LanFind("MSG_SKILL_STUDY_LEV"), LEVEL_WIDTH, HEADER_COLOUR, -1, align, false);
  for (int c = 0; c < 2; ++c)
    if (ui::EvUiButton* header = list->GetColumnButton(c)) {
      header->SetTextColorValue(HEADER_COLOUR);
      header->SetFontName(LanFind("font_title"));
      header->SetTextSize(std::atoi(LanFind("font_s_17")));
    }
  list->UpdateLayout();
  SetTimer(TIMER_HINT, HINT_MS);
  return true;
}

bool CUiSkillStudy::IsShown() const { return m_apWidgets[W_FRAME] && m_apWidgets[W_FRAME]->getVisible(); }

void CUiSkillStudy::Show() {
  if (!m_apWidgets[W_FRAME] || IsShown()) return;
  m_apWidgets[W_FRAME]->Show();
  Refresh();
  SelectRow(m_records.empty() ? -1 : 0);
}

void CUiSkillStudy::Hide() {
  if (m_apWidgets[W_FRAME]) m_apWidgets[W_FRAME]->Hide();
}

int32_t CUiSkillStudy::GetSelectedRow() const {
  ui::EvUiListBox* list = GetList();
  return list && !list->GetSelection().empty() ? list->GetSelection().front() : -1;
}

void CUiSkillStudy::SelectRow(int32_t index) {
  ui::EvUiListBox* list = GetList();
  if (!list) return;
  list->ClearSelection();
  if (index >= 0 && index < list->getLineCount()) list->SelectRow(index);
  ShowDetails();
}

bool CUiSkillStudy::CanStudy(const SRecord& r) const {
  CSkillContainer* skills = StudyUserSkills();
  return skills && skills->CanStudySkill(r.skillId, r.level);
}

void CUiSkillStudy::Refresh() {
  CGameUser* user = GetUser();
  CGsSkill* system = FindGsSkill();
  ui::EvUiListBox* list = GetList();
  if (!user || !system || !list) return;
  const int32_t remembered = GetSelectedRow();
  const int32_t limit = user->GetData().m_level + LEVELS_AHEAD;
  const int32_t party = user->GetData().m_party;
  m_records.clear();
  for (auto it = system->SkillTableBegin(); it != system->SkillTableEnd(); ++it) {
    CSkillClass* c = it->second;
    if (!c || c->SkillParty != party) continue;
    const int32_t learned = LearnedLevel(c->ID);
    for (int32_t i = 1; i <= c->SkillMaxLevel; ++i) {
      // A talent's first level comes from the talent tree; its later ones
      // from a trainer, once learned.
      if (c->IsTalent && (i == 1 || learned == 0)) continue;
      const int32_t need = c->GetStudyNeedLevel(i);
      if (need > limit) break;
      if (learned >= i) continue;
      SRecord r{c->ID, i, need, static_cast<int32_t>(GetSkillStudyNeedMoney(c->ID, i)),
                GetSkillStudyNeedNimbus(c->ID, i), 0};
      r.canStudy = CanStudy(r) ? 1 : 0;
      m_records.push_back(r);
    }
  }
  std::stable_sort(m_records.begin(), m_records.end(), [this](const SRecord& a, const SRecord& b) {
    const bool ca = CanStudy(a), cb = CanStudy(b);
    if (ca != cb) return ca;
    if (a.needLevel != b.needLevel) return a.needLevel < b.needLevel;
    return static_cast<uint32_t>(a.skillId) < static_cast<uint32_t>(b.skillId);
  });
  list->RemoveAllRows(false);
  for (size_t n = 0; n < m_records.size(); ++n) {
    const SRecord& r = m_records[n];
    CSkillClass* c = StudyClassOf(r.skillId);
    const int32_t row = static_cast<int32_t>(n);
    list->InsertRow(row, false, ROW_HEIGHT);
    const uint32_t colour = r.canStudy ? ROW_CAN : ROW_CANNOT;
    list->SetItemText(row, 0, c ? c->Name : std::string(), colour);
    list->SetItemText(row, 1, std::to_string(r.level), colour);
  }
  list->UpdateLayout();
  if (remembered >= 0 && remembered < list->getLineCount()) {
    list->SelectRow(remembered);
    ShowDetails();
  } else {
    list->ClearSelection();
  }
  const SModel* model = user->GetModel();
  if (model && !model->headIcon.empty() && m_apWidgets[W_HEAD])
    m_apWidgets[W_HEAD]->SetBackgroundImageFile(model->headIcon.c_str(), nullptr);
}

void CUiSkillStudy::ShowDetails() {
  const int32_t row = GetSelectedRow();
  CGameUser* user = GetUser();
  if (!user || row < 0 || static_cast<size_t>(row) >= m_records.size()) return;
  const SRecord& r = m_records[static_cast<size_t>(row)];
  CSkillClass* c = StudyClassOf(r.skillId);
  if (!c) return;
  const int32_t u = user->GetData().m_level;
  const bool s = CanStudy(r);
  m_apWidgets[W_ICON]->SetBackgroundImageFile(c->Icon.c_str(), nullptr);

  ui::EvUiRichText need;
  HintAddLine(need, {HintText(c->Name, NAME_COLOUR, std::atoi(LanFind("font_s_16")), LanFind("font_title"))});
  ui::SUiRichTextLine second;
  second.items.push_back(HintText(LanFind("msg_user_lev"), LABEL_COLOUR));
  second.items.push_back(HintText(std::to_string(r.needLevel), u < r.needLevel ? NOT_MET : MET));
  if (r.level > 1) {
    second.items.push_back(HintText(",", u < r.needLevel ? COMMA_NOT_MET : LABEL_COLOUR));
    TypedFormatter f("%s(%s%d)");
    f.PutStdString(c->Name).PutCharPtr(LanFind("msg_level")).PutInt(r.level - 1);
    second.items.push_back(HintText(f.str(), LearnedLevel(r.skillId) >= r.level - 1 ? MET : NOT_MET));
  }
  need.AddLine(second);
  if (ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(m_apWidgets[W_NEED])) box->SetRichText(&need, false);

  SetStudyRich(m_apWidgets[W_NEED_MONEY],
          CostHead("MSG_SKILL_STUDY_SPENDMONEY") + MoneyItems(static_cast<uint32_t>(r.money)) + kTail);
  SetStudyRich(m_apWidgets[W_NEED_NIMBUS], CostHead("MSG_SKILL_STUDY_SPENDNIMBUS") + NimbusItems(r.nimbus) + kTail);

  // An overlaying talent the player has learned tells its own description.
  int32_t descId = r.skillId;
  std::string desc = c->Desc;
  if (c->OverlayTalent && LearnedLevel(c->OverlayTalent->ID) > 0) {
    descId = c->OverlayTalent->ID;
    desc = c->OverlayTalent->Desc;
  }
  if (!desc.empty()) {
    SExprContent content(user);
    content.self = user;
    content.target = user;
    content.skillId = descId;
    content.skillLevel = r.level;
    Expr_ReplaceStr(desc, &content);
  }
  m_apWidgets[W_DESC]->SetTextString(desc);
  SetStudyRich(m_apWidgets[W_MONEY], std::string(kHead) + MoneyItems(user->GetMoney(3)) + kTail);
  SetStudyRich(m_apWidgets[W_NIMBUS], std::string(kHead) + NimbusItems(user->GetData().m_nimbus) + kTail);
  if (s)
    m_apWidgets[W_STUDY]->Enable();
  else
    m_apWidgets[W_STUDY]->Disable();
}

void CUiSkillStudy::OnSelect(ui::EvUiWidget*, ui::SUiEvent*) { ShowDetails(); }

void CUiSkillStudy::OnIconHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const int32_t row = GetSelectedRow();
  if (row < 0 || static_cast<size_t>(row) >= m_records.size()) return;
  ui::EvUiRichText hint;
  BuildSkillTooltip(&hint, GetUser(), m_records[static_cast<size_t>(row)].skillId,
                    m_records[static_cast<size_t>(row)].level);
  sender->SetHintRichText(hint);
}

void CUiSkillStudy::OnStudy(ui::EvUiWidget*, ui::SUiEvent*) {
  const int32_t row = GetSelectedRow();
  if (row < 0 || static_cast<size_t>(row) >= m_records.size()) return;
  const SRecord& r = m_records[static_cast<size_t>(row)];
  CGsSkillClt* system = FindGsSkillClt();
  if (!CanStudy(r) || !system) {
    Refresh();
    return;
  }
  system->ProcessRemoteEvent2(0, &g_evCevSkillStudy, EvArg('w', static_cast<uint16_t>(r.skillId)),
                              EvArg('c', static_cast<uint8_t>(r.level)));
}

void CUiSkillStudy::OnQuit(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiSkillStudy::OnTimer(int32_t id) {
  if (id != TIMER_HINT || !DesktopRunning() || !IsShown()) return;
  ui::EvUiWidget* owner = ui::EvUiGetDesktop().GetHintOwner();
  if (owner && owner == m_apWidgets[W_ICON]) owner->RefreshHint(owner);
}
