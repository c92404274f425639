#include "ui/widgets/evui_popupmenu.h"

#include <cstring>

#include "base/core/ev_assert.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_listbox.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiPopupMenu, EvUiWidget, 0, nullptr)

EvUiPopupMenu::EvUiPopupMenu() : TextColumn(0), m_pList(nullptr), MenuWidth(100), HoveredItem(-1) {}

EvUiPopupMenu::~EvUiPopupMenu() { UiSafeRelease(m_pList); }

void EvUiPopupMenu::ResetMenu() {
  m_iType = UITYPE_POPUPMENU;
  m_dwFlag = 0x4083;
  m_dwTextAlign = 0;
  m_lstEnable.clear();
  TextColumn = 0;
  MenuWidth = 100;
  HoveredItem = -1;
}

void EvUiPopupMenu::Reset() {
  EvUiWidget::Reset();
  ResetMenu();
}

bool EvUiPopupMenu::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetMenu();
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  EvUiWidget* made = factory ? factory->CreateWidget(UITYPE_LISTBOX, "$MenuList") : nullptr;
  if (!made) return false;
  m_pList = static_cast<EvUiListBox*>(made);
  AddChild(made);
  m_pList->SetAutoResize(true, false);
  m_pList->SetDrawHeader(false, false);
  m_pList->SetAutoScrollV(false, false);
  m_pList->SetHoverSelect(true);
  m_pList->InsertColumn("MenuText", 100, 0xFFFFFFFF, -1, 0, true);
  if (EvUiButton* header = m_pList->GetColumnButton(0)) header->SetTextAlign(0x00010001);
  m_OnHide.Add(UiHandler(&EvUiPopupMenu::OnMenuHide, this));
  m_pList->m_OnSelect.Add(UiHandler(&EvUiPopupMenu::OnListSelect, this));
  return true;
}

void EvUiPopupMenu::Destroy() {
  ResetMenu();
  UiSafeRelease(m_pList);
  EvUiWidget::Destroy();
}

void EvUiPopupMenu::CheckCount() const {
  if (!m_pList || m_pList->getLineCount() != static_cast<int>(m_lstEnable.size()))
    EvAssertFailed("m_pList->getLineCount() == (int)m_lstEnable.size()", "evui_popupmenu", __LINE__);
}

void EvUiPopupMenu::Clear() {
  if (m_pList) m_pList->RemoveAllRows(false);
  m_lstEnable.clear();
  OnMenuSelect.Clear();
  MenuListEnter.Clear();
  MenuListLeave.Clear();
  Refresh();
}

bool EvUiPopupMenu::AddItem(const std::string& text, uint32_t colour, bool enabled) {
  CheckCount();
  if (!m_pList->InsertTextRow(text, colour, -1, true)) return false;
  m_lstEnable.push_back(enabled);
  return true;
}

bool EvUiPopupMenu::AddItem(const std::string& text, bool enabled) { return AddItem(text, m_dwTextColor, enabled); }

void EvUiPopupMenu::FitWidth() {
  if (!m_pList) return;
  IUiFontManager* fonts = EvUiGetDesktop().GetFontManager();
  int32_t w = 0;
  if (fonts) {
    if (EvUiButton* header = m_pList->GetColumnButton(0)) w = fonts->GetTextWidth(header->getText().c_str(), -1, 0, "");
    for (int32_t row = 0; row < m_pList->getLineCount(); ++row) {
      const int32_t tw = fonts->GetTextWidth(m_pList->GetItemText(row, 0).c_str(), -1, 0, "");
      if (tw > w) w = tw;
    }
  }
  if (w + 6 > 0) MenuWidth = w + 6;
  m_pList->SetColumnWidth(0, MenuWidth, true);
  Refresh();
}

void EvUiPopupMenu::SetMenuWidth(int32_t width) {
  if (width > 0) MenuWidth = width;
  if (m_pList) m_pList->SetColumnWidth(0, MenuWidth, true);
  Refresh();
}

std::string EvUiPopupMenu::GetItemText(int32_t index) const {
  return m_pList ? m_pList->GetItemText(index, TextColumn) : std::string();
}

int32_t EvUiPopupMenu::FindItem(const std::string& text) const {
  CheckCount();
  for (int32_t i = 0; i < m_pList->getLineCount(); ++i)
    if (GetItemText(i) == text) return i;
  return -1;
}

