// The edit box's lifecycle and content operations: lines, rich text, text
// read back, the selection and the cursor as stored values.
#include "ui/widgets/evui_editbox.h"

#include <evplat/win32/user.h>

#include <algorithm>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_text_util.h"
#include "base/core/ev_unicode.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_value.h"
#include "ui/evui_widgetfactory.h"
#include "ui/widgets/evui_scrollbar.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiEditBox, EvUiWidget, 0, nullptr)

bool IsKeyDown(int32_t virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

namespace {

// The box's hit test: a flag query succeeds on the flags alone; a plain
// point query only over an item, so clicks on empty parts of a read-only
// history fall through to what lies below.
bool EditHitTest(EvUiWidget* widget, const SUiPoint& point, uint32_t mask) {
  if (mask != 0 && (widget->getFlag() & mask) == mask) return true;
  int32_t line, offset, item;
  bool db, left;
  return static_cast<EvUiEditBox*>(widget)->HitTest(point, &line, &offset, &item, &db, &left);
}

}  // namespace

EvUiEditBox::EvUiEditBox()
    : m_CursorColor(CURSOR_COLOR), m_SelectionColor(SELECTION_COLOR), m_MaxChar(-1), m_NumberOnly(false),
      m_EscapeKillFocus(true), m_RichTextHook(nullptr), m_ScrollBar(nullptr), m_HyperLineImage(nullptr),
      m_PressedLine(-1), m_EnableInput(true), m_WordWrap(false), m_MultiLine(false), m_AutoScrollV(false),
      m_Password(false), m_TabEvent(true), m_PasswordChar('*'), m_CursorPosLine(0), m_CursorPosChar(0),
      m_SelStartLine(0), m_SelStartChar(0), m_SelEndLine(0), m_SelEndChar(0), m_BlinkStart(0), m_ScrollX(0),
      m_AutoSizeV(false), m_AutoSizeH(false), m_FirstLayout(true), m_ColSpacing(2), m_LineSpacing(2),
      m_LeftScrollBar(false), m_RichText(new EvUiRichText()), m_SkipTrail(false) {}

EvUiEditBox::~EvUiEditBox() {
  delete m_RichText;
  UiSafeRelease(m_HyperLineImage);
  UiSafeRelease(m_ScrollBar);
  m_Lines.clear();
}

void EvUiEditBox::ResetBox() {
  m_iType = UITYPE_EDITBOX;
  m_dwFlag = 0x41B3;
  m_dwTextAlign = 0;
  m_MaxChar = -1;
  m_NumberOnly = false;
  m_EnableInput = true;
  m_WordWrap = false;
  m_MultiLine = false;
  m_AutoScrollV = false;
  m_Password = false;
  m_TabEvent = true;
  m_PasswordChar = '*';
  m_Lines.clear();
  m_CursorPosLine = m_CursorPosChar = 0;
  m_SelStartLine = m_SelStartChar = m_SelEndLine = m_SelEndChar = 0;
  m_AutoSizeV = m_AutoSizeH = false;
  m_FirstLayout = true;
  m_ColSpacing = 2;
  m_LineSpacing = 2;
  m_LeftScrollBar = false;
  m_SkipTrail = false;
  if (m_ScrollBar) m_ScrollBar->Hide();
}

void EvUiEditBox::Reset() {
  EvUiWidget::Reset();
  ResetBox();
}

bool EvUiEditBox::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetBox();
  EvUiScrollBarV* made = EvUiScrollBarV::MakeFromSystemTemplate("EvUiEditBox");
  if (!made) return false;
  m_ScrollBar = made;
  m_ScrollBar->SetRangeFields(0, 0, 0);
  AddChild(made);
  if (m_bWantAutoScrollV)
    made->Show();
  else
    made->Hide();
  m_ScrollBar->m_OnScroll.Add(UiHandler(&EvUiEditBox::OnScrollBar, this));
  m_OnMouseLDown.Add(UiHandler(&EvUiEditBox::OnBoxMouseLDown, this));
  m_OnMouseMoveList.Add(UiHandler(&EvUiEditBox::OnBoxMouseMove, this));
  m_OnMouseLUp.Add(UiHandler(&EvUiEditBox::OnBoxMouseLUp, this));
  m_OnLClick.Add(UiHandler(&EvUiEditBox::OnBoxLClick, this));
  m_OnKeyDownList.Add(UiHandler(&EvUiEditBox::OnBoxKeyDown, this));
  m_OnKeyCharList.Add(UiHandler(&EvUiEditBox::OnBoxKeyChar, this));
  m_OnGetFocus.Add(UiHandler(&EvUiEditBox::OnBoxGetFocus, this));
  SetHitTestFunction(&EditHitTest);
  return true;
}

