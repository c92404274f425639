// The window of the UI: a widget with two sub-widgets of its own, a title
// bar and a close button (buttons named "$TitleBar" and "$Close"), which
// always stay above the form's other children. Dragging the title bar moves
// a movable form and keeps at least 50 pixels of it on screen; the close
// button hides the form; Escape inside hides the nearest form that asks for
// it (the widget base's key handling reads m_bEscapeHide). The two fields
// point at children without references of their own.
#pragma once

#include "ui/evui_widget.h"

namespace ui {

class EvUiButton;

class EvUiForm : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiForm)

 public:
  EvUiForm();

  const char* GetScriptClassName() const override { return "EvUiForm"; }
  void Destroy() override;
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget* child) override;
  bool IsSubWidgetId(int32_t id) const override;
  void Refresh() override;
  void OnOffsetChanged(const SUiPoint& distance) override;
  void OnAddChild(EvUiWidget* child) override;

  EvUiButton* GetTitleBar() const { return m_pTitleBar; }
  EvUiButton* GetCloseButton() const { return m_pCloseButton; }
  void SetFormMovable(bool on) { m_bFormMovable = on ? 1 : 0; }
  bool GetFormMovable() const { return m_bFormMovable != 0; }
  void SetEscapeHide(bool on) { m_bEscapeHide = on ? 1 : 0; }

  // Handlers in the sub-widgets' lists.
  void OnTitleBarMove(EvUiWidget* sender, SUiEvent* event);
  void OnCloseClick(EvUiWidget* sender, SUiEvent* event);

  uint8_t m_bFormMovable;
  // Escape anywhere inside hides the form.
  uint8_t m_bEscapeHide;

 private:
  void ResetForm();
  void LayoutSubWidgets();

  EvUiButton* m_pTitleBar;
  EvUiButton* m_pCloseButton;
};

}  // namespace ui
