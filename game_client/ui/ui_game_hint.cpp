#include "ui/ui_game_hint.h"

#include <algorithm>

#include "base/core/ev_log.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_common.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_editbox.h"

EV_OBJECT_IMPLEMENT(CUiGameHint, ui::EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiMinimapHint, IUiGameWidget, 0, nullptr)

bool EditTextExtent(ui::EvUiWidget* edit, int32_t* right, int32_t* bottom) {
  if (!edit || edit->GetType() != ui::UITYPE_EDITBOX) return false;
  ui::EvUiEditBox* box = static_cast<ui::EvUiEditBox*>(edit);
  int32_t w = -1, h = -1;
  for (int32_t i = 0; i < box->GetLineCount(); ++i) {
    const ui::SUiRichTextLine* line = box->GetLine(i);
    if (!line) continue;
    w = std::max(w, line->rect[2]);
    h = std::max(h, line->rect[3]);
  }
  if (w < 0 || h < 0) return false;
  *right = w + box->m_ColSpacing - 1;
  *bottom = h + box->m_LineSpacing - 1;
  return true;
}

void LogHintShown(const char* who, const std::string& owner, const ui::SUiRect* ownerRect, ui::EvUiWidget* box) {
  ev_base::EvLog* log = GameUiLog();
  if (!log || !box) return;
  std::string text = box->getText();
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, " | ");
  std::string of = owner.empty() ? "-" : owner;
  if (ownerRect)
    of += " (" + std::to_string(ownerRect->left) + "," + std::to_string(ownerRect->top) + "," +
          std::to_string(ownerRect->right) + "," + std::to_string(ownerRect->bottom) + ")";
  const ui::SUiRect& r = box->GetRect();
  log->Debug("%s: the hint of %s at %d,%d,%d,%d: %s\n", who, of.c_str(), r.left, r.top, r.right, r.bottom,
             text.c_str());
}

void LogHintHidden(const char* who) {
  if (ev_base::EvLog* log = GameUiLog()) log->Debug("%s: the hint is hidden\n", who);
}

// ---- the game hint -------------------------------------------------------------------

CUiGameHint::CUiGameHint() : m_pHintEdit(nullptr) {}
CUiGameHint::~CUiGameHint() { ui::UiSafeRelease(m_pHintEdit); }

bool CUiGameHint::Init() {
  if (!m_pHintEdit) UiFindWidget("wgtHintEdit", &m_pHintEdit);
  m_OnShow.Add(ui::UiHandler(&CUiGameHint::OnShown, this));
  m_OnHide.Add(ui::UiHandler(&CUiGameHint::OnHidden, this));
  ui::EvUiGetDesktop().AddTopRenderWidget(m_pHintEdit);
  Hide();
  return true;
}

void CUiGameHint::OnShown(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pHintEdit) m_pHintEdit->Show();
}
void CUiGameHint::OnHidden(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pHintEdit) return;
  const bool shown = m_pHintEdit->getVisible();
  m_pHintEdit->Hide();
  if (shown) LogHintHidden("CUiGameHint");
}

void CUiGameHint::Destroy() {
  m_dwFlag = ui::UI_WIDGET_RESET_FLAGS;
  RemoveAllChildren(nullptr);
  EvUiWidget::Destroy();
}

void CUiGameHint::Reset() {
  EvUiWidget::Reset();
  m_dwFlag = ui::UI_WIDGET_RESET_FLAGS;
  RemoveAllChildren(nullptr);
}

bool CUiGameHint::Create(int32_t id) {
  const bool made = EvUiWidget::Create(id);
  if (made) {
    m_dwFlag = ui::UI_WIDGET_RESET_FLAGS;
    RemoveAllChildren(nullptr);
  }
  return made;
}

