#include "gs_item/gs_item_compose_ui.h"

#include <evplat/win32/kernel.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "client_events.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/item_operator_clt.h"
#include "local_user.h"
#include "gs_skill/gs_skill_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "ui/widgets/evui_listbox.h"

EV_OBJECT_IMPLEMENT(CUiItemCompose, CUiItemDialog, 0, nullptr)

uint32_t (*CUiItemCompose::s_pfnClock)() = &timeGetTime;

namespace {

uint32_t CoolDownEnd(int32_t recipe) {
  CGameUser* user = GetUser();
  CSkillContainer* skills = user ? user->GetSkills() : nullptr;
  return skills ? skills->GetComposingCdEndTime(recipe) : 0;
}

// Wrap-safe "end lies after now" on the 32-bit ms clock.
bool After(uint32_t end, uint32_t now) { return end != 0 && static_cast<int32_t>(end - now) > 0; }

void Enable(ui::EvUiWidget* widget, bool on) {
  if (widget) on ? widget->Enable() : widget->Disable();
}

bool CompareRecipes(const SItemCompose* a, const SItemCompose* b) {
  if (a->NeedSkillLev != b->NeedSkillLev) return a->NeedSkillLev < b->NeedSkillLev;
  return static_cast<uint32_t>(a->ID) < static_cast<uint32_t>(b->ID);
}

}  // namespace

CUiItemCompose::~CUiItemCompose() { FreeAllSubscriptions(this); }

std::vector<std::string> CUiItemCompose::Paths() const {
  std::vector<std::string> paths;
  for (const char* child : {"", ".lstMakeItem", ".btMakeItem", ".lbMakeItemName", ".btMake1", ".btMake2", ".btMake3",
                            ".btMake4", ".lbMake1", ".lbMake2", ".lbMake3", ".lbMake4", ".bt_Make", ".btMakeAll",
                            ".bt_Cancel", ".btMakeLeft", ".btMakeRight", ".lbMakeItemNumber", ".CDLeft"})
    paths.push_back(std::string("layWorld.frMake") + child);
  return paths;
}

bool CUiItemCompose::Init() {
  FreeAllSubscriptions(this);
  m_bSubscribed = false;
  if (!CUiItemDialog::Init() || m_widgets.size() != CW_COUNT) return false;
  auto bind = [this](EWidget which, ui::EvUiEventHandlers ui::EvUiWidget::*list,
                     void (CUiItemCompose::*handler)(ui::EvUiWidget*, ui::SUiEvent*)) {
    if (ui::EvUiWidget* widget = W(which)) {
      (widget->*list).Remove(ui::UiHandler(handler, this));
      (widget->*list).Add(ui::UiHandler(handler, this));
    }
  };
  using ui::EvUiWidget;
  for (EWidget slot : {CW_PRODUCT, CW_MAT1, CW_MAT2, CW_MAT3, CW_MAT4}) ItemDialogSetSlotImages(W(slot));
  bind(CW_MAKE, &EvUiWidget::m_OnLClick, &CUiItemCompose::OnMakeClick);
  bind(CW_MAKE_ALL, &EvUiWidget::m_OnLClick, &CUiItemCompose::OnMakeAllClick);
  bind(CW_CANCEL, &EvUiWidget::m_OnLClick, &CUiItemCompose::OnCancelClick);
  if (auto* list = dynamic_cast<ui::EvUiListBox*>(W(CW_LIST))) {
    list->m_OnSelect.Remove(ui::UiHandler(&CUiItemCompose::OnRecipeSelect, this));
    list->m_OnSelect.Add(ui::UiHandler(&CUiItemCompose::OnRecipeSelect, this));
  }
  bind(CW_LESS, &EvUiWidget::m_OnLClick, &CUiItemCompose::OnCountDown);
  bind(CW_MORE, &EvUiWidget::m_OnLClick, &CUiItemCompose::OnCountUp);
  for (int i = CW_PRODUCT; i <= CW_MAT4; ++i)
    if (i != CW_PRODUCT_NAME) bind(static_cast<EWidget>(i), &EvUiWidget::m_OnHint, &CUiItemCompose::OnSlotHint);
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->Subscribe(&g_evBagItemUpdate, this, EV_HANDLER(&CUiItemCompose::OnBagChanged));
    events->Subscribe(&g_evBagItemRemoved, this, EV_HANDLER(&CUiItemCompose::OnBagChanged));
    m_bSubscribed = true;
  }
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterPanel(W(CW_FRAME), true);
  if (auto* list = dynamic_cast<ui::EvUiListBox*>(W(CW_LIST))) {
    // The selection highlight takes the selected row's colour.
    list->m_ColorSelectedText = true;
    list->RemoveAllRows(false);
    list->RemoveAllColumns(false);
    list->SetDrawHeader(false, false);
    const uint32_t left = 0;
    list->InsertColumn(LanFind("MSG_COMPOSING_"), 256, 0xFFFFFFFFu, -1, left, false);
    list->Refresh();
  }
  m_nLifeSkill = 0;
  m_wComposingRecipe = 0;
  m_nRepeatCount = 1;
  return true;
}

