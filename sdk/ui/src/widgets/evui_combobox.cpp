#include "ui/widgets/evui_combobox.h"

#include <cstring>

#include "evui_widget_paint.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget_classes.h"
#include "ui/evui_widgetfactory.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiComboBox, EvUiWidget, 0, nullptr)

namespace {

int32_t DefaultTextWidth(const std::string& text) {
  IUiFontManager* fonts = EvUiGetDesktop().GetFontManager();
  return fonts ? fonts->GetTextWidth(text.c_str(), -1, 0, "") : 0;
}

// The edit box's own switches of an editor; the plain widget part (enabled,
// keyboard flag) is set by the combo box itself.
void SetEditorLine(EvUiEditBox* editor) {
  if (!editor) return;
  editor->SetMultiLine(false);
  editor->SetWordWrap(false);
}
void SetEditorInput(EvUiEditBox* editor, bool on) {
  if (editor) editor->SetEnableInput(on);
}

}  // namespace

EvUiComboBox::EvUiComboBox()
    : m_EnableInput(false),
      m_DroppedDown(false),
      m_Editor(nullptr),
      m_DropdownButton(nullptr),
      m_DropdownList(nullptr),
      m_SelectedIndex(-1),
      m_PrevSelectedIndex(-1) {}

EvUiComboBox::~EvUiComboBox() {
  UiSafeRelease(m_Editor);
  UiSafeRelease(m_DropdownButton);
  UiSafeRelease(m_DropdownList);
}

void EvUiComboBox::ResetCombo() {
  m_iType = UITYPE_COMBOBOX;
  m_dwFlag = 0x4183;
  m_dwTextAlign = 0x00010001;
  m_rcRect = m_rcRemembered = SUiRect(0, 0, 30, 10);
  m_EnableInput = false;
  m_DroppedDown = false;
  m_SelectedIndex = -1;
  m_PrevSelectedIndex = -1;
}

void EvUiComboBox::Reset() {
  EvUiWidget::Reset();
  ResetCombo();
}

bool EvUiComboBox::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetCombo();
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  if (!factory) return false;
  EvUiWidget* editor = factory->CreateWidget(UITYPE_EDITBOX, "");
  if (!editor) return false;
  m_Editor = static_cast<EvUiEditBox*>(editor);
  SetEditorLine(m_Editor);
  ApplyEnableInput();
  AddChild(editor);

  EvUiWidget* button = factory->CreateWidget(UITYPE_BUTTON, "");
  if (!button) return false;
  m_DropdownButton = static_cast<EvUiButton*>(button);
  button->m_OnLClick.Add(UiHandler(&EvUiComboBox::OnButtonClick, this));
  AddChild(button);

  EvUiWidget* list = factory->CreateWidget(UITYPE_LISTBOX, "");
  if (!list) return false;
  m_DropdownList = static_cast<EvUiListBox*>(list);
  list->m_OnMouseLDown.Add(UiHandler(&EvUiComboBox::OnListDown, this));
  list->m_OnLoseFocus.Add(UiHandler(&EvUiComboBox::OnListLoseFocus, this));
  AddChild(list);
  list->ModifyFlag(UIFLAG_MOUSEEVENT, 0);
  m_DropdownList->SetDrawHeader(false, false);
  m_DropdownList->SetAutoScrollV(false, false);
  m_DropdownList->SetAutoResize(true, false);
  m_DropdownList->SetHoverSelect(true);
  m_DropdownList->RemoveAllColumns(false);
  m_DropdownList->InsertColumn("DropText", 100, 0xFFFFFFFF, -1, 0, false);
  return true;
}

void EvUiComboBox::Destroy() {
  ResetCombo();
  UiSafeRelease(m_Editor);
  UiSafeRelease(m_DropdownButton);
  UiSafeRelease(m_DropdownList);
  EvUiWidget::Destroy();
}

void EvUiComboBox::ApplyEnableInput() {
  if (!m_Editor) return;
  if (m_EnableInput) {
    m_Editor->Enable();
    m_Editor->ModifyFlag(UIFLAG_KEYBOARDEVENT, 0);
  } else {
    m_Editor->Disable();
    m_Editor->ModifyFlag(0, UIFLAG_KEYBOARDEVENT);
  }
  SetEditorInput(m_Editor, m_EnableInput);
}

void EvUiComboBox::SetEnableInput(bool on) {
  m_EnableInput = on;
  ApplyEnableInput();
}

