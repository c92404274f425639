#include "gs_chat/gs_chat_clt_ui_doskey.h"

#include "ui/widgets/evui_editbox.h"

// ---- the display over the input box -------------------------------------------------------

int32_t IDoskeyInputImp::SelectionStart() const {
  int32_t line = 0, column = 0;
  m_pEditBox->GetSelection(&line, &column, nullptr, nullptr);
  return column;
}

void IDoskeyInputImp::SetText(const std::string& text) {
  if (m_pEditBox) m_pEditBox->SetTextString(text);
  m_nSelStart = 0;
  m_strInserted.clear();
  m_strText = text;
}

std::string IDoskeyInputImp::GetText() { return m_pEditBox ? m_pEditBox->getText() : std::string(); }

std::string IDoskeyInputImp::GetSelectedText() {
  return m_pEditBox ? m_pEditBox->GetSelectedText() : std::string();
}

void IDoskeyInputImp::InsertSelected(const std::string& text) {
  if (!m_pEditBox) return;
  int32_t start = 0;
  if (!m_pEditBox->GetSelectedText().empty()) {
    int32_t sl = 0, sc = 0, el = 0, ec = 0;
    m_pEditBox->GetSelection(&sl, &sc, &el, &ec);
    m_pEditBox->DeleteSelection();
    m_pEditBox->SetCursor(el, sc);
    start = sc;
  } else {
    start = m_pEditBox->GetCursorChar();
  }
  m_pEditBox->InsertText(text);
  m_pEditBox->SetSelection(0, start, 0, start + static_cast<int32_t>(text.size()));
  m_nSelStart = start;
  m_strText = m_pEditBox->getText();
  m_strInserted = text;
}

bool IDoskeyInputImp::IsChanged() {
  if (!m_pEditBox) return false;
  return m_pEditBox->getText() != m_strText || SelectionStart() != m_nSelStart ||
         m_pEditBox->GetSelectedText() != m_strInserted;
}

void IDoskeyInputImp::BackspaceAndSync() {
  if (!m_pEditBox) return;
  m_pEditBox->Backspace();
  m_nSelStart = SelectionStart();
  m_strInserted = m_pEditBox->GetSelectedText();
  m_strText = m_pEditBox->getText();
}

// ---- the engine ---------------------------------------------------------------------------

CDoskey::CDoskey(bool hasCompletion, bool completeOnKey, bool keepEditSlot, bool allowDuplicates,
                 bool useSelection)
    : m_bHasCompletion(hasCompletion && completeOnKey),
      m_bCompleteOnKey(completeOnKey),
      m_bKeepEditSlot(keepEditSlot),
      m_bAllowDuplicates(allowDuplicates),
      m_bUseSelection(useSelection) {
  if (m_bKeepEditSlot) m_History.push_front(std::string());
  m_Current = m_History.end();
  if (m_bHasCompletion) {
    m_pCompletion.Reset(new CDoskey(false, false, false, false, true));
    m_pCompletion->Activate(false);
  }
}

void CDoskey::SetDisplay(const CDoskeyDisplayPtr& display) {
  m_pDisplay = display;
  if (m_pCompletion.Get()) m_pCompletion->SetDisplay(display);
}

void CDoskey::Add(const std::string& text, bool atFront) {
  if (m_bEnabled)
    m_Pending.push_back(SPending{text, atFront});
  else
    AddNow(text, atFront);
}

void CDoskey::AddNow(const std::string& text, bool atFront) {
  auto first = m_History.begin();
  if (m_bKeepEditSlot && first != m_History.end()) ++first;
  if (!m_bAllowDuplicates) {
    for (auto it = first; it != m_History.end(); ++it)
      if (*it == text) {
        m_History.erase(it);
        break;
      }
  }
  if (atFront) {
    auto at = m_History.begin();
    if (m_bKeepEditSlot && at != m_History.end()) ++at;
    m_History.insert(at, text);
  } else {
    m_History.push_back(text);
  }
  m_bBrowsing = false;
  m_Current = m_History.end();
}

