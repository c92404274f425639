#include "gs_skill/gs_skill_talent_clt_ui_talent.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "client_events.h"
#include "local_user.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui.h"
#include "gs_skill/gs_skill_talent_clt_ui_hint.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_hint_line.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_scrollbar.h"

EV_OBJECT_IMPLEMENT(CUiTalent, IUiGameWidget, 0, nullptr)

namespace {

const char kTalentFrame[] = "layWorld.frmTalent";
const char kHolder[] = "layWorld.frmTalent.TalentHolder";
// Rows further down than this many category points are a data fault: the
// button would land far outside any holder.
const int32_t kMaxNeedPoints = 10000;

CSkillClass* TalentClassOf(int32_t id) {
  CGsSkill* system = FindGsSkill();
  return system ? system->GetSkillClass(id) : nullptr;
}

ui::IUiImage* NewImage(const char* file, const ui::SUiRect& source, double transparency = -1.0) {
  ui::IUiImageFactory* images = DesktopRunning() ? ui::EvUiGetDesktop().GetImageFactory() : nullptr;
  ui::IUiImage* image = images ? images->CreateImage(file) : nullptr;
  if (!image) return nullptr;
  image->SetSourceRect(source);
  if (transparency >= 0.0) image->SetTransparency(transparency);
  return image;
}


// The two layout switches a made widget needs that have no setter: text
// drawn past the rectangle, and the border image drawn inside it.
struct LayoutSwitches : ui::EvUiWidget {
  static void TextUnclipped(ui::EvUiWidget* w) { w->*(&LayoutSwitches::m_bClipText) = false; }
  static void BorderInside(ui::EvUiWidget* w) { w->*(&LayoutSwitches::m_bBorderImageOutside) = false; }
};

void TalentDrop(ui::EvUiWidget*& w, bool alive) {
  if (alive) ui::UiSafeRelease(w);
  w = nullptr;
}

void DropImage(ui::IUiImage*& image, bool alive) {
  if (image && alive) image->Release();
  image = nullptr;
}

void SetTalentRich(ui::EvUiWidget* w, ui::EvUiRichText& text) {
  if (ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(w)) box->SetRichText(&text, false);
}

void ShowHead(ui::EvUiWidget* icon, CGameCreature* creature) {
  const SModel* model = icon && creature ? creature->GetModel() : nullptr;
  if (model && !model->headIcon.empty()) icon->SetBackgroundImageFile(model->headIcon.c_str(), nullptr);
}

}  // namespace

// ---- panel ----

CUiTalentPanel::CUiTalentPanel(CUiTalent* owner)
    : m_pOwner(owner),
      m_category(0),
      m_subCategoryCount(0),
      m_pHolder(nullptr),
      m_pLocked(nullptr),
      m_buttonCount(0),
      m_linkCount(0) {
  for (int i = 0; i < MAX_WIDGETS; ++i) m_apButtons[i] = m_apLabels[i] = m_apLinks[i] = nullptr;
  for (ui::IUiImage*& b : m_apBorders) b = nullptr;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) m_apLines[i][j] = m_apArrows[i][j] = nullptr;
}

CUiTalentPanel::~CUiTalentPanel() { ReleaseAll(); }

void CUiTalentPanel::ReleaseAll() {
  // After the desktop is gone its widgets and images are too. While it runs,
  // the holder (a layout widget) outlives the panel: it loses the panel's
  // handler and the widgets the panel made.
  const bool alive = DesktopRunning();
  if (alive && m_pHolder) {
    m_pHolder->m_OnMouseWheelList.Remove(ui::UiHandler(&CUiTalentPanel::OnWheel, this));
    for (ui::EvUiWidget** list : {m_apButtons, m_apLinks})
      for (int i = 0; i < MAX_WIDGETS; ++i)
        if (list[i] && list[i]->GetParent() == m_pHolder) m_pHolder->RemoveChild(list[i]->getId(), false);
  }
  for (int i = 0; i < MAX_WIDGETS; ++i) {
    TalentDrop(m_apLabels[i], alive);
    TalentDrop(m_apButtons[i], alive);
    TalentDrop(m_apLinks[i], alive);
  }
  TalentDrop(m_pHolder, alive);
  DropImage(m_pLocked, alive);
  for (ui::IUiImage*& b : m_apBorders) DropImage(b, alive);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      DropImage(m_apLines[i][j], alive);
      DropImage(m_apArrows[i][j], alive);
    }
  m_buttonCount = m_linkCount = 0;
}

