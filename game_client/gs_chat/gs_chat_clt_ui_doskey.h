// The command history of the chat input line: up and down walk through
// earlier lines, and while typing, the rest of an earlier line that starts
// with the typed text is offered selected behind the cursor. The engine
// reads and writes the input only through a display; IDoskeyInputImp is the
// display over an edit box. Additions made while an engine is enabled wait
// until it is next activated, so an entry never appears under the player's
// hands in the middle of a browse.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "shared/misc/value_list.h"

namespace ui {
class EvUiEditBox;
}

class IDoskeyDisplayImp {
 public:
  virtual ~IDoskeyDisplayImp() {}
  // Replaces the whole text and remembers it as unchanged.
  virtual void SetText(const std::string& text) = 0;
  virtual std::string GetText() = 0;
  virtual std::string GetSelectedText() = 0;
  // At the cursor, over any selection, and left selected.
  virtual void InsertSelected(const std::string& text) = 0;
  // The user changed the text or the selection since the last write.
  virtual bool IsChanged() = 0;
  virtual void BackspaceAndSync() = 0;
};
typedef CountedPtr<IDoskeyDisplayImp> CDoskeyDisplayPtr;

class IDoskeyInputImp : public IDoskeyDisplayImp {
 public:
  // The box is not referenced: the chat window keeps it alive.
  explicit IDoskeyInputImp(ui::EvUiEditBox* box) : m_pEditBox(box) {}
  void SetText(const std::string& text) override;
  std::string GetText() override;
  std::string GetSelectedText() override;
  void InsertSelected(const std::string& text) override;
  bool IsChanged() override;
  void BackspaceAndSync() override;

 private:
  int32_t SelectionStart() const;

  ui::EvUiEditBox* m_pEditBox;
  int32_t m_nSelStart = 0;
  std::string m_strInserted;
  std::string m_strText;
};

class CDoskey {
 public:
  enum { KEY_BACKSPACE = 8, KEY_ENTER = 13, KEY_DOT = 46 };

  CDoskey(bool hasCompletion, bool completeOnKey, bool keepEditSlot, bool allowDuplicates, bool useSelection);
  CDoskey(const CDoskey&) = delete;
  CDoskey& operator=(const CDoskey&) = delete;

  void SetDisplay(const CDoskeyDisplayPtr& display);
  void Add(const std::string& text, bool atFront);
  void AddNow(const std::string& text, bool atFront);
  void Activate(bool on);
  void Prev();
  void Next();
  int OnKey(int key);
  int Complete(int key);

  bool IsEnabled() const { return m_bEnabled; }
  bool IsBrowsing() const { return m_bBrowsing; }
  // Entries front first, the edit slot included.
  const std::list<std::string>& GetHistory() const { return m_History; }
  CDoskey* GetCompletion() const { return m_pCompletion.Get(); }
  size_t GetPendingCount() const { return m_Pending.size(); }

 private:
  struct SPending {
    std::string text;
    bool atFront;
  };
  // The shared start of Prev and Next; false when the key was used up.
  bool BrowsePrologue(bool older);
  std::string ReadText();
  void ShowCurrent();

  bool m_bHasCompletion;
  bool m_bCompleteOnKey;
  bool m_bKeepEditSlot;
  bool m_bAllowDuplicates;
  bool m_bUseSelection;
  bool m_bEnabled = true;
  CDoskeyDisplayPtr m_pDisplay;
  bool m_bBrowsing = false;
  std::list<std::string> m_History;
  std::list<std::string>::iterator m_Current;
  std::string m_LastShown;
  CountedPtr<CDoskey> m_pCompletion;
  std::list<SPending> m_Pending;
};
