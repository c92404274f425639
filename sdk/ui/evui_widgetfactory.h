// The one widget factory of a desktop: makes widgets of types 2 to 19 by
// type number, gives each a unique id (from 1, never reused while the
// factory lives), lets it create its sub-widgets, names it and keeps a map
// from id to every live widget (plain pointers; a widget leaves the map when
// its last reference goes). An illegal type number asserts; a widget whose
// Create fails gives null. The three type-name tables live here too.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace ui {

class EvUiWidget;

enum EUiWidgetType {
  UITYPE_NOTAVA = 0,
  UITYPE_UNKNOWN = 1,
  UITYPE_WIDGET = 2,
  UITYPE_LAYER = 3,
  UITYPE_LABEL = 4,
  UITYPE_BUTTON = 5,
  UITYPE_FORM = 6,
  UITYPE_EDITBOX = 7,
  UITYPE_SCROLLBARV = 8,
  UITYPE_SCROLLBARH = 9,
  UITYPE_LISTBOX = 10,
  UITYPE_PROGRESSBAR = 11,
  UITYPE_COMBOBOX = 12,
  UITYPE_TABCTRL = 13,
  UITYPE_CHECKBUTTON = 14,
  UITYPE_TREE = 15,
  UITYPE_POPUPMENU = 16,
  UITYPE_MEDIAFRAME = 17,
  UITYPE_SLIDERV = 18,
  UITYPE_MODELVIEW = 19,
  UITYPE_COUNT = 20,
};

// Columns of the type table by index 0..19; null outside.
const char* UiGetTypeName(int type);
const char* UiGetTypePrefix(int type);
const char* UiGetTypeClassName(int type);

class EvUiWidgetFactory {
 public:
  EvUiWidgetFactory();
  ~EvUiWidgetFactory();
  EvUiWidgetFactory(const EvUiWidgetFactory&) = delete;
  EvUiWidgetFactory& operator=(const EvUiWidgetFactory&) = delete;

  // A widget with one reference for the caller, or null.
  EvUiWidget* CreateWidget(int type, const std::string& name);
  bool FindWidget(int32_t id, EvUiWidget** out) const;
  // The live widget of that id without a reference, or null.
  EvUiWidget* Lookup(int32_t id) const;
  void Unregister(EvUiWidget* widget);
  int32_t NewId() { return m_iNextId++; }
  int GetLiveCount() const { return static_cast<int>(m_LiveWidgets.size()); }
  // For tests of what callers do when a widget cannot be made: the next
  // `made` creations succeed and every later one gives null, as a widget
  // whose Create fails does; a negative count (the default) refuses none.
  void RefuseAfter(int32_t made) { m_iRefuseAfter = made; }

  // Takes the widget out of whichever live factory lists it under its id
  // (over-run desktops have factories of their own, with ids of their own).
  static void UnregisterAnywhere(EvUiWidget* widget);

 private:
  int32_t m_iNextId;
  int32_t m_iRefuseAfter = -1;
  std::unordered_map<int32_t, EvUiWidget*> m_LiveWidgets;
};

}  // namespace ui