void CUiTalentPanel::MakeImages() {
  if (m_pLocked) return;
  m_pLocked = NewImage("uitex_202", ui::SUiRect(91, 121, 150, 150), 0.6);
  for (ui::IUiImage*& b : m_apBorders) b = NewImage("uitex_201", ui::SUiRect(90, 44, 122, 76));
  for (int learned = 0; learned < 2; ++learned) {
    m_apLines[0][learned] = NewImage("uitex_202", ui::SUiRect(355, 415, 364, 439));
    m_apLines[1][learned] = NewImage("uitex_202", ui::SUiRect(374, 426, 398, 435));
    m_apArrows[0][learned] = NewImage("uitex_202", ui::SUiRect(351, 441, 368, 454));
    m_apArrows[1][learned] = NewImage("uitex_202", ui::SUiRect(400, 422, 413, 439));
  }
}

void CUiTalentPanel::Attach(int32_t category, ui::EvUiWidget* holder) {
  m_category = category;
  if (holder != m_pHolder) {
    if (m_pHolder) m_pHolder->m_OnMouseWheelList.Remove(ui::UiHandler(&CUiTalentPanel::OnWheel, this));
    if (holder) holder->AddRef();
    ui::UiSafeRelease(m_pHolder);
    m_pHolder = holder;
  }
  if (!m_pHolder) return;
  MakeImages();
  m_pHolder->ModifyFlag(ui::UIFLAG_MOUSEEVENT | ui::UIFLAG_WHEEL, 0);
  const ui::SUiEventHandler wheel = ui::UiHandler(&CUiTalentPanel::OnWheel, this);
  if (!m_pHolder->m_OnMouseWheelList.Contains(wheel)) m_pHolder->m_OnMouseWheelList.Add(wheel);
}

void CUiTalentPanel::HideAll() {
  for (int32_t i = 0; i < m_buttonCount; ++i) {
    if (m_apButtons[i]) m_apButtons[i]->Hide();
    if (m_apLabels[i]) m_apLabels[i]->Hide();
  }
  for (int32_t i = 0; i < m_linkCount; ++i)
    if (m_apLinks[i]) m_apLinks[i]->Hide();
  m_buttonCount = m_linkCount = 0;
}

int32_t CUiTalentPanel::AddTalentButton(int32_t talentId) {
  if (m_buttonCount >= MAX_WIDGETS) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("[CUiTalentPanel] more than %d talents in category %d: talent %d is not shown\n", MAX_WIDGETS,
                 m_category, talentId);
    return -1;
  }
  const int32_t k = m_buttonCount;
  if (!m_apButtons[k]) {
    ui::EvUiWidgetFactory* factory = DesktopRunning() ? ui::EvUiGetDesktop().GetWidgetFactory() : nullptr;
    ui::EvUiWidget* button = factory && m_pHolder ? factory->CreateWidget(ui::UITYPE_BUTTON, "") : nullptr;
    ui::EvUiWidget* label = button ? factory->CreateWidget(ui::UITYPE_BUTTON, "") : nullptr;
    if (!label) {
      ui::UiSafeRelease(button);
      return -1;
    }
    button->SetClipChildren(false);
    button->ModifyFlag(ui::UIFLAG_HINT, 0);
    button->m_OnLClick.Add(ui::UiHandler(&CUiTalentPanel::OnRaise, this));
    button->m_OnRClick.Add(ui::UiHandler(&CUiTalentPanel::OnLower, this));
    button->m_OnDragOutList.Add(ui::UiHandler(&CUiTalentPanel::OnDrag, this));
    button->m_OnHint.Add(ui::UiHandler(&CUiTalentPanel::OnHint, this));
    m_pHolder->AddChild(button);
    button->SetBorderMargins(4, 4, 4, 4);
    LayoutSwitches::BorderInside(button);
    LayoutSwitches::TextUnclipped(label);
    if (ui::IUiImage* frame = NewImage("uitex_201", ui::SUiRect(90, 44, 122, 76))) {
      label->SetBorderImage(frame);
      frame->Release();
    }
    label->SetBorderMargins(4, 4, 4, 4);
    button->AddChild(label);
    m_apButtons[k] = button;
    m_apLabels[k] = label;
  }
  m_apButtons[k]->SetParam1(static_cast<uint32_t>(talentId));
  m_apButtons[k]->SetParam2(0);
  m_apLabels[k]->SetParam1(static_cast<uint32_t>(talentId));
  m_apLabels[k]->SetParam2(0);
  ++m_buttonCount;
  return k;
}

