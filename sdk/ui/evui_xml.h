// The layout loader's entry points as the desktop and the theme call them.
// Reading layout elements into widgets is the layout work built on this
// class; until then every call logs one line naming what it was asked to
// load and fails, so a start file or theme that names layouts fails cleanly.
#pragma once

#include <string>

class EvXmlNode;

namespace ui {

class EvUiWidget;

class EvUiXmlLoader {
 public:
  // A layout file under the desktop's UI folders, loaded below the parent
  // (null: at the top level).
  bool LoadFile(const std::string& name, EvUiWidget* parent);
  // The children of an element, as a layout file's top level would be.
  bool LoadElement(EvXmlNode* element, EvUiWidget* parent);
};

}  // namespace ui
