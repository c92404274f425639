// The layout value syntax, the templates an element inherits and the
// attributes every widget element understands.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <initializer_list>

#include "base/data/ev_xml.h"
#include "ui/evui_base.h"
#include "ui/evui_desktop.h"
#include "ui/evui_language.h"
#include "ui/evui_theme.h"
#include "ui/evui_value.h"
#include "ui/evui_widget.h"
#include "ui/evui_xml.h"
#include "evui_xml_private.h"

namespace ui {

// ---- values --------------------------------------------------------------------------------

void EvUiXmlValues::Bad(const EvXmlName& name, const char* value, const char* what) const {
  m_pLoader->LogAt(false, m_pElement, "%s=\"%.64s\" is not %s", name.text, value, what);
}

namespace {

// ReadInt over [text, end): the pieces of a list are read in place.
void ReadIntIn(const char* text, const char* end, int32_t* out, bool* clean) {
  const char* p = text;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int64_t v = 0;
  bool digits = false;
  bool overflow = false;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    digits = true;
    v = v * 10 + (*p - '0');
    if (v > 0x80000000LL) {
      v = 0x80000000LL;
      overflow = true;
    }
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  *out = static_cast<int32_t>(v);
  *clean = digits && !overflow && p == end;
}

}  // namespace

bool EvUiXmlValues::ReadInt(const char* text, int32_t* out, bool* clean) {
  ReadIntIn(text, text + strlen(text), out, clean);
  return true;
}

bool EvUiXmlValues::ReadReal(const char* text, double* out, bool* clean) {
  // Decimal only: sign, digits, a point, digits, an exponent; "inf", "nan"
  // and hexadecimal forms read as far as the decimal digits go.
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (*p >= '0' && *p <= '9') ++p, digits = true;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p, digits = true;
  }
  if (digits && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') ++e;
      p = e;
    }
  }
  double v = 0.0;
  if (digits) {
    const std::string number(start, static_cast<size_t>(p - start));
    v = strtod(number.c_str(), nullptr);
  }
  bool finite = std::isfinite(v);
  if (!finite) v = 0.0;
  *out = v;
  *clean = digits && finite && *p == 0;
  return true;
}

int EvUiXmlValues::ReadInts(const char* text, int32_t* out, int n, bool* clean) {
  int count = 0;
  bool allClean = true;
  const char* p = text;
  while (count < n) {
    const char* comma = strchr(p, ',');
    const char* end = comma ? comma : p + strlen(p);
    bool pieceClean = false;
    int32_t v = 0;
    ReadIntIn(p, end, &v, &pieceClean);
    // A piece without a digit ends the numbers, as the C library's reader would.
    bool hasDigit = false;
    for (const char* c = p; c < end && !hasDigit; ++c) hasDigit = *c >= '0' && *c <= '9';
    if (!hasDigit) {
      allClean = false;
      break;
    }
    out[count++] = v;
    allClean = allClean && pieceClean;
    if (!comma) break;
    p = comma + 1;
    if (count == n) allClean = false;  // more pieces than numbers wanted
  }
  *clean = allClean && count == n;
  return count;
}

bool EvUiXmlValues::BoolOf(const EvXmlName& name, bool* out) const {
  const char* v = Text(name);
  if (!*v) return false;
  if (strcmp(v, "true") == 0) {
    *out = true;
    return true;
  }
  if (strcmp(v, "false") == 0) {
    *out = false;
    return true;
  }
  Bad(name, v, "true or false");
  return false;
}

bool EvUiXmlValues::ColourOf(const EvXmlName& name, uint32_t* out) const {
  const char* v = Text(name);
  if (!*v) return false;
  UiParseColor(v, out);
  // Only the digits after the first character count; anything else is noted.
  const char* p = v + 1;
  size_t digits = 0;
  while (isxdigit(static_cast<unsigned char>(*p))) ++p, ++digits;
  if (*p || digits == 0 || digits > 8) Bad(name, v, "a colour #AARRGGBB");
  return true;
}