int32_t CUiTalentPanel::AddLinkPiece() {
  if (m_linkCount >= MAX_WIDGETS) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("[CUiTalentPanel] more than %d link pieces in category %d\n", MAX_WIDGETS, m_category);
    return -1;
  }
  const int32_t k = m_linkCount;
  if (!m_apLinks[k]) {
    ui::EvUiWidgetFactory* factory = DesktopRunning() ? ui::EvUiGetDesktop().GetWidgetFactory() : nullptr;
    ui::EvUiWidget* piece = factory && m_pHolder ? factory->CreateWidget(ui::UITYPE_WIDGET, "") : nullptr;
    if (!piece) return -1;
    m_pHolder->AddChild(piece);
    m_apLinks[k] = piece;
  }
  ++m_linkCount;
  return k;
}

int32_t CUiTalentPanel::FindTalent(int32_t talentId) const {
  for (int32_t i = 0; i < m_buttonCount; ++i)
    if (m_apButtons[i] && m_apButtons[i]->getParam1() == static_cast<uint32_t>(talentId)) return i;
  return -1;
}

void CUiTalentPanel::BuildTree() {
  CGameCreature* creature = m_pOwner->GetCreature();
  CGsSkill* system = FindGsSkill();
  if (!creature || !m_category || !m_pHolder || !system) return;
  HideAll();
  const std::vector<int32_t>* subs = system->GetTalentSubCategories(m_category);
  if (!subs || subs->empty()) return;
  const int32_t n = static_cast<int32_t>(subs->size());
  m_subCategoryCount = n;
  const ui::SUiRect holder = m_pHolder->GetRect();
  const int32_t f = (holder.right - holder.left + 51) / (n + 1);
  bool complete = true;
  for (int32_t i = 0; i < n && complete; ++i) {
    const std::vector<int32_t>* talents = system->GetTalentSkills((*subs)[static_cast<size_t>(i)]);
    if (!talents) continue;
    const int32_t x = f - 43 + i * f;
    int32_t previous = -1000;
    for (int32_t id : *talents) {
      const int32_t k = AddTalentButton(id);
      if (k < 0) {
        complete = false;
        break;
      }
      CSkillClass* c = TalentClassOf(id);
      if (!c) {
        if (ev_base::EvLog* log = RootLog())
          log->Error("[CUiTalentPanel] talent %d of category %d has no definition: the tree stops there\n", id,
                     m_category);
        complete = false;
        break;
      }
      int32_t points = c->StudyNeedCategoryPoints;
      if (points > kMaxNeedPoints) {
        if (ev_base::EvLog* log = RootLog())
          log->Warn("[CUiTalentPanel] talent %d needs %d category points: placed as %d\n", id, points,
                    kMaxNeedPoints);
        points = kMaxNeedPoints;
      }
      int32_t y = points * POINT_STEP + FIRST_ROW;
      if (y - previous < ROW_STEP) y = previous + ROW_STEP;
      previous = y;
      m_apButtons[k]->SetRect(ui::SUiRect(x, y, x + BUTTON_SIZE, y + BUTTON_SIZE), false, true, true);
      m_apLabels[k]->SetRect(ui::SUiRect(29, 29, 42, 42), false, true, true);
      m_apButtons[k]->Show();
      m_apLabels[k]->Show();
    }
  }
  for (int32_t k = 0; k < m_buttonCount; ++k) UpdateTalentButton(k);
  complete = true;
  for (int32_t i = 0; i < n && complete; ++i) {
    const std::vector<int32_t>* talents = system->GetTalentSkills((*subs)[static_cast<size_t>(i)]);
    if (!talents) continue;
    for (int32_t id : *talents) {
      CSkillClass* c = TalentClassOf(id);
      if (!c) {
        complete = false;
        break;
      }
      if (c->StudyNeedTalent != 0) DrawLink(id, c->StudyNeedTalent);
    }
  }
  for (int32_t k = 0; k < m_linkCount; ++k)
    if (m_apLinks[k]) m_apLinks[k]->Show();
  int32_t m = 0;
  for (int32_t k = 0; k < m_buttonCount; ++k)
    if (m_apLabels[k]) m = std::max(m, m_apLabels[k]->GetRect().bottom);
  const int32_t maximum = std::max(0, m + (holder.top - holder.bottom) + 20);
  if (ui::EvUiScrollBarV* scroller = m_pOwner->GetScroller()) scroller->SetScrollRange(0, maximum, 0, 0.2);
}

