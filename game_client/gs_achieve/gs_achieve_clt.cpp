#include "gs_achieve/gs_achieve_clt.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_time.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_progressbar.h"

namespace {

const EvClassHandlerEntry kAchieveHandlers[] = {
    {&g_evS2CAchieveUpdate, EV_HANDLER(&CGsAchieveClt::OnAchieveUpdate)},
    {nullptr, EvEventHandler()},
};

ui::IUiImage* NewImage(const std::string& name) {
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  return images && !name.empty() ? images->CreateImage(name.c_str()) : nullptr;
}

ui::SUiRichTextItem Text(const std::string& text, uint32_t colour) {
  ui::SUiRichTextItem item;
  item.text = text;
  item.color = colour;
  return item;
}

// The edit boxes take markup through their own setter: the widget's generic
// one keeps nothing for them.
void SetRichMarkup(ui::EvUiWidget* widget, const std::string& markup) {
  if (!widget) return;
  if (auto* box = dynamic_cast<ui::EvUiEditBox*>(widget)) {
    box->SetRichTextString(markup.c_str(), false);
    return;
  }
  ui::EvUiRichText text;
  ParseRichText(&text, markup.c_str());
  widget->SetRichText(&text);
}

// Progress comes from the server as a float: NaN counts as nothing, and a
// value past the int range is held at its end.
int32_t TruncProgress(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

std::string Percent(float value) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%.2f%%", value);
  return buffer;
}

// A temporary item of the item system, deleted by the caller; null when it
// cannot be made.
CItemInstance* TemporaryItem(const SCreateItem& made) {
  CGsItemClt* items = GetGsItemClt();
  return items && made.itemId > 0 ? items->CreateItemFromStruct(&made) : nullptr;
}

// A cell takes a template's look and keeps its own place and visibility in
// its list.
void TakeLook(ui::EvUiWidget* cell, ui::EvUiWidget* look) {
  if (!cell || !look) return;
  const ui::SUiRect place = cell->GetRect();
  const uint32_t own = ui::UIFLAG_SHOW | ui::UIFLAG_MOUSEEVENT | ui::UIFLAG_ACTIVE;
  const uint32_t kept = cell->getFlag() & own;
  if (!cell->CopyFrom(look)) return;
  cell->SetRect(place, true, false, false);
  cell->ModifyFlag(kept, own & ~kept);
}

// The star row: one new widget per child of the template, each with its
// child's look at its child's place in the cell.
std::vector<ui::EvUiWidget*> AddStars(ui::EvUiWidget* cell, ui::EvUiWidget* look) {
  std::vector<ui::EvUiWidget*> stars;
  ui::EvUiWidgetContainer* children = look ? look->GetChildren() : nullptr;
  ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
  if (!cell || !children || !factory) return stars;
  const ui::SUiRect origin = look->GetRect();
  const ui::SUiRect& at = cell->GetRect();
  for (int i = 0; i < children->GetCount(); ++i) {
    ui::EvUiWidget* child = children->GetAt(i);
    ui::EvUiWidget* star = child ? factory->CreateWidget(child->GetType(), "") : nullptr;
    if (!star) continue;
    star->CopyFrom(child);
    if (cell->AddChild(star)) {
      const ui::SUiRect r = child->GetRect();
      star->SetRect(ui::SUiRect(at.left + r.left - origin.left, at.top + r.top - origin.top,
                                at.left + r.right - origin.left, at.top + r.bottom - origin.top),
                    true, false, false);
      stars.push_back(star);
    }
    star->Release();  // the cell holds it
  }
  return stars;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CAchieveUi, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGsAchieveClt, CGsAchieve, 0, kAchieveHandlers)

// ---- the album ----

CAchieveUi::CAchieveUi() = default;
CAchieveUi::~CAchieveUi() { Release(); }

template <class T>
T* CAchieveUi::Hold(const char* path) {
  ui::EvUiWidget* widget = nullptr;
  if (!UiFindWidget(path, &widget) || !widget) return nullptr;
  T* typed = dynamic_cast<T*>(widget);
  if (!typed) {
    if (ev_base::EvLog* log = RootLog()) log->Error("Widget [%s] is not of the kind the album needs.\n", path);
    widget->Release();
    return nullptr;
  }
  m_held.push_back(widget);
  return typed;
}

void CAchieveUi::Release() {
  m_bindings.UnbindAll();
  const bool live = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  for (ui::EvUiWidget* widget : m_held)
    if (live) widget->Release();
  m_held.clear();
  m_pForm = m_pPicture = m_pIcons1 = m_pIcons2 = m_pTake = m_pDesc = m_pPercent = m_pConquest = nullptr;
  m_pThemeList = nullptr;
  m_pWhole = nullptr;
  m_pRewards = m_pProgress = nullptr;
  m_pStarTemplate = m_pNameTemplate = m_pRewardIconTemplate = m_pRewardNameTemplate = nullptr;
  for (ui::IUiImage** frame : {&m_pFrameSelected, &m_pFrameNormal}) {
    if (*frame && live) (*frame)->Release();
    *frame = nullptr;
  }
}

bool CAchieveUi::Init(CGsAchieveClt* owner) {
  m_pOwner = owner;
  return Init();
}

bool CAchieveUi::Init() {
  Release();
  if ((m_pForm = Hold<ui::EvUiWidget>("layWorld.frmPhilately")))
    if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pForm);
  if ((m_pThemeList = Hold<ui::EvUiComboBox>("layWorld.frmPhilately.cbxFbselect"))) {
    m_pThemeList->SetEnableInput(false);
    m_bindings.Bind(m_pThemeList->m_OnUpdateText, ui::UiHandler(&CAchieveUi::OnThemeChanged, this));
  }
  if ((m_pPicture = Hold<ui::EvUiWidget>("layWorld.frmPhilately.btMapimage")))
    m_bindings.Bind(m_pPicture->m_OnLClick, ui::UiHandler(&CAchieveUi::OnPictureClick, this));
  if ((m_pIcons1 = Hold<ui::EvUiWidget>("layWorld.frmPhilately.edtIconlist"))) {
    m_bindings.Bind(m_pIcons1->m_OnMouseMoveList, ui::UiHandler(&CAchieveUi::OnIconHover, this));
    m_bindings.Bind(m_pIcons1->m_OnLClick, ui::UiHandler(&CAchieveUi::OnIconClick, this));
    m_bindings.Bind(m_pIcons1->m_OnHint, ui::UiHandler(&CAchieveUi::OnIconHint, this));
    m_bindings.Bind(m_pIcons1->m_OnDrawList, ui::UiHandler(&CAchieveUi::DrawIconFrames, this));
  }
  if ((m_pIcons2 = Hold<ui::EvUiWidget>("layWorld.frmPhilately.edtIconlist2"))) {
    m_bindings.Bind(m_pIcons2->m_OnLClick, ui::UiHandler(&CAchieveUi::OnIconClick, this));
    m_bindings.Bind(m_pIcons2->m_OnDrawList, ui::UiHandler(&CAchieveUi::DrawIconFrames, this));
  }
  if (ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory()) {
    if ((m_pFrameSelected = images->CreateImage("uitex_204")))
      m_pFrameSelected->SetSourceRect(ui::SUiRect(429, 96, 495, 161));
    if ((m_pFrameNormal = images->CreateImage("uitex_204"))) m_pFrameNormal->SetSourceRect(ui::SUiRect(428, 5, 494, 70));
  }
  if ((m_pTake = Hold<ui::EvUiWidget>("layWorld.frmPhilately.btnDraw"))) {
    m_pTake->Disable();
    m_pTake->ModifyFlag(0x200, 0);
    m_bindings.Bind(m_pTake->m_OnLClick, ui::UiHandler(&CAchieveUi::OnTakeReward, this));
  }
  if ((m_pDesc = Hold<ui::EvUiWidget>("layWorld.frmPhilately.lbProgress.ebxDesc"))) m_pDesc->ModifyFlag(0, 0x10);
  if ((m_pWhole = Hold<ui::EvUiProgressBar>("layWorld.frmPhilately.lbWhole.pbWhole"))) m_pWhole->SetValue(0);
  if ((m_pPercent = Hold<ui::EvUiWidget>("layWorld.frmPhilately.lbWhole.lbPcnt"))) m_pPercent->SetTextString("0.00%");
  if (ui::EvUiWidget* button = Hold<ui::EvUiWidget>("layWorld.frmMiniMap.btnAchieve"))
    m_bindings.Bind(button->m_OnLClick, ui::UiHandler(&CAchieveUi::OnMinimapButton, this));
  if ((m_pConquest = Hold<ui::EvUiWidget>("layWorld.frmPhilately.lbDownTime"))) {
    m_pConquest->ModifyFlag(0x200, 0);
    m_bindings.Bind(m_pConquest->m_OnHint, ui::UiHandler(&CAchieveUi::OnConquestHint, this));
  }
  const uint32_t align = 0;
  if ((m_pRewards = Hold<ui::EvUiListBox>("layWorld.frmPhilately.1544"))) {
    m_pRewards->RemoveAllColumns(false);
    // The step's percentage stands at the right of its column, beside the
    // item's icon, on the middle of the row as the icon does.
    const uint32_t percent = 0x00010002;
    m_pRewards->InsertColumn(" ", 60, 0xFFFFFF00, -1, percent, true);
    for (int32_t width : {28, 128}) m_pRewards->InsertColumn(" ", width, 0xFFFFFF00, -1, align, true);
    m_bindings.Bind(m_pRewards->m_OnSelect, ui::UiHandler(&CAchieveUi::OnRewardSelected, this));
  }
  if ((m_pProgress = Hold<ui::EvUiListBox>("layWorld.frmPhilately.lbProgress.4001"))) {
    m_pProgress->RemoveAllColumns(false);
    for (int32_t width : {28, 170}) m_pProgress->InsertColumn(" ", width, 0xFFFFFF00, -1, align, true);
    m_bindings.Bind(m_pProgress->m_OnSelect, ui::UiHandler(&CAchieveUi::OnProgressSelected, this));
  }
  // The looks of the list cells.
  m_pStarTemplate = Hold<ui::EvUiWidget>("layWorld.frmPhilately.frmTheme.lbAchievePoints");
  m_pNameTemplate = Hold<ui::EvUiWidget>("layWorld.frmPhilately.frmTheme.lbName");
  m_pRewardIconTemplate = Hold<ui::EvUiWidget>("layWorld.frmPhilately.frmTheme.lbShow.lbIcon");
  m_pRewardNameTemplate = Hold<ui::EvUiWidget>("layWorld.frmPhilately.frmTheme.lbShow.lbName");
  if (m_pOwner) m_pOwner->RefreshEntryPoints();
  Hide();
  return true;
}

