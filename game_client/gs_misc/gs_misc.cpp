#include "gs_misc/gs_misc.h"

#include "shared/misc/gs_localize.h"

namespace {

bool IsLeadByte(uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }

// BIG5 pairs that are not ideographs: symbols, the reserved and the
// user-defined areas.
bool InBig5Excluded(uint16_t code) {
  struct Range {
    uint16_t from, to;
  };
  static const Range excluded[] = {
      {0x8140, 0xA0FE}, {0xA140, 0xA3BF}, {0xA3C0, 0xA3FE}, {0xC6A1, 0xC8FE}, {0xF9D6, 0xFEFE}};
  for (const Range& r : excluded)
    if (code >= r.from && code <= r.to) return true;
  return false;
}

}  // namespace

CGsMisc::CGsMisc() { Reset(); }

void CGsMisc::Reset() {
  m_bAllowLetter = true;
  m_bAllowDigit = true;
  m_bAllowMulByte = true;
  m_dwCodePage = CODE_PAGE_GBK;
  m_strExtraChars.clear();
  m_customTable.clear();
}

void CGsMisc::SetCustomTable(const std::vector<uint16_t>& codes) {
  m_customTable.clear();
  if (codes.empty()) return;
  m_customTable.assign(65536, false);
  for (uint16_t code : codes) m_customTable[code] = true;
}

bool CGsMisc::IsAllowedPair(uint8_t lead, uint8_t trail) const {
  const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
  if (!m_customTable.empty()) return m_customTable[code];
  if (!m_bAllowMulByte) return false;
  if (m_dwCodePage != CODE_PAGE_BIG5) return true;
  const bool trailOk = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
  return lead >= 0xA1 && lead <= 0xF9 && trailOk && !InBig5Excluded(code);
}

bool CGsMisc::IsAllowedByte(uint8_t byte) const {
  if (!m_customTable.empty()) return m_customTable[byte];
  if (byte == ' ') return false;
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) return m_bAllowLetter;
  if (byte >= '0' && byte <= '9') return m_bAllowDigit;
  return m_strExtraChars.find(static_cast<char>(byte)) != std::string::npos;
}

bool CGsMisc::CheckName(const char* name) const {
  if (!name) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
  while (*p) {
    if (IsLeadByte(*p)) {
      // A lead byte at the end has no character to finish.
      if (!p[1] || !IsAllowedPair(p[0], p[1])) return false;
      p += 2;
      continue;
    }
    if (!IsAllowedByte(*p)) return false;
    ++p;
  }
  return true;
}

std::string CGsMisc::GetNameRuleText() const {
  std::string text = LanFind("msg_name_can_contain");
  if (m_bAllowDigit) text += std::string(LanFind("msg_name_digit")) + ",";
  if (m_bAllowLetter) text += std::string(LanFind("msg_name_letter")) + ",";
  if (m_bAllowMulByte) text += std::string(LanFind("msg_name_mulbytes")) + ",";
  if (!text.empty() && text.back() == ',') text.pop_back();
  return text;
}

CGsMisc* GetGsMisc() {
  static CGsMisc misc;
  return &misc;
}