void CUiTalentPanel::UpdateTalentButton(int32_t index) {
  ui::EvUiWidget* button = GetButton(index);
  ui::EvUiWidget* label = GetLabel(index);
  CGameCreature* creature = m_pOwner->GetCreature();
  CSkillContainer* skills = creature ? creature->GetSkills() : nullptr;
  if (!button || !label || !skills) return;
  const int32_t t = static_cast<int32_t>(button->getParam1());
  CSkillClass* c = TalentClassOf(t);
  if (!c) return;
  CSkillInstance* s = skills->FindSkill(t);
  const bool raisable = skills->CanStudyTalent(t, s ? s->GetLevel() + 1 : 0);
  ui::IUiImageFactory* images = DesktopRunning() ? ui::EvUiGetDesktop().GetImageFactory() : nullptr;
  ui::IUiImage* icon = images && !c->Icon.empty() ? images->CreateImage(c->Icon.c_str()) : nullptr;
  if (icon) {
    icon->m_offset[0] = 2;
    icon->m_offset[1] = 2;
    icon->m_offset[2] = -2;
    icon->m_offset[3] = -2;
    icon->m_iTile = 0;
  }
  button->SetBackgroundImageObject(icon);
  if (icon) icon->Release();
  const bool atMax = s && s->GetLevel() >= c->m_TalentMaxLevel;
  button->SetBorderImage(m_apBorders[atMax ? BORDER_MAX : raisable ? BORDER_CAN : BORDER_CANNOT]);
  if (s) {
    const bool below = s->GetLevel() < c->m_TalentMaxLevel;
    label->SetTextString(std::to_string(below ? s->GetLevel() : c->m_TalentMaxLevel));
    label->SetTextColorValue(below ? LEVEL_COLOUR : MAX_COLOUR);
    if (c->IsUsableTalent())
      button->ModifyFlag(ui::UIFLAG_DRAGOUT_MOVE, 0);
    else
      button->ModifyFlag(0, ui::UIFLAG_DRAGOUT_MOVE);
  } else {
    label->SetTextString("0");
    label->SetTextColorValue(LEVEL_COLOUR);
    button->ModifyFlag(0, ui::UIFLAG_DRAGOUT_MOVE);
  }
  button->SetForegroundImageObject(!s && !raisable ? m_pLocked : nullptr);
}

void CUiTalentPanel::UpdatePoints() {
  for (int32_t k = 0; k < m_buttonCount; ++k) UpdateTalentButton(k);
  CGameCreature* creature = m_pOwner->GetCreature();
  CSkillContainer* skills = creature ? creature->GetSkills() : nullptr;
  if (!skills) return;
  const int i = m_pOwner->CheckedTab();
  const int32_t category = m_pOwner->GetPanel(i).GetCategory();
  ui::EvUiRichText left;
  HintAddLine(left, {HintText(LanFind("TALENT_LEFT_POINTS"), CUiTalent::POINTS_LABEL_COLOUR),
                     HintText(std::to_string(skills->GetFreeTalentPoints()), CUiTalent::POINTS_COLOUR)});
  SetTalentRich(m_pOwner->GetPointsLeft(), left);
  char text[2048];
  if (FormatBufStdString(text, sizeof text, LanFind("TALENT_CAT_POINTS"), GetTalentCategoryName(category)) < 0)
    text[0] = '\0';
  ui::EvUiRichText spent;
  HintAddLine(spent, {HintText(text, CUiTalent::POINTS_LABEL_COLOUR),
                      HintText(std::to_string(skills->GetCategoryTalentPoints(category)), CUiTalent::POINTS_COLOUR)});
  SetTalentRich(m_pOwner->GetPointsSpent(), spent);
}