void CAchieveUi::Show() {
  if (m_pForm) m_pForm->ShowAndFocus();
}
void CAchieveUi::Hide() {
  if (m_pForm) m_pForm->Hide();
}

void CAchieveUi::OnMinimapButton(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pForm && m_pForm->getVisible())
    Hide();
  else
    Show();
}

const SAchieveInfo* CAchieveUi::SelectedTheme() const {
  return m_pThemeList ? static_cast<const SAchieveInfo*>(m_pThemeList->GetSelectedValue()) : nullptr;
}

const SUserAchieve* CAchieveUi::ConquestMember(const SUserAchieve& theme) const {
  if (!theme.info || !m_pRecord) return nullptr;
  for (int32_t id : theme.info->depends) {
    const SUserAchieve* member = m_pRecord->Find(id);
    if (member && member->info && member->info->type == 12) return member;
  }
  return nullptr;
}

void CAchieveUi::RefreshAlbum() {
  const SAchieveInfo* theme = SelectedTheme();
  const SUserAchieve* state = m_pRecord && theme ? m_pRecord->Find(theme->id) : nullptr;
  if (!state) return;
  if (auto* picture = dynamic_cast<ui::EvUiButton*>(m_pPicture)) {
    ui::IUiImage* image = NewImage(theme->mainflag);
    picture->SetNormalImage(image);
    if (image) image->Release();
    picture->SetParam1(static_cast<uint32_t>(theme->id));
  }
  if (m_pDesc) {
    ui::IUiImage* image = NewImage(theme->background);
    m_pDesc->SetBackgroundImageObject(image);
    if (image) image->Release();
  }
  const float p = state->GetProgress(m_pRecord);
  if (m_pWhole) m_pWhole->SetValue(p);
  if (m_pPercent) m_pPercent->SetTextString(Percent(p * 100.0f));
  ShowRewards(*state);
  std::string icons;
  SetRichMarkup(m_pIcons1, state->BuildIconMarkup(icons, m_pRecord, 11));
  icons.clear();
  SetRichMarkup(m_pIcons2, state->BuildIconMarkup(icons, m_pRecord, 13));
  if (m_pConquest) {
    const SUserAchieve* member = ConquestMember(*state);
    if (!member) {
      m_pConquest->SetTextString("");
    } else {
      bool finished = true;
      for (const auto& r : member->requirements) finished = finished && r.second.count >= r.second.req;
      if (!finished) {
        TypedFormatter f(LanFind("msg_ach_conquer_unfinish"));
        f.PutCharPtr(theme->name.c_str());
        m_pConquest->SetTextString(f.str());
        m_pConquest->SetTextColorValue(0xFF99AABB);
      } else {
        const EvTime when(static_cast<uint32_t>(member->time), 0);
        TypedFormatter f(LanFind("msg_school16"));
        f.PutInt(when.GetYear());
        f.PutInt(when.GetMonth());
        f.PutInt(when.GetDay());
        m_pConquest->SetTextString(f.str() + " " + when.Format("HH:mm:ss"));
        m_pConquest->SetTextColorValue(0xFFFFFF00);
      }
    }
  }
  ShowMemberProgress(*state);
  ShowDescription();
}