bool EvUiXmlValues::IntOf(const EvXmlName& name, int32_t* out) const {
  const char* v = Text(name);
  if (!*v) return false;
  bool clean = false;
  ReadInt(v, out, &clean);
  if (!clean) Bad(name, v, "an integer");
  return true;
}

bool EvUiXmlValues::RealOf(const EvXmlName& name, double* out) const {
  const char* v = Text(name);
  if (!*v) return false;
  bool clean = false;
  ReadReal(v, out, &clean);
  if (!clean) Bad(name, v, "a number");
  return true;
}

bool EvUiXmlValues::RectOf(const EvXmlName& name, SUiRect* out) const {
  const char* v = Text(name);
  if (!*v) return false;
  *out = SUiRect(0, 0, 0, 0);
  if (strlen(v) >= UI_PAIR_TEXT_LIMIT) {
    Bad(name, v, "a rectangle x,y,w,h shorter than 256 characters");
    return true;
  }
  int32_t n[4] = {0, 0, 0, 0};
  bool clean = false;
  const int count = ReadInts(v, n, 4, &clean);
  if (count > 0) out->left = n[0];
  if (count > 1) out->top = n[1];
  if (count == 4) {
    out->right = UiSaturate(static_cast<int64_t>(n[0]) + n[2] - 1);
    out->bottom = UiSaturate(static_cast<int64_t>(n[1]) + n[3] - 1);
  }
  if (!clean) Bad(name, v, "a rectangle x,y,w,h");
  return true;
}

bool EvUiXmlValues::PairOf(const EvXmlName& name, int32_t* a, int32_t* b) const {
  const char* v = Text(name);
  if (!*v) return false;
  int32_t n[2] = {0, 0};
  bool clean = false;
  const int count = strlen(v) < UI_PAIR_TEXT_LIMIT ? ReadInts(v, n, 2, &clean) : 0;
  if (!clean) Bad(name, v, "a pair x,y");
  if (count < 2) return false;
  *a = n[0];
  *b = n[1];
  return true;
}

// ---- attribute names -----------------------------------------------------------------------

namespace {

// Every element's names are checked against one of these: a table of
// slots by the XML look-up key, which is cheaper than a hash of every byte.
class AttributeNames {
 public:
  AttributeNames(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const std::string_view n(name);
      size_t at = EvXmlName::Key(n.data(), n.size()) & (SLOTS - 1);
      while (!m_slots[at].empty() && m_slots[at] != n) at = (at + 1) & (SLOTS - 1);
      m_slots[at] = n;
    }
  }
  size_t count(const char* name) const {
    const std::string_view n(name);
    for (size_t at = EvXmlName::Key(n.data(), n.size()) & (SLOTS - 1);; at = (at + 1) & (SLOTS - 1)) {
      if (m_slots[at].empty()) return 0;
      if (m_slots[at] == n) return 1;
    }
  }

 private:
  enum { SLOTS = 256 };  // over three times the names: short probes, always a free slot
  std::string_view m_slots[SLOTS];
};

// Every attribute a widget element may carry: the common ones, Inherit, and
// those each widget type reads for itself.
const AttributeNames& WidgetAttributes() {
  static const AttributeNames names = {
      "Name", "Inherit", "Location", "Text", "TextColor", "TextFont", "TextSize", "TextShadowOffset",
      "TextShadowColor", "HighlightColor", "ClipText", "ClipChildren", "AlignCol", "AlignLine", "Show",
      "Active", "MouseEvent", "KeyboardEvent", "BackgroundColor", "DragOut", "DragIn", "Enable", "Size",
      "Sound", "Transparency", "FadeInTime", "FadeOutTime", "HandleMove", "Pick",
      // per widget type
      "ColSpacing", "LineSpacing", "PushedOffset", "CheckStyle", "CheckTextColor", "Movable", "AutoScrollV",
      "AutoScrollH", "EscapeHide", "EnableInput", "MultiLine", "WordWrap", "Password", "TabEvent",
      "PasswordChar", "AutoSizeV", "AutoSizeH", "RichText", "RichTextFile", "MaxChar", "NumberOnly",
      "LeftScrollBar", "DrawHeader", "HoverSelect", "MultiSelect", "AutoResize", "LeadingWidth", "ShowLeading",
      "Value", "SelectTab", "TitleBarText", "Animations"};
  return names;
}

