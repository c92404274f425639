// The edit box: the toolkit's text-entry widget and rich-text viewer. Its
// content is a list of rich-text lines, each a list of items (text runs,
// pictures, animated pictures, models); every position is a byte offset in
// GBK text, a double-byte character counting 2 and any other item 1. Edits
// never split a double-byte character and never enter a locked item. Lines
// are laid out in the text area with word wrap by character and space
// boundaries; soft breaks become continuation lines of one paragraph.
// Operations on a line that does not exist change nothing and answer false
// or null; offsets are clamped to their line. Bytes that cannot be text
// (a lone lead byte at an item's end is kept as it came) are stored as they
// arrive; nothing here logs except a refused paste. Broken invariants
// (a missing last line or item while one is counted) assert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"

namespace ui {

class EvUiScrollBarV;
class IUiImage;

// The shell's key-state service: true while the window's key state has the
// key down (the high bit of GetKeyState).
bool IsKeyDown(int32_t virtualKey);

class EvUiEditBox : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiEditBox)

 public:
  enum {
    LINE_GAP = 3,         // a line's top is the previous bottom + 3
    SCROLL_STEP = 48,     // pixels of m_ScrollX, or lines of the bar
    CURSOR_WIDTH = 3,     // left .. left + 2
    BLINK_MS = 500,
    AUTOSIZE_OPEN = 10000,
    // A paste longer than this is refused whole: one line of chat history
    // never needs more, and a runaway clipboard must not stall the frame.
    PASTE_LIMIT = 64 * 1024,
  };
  static constexpr uint32_t CURSOR_COLOR = 0xFFCCAAFF;
  static constexpr uint32_t SELECTION_COLOR = 0xCC888877;
  static constexpr uint32_t DEBUG_COLOR = 0xFF55EEAA;

  typedef void (*RichTextHook)(EvUiRichText* text);

  EvUiEditBox();
  ~EvUiEditBox() override;

  // ---- virtual operations -----------------------------------------------------
  void Destroy() override;
  const char* GetScriptClassName() const override { return "EvUiEditBox"; }
  void Reset() override;
  bool Create(int32_t id) override;
  void Update(uint32_t elapsedMs) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget* child) override;
  bool IsSubWidgetId(int32_t id) const override;
  void SetTextString(const std::string& text) override;
  void SetTextColorValue(uint32_t colour) override;
  std::string getText() const override;
  void Refresh() override;
  void OnRectChanged(const SUiRect& previous) override;
  void OnOffsetChanged(const SUiPoint& distance) override;
  void OnMouseWheel(SUiEvent* event) override;
  void OnKeyChar(SUiEvent* event) override;
  bool BindScriptEvent(const char* name) override;
  using EvUiWidget::SetRichText;
  virtual void SetRichText(EvUiRichText* text, bool append);

  // ---- content ------------------------------------------------------------------
  void AppendText(const std::string& text);
  bool InsertLine(const SUiRichTextLine& line, int32_t index);
  SUiRichTextLine* GetLine(int32_t index);
  int32_t GetLineCount() const { return static_cast<int32_t>(m_Lines.size()); }
  bool RemoveLine(int32_t index, int32_t count);
  bool Clear();
  bool SetRichTextString(const char* xml, bool append);
  void SetRichTextFile(const char* path, bool append);
  std::string GetSelectedText() const;
  void GetSelection(int32_t* startLine, int32_t* startChar, int32_t* endLine, int32_t* endChar) const;
  void SetSelection(int32_t l1, int32_t c1, int32_t l2, int32_t c2);
  void SelectAll();
  void SetSelectionStart(int32_t line, int32_t offset) {
    m_SelStartLine = line;
    m_SelStartChar = offset;
  }
  void SetSelectionEnd(int32_t line, int32_t offset) {
    m_SelEndLine = line;
    m_SelEndChar = offset;
  }
  void SetCursor(int32_t line, int32_t offset);
  bool SplitItemAt(int32_t line, int32_t offset);
  void SetNumberOnly(bool on) { m_NumberOnly = on; }
  void SetHyperLineImage(IUiImage* image);
  void SetLeftScrollBar(bool on);
  bool TogglePassword() { return m_Password = !m_Password; }
  void ScrollToTop();
  void ScrollToEnd();
  void NotifyTextChanged();

  // ---- editing ----------------------------------------------------------------------
  bool InsertChar(uint8_t byte);
  bool InsertText(const std::string& text);
  bool InsertItem(const SUiRichTextItem& item);
  bool BreakLine(int32_t line, int32_t offset);
  void Backspace();
  void DeleteForward();
  void DeleteSelection();
  int32_t FindParagraphStart(int32_t line);
  bool MergeContinuationLines(int32_t line);
  bool JoinLineWithPrevious(int32_t line);
  bool MoveItemsToNextLine(int32_t line, int32_t first);

  // ---- layout ---------------------------------------------------------------------------
  void LayoutLines();
  void RelayoutLine(int32_t index);
  void LayoutLine(int32_t index, SUiPoint origin);
  // Moves the lines from `from` on; a distance may reach across the int range.
  void ShiftLines(int64_t dx, int64_t dy, int32_t from);
  void UpdateScrollRange();
  void ScrollToCursor();
  void AutoSize();
  void UpdateCursorRect();
  void UpdateSelectionRects();
  // Line, offset in the line, item index, double-byte and left-half flags.
  bool HitTest(const SUiPoint& point, int32_t* line, int32_t* offset, int32_t* item, bool* doubleByte,
               bool* leftHalf);
  bool PlaceCursorAtPoint(const SUiPoint& point);
  SUiRichTextItem* GetItemAtPoint(const SUiPoint& point);

  // ---- handlers ----------------------------------------------------------------------------
  void OnBoxMouseLDown(EvUiWidget* sender, SUiEvent* event);
  void OnBoxMouseMove(EvUiWidget* sender, SUiEvent* event);
  void OnBoxMouseLUp(EvUiWidget* sender, SUiEvent* event);
  void OnBoxLClick(EvUiWidget* sender, SUiEvent* event);
  void OnBoxKeyDown(EvUiWidget* sender, SUiEvent* event);
  void OnBoxKeyChar(EvUiWidget* sender, SUiEvent* event);
  void OnBoxGetFocus(EvUiWidget* sender, SUiEvent* event);
  void OnScrollBar(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnUpdateText(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnTab(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnTextChanged(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnSelectionChanged(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnHyperLink(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnCharacterHook(EvUiWidget* sender, SUiEvent* event);

  // ---- settings (the layout loader and the game set them) ---------------------------------
  void SetEnableInput(bool on);
  void SetMultiLine(bool on);
  void SetWordWrap(bool on);
  void SetAutoScrollVBox(bool on);
  void SetColSpacing(int32_t n) { m_ColSpacing = n; }
  void SetLineSpacing(int32_t n) { m_LineSpacing = n; }
  int32_t GetCursorLine() const { return m_CursorPosLine; }
  int32_t GetCursorChar() const { return m_CursorPosChar; }
  const SUiRect& GetTextRect() const { return m_TextRect; }
  const SUiRect& GetCursorRect() const { return m_CursorRect; }
  EvUiScrollBarV* GetScrollBar() const { return m_ScrollBar; }
  int32_t GetScrollX() const { return m_ScrollX; }

  uint32_t m_CursorColor;
  uint32_t m_SelectionColor;
  int32_t m_MaxChar;
  bool m_NumberOnly;
  bool m_EscapeKillFocus;
  RichTextHook m_RichTextHook;
  EvUiScrollBarV* m_ScrollBar;
  IUiImage* m_HyperLineImage;
  int32_t m_PressedLine;
  bool m_EnableInput;
  bool m_WordWrap;
  bool m_MultiLine;
  bool m_AutoScrollV;
  bool m_Password;
  bool m_TabEvent;
  char m_PasswordChar;
  std::vector<SUiRichTextLine> m_Lines;
  int32_t m_CursorPosLine;
  int32_t m_CursorPosChar;
  int32_t m_SelStartLine, m_SelStartChar;
  int32_t m_SelEndLine, m_SelEndChar;
  SUiRect m_TextRect;
  SUiRect m_CursorRect;
  uint32_t m_BlinkStart;
  int32_t m_ScrollX;
  bool m_AutoSizeV, m_AutoSizeH;
  bool m_FirstLayout;
  int32_t m_ColSpacing;
  int32_t m_LineSpacing;
  bool m_LeftScrollBar;
  EvUiRichText* m_RichText;
  EvUiEventHandlers m_OnUpdateText;
  EvUiEventHandlers m_OnTab;
  EvUiEventHandlers m_OnTextChanged;
  EvUiEventHandlers m_OnSelectionChanged;
  EvUiEventHandlers m_OnHyperLink;
  EvUiEventHandlers m_OnCharacterHook;

 private:
  // Where an offset falls in a line: strictly inside a text item (item,
  // offset in it), or at a boundary (the item ending there, the one
  // starting there; -1 for none).
  struct Located {
    bool inside;
    int32_t item;
    int32_t itemOffset;
    int32_t before;
    int32_t after;
  };
  bool LocateOffset(int32_t line, int32_t offset, Located* out) const;
  void ResetBox();
  SUiRichTextItem NewTextItem(const std::string& text) const;
  void AddTextLines(const std::string& text);
  // The shown string of a text item: its bytes, or PasswordChar per byte.
  std::string Shown(const SUiRichTextItem& item) const;
  int32_t TextWidth(const SUiRichTextItem& item, int32_t bytes) const;
  int32_t FontHeight() const;
  void FireSelectionChanged();
  void FireList(EvUiEventHandlers& list, int32_t type, uintptr_t arg);
  void Collapse();
  void ReplaceByNumber();
  // Re-flows the cursor's paragraph: its continuation lines merged back and
  // laid out again.
  void Reflow();
  // A pasted text without control bytes (line breaks stay) and with each
  // broken double-byte character turned into '?'.
  static std::string CleanPaste(const std::string& text, bool* changed);
  void StepLeft();
  void StepRight();
  void KeyCopy(bool cut);
  void KeyPaste();
  void CopyToDebugWidget(const char* name, const std::string& text);
  // The byte count of the character that ends at k in the string.
  static int32_t CharBefore(const std::string& s, int32_t k);
  static int32_t CharAt(const std::string& s, int32_t k);
  // A lead byte refused by a limit takes its trail byte with it.
  bool m_SkipTrail;
  void DrawItemText(const SUiRichTextItem& item, const std::string& text, const SUiRect& rect, uint32_t colour,
                    bool underline, const SUiRect& clip, float alpha, uint32_t align);
};

}  // namespace ui
