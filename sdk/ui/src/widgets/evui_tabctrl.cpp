#include "ui/widgets/evui_tabctrl.h"

#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_form.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiTabCtrl, EvUiWidget, 0, nullptr)

EvUiTabCtrl::EvUiTabCtrl() : m_iSelectedTab(-1) {}

EvUiTabCtrl::~EvUiTabCtrl() { ClearTabs(); }

void EvUiTabCtrl::ClearTabs() {
  std::vector<SUiTabItem> tabs;
  tabs.swap(m_Tabs);
  for (SUiTabItem& tab : tabs) {
    UiSafeRelease(tab.Button);
    UiSafeRelease(tab.Page);
  }
}

void EvUiTabCtrl::ResetTabs() {
  m_iType = 13;
  m_dwFlag = 0x4183;
  m_rcRect = m_rcRemembered = SUiRect(0, 0, 30, 10);
  m_dwTextAlign = 0x10001;
  m_iSelectedTab = -1;
}

void EvUiTabCtrl::Reset() {
  EvUiWidget::Reset();
  ResetTabs();
  // A layout loaded again over this control adds its tabs anew.
  RemoveTabs();
}

void EvUiTabCtrl::RemoveTabs() {
  for (SUiTabItem& tab : m_Tabs)
    if (tab.Button) tab.Button->m_OnLClick.Remove(UiHandler(&EvUiTabCtrl::OnTabClick, this));
  ClearTabs();
}

bool EvUiTabCtrl::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetTabs();
  return true;
}

void EvUiTabCtrl::Destroy() {
  ResetTabs();
  RemoveTabs();
  EvUiWidget::Destroy();
}

bool EvUiTabCtrl::AddTab(EvUiCheckButton* button, EvUiForm* page) {
  if (!button || !page) return false;
  if (EvUiWidget* w = page->GetTitleBar()) w->Hide();
  if (EvUiWidget* w = page->GetCloseButton()) w->Hide();
  button->SetChecked(false);
  button->Refresh();
  const SUiEventHandler click = UiHandler(&EvUiTabCtrl::OnTabClick, this);
  button->m_OnLClick.Add(click);
  // Taken out again when this control dies before the button.
  TrackHandler(button, &button->m_OnLClick, click);
  page->Hide();
  if (button->GetParent() != this) AddChild(button);
  if (page->GetParent() != this) AddChild(page);
  button->AddRef();
  page->AddRef();
  m_Tabs.push_back(SUiTabItem{button, page});
  if (m_Tabs.size() == 1) SelectTab(0);
  return true;
}

void EvUiTabCtrl::SelectTab(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m_Tabs.size())) return;
  m_iSelectedTab = index;
  // Copies: a show or hide handler may change the tabs.
  std::vector<SUiTabItem> tabs = m_Tabs;
  for (SUiTabItem& tab : tabs) {
    tab.Button->AddRef();
    tab.Page->AddRef();
  }
  for (size_t i = 0; i < tabs.size(); ++i) {
    tabs[i].Button->SetChecked(static_cast<int32_t>(i) == index);
    if (static_cast<int32_t>(i) == index)
      tabs[i].Page->Show();
    else
      tabs[i].Page->Hide();
  }
  for (SUiTabItem& tab : tabs) {
    tab.Button->Release();
    tab.Page->Release();
  }
}

bool EvUiTabCtrl::RemoveTab(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m_Tabs.size())) return false;
  SUiTabItem gone = m_Tabs[static_cast<size_t>(index)];
  m_Tabs.erase(m_Tabs.begin() + index);
  UiSafeRelease(gone.Button);
  UiSafeRelease(gone.Page);
  if (index == m_iSelectedTab && m_iSelectedTab >= static_cast<int32_t>(m_Tabs.size())) SelectTab(0);
  return true;
}

EvUiForm* EvUiTabCtrl::GetTabPage(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(m_Tabs.size()) ? m_Tabs[static_cast<size_t>(index)].Page
                                                                   : nullptr;
}

EvUiCheckButton* EvUiTabCtrl::GetTabButton(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(m_Tabs.size()) ? m_Tabs[static_cast<size_t>(index)].Button
                                                                   : nullptr;
}

void EvUiTabCtrl::OnTabClick(EvUiWidget* sender, SUiEvent*) {
  for (size_t i = 0; i < m_Tabs.size(); ++i) {
    if (static_cast<EvUiWidget*>(m_Tabs[i].Button) == sender) {
      SelectTab(static_cast<int32_t>(i));
      return;
    }
  }
}

void EvUiTabCtrl::OnRemoveChild(EvUiWidget* child) {
  EvUiWidget::OnRemoveChild(child);
  for (size_t i = 0; i < m_Tabs.size(); ++i) {
    if (static_cast<EvUiWidget*>(m_Tabs[i].Button) == child || static_cast<EvUiWidget*>(m_Tabs[i].Page) == child) {
      RemoveTab(static_cast<int32_t>(i));
      return;
    }
  }
}

void EvUiTabCtrl::Refresh() { m_rcRemembered = m_rcRect; }

void EvUiTabCtrl::DrawText(float alpha, const SUiRect* clip) { EvUiWidget::DrawText(alpha * m_fAlpha, clip); }
void EvUiTabCtrl::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool EvUiTabCtrl::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  return EvUiWidget::CopyFrom(source);
}

}  // namespace ui
