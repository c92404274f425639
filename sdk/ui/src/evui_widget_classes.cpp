#include "ui/evui_widget_classes.h"

#include <cstring>

#include "ui/evui_desktop.h"
#include "ui/evui_widgetcontainer.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiModelView, EvUiWidget, 0, nullptr)

}  // namespace ui
