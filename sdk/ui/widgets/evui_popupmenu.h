// The pop-up menu: a one-column menu of text items held by a list box
// "$MenuList" with hover selection, no header and no scroll bar. Moving the
// mouse over an item reports MenuListLeave (event 42) for the item left and
// MenuListEnter (event 41) for the item entered on the next Update; a left
// press on an item reports OnMenuSelect (event 36) with its index and hides
// the menu. The first data word of each event is the item index. Each item
// keeps an enabled flag, stored only. The list and the flag list always
// have as many entries; a broken count asserts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/evui_widget.h"

namespace ui {

class EvUiListBox;

class EvUiPopupMenu : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiPopupMenu)

 public:
  EvUiPopupMenu();
  ~EvUiPopupMenu() override;

  void Destroy() override;
  const char* GetScriptClassName() const override { return "EvUiPopupMenu"; }
  void Reset() override;
  bool Create(int32_t id) override;
  void Update(uint32_t elapsedMs) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget* child) override;
  bool IsSubWidgetId(int32_t id) const override;
  void Refresh() override;
  bool BindScriptEvent(const char* name) override;

  // Empties the items and the three handler lists (script ones included).
  void Clear();
  bool AddItem(const std::string& text, uint32_t colour, bool enabled);
  bool AddItem(const std::string& text, bool enabled);
  void FitWidth();
  void SetMenuWidth(int32_t width);
  std::string GetItemText(int32_t index) const;
  int32_t FindItem(const std::string& text) const;
  bool RemoveItem(int32_t index);
  bool RemoveItemByText(const std::string& text);
  bool IsItemEnabled(int32_t index) const;
  int32_t GetItemCount() const { return static_cast<int32_t>(m_lstEnable.size()); }

  EvUiListBox* GetList() const { return m_pList; }
  int32_t GetMenuWidth() const { return MenuWidth; }
  int32_t GetHoveredItem() const { return HoveredItem; }

  void OnListSelect(EvUiWidget* sender, SUiEvent* event);
  void OnMenuHide(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnMenuSelect(EvUiWidget* sender, SUiEvent* event);
  void ScriptMenuListEnter(EvUiWidget* sender, SUiEvent* event);
  void ScriptMenuListLeave(EvUiWidget* sender, SUiEvent* event);

  int32_t TextColumn;
  EvUiEventHandlers OnMenuSelect;
  EvUiEventHandlers MenuListEnter;
  EvUiEventHandlers MenuListLeave;

 private:
  void ResetMenu();
  void CheckCount() const;
  void FireIndex(EvUiEventHandlers& list, int32_t type, int32_t index);

  EvUiListBox* m_pList;
  std::vector<bool> m_lstEnable;
  int32_t MenuWidth;
  int32_t HoveredItem;
};

}  // namespace ui
