// A single number with its icon, found in a layout under one widget path:
// the icon ".lbPointIcon" and the number field ".lbPoint" (full dotted names
// under the root). Windows that show or take a point count embed one.
//
// Failure rule: Attach returns false at the first part that is missing (what
// was found stays bound until Detach); a field that holds no number reads 0.
#pragma once

#include <cstdint>

namespace ui {
class EvUiWidget;
class EvUiEditBox;
}  // namespace ui

class EvUiPoint {
 public:
  EvUiPoint() = default;
  EvUiPoint(const EvUiPoint&) = delete;
  EvUiPoint& operator=(const EvUiPoint&) = delete;
  virtual ~EvUiPoint();

  bool Attach(const char* path);
  void Detach();
  bool SetPoint(int32_t value);
  bool Clear() { return SetPoint(0); }
  uint32_t GetPoint() const;
  void SetEditable(bool on);
  void Show(bool on);

  ui::EvUiWidget* GetRoot() const { return m_pRoot; }
  ui::EvUiWidget* GetIcon() const { return m_pIcon; }
  ui::EvUiEditBox* GetField() const { return m_pField; }

 private:
  ui::EvUiWidget* m_pRoot = nullptr;
  ui::EvUiWidget* m_pIcon = nullptr;
  ui::EvUiEditBox* m_pField = nullptr;
};
