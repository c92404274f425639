// The misc game system's part the client's screens use: the role-name rule.
// A name passes when every character in it is allowed: with a custom
// character table in force, each single byte or double-byte pair must be
// marked in the table; otherwise a space never passes, ASCII letters and
// digits pass while their kinds are allowed, double-byte characters while
// they are allowed (under the BIG5 code page only the ideograph ranges), and
// any other single byte only when it is one of the extra characters. An
// empty name passes (its length is the caller's rule). The one object lives
// for the program and is reached through GetGsMisc().
//
// Failure rule: a null name, or a name that ends in the lead byte of a
// double-byte character without its trail byte, fails the check; nothing is
// read past the terminator. The rule text never fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CGsMisc {
 public:
  enum { CODE_PAGE_GBK = 936, CODE_PAGE_BIG5 = 950 };

  CGsMisc();

  // True when the name is made only of allowed characters.
  bool CheckName(const char* name) const;
  // "msg_name_can_contain" followed by the allowed kinds (digits, letters,
  // double-byte characters), separated by ",".
  std::string GetNameRuleText() const;

  // ---- the rule's settings -------------------------------------------------------
  void SetAllowLetter(bool on) { m_bAllowLetter = on; }
  void SetAllowDigit(bool on) { m_bAllowDigit = on; }
  void SetAllowMulByte(bool on) { m_bAllowMulByte = on; }
  void SetCodePage(uint32_t codePage) { m_dwCodePage = codePage; }
  // Single bytes allowed besides letters and digits (a space never is).
  void SetExtraChars(const std::string& chars) { m_strExtraChars = chars; }
  // A table of allowed codes (a single byte, or lead << 8 | trail) replaces
  // the kinds above; an empty list puts the kinds back in force.
  void SetCustomTable(const std::vector<uint16_t>& codes);
  bool HasCustomTable() const { return !m_customTable.empty(); }
  // Letters, digits and double-byte characters allowed, GBK, no extras.
  void Reset();

 private:
  bool IsAllowedPair(uint8_t lead, uint8_t trail) const;
  bool IsAllowedByte(uint8_t byte) const;

  bool m_bAllowLetter;
  bool m_bAllowDigit;
  bool m_bAllowMulByte;
  uint32_t m_dwCodePage;
  std::string m_strExtraChars;
  std::vector<bool> m_customTable;  // 65536 marks while in force
};

CGsMisc* GetGsMisc();