void CUiTalentPanel::PlacePiece(int32_t k, const int32_t r[4], ui::IUiImage* image, int32_t a, int32_t b) {
  ui::EvUiWidget* piece = k >= 0 ? m_apLinks[k] : nullptr;
  if (!piece) return;
  piece->SetParam1(static_cast<uint32_t>(a));
  piece->SetParam2(static_cast<uint32_t>(b));
  piece->SetBackgroundImageObject(image);
  piece->SetRect(ui::SUiRect(r[0], r[1], r[2], r[3]), true, true, true);
}

void CUiTalentPanel::DrawLink(int32_t a, int32_t b) {
  const int32_t ia = FindTalent(a), ib = FindTalent(b);
  CGameCreature* creature = m_pOwner->GetCreature();
  CSkillContainer* skills = creature ? creature->GetSkills() : nullptr;
  if (ia < 0 || ib < 0 || !skills) {
    if (ev_base::EvLog* log = RootLog())
      log->Warn("[CUiTalentPanel] talent %d needs talent %d, which is not in category %d: no link\n", a, b,
                m_category);
    return;
  }
  if (ia == ib) {
    if (ev_base::EvLog* log = RootLog()) log->Warn("[CUiTalentPanel] talent %d needs itself: no link\n", a);
    return;
  }
  const ui::SUiRect A = m_apButtons[ia]->GetRect(), B = m_apButtons[ib]->GetRect();
  const int learned = skills->FindSkill(b) ? 1 : 0;
  auto mid = [](const ui::SUiRect& r) { return r.top + (r.bottom - r.top + 1) / 2; };
  auto centre = [](const ui::SUiRect& r) { return r.left + (r.right - r.left + 1) / 2; };
  std::vector<std::pair<int32_t, int32_t>> points;
  if (A.left != B.left) {
    points.emplace_back(A.left < B.left ? B.left : B.right, mid(B));
    if (A.top == B.top) {
      points.emplace_back(A.left < B.left ? A.right : A.left, mid(A));
    } else {
      points.emplace_back(centre(A), mid(B));
      points.emplace_back(centre(A), A.top);
    }
  } else {
    const int32_t h = (B.right - B.left + 1) / 2;
    points.emplace_back(B.left + h, B.bottom);
    points.emplace_back(A.left + h, A.top);
  }
  enum { VERTICAL, LEFT, RIGHT } direction = VERTICAL;
  for (size_t p = 1; p < points.size(); ++p) {
    const int32_t x1 = points[p - 1].first, y1 = points[p - 1].second;
    const int32_t x2 = points[p].first, y2 = points[p].second;
    const int32_t k = AddLinkPiece();
    if (x1 == x2) {
      direction = VERTICAL;
      const int32_t r[4] = {x1 - 3, y1, x1 + 2, y2 - 3};
      PlacePiece(k, r, m_apLines[0][learned], a, b);
    } else {
      direction = x2 < x1 ? LEFT : RIGHT;
      const int32_t r[4] = {x1, y1 - 3, x2, y1 + 2};
      PlacePiece(k, r, m_apLines[1][learned], a, b);
    }
  }
  const int32_t xe = points.back().first, ye = points.back().second;
  const int32_t k = AddLinkPiece();
  if (direction == VERTICAL) {
    const int32_t r[4] = {xe - 8, ye - 8, xe + 7, ye};
    PlacePiece(k, r, m_apArrows[0][learned], a, b);
  } else if (direction == LEFT) {
    const int32_t r[4] = {xe + 1, ye - 8, xe + 9, ye + 7};
    PlacePiece(k, r, m_apArrows[1][learned], a, b);
  } else {
    const int32_t r[4] = {xe - 9, ye - 8, xe - 1, ye + 7};
    PlacePiece(k, r, m_apArrows[1][learned], a, b);
  }
}

