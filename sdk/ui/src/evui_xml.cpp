// The layout loader: reading a file, the document structure, the child
// dispatcher, layers and widget elements. Attributes are in evui_xml_attrib,
// decorations in evui_xml_decor, scripts in evui_xml_script.
#include "ui/evui_xml.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/data/ev_file.h"
#include "base/data/ev_xml.h"
#include "script/ev_script.h"
#include "ui/evui_base.h"
#include "ui/evui_desktop.h"
#include "ui/evui_layer.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "evui_xml_private.h"

namespace ui {

// ---- source lines ------------------------------------------------------------------------

namespace {

// Line ends in [from, to).
int CountLines(const char* from, const char* to) {
  int lines = 0;
  while (const void* nl = memchr(from, '\n', static_cast<size_t>(to - from))) {
    ++lines;
    from = static_cast<const char*>(nl) + 1;
  }
  return lines;
}

// The line of every start tag in document order, and the line of the first
// non-blank byte after it. Comments, declarations, instructions and end tags
// are skipped; quoted attribute values may hold '>'.
void ScanStartTags(const char* text, std::vector<std::pair<int, int>>* out) {
  int line = 1;
  const char* p = text;
  auto skipTo = [&](const char* end) {
    const char* found = strstr(p, end);
    const char* stop = found ? found : p + strlen(p);
    line += CountLines(p, stop);
    p = found ? found + strlen(end) : stop;
  };
  while (*p) {
    // Straight to the next line end or tag.
    p += strcspn(p, "\n<");
    if (*p == '\n') {
      ++line;
      ++p;
      continue;
    }
    if (*p != '<') continue;
    ++p;
    if (strncmp(p, "!--", 3) == 0) {
      p += 3;
      skipTo("-->");
    } else if (*p == '?') {
      skipTo("?>");
    } else if (*p == '!' || *p == '/') {
      skipTo(">");
    } else {
      const int tagLine = line;
      bool quoted = false;
      bool empty = false;
      for (;;) {
        p += strcspn(p, quoted ? "\"\n" : "\"\n>");
        if (*p == 0 || (!quoted && *p == '>')) break;
        if (*p == '"')
          quoted = !quoted;
        else
          ++line;
        ++p;
      }
      if (*p) {
        empty = p[-1] == '/';
        ++p;
      }
      int contentLine = line;
      if (!empty) {
        for (const char* q = p; *q == ' ' || *q == '\t' || *q == '\r' || *q == '\n'; ++q)
          if (*q == '\n') ++contentLine;
      }
      out->emplace_back(tagLine, contentLine);
    }
  }
}

void MapLines(const char* text, EvXmlNode* root, SUiXmlSource* source) {
  std::vector<std::pair<int, int>> tags;
  ScanStartTags(text, &tags);
  source->lines.reserve(tags.size());
  size_t next = 0;
  std::vector<EvXmlNode*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty() && next < tags.size()) {
    EvXmlNode* node = stack.back();
    stack.pop_back();
    source->lines[node] = tags[next++];
    std::vector<EvXmlNode*> children;
    for (EvXmlNode* c = node->GetFirstChild(); c; c = c->GetNextSibling())
      if (c->IsElement()) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

}  // namespace

int SUiXmlSource::LineOf(const EvXmlNode* node) const {
  for (; node; node = node->GetParent()) {
    auto found = lines.find(node);
    if (found != lines.end()) return found->second.first;
  }
  return 0;
}

int SUiXmlSource::ContentLineOf(const EvXmlNode* node) const {
  auto found = lines.find(node);
  return found != lines.end() ? found->second.second : LineOf(node);
}

bool SUiXmlSource::Load(ev_base::EvXmlDoc* doc, const char* path) {
  lines.clear();
  file = path ? path : "";
  // Asked first, so a layout found only under a UI folder logs no failed open.
  if (!path || !EvScript_FileSystem()->Exists(path, true)) return false;
  int length = 0;
  char* text = EvScript_ReadFileText(path, &length);
  if (!text) return false;
  const bool ok = doc->LoadString(text, &EvUiTextFilter);
  if (ok) MapLines(text, doc->GetRoot(), this);
  EvScript_FreeFileText(text);
  return ok;
}

// ---- the loader ----------------------------------------------------------------------------

EvUiXmlLoader::EvUiXmlLoader()
    : m_pDocument(new ev_base::EvXmlDoc()), m_pCurrentScript(nullptr), m_pSource(nullptr), m_mergedCount(0) {}

EvUiXmlLoader::~EvUiXmlLoader() {
  if (m_pDocument) m_pDocument->Clear();
}

std::string EvUiXmlLoader::Where(const EvXmlNode* node) const {
  char line[32];
  snprintf(line, sizeof line, ":%d", m_pSource ? m_pSource->LineOf(node) : 0);
  return (m_pSource ? m_pSource->file : std::string("(element)")) + line;
}

void EvUiXmlLoader::LogAt(bool error, const EvXmlNode* node, const char* format, ...) {
  ev_base::EvLog* log = UiLog();
  if (!log) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const std::string where = Where(node);
  if (error)
    log->Error("[Xml Loader] %s: %s\n", where.c_str(), text);
  else
    log->Warn("[Xml Loader] %s: %s\n", where.c_str(), text);
}

bool EvUiXmlLoader::LoadFromFile(const char* path, EvUiWidget* parent, std::vector<int32_t>* ids) {
  const char* given = path ? path : "";
  // A document of its own for each load: a handler run during this load may
  // load another layout, which must not free the tree being read here.
  std::unique_ptr<ev_base::EvXmlDoc> document(new ev_base::EvXmlDoc());
  SUiXmlSource source;
  bool loaded = source.Load(document.get(), given);
  if (!loaded) {
    for (const std::string& prefix : EvUiGetDesktop().GetPaths()) {
      if (source.Load(document.get(), (prefix + given).c_str())) {
        loaded = true;
        break;
      }
    }
  }
  if (!loaded) {
    if (ev_base::EvLog* log = UiLog()) {
      log->Error("[EvUiXmlLoader::LoadFromFile] Parse file '%s'error\n", given);
      if (*document->GetLastError()) log->Error("%s\n", document->GetLastError());
    }
    m_pDocument = std::move(document);
    return false;
  }
  const bool ok = _ProcessRoot(document->GetRoot(), parent, ids, &source);
  m_pDocument = std::move(document);
  if (!ok) {
    if (ev_base::EvLog* log = UiLog()) log->Error("[EvUiXmlLoader::LoadFromFile] Process file '%s'error\n", given);
    return false;
  }
  m_pCurrentScript = nullptr;
  return true;
}

bool EvUiXmlLoader::_ProcessRoot(EvXmlNode* root, EvUiWidget* parent, std::vector<int32_t>* ids,
                                 const SUiXmlSource* source) {
  if (!root) return true;
  const SUiXmlSource* previousSource = m_pSource;
  auto previousMerged = std::move(m_merged);
  const size_t previousCount = m_mergedCount;
  m_merged.clear();
  m_mergedCount = 0;
  if (source) m_pSource = source;
  Context context{nullptr, nullptr, root, ids, 0};
  if (parent && parent->GetType() == UITYPE_LAYER)
    context.layer = static_cast<EvUiLayer*>(parent);
  else
    context.parent = parent;
  bool ok = true;
  const char* tag = root->GetName();
  if (strcmp(tag, "Ui") == 0) {
    m_pCurrentScript = nullptr;
    ok = _ProcessChildren(context);
  } else if (strcmp(tag, "SystemWidgets") == 0 || strcmp(tag, "Theme") == 0) {
    ok = _ProcessChildren(context);
  } else {
    if (ev_base::EvLog* log = UiLog()) log->Error("Invalid Tag Type '%s'\n", tag);
    ok = false;
  }
  m_pSource = previousSource;
  m_merged = std::move(previousMerged);
  m_mergedCount = previousCount;
  return ok;
}

// ---- the child dispatcher ----------------------------------------------------------------

namespace {

enum Handling {
  H_CONTAINER,      // Theme, Templates, SystemWidgets
  H_WIDGETS,        // Widgets: without the id list
  H_LAYER,
  H_WIDGET,         // any widget tag; its type from the type table
  H_BACKGROUND,
  H_HIGHLIGHT,
  H_COVER,
  H_SEQUENCE,
  H_COVERMODEL,
  H_HINT,
  H_BORDER,
  H_BORDERIMAGE,
  H_HYPERLINK,
  H_FLICKER,
  H_ANCHORS,
  H_ANIMATES,
  H_SCRIPT,
  H_SCRIPTS,
  H_SUBELEMENT,     // a per-type sub-element, read by its widget type
  H_UNKNOWN,
};

struct HandlingEntry {
  Handling handling;
  int type;  // the widget type of an H_WIDGET tag
};

Handling HandlingOf(const char* tag, int* type) {
  typedef std::unordered_map<std::string_view, HandlingEntry, EvXmlName::Hash> Table;
  static const Table table = [] {
    Table t = {
        {"Theme", {H_CONTAINER, 0}},
        {"Templates", {H_CONTAINER, 0}},
        {"SystemWidgets", {H_CONTAINER, 0}},
        {"Widgets", {H_WIDGETS, 0}},
        {"Layer", {H_LAYER, 0}},
        {"BackgroundImage", {H_BACKGROUND, 0}},
        {"HighlightImage", {H_HIGHLIGHT, 0}},
        {"CoverImage", {H_COVER, 0}},
        {"ImageSequence", {H_SEQUENCE, 0}},
        {"CoverModel", {H_COVERMODEL, 0}},
        {"Hint", {H_HINT, 0}},
        {"Border", {H_BORDER, 0}},
        {"BorderImage", {H_BORDERIMAGE, 0}},
        {"HyperLink", {H_HYPERLINK, 0}},
        {"Flicker", {H_FLICKER, 0}},
        {"Anchors", {H_ANCHORS, 0}},
        {"Animates", {H_ANIMATES, 0}},
        {"Script", {H_SCRIPT, 0}},
        {"Scripts", {H_SCRIPTS, 0}},
        // The sub-elements each widget type reads for its own parts.
        {"NormalImage", {H_SUBELEMENT, 0}},
        {"PushedImage", {H_SUBELEMENT, 0}},
        {"DisabledImage", {H_SUBELEMENT, 0}},
        {"CheckImage", {H_SUBELEMENT, 0}},
        {"CheckDisabledImage", {H_SUBELEMENT, 0}},
        {"HighlightCheckArea", {H_SUBELEMENT, 0}},
        {"TitleBarButton", {H_SUBELEMENT, 0}},
        {"CloseButton", {H_SUBELEMENT, 0}},
        {"HyperLineImage", {H_SUBELEMENT, 0}},
        {"HandleImage", {H_SUBELEMENT, 0}},
        {"TopButton", {H_SUBELEMENT, 0}},
        {"BottomButton", {H_SUBELEMENT, 0}},
        {"LeftButton", {H_SUBELEMENT, 0}},
        {"RightButton", {H_SUBELEMENT, 0}},
        {"ColumnButton", {H_SUBELEMENT, 0}},
        {"SelectImage", {H_SUBELEMENT, 0}},
        {"ProgressBarImage", {H_SUBELEMENT, 0}},
        {"ProgressLeadingImage", {H_SUBELEMENT, 0}},
        {"DropdownButton", {H_SUBELEMENT, 0}},
        {"Editor", {H_SUBELEMENT, 0}},
        {"DropdownList", {H_SUBELEMENT, 0}},
        {"TabItem", {H_SUBELEMENT, 0}},
        {"ExpandImage", {H_SUBELEMENT, 0}},
        {"ShrinkImage", {H_SUBELEMENT, 0}},
        {"RailwayImage", {H_SUBELEMENT, 0}},
        {"SliderBar", {H_SUBELEMENT, 0}},
        {"MenuList", {H_SUBELEMENT, 0}},
        {"Model", {H_SUBELEMENT, 0}},
    };
    // Widget tags are the type names from Widget on, but for Layer; a name
    // two types share stands for the first of them, and the tags above win.
    for (int i = 0; i < UITYPE_COUNT; ++i) {
      const char* name = UiGetTypeName(i);
      if (!name || EvUiDesktop::GetTypeByName(name) != i) continue;
      if (i >= UITYPE_WIDGET && i != UITYPE_LAYER) t.emplace(name, HandlingEntry{H_WIDGET, i});
    }
    return t;
  }();
  auto found = table.find(tag);
  if (found == table.end()) return H_UNKNOWN;
  if (found->second.handling == H_WIDGET) *type = found->second.type;
  return found->second.handling;
}

}  // namespace

bool EvUiXmlLoader::_ProcessChildren(const Context& context) {
  for (EvXmlNode* child = context.element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!child->IsElement()) continue;
    int type = 0;
    const Handling handling = HandlingOf(child->GetName(), &type);
    EvUiWidget* made = nullptr;
    bool ok = true;
    switch (handling) {
      case H_CONTAINER:
      case H_WIDGETS: {
        Context inner = context;
        inner.element = child;
        if (handling == H_WIDGETS) inner.ids = nullptr;
        ok = _ProcessChildren(inner);
        break;
      }
      case H_LAYER:
        ok = _Process_Layer(context, child, &made);
        break;
      case H_WIDGET:
        if (context.depth >= MAX_DEPTH) {
          LogAt(true, child, "'%s' is nested more than %d deep and is passed over", child->GetName(),
                static_cast<int>(MAX_DEPTH));
          break;
        }
        ok = _Process_Widget(context, child, type, &made);
        break;
      case H_SCRIPT:
        ok = _Process_Script(child);
        break;
      case H_SUBELEMENT:
        break;
      case H_UNKNOWN:
        LogAt(false, child, "unknown tag '%s' is passed over", child->GetName());
        break;
      default:
        if (!context.parent) {
          LogAt(false, child, "'%s' has no widget to act on and is passed over", child->GetName());
          break;
        }
        ok = _Process_Decoration(context.parent, child, handling);
        break;
    }
    if (!ok) {
      if (made) made->Release();
      return false;
    }
    if (!made) continue;
    if (context.ids) context.ids->push_back(made->getId());
    made->Refresh();
    if (!context.parent && context.layer) _PublishGlobal(made);
    made->Release();
  }
  return true;
}

bool EvUiXmlLoader::_Process_Decoration(EvUiWidget* widget, EvXmlNode* element, int kind) {
  switch (kind) {
    case H_BACKGROUND: return _Process_ImageSlot(widget, element, 0);
    case H_HIGHLIGHT: return _Process_ImageSlot(widget, element, 1);
    case H_COVER: return _Process_ImageSlot(widget, element, 2);
    case H_SEQUENCE: return _Process_ImageSequence(widget, element);
    case H_COVERMODEL: return _Process_CoverModel(widget, element);
    case H_HINT: return _Process_Hint(widget, element);
    case H_BORDER: return _Process_Border(widget, element);
    case H_BORDERIMAGE: return _Process_BorderImage(widget, element);
    case H_HYPERLINK: return _Process_HyperLink(widget, element);
    case H_FLICKER: return _Process_Flicker(widget, element);
    case H_ANCHORS: return _Process_Anchors(widget, element);
    case H_ANIMATES: return _Process_Animates(widget, element);
    case H_SCRIPTS: return _Process_Scripts(widget, element);
    default: return true;
  }
}

// ---- layers and widgets ----------------------------------------------------------------------

bool EvUiXmlLoader::_Process_Layer(const Context& context, EvXmlNode* element, EvUiWidget** out) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  const char* name = element->GetAttribute("Name");
  if (desktop.GetDebug())
    if (ev_base::EvLog* log = UiLog()) log->Info("[Xml Loader] Process Node(TagName=%s, Name=%s)\n", "Layer", name);
  _CheckAttributes(element, false);
  if (!*name) {
    // Such a layer could be neither found again nor named.
    LogAt(false, element, "a Layer without a Name is passed over");
    return true;
  }
  EvUiLayer* layer = nullptr;
  if (!desktop.FindLayerByName(name, &layer)) {
    EvUiWidgetFactory* factory = desktop.GetWidgetFactory();
    EvUiWidget* made = factory ? factory->CreateWidget(UITYPE_LAYER, "") : nullptr;
    if (!made) return false;
    layer = static_cast<EvUiLayer*>(made);
    if (!desktop.AddLayer(layer, false)) {
      layer->Release();
      return false;
    }
  }
  _ProcessAttrib_Layer(layer, element);
  Context inner{nullptr, layer, element, nullptr, context.depth + 1};
  const bool ok = _ProcessChildren(inner);
  *out = layer;
  return ok;
}

