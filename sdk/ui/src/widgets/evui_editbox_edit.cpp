// The edit box's editing: bytes, items and line breaks in GBK text, the
// re-flow of a paragraph after a change, keys, the mouse, the clipboard.
#include <evplat/win32/user_defs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_text_util.h"
#include "base/core/ev_unicode.h"
#include "ui/evui_clock.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_value.h"
#include "ui/evui_widget_classes.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_scrollbar.h"

namespace ui {

namespace {

const char kSource[] = "evui_editbox";

bool IsText(const SUiRichTextItem& item) { return item.kind == SUiRichTextItem::TEXT; }

bool StrictJoin(const SUiRichTextItem& a, const SUiRichTextItem& b) {
  return IsText(a) && IsText(b) && a.color == b.color && a.locked && b.locked && a.link.kind == 0 &&
         b.link.kind == 0;
}

bool LooseJoin(const SUiRichTextItem& a, const SUiRichTextItem& b) {
  return IsText(a) && IsText(b) && a.color == b.color;
}

// A GBK trail byte: 0x40..0xFE without 0x7F.
bool IsTrailByte(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

}  // namespace

// ---- inserting --------------------------------------------------------------------------------

bool EvUiEditBox::InsertChar(uint8_t byte) {
  if (byte == 13 || byte == 10) {
    if (m_MultiLine) BreakLine(m_CursorPosLine, m_CursorPosChar);
    return true;
  }
  if (m_Lines.empty()) InsertLine(SUiRichTextLine(), -1);
  if (FontHeight() >= m_TextRect.Width() || byte == 8 || byte == 27) return false;
  SUiRichTextLine* line = GetLine(m_CursorPosLine);
  if (!line) return false;
  const std::string one(1, static_cast<char>(byte));
  if (line->items.empty()) {
    line->items.push_back(NewTextItem(one));
  } else {
    Located at;
    if (!LocateOffset(m_CursorPosLine, m_CursorPosChar, &at)) return false;
    if (at.inside) {
      line->items[size_t(at.item)].text.insert(size_t(at.itemOffset), one);
    } else if (at.before >= 0) {
      SUiRichTextItem& prev = line->items[size_t(at.before)];
      if (IsText(prev) && !prev.locked)
        prev.text += one;
      else
        line->items.insert(line->items.begin() + at.before + 1, NewTextItem(one));
    } else if (at.after >= 0) {
      SUiRichTextItem& next = line->items[size_t(at.after)];
      if (IsText(next) && !next.locked)
        next.text.insert(0, one);
      else
        line->items.insert(line->items.begin(), NewTextItem(one));
    } else {
      return false;
    }
  }
  m_CursorPosChar += 1;
  RelayoutLine(m_CursorPosLine);
  UpdateCursorRect();
  NotifyTextChanged();
  return true;
}

bool EvUiEditBox::InsertText(const std::string& text) {
  uint8_t previous = 0;
  for (char c : text) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (!(b == 10 && previous == 13)) InsertChar(b);
    previous = b;
  }
  return true;
}

bool EvUiEditBox::InsertItem(const SUiRichTextItem& item) {
  if (m_Lines.empty()) InsertLine(SUiRichTextLine(), -1);
  if (FontHeight() >= m_TextRect.Width()) return false;
  Located at;
  if (!LocateOffset(m_CursorPosLine, m_CursorPosChar, &at)) return false;
  SUiRichTextLine& line = m_Lines[size_t(m_CursorPosLine)];
  if (at.inside) {
    SUiRichTextItem& host = line.items[size_t(at.item)];
    SUiRichTextItem rest = NewTextItem(host.text.substr(size_t(at.itemOffset)));
    rest.color = host.color;
    rest.shadowColor = host.shadowColor;
    rest.underline = host.underline;
    rest.centerline = host.centerline;
    std::memcpy(rest.colorSpeed, host.colorSpeed, sizeof rest.colorSpeed);
    rest.font = host.font;
    rest.fontSize = host.fontSize;
    rest.strParam = host.strParam;
    host.text.resize(size_t(at.itemOffset));
    line.items.insert(line.items.begin() + at.item + 1, item);
    line.items.insert(line.items.begin() + at.item + 2, std::move(rest));
  } else {
    line.items.insert(line.items.begin() + (at.before + 1), item);
  }
  m_CursorPosChar += item.GetLength();
  RelayoutLine(m_CursorPosLine);
  UpdateCursorRect();
  NotifyTextChanged();
  return true;
}

bool EvUiEditBox::BreakLine(int32_t lineIndex, int32_t offset) {
  Located at;
  if (!LocateOffset(lineIndex, offset, &at)) return false;
  SUiRichTextLine& line = m_Lines[size_t(lineIndex)];
  SUiRichTextLine next;
  // The new line starts where this one ends, so laying both out moves the
  // lines below by the new line's height.
  std::memcpy(next.rect, line.rect, sizeof next.rect);
  next.rect[0] = next.rect[2] = m_TextRect.left;
  int32_t firstMoved = -1;
  if (at.inside) {
    SUiRichTextItem& host = line.items[size_t(at.item)];
    SUiRichTextItem rest = NewTextItem(host.text.substr(size_t(at.itemOffset)));
    rest.color = host.color;
    rest.shadowColor = host.shadowColor;
    rest.underline = host.underline;
    rest.centerline = host.centerline;
    std::memcpy(rest.colorSpeed, host.colorSpeed, sizeof rest.colorSpeed);
    rest.font = host.font;
    rest.fontSize = host.fontSize;
    host.text.resize(size_t(at.itemOffset));
    next.items.push_back(std::move(rest));
    firstMoved = at.item + 1;
  } else if (at.after >= 0) {
    firstMoved = at.after;
  }
  // The text after the break keeps its order: the split-off part first.
  if (firstMoved >= 0 && firstMoved < line.GetItemCount()) {
    next.items.insert(next.items.end(), line.items.begin() + firstMoved, line.items.end());
    line.items.erase(line.items.begin() + firstMoved, line.items.end());
  }
  m_Lines.insert(m_Lines.begin() + lineIndex + 1, std::move(next));
  m_CursorPosLine = lineIndex + 1;
  m_CursorPosChar = 0;
  UpdateCursorRect();
  RelayoutLine(lineIndex);
  RelayoutLine(lineIndex + 1);
  ScrollToCursor();
  return true;
}

bool EvUiEditBox::MoveItemsToNextLine(int32_t lineIndex, int32_t first) {
  if (!GetLine(lineIndex)) return false;
  if (lineIndex + 1 >= GetLineCount()) {
    SUiRichTextLine cont;
    const SUiRichTextLine& line = m_Lines[size_t(lineIndex)];
    cont.continuation = 1;
    cont.indent = cont.continuationIndent = line.continuationIndent;
    std::memcpy(cont.rect, line.rect, sizeof cont.rect);
    cont.rect[0] = cont.rect[2] = UiAdd(m_TextRect.left, cont.indent);
    m_Lines.insert(m_Lines.begin() + lineIndex + 1, std::move(cont));
  }
  SUiRichTextLine& line = m_Lines[size_t(lineIndex)];
  SUiRichTextLine& next = m_Lines[size_t(lineIndex + 1)];
  for (int32_t i = line.GetItemCount() - 1; i >= first && i >= 0; --i) {
    SUiRichTextItem moving = std::move(line.items[size_t(i)]);
    line.items.erase(line.items.begin() + i);
    if (!next.items.empty() && StrictJoin(moving, next.items[0])) {
      moving.text += next.items[0].text;
      next.items[0] = std::move(moving);
    } else {
      next.items.insert(next.items.begin(), std::move(moving));
    }
  }
  return true;
}

// ---- deleting ------------------------------------------------------------------------------------

int32_t EvUiEditBox::FindParagraphStart(int32_t lineIndex) {
  if (!GetLine(lineIndex)) return lineIndex;
  while (lineIndex > 0 && m_Lines[size_t(lineIndex)].continuation) {
    if (m_CursorPosLine == lineIndex) {
      m_CursorPosLine = lineIndex - 1;
      m_CursorPosChar += m_Lines[size_t(lineIndex - 1)].GetLength();
      UpdateCursorRect();
    }
    --lineIndex;
  }
  return lineIndex;
}

bool EvUiEditBox::MergeContinuationLines(int32_t lineIndex) {
  SUiRichTextLine* line = GetLine(lineIndex);
  if (!line || line->items.empty() || !GetLine(lineIndex + 1) || !m_Lines[size_t(lineIndex + 1)].continuation)
    return false;
  while (lineIndex + 1 < GetLineCount() && m_Lines[size_t(lineIndex + 1)].continuation) {
    SUiRichTextLine& merged = m_Lines[size_t(lineIndex)];
    SUiRichTextLine& cont = m_Lines[size_t(lineIndex + 1)];
    for (size_t i = 0; i < cont.items.size(); ++i) {
      if (i == 0 && !merged.items.empty() && LooseJoin(merged.items.back(), cont.items[0]))
        merged.items.back().text += cont.items[0].text;
      else
        merged.items.push_back(std::move(cont.items[i]));
    }
    cont.items.clear();
    if (!RemoveLine(lineIndex + 1, 1)) EvAssertFailed("RemoveLine(MergeLineIndex)", kSource, __LINE__);
  }
  return true;
}

bool EvUiEditBox::JoinLineWithPrevious(int32_t lineIndex) {
  if (!GetLine(lineIndex) || !GetLine(lineIndex - 1)) return false;
  SUiRichTextLine& prev = m_Lines[size_t(lineIndex - 1)];
  SUiRichTextLine& line = m_Lines[size_t(lineIndex)];
  const int32_t prevLength = prev.GetLength();
  for (SUiRichTextItem& item : line.items) {
    if (!prev.items.empty() && StrictJoin(prev.items.back(), item))
      prev.items.back().text += item.text;
    else
      prev.items.push_back(std::move(item));
  }
  line.items.clear();
  RemoveLine(lineIndex, 1);
  RelayoutLine(lineIndex - 1);
  m_CursorPosLine = lineIndex - 1;
  m_CursorPosChar = prevLength;
  return true;
}

void EvUiEditBox::Reflow() {
  const int32_t p = FindParagraphStart(m_CursorPosLine);
  MergeContinuationLines(p);
  RelayoutLine(p);
  UpdateCursorRect();
}

void EvUiEditBox::Backspace() {
  if (m_SelStartLine != m_SelEndLine || m_SelStartChar != m_SelEndChar) {
    DeleteSelection();
  } else {
    Located at;
    if (!LocateOffset(m_CursorPosLine, m_CursorPosChar, &at)) return;
    SUiRichTextLine& line = m_Lines[size_t(m_CursorPosLine)];
    if (at.inside) {
      std::string& s = line.items[size_t(at.item)].text;
      const int32_t n = CharBefore(s, at.itemOffset);
      s.erase(size_t(at.itemOffset - n), size_t(n));
      m_CursorPosChar = std::min(m_CursorPosChar, line.GetLength() + n) - n;
    } else if (at.before >= 0) {
      // Empty runs stand for nothing: the character removed is the last one
      // of the nearest run that has one.
      int32_t idx = at.before;
      while (idx > 0 && IsText(line.items[size_t(idx)]) && line.items[size_t(idx)].text.empty()) --idx;
      SUiRichTextItem& prev = line.items[size_t(idx)];
      if (IsText(prev)) {
        int32_t start = 0;
        for (int32_t i = 0; i < idx; ++i) start += line.items[size_t(i)].GetLength();
        if (prev.locked) {
          line.items.erase(line.items.begin() + idx);
          m_CursorPosChar = start;
        } else {
          const int32_t n = CharBefore(prev.text, int32_t(prev.text.size()));
          prev.text.erase(prev.text.size() - size_t(n));
          m_CursorPosChar = start + int32_t(prev.text.size());
          if (prev.text.empty()) line.items.erase(line.items.begin() + idx);
        }
      }
    } else if (line.continuation && m_CursorPosLine > 0) {
      SUiRichTextLine& prev = m_Lines[size_t(m_CursorPosLine - 1)];
      m_CursorPosLine -= 1;
      m_CursorPosChar = prev.GetLength();
      if (!prev.items.empty() && IsText(prev.items.back()) && !prev.items.back().text.empty()) {
        std::string& s = prev.items.back().text;
        const int32_t n = CharBefore(s, int32_t(s.size()));
        s.erase(s.size() - size_t(n));
        m_CursorPosChar -= n;
        if (s.empty()) prev.items.pop_back();
      }
    } else {
      JoinLineWithPrevious(m_CursorPosLine);
    }
    Reflow();
  }
  NotifyTextChanged();
  ScrollToCursor();
}

void EvUiEditBox::DeleteForward() {
  if (m_SelStartLine != m_SelEndLine || m_SelStartChar != m_SelEndChar) {
    DeleteSelection();
  } else {
    Located at;
    if (!LocateOffset(m_CursorPosLine, m_CursorPosChar, &at)) return;
    SUiRichTextLine& line = m_Lines[size_t(m_CursorPosLine)];
    if (at.inside) {
      std::string& s = line.items[size_t(at.item)].text;
      s.erase(size_t(at.itemOffset), size_t(CharAt(s, at.itemOffset)));
    } else if (at.after >= 0) {
      int32_t idx = at.after;
      while (idx + 1 < line.GetItemCount() && IsText(line.items[size_t(idx)]) && line.items[size_t(idx)].text.empty())
        ++idx;
      SUiRichTextItem& next = line.items[size_t(idx)];
      if (IsText(next)) {
        if (next.locked)
          next.text.clear();
        else
          next.text.erase(0, size_t(CharAt(next.text, 0)));
        if (next.text.empty()) line.items.erase(line.items.begin() + idx);
      }
    } else if (m_CursorPosLine + 1 < GetLineCount()) {
      SUiRichTextLine& next = m_Lines[size_t(m_CursorPosLine + 1)];
      if (next.continuation) {
        if (next.items.empty()) {
          if (!RemoveLine(m_CursorPosLine + 1, 1)) EvAssertFailed("RemoveLine(m_CursorPosLine + 1)", kSource, __LINE__);
        } else if (IsText(next.items[0]) && !next.items[0].text.empty()) {
          std::string& s = next.items[0].text;
          s.erase(0, size_t(CharAt(s, 0)));
          if (s.empty()) next.items.erase(next.items.begin());
        }
        // A continuation line that starts with a picture keeps it: the
        // re-flow below only takes the soft break away.
      } else {
        next.continuation = 1;
      }
    }
    Reflow();
  }
  NotifyTextChanged();
  ScrollToCursor();
}

void EvUiEditBox::DeleteSelection() {
  int32_t sl, sc, el, ec;
  GetSelection(&sl, &sc, &el, &ec);
  if (sl == el && sc == ec) return;
  if (!GetLine(sl) || !GetLine(el)) {
    m_SelStartLine = m_SelStartChar = m_SelEndLine = m_SelEndChar = 0;
    return;
  }
  for (int32_t l = sl; l <= el; ++l) {
    SUiRichTextLine& line = m_Lines[size_t(l)];
    const int32_t from = l == sl ? sc : 0;
    const int32_t to = l == el ? ec : line.GetLength();
    int32_t sum = 0;
    for (size_t i = 0; i < line.items.size();) {
      SUiRichTextItem& item = line.items[i];
      const int32_t n = item.GetLength();
      if (sum + n <= from) {
        sum += n;
        ++i;
        continue;
      }
      if (sum >= to) break;
      if (!IsText(item) || (from <= sum && sum + n <= to)) {
        line.items.erase(line.items.begin() + ptrdiff_t(i));
      } else {
        const int32_t a = std::max(from - sum, 0);
        const int32_t b = std::min(to - sum, n);
        item.text.erase(size_t(a), size_t(b - a));
        ++i;
      }
      sum += n;
    }
  }
  for (int32_t l = el - 1; l > sl; --l)
    if (m_Lines[size_t(l)].items.empty()) RemoveLine(l, 1);
  m_CursorPosLine = sl;
  m_CursorPosChar = sc;
  // The start paragraph and the one the end line belongs to are laid out
  // again; a paragraph that lost text takes its continuation lines back.
  const int32_t endLine = std::min(sl + 1, GetLineCount() - 1);
  if (endLine > sl && !m_Lines[size_t(endLine)].continuation) {
    MergeContinuationLines(endLine);
    RelayoutLine(endLine);
  }
  Reflow();
  m_SelStartLine = m_SelStartChar = m_SelEndLine = m_SelEndChar = 0;
  UpdateSelectionRects();
  FireSelectionChanged();
  UpdateCursorRect();
  NotifyTextChanged();
}

// ---- characters --------------------------------------------------------------------------------

void EvUiEditBox::ReplaceByNumber() {
  const std::string text = getText();
  const long value = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
  SetTextString(EvIntToStr(static_cast<int>(value)));
}

void EvUiEditBox::OnKeyChar(SUiEvent* event) {
  AddRef();
  EvUiWidget::OnKeyChar(event);
  if (event && (event->Arg1 & 0xFF) == 13 && !m_MultiLine) FireList(m_OnUpdateText, UIEVENT_UPDATETEXT, 0);
  Release();
}

void EvUiEditBox::OnBoxKeyChar(EvUiWidget*, SUiEvent* event) {
  if (!m_EnableInput || !event) return;
  const uint8_t byte = static_cast<uint8_t>(event->Arg1 & 0xFF);
  if (byte == 9) {
    if (m_TabEvent) FireList(m_OnTab, UIEVENT_TAB, 0);
    return;
  }
  if (IsKeyDown(VK_CONTROL)) return;
  if (m_SkipTrail) {
    m_SkipTrail = false;
    if (IsTrailByte(byte)) return;
  }
  const bool lead = EvIsDBCSLeadByte(byte);
  if (byte != 13) DeleteSelection();
  if (m_NumberOnly && (byte < '0' || byte > '9')) {
    m_SkipTrail = lead;
    return;
  }
  if (m_MaxChar > 0) {
    const std::string text = getText();
    const int32_t length = (m_NumberOnly && text == "0") ? 0 : int32_t(text.size());
    // A double-byte character goes in whole or not at all.
    if (length + (lead ? 2 : 1) > m_MaxChar) {
      m_SkipTrail = lead;
      return;
    }
  }
  if (!m_OnCharacterHook.IsEmpty())
    m_OnCharacterHook.Fire(this, event);
  else
    InsertChar(byte);
  if (m_NumberOnly) {
    ReplaceByNumber();
  } else {
    ScrollToCursor();
    NotifyTextChanged();
    if (EvUiGetDesktop().GetDebug()) CopyToDebugWidget("test111", getText());
  }
}

void EvUiEditBox::CopyToDebugWidget(const char* name, const std::string& text) {
  EvUiWidget* target = nullptr;
  if (!EvUiGetDesktop().FindWidget(name, &target) || !target) return;
  if (target != this) target->SetTextString(text);
  target->Release();
}

// ---- keys -----------------------------------------------------------------------------------------

void EvUiEditBox::Collapse() {
  const int32_t c = m_CursorPosChar < 0 ? 0 : m_CursorPosChar;
  m_SelStartLine = m_SelEndLine = m_CursorPosLine;
  m_SelStartChar = m_SelEndChar = c;
  UpdateSelectionRects();
  FireSelectionChanged();
  UpdateCursorRect();
  ScrollToCursor();
}

void EvUiEditBox::StepLeft() {
  SUiRichTextLine* line = GetLine(m_CursorPosLine);
  if (!line) return;
  m_CursorPosChar = std::min(std::max(m_CursorPosChar, 0), line->GetLength());
  Located at;
  LocateOffset(m_CursorPosLine, m_CursorPosChar, &at);
  if (at.inside) {
    m_CursorPosChar -= at.itemOffset <= 1 ? 1 : CharBefore(line->items[size_t(at.item)].text, at.itemOffset);
    return;
  }
  int32_t idx = at.before;
  while (idx >= 0 && IsText(line->items[size_t(idx)]) && line->items[size_t(idx)].text.empty()) --idx;
  if (idx < 0) {
    if (m_CursorPosLine > 0) {
      m_CursorPosLine -= 1;
      m_CursorPosChar = m_Lines[size_t(m_CursorPosLine)].GetLength();
    }
    return;
  }
  const SUiRichTextItem& prev = line->items[size_t(idx)];
  if (!IsText(prev))
    m_CursorPosChar -= 1;
  else if (prev.locked)
    m_CursorPosChar -= prev.GetLength();
  else
    m_CursorPosChar -= CharBefore(prev.text, prev.GetLength());
}

void EvUiEditBox::StepRight() {
  SUiRichTextLine* line = GetLine(m_CursorPosLine);
  if (!line) return;
  m_CursorPosChar = std::min(std::max(m_CursorPosChar, 0), line->GetLength());
  Located at;
  LocateOffset(m_CursorPosLine, m_CursorPosChar, &at);
  if (at.inside) {
    m_CursorPosChar += CharAt(line->items[size_t(at.item)].text, at.itemOffset);
    return;
  }
  int32_t idx = at.after;
  while (idx >= 0 && idx < line->GetItemCount() && IsText(line->items[size_t(idx)]) &&
         line->items[size_t(idx)].text.empty())
    ++idx;
  if (idx < 0 || idx >= line->GetItemCount()) {
    SUiRichTextLine* next = GetLine(m_CursorPosLine + 1);
    if (next && !next->items.empty()) {
      m_CursorPosLine += 1;
      m_CursorPosChar = 0;
    }
    return;
  }
  const SUiRichTextItem& item = line->items[size_t(idx)];
  if (!IsText(item))
    m_CursorPosChar += 1;
  else if (item.locked)
    m_CursorPosChar += item.GetLength();
  else
    m_CursorPosChar += CharAt(item.text, 0);
}

void EvUiEditBox::KeyCopy(bool cut) {
  IUiClipboard* clipboard = EvUiGetDesktop().GetClipboard();
  if (!clipboard || (!cut && m_Password)) return;
  clipboard->SetText(GetSelectedText().c_str());
  if (!cut) return;
  DeleteSelection();
  ScrollToCursor();
  NotifyTextChanged();
}

std::string EvUiEditBox::CleanPaste(const std::string& text, bool* changed) {
  std::string out;
  out.reserve(text.size());
  *changed = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (EvIsDBCSLeadByte(b)) {
      if (i + 1 < text.size() && IsTrailByte(static_cast<uint8_t>(text[i + 1]))) {
        out.append(text, i, 2);
        ++i;
      } else {
        out += '?';
        *changed = true;
      }
    } else if (b >= 0x80 || (b < 0x20 && b != 13 && b != 10)) {
      *changed = true;  // control bytes and bytes that start no character
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

void EvUiEditBox::KeyPaste() {
  IUiClipboard* clipboard = EvUiGetDesktop().GetClipboard();
  if (!clipboard || m_Password) return;
  std::string text;
  if (!clipboard->GetText(text) || text.empty()) return;
  if (text.size() > PASTE_LIMIT) {
    if (ev_base::EvLog* log = UiLog())
      log->Warn("[EvUiEditBox] '%s' refuses a paste of %u bytes (limit %d)\n", GetFullName().c_str(),
                unsigned(text.size()), int(PASTE_LIMIT));
    return;
  }
  bool changed = false;
  const std::string clean = CleanPaste(text, &changed);
  if (changed)
    if (ev_base::EvLog* log = UiLog())
      log->Warn("[EvUiEditBox] '%s' pastes %u bytes without control bytes and broken characters\n",
                GetFullName().c_str(), unsigned(clean.size()));
  DeleteSelection();
  InsertText(clean);
  ScrollToCursor();
  NotifyTextChanged();
}

void EvUiEditBox::OnBoxKeyDown(EvUiWidget*, SUiEvent* event) {
  if (!m_EnableInput || !event) return;
  const int32_t key = static_cast<int32_t>(event->Arg1);
  const bool control = IsKeyDown(VK_CONTROL);
  switch (key) {
    case 8:
    case 46:
      if (!m_OnCharacterHook.IsEmpty()) {
        m_OnCharacterHook.Fire(this, event);
        return;
      }
      if (key == 8)
        Backspace();
      else
        DeleteForward();
      if (m_NumberOnly) ReplaceByNumber();
      return;
    case 27:
      if (m_EscapeKillFocus) {
        AddRef();
        EvUiGetDesktop().SetKeyInputWidget(nullptr);
        EvUiGetDesktop().SetFocusWidget(nullptr);
        Release();
      }
      return;
    case 35:
      if (SUiRichTextLine* line = GetLine(m_CursorPosLine))
        if (!line->items.empty()) m_CursorPosChar = line->GetLength();
      Collapse();
      return;
    case 36:
      if (m_CursorPosChar >= 1) m_CursorPosChar = 0;
      Collapse();
      return;
    case 37:
      StepLeft();
      Collapse();
      return;
    case 38:
      if (m_CursorPosLine >= 1) m_CursorPosLine -= 1;
      Collapse();
      return;
    case 39:
      StepRight();
      Collapse();
      return;
    case 40:
      if (m_CursorPosLine + 1 < GetLineCount()) m_CursorPosLine += 1;
      Collapse();
      return;
    case 67:
    case 99:
      if (control) {
        KeyCopy(false);
        return;
      }
      break;
    case 86:
    case 118:
      if (control) {
        KeyPaste();
        return;
      }
      break;
    case 88:
    case 120:
      if (control) {
        KeyCopy(true);
        return;
      }
      break;
    default:
      break;
  }
  if (EvUiGetDesktop().GetDebug()) CopyToDebugWidget("test222", GetSelectedText());
}

// ---- mouse -------------------------------------------------------------------------------------------

void EvUiEditBox::OnBoxMouseLDown(EvUiWidget*, SUiEvent*) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  const SUiPoint p(desktop.GetMouseX(), desktop.GetMouseY());
  int32_t line = -1, offset, item;
  bool db, left;
  m_PressedLine = HitTest(p, &line, &offset, &item, &db, &left) ? line : -1;
  if (!m_EnableInput) return;
  PlaceCursorAtPoint(p);
  m_SelStartLine = m_SelEndLine = m_CursorPosLine;
  m_SelStartChar = m_SelEndChar = m_CursorPosChar;
  UpdateSelectionRects();
  FireSelectionChanged();
}

void EvUiEditBox::OnBoxMouseMove(EvUiWidget*, SUiEvent*) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  if (!m_EnableInput || desktop.GetCaptureWidget() != this) return;
  PlaceCursorAtPoint(SUiPoint(desktop.GetMouseX(), desktop.GetMouseY()));
  m_SelEndLine = m_CursorPosLine;
  m_SelEndChar = m_CursorPosChar;
  ScrollToCursor();
  UpdateSelectionRects();
  FireSelectionChanged();
}

void EvUiEditBox::OnBoxMouseLUp(EvUiWidget*, SUiEvent*) { m_PressedLine = -1; }

void EvUiEditBox::OnBoxLClick(EvUiWidget*, SUiEvent*) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  SUiRichTextItem* item = GetItemAtPoint(SUiPoint(desktop.GetMouseX(), desktop.GetMouseY()));
  if (item && item->link.kind != 0) {
    // A copy: following a File link replaces the items.
    UiRichLink link = item->link;
    if (EvUiMediaFrame* frame = GetMediaFrame()) frame->SetLink(&link);
    if (link.kind == UiRichLink::KIND_STRING)
      FireList(m_OnHyperLink, UIEVENT_HYPERLINK, reinterpret_cast<uintptr_t>(&link));
    else if (link.kind == UiRichLink::KIND_FILE)
      SetRichTextFile(link.text.c_str(), false);
  }
  m_BlinkStart = EvUiNow();
}

void EvUiEditBox::OnBoxGetFocus(EvUiWidget*, SUiEvent*) { m_BlinkStart = EvUiNow(); }

void EvUiEditBox::OnMouseWheel(SUiEvent* event) {
  if (m_ScrollBar) m_ScrollBar->OnMouseWheel(event);
}

}  // namespace ui
