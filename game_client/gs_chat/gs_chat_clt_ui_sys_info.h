// The system pane: the value-statistics window's game-information box keeps
// the chat window's fifth page; this gives it its scroll bar and its
// jump-to-newest button, which flickers while the view is away from the end.
// One instance, made and destroyed by the chat window.
#pragma once

#include "base/core/ev_object.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiWidget;
class EvUiScrollBarV;
class EvUiEditBox;
}  // namespace ui

class CUiSysInfo : public ev_base::EvObject, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CUiSysInfo)

 public:
  CUiSysInfo() = default;
  ~CUiSysInfo() override;

  // False when the button's picture cannot be made.
  bool Init();
  // False only when the box counts lines but its last cannot be read.
  bool UpdateScrollRange();
  void OnScroll(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnJumpToEnd(ui::EvUiWidget* widget, ui::SUiEvent* event);
  // The box lays itself out: a settings change or a new window size asks
  // nothing of the pane.
  void OnConfigChange(const char* section);
  void OnWindowSize(void* window, int32_t width, int32_t height);
  // Gives the two widgets back.
  void Exit();

  ui::EvUiScrollBarV* GetScrollBar() const { return m_pScrollBar; }
  ui::EvUiWidget* GetJumpButton() const { return m_pJumpButton; }

 private:
  ui::EvUiEditBox* Box() const;

  ui::EvUiScrollBarV* m_pScrollBar = nullptr;
  ui::EvUiWidget* m_pJumpButton = nullptr;
  ui::EvUiWidget* m_pScrollBarWidget = nullptr;  // the reference behind m_pScrollBar
};

extern CUiSysInfo* g_pUiSysInfo;