void EvUiComboBox::Refresh() {
  m_rcRemembered = m_rcRect;
  // Sizes and places in 64 bits: the box may lie at the end of the int range.
  const int32_t w = UiSub(m_rcRect.right, m_rcRect.left);
  const int32_t h = UiSub(m_rcRect.bottom, m_rcRect.top);
  const int32_t split = UiSaturate(int64_t(w) - h - 1);
  if (m_Editor) m_Editor->SetRect(SUiRect(0, 0, split, h), false, true, true);
  if (m_DropdownButton) m_DropdownButton->SetRect(SUiRect(split, 0, w, h), false, true, true);
  EvUiListBox* list = m_DropdownList;
  if (!list) return;
  if (!m_DroppedDown) {
    list->Hide();
  } else {
    list->Show();
    list->m_MinWidth = m_Editor ? m_Editor->GetRect().Width() : 0;
    int32_t widest = 0;
    for (int32_t row = 0; row < list->getLineCount(); ++row) {
      const int32_t tw = DefaultTextWidth(list->GetItemText(row, 0));
      if (tw > widest) widest = tw;
    }
    widest = UiAdd(widest, 4);
    if (widest < list->m_MinWidth) widest = list->m_MinWidth;
    list->SetColumnWidth(0, widest, true);
  }
  // The list starts right below the editor; its auto-resize gives it the
  // height of its rows.
  list->SetRect(SUiRect(0, h, w, UiAdd(h, 19)), false, true, true);
  list->Refresh();
  SUiRect r = list->GetRect();
  SUiRect screen;
  EvUiGetDesktop().GetScreenRect(screen);
  const SUiRect b = m_DropdownButton ? m_DropdownButton->GetRect() : SUiRect(0, 0, 0, 0);
  if (r.bottom > screen.bottom) {
    r.Offset(0, UiSaturate(int64_t(b.top) - b.bottom - r.bottom + r.top - 3));
    if (r.top < screen.top) r.Offset(0, UiSub(screen.top, r.top));
  }
  if (r.left < screen.left) r.Offset(UiSaturate(int64_t(b.right) - b.left - r.left + r.right + 3), 0);
  list->SetRect(r, true, true, true);
}

void EvUiComboBox::ToggleDropDown() {
  m_DroppedDown = !m_DroppedDown;
  if (m_DropdownList) {
    if (m_DroppedDown)
      EvUiGetDesktop().AddTopRenderWidget(m_DropdownList);
    else
      EvUiGetDesktop().RemoveTopRenderWidget(m_DropdownList->getId());
  }
  Refresh();
}

void EvUiComboBox::CloseList() {
  m_DroppedDown = false;
  if (m_DropdownList) EvUiGetDesktop().RemoveTopRenderWidget(m_DropdownList->getId());
  Refresh();
}

void EvUiComboBox::OnButtonClick(EvUiWidget*, SUiEvent*) {
  AddRef();  // an OnDropDown handler may drop the combo box
  ToggleDropDown();
  if (m_DroppedDown && m_DropdownList) EvUiGetDesktop().SetFocusWidget(m_DropdownList);
  if (m_DroppedDown) {
    SUiEvent event(UIEVENT_DROPDOWN);
    FireList(m_OnDropDown, &event);
  }
  Release();
}

void EvUiComboBox::OnListLoseFocus(EvUiWidget*, SUiEvent* event) {
  EvUiWidget* next = event ? reinterpret_cast<EvUiWidget*>(event->Arg1) : nullptr;
  if (next == static_cast<EvUiWidget*>(m_DropdownButton) || !m_DroppedDown) return;
  CloseList();
}

void EvUiComboBox::OnListDown(EvUiWidget*, SUiEvent*) {
  if (!m_DropdownList || m_DropdownList->GetSelection().empty()) return;
  AddRef();
  Select(m_DropdownList->GetSelection().front());
  Release();
}

void EvUiComboBox::Select(int32_t index) {
  if (index < 0) return;
  m_PrevSelectedIndex = m_SelectedIndex;
  m_SelectedIndex = index;
  if (m_Editor && m_DropdownList) m_Editor->SetTextString(m_DropdownList->GetItemText(index, 0));
  if (m_DroppedDown) ToggleDropDown();
  if (m_DropdownList) m_DropdownList->SelectRow(-1);
  SUiEvent event(UIEVENT_UPDATETEXT);
  FireList(m_OnUpdateText, &event);
}