void CAchieveUi::ShowDescription() {
  if (!m_pRecord || !m_pDesc) return;
  const SAchieveInfo* theme = SelectedTheme();
  const int32_t id = m_nSelectedIcon != -1 ? m_nSelectedIcon : (theme ? theme->id : -1);
  const SUserAchieve* state = m_pRecord->Find(id);
  if (!state) return;
  std::string text;
  SetRichMarkup(m_pDesc, state->BuildReadme(text));
}

void CAchieveUi::ShowRewards(const SUserAchieve& state) {
  if (!m_pRewards) return;
  m_pRewards->RemoveAllRows(true);
  if (state.rewards.empty()) return;
  CGameUser* player = m_pOwner && m_pOwner->m_player ? m_pOwner->m_player() : nullptr;
  const int32_t party = player ? player->GetData().m_party : -1;
  const float p = state.GetProgress(m_pRecord);
  int32_t unreached = 0;
  for (const SAchieveRewardStage& stage : state.rewards.begin()->second.stages) {
    bool first = true;
    bool hidden = false;
    for (const auto& reward : stage.partyRewards) {
      if (reward.first != 6 && reward.first != party) continue;
      const int32_t row = m_pRewards->getLineCount();
      if (!m_pRewards->InsertRow(-1, true, 42)) continue;
      ui::EvUiWidget* threshold = m_pRewards->GetItem(row, 0) ? m_pRewards->GetItem(row, 0)->pWidget : nullptr;
      if (first) {
        first = false;
        const bool reached = TruncProgress(p * 100.0f + 0.05f) >= stage.threshold;
        if (!reached) ++unreached;
        hidden = unreached > OPEN_UNREACHED_STEPS;
        uint32_t colour = 0;
        if (!reached)
          colour = 0xFFFF0033;
        else if (stage.done == 0)
          colour = 0xFFFFFF00;
        else if (stage.done == 1)
          colour = 0xFF999999;
        char text[16];
        snprintf(text, sizeof text, "%4d%%", stage.threshold);
        m_pRewards->SetItemText(row, 0, text, colour);
      }
      if (threshold) {
        threshold->SetParam1(static_cast<uint32_t>(state.id));
        threshold->SetParam2(static_cast<uint32_t>(stage.threshold));
      }
      // Without the item system there is no item to preview (its payout's
      // description would ask for it): the row keeps its threshold.
      SCreateItem made;
      if (!GetGsItemClt() || !CGsAchieve::MakeRewardItem(&made, reward.second)) continue;
      CItemInstance* item = TemporaryItem(made);
      if (!item) continue;
      ui::SUiListCell* icon = m_pRewards->GetItem(row, 1);
      ui::SUiListCell* name = m_pRewards->GetItem(row, 2);
      TakeLook(icon ? icon->pWidget : nullptr, m_pRewardIconTemplate);
      TakeLook(name ? name->pWidget : nullptr, m_pRewardNameTemplate);
      SetItemCells(item, icon ? icon->pWidget : nullptr, name ? name->pWidget : nullptr, hidden);
      CGsItem::DeleteItem(item);
    }
  }
}