bool EvUiPopupMenu::RemoveItem(int32_t index) {
  if (!m_pList || index < 0 || index >= m_pList->getLineCount()) return false;
  m_pList->RemoveRow(index, true);
  if (index < static_cast<int32_t>(m_lstEnable.size())) m_lstEnable.erase(m_lstEnable.begin() + index);
  return true;
}

bool EvUiPopupMenu::RemoveItemByText(const std::string& text) {
  CheckCount();
  return RemoveItem(FindItem(text));
}

bool EvUiPopupMenu::IsItemEnabled(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(m_lstEnable.size()) && m_lstEnable[index];
}

void EvUiPopupMenu::FireIndex(EvUiEventHandlers& list, int32_t type, int32_t index) {
  SUiEvent event(type);
  event.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(index));
  FireList(list, &event);
}

void EvUiPopupMenu::Update(uint32_t elapsedMs) {
  const int32_t a = m_pList && !m_pList->GetSelection().empty() ? m_pList->GetSelection().front() : -1;
  if (a != HoveredItem) {
    AddRef();  // a handler may drop the menu
    if (HoveredItem >= 0) FireIndex(MenuListLeave, UIEVENT_MENULISTLEAVE, HoveredItem);
    HoveredItem = a;
    if (a >= 0) FireIndex(MenuListEnter, UIEVENT_MENULISTENTER, a);
    Release();
  }
  // Fades, images and children still advance, so a menu hidden with a fade
  // does finish hiding.
  EvUiWidget::Update(elapsedMs);
}

void EvUiPopupMenu::OnListSelect(EvUiWidget*, SUiEvent*) {
  AddRef();
  if (m_pList && !m_pList->GetSelection().empty())
    FireIndex(OnMenuSelect, UIEVENT_MENUSELECT, m_pList->GetSelection().front());
  Hide();
  Release();
}

void EvUiPopupMenu::OnMenuHide(EvUiWidget*, SUiEvent*) { HoveredItem = -1; }

void EvUiPopupMenu::Refresh() {
  if (!m_pList) {
    m_rcRemembered = m_rcRect;
    return;
  }
  m_pList->m_ExtraRowHeight = 2;
  SUiRect r = m_pList->GetRect();
  if (m_pChildren) {
    for (int i = 0; i < m_pChildren->GetCount(); ++i) {
      EvUiWidget* child = m_pChildren->GetAt(i);
      if (!child || !(child->getFlag() & UIFLAG_SHOW)) continue;
      r.Union(child->GetRect());
    }
  }
  m_rcRect = r;
  m_rcRemembered = m_rcRect;
}

void EvUiPopupMenu::DrawText(float alpha, const SUiRect* clip) { EvUiWidget::DrawText(alpha * m_fAlpha, clip); }

void EvUiPopupMenu::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool EvUiPopupMenu::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  return EvUiWidget::CopyFrom(source);
}

void EvUiPopupMenu::OnRemoveChild(EvUiWidget* child) {
  if (child && child == static_cast<EvUiWidget*>(m_pList)) UiSafeRelease(m_pList);
}

bool EvUiPopupMenu::IsSubWidgetId(int32_t id) const {
  return EvUiWidget::IsSubWidgetId(id) || (m_pList && m_pList->getId() == id);
}

bool EvUiPopupMenu::BindScriptEvent(const char* name) {
  bool own = true;
  if (name && strcmp(name, "OnMenuSelect") == 0)
    OnMenuSelect.Add(UiHandler(&EvUiPopupMenu::ScriptOnMenuSelect, this));
  else if (name && strcmp(name, "MenuListEnter") == 0)
    MenuListEnter.Add(UiHandler(&EvUiPopupMenu::ScriptMenuListEnter, this));
  else if (name && strcmp(name, "MenuListLeave") == 0)
    MenuListLeave.Add(UiHandler(&EvUiPopupMenu::ScriptMenuListLeave, this));
  else
    own = false;
  return EvUiWidget::BindScriptEvent(name) || own;
}

void EvUiPopupMenu::ScriptOnMenuSelect(EvUiWidget* sender, SUiEvent* event) {
  CallScriptEvent("OnMenuSelect", sender, event);
}
void EvUiPopupMenu::ScriptMenuListEnter(EvUiWidget* sender, SUiEvent* event) {
  CallScriptEvent("MenuListEnter", sender, event);
}
void EvUiPopupMenu::ScriptMenuListLeave(EvUiWidget* sender, SUiEvent* event) {
  CallScriptEvent("MenuListLeave", sender, event);
}

}  // namespace ui