void CDoskey::Activate(bool on) {
  std::list<SPending> pending;
  pending.swap(m_Pending);
  for (const SPending& p : pending) AddNow(p.text, p.atFront);
  m_bEnabled = on;
  if (on && !m_bCompleteOnKey && !m_bBrowsing) Prev();
}

std::string CDoskey::ReadText() {
  if (!m_pDisplay.Get()) return std::string();
  return m_bUseSelection ? m_pDisplay->GetSelectedText() : m_pDisplay->GetText();
}

bool CDoskey::BrowsePrologue(bool older) {
  if (!m_bEnabled) return false;
  if (m_pCompletion.Get() && m_pCompletion->IsEnabled()) {
    if (m_pDisplay.Get() && !m_pDisplay->IsChanged()) {
      if (older)
        m_pCompletion->Prev();
      else
        m_pCompletion->Next();
      return false;
    }
    m_pCompletion->Activate(false);
  }
  const std::string text = ReadText();
  // The half-typed line survives the browse in the edit slot.
  if (text != m_LastShown && m_bKeepEditSlot && !m_History.empty()) m_History.front() = text;
  return true;
}

void CDoskey::ShowCurrent() {
  if (m_Current == m_History.end() || !m_pDisplay.Get()) return;
  if (m_bUseSelection)
    m_pDisplay->InsertSelected(*m_Current);
  else
    m_pDisplay->SetText(*m_Current);
  m_LastShown = *m_Current;
}

void CDoskey::Prev() {
  if (!BrowsePrologue(true)) return;
  if (m_bBrowsing) {
    if (m_Current != m_History.end()) {
      auto next = m_Current;
      ++next;
      if (next != m_History.end()) m_Current = next;  // the oldest entry stays
    }
  } else {
    m_Current = m_History.begin();
    if (m_bKeepEditSlot && m_Current != m_History.end()) ++m_Current;
    m_bBrowsing = true;
  }
  ShowCurrent();
}

void CDoskey::Next() {
  if (!BrowsePrologue(false)) return;
  if (!m_bBrowsing) return;
  if (m_Current != m_History.begin() && m_Current != m_History.end()) --m_Current;
  ShowCurrent();
}

int CDoskey::OnKey(int key) {
  if (!m_bEnabled) return 0;
  const std::string text = ReadText();
  if (m_bCompleteOnKey) return Complete(key);
  if (text != m_LastShown && m_pDisplay.Get()) m_pDisplay->SetText(m_LastShown);
  return 0;
}

int CDoskey::Complete(int key) {
  CDoskey* completion = m_pCompletion.Get();
  if (!completion || !m_pDisplay.Get()) return 0;
  std::string text = ReadText();
  if (m_pDisplay->IsChanged()) {
    if (completion->IsEnabled()) {
      // The offer and the character typed before it both go.
      if (key == KEY_BACKSPACE && !text.empty()) {
        m_pDisplay->SetText(text);
        m_pDisplay->BackspaceAndSync();
        text = ReadText();
      }
      completion->Activate(false);
    }
    if (text.empty() || key == KEY_DOT) {
      completion->Activate(false);
      return 0;
    }
    completion->Activate(true);
    if (completion->IsEnabled()) {
      completion->m_History.clear();
      completion->m_bBrowsing = false;
      completion->m_Current = completion->m_History.end();
    }
    auto it = m_History.begin();
    if (m_bKeepEditSlot && it != m_History.end()) ++it;
    bool sawEmpty = false;
    for (; it != m_History.end(); ++it) {
      if (it->compare(0, text.size(), text) != 0) continue;
      const std::string candidate = it->substr(text.size());
      if (candidate.empty()) sawEmpty = true;
      completion->AddNow(candidate, false);
    }
    const size_t count = completion->m_History.size();
    if (count == 0 || (count == 1 && sawEmpty)) {
      completion->Activate(false);
      return 0;
    }
    m_pDisplay->SetText(m_pDisplay->GetText());
    completion->Activate(true);
    return completion->OnKey(key);
  }
  if (completion->IsEnabled() && key == KEY_ENTER) m_pDisplay->SetText(text);
  return 0;
}
