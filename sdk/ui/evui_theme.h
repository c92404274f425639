// Themes: the named widget templates and the system widgets read from
// "Default/theme.xml" under the theme folder. The file is read through the
// desktop's text filter; a missing or malformed file logs "Invalid theme\n"
// and fails. Templates and the system widgets are made by the layout loader,
// so each such element is handed to it; the theme fails where it does.
#pragma once

#include <string>
#include <vector>

#include "base/core/ev_object.h"

namespace ev_base {
class EvXmlDoc;
}  // namespace ev_base
class EvXmlNode;

namespace ui {

class EvUiTemplate : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EvUiTemplate)

 public:
  const std::string& GetName() const { return m_strName; }
  EvXmlNode* GetElement() const { return m_pElement; }
  void Bind(EvXmlNode* element);

 private:
  std::string m_strName;
  EvXmlNode* m_pElement = nullptr;
};

class EvUiTheme : public ev_base::EvObject {
  EV_OBJECT_DECLARE(EvUiTheme)

 public:
  EvUiTheme();
  ~EvUiTheme() override;

  const std::string& GetName() const { return m_strName; }
  bool Parse(EvXmlNode* root);
  bool ParseTheme(EvXmlNode* element);
  bool AddTemplate(EvUiTemplate* item);
  EvUiTemplate* FindTemplate(const std::string& name) const;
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