void CUiItemCompose::OnBagChanged() {
  if (GetUser()) Refresh();
}

void CUiItemCompose::Show() {
  m_nRepeatCount = 1;
  ui::EvUiWidget* frame = W(CW_FRAME);
  if (!frame) return;
  frame->ShowAndFocus();
  frame->MoveTo(ui::SUiPoint(LEFT, TOP), true, true);
  Refresh();
}

void CUiItemCompose::SortRecipes() { std::stable_sort(m_Recipes.begin(), m_Recipes.end(), &CompareRecipes); }

int CUiItemCompose::GetSelectedRow() {
  auto* list = dynamic_cast<ui::EvUiListBox*>(W(CW_LIST));
  if (!list || list->GetSelection().empty()) return -1;
  return list->GetSelection().front();
}

const SItemCompose* CUiItemCompose::GetRecipeAt(int row) {
  auto* list = dynamic_cast<ui::EvUiListBox*>(W(CW_LIST));
  if (!list || row < 0 || row >= list->getLineCount() || static_cast<size_t>(row) >= m_Recipes.size()) return nullptr;
  return m_Recipes[static_cast<size_t>(row)];
}

int CUiItemCompose::FindRecipeRow(const SItemCompose* recipe) const {
  if (!recipe) return -1;
  for (size_t i = 0; i < m_Recipes.size(); ++i)
    if (m_Recipes[i]->ID == recipe->ID) return static_cast<int>(i);
  return -1;
}

uint32_t CUiItemCompose::RowColour(int skillLevel, int needLevel) {
  if (skillLevel <= needLevel + 10) return ROW_NEW;
  if (skillLevel <= needLevel + 15) return ROW_FAIR;
  if (skillLevel <= needLevel + 20) return ROW_EASY;
  return ROW_TRIVIAL;
}

std::string CUiItemCompose::CoolDownText(uint32_t r) {
  const uint32_t H = r / 3600000, S = r / 1000, M = (S % 3600) / 60, s = S % 60;
  char text[2048];
  const auto i = [](uint32_t v) { return static_cast<int32_t>(v); };
  if (H >= 48)
    FormatBufInt(text, sizeof text, LanFind("MSG_CDLEFT_DAY1"), i(H / 24));
  else if (H >= 1 && M > 0 && s == 0)
    FormatBufLong2(text, sizeof text, LanFind("MSG_CDLEFT_2"), i(H), i(M));
  else if (H >= 1)
    FormatBufLong3(text, sizeof text, LanFind("MSG_CDLEFT_1"), i(H), i(M), i(s));
  else if (M == 0)
    FormatBufInt(text, sizeof text, LanFind("MSG_CDLEFT_5"), i(s));
  else if (s > 0)
    FormatBufLong2(text, sizeof text, LanFind("MSG_CDLEFT_3"), i(M), i(s));
  else
    FormatBufInt(text, sizeof text, LanFind("MSG_CDLEFT_4"), i(M));
  return text;
}

void CUiItemCompose::Refresh() {
  CGameUser* user = GetUser();
  if (!user || !user->GetBag()) return;
  if (CSkillContainer* skills = user->GetSkills()) {
    for (SItemCompose* known : std::vector<SItemCompose*>(skills->GetComposings())) skills->RemoveComposing(known->ID);
    for (const SItemCompose* recipe : m_Recipes) skills->AddComposing(const_cast<SItemCompose*>(recipe));
  }
  CGsSkill* skillSystem = FindGsSkill();
  if (const CSkillClass* skill = skillSystem ? skillSystem->GetSkillClass(m_nLifeSkill) : nullptr)
    if (ui::EvUiWidget* frame = W(CW_FRAME)) frame->SetCaption(skill->Name);
  RefreshList();
}