void CUiGameHint::DrawText(float alpha, const ui::SUiRect* clip) { EvUiWidget::DrawText(alpha * m_fAlpha, clip); }
void CUiGameHint::DrawBackground(float alpha, const ui::SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool CUiGameHint::CopyFrom(ui::EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  return EvUiWidget::CopyFrom(source);
}

void CUiGameHint::ResetWidth() {
  ui::SUiRect rect = m_pHintEdit->GetRect();
  rect.right = rect.left + TEXT_WIDTH - 1;
  m_pHintEdit->SetRect(rect, true, true, true);
}

void CUiGameHint::SetTextString(const std::string& text) {
  if (!m_pHintEdit) return;
  ResetWidth();
  m_pHintEdit->SetTextString(text);
}

void CUiGameHint::SetRichText(const ui::EvUiRichText* text) {
  if (!m_pHintEdit) return;
  ResetWidth();
  // The edit box takes rich text through its own call, replacing what it
  // held; the widget base's one-argument form takes none, and the box kept
  // the last plain hint (a creature's name) under every rich one.
  ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(m_pHintEdit);
  if (!box) return;
  ui::EvUiRichText copy;
  if (text) copy = *text;
  box->SetRichText(&copy, false);
}

std::string CUiGameHint::getText() const { return m_pHintEdit ? m_pHintEdit->getText() : std::string(); }

void CUiGameHint::Refresh() { m_rcRemembered = m_rcRect; }

void CUiGameHint::FitToText() {
  int32_t right = 0, bottom = 0;
  if (!EditTextExtent(m_pHintEdit, &right, &bottom)) return;
  ui::SUiRect rect = m_pHintEdit->GetRect();
  rect.right = right;
  rect.bottom = bottom;
  m_pHintEdit->SetRect(rect, true, true, true);
}

ui::SUiRect CUiGameHint::PlaceBeside(const ui::SUiRect& target, int32_t w, int32_t h, const ui::SUiRect& screen) {
  ui::SUiRect r(target.left, target.top - h - 11, target.left + w, target.top - 11);
  if (r.left < screen.left) {
    r.left = target.right + 1;
    r.right = r.left + w;
  }
  if (r.top < screen.top) {
    r.top = target.bottom + 20;
    r.bottom = r.top + h;
  }
  if (r.right > screen.right) {
    const int32_t shift = r.right - (screen.right - 2);
    r.left -= shift;
    r.right -= shift;
  }
  return r;
}

void CUiGameHint::PlaceNear(ui::EvUiWidget* target) {
  if (!target || !m_pHintEdit) return;
  const ui::SUiRect& edit = m_pHintEdit->GetRect();
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  m_pHintEdit->SetRect(PlaceBeside(target->GetRect(), edit.right - edit.left, edit.bottom - edit.top, screen), true,
                       true, true);
  if (m_pHintEdit->getVisible()) LogHintShown("CUiGameHint", target->GetFullName(), &target->GetRect(), m_pHintEdit);
}

// ---- the minimap hint ----------------------------------------------------------------

CUiMinimapHint::CUiMinimapHint() : m_pMinimapHintEdit(nullptr) {}
CUiMinimapHint::~CUiMinimapHint() { ui::UiSafeRelease(m_pMinimapHintEdit); }

bool CUiMinimapHint::Init() {
  if (!m_pMinimapHintEdit) UiFindWidget("edtMinimapHintEdit", &m_pMinimapHintEdit);
  ui::EvUiGetDesktop().AddTopRenderWidget(m_pMinimapHintEdit);
  Hide();
  return true;
}

ui::SUiRect CUiMinimapHint::PlaceAtMouse(int32_t mouseX, int32_t mouseY, int32_t textRight, int32_t textBottom,
                                         int32_t left, int32_t top) {
  ui::SUiRect r(mouseX - textRight + left, mouseY - textBottom + top, mouseX, mouseY);
  if (r.top < 0) {
    r.bottom -= r.top;
    r.top = 0;
  }
  return r;
}

void CUiMinimapHint::Show() {
  if (!m_pMinimapHintEdit) return;
  int32_t right = 0, bottom = 0;
  if (EditTextExtent(m_pMinimapHintEdit, &right, &bottom)) {
    const ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
    const ui::SUiRect& rect = m_pMinimapHintEdit->GetRect();
    m_pMinimapHintEdit->SetRect(
        PlaceAtMouse(desktop.GetMouseX(), desktop.GetMouseY(), right, bottom, rect.left, rect.top), true, true, true);
  }
  m_pMinimapHintEdit->Show();
}

void CUiMinimapHint::ShowText(const ui::EvUiRichText& text) {
  // The edit box takes rich text through its own call: the widget base's
  // one-argument form takes none, and the box stayed empty at its large
  // layout size, a dark sheet over the screen.
  ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(m_pMinimapHintEdit);
  if (!box) return;
  box->SetRect(ui::SUiRect(0, 0, 1000, 1000), false, false, false);
  ui::EvUiRichText copy = text;
  box->SetRichText(&copy, false);
  Show();
}

void CUiMinimapHint::Hide() {
  if (m_pMinimapHintEdit) m_pMinimapHintEdit->Hide();
}

bool CUiMinimapHint::IsVisible() const { return m_pMinimapHintEdit && m_pMinimapHintEdit->getVisible(); }
