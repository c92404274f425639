#include "ui/ui_point.h"

#include <cstdint>
#include <string>

#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_editbox.h"

EvUiPoint::~EvUiPoint() { Detach(); }

bool EvUiPoint::Attach(const char* path) {
  Detach();
  if (!path) return false;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  if (!desktop.FindWidget(path, &m_pRoot) || !m_pRoot) return false;
  const std::string root = path;
  // The finders hand each widget over with a reference of its own.
  if (!m_pRoot->FindChild(root + ".lbPointIcon", &m_pIcon, false) || !m_pIcon) return false;
  ui::EvUiWidget* field = nullptr;
  if (!m_pRoot->FindChild(root + ".lbPoint", &field, false) || !field) return false;
  m_pField = dynamic_cast<ui::EvUiEditBox*>(field);
  if (!m_pField) {
    field->Release();
    return false;
  }
  m_pField->SetNumberOnly(true);
  m_pField->m_MaxChar = 5;
  SetEditable(false);
  m_pRoot->Show();
  return SetPoint(0);
}

void EvUiPoint::Detach() {
  // The references go with the desktop when it has shut down already.
  const bool alive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  if (alive) {
    if (m_pRoot) m_pRoot->Release();
    if (m_pIcon) m_pIcon->Release();
    if (m_pField) m_pField->Release();
  }
  m_pRoot = m_pIcon = nullptr;
  m_pField = nullptr;
}

bool EvUiPoint::SetPoint(int32_t value) {
  if (m_pField) m_pField->SetTextString(std::to_string(value));
  return true;
}

uint32_t EvUiPoint::GetPoint() const {
  if (!m_pField) return 0;
  const std::string text = m_pField->getText();
  // Unsigned decimal digits only: "-5" holds no such number (the library's
  // reading would turn it into 4294967291); more than 32 bits hold the most.
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

void EvUiPoint::SetEditable(bool on) {
  if (!m_pField) return;
  m_pField->SetEnableInput(on);
  m_pField->ModifyFlag(on ? ui::UIFLAG_KEYBOARDEVENT : 0u, on ? 0u : ui::UIFLAG_KEYBOARDEVENT);
}

void EvUiPoint::Show(bool on) {
  if (!m_pRoot) return;
  if (on)
    m_pRoot->Show();
  else
    m_pRoot->Hide();
}