const AttributeNames& LayerAttributes() {
  static const AttributeNames names = {"Name", "Show"};
  return names;
}

}  // namespace

void EvUiXmlLoader::_CheckAttributes(EvXmlNode* element, bool widget) {
  const auto& known = widget ? WidgetAttributes() : LayerAttributes();
  const char* name = nullptr;
  for (bool more = element->FirstAttribute(&name, nullptr); more; more = element->NextAttribute(&name, nullptr))
    if (!known.count(name)) LogAt(false, element, "unknown attribute '%s' of '%s' is passed over", name,
                                  element->GetName());
}

// ---- templates -----------------------------------------------------------------------------

void EvUiXmlLoader::_ApplyInherit(EvUiWidget* widget, EvXmlNode* element) {
  const std::string inherit = element->GetAttribute("Inherit");
  if (inherit.empty()) return;
  EvUiThemeList* themes = EvUiGetDesktop().GetThemeList();
  EvUiTheme* theme = themes ? themes->GetCurrent() : nullptr;
  // The templates that made this element, when a merge made it.
  std::vector<const EvUiTemplate*> made;
  auto found = m_merged.find(element);
  if (found != m_merged.end()) made = found->second;
  size_t from = 0;
  for (;;) {
    const size_t comma = inherit.find(',', from);
    const std::string name = inherit.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    EvUiTemplate* item = theme ? theme->FindTemplate(name) : nullptr;
    if (!item) {
      if (ev_base::EvLog* log = UiLog())
        log->Error("[EvUiXmlLoader::_ProcessAttrib_Widget] Template '%s' not found!\n", name.c_str());
    } else if (item->AcceptsType(widget->GetType()) && item->GetElement()) {
      bool cycle = false;
      for (const EvUiTemplate* t : made) cycle = cycle || t == item;
      if (cycle) {
        LogAt(true, element, "template '%s' would inherit itself and is passed over", name.c_str());
      } else if (m_mergedCount >= MAX_MERGED_ELEMENTS) {
        LogAt(true, element, "template '%s' passed over: templates made more than %d elements", name.c_str(),
              static_cast<int>(MAX_MERGED_ELEMENTS));
      } else {
        std::vector<EvXmlNode*> created;
        EvUiTemplate::MergeElement(element, item->GetElement(), true, &created);
        if (!created.empty()) {
          std::vector<const EvUiTemplate*> by = made;
          by.push_back(item);
          for (EvXmlNode* node : created) m_merged[node] = by;
          m_mergedCount += created.size();
        }
      }
    }
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
}

// ---- the common attributes ---------------------------------------------------------------------

bool EvUiXmlLoader::_ProcessAttrib_Widget(EvUiWidget* widget, EvXmlNode* element) {
  widget->Reset();
  _ApplyInherit(widget, element);
  _CheckAttributes(element, true);
  const EvUiXmlValues v(this, element);
  EvUiLanguageTable* language = EvUiGetDesktop().GetLanguageTable();
  auto localised = [language](const char* text) -> std::string {
    return language && *text ? language->GetText(text) : text;
  };
  const std::string font = localised(v.Text("TextFont"));
  const std::string size = localised(v.Text("TextSize"));

  bool on = false;
  auto flag = [&](const EvXmlName& name, uint32_t bits) {
    if (v.Bool(name, &on)) widget->ModifyFlag(on ? bits : 0, on ? 0 : bits);
  };
  if (v.Bool("Show", &on)) {
    if (on)
      widget->Show();
    else
      widget->Hide();
  }
  flag("Active", UIFLAG_ACTIVE);
  flag("MouseEvent", UIFLAG_MOUSEEVENT);
  flag("KeyboardEvent", UIFLAG_KEYBOARDEVENT);
  flag("Pick", UIFLAG_PICK);
  SUiRect rect;
  if (v.Rect("Location", &rect)) widget->SetRect(rect, false, true, true);
  uint32_t colour = 0;
  if (v.Colour("BackgroundColor", &colour)) widget->SetBackgroundColorValue(colour);
  if (v.Colour("TextColor", &colour)) widget->SetTextColorValue(colour);
  if (!size.empty()) {
    int32_t n = 0;
    bool clean = false;
    EvUiXmlValues::ReadInt(size.c_str(), &n, &clean);
    if (!clean) LogAt(false, element, "TextSize=\"%.64s\" is not an integer", size.c_str());
    if (n > 0) widget->m_iTextSize = n;
  }
  if (!font.empty()) widget->SetFontName(font);
  if (v.Has("Name")) widget->SetName(v.Text("Name"), "");
  if (v.Has("Text")) widget->SetTextString(v.Text("Text"));
  int32_t a = 0;
  int32_t b = 0;
  if (v.Pair("TextShadowOffset", &a, &b)) widget->m_shadowOffset = SUiPoint(a, b);
  if (v.Colour("TextShadowColor", &colour)) widget->m_dwShadowColor = colour;
  if (v.Colour("HighlightColor", &colour)) {
    widget->m_dwHighlightColor = colour;
    widget->m_bHasHighlightColor = true;
  }
  if (v.Bool("ClipText", &on)) widget->m_bClipText = on;
  // The text size, shadow, highlight and clip are written directly above.
  widget->NoteChange();
  if (v.Bool("ClipChildren", &on)) widget->SetClipChildren(on);
  const char* alignCol = v.Text("AlignCol");
  const char* alignLine = v.Text("AlignLine");
  const uint32_t align = widget->GetTextAlign();
  int column = -1;
  if (strcmp(alignCol, "LEFT") == 0) column = UIALIGN_LEFT;
  if (strcmp(alignCol, "CENTER") == 0) column = UIALIGN_CENTER;
  if (strcmp(alignCol, "RIGHT") == 0) column = UIALIGN_RIGHT;
  if (column >= 0)
    widget->SetTextAlign((align & 0xFFFF0000u) | static_cast<uint32_t>(column));
  else if (*alignCol)
    LogAt(false, element, "AlignCol=\"%.64s\" is not LEFT, CENTER or RIGHT", alignCol);
  int line = -1;
  if (strcmp(alignLine, "TOP") == 0) line = UIALIGN_TOP;
  if (strcmp(alignLine, "CENTER") == 0) line = UIALIGN_VCENTER;
  if (strcmp(alignLine, "BOTTOM") == 0) line = UIALIGN_BOTTOM;
  if (line >= 0)
    widget->SetTextAlign((widget->GetTextAlign() & 0xFFFFu) | static_cast<uint32_t>(line) << 16);
  else if (*alignLine)
    LogAt(false, element, "AlignLine=\"%.64s\" is not TOP, CENTER or BOTTOM", alignLine);
  flag("DragOut", UIFLAG_DRAGOUT_MOVE | UIFLAG_DRAGOUT_CLICK | UIFLAG_DRAGOUT_OTHER);
  flag("DragIn", UIFLAG_DRAGIN);
  if (v.Bool("Enable", &on)) {
    if (on)
      widget->Enable();
    else
      widget->Disable();
  }
  if (v.Pair("Size", &a, &b)) widget->SetSize(a, b);
  if (v.Has("Sound")) widget->SetSound(v.Text("Sound"));
  double real = 0.0;
  if (v.Real("Transparency", &real)) {
    const float t = static_cast<float>(real);
    widget->SetTransparency(t);
    if (widget->GetAlpha() > t) widget->SetAlpha(t);
  }
  if (v.Real("FadeInTime", &real)) widget->SetFadeInTime(static_cast<float>(real));
  if (v.Real("FadeOutTime", &real)) widget->SetFadeOutTime(static_cast<float>(real));
  if (v.Bool("HandleMove", &on)) widget->SetMovable(on);
  return true;
}

}  // namespace ui