void CAchieveUi::ShowMemberProgress(const SUserAchieve& state) {
  if (!m_pProgress || !state.info || !m_pRecord) return;
  m_pProgress->RemoveAllRows(true);
  for (int32_t id : state.info->depends) {
    const SUserAchieve* member = m_pRecord->Find(id);
    if (!member || !member->info || (member->info->type != 11 && member->info->type != 13) ||
        member->info->reqItems.empty())
      continue;
    int32_t row = m_pProgress->getLineCount();
    if (m_pProgress->InsertRow(-1, true, 42)) {
      ui::SUiListCell* cell = m_pProgress->GetItem(row, 1);
      SCreateItem wanted;
      wanted.itemId = static_cast<uint16_t>(member->info->reqItems.front());
      CItemInstance* item = TemporaryItem(wanted);
      TakeLook(cell ? cell->pWidget : nullptr, m_pNameTemplate);
      SetItemCells(item, nullptr, cell ? cell->pWidget : nullptr, false);
      CGsItem::DeleteItem(item);
    }
    row = m_pProgress->getLineCount();
    if (!m_pProgress->InsertRow(-1, true, 13)) continue;
    // The table keeps the maximum in hundredths already.
    const float unit = member->info->maxprog != 0 ? member->info->maxprog : 1.0f;
    const float f = member->progress / unit;
    ui::SUiListCell* cell = m_pProgress->GetItem(row, 1);
    ui::EvUiWidget* stars = cell ? cell->pWidget : nullptr;
    if (!stars) continue;
    TakeLook(stars, m_pStarTemplate);
    const std::vector<ui::EvUiWidget*> lit = AddStars(stars, m_pStarTemplate);
    const int32_t on = TruncProgress(std::floor(f * 10.0f));
    for (size_t i = 0; i < lit.size(); ++i) {
      if (static_cast<int32_t>(i) < on)
        lit[i]->Enable();
      else
        lit[i]->Disable();
    }
    ui::EvUiRichText hint;
    ui::SUiRichTextLine line;
    line.items.push_back(Text(std::string(LanFind("msg_ach_find_finish")) + Percent(f * 100.0f), 0xFFBB8827));
    hint.AddLine(line);
    stars->SetHintRichText(hint);
    stars->ModifyFlag(ui::UIFLAG_HINT, 0);
  }
}

