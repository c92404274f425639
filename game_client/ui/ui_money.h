// A money display and input: gold, silver and copper number fields with
// their coin icons, found under one widget path (".lbGold", ".lbSilver",
// ".lbCopper" and their ".lb...Icon" labels). Money is a 32-bit amount in
// copper (gold x 10,000 + silver x 100 + copper). Windows that show or take
// an amount embed one; its owner hears typing through changeHandlers.
//
// Failure rule: a layout without one of the children makes Attach answer
// false, what was found stays bound and Detach releases it. Reading never
// fails: texts without a number count 0, out-of-range texts are corrected
// for the next reading, and an overflowing sum reads as all bits set.
#pragma once

#include <cstdint>
#include <string>

#include "gs_business/business_rule_clt.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiWidget;
class EvUiEditBox;
}  // namespace ui

// The amount of three typed money texts: gold x 10000 + silver x 100 +
// copper as typed (a text holding no number counts 0), all bits set past 32
// bits; a gold text above 429496 is rewritten to "429496" and a silver or
// copper one above 99 to "99". A null text counts 0.
uint32_t ParseMoneyTexts(std::string* gold, std::string* silver, std::string* copper);

class EvUiMoney : public ui::IUiEventReceiver {
 public:
  enum { CHANGE_EVENT = 39, MAX_GOLD = 429496, MAX_PART = 99 };

  EvUiMoney() = default;
  EvUiMoney(const EvUiMoney&) = delete;
  EvUiMoney& operator=(const EvUiMoney&) = delete;
  ~EvUiMoney() override;

  bool Attach(const char* path);
  void Detach();
  // False, changing nothing, when silver or copper is above 99.
  bool SetParts(uint32_t gold, uint32_t silver, uint32_t copper);
  bool SetValue(uint32_t amount);
  bool Clear() { return SetParts(0, 0, 0); }
  uint32_t GetValue() const;
  uint32_t GetGold() const;
  uint32_t GetSilver() const;
  uint32_t GetCopper() const;
  void SetEditable(bool on);
  void SetHideZeroParts(bool on);
  void UpdateVisibility();
  void Show(bool on);
  ui::EvUiEditBox* GetField(int index) const { return index >= 0 && index < 3 ? m_fields[index] : nullptr; }
  ui::EvUiWidget* GetIcon(int index) const { return index >= 0 && index < 3 ? m_icons[index] : nullptr; }
  ui::EvUiWidget* GetRoot() const { return m_pRoot; }

  void OnFieldChanged(ui::EvUiWidget* sender, ui::SUiEvent* event);

  ui::EvUiEventHandlers changeHandlers;
  // The client price rules, for the windows that show prices in it.
  CBusinessRuleClt rule;

 private:
  bool m_bHideZeroParts = false;
  ui::EvUiWidget* m_pRoot = nullptr;
  ui::EvUiWidget* m_icons[3] = {nullptr, nullptr, nullptr};
  ui::EvUiEditBox* m_fields[3] = {nullptr, nullptr, nullptr};
};