void CUiItemCompose::RefreshList() {
  auto* list = dynamic_cast<ui::EvUiListBox*>(W(CW_LIST));
  CGameUser* user = GetUser();
  if (!list || !user) return;
  const SItemCompose* selected = GetSelectedRecipe();
  const int32_t count = m_nRepeatCount;
  CGsSkill* skillSystem = FindGsSkill();
  CSkillContainer* skills = user->GetSkills();
  const CSkillInstance* learned = skills ? skills->FindSkill(m_nLifeSkill) : nullptr;
  if (!skillSystem || !skillSystem->GetSkillClass(m_nLifeSkill) || !learned) return;
  CGsItemClt* items = GetGsItemClt();
  list->ClearSelection();
  list->RemoveAllRows(false);
  const uint32_t now = s_pfnClock();
  for (const SItemCompose* recipe : m_Recipes) {
    const CItemClass* product = items ? items->FindItemClass(static_cast<uint32_t>(recipe->Product)) : nullptr;
    // A recipe whose product is unknown ends the refresh: the rows so far
    // stay and nothing is selected.
    if (!product) {
      list->Refresh();
      return;
    }
    // The product's name and level, then the cool-down mark.
    TypedFormatter row("%s[%d]%s");
    row.PutCharPtr(product->m_Name.c_str()).PutInt(product->m_MinLevel);
    row.PutCharPtr(After(CoolDownEnd(recipe->ID), now) ? LanFind("MSG_COMP_CD_") : "");
    list->InsertTextRow(row.str(), RowColour(learned->GetLevel(), recipe->NeedSkillLev), -1, false);
  }
  list->Refresh();
  const int row = selected ? FindRecipeRow(selected) : 0;
  list->SelectRow(row);
  m_nRepeatCount = count;
  RefreshDetail();
}

int CUiItemCompose::GetMaxComposeCount() {
  const SItemCompose* recipe = GetSelectedRecipe();
  if (!recipe) return NO_LIMIT;
  CItemContainer* bags = ItemDialogBags();
  int most = NO_LIMIT;
  const size_t n = std::min(recipe->Materials.size(), recipe->MaterialNums.size());
  // Every material counts, those past the four slots too.
  for (size_t i = 0; i < n; ++i) {
    // An entry that needs nothing sets no limit (and must not divide by 0).
    if (recipe->MaterialNums[i] <= 0) continue;
    const int held = bags ? bags->GetItemCount(static_cast<uint16_t>(recipe->Materials[i])) : 0;
    const int times = held / recipe->MaterialNums[i];
    if (times == 0) return 0;
    most = std::min(most, times);
  }
  return most;
}

void CUiItemCompose::RefreshDetail() {
  if (ui::EvUiWidget* number = W(CW_COUNT_LABEL)) number->SetText(std::to_string(m_nRepeatCount).c_str());
  if (ui::EvUiWidget* product = W(CW_PRODUCT)) product->SetForegroundImageObject(nullptr);
  if (ui::EvUiWidget* name = W(CW_PRODUCT_NAME)) name->SetText("");
  for (int i = 0; i < MATERIALS; ++i) {
    if (ui::EvUiWidget* button = W(static_cast<EWidget>(CW_MAT1 + i))) {
      button->SetForegroundImageObject(nullptr);
      button->SetUltraText1("");
      button->SetCooldown(0);
      button->ModifyFlag(0, ui::UIFLAG_HINT);
    }
    if (ui::EvUiWidget* label = W(static_cast<EWidget>(CW_MATNAME1 + i))) label->SetText("");
  }
  const SItemCompose* recipe = GetSelectedRecipe();
  CGsItemClt* items = GetGsItemClt();
  if (!recipe || !items) return;
  const CItemClass* product = items->FindItemClass(static_cast<uint32_t>(recipe->Product));
  if (!product) return;
  const SAttribAddtion* attrib =
      items->GetAttribTable() ? items->GetAttribTable()->Find(static_cast<uint32_t>(recipe->AttribId)) : nullptr;
  const int colour = attrib ? attrib->FactorColor : 0;
  if (ui::EvUiWidget* name = W(CW_PRODUCT_NAME)) {
    name->SetTextColorValue(GetItemColorARGB(colour));
    name->SetText(product->m_Name.c_str());
  }
  if (ui::EvUiWidget* button = W(CW_PRODUCT)) {
    UiSetForegroundImageWithMargins(button, product->m_Icon.c_str());
    button->ModifyFlag(ui::UIFLAG_HINT, 0);
  }
  const uint32_t now = s_pfnClock();
  const uint32_t end = CoolDownEnd(recipe->ID);
  ui::EvUiWidget* cd = W(CW_CDLEFT);
  if (After(end, now)) {
    if (cd) {
      cd->Show();
      cd->SetText(CoolDownText(end - now).c_str());
    }
  } else {
    ShowWidget(cd, false);
  }
  CItemContainer* bags = ItemDialogBags();
  const size_t n = std::min(recipe->Materials.size(), recipe->MaterialNums.size());
  for (size_t i = 0; i < n && i < MATERIALS; ++i) {
    const CItemClass* material = items->FindItemClass(static_cast<uint32_t>(recipe->Materials[i]));
    ui::EvUiWidget* button = W(static_cast<EWidget>(CW_MAT1 + i));
    ui::EvUiWidget* label = W(static_cast<EWidget>(CW_MATNAME1 + i));
    // A material without a template leaves its slot empty.
    if (!material || !button) continue;
    UiSetForegroundImageWithMargins(button, material->m_Icon.c_str());
    button->ModifyFlag(ui::UIFLAG_HINT, 0);
    if (label) label->SetText(material->m_Name.c_str());
    const int held = bags ? bags->GetItemCount(static_cast<uint16_t>(recipe->Materials[i])) : 0;
    const int needed = recipe->MaterialNums[i];
    // The counts stand in the slot's corner as a bag slot's stack count does.
    button->SetUltraText1(std::to_string(held) + "/" + std::to_string(needed));
    if (held < needed) button->SetCooldown(1);
  }
  CGameUser* user = GetUser();
  const bool waiting = user && user->m_bCooldownSwitch && After(end, now);
  const bool can = GetMaxComposeCount() >= 1 && !waiting;
  Enable(W(CW_MAKE), can);
  Enable(W(CW_MAKE_ALL), can);
}

