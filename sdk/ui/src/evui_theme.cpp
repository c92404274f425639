#include "ui/evui_theme.h"

#include <cstring>

#include "base/data/ev_xml.h"
#include "ui/evui_base.h"
#include "ui/evui_desktop.h"
#include "ui/evui_xml.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiTemplate, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiTheme, ev_base::EvObject, 0, nullptr)

void EvUiTemplate::Bind(EvXmlNode* element) {
  m_pElement = element;
  m_strName = element ? element->GetAttribute("Name") : "";
}

EvUiTheme::EvUiTheme() : m_pDocument(new ev_base::EvXmlDoc()) {}

EvUiTheme::~EvUiTheme() {
  Clear();
  delete m_pDocument;
}

void EvUiTheme::Clear() {
  m_strName.clear();
  for (EvUiTemplate* t : m_templates) delete t;
  m_templates.clear();
  m_pDocument->Clear();
}

bool EvUiTheme::AddTemplate(EvUiTemplate* item) {
  if (!item || FindTemplate(item->GetName())) return false;
  m_templates.push_back(item);
  return true;
}

EvUiTemplate* EvUiTheme::FindTemplate(const std::string& name) const {
  for (EvUiTemplate* t : m_templates)
    if (t->GetName() == name) return t;
  return nullptr;
}

bool EvUiTheme::Parse(EvXmlNode* root) {
  if (!root || strcmp(root->GetName(), "Ui") != 0) return true;
  for (EvXmlNode* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetKind() != EvXmlNode::ELEMENT || strcmp(child->GetName(), "Theme") != 0) continue;
    if (!ParseTheme(child)) return false;
  }
  return true;
}

bool EvUiTheme::ParseTheme(EvXmlNode* element) {
  m_strName = element->GetAttribute("Name");
  for (EvXmlNode* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetKind() != EvXmlNode::ELEMENT) continue;
    if (strcmp(child->GetName(), "Templates") == 0) {
      for (EvXmlNode* t = child->GetFirstChild(); t; t = t->GetNextSibling()) {
        if (t->GetKind() != EvXmlNode::ELEMENT) continue;
        EvUiTemplate* item = new EvUiTemplate();
        item->Bind(t);
        if (!AddTemplate(item)) delete item;
      }
    } else if (strcmp(child->GetName(), "SystemWidgets") == 0) {
      EvUiXmlLoader* loader = EvUiGetDesktop().GetLoader();
      if (!loader || !loader->LoadElement(child, nullptr)) return false;
    } else if (ev_base::EvLog* log = UiLog()) {
      log->Error("Invalid Tag Type '%s'\n", child->GetName());
    }
  }
  return true;
}

EvUiThemeList::~EvUiThemeList() {
  for (EvUiTheme* t : m_themes) delete t;
  for (EvUiTheme* t : m_unlisted) delete t;
}

bool EvUiThemeList::LoadDefaultTheme(const std::string& themeDirectory) {
  EvUiTheme* theme = new EvUiTheme();
  m_pCurrent = theme;
  theme->Clear();
  const std::string file = themeDirectory + "Default/theme.xml";
  if (!theme->GetDocument()->LoadFile(file.c_str(), &EvUiTextFilter) || !theme->Parse(theme->GetDocument()->GetRoot())) {
    if (ev_base::EvLog* log = UiLog()) log->Error("Invalid theme\n");
    m_unlisted.push_back(theme);
    return false;
  }
  if (!AddTheme(theme)) {
    m_unlisted.push_back(theme);
    return false;
  }
  return true;
}

bool EvUiThemeList::AddTheme(EvUiTheme* theme) {
  if (!theme || FindTheme(theme->GetName())) return false;
  m_themes.push_back(theme);
  return true;
}

EvUiTheme* EvUiThemeList::FindTheme(const std::string& name) const {
  for (EvUiTheme* t : m_themes)
    if (t->GetName() == name) return t;
  return nullptr;
}

bool EvUiThemeList::SelectTheme(const std::string& name) {
  EvUiTheme* theme = FindTheme(name);
  if (!theme) return false;
  m_pCurrent = theme;
  return true;
}

}  // namespace ui