bool EvUiXmlLoader::_ProcessAttrib_Layer(EvUiWidget* layer, EvXmlNode* element) {
  const char* show = element->GetAttribute("Show");
  if (strcmp(show, "true") == 0)
    layer->Show();
  else if (strcmp(show, "false") == 0)
    layer->Hide();
  else if (*show)
    LogAt(false, element, "Show '%s' is neither true nor false", show);
  const char* name = element->GetAttribute("Name");
  if (*name) layer->SetName(name, "");
  return true;
}

bool EvUiXmlLoader::_AddToParent(const Context& context, EvUiWidget* widget) {
  if (context.parent) return context.parent->AddChild(widget);
  if (context.layer) return context.layer->AddChild(widget);
  return EvUiGetDesktop().AddWidget(widget, false);
}

bool EvUiXmlLoader::_Process_Widget(const Context& context, EvXmlNode* element, int type, EvUiWidget** out) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  const char* tag = element->GetName();
  const char* name = element->GetAttribute("Name");
  if (desktop.GetDebug())
    if (ev_base::EvLog* log = UiLog()) log->Info("[Xml Loader] Process Node(TagName=%s, Name=%s)\n", tag, name);
  EvUiWidget* widget = nullptr;
  if (context.parent && context.parent->FindChild(context.parent->GetFullName() + "." + name, &widget, false)) {
    if (!desktop.GetSameName()) {
      LogAt(true, element, "'%s' is already a child of '%s' and EnableSameName is off", name,
            context.parent->GetFullName().c_str());
      widget->Release();
      return false;
    }
  } else {
    EvUiWidgetFactory* factory = desktop.GetWidgetFactory();
    widget = factory ? factory->CreateWidget(type, "") : nullptr;
    if (!widget) return false;
    if (!_AddToParent(context, widget)) {
      widget->Release();
      return false;
    }
  }
  if (type != UITYPE_WIDGET) {
    const char* className = UiGetTypeClassName(type);
    if (!className || strcmp(widget->GetClassType()->GetName(), className) != 0) {
      LogAt(true, element, "'%s' is reused but is a %s, not a %s", widget->GetFullName().c_str(),
            widget->GetClassType()->GetName(), className ? className : "?");
      widget->Release();
      return false;
    }
  }
  *out = widget;
  const bool button = type == UITYPE_BUTTON || type == UITYPE_CHECKBUTTON;
  if (!(button ? _ProcessAttrib_Button(widget, element) : _ProcessAttrib_Widget(widget, element))) return false;
  _ProcessAttrib_Type(widget, element);
  Context inner{widget, nullptr, element, nullptr, context.depth + 1};
  if (!_ProcessChildren(inner)) return false;
  return _Process_SubElements(widget, element, context.depth + 1);
}

}  // namespace ui
