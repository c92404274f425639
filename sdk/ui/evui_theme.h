// Themes and widget templates. A theme is read once from "Default/theme.xml"
// under the theme folder, through the desktop's text filter: its Templates
// become named templates, its SystemWidgets are made at once by the layout
// loader. A template is a layout element kept in the theme's document; a
// layout element that names it in "Inherit" gains every attribute and child
// it does not state itself (MergeElement), so the element's own values win,
// and an earlier template wins over a later one. A missing or malformed theme
// file logs "Invalid theme\n" and fails; an unknown tag under Theme logs
// "Invalid Tag Type '%s'\n" and is passed over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_object.h"

namespace ev_base {
class EvXmlDoc;
}  // namespace ev_base
class EvXmlNode;

namespace ui {

struct SUiXmlSource;

class EvUiTemplate : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EvUiTemplate)

 public:
  // The element's Name attribute; "" without one or before Bind.
  std::string GetName() const;
  EvXmlNode* GetElement() const { return m_pElement; }
  int32_t GetWidgetType() const { return m_iWidgetType; }
  // Keeps the element, reverses its direct children in place (the merge puts
  // new children in front, so they come out in document order) and takes
  // the widget type named by its tag (1, "Unknown", for any other tag).
  void Bind(EvXmlNode* element);
  // Widget templates fit every type, Button templates buttons and check
  // buttons, any other template only its own type.
  bool AcceptsType(int32_t widgetType) const;

  // Adds to target every attribute of source it lacks; merges each child of
  // source into target's last child of the same tag (matchExisting), or
  // copies it whole as a new child: in front of target's children when
  // matching, after them otherwise. Text children are copied only where the
  // target has none. Elements it creates are appended to created when given.
  static void MergeElement(EvXmlNode* target, EvXmlNode* source, bool matchExisting,
                           std::vector<EvXmlNode*>* created = nullptr);

 private:
  int32_t m_iWidgetType = 1;
  EvXmlNode* m_pElement = nullptr;
};

class EvUiTheme : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EvUiTheme)

 public:
  EvUiTheme();
  ~EvUiTheme() override;

  const std::string& GetName() const { return m_strName; }
  // source names the theme file in the loader's lines (may be null).
  bool Parse(EvXmlNode* root, const SUiXmlSource* source = nullptr);
  bool ParseTheme(EvXmlNode* element, const SUiXmlSource* source = nullptr);
  bool AddTemplate(EvUiTemplate* item);
  EvUiTemplate* FindTemplate(const std::string& name) const;
  int GetTemplateCount() const { return static_cast<int>(m_templates.size()); }
  void Clear();
  ev_base::EvXmlDoc* GetDocument() const { return m_pDocument; }

 private:
  std::string m_strName;
  std::vector<EvUiTemplate*> m_templates;
  ev_base::EvXmlDoc* m_pDocument;
};

class EvUiThemeList {
 public:
  EvUiThemeList() : m_pCurrent(nullptr) {}
  ~EvUiThemeList();
  EvUiThemeList(const EvUiThemeList&) = delete;
  EvUiThemeList& operator=(const EvUiThemeList&) = delete;

  bool LoadDefaultTheme(const std::string& themeDirectory);
  bool AddTheme(EvUiTheme* theme);
  EvUiTheme* FindTheme(const std::string& name) const;
  bool SelectTheme(const std::string& name);
  EvUiTheme* GetCurrent() const { return m_pCurrent; }

 private:
  std::vector<EvUiTheme*> m_themes;
  EvUiTheme* m_pCurrent;
  // A theme that was read but not listed stays current; it is owned here.
  std::vector<EvUiTheme*> m_unlisted;
};

}  // namespace ui
