// The least money fields until the money helpers of the trading windows
// exist: gold, silver and copper edit boxes found under one widget path
// (".lbGold", ".lbSilver", ".lbCopper" with their ".lb...Icon" labels), the
// amount they show, made editable and cleared. Silver and copper above 99
// are refused; an amount that does not fit 32 bits reads as all bits set.
#pragma once

#include <cstdint>

namespace ui {
class EvUiWidget;
class EvUiEditBox;
}  // namespace ui

class EvUiMoney {
 public:
  EvUiMoney() = default;
  EvUiMoney(const EvUiMoney&) = delete;
  EvUiMoney& operator=(const EvUiMoney&) = delete;
  virtual ~EvUiMoney();

  // False at the first child that is missing (what was found stays bound).
  bool Attach(const char* path);
  void Detach();
  bool SetParts(uint32_t gold, uint32_t silver, uint32_t copper);
  bool SetValue(uint32_t amount);
  bool Clear() { return SetParts(0, 0, 0); }
  uint32_t GetValue() const;
  void SetEditable(bool on);
  ui::EvUiEditBox* GetField(int index) const { return index >= 0 && index < 3 ? m_fields[index] : nullptr; }

 private:
  ui::EvUiWidget* m_pRoot = nullptr;
  ui::EvUiWidget* m_icons[3] = {nullptr, nullptr, nullptr};
  ui::EvUiEditBox* m_fields[3] = {nullptr, nullptr, nullptr};
};
