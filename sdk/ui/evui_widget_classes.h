// The widget classes as far as the framework itself relies on them. Every
// widget class lives in ui/widgets/ and is included here, so the framework
// sees every class through this one header.
#pragma once

#include "ui/evui_widget.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_mediaframe.h"
#include "ui/widgets/evui_modelview.h"
#include "ui/widgets/evui_popupmenu.h"
#include "ui/widgets/evui_progressbar.h"
#include "ui/widgets/evui_scrollbar.h"
#include "ui/widgets/evui_slider.h"
#include "ui/widgets/evui_tabctrl.h"
#include "ui/widgets/evui_tree.h"