void EvUiEditBox::Destroy() {
  ResetBox();
  UiSafeRelease(m_ScrollBar);
  EvUiWidget::Destroy();
}

void EvUiEditBox::OnRemoveChild(EvUiWidget* child) {
  EvUiWidget::OnRemoveChild(child);
  if (child && child == static_cast<EvUiWidget*>(m_ScrollBar)) UiSafeRelease(m_ScrollBar);
}

bool EvUiEditBox::IsSubWidgetId(int32_t id) const {
  return EvUiWidget::IsSubWidgetId(id) || (m_ScrollBar && m_ScrollBar->getId() == id);
}

bool EvUiEditBox::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  if (!EvUiWidget::CopyFrom(source)) return false;
  EvUiEditBox* o = static_cast<EvUiEditBox*>(source);
  if (m_ScrollBar && o->m_ScrollBar) m_ScrollBar->CopyFrom(o->m_ScrollBar);
  m_EnableInput = o->m_EnableInput;
  m_WordWrap = o->m_WordWrap;
  m_MultiLine = o->m_MultiLine;
  m_AutoScrollV = o->m_AutoScrollV;
  m_Password = o->m_Password;
  m_TabEvent = o->m_TabEvent;
  m_PasswordChar = o->m_PasswordChar;
  m_Lines = o->m_Lines;
  m_CursorPosLine = o->m_CursorPosLine;
  m_CursorPosChar = o->m_CursorPosChar;
  m_SelStartLine = o->m_SelStartLine;
  m_SelStartChar = o->m_SelStartChar;
  m_SelEndLine = o->m_SelEndLine;
  m_SelEndChar = o->m_SelEndChar;
  m_TextRect = o->m_TextRect;
  m_CursorRect = o->m_CursorRect;
  m_CursorColor = o->m_CursorColor;
  m_SelectionColor = o->m_SelectionColor;
  m_BlinkStart = o->m_BlinkStart;
  m_ScrollX = o->m_ScrollX;
  m_AutoSizeV = o->m_AutoSizeV;
  m_AutoSizeH = o->m_AutoSizeH;
  m_FirstLayout = o->m_FirstLayout;
  m_ColSpacing = o->m_ColSpacing;
  m_LineSpacing = o->m_LineSpacing;
  return true;
}

bool EvUiEditBox::BindScriptEvent(const char* name) {
  bool own = true;
  if (!name) {
    own = false;
  } else if (strcmp(name, "OnUpdateText") == 0) {
    m_OnUpdateText.Add(UiHandler(&EvUiEditBox::ScriptOnUpdateText, this));
  } else if (strcmp(name, "OnTab") == 0) {
    m_OnTab.Add(UiHandler(&EvUiEditBox::ScriptOnTab, this));
  } else if (strcmp(name, "OnTextChanged") == 0) {
    m_OnTextChanged.Add(UiHandler(&EvUiEditBox::ScriptOnTextChanged, this));
  } else if (strcmp(name, "OnSelectionChanged") == 0) {
    m_OnSelectionChanged.Add(UiHandler(&EvUiEditBox::ScriptOnSelectionChanged, this));
  } else if (strcmp(name, "OnHyperLink") == 0) {
    m_OnHyperLink.Add(UiHandler(&EvUiEditBox::ScriptOnHyperLink, this));
  } else if (strcmp(name, "OnCharacterHook") == 0) {
    m_OnCharacterHook.Add(UiHandler(&EvUiEditBox::ScriptOnCharacterHook, this));
  } else {
    own = false;
  }
  return EvUiWidget::BindScriptEvent(name) || own;
}

