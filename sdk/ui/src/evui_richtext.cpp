// Rich text items and lines, and the UiRichText reader and writer.
#include "ui/evui_richtext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/data/ev_xml.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_value.h"

namespace ui {

// ---- items --------------------------------------------------------------------------

SUiRichTextItem::SUiRichTextItem()
    : kind(TEXT),
      fontSize(0),
      color(0xFFFFFFFFu),
      underline(0),
      centerline(0),
      colorSpeed{0, 0, 0, 0},
      param1(0),
      param2(0),
      spacing(0),
      locked(0),
      shadowColor(0),
      width(0),
      height(0),
      rect{0, 0, 0, 0},
      selection{0, 0},
      selectionRect{0, 0, 0, 0},
      layout{},
      image(nullptr),
      sequence(nullptr),
      model(nullptr) {}

SUiRichTextItem::SUiRichTextItem(const SUiRichTextItem& other) : SUiRichTextItem() { CopyFrom(other); }

SUiRichTextItem& SUiRichTextItem::operator=(const SUiRichTextItem& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

SUiRichTextItem::~SUiRichTextItem() { ReleaseObjects(); }

void SUiRichTextItem::CopyFrom(const SUiRichTextItem& o) {
  // References first, so an item holding the same object keeps it alive.
  if (o.image) o.image->AddRef();
  if (o.sequence) o.sequence->AddRef();
  if (o.model) o.model->AddRef();
  ReleaseObjects();
  kind = o.kind;
  text = o.text;
  font = o.font;
  fontSize = o.fontSize;
  color = o.color;
  underline = o.underline;
  centerline = o.centerline;
  std::memcpy(colorSpeed, o.colorSpeed, sizeof colorSpeed);
  link = o.link;
  param1 = o.param1;
  param2 = o.param2;
  strParam = o.strParam;
  spacing = o.spacing;
  locked = o.locked;
  shadowColor = o.shadowColor;
  width = o.width;
  height = o.height;
  std::memcpy(rect, o.rect, sizeof rect);
  std::memcpy(selection, o.selection, sizeof selection);
  std::memcpy(selectionRect, o.selectionRect, sizeof selectionRect);
  std::memcpy(layout, o.layout, sizeof layout);
  image = o.image;
  sequence = o.sequence;
  model = o.model;
}

void SUiRichTextItem::ReleaseObjects() {
  if (image) image->Release();
  if (sequence) sequence->Release();
  if (model) model->Release();
  image = nullptr;
  sequence = nullptr;
  model = nullptr;
}

void SUiRichTextItem::Reset() {
  kind = TEXT;
  text.clear();
  font.clear();
  strParam.clear();
  fontSize = 0;
  color = 0xFFFFFFFFu;
  underline = centerline = 0;
  std::memset(colorSpeed, 0, sizeof colorSpeed);
  link.Clear();
  param1 = param2 = 0;
  spacing = 0;
  locked = 0;
  shadowColor = 0;
  width = height = 0;
  ReleaseObjects();
}

void SUiRichTextItem::SetImage(IUiImage* value) {
  if (value) value->AddRef();
  if (image) image->Release();
  image = value;
}

void SUiRichTextItem::SetModel(IUiModel* value) {
  if (value) value->AddRef();
  if (model) model->Release();
  model = value;
}

int32_t SUiRichTextItem::SetImageSequence(EvUiImageSequence* given) {
  if (sequence) sequence->Release();
  sequence = nullptr;
  if (!given) return 0;
  IUiImageFactory* factory = EvUiGetDesktop().GetImageFactory();
  EvUiImageSequence* copy = factory ? factory->CreateImageSequence() : nullptr;
  if (!copy) return 0;
  copy->CopyFrom(given);
  copy->Restart();
  for (int32_t i = 0; i < copy->GetFrameCount(); ++i) copy->GetFrame(i)->m_iTile = 1;
  sequence = copy;
  return copy->GetFrameCount();
}

void SUiRichTextItem::SetSelection(int32_t first, int32_t last, char passwordChar) {
  selection[0] = first;
  selection[1] = last;
  IUiFontManager* fonts = EvUiGetDesktop().GetFontManager();
  const std::string shown = passwordChar ? std::string(text.size(), passwordChar) : text;
  const int32_t a = fonts ? fonts->GetTextWidth(shown.c_str(), first, fontSize, font.c_str()) : 0;
  const int32_t b = fonts ? fonts->GetTextWidth(shown.c_str(), last, fontSize, font.c_str()) : 0;
  selectionRect[0] = UiAdd(rect[0], a);
  selectionRect[1] = rect[1];
  selectionRect[2] = UiAdd(rect[0], b);
  selectionRect[3] = rect[3];
}

// ---- lines --------------------------------------------------------------------------

SUiRichTextItem* SUiRichTextLine::GetItem(int32_t index) {
  return index >= 0 && index < GetItemCount() ? &items[size_t(index)] : nullptr;
}

int32_t SUiRichTextLine::IndexOf(const SUiRichTextItem* item) const {
  for (size_t i = 0; i < items.size(); ++i)
    if (&items[i] == item) return int32_t(i);
  return -1;
}

SUiRichTextItem* SUiRichTextLine::NextItem(const SUiRichTextItem* item) {
  const int32_t i = IndexOf(item);
  return i < 0 ? nullptr : GetItem(i + 1);
}

SUiRichTextItem* SUiRichTextLine::PrevItem(const SUiRichTextItem* item) {
  const int32_t i = IndexOf(item);
  return i <= 0 ? nullptr : GetItem(i - 1);
}

int32_t SUiRichTextLine::GetLength() const {
  int32_t n = 0;
  for (const SUiRichTextItem& item : items) n += item.GetLength();
  return n;
}

bool SUiRichTextLine::InsertItem(const SUiRichTextItem& item, int32_t index) {
  if (index > GetItemCount()) return false;
  if (index < 0 || index == GetItemCount())
    items.push_back(item);
  else
    items.insert(items.begin() + index, item);
  return true;
}

bool SUiRichTextLine::RemoveItem(const SUiRichTextItem* item) {
  const int32_t i = IndexOf(item);
  if (i >= 0) items.erase(items.begin() + i);
  return true;
}

// ---- reading ------------------------------------------------------------------------

namespace {



bool Named(const EvXmlNode* node, const char* name) {
  return node->IsElement() && std::strcmp(node->GetName(), name) == 0;
}

void ReadPicture(const EvXmlNode* e, SUiRichTextItem* item) {
  const char* alphaText = e->GetAttribute("Transparency");
  const double transparency = *alphaText ? std::atof(alphaText) : 1.0;
  IUiImageFactory* factory = EvUiGetDesktop().GetImageFactory();
  IUiImage* image = factory ? factory->CreateImage(e->GetAttribute("File")) : nullptr;
  if (!image) return;
  // A picture written without a source rectangle has no "Source" at all.
  SUiRect source;
  const char* sourceText = e->GetAttribute("Source");
  if (*sourceText && UiParseRect(sourceText, &source)) image->SetSourceRect(source);
  image->SetTransparency(transparency);
  uint32_t colour = 0;
  if (*e->GetAttribute("Color") && UiParseColor(e->GetAttribute("Color"), &colour)) image->m_dwColor = colour;
  if (*e->GetAttribute("ColorOp")) image->m_iColorMode = std::atoi(e->GetAttribute("ColorOp"));
  image->m_iTile = 1;
  item->kind = SUiRichTextItem::IMAGE;
  item->SetImage(image);
  image->Release();
}

void ReadModel(const EvXmlNode* e, SUiRichTextItem* item) {
  const char* alphaText = e->GetAttribute("alpha");
  const double alpha = *alphaText ? std::atof(alphaText) : 1.0;
  IUiModelFactory* factory = EvUiGetDesktop().GetModelFactory();
  IUiModel* model = factory ? factory->CreateModel(e->GetAttribute("file")) : nullptr;
  if (!model) return;
  model->SetTransparency(alpha);
  item->kind = SUiRichTextItem::MODEL;
  item->SetModel(model);
  if (*e->GetAttribute("width")) item->width = std::atoi(e->GetAttribute("width"));
  if (*e->GetAttribute("height")) item->height = std::atoi(e->GetAttribute("height"));
  if (*e->GetAttribute("pose")) model->PlayPose(e->GetAttribute("pose"));
  if (*e->GetAttribute("scale")) {
    const float s = float(std::atof(e->GetAttribute("scale")));
    model->m_scale[0] = model->m_scale[1] = model->m_scale[2] = s;
  }
  model->Release();
}

void ReadItem(const EvXmlNode* e, SUiRichTextItem* item) {
  item->Reset();
  item->text = e->GetAttribute("text");
  if (*e->GetAttribute("font")) item->font = e->GetAttribute("font");
  if (*e->GetAttribute("fontsize")) item->fontSize = std::atoi(e->GetAttribute("fontsize"));
  if (*e->GetAttribute("param1")) item->param1 = std::atoi(e->GetAttribute("param1"));
  if (*e->GetAttribute("param2")) item->param2 = std::atoi(e->GetAttribute("param2"));
  item->strParam = e->GetAttribute("strParam");
  uint32_t colour = 0;
  if (std::strlen(e->GetAttribute("color")) > 1 && UiParseColor(e->GetAttribute("color"), &colour))
    item->color = colour;
  if (std::strlen(e->GetAttribute("shadowColor")) > 1 && UiParseColor(e->GetAttribute("shadowColor"), &colour))
    item->shadowColor = colour;
  const char* link = e->GetAttribute("hlink");
  if (*link) {
    UiRichLink parsed;
    if (UiParseLink(link, &parsed)) item->link = parsed;
  }
  item->underline = std::strcmp(e->GetAttribute("underline"), "true") == 0;
  item->centerline = std::strcmp(e->GetAttribute("centerline"), "true") == 0;
  const char* type = e->GetAttribute("type");
  if (std::strcmp(type, "IMAGE") == 0) {
    for (const EvXmlNode* c = e->GetFirstChild(); c; c = c->GetNextSibling())
      if (Named(c, "Image")) ReadPicture(c, item);
  } else if (std::strcmp(type, "MODEL") == 0) {
    for (const EvXmlNode* c = e->GetFirstChild(); c; c = c->GetNextSibling())
      if (Named(c, "Model")) ReadModel(c, item);
  }
}

}  // namespace

bool EvUiRichText::ReadDocument(const void* rootNode) {
  const EvXmlNode* root = static_cast<const EvXmlNode*>(rootNode);
  if (!root || !Named(root, "UiRichText")) return true;
  for (const EvXmlNode* l = root->GetFirstChild(); l; l = l->GetNextSibling()) {
    if (!Named(l, "Line")) continue;
    m_workLine = SUiRichTextLine();
    for (const EvXmlNode* group = l->GetFirstChild(); group; group = group->GetNextSibling()) {
      if (!Named(group, "Items")) continue;
      for (const EvXmlNode* it = group->GetFirstChild(); it; it = it->GetNextSibling()) {
        if (!Named(it, "Item")) continue;
        ReadItem(it, &m_workItem);
        m_workLine.items.push_back(m_workItem);
      }
    }
    m_lines.push_back(m_workLine);
  }
  m_workLine = SUiRichTextLine();
  m_workItem.Reset();
  SplitHardBreaks();
  return true;
}

void EvUiRichText::SplitHardBreaks() {
  for (size_t li = 0; li < m_lines.size(); ++li) {
    for (size_t ii = 0; ii < m_lines[li].items.size(); ++ii) {
      SUiRichTextItem& item = m_lines[li].items[ii];
      if (item.kind != SUiRichTextItem::TEXT) continue;
      const size_t nl = item.text.find('\n');
      if (nl == std::string::npos || nl + 1 == item.text.size()) continue;
      SUiRichTextLine next;
      SUiRichTextItem rest = item;
      rest.text = item.text.substr(nl + 1);
      item.text.resize(nl);
      next.items.push_back(rest);
      SUiRichTextLine& cur = m_lines[li];
      next.items.insert(next.items.end(), cur.items.begin() + long(ii) + 1, cur.items.end());
      cur.items.erase(cur.items.begin() + long(ii) + 1, cur.items.end());
      m_lines.insert(m_lines.begin() + long(li) + 1, next);
      break;  // the new line is scanned next
    }
  }
}

bool EvUiRichText::LoadFromFile(const char* path, bool append, bool expand) {
  if (!append) Clear();
  ev_base::EvXmlDoc doc;
  bool loaded = path && doc.LoadFile(path, &EvUiTextFilter);
  if (!loaded && path) {
    for (const std::string& folder : EvUiGetDesktop().GetPaths())
      if ((loaded = doc.LoadFile((folder + path).c_str(), &EvUiTextFilter))) break;
  }
  if (!loaded) {
    if (ev_base::EvLog* log = UiLog()) log->Error("[EvUiRichText::LoadFromFile] Parse file '%s'error\n", path ? path : "");
    return false;
  }
  if (!ReadDocument(doc.GetRoot())) {
    if (ev_base::EvLog* log = UiLog()) log->Error("[EvUiRichText::LoadFromFile] Process file '%s'error\n", path);
    return false;
  }
  if (expand) ExpandCodes();
  return true;
}

bool EvUiRichText::LoadFromString(const char* xml, bool append, bool expand) {
  if (!append) Clear();
  if (!xml || !*xml) return false;
  ev_base::EvXmlDoc doc;
  if (!doc.LoadString(xml, &EvUiTextFilter)) return false;
  if (!ReadDocument(doc.GetRoot())) return false;
  if (expand) ExpandCodes();
  return true;
}

// ---- writing ------------------------------------------------------------------------

namespace {

void Attribute(std::string& out, const char* name, const std::string& value) {
  out += ' ';
  out += name;
  out += "=\"";
  out.append(value, 0, SUiRichTextItem::WRITE_LIMIT);
  out += '"';
}

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "#%x", v);
  return b;
}

}  // namespace

