#include "standin/standin_ui_money.h"

#include <cstdlib>
#include <string>

#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_editbox.h"

namespace {

ui::EvUiWidget* FindChild(const std::string& path) {
  ui::EvUiWidget* widget = nullptr;
  ui::EvUiGetDesktop().FindWidget(path.c_str(), &widget);
  return widget;
}

uint64_t FieldNumber(const ui::EvUiEditBox* field) {
  if (!field) return 0;
  const std::string text = field->getText();
  return text.empty() ? 0 : std::strtoull(text.c_str(), nullptr, 10);
}

}  // namespace

EvUiMoney::~EvUiMoney() { Detach(); }

bool EvUiMoney::Attach(const char* path) {
  Detach();
  if (!path) return false;
  m_pRoot = FindChild(path);
  if (!m_pRoot) return false;
  static const char* const kIcons[3] = {".lbGoldIcon", ".lbSilverIcon", ".lbCopperIcon"};
  static const char* const kFields[3] = {".lbGold", ".lbSilver", ".lbCopper"};
  for (int i = 0; i < 3; ++i)
    if (!(m_icons[i] = FindChild(std::string(path) + kIcons[i]))) return false;
  for (int i = 0; i < 3; ++i) {
    ui::EvUiWidget* widget = FindChild(std::string(path) + kFields[i]);
    m_fields[i] = dynamic_cast<ui::EvUiEditBox*>(widget);
    if (!m_fields[i]) {
      if (widget) widget->Release();
      return false;
    }
    m_fields[i]->SetNumberOnly(true);
    m_fields[i]->m_MaxChar = i == 0 ? 5 : 2;
  }
  SetEditable(false);
  m_pRoot->Show();
  return Clear();
}

void EvUiMoney::Detach() {
  const bool alive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  auto drop = [alive](auto*& widget) {
    if (widget && alive) widget->Release();
    widget = nullptr;
  };
  drop(m_pRoot);
  for (int i = 0; i < 3; ++i) {
    drop(m_icons[i]);
    drop(m_fields[i]);
  }
}

bool EvUiMoney::SetParts(uint32_t gold, uint32_t silver, uint32_t copper) {
  if (silver > 99 || copper > 99) return false;
  const uint32_t parts[3] = {gold, silver, copper};
  for (int i = 0; i < 3; ++i)
    if (m_fields[i]) m_fields[i]->SetTextString(std::to_string(parts[i]));
  return true;
}

bool EvUiMoney::SetValue(uint32_t amount) { return SetParts(amount / 10000, amount % 10000 / 100, amount % 100); }

uint32_t EvUiMoney::GetValue() const {
  const uint64_t sum = FieldNumber(m_fields[0]) * 10000 + FieldNumber(m_fields[1]) * 100 + FieldNumber(m_fields[2]);
  return sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

void EvUiMoney::SetEditable(bool on) {
  for (ui::EvUiEditBox* field : m_fields) {
    if (!field) continue;
    field->SetEnableInput(on);
    const uint32_t keyboard = ui::UIFLAG_KEYBOARDEVENT;
    field->ModifyFlag(on ? keyboard : 0u, on ? 0u : keyboard);
  }
}
