// The drop-down choice: an edit box (the editor) shows the chosen text, a
// button at its right end opens a list box of items below the editor (above
// it when the screen has no room below), and choosing a row puts the row's
// text into the editor and fires OnUpdateText (event 31). Opening through
// the button fires OnDropDown (event 30). Each item may carry an opaque
// pointer-sized value that the caller reads back for the selected item.
// The three children are made by Create; without any of them the combo box
// is not made. Indices are not checked: a missing row reads as empty text
// and a missing value as null.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "ui/evui_widget.h"

namespace ui {

class EvUiButton;
class EvUiEditBox;
class EvUiListBox;

class EvUiComboBox : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiComboBox)

 public:
  EvUiComboBox();
  ~EvUiComboBox() override;

  void Destroy() override;
  const char* GetScriptClassName() const override { return "EvUiComboBox"; }
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget* child) override;
  bool IsSubWidgetId(int32_t id) const override;
  void SetTextString(const std::string& text) override;
  std::string getText() const override;
  void Refresh() override;
  bool BindScriptEvent(const char* name) override;

  bool AddItemString(const std::string& text, void* value);
  bool AddItem(const char* text, void* value) { return AddItemString(text ? text : "", value); }
  void RemoveAllItems();
  void Select(int32_t index);
  void* GetSelectedValue() const;
  std::string getSelectItem() const { return getText(); }
  int32_t getSelectItemIndex() const { return m_SelectedIndex; }
  int32_t GetPrevSelectedIndex() const { return m_PrevSelectedIndex; }
  void SetEnableInput(bool on);
  bool GetEnableInput() const { return m_EnableInput; }
  void ToggleDropDown();
  bool IsDroppedDown() const { return m_DroppedDown; }

  EvUiEditBox* GetEditor() const { return m_Editor; }
  EvUiButton* GetDropdownButton() const { return m_DropdownButton; }
  EvUiListBox* GetDropdownList() const { return m_DropdownList; }

  void OnButtonClick(EvUiWidget* sender, SUiEvent* event);
  void OnListLoseFocus(EvUiWidget* sender, SUiEvent* event);
  void OnListDown(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnUpdateText(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnDropDown(EvUiWidget* sender, SUiEvent* event);

  EvUiEventHandlers m_OnUpdateText;
  EvUiEventHandlers m_OnDropDown;

 private:
  void ResetCombo();
  // The editor follows m_EnableInput: enabled, typing allowed and keyboard
  // events on, or all three off.
  void ApplyEnableInput();
  void CloseList();

  bool m_EnableInput;
  bool m_DroppedDown;
  EvUiEditBox* m_Editor;
  EvUiButton* m_DropdownButton;
  EvUiListBox* m_DropdownList;
  int32_t m_SelectedIndex;
  int32_t m_PrevSelectedIndex;
  std::unordered_map<int32_t, void*> m_ItemValues;
};

}  // namespace ui