void CUiTalentPanel::Scroll(int32_t dy) {
  for (int32_t i = 0; i < m_buttonCount; ++i)
    if (m_apButtons[i]) m_apButtons[i]->Offset(ui::SUiPoint(0, dy), true, true);
  for (int32_t i = 0; i < m_linkCount; ++i)
    if (m_apLinks[i]) m_apLinks[i]->Offset(ui::SUiPoint(0, dy), true, true);
}

void CUiTalentPanel::OnRaise(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CGameCreature* creature = m_pOwner->GetCreature();
  CSkillContainer* skills = creature ? creature->GetSkills() : nullptr;
  const int32_t t = sender ? static_cast<int32_t>(sender->getParam1()) : 0;
  CGsSkillClt* system = FindGsSkillClt();
  if (!skills || !system || !TalentClassOf(t)) return;
  CSkillInstance* s = skills->FindSkill(t);
  const int32_t next = (s ? s->GetLevel() : 0) + 1;
  if (!skills->CanStudyTalent(t, next)) return;
  system->ProcessRemoteEvent2(0, &g_evCevTalentStudy, EvArg('d', t), EvArg('i', next));
}

void CUiTalentPanel::OnLower(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CGameCreature* creature = m_pOwner->GetCreature();
  CSkillContainer* skills = creature ? creature->GetSkills() : nullptr;
  const int32_t t = sender ? static_cast<int32_t>(sender->getParam1()) : 0;
  CGsSkillClt* system = FindGsSkillClt();
  if (!skills || !system || !TalentClassOf(t) || !skills->FindSkill(t)) return;
  system->ProcessRemoteEvent1(0, &g_evCevTalentUnstudyOne, EvArg('d', t));
}

void CUiTalentPanel::OnDrag(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  const int32_t t = sender ? static_cast<int32_t>(sender->getParam1()) : 0;
  CSkillInstance* s = skills ? skills->FindSkill(t) : nullptr;
  if (!s) return;
  SetDragSlot(CUiSkill::DragRecord(static_cast<uint32_t>(t), s->GetLevel()), sender);
}

void CUiTalentPanel::OnHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CSkillClass* c = sender ? TalentClassOf(static_cast<int32_t>(sender->getParam1())) : nullptr;
  if (!c) return;
  ui::EvUiRichText hint;
  BuildTalentTooltip(&hint, m_pOwner->GetCreature(), c);
  sender->SetHintRichText(hint);
}

void CUiTalentPanel::OnWheel(ui::EvUiWidget*, ui::SUiEvent* event) {
  ui::EvUiScrollBarV* scroller = m_pOwner->GetScroller();
  if (!scroller || !event) return;
  const int32_t delta = static_cast<int32_t>(static_cast<intptr_t>(event->Arg1));
  scroller->ScrollLines(delta / CUiTalent::WHEEL_NOTCH);
}

// ---- window ----

CUiTalent::CUiTalent()
    : m_pCreature(nullptr),
      m_categoryCount(0),
      m_pFrame(nullptr),
      m_pHeadIcon(nullptr),
      m_panel1(this),
      m_panel2(this),
      m_pScroller(nullptr),
      m_pPointsLeft(nullptr),
      m_pPointsSpent(nullptr),
      m_pClose(nullptr),
      m_bSubscribed(false) {
  m_apTabs[0] = m_apTabs[1] = nullptr;
}

CUiTalent::~CUiTalent() {
  if (m_bSubscribed && g_pEvBase && GetEventBroadcast()) FreeAllSubscriptions(this);
  Release();
}

