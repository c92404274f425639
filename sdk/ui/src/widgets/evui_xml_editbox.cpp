// The edit box's layout attributes and its "HyperLineImage" part. The edit
// box class that these configure lives with the edit box; until it is in,
// an EditBox element reads the common attributes only.
#include "base/data/ev_xml.h"
#include "ui/evui_xml.h"

namespace ui {

void EvUiXmlLoader::_ProcessAttrib_EditBox(EvUiWidget* widget, EvXmlNode* element) {
  (void)widget;
  (void)element;
}

bool EvUiXmlLoader::_Process_EditBoxPart(EvUiWidget* widget, EvXmlNode* element, int depth) {
  (void)widget;
  (void)element;
  (void)depth;
  return true;
}

}  // namespace ui
