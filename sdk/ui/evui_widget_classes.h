// The widget classes as far as the framework itself relies on them: each
// class exists, is known by name, sets its type number and answers its Lua
// class name. The scroll bars keep their range and position and report
// changes on their scroll list (the automatic scrolling of the widget base
// needs that), the form keeps its Escape switch, the media frame keeps and
// follows a pending link. Drawing, sub-widgets and the rest of each class
// are the widget classes' own work, added in these same classes.
#pragma once

#include "ui/evui_widget.h"

namespace ui {

#define EVUI_SIMPLE_WIDGET(Class, Base, TypeNumber, ScriptName)  \
  class Class : public Base {                                     \
    EV_OBJECT_DECLARE(Class)                                      \
                                                                  \
   public:                                                        \
    const char* GetScriptClassName() const override { return ScriptName; } \
    void Reset() override {                                       \
      Base::Reset();                                              \
      m_iType = TypeNumber;                                       \
    }                                                             \
  };

EVUI_SIMPLE_WIDGET(EvUiLabel, EvUiWidget, 4, "EvUiLabel")
EVUI_SIMPLE_WIDGET(EvUiButton, EvUiWidget, 5, "EvUiButton")
EVUI_SIMPLE_WIDGET(EvUiCheckButton, EvUiButton, 14, "EvUiCheckButton")
EVUI_SIMPLE_WIDGET(EvUiEditBox, EvUiWidget, 7, "EvUiEditBox")
EVUI_SIMPLE_WIDGET(EvUiListBox, EvUiWidget, 10, "EvUiListBox")
EVUI_SIMPLE_WIDGET(EvUiProgressBar, EvUiWidget, 11, "EvUiProgressBar")
EVUI_SIMPLE_WIDGET(EvUiComboBox, EvUiWidget, 12, "EvUiComboBox")
EVUI_SIMPLE_WIDGET(EvUiTabCtrl, EvUiWidget, 13, "EvUiTabCtrl")
EVUI_SIMPLE_WIDGET(EvUiTree, EvUiWidget, 15, "EvUiTree")
EVUI_SIMPLE_WIDGET(EvUiPopupMenu, EvUiWidget, 16, "EvUiPopupMenu")
EVUI_SIMPLE_WIDGET(EvUiSliderV, EvUiWidget, 18, "EvUiSliderV")
EVUI_SIMPLE_WIDGET(EvUiModelView, EvUiWidget, 19, "EvUiModelView")

#undef EVUI_SIMPLE_WIDGET

class EvUiForm : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiForm)

 public:
  const char* GetScriptClassName() const override { return "EvUiForm"; }
  void Reset() override;
  bool CopyFrom(EvUiWidget* source) override;

  // Escape anywhere inside hides the form.
  uint8_t m_bEscapeHide = 0;
};

// Shared by both bars: range, position and the scroll list.
class EvUiScrollBarBase {
 public:
  // Each of min, max, pos that is not negative replaces its field; the
  // position is not clamped and nothing fires.
  void SetRangeFields(int32_t min, int32_t max, int32_t pos);
  int32_t m_iMinimum = 0;
  int32_t m_iMaximum = 100;
  int32_t m_iPosition = 0;
  double m_dPageRatio = 0.2f;
  EvUiEventHandlers m_OnScroll;
};

class EvUiScrollBarV : public EvUiWidget, public EvUiScrollBarBase {
  EV_OBJECT_DECLARE(EvUiScrollBarV)

 public:
  const char* GetScriptClassName() const override { return "EvUiScrollBarV"; }
  void Reset() override;
  bool CopyFrom(EvUiWidget* source) override;
  bool BindScriptEvent(const char* name) override;
  void SetScrollRange(int32_t min, int32_t max, int32_t pos, double ratio);
  // Clamped to the range; fires the scroll list with the old position.
  void SetScrollPos(int32_t pos);
  int32_t GetScrollPos() const { return m_iPosition; }
  void ScriptOnScroll(EvUiWidget* sender, SUiEvent* event);
};

class EvUiScrollBarH : public EvUiWidget, public EvUiScrollBarBase {
  EV_OBJECT_DECLARE(EvUiScrollBarH)

 public:
  void Reset() override;
  bool CopyFrom(EvUiWidget* source) override;
  bool BindScriptEvent(const char* name) override;
  void SetScrollRange(int32_t min, int32_t max, int32_t pos, double ratio);
  void SetScrollPos(int32_t pos);
  int32_t GetScrollPos() const { return m_iPosition; }
  void ScriptOnScroll(EvUiWidget* sender, SUiEvent* event);
};

class EvUiMediaFrame : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiMediaFrame)

 public:
  const char* GetScriptClassName() const override { return "EvUiMediaFrame"; }
  void Reset() override;
  bool BindScriptEvent(const char* name) override;
  // Keeps the link and becomes the desktop's hyperlink frame; null clears
  // the kind only.
  void SetLink(const UiRichLink* link);
  // Follows the pending link and clears it; the desktop calls it after a
  // left-button release.
  void ProcessLink();
  const UiRichLink& GetLink() const { return m_Link; }
  void ScriptOnHyperLink(EvUiWidget* sender, SUiEvent* event);

  UiRichLink m_Link;
  EvUiEventHandlers m_OnHyperLink;
};

}  // namespace ui
