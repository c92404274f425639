// The widget classes as far as the framework itself relies on them: each
// class exists, is known by name, sets its type number and answers its Lua
// class name. The media frame keeps and follows a pending link. The widgets
// with behaviour of their own live in ui/widgets/ and are included here, so
// the framework sees every class through this one header.
#pragma once

#include "ui/evui_widget.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_popupmenu.h"
#include "ui/widgets/evui_progressbar.h"
#include "ui/widgets/evui_scrollbar.h"
#include "ui/widgets/evui_slider.h"
#include "ui/widgets/evui_tabctrl.h"
#include "ui/widgets/evui_tree.h"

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

EVUI_SIMPLE_WIDGET(EvUiEditBox, EvUiWidget, 7, "EvUiEditBox")
EVUI_SIMPLE_WIDGET(EvUiModelView, EvUiWidget, 19, "EvUiModelView")

#undef EVUI_SIMPLE_WIDGET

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
