#include "ui/ui_message_box.h"

#include <algorithm>

#include "base/core/ev_clock.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_form.h"

namespace ui {

namespace {

// Finds every template first so that nothing is half built when one is
// missing; the found references are the caller's.
bool FindTemplates(const char* const* paths, EvUiWidget** out, int count) {
  bool all = true;
  for (int i = 0; i < count; ++i) {
    out[i] = nullptr;
    if (!EvUiGetDesktop().FindWidget(paths[i], &out[i])) all = false;
  }
  if (!all) {
    for (int i = 0; i < count; ++i) UiSafeRelease(out[i]);
  }
  return all;
}

// The child takes the template's look and its own parent-relative place.
void CopyChild(EvUiWidget* form, EvUiWidget* child, EvUiWidget* source) {
  child->CopyFrom(source);
  child->SetRect(source->GetRect(), false, false, false);
  form->AddChild(child);
}

// Centres the form 100 pixels above the screen's middle, 380 pixels wide.
SUiRect CentredBox(int32_t height) {
  SUiRect screen;
  EvUiGetDesktop().GetScreenRect(screen);
  const int32_t cx = (screen.left + screen.right + 1) / 2;
  const int32_t cy = (screen.top + screen.bottom + 1) / 2;
  SUiRect box;
  box.left = cx - 190;
  box.right = box.left + 379;
  box.top = cy - height / 2 - 100;
  box.bottom = box.top + height - 1;
  return box;
}

int32_t Width(const SUiRect& r) { return r.right - r.left + 1; }
int32_t Height(const SUiRect& r) { return r.bottom - r.top + 1; }

// Places the visible buttons below the text, side by side or centred.
void PlaceButtons(EvUiWidget* ok, EvUiWidget* cancel, bool showOk, bool showCancel, int32_t left, int32_t y) {
  if (showOk) ok->Show(); else ok->Hide();
  if (showCancel) cancel->Show(); else cancel->Hide();
  const int32_t hw = Width(ok->GetRect()) / 2;
  if (showOk && showCancel) {
    ok->MoveTo(SUiPoint(left + 110 - hw, y), false, false);
    cancel->MoveTo(SUiPoint(left + 270 - hw, y), false, false);
  } else if (showOk) {
    ok->MoveTo(SUiPoint(left + 190 - hw, y), false, false);
  } else if (showCancel) {
    cancel->MoveTo(SUiPoint(left + 190 - hw, y), false, false);
  }
}

// A text's height: its line count (at least one) times the line height
// plus its line spacing.
int32_t TextHeight(EvUiWidget* message, int32_t lineHeight) {
  int32_t lines = 1, spacing = 0;
  if (message->GetType() == UITYPE_EDITBOX) {
    EvUiEditBox* box = static_cast<EvUiEditBox*>(message);
    lines = std::max(1, box->GetLineCount());
    spacing = box->m_LineSpacing;
  }
  return lines * (lineHeight + spacing);
}

int32_t FontHeight(EvUiWidget* message) {
  IUiFontManager* fonts = EvUiGetDesktop().GetFontManager();
  return fonts ? fonts->GetFontHeight(message->GetFontName().c_str()) : 0;
}

// The input box's line: its font size, or its font's height when it has no
// size.
int32_t MessageHeight(EvUiWidget* message) {
  const int32_t size = message->getTextSize();
  return TextHeight(message, size != 0 ? size : FontHeight(message));
}

// The message box's line: its font's height scaled to its font size, else
// the font's own height.
int32_t ScaledLineHeight(EvUiWidget* message) {
  int32_t lineHeight = 0;
  IUiFontManager* fonts = EvUiGetDesktop().GetFontManager();
  if (IUiFont* font = fonts ? fonts->PickFont(message->GetFontName().c_str()) : nullptr) {
    if (font->m_iSize != 0) lineHeight = font->m_iLineHeight * message->getTextSize() / font->m_iSize;
  }
  return lineHeight != 0 ? lineHeight : FontHeight(message);
}

// The form's title bar keeps its size, centred on the form, its middle six
// pixels above the form's top edge.
void PlaceTitleBar(EvUiWidget* form) {
  if (form->GetType() != UITYPE_FORM) return;
  EvUiButton* bar = static_cast<EvUiForm*>(form)->GetTitleBar();
  if (!bar) return;
  const SUiRect& at = form->GetRect();
  const SUiRect& was = bar->GetRect();
  const int32_t w = was.right - was.left + 1, h = was.bottom - was.top + 1;
  SUiRect rect;
  rect.left = (at.left + at.right + 1) / 2 - w / 2;
  rect.top = at.top - h / 2 - 6;
  rect.right = rect.left + w - 1;
  rect.bottom = rect.top + h - 1;
  bar->SetRect(rect, true, false, false);
}

}  // namespace

// ---- message box ---------------------------------------------------------------

EvUiMessageBox::EvUiMessageBox()
    : m_iUserValue1(0),
      m_iUserValue2(0),
      m_bEscapeCloses(true),
      m_pForm(nullptr),
      m_iShownOnce(0),
      m_pOk(nullptr),
      m_pCancel(nullptr),
      m_pMessage(nullptr),
      m_bOkShown(false),
      m_bCancelShown(false),
      m_bOkPressed(false),
      m_bArmed(true),
      m_dwAutoCloseTime(0) {}

EvUiMessageBox::~EvUiMessageBox() {
  if (m_pForm) {
    m_pForm->m_OnShow.Remove(UiHandler(&EvUiMessageBox::OnFormShown, this));
    m_pForm->m_OnHide.Remove(UiHandler(&EvUiMessageBox::OnFormHidden, this));
    m_pForm->m_OnKeyCharList.Remove(UiHandler(&EvUiMessageBox::OnFormKeyChar, this));
  }
  if (m_pOk) m_pOk->m_OnLClick.Remove(UiHandler(&EvUiMessageBox::OnOkClick, this));
  if (m_pCancel) m_pCancel->m_OnLClick.Remove(UiHandler(&EvUiMessageBox::OnCancelClick, this));
  UiSafeRelease(m_pForm);
  UiSafeRelease(m_pMessage);
  UiSafeRelease(m_pOk);
  UiSafeRelease(m_pCancel);
  m_okHandlers.Clear();
  m_cancelHandlers.Clear();
  m_closeHandlers.Clear();
}

bool EvUiMessageBox::Init() {
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  if (!factory) return false;
  static const char* const kPaths[4] = {"DefMessageBox", "DefMessageBox.Ok", "DefMessageBox.Cancel",
                                        "DefMessageBox.Message"};
  EvUiWidget* templ[4];
  if (!FindTemplates(kPaths, templ, 4)) return false;
  m_pForm = factory->CreateWidget(UITYPE_FORM, "");
  m_pMessage = factory->CreateWidget(UITYPE_EDITBOX, "");
  m_pOk = factory->CreateWidget(UITYPE_BUTTON, "");
  m_pCancel = factory->CreateWidget(UITYPE_BUTTON, "");
  const bool made = m_pForm && m_pMessage && m_pOk && m_pCancel;
  if (made) {
    m_pForm->CopyFrom(templ[0]);
    CopyChild(m_pForm, m_pMessage, templ[3]);
    CopyChild(m_pForm, m_pOk, templ[1]);
    CopyChild(m_pForm, m_pCancel, templ[2]);
  }
  for (EvUiWidget*& t : templ) UiSafeRelease(t);
  if (!made) return false;
  m_pForm->ModifyFlag(0x10, 0);
  // The template may be shown; the box starts hidden so that its first
  // Show is a real one, before any handler listens.
  m_pForm->Hide();
  EvUiGetDesktop().AddTopRenderWidget(m_pForm);
  m_pForm->m_OnShow.Add(UiHandler(&EvUiMessageBox::OnFormShown, this));
  m_pForm->m_OnHide.Add(UiHandler(&EvUiMessageBox::OnFormHidden, this));
  m_pOk->m_OnLClick.Add(UiHandler(&EvUiMessageBox::OnOkClick, this));
  m_pCancel->m_OnLClick.Add(UiHandler(&EvUiMessageBox::OnCancelClick, this));
  m_pForm->m_OnKeyCharList.Add(UiHandler(&EvUiMessageBox::OnFormKeyChar, this));
  m_bOkShown = m_bCancelShown = m_bOkPressed = false;
  m_bArmed = true;
  SetTimer(CHECK_TIMER, 1000);
  return true;
}

void EvUiMessageBox::Setup(const char* text, const char* title, bool showOk, bool showCancel) {
  Layout(text, showOk, showCancel);
  // The title stands in the bar across the top edge.
  if (m_pForm->GetType() == UITYPE_FORM)
    if (EvUiButton* bar = static_cast<EvUiForm*>(m_pForm)->GetTitleBar()) bar->SetText(title ? title : "");
  m_bCancelShown = showCancel;
  m_bOkShown = showOk;
  m_bOkPressed = false;
  m_bArmed = true;
}

// The text wraps at 320 pixels; the box, its text and buttons follow its
// wrapped lines.
void EvUiMessageBox::Layout(const char* text, bool showOk, bool showCancel) {
  m_pForm->Show();
  m_pMessage->SetRect(SUiRect(0, 0, 320, 500), false, false, false);
  m_pMessage->SetText(text ? text : "");
  const int32_t textHeight = TextHeight(m_pMessage, ScaledLineHeight(m_pMessage)) + 6;
  const int32_t boxHeight = Height(m_pOk->GetRect()) + textHeight + 46;
  const SUiRect box = CentredBox(boxHeight);
  m_pForm->SetRect(box, true, false, false);
  PlaceTitleBar(m_pForm);
  m_pMessage->SetRect(SUiRect(30, 16, 349, textHeight + 15), false, false, false);
  PlaceButtons(m_pOk, m_pCancel, showOk, showCancel, box.left, box.top + textHeight + 30);
}

void EvUiMessageBox::Show(const char* text, const char* title, bool showOk, bool showCancel) {
  Setup(text, title, showOk, showCancel);
  EvUiGetDesktop().AddModalWidget(m_pForm);
}

void EvUiMessageBox::ShowMessage(const char* text, const char* title, bool showOk, bool showCancel) {
  Setup(text, title, showOk, showCancel);
  m_pForm->ShowAndFocus();
}

bool EvUiMessageBox::IsFormVisible() const { return m_pForm && m_pForm->getVisible(); }

void EvUiMessageBox::Close() {
  m_bArmed = false;
  m_pForm->Hide();
}

void EvUiMessageBox::HideForm() { m_pForm->Hide(); }

void EvUiMessageBox::ConfirmOk() {
  m_bOkPressed = true;
  m_pForm->Hide();
}

void EvUiMessageBox::SetAutoClose(int32_t seconds) {
  m_dwAutoCloseTime = EvNowTime + static_cast<uint32_t>(seconds);
}

void EvUiMessageBox::OnTimer(int32_t id) {
  if (id != CHECK_TIMER) return;
  if (m_dwAutoCloseTime != 0 && EvNowTime >= m_dwAutoCloseTime && m_pForm) m_pForm->Hide();
}

void EvUiMessageBox::OnFormShown(EvUiWidget*, SUiEvent*) {
  EvUiGetDesktop().SetFocusWidget(m_pForm);
  m_iShownOnce = 1;
}

void EvUiMessageBox::OnFormHidden(EvUiWidget*, SUiEvent*) {
  if (!m_bArmed || (!m_bOkShown && !m_bCancelShown)) {
    SUiEvent event(HIDE_EVENT);
    event.Arg1 = reinterpret_cast<uintptr_t>(this);
    if (!m_closeHandlers.IsEmpty()) m_closeHandlers.Fire(m_pForm, &event);
  } else {
    SUiEvent event(ANSWER_EVENT);
    event.Arg1 = reinterpret_cast<uintptr_t>(this);
    if (m_bOkShown && (!m_bCancelShown || m_bOkPressed)) {
      if (!m_okHandlers.IsEmpty()) m_okHandlers.Fire(m_pOk, &event);
    } else if (!m_cancelHandlers.IsEmpty()) {
      m_cancelHandlers.Fire(m_pCancel, &event);
    }
  }
  m_okHandlers.Clear();
  m_cancelHandlers.Clear();
  m_closeHandlers.Clear();
  m_bOkShown = m_bCancelShown = m_bOkPressed = false;
  m_bArmed = true;
  EvUiGetDesktop().RemoveModalWidget(m_pForm->getId());
  m_iUserValue1 = m_iUserValue2 = 0;
}

void EvUiMessageBox::OnOkClick(EvUiWidget*, SUiEvent*) {
  m_bOkPressed = true;
  m_pForm->Hide();
}

void EvUiMessageBox::OnCancelClick(EvUiWidget*, SUiEvent*) { m_pForm->Hide(); }

void EvUiMessageBox::OnFormKeyChar(EvUiWidget*, SUiEvent* event) {
  if (event && static_cast<int32_t>(event->Arg1) == 27 && m_bEscapeCloses) m_pForm->Hide();
}

// ---- input box -------------------------------------------------------------------

EvUiInputBox::EvUiInputBox()
    : m_iShown(0),
      m_pForm(nullptr),
      m_pOk(nullptr),
      m_pCancel(nullptr),
      m_pMessage(nullptr),
      m_pEdit(nullptr),
      m_bConfirmed(false) {}

EvUiInputBox::~EvUiInputBox() {
  if (m_pForm) {
    m_pForm->m_OnShow.Remove(UiHandler(&EvUiInputBox::OnFormShown, this));
    m_pForm->m_OnHide.Remove(UiHandler(&EvUiInputBox::OnFormHidden, this));
  }
  if (m_pOk) m_pOk->m_OnLClick.Remove(UiHandler(&EvUiInputBox::OnOkClick, this));
  if (m_pCancel) m_pCancel->m_OnLClick.Remove(UiHandler(&EvUiInputBox::OnCancelClick, this));
  if (m_pEdit) m_pEdit->m_OnKeyCharList.Remove(UiHandler(&EvUiInputBox::OnEditKeyChar, this));
  UiSafeRelease(m_pForm);
  UiSafeRelease(m_pOk);
  UiSafeRelease(m_pCancel);
  UiSafeRelease(m_pMessage);
  UiSafeRelease(m_pEdit);
  m_okHandlers.Clear();
  m_cancelHandlers.Clear();
  m_hideHandlers.Clear();
}

bool EvUiInputBox::Init() {
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  if (!factory) return false;
  static const char* const kPaths[5] = {"DefInputBox", "DefInputBox.Message", "DefInputBox.Ok",
                                        "DefInputBox.Cancel", "DefInputBox.Edit"};
  EvUiWidget* templ[5];
  if (!FindTemplates(kPaths, templ, 5)) return false;
  m_pForm = factory->CreateWidget(UITYPE_FORM, "");
  m_pOk = factory->CreateWidget(UITYPE_BUTTON, "");
  m_pCancel = factory->CreateWidget(UITYPE_BUTTON, "");
  m_pMessage = factory->CreateWidget(UITYPE_EDITBOX, "");
  m_pEdit = factory->CreateWidget(UITYPE_EDITBOX, "");
  const bool made = m_pForm && m_pOk && m_pCancel && m_pMessage && m_pEdit;
  if (made) {
    m_pForm->CopyFrom(templ[0]);
    CopyChild(m_pForm, m_pMessage, templ[1]);
    CopyChild(m_pForm, m_pOk, templ[2]);
    CopyChild(m_pForm, m_pCancel, templ[3]);
    CopyChild(m_pForm, m_pEdit, templ[4]);
  }
  for (EvUiWidget*& t : templ) UiSafeRelease(t);
  if (!made) return false;
  m_pForm->ModifyFlag(0x10, 0);
  // The template may be shown; the box starts hidden so that its first
  // Show is a real one, before any handler listens.
  m_pForm->Hide();
  EvUiGetDesktop().AddTopRenderWidget(m_pForm);
  m_pForm->m_OnShow.Add(UiHandler(&EvUiInputBox::OnFormShown, this));
  m_pForm->m_OnHide.Add(UiHandler(&EvUiInputBox::OnFormHidden, this));
  m_pOk->m_OnLClick.Add(UiHandler(&EvUiInputBox::OnOkClick, this));
  m_pCancel->m_OnLClick.Add(UiHandler(&EvUiInputBox::OnCancelClick, this));
  m_pEdit->m_OnKeyCharList.Add(UiHandler(&EvUiInputBox::OnEditKeyChar, this));
  return true;
}

void EvUiInputBox::Show(const char* message, const char*, const char* text, bool showOk, bool showCancel) {
  m_pForm->Show();
  m_pEdit->SetText(text ? text : "");
  m_pMessage->SetRect(SUiRect(0, 0, 320, 500), false, false, false);
  m_pMessage->SetText(message ? message : "");
  const int32_t f = MessageHeight(m_pMessage);
  const SUiRect box = CentredBox(Height(m_pOk->GetRect()) + f + 83);
  m_pForm->SetRect(box, true, false, false);
  PlaceTitleBar(m_pForm);
  m_pMessage->SetRect(SUiRect(30, 16, 349, f + 21), false, false, false);
  const int32_t centre = Width(box) / 2;
  m_pEdit->SetRect(SUiRect(centre - 100, f + 31, centre + 99, f + 54), false, false, false);
  PlaceButtons(m_pOk, m_pCancel, showOk, showCancel, box.left, box.top + f + 66);
  m_bConfirmed = false;
}

void EvUiInputBox::ShowModal(const char* message, const char* unused, const char* text, bool showOk,
                             bool showCancel) {
  Show(message, unused, text, showOk, showCancel);
  EvUiGetDesktop().AddModalWidget(m_pForm);
}

bool EvUiInputBox::IsFormVisible() const { return m_pForm && m_pForm->getVisible(); }

void EvUiInputBox::DoOk() {
  m_bConfirmed = true;
  SUiEvent event(ANSWER_EVENT);
  event.Arg1 = reinterpret_cast<uintptr_t>(this);
  if (!m_okHandlers.IsEmpty()) m_okHandlers.Fire(m_pOk, &event);
  m_pForm->Hide();
}

void EvUiInputBox::DoCancel() {
  SUiEvent event(ANSWER_EVENT);
  event.Arg1 = reinterpret_cast<uintptr_t>(this);
  if (!m_cancelHandlers.IsEmpty()) m_cancelHandlers.Fire(m_pCancel, &event);
  m_pForm->Hide();
}

void EvUiInputBox::OnFormShown(EvUiWidget*, SUiEvent*) {
  EvUiGetDesktop().SetFocusWidget(m_pEdit);
  m_iShown = 1;
}

void EvUiInputBox::OnFormHidden(EvUiWidget*, SUiEvent*) {
  SUiEvent event(HIDE_EVENT);
  event.Arg1 = reinterpret_cast<uintptr_t>(this);
  if (!m_hideHandlers.IsEmpty()) m_hideHandlers.Fire(m_pForm, &event);
  m_okHandlers.Clear();
  m_cancelHandlers.Clear();
  EvUiGetDesktop().RemoveModalWidget(m_pForm->getId());
}

void EvUiInputBox::OnOkClick(EvUiWidget*, SUiEvent*) { DoOk(); }
void EvUiInputBox::OnCancelClick(EvUiWidget*, SUiEvent*) { DoCancel(); }

void EvUiInputBox::OnEditKeyChar(EvUiWidget*, SUiEvent* event) {
  const int32_t key = event ? static_cast<int32_t>(event->Arg1) : 0;
  if (key == 27) {
    m_pForm->Hide();
  } else if (key == 13) {
    if (m_pOk->getFlag() & UIFLAG_SHOW) DoOk();
    else if (m_pCancel->getFlag() & UIFLAG_SHOW) DoCancel();
  }
}

EV_OBJECT_IMPLEMENT(EvUiMessageBox, CGameObject, 0, nullptr)

}  // namespace ui