void CAchieveUi::SetItemCells(CItemInstance* item, ui::EvUiWidget* icon, ui::EvUiWidget* name, bool hidden) {
  ui::EvUiRichText hint;
  CGsItemClt* items = GetGsItemClt();
  CGameUser* viewer = m_pOwner && m_pOwner->m_player ? m_pOwner->m_player() : nullptr;
  if (items && item) items->ShowItemHint(hint, viewer, item, nullptr, nullptr, false, false);
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  const uint32_t flags = (hidden ? 0u : static_cast<uint32_t>(ui::UIFLAG_HINT)) | ui::UIFLAG_MOUSEEVENT;
  if (icon) {
    icon->SetHintRichText(hint);
    icon->SetForegroundImage(hidden ? "ic_achieve_award" : (itemClass ? itemClass->m_Icon.c_str() : ""));
    icon->SetBorderMargins(3, 9, -2, -10);
    icon->ModifyFlag(flags, 0);
  }
  if (name) {
    name->SetHintRichText(hint);
    name->ModifyFlag(flags, 0);
    if (hidden) {
      name->SetTextString("????????");
      name->SetTextColorValue(0xFFFF0033);
    } else if (item) {
      name->SetTextString(item->GetName());
      name->SetTextColorValue(GetItemColorARGB(item->GetColor()));
    }
  }
}

