#include "ui/evui_xml.h"

#include "base/data/ev_xml.h"
#include "ui/evui_base.h"

namespace ui {

bool EvUiXmlLoader::LoadFile(const std::string& name, EvUiWidget*) {
  if (ev_base::EvLog* log = UiLog()) log->Error("[UI] layout '%s' not loaded: no layout loader yet\n", name.c_str());
  return false;
}

bool EvUiXmlLoader::LoadElement(EvXmlNode* element, EvUiWidget*) {
  if (ev_base::EvLog* log = UiLog())
    log->Error("[UI] element '%s' not loaded: no layout loader yet\n", element ? element->GetName() : "");
  return false;
}

}  // namespace ui