void EvUiEditBox::ScriptOnUpdateText(EvUiWidget* s, SUiEvent* e) { CallScriptEvent("OnUpdateText", s, e); }
void EvUiEditBox::ScriptOnTab(EvUiWidget* s, SUiEvent* e) { CallScriptEvent("OnTab", s, e); }
void EvUiEditBox::ScriptOnTextChanged(EvUiWidget* s, SUiEvent* e) { CallScriptEvent("OnTextChanged", s, e); }
void EvUiEditBox::ScriptOnSelectionChanged(EvUiWidget* s, SUiEvent* e) {
  CallScriptEvent("OnSelectionChanged", s, e);
}
void EvUiEditBox::ScriptOnHyperLink(EvUiWidget* s, SUiEvent* e) { CallScriptEvent("OnHyperLink", s, e); }
void EvUiEditBox::ScriptOnCharacterHook(EvUiWidget* s, SUiEvent* e) { CallScriptEvent("OnCharacterHook", s, e); }

void EvUiEditBox::FireList(EvUiEventHandlers& list, int32_t type, uintptr_t arg) {
  if (list.IsEmpty()) return;
  SUiEvent event(type);
  event.Arg1 = arg;
  list.Fire(this, &event);
}

void EvUiEditBox::NotifyTextChanged() {
  AutoSize();
  FireList(m_OnTextChanged, UIEVENT_TEXTCHANGED, 0);
}

void EvUiEditBox::FireSelectionChanged() { FireList(m_OnSelectionChanged, UIEVENT_SELCHANGED, 0); }

// ---- items and offsets ---------------------------------------------------------------

SUiRichTextItem EvUiEditBox::NewTextItem(const std::string& text) const {
  SUiRichTextItem item;
  item.kind = SUiRichTextItem::TEXT;
  item.text = text;
  item.color = m_dwTextColor;
  item.font = m_strFontName;
  item.fontSize = m_iTextSize;
  return item;
}

bool EvUiEditBox::LocateOffset(int32_t line, int32_t offset, Located* out) const {
  if (line < 0 || line >= GetLineCount()) return false;
  const SUiRichTextLine& l = m_Lines[size_t(line)];
  const int32_t length = l.GetLength();
  if (offset > length) offset = length;
  if (offset < 0) offset = 0;
  *out = Located{false, -1, 0, -1, -1};
  int32_t sum = 0;
  for (int32_t i = 0; i < l.GetItemCount(); ++i) {
    const SUiRichTextItem& item = l.items[size_t(i)];
    const int32_t n = item.GetLength();
    if (offset == sum) {
      out->before = i - 1;
      out->after = i;
      return true;
    }
    if (offset < sum + n) {
      out->inside = true;
      out->item = i;
      out->itemOffset = offset - sum;
      return true;
    }
    sum += n;
  }
  out->before = l.GetItemCount() - 1;
  out->after = -1;
  return true;
}

int32_t EvUiEditBox::CharBefore(const std::string& s, int32_t k) {
  if (k <= 0) return 0;
  if (k == 1) return 1;
  return IsLeadBytePos(s.c_str(), k - 2) ? 2 : 1;
}

int32_t EvUiEditBox::CharAt(const std::string& s, int32_t k) {
  const int32_t n = static_cast<int32_t>(s.size());
  if (k >= n) return 0;
  return EvIsDBCSLeadByte(static_cast<uint8_t>(s[size_t(k)])) && k + 2 <= n ? 2 : 1;
}

// ---- content -----------------------------------------------------------------------------

void EvUiEditBox::AddTextLines(const std::string& text) {
  std::vector<std::string> pieces;
  EvStrSplit(text.c_str(), "\n", pieces, false);
  if (pieces.empty()) pieces.push_back(std::string());
  if (!m_MultiLine) pieces.resize(1);
  for (const std::string& piece : pieces) {
    SUiRichTextLine line;
    line.items.push_back(NewTextItem(piece));
    InsertLine(line, -1);
  }
}

void EvUiEditBox::SetTextString(const std::string& text) {
  Clear();
  m_CursorPosLine = m_CursorPosChar = 0;
  m_SelStartLine = m_SelStartChar = m_SelEndLine = m_SelEndChar = 0;
  AddTextLines(text);
  m_CursorPosLine = GetLineCount() - 1;
  m_CursorPosChar = m_Lines.back().GetLength();
  UpdateCursorRect();
  NotifyTextChanged();
}

void EvUiEditBox::AppendText(const std::string& text) {
  if (text.empty()) return;
  AddTextLines(text);
}

