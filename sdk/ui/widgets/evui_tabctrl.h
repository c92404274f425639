// The tab control: tabs pair a check button (the tab's button) with a form
// (its page); exactly one page is shown at a time. Clicking a tab's button
// selects that tab. The control fires no event of its own; the buttons'
// clicks and the pages' show and hide events say what happened. Each tab
// holds one reference to its button and one to its page.
#pragma once

#include <vector>

#include "ui/evui_widget.h"

namespace ui {

class EvUiCheckButton;
class EvUiForm;

struct SUiTabItem {
  EvUiCheckButton* Button;
  EvUiForm* Page;
};

class EvUiTabCtrl : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiTabCtrl)

 public:
  EvUiTabCtrl();
  ~EvUiTabCtrl() override;

  void Destroy() override;
  const char* GetScriptClassName() const override { return "EvUiTabCtrl"; }
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget* child) override;
  void Refresh() override;

  bool AddTab(EvUiCheckButton* button, EvUiForm* page);
  void SelectTab(int32_t index);
  bool RemoveTab(int32_t index);
  EvUiForm* GetTabPage(int32_t index) const;
  EvUiCheckButton* GetTabButton(int32_t index) const;
  int32_t GetSelectedTab() const { return m_iSelectedTab; }
  int32_t GetTabCount() const { return static_cast<int32_t>(m_Tabs.size()); }

  void OnTabClick(EvUiWidget* sender, SUiEvent* event);

 private:
  void ResetTabs();
  void ClearTabs();
  // Takes the click handler off every tab's button and empties the tabs.
  void RemoveTabs();

  std::vector<SUiTabItem> m_Tabs;
  int32_t m_iSelectedTab;
};

}  // namespace ui