void CUiTalent::Release() {
  const bool alive = DesktopRunning();
  // The layout's widgets outlive the window: they drop its handlers.
  if (alive) {
    if (ui::EvUiScrollBarV* scroller = GetScroller())
      scroller->m_OnScroll.Remove(ui::UiHandler(&CUiTalent::OnScroll, this));
    if (m_pClose) m_pClose->m_OnLClick.Remove(ui::UiHandler(&CUiTalent::OnClose, this));
    for (ui::EvUiWidget* tab : m_apTabs)
      if (tab) tab->m_OnLClick.Remove(ui::UiHandler(&CUiTalent::OnTab, this));
  }
  TalentDrop(m_pFrame, alive);
  TalentDrop(m_pHeadIcon, alive);
  TalentDrop(m_apTabs[0], alive);
  TalentDrop(m_apTabs[1], alive);
  TalentDrop(m_pScroller, alive);
  TalentDrop(m_pPointsLeft, alive);
  TalentDrop(m_pPointsSpent, alive);
  TalentDrop(m_pClose, alive);
}

ui::EvUiCheckButton* CUiTalent::GetTab(int i) const {
  return dynamic_cast<ui::EvUiCheckButton*>(GetTabWidget(i));
}

ui::EvUiScrollBarV* CUiTalent::GetScroller() const { return dynamic_cast<ui::EvUiScrollBarV*>(m_pScroller); }

int CUiTalent::CheckedTab() const {
  for (int i = 0; i < 2; ++i)
    if (GetTab(i) && GetTab(i)->GetChecked()) return i;
  return 0;
}

bool CUiTalent::Init() {
  Release();
  const std::string base = kTalentFrame;
  auto find = [](const std::string& path, ui::EvUiWidget** out) {
    if (ui::EvUiGetDesktop().FindWidget(path, out) && *out) return true;
    *out = nullptr;
    if (ev_base::EvLog* log = RootLog()) log->Error("Can't find widget [%s]!!!!!!!!!!!!!!!!!!!", path.c_str());
    return false;
  };
  if (!find(base, &m_pFrame) || !find(base + ".Scroller", &m_pScroller) || !find(base + ".Cat1", &m_apTabs[0]) ||
      !find(base + ".Cat2", &m_apTabs[1]) || !find(base + ".HeadIcon", &m_pHeadIcon) ||
      !find(base + ".PointsLeft", &m_pPointsLeft) || !find(base + ".PointsSub", &m_pPointsSpent) ||
      !find(base + ".Close", &m_pClose))
    return false;
  if (ui::EvUiScrollBarV* scroller = GetScroller()) scroller->m_OnScroll.Add(ui::UiHandler(&CUiTalent::OnScroll, this));
  m_pClose->m_OnLClick.Add(ui::UiHandler(&CUiTalent::OnClose, this));
  for (ui::EvUiWidget* tab : m_apTabs) tab->m_OnLClick.Add(ui::UiHandler(&CUiTalent::OnTab, this));
  if (!m_bSubscribed && g_pEvBase && GetEventBroadcast()) {
    ev_base::EvEventBroadcast* events = GetEventBroadcast();
    events->Subscribe(&g_evSetUser, this, EV_HANDLER(&CUiTalent::OnSetUser));
    events->Subscribe(&g_evCreLevelUp, this, EV_HANDLER(&CUiTalent::OnCreLevelUp));
    events->Subscribe(&g_evToggleTalent, this, EV_HANDLER(&CUiTalent::OnToggleTalent));
    m_bSubscribed = true;
  }
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pFrame);
  SetTimer(TIMER_HINT, HINT_MS);
  return true;
}

bool CUiTalent::IsShown() const { return m_pFrame && m_pFrame->getVisible(); }

void CUiTalent::ShowPortrait() { ShowHead(m_pHeadIcon, m_pCreature); }

void CUiTalent::SetCreature(CGameCreature* creature) {
  m_pCreature = creature;
  m_categoryCount = 0;
  CGsSkill* system = FindGsSkill();
  const std::vector<int32_t>* categories =
      creature && system ? system->GetTalentCategories(creature->GetData().m_party) : nullptr;
  if (!categories || categories->empty()) return;
  if (categories->size() > 2)
    if (ev_base::EvLog* log = RootLog())
      log->Warn("[CUiTalent] party %d has %d talent categories: only the first two are shown\n",
                static_cast<int>(creature->GetData().m_party), static_cast<int>(categories->size()));
  for (size_t n = 0; n < categories->size() && n < 2; ++n) {
    ui::EvUiWidget* holder = nullptr;
    const std::string path = std::string(kHolder) + std::to_string(n + 1);
    if (!ui::EvUiGetDesktop().FindWidget(path, &holder) || !holder) {
      if (ev_base::EvLog* log = RootLog()) log->Error("Can't find widget [%s]!!!!!!!!!!!!!!!!!!!", path.c_str());
      break;
    }
    GetPanel(static_cast<int>(n)).Attach((*categories)[n], holder);
    ui::UiSafeRelease(holder);
    ++m_categoryCount;
  }
  for (int n = 0; n < m_categoryCount; ++n) {
    if (m_apTabs[n]) m_apTabs[n]->SetTextString(GetTalentCategoryName(GetPanel(n).GetCategory()));
    GetPanel(n).BuildTree();
  }
  SelectCategory(m_apTabs[0]);
  ShowPortrait();
}

