#include "ui/evui_theme.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "base/data/ev_xml.h"
#include "ui/evui_base.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widgetfactory.h"
#include "ui/evui_xml.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiTemplate, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiTheme, ev_base::EvObject, 0, nullptr)

// ---- templates --------------------------------------------------------------------------

std::string EvUiTemplate::GetName() const { return m_pElement ? m_pElement->GetAttribute("Name") : ""; }

void EvUiTemplate::Bind(EvXmlNode* element) {
  m_pElement = element;
  m_iWidgetType = UITYPE_UNKNOWN;
  if (!element) return;
  element->ReverseChildren();
  for (int type = 0; type < UITYPE_COUNT; ++type) {
    const char* name = UiGetTypeName(type);
    if (name && strcmp(name, element->GetName()) == 0) {
      m_iWidgetType = type;
      break;
    }
  }
}

bool EvUiTemplate::AcceptsType(int32_t widgetType) const {
  if (m_iWidgetType == UITYPE_WIDGET) return true;
  if (m_iWidgetType == UITYPE_BUTTON) return widgetType == UITYPE_BUTTON || widgetType == UITYPE_CHECKBUTTON;
  return m_iWidgetType == widgetType;
}

void EvUiTemplate::MergeElement(EvXmlNode* target, EvXmlNode* source, bool matchExisting,
                                std::vector<EvXmlNode*>* created) {
  if (!target || !source || target == source) return;
  target->AddMissingAttributes(*source);

  if (!matchExisting) {
    for (EvXmlNode* s = source->GetFirstChild(); s; s = s->GetNextSibling()) {
      if (s->IsText()) {
        target->AddText(s->GetName());
        continue;
      }
      EvXmlNode* n = target->AddChild(s->GetName());
      if (created) created->push_back(n);
      MergeElement(n, s, false, created);
    }
    return;
  }

  // The last child of each tag, and whether the target holds text. A tag
  // that gains a new child had none of its own, so the new one is its last.
  // Keyed by views of the children's own names, which outlive the merge.
  std::unordered_map<std::string_view, EvXmlNode*, EvXmlName::Hash> last;
  bool hasText = false;
  for (EvXmlNode* t = target->GetFirstChild(); t; t = t->GetNextSibling()) {
    if (t->IsText())
      hasText = true;
    else
      last[t->GetName()] = t;
  }
  bool addsChildren = false;
  for (EvXmlNode* s = source->GetFirstChild(); s && !addsChildren; s = s->GetNextSibling())
    addsChildren = s->IsElement() && last.find(s->GetName()) == last.end();
  // New children go in front, each before the one made before it: with the
  // old children reversed, they are appended and the whole list reversed
  // back, which puts the old ones in their order behind them.
  if (addsChildren) target->ReverseChildren();
  for (EvXmlNode* s = source->GetFirstChild(); s; s = s->GetNextSibling()) {
    if (s->IsText()) {
      if (!hasText) {
        target->AddText(s->GetName());
        hasText = true;
      }
      continue;
    }
    auto found = last.find(s->GetName());
    if (found != last.end()) {
      MergeElement(found->second, s, true, created);
      continue;
    }
    EvXmlNode* n = target->AddChild(s->GetName());
    if (created) created->push_back(n);
    last[s->GetName()] = n;
    MergeElement(n, s, false, created);
  }
  if (addsChildren) target->ReverseChildren();
}

// ---- the theme ----------------------------------------------------------------------------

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
  // Compared with the name where it is kept: no copy per template.
  for (EvUiTemplate* t : m_templates) {
    const EvXmlNode* element = t->GetElement();
    if (name == (element ? element->GetAttribute("Name") : "")) return t;
  }
  return nullptr;
}

bool EvUiTheme::Parse(EvXmlNode* root, const SUiXmlSource* source) {
  if (!root || strcmp(root->GetName(), "Ui") != 0) return true;
  for (EvXmlNode* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!child->IsElement() || strcmp(child->GetName(), "Theme") != 0) continue;
    if (!ParseTheme(child, source)) return false;
  }
  return true;
}

bool EvUiTheme::ParseTheme(EvXmlNode* element, const SUiXmlSource* source) {
  m_strName = element->GetAttribute("Name");
  for (EvXmlNode* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!child->IsElement()) continue;
    if (strcmp(child->GetName(), "Templates") == 0) {
      for (EvXmlNode* t = child->GetFirstChild(); t; t = t->GetNextSibling()) {
        if (!t->IsElement()) continue;
        EvUiTemplate* item = new EvUiTemplate();
        item->Bind(t);
        if (!AddTemplate(item)) delete item;
      }
    } else if (strcmp(child->GetName(), "SystemWidgets") == 0) {
      EvUiXmlLoader* loader = EvUiGetDesktop().GetLoader();
      if (!loader || !loader->_ProcessRoot(child, nullptr, nullptr, source)) return false;
    } else if (ev_base::EvLog* log = UiLog()) {
      log->Error("Invalid Tag Type '%s'\n", child->GetName());
    }
  }
  return true;
}

// ---- the theme list --------------------------------------------------------------------------

EvUiThemeList::~EvUiThemeList() {
  for (EvUiTheme* t : m_themes) delete t;
  for (EvUiTheme* t : m_unlisted) delete t;
}

bool EvUiThemeList::LoadDefaultTheme(const std::string& themeDirectory) {
  EvUiTheme* theme = new EvUiTheme();
  m_pCurrent = theme;
  theme->Clear();
  const std::string file = themeDirectory + "Default/theme.xml";
  // Read as layouts are, so the loader's lines name the theme file and line.
  SUiXmlSource source;
  if (!source.Load(theme->GetDocument(), file.c_str()) || !theme->Parse(theme->GetDocument()->GetRoot(), &source)) {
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