void CAchieveUi::OnIconHover(ui::EvUiWidget* sender, ui::SUiEvent*) {
  auto* box = dynamic_cast<ui::EvUiEditBox*>(sender);
  if (!box) return;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  const ui::SUiPoint mouse(desktop.GetMouseX(), desktop.GetMouseY());
  const ui::SUiRichTextItem* item = box->GetItemAtPoint(mouse);
  ui::EvUiWidget* form = box->GetHintForm();
  if (!item || item->kind != ui::SUiRichTextItem::IMAGE) {
    if (form) form->Hide();
    return;
  }
  box->SetParam1(static_cast<uint32_t>(atoi(item->strParam.c_str())));
  box->ModifyFlag(ui::UIFLAG_HINT, 0);
  // Asked through the desktop, so that the box owns the shown hint and the
  // hint goes when the album closes under the pointer.
  box->RefreshHint(box);
  if (form) form->MoveTo(ui::SUiPoint(mouse.x + 2, mouse.y + 2), false, false);
  box->SetParam1(0);
  box->ModifyFlag(0, ui::UIFLAG_HINT);
}

// The hint is read as rich text from the id's decimal text. A bare number
// is no rich text: the hint stays empty and no box shows.
void CAchieveUi::OnIconHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender) return;
  ui::EvUiRichText hint;
  hint.LoadFromString(std::to_string(sender->getParam1()).c_str(), false, false);
  sender->SetHintRichText(hint);
}

void CAchieveUi::DrawIconFrames(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pFrameSelected || !m_pFrameNormal) return;
  ui::IUiRenderDevice* device = ui::EvUiGetDesktop().GetRenderDevice();
  if (!device) return;
  for (ui::EvUiWidget* widget : {m_pIcons1, m_pIcons2}) {
    auto* box = dynamic_cast<ui::EvUiEditBox*>(widget);
    if (!box) continue;
    const ui::SUiRect clip = box->GetRect();
    for (int32_t l = 0; l < box->GetLineCount(); ++l) {
      const ui::SUiRichTextLine* line = box->GetLine(l);
      if (!line) continue;
      for (const ui::SUiRichTextItem& it : line->items) {
        if (it.kind != ui::SUiRichTextItem::IMAGE) continue;
        const bool selected = atoi(it.strParam.c_str()) == m_nSelectedIcon;
        device->DrawImage(selected ? m_pFrameSelected : m_pFrameNormal,
                          ui::SUiRect(it.rect[0], it.rect[1], it.rect[2], it.rect[3]), 0, &clip, 1.0f);
      }
    }
  }
}

void CAchieveUi::OnThemeChanged(ui::EvUiWidget*, ui::SUiEvent*) {
  m_nSelectedIcon = m_nRewardAchieve = m_nRewardThreshold = m_nSpare = -1;
  RefreshAlbum();
}

void CAchieveUi::OnPictureClick(ui::EvUiWidget*, ui::SUiEvent*) {
  m_nSelectedIcon = -1;
  RefreshAlbum();
}

void CAchieveUi::SelectIcon(int32_t id) {
  m_nSelectedIcon = id;
  if (id > 0) ShowDescription();
}

void CAchieveUi::OnIconClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  // The image item under the mouse carries the member's id.
  auto* box = dynamic_cast<ui::EvUiEditBox*>(sender);
  if (!box) return;
  const ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  const ui::SUiRichTextItem* item = box->GetItemAtPoint(ui::SUiPoint(desktop.GetMouseX(), desktop.GetMouseY()));
  if (item && item->kind == ui::SUiRichTextItem::IMAGE) SelectIcon(atoi(item->strParam.c_str()));
}

