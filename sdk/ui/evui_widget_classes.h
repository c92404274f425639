// The widget classes as far as the framework itself relies on them: each
// class exists, is known by name, sets its type number and answers its Lua
// class name. The widgets
// with behaviour of their own live in ui/widgets/ and are included here, so
// the framework sees every class through this one header.
#pragma once

#include "ui/evui_widget.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_mediaframe.h"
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

EVUI_SIMPLE_WIDGET(EvUiModelView, EvUiWidget, 19, "EvUiModelView")

#undef EVUI_SIMPLE_WIDGET


}  // namespace ui