bool EvUiComboBox::AddItemString(const std::string& text, void* value) {
  if (!m_DropdownList || !m_DropdownList->InsertTextRow(text, 0xFFFFFFFF, -1, true)) return false;
  m_ItemValues.emplace(m_DropdownList->getLineCount() - 1, value);
  const int32_t width = DefaultTextWidth(text);
  if (width > m_DropdownList->GetColumnWidth(0)) m_DropdownList->SetColumnWidth(0, width, true);
  Refresh();
  return true;
}

void EvUiComboBox::RemoveAllItems() {
  if (m_DropdownList) m_DropdownList->RemoveAllRows(true);
  m_ItemValues.clear();
}

void* EvUiComboBox::GetSelectedValue() const {
  const auto found = m_ItemValues.find(m_SelectedIndex);
  return found == m_ItemValues.end() ? nullptr : found->second;
}

std::string EvUiComboBox::getText() const { return m_Editor ? m_Editor->getText() : std::string(); }

void EvUiComboBox::SetTextString(const std::string& text) {
  if (m_Editor) m_Editor->SetTextString(text);
}

void EvUiComboBox::DrawText(float parentAlpha, const SUiRect* clip) {
  const float alpha = m_fAlpha * parentAlpha;
  if (!m_strText.empty()) {
    const SUiRect* textClip = m_bClipText ? clip : nullptr;
    if (m_shadowOffset.x != 0 || m_shadowOffset.y != 0) {
      SUiRect shadow = m_rcRect;
      shadow.Offset(m_shadowOffset.x, m_shadowOffset.y);
      paint::Text(m_strText, shadow, paint::ScaleAlpha(m_dwShadowColor, alpha), false, m_dwTextAlign, false,
                  textClip, m_iTextSize, m_strFontName);
    }
    paint::Text(m_strText, m_rcRect, m_dwTextColor, false, m_dwTextAlign, false, textClip, m_iTextSize,
                m_strFontName);
  }
  EvUiWidget::DrawText(alpha, clip);
}

void EvUiComboBox::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool EvUiComboBox::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  if (!EvUiWidget::CopyFrom(source)) return false;
  EvUiComboBox* other = static_cast<EvUiComboBox*>(source);
  m_EnableInput = other->m_EnableInput;
  m_DroppedDown = other->m_DroppedDown;
  if (m_Editor && other->m_Editor) m_Editor->CopyFrom(other->m_Editor);
  if (m_DropdownButton && other->m_DropdownButton) m_DropdownButton->CopyFrom(other->m_DropdownButton);
  if (m_DropdownList && other->m_DropdownList) m_DropdownList->CopyFrom(other->m_DropdownList);
  return true;
}

void EvUiComboBox::OnRemoveChild(EvUiWidget* child) {
  if (!child) return;
  if (child == static_cast<EvUiWidget*>(m_Editor)) UiSafeRelease(m_Editor);
  if (child == static_cast<EvUiWidget*>(m_DropdownButton)) UiSafeRelease(m_DropdownButton);
  if (child == static_cast<EvUiWidget*>(m_DropdownList)) UiSafeRelease(m_DropdownList);
}

bool EvUiComboBox::IsSubWidgetId(int32_t id) const {
  return EvUiWidget::IsSubWidgetId(id) || (m_Editor && m_Editor->getId() == id) ||
         (m_DropdownButton && m_DropdownButton->getId() == id) ||
         (m_DropdownList && m_DropdownList->getId() == id);
}

bool EvUiComboBox::BindScriptEvent(const char* name) {
  bool own = false;
  if (name && strcmp(name, "OnUpdateText") == 0) {
    m_OnUpdateText.Add(UiHandler(&EvUiComboBox::ScriptOnUpdateText, this));
    own = true;
  } else if (name && strcmp(name, "OnDropDown") == 0) {
    m_OnDropDown.Add(UiHandler(&EvUiComboBox::ScriptOnDropDown, this));
    own = true;
  }
  return EvUiWidget::BindScriptEvent(name) || own;
}

void EvUiComboBox::ScriptOnUpdateText(EvUiWidget* sender, SUiEvent* event) {
  CallScriptEvent("OnUpdateText", sender, event);
}
void EvUiComboBox::ScriptOnDropDown(EvUiWidget* sender, SUiEvent* event) {
  CallScriptEvent("OnDropDown", sender, event);
}

}  // namespace ui