void CAchieveUi::OnTakeReward(ui::EvUiWidget*, ui::SUiEvent*) {
  const SAchieveInfo* theme = SelectedTheme();
  if (!theme || !m_pOwner) return;
  m_pOwner->ProcessRemoteEvent3(0, &g_evC2SGetReward, EvArg('i', theme->id), EvArg('i', m_nRewardAchieve),
                                EvArg('i', m_nRewardThreshold));
}

void CAchieveUi::OnRewardSelected(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pRewards || m_pRewards->GetSelection().empty()) return;
  const int32_t row = m_pRewards->GetSelection().front();
  ui::SUiListCell* first = m_pRewards->GetItem(row, 0);
  if (!first || !first->pWidget) return;
  const int32_t achieve = static_cast<int32_t>(first->pWidget->getParam1());
  const int32_t threshold = static_cast<int32_t>(first->pWidget->getParam2());
  m_pRewards->ClearSelection();
  MarkRewardRows(achieve, threshold);
  if (m_pTake) m_pTake->Disable();
  m_nRewardAchieve = achieve;
  m_nRewardThreshold = threshold;
  if (achieve == -1 || threshold == -1) return;
  const SUserAchieve* state = m_pRecord ? m_pRecord->Find(achieve) : nullptr;
  CGameUser* player = m_pOwner && m_pOwner->m_player ? m_pOwner->m_player() : nullptr;
  // The tiers are keyed by reward id; the rows show the first tier's steps.
  if (!state || state->rewards.empty()) return;
  const int32_t rewardId = state->rewards.begin()->first;
  if (m_pTake && state->CanTakeReward(player, rewardId, threshold, false)) m_pTake->Enable();
}

void CAchieveUi::MarkRewardRows(int32_t achieve, int32_t threshold) {
  if (!m_pRewards) return;
  for (int32_t row = 0; row < m_pRewards->getLineCount(); ++row) {
    ui::SUiListCell* first = m_pRewards->GetItem(row, 0);
    const bool same = first && first->pWidget && static_cast<int32_t>(first->pWidget->getParam1()) == achieve &&
                      static_cast<int32_t>(first->pWidget->getParam2()) == threshold;
    for (int32_t column : {1, 2})
      if (ui::SUiListCell* cell = m_pRewards->GetItem(row, column))
        if (cell->pWidget) cell->pWidget->SetHighlightLocked(same);
  }
}

void CAchieveUi::OnProgressSelected(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pProgress) m_pProgress->ClearSelection();
}

void CAchieveUi::OnConquestHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const SAchieveInfo* theme = SelectedTheme();
  if (!m_pRecord || !theme) return;
  // The picked icon's state when one is picked, else the theme's.
  const SUserAchieve* state = m_pRecord->Find(m_nSelectedIcon != -1 ? m_nSelectedIcon : theme->id);
  const SUserAchieve* member = state ? ConquestMember(*state) : nullptr;
  if (!sender || !member) return;
  ui::EvUiRichText hint;
  for (const auto& r : member->requirements) {
    if (r.second.type != 1) continue;
    SNpc* npc = GetNpcData(r.second.tarid);
    if (!npc) continue;
    TypedFormatter f(LanFind("msg_ach_req_killnpc"));
    f.PutCharPtr(npc->Name.c_str());
    f.PutInt(r.second.count);
    f.PutInt(r.second.req);
    ui::SUiRichTextLine line;
    line.items.push_back(Text(f.str(), r.second.count < r.second.req ? 0xFFFF6666 : 0xFFFFFF00));
    hint.AddLine(line);
  }
  sender->SetHintRichText(hint);
}

// ---- the system ----

CGsAchieveClt::CGsAchieveClt() : m_Sender(this) {
  m_pRemoteSender = &m_Sender;
  m_player = []() { return GetUser(); };
}

CGsAchieveClt::~CGsAchieveClt() { m_pRemoteSender = nullptr; }

CGsAchieveClt* GetGsAchieveClt() {
  CGsAchieve* system = GetGsAchieve();
  return system && system->IsKindOf(&CGsAchieveClt::ms_classType) ? static_cast<CGsAchieveClt*>(system) : nullptr;
}

CGsAchieveClt* FindGsAchieveClt() { return GetGsAchieveClt(); }