bool EvUiEditBox::InsertLine(const SUiRichTextLine& line, int32_t index) {
  const int32_t count = GetLineCount();
  if (index < 0 || index > count) index = count;
  SUiRichTextLine copy = line;
  // The line starts where the line before it ends, so the layout moves the
  // lines after it by exactly its own height.
  const int32_t bottom = index > 0 ? m_Lines[size_t(index - 1)].rect[3]
                         : count > 0 ? UiSub(m_Lines[0].rect[1], int32_t(LINE_GAP))
                                     : UiSub(m_TextRect.top, int32_t(LINE_GAP));
  const int32_t left = UiAdd(m_TextRect.left, copy.indent);
  copy.rect[0] = copy.rect[2] = left;
  copy.rect[1] = copy.rect[3] = bottom;
  m_Lines.insert(m_Lines.begin() + index, std::move(copy));
  RelayoutLine(index);
  NotifyTextChanged();
  return true;
}

SUiRichTextLine* EvUiEditBox::GetLine(int32_t index) {
  return index >= 0 && index < GetLineCount() ? &m_Lines[size_t(index)] : nullptr;
}

bool EvUiEditBox::RemoveLine(int32_t index, int32_t count) {
  if (index < 0 || index >= GetLineCount() || count <= 0) return false;
  if (count > GetLineCount() - index) count = GetLineCount() - index;
  int64_t height = 0;
  for (int32_t i = index + count - 1; i >= index; --i) {
    const SUiRichTextLine& l = m_Lines[size_t(i)];
    height += int64_t(l.rect[3]) - l.rect[1] + LINE_GAP;
    m_Lines.erase(m_Lines.begin() + i);
  }
  ShiftLines(0, -height, index);
  NotifyTextChanged();
  return true;
}

bool EvUiEditBox::Clear() {
  while (!m_Lines.empty()) RemoveLine(GetLineCount() - 1, 1);
  return true;
}

void EvUiEditBox::SetRichText(EvUiRichText* text, bool append) {
  if (!append) Clear();
  if (!text) {
    NotifyTextChanged();
    return;
  }
  if (m_RichTextHook) m_RichTextHook(text);
  for (int i = 0; i < text->GetLineCount(); ++i) InsertLine(*text->GetLine(i), -1);
  if (!m_Lines.empty()) {
    m_CursorPosLine = m_CursorPosChar = 0;
    UpdateCursorRect();
  }
  NotifyTextChanged();
}

bool EvUiEditBox::SetRichTextString(const char* xml, bool append) {
  if (!append) Clear();
  if (!xml || !m_RichText->LoadFromString(xml, false, false)) return false;
  // The hook runs once, inside SetRichText: running it twice would apply a
  // rewriting hook twice to the same text.
  SetRichText(m_RichText, append);
  return true;
}

void EvUiEditBox::SetRichTextFile(const char* path, bool append) {
  if (!append) Clear();
  if (!path || !m_RichText->LoadFromFile(path, false, false)) return;
  SetRichText(m_RichText, append);
}

std::string EvUiEditBox::getText() const {
  std::string out;
  for (size_t i = 0; i < m_Lines.size(); ++i) {
    const SUiRichTextLine& l = m_Lines[i];
    if (i > 0 && !l.continuation) out += '\n';
    for (const SUiRichTextItem& item : l.items)
      if (item.kind == SUiRichTextItem::TEXT) out += item.text;
  }
  return out;
}

void EvUiEditBox::GetSelection(int32_t* sl, int32_t* sc, int32_t* el, int32_t* ec) const {
  const bool startFirst =
      m_SelStartLine < m_SelEndLine || (m_SelStartLine == m_SelEndLine && m_SelStartChar < m_SelEndChar);
  const int32_t a[4] = {m_SelStartLine, m_SelStartChar, m_SelEndLine, m_SelEndChar};
  const int32_t b[4] = {m_SelEndLine, m_SelEndChar, m_SelStartLine, m_SelStartChar};
  const int32_t* r = startFirst ? a : b;
  if (sl) *sl = r[0];
  if (sc) *sc = r[1];
  if (el) *el = r[2];
  if (ec) *ec = r[3];
}

