#include "ui/ui_money.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_editbox.h"

namespace {

bool Alive() { return ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun; }

// The leading decimal number of a text; 0 when it holds none.
uint64_t Number(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  uint64_t value = 0;
  for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    // Longer texts only grow the sum past 32 bits; stop before 64 do.
    if (value > 0xFFFFFFFFFFull) break;
  }
  return value;
}

uint64_t FieldNumber(const ui::EvUiEditBox* field) { return field ? Number(field->getText()) : 0; }

}  // namespace

EvUiMoney::~EvUiMoney() { Detach(); }

bool EvUiMoney::Attach(const char* path) {
  Detach();
  if (!path || !UiFindWidget(path, &m_pRoot) || !m_pRoot) return false;
  static const char* const kIcons[3] = {".lbGoldIcon", ".lbSilverIcon", ".lbCopperIcon"};
  static const char* const kFields[3] = {".lbGold", ".lbSilver", ".lbCopper"};
  auto child = [this, path](const char* name) {
    ui::EvUiWidget* widget = nullptr;
    m_pRoot->FindChild(std::string(path) + name, &widget, false);
    return widget;
  };
  for (int i = 0; i < 3; ++i)
    if (!(m_icons[i] = child(kIcons[i]))) return false;
  for (int i = 0; i < 3; ++i) {
    ui::EvUiWidget* widget = child(kFields[i]);
    m_fields[i] = dynamic_cast<ui::EvUiEditBox*>(widget);
    if (!m_fields[i]) {
      if (widget) widget->Release();
      return false;
    }
  }
  for (int i = 0; i < 3; ++i) {
    m_fields[i]->SetNumberOnly(true);
    m_fields[i]->m_MaxChar = i == 0 ? 5 : 2;
  }
  m_bHideZeroParts = false;
  UpdateVisibility();
  SetEditable(false);
  UpdateVisibility();
  m_pRoot->Show();
  SetParts(0, 0, 0);
  for (ui::EvUiEditBox* field : m_fields) {
    const ui::SUiEventHandler handler = ui::UiHandler(&EvUiMoney::OnFieldChanged, this);
    if (!field->m_OnTextChanged.Contains(handler)) field->m_OnTextChanged.Add(handler);
  }
  return true;
}

void EvUiMoney::Detach() {
  const bool alive = Alive();
  for (ui::EvUiEditBox* field : m_fields)
    if (field && alive) field->m_OnTextChanged.Remove(ui::UiHandler(&EvUiMoney::OnFieldChanged, this));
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
  if (silver > MAX_PART || copper > MAX_PART) return false;
  const uint32_t parts[3] = {gold, silver, copper};
  for (int i = 0; i < 3; ++i)
    if (m_fields[i]) m_fields[i]->SetTextString(std::to_string(parts[i]));
  return true;
}

bool EvUiMoney::SetValue(uint32_t amount) { return SetParts(amount / 10000, amount % 10000 / 100, amount % 100); }

uint32_t ParseMoneyTexts(std::string* gold, std::string* silver, std::string* copper) {
  std::string* texts[3] = {gold, silver, copper};
  const uint64_t limits[3] = {EvUiMoney::MAX_GOLD, EvUiMoney::MAX_PART, EvUiMoney::MAX_PART};
  uint64_t typed[3] = {0, 0, 0};
  // Out-of-range texts are corrected for the next reading; this one counts
  // what was typed.
  for (int i = 0; i < 3; ++i) {
    if (!texts[i]) continue;
    typed[i] = Number(*texts[i]);
    if (typed[i] > limits[i]) *texts[i] = std::to_string(limits[i]);
  }
  const uint64_t sum = typed[0] * 10000 + typed[1] * 100 + typed[2];
  return sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

uint32_t EvUiMoney::GetValue() const {
  std::string texts[3];
  for (int i = 0; i < 3; ++i)
    if (m_fields[i]) texts[i] = m_fields[i]->getText();
  const uint32_t value = ParseMoneyTexts(&texts[0], &texts[1], &texts[2]);
  for (int i = 0; i < 3; ++i)
    if (m_fields[i] && texts[i] != m_fields[i]->getText()) m_fields[i]->SetTextString(texts[i]);
  return value;
}

uint32_t EvUiMoney::GetGold() const { return static_cast<uint32_t>(FieldNumber(m_fields[0])); }
uint32_t EvUiMoney::GetSilver() const { return static_cast<uint32_t>(FieldNumber(m_fields[1])); }
uint32_t EvUiMoney::GetCopper() const { return static_cast<uint32_t>(FieldNumber(m_fields[2])); }

void EvUiMoney::SetEditable(bool on) {
  for (ui::EvUiEditBox* field : m_fields) {
    if (!field) continue;
    field->SetEnableInput(on);
    const uint32_t keyboard = ui::UIFLAG_KEYBOARDEVENT;
    field->ModifyFlag(on ? keyboard : 0u, on ? 0u : keyboard);
  }
}

void EvUiMoney::SetHideZeroParts(bool on) {
  m_bHideZeroParts = on;
  UpdateVisibility();
}

void EvUiMoney::UpdateVisibility() {
  for (int i = 0; i < 2; ++i) {
    if (m_icons[i]) m_icons[i]->Show();
    if (m_fields[i]) m_fields[i]->Show();
  }
  if (!m_bHideZeroParts || FieldNumber(m_fields[0]) != 0) return;
  if (m_icons[0]) m_icons[0]->Hide();
  if (m_fields[0]) m_fields[0]->Hide();
  if (FieldNumber(m_fields[1]) != 0) return;
  if (m_icons[1]) m_icons[1]->Hide();
  if (m_fields[1]) m_fields[1]->Hide();
}

void EvUiMoney::Show(bool on) {
  if (!m_pRoot) return;
  if (on) {
    UpdateVisibility();
    m_pRoot->Show();
  } else {
    m_pRoot->Hide();
  }
}

void EvUiMoney::OnFieldChanged(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (changeHandlers.IsEmpty()) return;
  ui::SUiEvent event(CHANGE_EVENT);
  event.Arg1 = reinterpret_cast<uintptr_t>(sender);
  changeHandlers.Fire(sender, &event);
}