std::string EvUiRichText::ToXml() const {
  std::string out = "<UiRichText>\n";
  for (const SUiRichTextLine& line : m_lines) {
    if (line.items.empty()) {
      out += "  <Line/>";
      continue;
    }
    out += "  <Line><Items>\n";
    for (const SUiRichTextItem& item : line.items) {
      if (item.kind != SUiRichTextItem::TEXT && item.kind != SUiRichTextItem::IMAGE) continue;
      out += item.kind == SUiRichTextItem::TEXT ? "    <Item type=\"TEXT\"" : "    <Item type=\"IMAGE\"";
      if (!item.text.empty()) Attribute(out, "text", item.text);
      if (item.color != 0xFFFFFFFFu) Attribute(out, "color", Hex(item.color));
      if (item.shadowColor != 0) Attribute(out, "shadowColor", Hex(item.shadowColor));
      if (item.link.kind != 0) Attribute(out, "hlink", UiFormatLink(item.link));
      if (!item.font.empty()) Attribute(out, "font", item.font);
      if (item.fontSize != 0) Attribute(out, "fontsize", std::to_string(item.fontSize));
      if (item.param1 != 0) Attribute(out, "param1", std::to_string(item.param1));
      if (item.param2 != 0) Attribute(out, "param2", std::to_string(item.param2));
      if (!item.strParam.empty()) Attribute(out, "strParam", item.strParam);
      if (item.kind == SUiRichTextItem::TEXT) {
        out += " />\n";
        continue;
      }
      out += " >\n      <Image";
      if (const IUiImage* image = item.image) {
        if (!image->m_strFileName.empty()) Attribute(out, "File", image->m_strFileName);
        const SUiRect& s = image->m_rcSource;
        if (s.left || s.top || s.right || s.bottom)
          Attribute(out, "Source",
                    std::to_string(s.left) + "," + std::to_string(s.top) + "," + std::to_string(s.Width()) + "," +
                        std::to_string(s.Height()));
        if (std::fabs(image->m_dTransparency - 1.0) >= 1e-6) {
          char b[32];
          std::snprintf(b, sizeof b, "%.1f", image->m_dTransparency);
          Attribute(out, "Transparency", b);
        }
        if (image->m_iColorMode != 0) Attribute(out, "ColorOp", std::to_string(image->m_iColorMode));
      }
      out += " />\n    </Item>\n";
    }
    out += "  </Items></Line>\n";
  }
  out += "</UiRichText>\n";
  return out;
}

}  // namespace ui
