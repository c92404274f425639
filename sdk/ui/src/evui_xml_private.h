// Shared by the layout loader's sources: reading attribute values in the
// layout syntax. An absent or empty attribute changes nothing; a value that
// does not read in full keeps the documented fall-back and logs one warning
// naming the file and line.
#pragma once

#include <cstdint>

#include "base/data/ev_xml.h"
#include "ui/evui_types.h"

namespace ui {

class EvUiXmlLoader;

class EvUiXmlValues {
 public:
  EvUiXmlValues(EvUiXmlLoader* loader, EvXmlNode* element) : m_pLoader(loader), m_pElement(element) {}

  // Each reader first asks the element's name mask inline, so the many
  // names an element lacks cost no call.
  // "" when absent.
  const char* Text(const EvXmlName& name) const {
    return m_pElement->Lacks(name) ? "" : m_pElement->GetAttribute(name);
  }
  bool Has(const EvXmlName& name) const { return *Text(name) != 0; }
  // True for exactly "true" or "false".
  bool Bool(const EvXmlName& name, bool* out) const { return !m_pElement->Lacks(name) && BoolOf(name, out); }
  // First character skipped, then hexadecimal digits as far as they go.
  bool Colour(const EvXmlName& name, uint32_t* out) const {
    return !m_pElement->Lacks(name) && ColourOf(name, out);
  }
  // Decimal, as far as digits go ("12px" 12, "abc" 0).
  bool Int(const EvXmlName& name, int32_t* out) const { return !m_pElement->Lacks(name) && IntOf(name, out); }
  bool Real(const EvXmlName& name, double* out) const { return !m_pElement->Lacks(name) && RealOf(name, out); }
  // x,y,w,h: starts all zero; left and top as far as present, right and
  // bottom only with all four. True when the value is not empty.
  bool Rect(const EvXmlName& name, SUiRect* out) const { return !m_pElement->Lacks(name) && RectOf(name, out); }
  // True only with both numbers.
  bool Pair(const EvXmlName& name, int32_t* a, int32_t* b) const {
    return !m_pElement->Lacks(name) && PairOf(name, a, b);
  }

  // The readers of a text that is no attribute (a value already looked up).
  static bool ReadInt(const char* text, int32_t* out, bool* clean);
  static bool ReadReal(const char* text, double* out, bool* clean);
  // Numbers separated by ","; how many were read, and whether the text held
  // nothing else.
  static int ReadInts(const char* text, int32_t* out, int n, bool* clean);

 private:
  void Bad(const EvXmlName& name, const char* value, const char* what) const;
  bool BoolOf(const EvXmlName& name, bool* out) const;
  bool ColourOf(const EvXmlName& name, uint32_t* out) const;
  bool IntOf(const EvXmlName& name, int32_t* out) const;
  bool RealOf(const EvXmlName& name, double* out) const;
  bool RectOf(const EvXmlName& name, SUiRect* out) const;
  bool PairOf(const EvXmlName& name, int32_t* a, int32_t* b) const;

  EvUiXmlLoader* m_pLoader;
  EvXmlNode* m_pElement;
};

}  // namespace ui