void CUiItemCompose::StartCompose() {
  const SItemCompose* recipe = GetSelectedRecipe();
  CItemContainer* bags = ItemDialogBags();
  if (!recipe || !bags) return;
  if (bags->CheckCompose(recipe->ID, true)) {
    SendItemRequest(&g_evCevItemCompose, {recipe->ID});
    return;
  }
  if (!bags->GetLastError().empty()) ChatSystemMessage(bags->GetLastError(), 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

void CUiItemCompose::OnMakeClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_wComposingRecipe != 0) return;
  if (m_nRepeatCount <= 0) m_nRepeatCount = 1;
  StartCompose();
}

void CUiItemCompose::OnMakeAllClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_wComposingRecipe != 0) return;
  m_nRepeatCount = std::max(GetMaxComposeCount(), 1);
  Refresh();
  StartCompose();
}

void CUiItemCompose::OnCountUp(ui::EvUiWidget*, ui::SUiEvent*) {
  ++m_nRepeatCount;
  const int most = GetMaxComposeCount();
  if (m_nRepeatCount > most) m_nRepeatCount = most;
  if (m_nRepeatCount < 1) m_nRepeatCount = 1;
  Refresh();
}

void CUiItemCompose::OnCountDown(ui::EvUiWidget*, ui::SUiEvent*) {
  --m_nRepeatCount;
  if (m_nRepeatCount <= 0) m_nRepeatCount = 1;
  Refresh();
}

void CUiItemCompose::OnCancelClick(ui::EvUiWidget*, ui::SUiEvent*) {
  Hide();
  CGsItemClt* items = GetGsItemClt();
  if (CItemOperator_Clt* op = items ? items->GetItemOperator() : nullptr) op->RequestStopCompose();
}

void CUiItemCompose::OnRecipeSelect(ui::EvUiWidget*, ui::SUiEvent*) {
  m_nRepeatCount = 1;
  RefreshDetail();
}

void CUiItemCompose::OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const SItemCompose* recipe = GetSelectedRecipe();
  CGsItemClt* items = GetGsItemClt();
  if (!recipe || !items || !sender) return;
  CItemInstance* item = nullptr;
  if (sender == W(CW_PRODUCT)) {
    const SAttribAddtion* attrib =
        items->GetAttribTable() ? items->GetAttribTable()->Find(static_cast<uint32_t>(recipe->AttribId)) : nullptr;
    item = items->CreateItemWithAttrib(static_cast<uint16_t>(recipe->Product), attrib ? attrib->FactorColor : 0,
                                       attrib ? static_cast<uint32_t>(recipe->AttribId) : 0, recipe->BindType, 0);
    if (item) {
      item->SetHoleCount(recipe->GemmyAbility < 0 ? 0 : recipe->GemmyAbility);
      item->m_AttribDelta = recipe->AttribDelta;
    }
  } else {
    for (size_t i = 0; i < recipe->Materials.size() && i < MATERIALS; ++i)
      if (sender == W(static_cast<EWidget>(CW_MAT1 + i)))
        item = items->CreateItem(static_cast<uint16_t>(recipe->Materials[i]), 0, 0, 0);
  }
  if (!item) return;
  ui::EvUiRichText hint;
  items->ShowItemHint(hint, GetUser(), item, nullptr, nullptr, false, false);
  sender->SetHintRichText(hint);
  CGsItem::DeleteItem(item);
}

void CUiItemCompose::UpdateComposeProgress() {
  CGameUser* user = GetUser();
  if (!user || !user->GetBag() || m_wComposingRecipe == 0) return;
  CGsSkillClt* skills = FindGsSkillClt();
  CUiProgress* bar = skills ? skills->GetCastBar() : nullptr;
  if (!bar) return;
  bar->SetStage(CUiProgress::MODE_PREACT, LanFind("MSG_MAKE_SHOWNAME"));
  bar->SetProgress(static_cast<float>(static_cast<uint32_t>(timeGetTime() - m_dwComposeStart)) / COMPOSE_MS);
}