void CUiTalent::SelectCategory(ui::EvUiWidget* tab) {
  const int i = tab && tab == m_apTabs[1] ? 1 : 0;
  const int other = 1 - i;
  if (ui::EvUiCheckButton* t = GetTab(other)) t->SetChecked(false);
  if (ui::EvUiWidget* holder = GetPanel(other).GetHolder()) holder->Hide();
  if (ui::EvUiCheckButton* t = GetTab(i)) t->SetChecked(true);
  CUiTalentPanel& panel = GetPanel(i);
  panel.BuildTree();
  if (!m_pCreature || !panel.GetCategory() || i >= m_categoryCount) return;
  if (ui::EvUiScrollBarV* scroller = GetScroller()) scroller->SetScrollPos(0);
  if (panel.GetHolder()) panel.GetHolder()->Show();
  panel.UpdatePoints();
}

void CUiTalent::Refresh() {
  if (!m_pCreature || m_categoryCount < 1) return;
  for (int n = 0; n < m_categoryCount; ++n) {
    if (m_apTabs[n]) m_apTabs[n]->SetTextString(GetTalentCategoryName(GetPanel(n).GetCategory()));
    GetPanel(n).UpdatePoints();
  }
  ShowPortrait();
  ui::EvUiWidget* owner = DesktopRunning() ? ui::EvUiGetDesktop().GetHintOwner() : nullptr;
  if (owner && m_pFrame && owner->IsChildOf(m_pFrame)) owner->RefreshHint(owner);
}

void CUiTalent::Show() {
  if (!m_pFrame || IsShown()) return;
  m_pFrame->ShowAndFocus();
  if (!m_pCreature) return;
  for (int n = 0; n < m_categoryCount; ++n)
    if (GetPanel(n).GetHolder() && GetPanel(n).GetHolder()->getVisible()) GetPanel(n).UpdatePoints();
}

void CUiTalent::Hide() {
  if (m_pFrame) m_pFrame->Hide();
}

void CUiTalent::OnTimer(int32_t id) {
  if (id != TIMER_HINT || !DesktopRunning() || !IsShown()) return;
  ui::EvUiWidget* owner = ui::EvUiGetDesktop().GetHintOwner();
  if (owner && m_pFrame && owner->IsChildOf(m_pFrame)) owner->RefreshHint(owner);
}

void CUiTalent::OnTab(ui::EvUiWidget* sender, ui::SUiEvent*) { SelectCategory(sender); }

void CUiTalent::OnClose(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiTalent::OnScroll(ui::EvUiWidget*, ui::SUiEvent* event) {
  ui::EvUiScrollBarV* scroller = GetScroller();
  if (!scroller || !event) return;
  const int32_t old = static_cast<int32_t>(static_cast<intptr_t>(event->Arg1));
  const bool second = GetTab(1) && GetTab(1)->GetChecked() && !(GetTab(0) && GetTab(0)->GetChecked());
  GetPanel(second ? 1 : 0).Scroll(old - scroller->GetScrollPos());
}

void CUiTalent::OnSetUser(void* creature) { SetCreature(static_cast<CGameCreature*>(creature)); }

void CUiTalent::OnCreLevelUp(void* creature) {
  if (creature && creature == m_pCreature) Refresh();
}

void CUiTalent::OnToggleTalent(int32_t value) {
  if (value != 1 && value != 4) return;
  if (IsShown())
    Hide();
  else
    Show();
}