bool CGsAchieveClt::Init(ev_base::EvIni* ini) {
  if (!InitShared(ini)) return false;
  if (!m_album.Init(this)) return false;
  if (!m_bSubscribed && g_pEvBase && GetEventBroadcast()) {
    ev_base::EvEventBroadcast* events = GetEventBroadcast();
    events->Subscribe(&g_evCreEnterWorld, this, EV_HANDLER(&CGsAchieveClt::OnCreEnterWorld));
    events->Subscribe(&g_evCreLeaveWorld, this, EV_HANDLER(&CGsAchieveClt::OnCreLeaveWorld));
    events->Subscribe(&g_evCreLevelUp, this, EV_HANDLER(&CGsAchieveClt::OnCreLevelUp));
    m_bSubscribed = true;
  }
  return true;
}

bool CGsAchieveClt::IsLocalPlayer(CGameCreature* creature) const {
  return creature && creature->IsUser() && creature == m_player();
}

CUserAchieve* CGsAchieveClt::PlayerRecord() const { return GetContainer(m_player()); }

void CGsAchieveClt::OnCreEnterWorld(CGameCreature* creature) {
  if (!IsLocalPlayer(creature)) return;
  RefreshEntryPoints();
  if (!GetContainer(creature)) {
    CUserAchieve* record = new CUserAchieve();
    creature->SetSystemData(GetSystemId(), record);
    for (const auto& entry : GetAchieveInfos())
      record->FindOrAdd(entry.first) = SUserAchieve::FromInfo(entry.first, 0.0f, &entry.second);
  }
  m_album.SetRecord(GetContainer(creature));
  m_album.RefreshAlbum();
}

void CGsAchieveClt::OnCreLeaveWorld(CGameCreature* creature) {
  // Any player holding a record lets it go: on a return to the selection the
  // stage has let go of the player before he leaves the world.
  if (!creature || !creature->IsUser()) return;
  CUserAchieve* record = GetContainer(creature);
  const bool shown = IsLocalPlayer(creature) || (record && m_album.GetRecord() == record);
  if (record) {
    delete record;
    creature->SetSystemData(GetSystemId(), nullptr);
  }
  if (!shown) return;
  m_album.SetRecord(nullptr);
  m_album.RefreshAlbum();
}

void CGsAchieveClt::OnCreLevelUp(CGameCreature* creature) {
  if (IsLocalPlayer(creature)) RefreshEntryPoints();
}

void CGsAchieveClt::OnAchieveUpdate(ev_base::EvMemPacket* packet) {
  CUserAchieve* record = PlayerRecord();
  if (!record || !packet) return;
  packet->BeginRead();
  if (!record->ReadUpdate(*packet)) return;
  m_album.SetRecord(record);
  m_album.RefreshAlbum();
}

int32_t CGsAchieveClt::ThemeThreshold() const {
  int32_t threshold = NO_THEME_LEVEL;
  for (const auto& entry : GetAchieveInfos())
    if (entry.second.type == 1 && entry.second.activeLev < threshold) threshold = entry.second.activeLev;
  return threshold;
}

void CGsAchieveClt::RefreshEntryPoints() {
  CGameUser* player = m_player();
  const int32_t level = player ? player->GetData().m_level : 0;
  ui::EvUiWidget* button = nullptr;
  if (UiFindWidget("layWorld.frmMiniMap.btnAchieve", &button) && button) {
    if (level < ThemeThreshold()) {
      button->Hide();
    } else {
      button->Show();
      bool any = false;
      if (const CUserAchieve* record = m_album.GetRecord())
        for (const auto& entry : record->GetEntries()) any = any || entry.second.GetProgress(record) > 0.0f;
      button->SetFlicker(m_album.GetRecord() && !any, nullptr, 1.0, 0);
    }
    button->Release();
  }
  if (ui::EvUiComboBox* themes = m_album.GetThemeList()) {
    themes->RemoveAllItems();
    for (const auto& entry : GetAchieveInfos())
      if (entry.second.type == 1 && entry.second.activeLev <= level)
        themes->AddItem(entry.second.name.c_str(), const_cast<SAchieveInfo*>(&entry.second));
    themes->Select(0);
  }
}