std::string EvUiEditBox::GetSelectedText() const {
  int32_t sl, sc, el, ec;
  GetSelection(&sl, &sc, &el, &ec);
  std::string out;
  if (sl == el && sc == ec) return out;
  for (int32_t l = sl; l <= el && l < GetLineCount(); ++l) {
    if (l < 0) continue;
    const SUiRichTextLine& line = m_Lines[size_t(l)];
    if (l > sl && !line.continuation) out += '\n';
    const int32_t from = l == sl ? sc : 0;
    const int32_t to = l == el ? ec : line.GetLength();
    int32_t sum = 0;
    for (const SUiRichTextItem& item : line.items) {
      const int32_t n = item.GetLength();
      if (item.kind == SUiRichTextItem::TEXT) {
        const int32_t a = std::max(from - sum, 0);
        const int32_t b = std::min(to - sum, n);
        if (a < b) out.append(item.text, size_t(a), size_t(b - a));
      }
      sum += n;
    }
  }
  return out;
}

void EvUiEditBox::SetSelection(int32_t l1, int32_t c1, int32_t l2, int32_t c2) {
  if (!GetLine(l1) || !GetLine(l2)) return;
  auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
  m_SelStartLine = l1;
  m_SelStartChar = clamp(c1, m_Lines[size_t(l1)].GetLength());
  m_SelEndLine = l2;
  m_SelEndChar = clamp(c2, m_Lines[size_t(l2)].GetLength());
  UpdateSelectionRects();
  FireSelectionChanged();
}

void EvUiEditBox::SelectAll() {
  if (m_Lines.empty()) return;
  m_SelStartLine = m_SelStartChar = 0;
  m_SelEndLine = GetLineCount() - 1;
  m_SelEndChar = m_Lines.back().GetLength();
  UpdateSelectionRects();
  FireSelectionChanged();
}

void EvUiEditBox::SetCursor(int32_t line, int32_t offset) {
  if (!GetLine(line)) return;
  const int32_t n = m_Lines[size_t(line)].GetLength();
  m_CursorPosLine = line;
  m_CursorPosChar = offset < 0 ? 0 : (offset > n ? n : offset);
  UpdateCursorRect();
}

bool EvUiEditBox::SplitItemAt(int32_t line, int32_t offset) {
  Located at;
  if (!LocateOffset(line, offset, &at) || !at.inside) return false;
  SUiRichTextLine& l = m_Lines[size_t(line)];
  SUiRichTextItem& item = l.items[size_t(at.item)];
  SUiRichTextItem rest = NewTextItem(item.text.substr(size_t(at.itemOffset)));
  rest.color = item.color;
  rest.shadowColor = item.shadowColor;
  rest.underline = item.underline;
  rest.centerline = item.centerline;
  std::memcpy(rest.colorSpeed, item.colorSpeed, sizeof rest.colorSpeed);
  rest.font = item.font;
  rest.fontSize = item.fontSize;
  item.text.resize(size_t(at.itemOffset));
  l.items.insert(l.items.begin() + at.item + 1, std::move(rest));
  RelayoutLine(line);
  return true;
}

void EvUiEditBox::SetHyperLineImage(IUiImage* image) { UiAssign(m_HyperLineImage, image); }

void EvUiEditBox::SetLeftScrollBar(bool on) {
  if (on == m_LeftScrollBar) return;
  m_LeftScrollBar = on;
  Refresh();
  LayoutLines();
}

void EvUiEditBox::ScrollToTop() {
  if (m_ScrollBar) m_ScrollBar->ScrollToBegin();
}

void EvUiEditBox::ScrollToEnd() {
  if (m_ScrollBar) m_ScrollBar->ScrollToEnd();
}

// ---- settings -------------------------------------------------------------------------------

void EvUiEditBox::SetEnableInput(bool on) {
  m_EnableInput = on;
  if (on)
    ModifyFlag(UIFLAG_KEYBOARDEVENT, 0);
  else
    ModifyFlag(0, UIFLAG_KEYBOARDEVENT);
}

void EvUiEditBox::SetMultiLine(bool on) {
  m_MultiLine = on;
  if (!on) m_WordWrap = false;
}

void EvUiEditBox::SetWordWrap(bool on) {
  m_WordWrap = on;
  Refresh();
  LayoutLines();
}

void EvUiEditBox::SetAutoScrollVBox(bool on) {
  m_AutoScrollV = on;
  if (m_ScrollBar) {
    if (on)
      m_ScrollBar->Show();
    else
      m_ScrollBar->Hide();
  }
  Refresh();
  LayoutLines();
}

}  // namespace ui
