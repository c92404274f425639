// The edit box on the screen: the text area, line layout with word wrap,
// scrolling, automatic size, the cursor and selection rectangles, hit
// tests, colour animation and drawing. A layout may put the box at an end of
// the int range: positions are worked out in 64 bits and stored through the
// saturating helpers, so what lies past the end stops there.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/core/ev_assert.h"
#include "evui_widget_paint.h"
#include "ui/evui_clock.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_value.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_scrollbar.h"

namespace ui {

namespace {

SUiRect R(const int32_t* r) { return SUiRect(r[0], r[1], r[2], r[3]); }
void Put(int32_t* r, const SUiRect& v) {
  r[0] = v.left;
  r[1] = v.top;
  r[2] = v.right;
  r[3] = v.bottom;
}
void MoveRect(int32_t* r, int64_t dx, int64_t dy) {
  r[0] = UiAdd(r[0], dx);
  r[2] = UiAdd(r[2], dx);
  r[1] = UiAdd(r[1], dy);
  r[3] = UiAdd(r[3], dy);
}
void MoveItem(SUiRichTextItem& item, int64_t dx, int64_t dy) {
  MoveRect(item.rect, dx, dy);
  MoveRect(item.selectionRect, dx, dy);
}

// The rectangle of w by h at (x, y); 0 by 0 is the empty one there.
SUiRect Placed(int64_t x, int64_t y, int64_t w, int64_t h) {
  return SUiRect(UiSaturate(x), UiSaturate(y), UiSaturate(x + w - 1), UiSaturate(y + h - 1));
}

bool LayoutIsText(const SUiRichTextItem& item) { return item.kind == SUiRichTextItem::TEXT; }

bool LayoutStrictJoin(const SUiRichTextItem& a, const SUiRichTextItem& b) {
  return LayoutIsText(a) && LayoutIsText(b) && a.color == b.color && a.locked && b.locked && a.link.kind == 0 &&
         b.link.kind == 0;
}

IUiFontManager* Fonts() { return EvUiGetDesktop().GetFontManager(); }

}  // namespace

// ---- measures ---------------------------------------------------------------------------------

std::string EvUiEditBox::Shown(const SUiRichTextItem& item) const {
  return m_Password ? std::string(item.text.size(), m_PasswordChar) : item.text;
}

int32_t EvUiEditBox::TextWidth(const SUiRichTextItem& item, int32_t bytes) const {
  IUiFontManager* fonts = Fonts();
  if (!fonts || bytes == 0) return 0;
  const std::string shown = Shown(item);
  return fonts->GetTextWidth(shown.c_str(), bytes, item.fontSize, item.font.c_str());
}

int32_t EvUiEditBox::FontHeight() const {
  IUiFontManager* fonts = Fonts();
  return fonts ? fonts->GetFontHeight(m_strFontName.c_str()) : 0;
}

// ---- the text area ------------------------------------------------------------------------------

void EvUiEditBox::Refresh() {
  SUiRect client = m_rcRect;
  const bool bar = m_AutoScrollV && m_ScrollBar && m_ScrollBar->getVisible();
  if (bar) {
    const int64_t w = int64_t(EvUiGetDesktop().GetScrollBarWidth()) + 2;
    if (m_LeftScrollBar)
      client.left = UiAdd(client.left, w);
    else
      client.right = UiSub(client.right, w);
  }
  m_rcRemembered = m_rcRect;
  // In 64 bits: the box may lie at the end of the int range.
  m_TextRect = SUiRect(UiSaturate(int64_t(client.left) + m_ColSpacing - 1),
                       UiSaturate(int64_t(client.top) + m_LineSpacing - 1),
                       UiSaturate(int64_t(client.right) - m_ColSpacing + 1),
                       UiSaturate(int64_t(client.bottom) - m_LineSpacing + 1));
  if (m_AutoScrollV && m_ScrollBar) {
    const int64_t w = EvUiGetDesktop().GetScrollBarWidth();
    const SUiRect place = m_LeftScrollBar
                              ? SUiRect(m_rcRect.left, m_rcRect.top, UiSaturate(m_rcRect.left + w - 1), m_rcRect.bottom)
                              : SUiRect(UiSaturate(m_rcRect.right - w + 1), m_rcRect.top, m_rcRect.right, m_rcRect.bottom);
    m_ScrollBar->SetRect(place, true, false, false);
  }
}

void EvUiEditBox::OnRectChanged(const SUiRect& previous) {
  EvUiWidget::OnRectChanged(previous);
  if (m_FirstLayout) {
    LayoutLines();
    m_FirstLayout = false;
  } else {
    const int64_t dx = int64_t(m_rcRect.left) - previous.left, dy = int64_t(m_rcRect.top) - previous.top;
    if (dx || dy)
      for (SUiRichTextLine& line : m_Lines) {
        MoveRect(line.rect, dx, dy);
        for (SUiRichTextItem& item : line.items) MoveItem(item, dx, dy);
      }
  }
  UpdateCursorRect();
  UpdateScrollRange();
}

void EvUiEditBox::OnOffsetChanged(const SUiPoint& d) {
  m_TextRect.Offset(d.x, d.y);
  m_CursorRect.Offset(d.x, d.y);
  for (SUiRichTextLine& line : m_Lines) {
    MoveRect(line.rect, d.x, d.y);
    for (SUiRichTextItem& item : line.items) MoveItem(item, d.x, d.y);
  }
  UpdateCursorRect();
  UpdateScrollRange();
}

// ---- laying lines out ---------------------------------------------------------------------------

void EvUiEditBox::LayoutLines() {
  SUiPoint origin(m_TextRect.left, m_TextRect.top);
  // LayoutLine walks a paragraph's continuation lines itself.
  for (int32_t i = 0; i < GetLineCount(); ++i) {
    if (i > 0 && m_Lines[size_t(i)].continuation) {
      origin.y = UiAdd(m_Lines[size_t(i)].rect[3], int32_t(LINE_GAP));
      continue;
    }
    LayoutLine(i, origin);
    int32_t last = i;
    while (last + 1 < GetLineCount() && m_Lines[size_t(last + 1)].continuation) ++last;
    origin.y = UiAdd(m_Lines[size_t(last)].rect[3], int32_t(LINE_GAP));
    i = last;
  }
  UpdateCursorRect();
  UpdateSelectionRects();
}

void EvUiEditBox::RelayoutLine(int32_t index) {
  if (!GetLine(index)) return;
  if (m_AutoSizeV || m_AutoSizeH) {
    if (m_AutoSizeV && m_AutoSizeH) {
      m_rcRect.right = m_rcRect.bottom = AUTOSIZE_OPEN;
    } else if (m_AutoSizeV) {
      m_rcRect.right = UiSaturate(int64_t(m_rcRect.left) + m_iSizeW - 1);
      m_rcRect.bottom = UiAdd(m_rcRect.top, int32_t(AUTOSIZE_OPEN));
    } else {
      m_rcRect.right = AUTOSIZE_OPEN;
      m_rcRect.bottom = UiSaturate(int64_t(m_rcRect.top) + m_iSizeH - 1);
    }
    Refresh();
  }
  SUiPoint origin(m_TextRect.left, m_TextRect.top);
  if (index > 0) origin.y = UiAdd(m_Lines[size_t(index - 1)].rect[3], int32_t(LINE_GAP));
  LayoutLine(index, origin);
}

void EvUiEditBox::LayoutLine(int32_t index, SUiPoint origin) {
  IUiFontManager* fonts = Fonts();
  for (;;) {
    if (!GetLine(index)) return;
    const SUiRect old = R(m_Lines[size_t(index)].rect);
    SUiRichTextLine* line = &m_Lines[size_t(index)];
    const int32_t left = UiAdd(origin.x, line->indent);
    SUiRect lr(left, origin.y, left, origin.y);
    if (line->items.empty()) {
      lr.bottom = UiSaturate(int64_t(lr.top) + FontHeight() - 1);
      lr.right = UiAdd(lr.left, 1);
    }
    // Where the next item starts; each rectangle takes it through the
    // saturating helpers.
    int64_t x = int64_t(lr.left) + m_ScrollX;
    int32_t moveFrom = -1;      // first item that goes to the next line
    int32_t breakOffset = 0;    // line offset of the first byte or item moved
    bool split = false;
    SUiRichTextItem rest;
    int32_t sum = 0;
    for (int32_t n = 0; n < line->GetItemCount(); ++n) {
      SUiRichTextItem& item = line->items[size_t(n)];
      int32_t w = 0, h = 0;
      bool overflow = false;
      if (LayoutIsText(item)) {
        const std::string shown = Shown(item);
        w = fonts ? fonts->GetTextWidth(shown.c_str(), -1, item.fontSize, item.font.c_str()) : 0;
        h = item.fontSize >= 1 ? item.fontSize : (fonts ? fonts->GetFontHeight(item.font.c_str()) : 0);
        h = paint::CellHeight(fonts, item.font.c_str(), h);
        const int64_t right = x + w - 1;
        if (right >= m_TextRect.right && m_WordWrap && fonts && !item.text.empty()) {
          int32_t fit = 0;
          bool db = false, edge = false;
          if (fonts->GetCharIndexAtWidth(UiSaturate(m_TextRect.right - x), &fit, &db, &edge, shown.c_str(),
                                         item.fontSize, item.spacing, item.font.c_str())) {
            int32_t e = FindBreakPos(item.text.c_str(), fit);
            if (e == 0 && n == 0) e = fit;
            // A text area narrower than one character still takes one per
            // line, so wrapping always ends.
            if (e == 0 && n == 0) e = CharAt(item.text, 0);
            if (e == 0) {
              moveFrom = n;
              breakOffset = sum;
              Put(item.rect, Placed(x, lr.top, 0, 0));
              break;
            }
            if (e < int32_t(item.text.size())) {
              rest = item;
              rest.text = item.text.substr(size_t(e));
              item.text.resize(size_t(e));
              w = TextWidth(item, e);
              split = true;
              moveFrom = n + 1;
              breakOffset = sum + e;
            }
          }
        }
      } else {
        if (item.kind == SUiRichTextItem::IMAGE) {
          if (item.image) {
            w = item.image->m_rcSource.Width();
            h = item.image->m_rcSource.Height();
          }
        } else if (item.kind == SUiRichTextItem::SEQUENCE) {
          IUiImage* frame = item.sequence ? item.sequence->GetCurrentImage() : nullptr;
          if (frame && frame != item.sequence) {
            w = frame->m_rcSource.Width();
            h = frame->m_rcSource.Height();
          }
        } else {
          w = item.width;
          h = item.height;
        }
        overflow = x + w - 1 >= m_TextRect.right && m_WordWrap && w < m_TextRect.Width();
        // A line's first item moves only where the next line starts further
        // left: the same room again would wrap it onto new lines for ever.
        if (n == 0 && line->continuationIndent >= line->indent) overflow = false;
        if (overflow) {
          Put(item.rect, Placed(x, lr.top, 0, 0));
          moveFrom = n;
          breakOffset = sum;
          break;
        }
      }
      Put(item.rect, Placed(x, lr.top, w, h));
      lr.right = std::max(lr.right, item.rect[2]);
      lr.bottom = std::max(lr.bottom, item.rect[3]);
      x += w;
      sum += item.GetLength();
      if (split) break;
    }
    // Overflow: what does not fit starts the next line of the paragraph.
    if (moveFrom >= 0 && (split || moveFrom < line->GetItemCount())) {
      if (index + 1 >= GetLineCount() || !m_Lines[size_t(index + 1)].continuation) {
        SUiRichTextLine cont;
        cont.continuation = 1;
        cont.indent = cont.continuationIndent = line->continuationIndent;
        const int32_t contLeft = UiAdd(m_TextRect.left, cont.indent);
        Put(cont.rect, SUiRect(contLeft, old.top, contLeft, old.bottom));
        m_Lines.insert(m_Lines.begin() + index + 1, std::move(cont));
        line = &m_Lines[size_t(index)];
      }
      MoveItemsToNextLine(index, moveFrom);
      line = &m_Lines[size_t(index)];
      if (split) {
        SUiRichTextLine& next = m_Lines[size_t(index + 1)];
        if (!next.items.empty() && LayoutStrictJoin(rest, next.items[0])) {
          rest.text += next.items[0].text;
          next.items[0] = std::move(rest);
        } else {
          next.items.insert(next.items.begin(), std::move(rest));
        }
      }
      if (m_CursorPosLine == index && m_CursorPosChar >= breakOffset) {
        m_CursorPosLine = index + 1;
        m_CursorPosChar -= breakOffset;
        UpdateCursorRect();
      }
    }
    // Items sit on the line's bottom edge.
    for (SUiRichTextItem& item : line->items)
      if (item.rect[2] >= item.rect[0]) MoveItem(item, 0, int64_t(lr.bottom) - item.rect[3]);
    const uint32_t align = m_dwTextAlign & 0xFFFF;
    int64_t shift = 0;
    if (align == UIALIGN_CENTER)
      shift = (int64_t(m_TextRect.right) + m_TextRect.left + 1) / 2 - (int64_t(lr.right) - lr.left + 1) / 2 -
              lr.left + 1;
    else if (align == UIALIGN_RIGHT)
      shift = int64_t(m_TextRect.right) - lr.right + 1;
    if (shift)
      for (SUiRichTextItem& item : line->items) MoveItem(item, shift, 0);
    Put(line->rect, lr);
    ShiftLines(int64_t(lr.left) - old.left, int64_t(lr.bottom) - old.bottom, index + 1);
    if (index + 1 < GetLineCount() && m_Lines[size_t(index + 1)].continuation) {
      origin = SUiPoint(UiSub(lr.left, line->indent), UiAdd(lr.bottom, int32_t(LINE_GAP)));
      ++index;
      continue;
    }
    break;
  }
  UpdateScrollRange();
}

void EvUiEditBox::ShiftLines(int64_t dx, int64_t dy, int32_t from) {
  if (dx == 0 && dy == 0) return;
  for (int32_t i = std::max(from, 0); i < GetLineCount(); ++i) {
    SUiRichTextLine& line = m_Lines[size_t(i)];
    for (SUiRichTextItem& item : line.items) MoveItem(item, dx, dy);
    if (dy != 0) {
      MoveRect(line.rect, dx, dy);
    } else if (!line.items.empty()) {
      int32_t l = line.items[0].rect[0], r = line.items[0].rect[2];
      for (const SUiRichTextItem& item : line.items) {
        l = std::min(l, item.rect[0]);
        r = std::max(r, item.rect[2]);
      }
      line.rect[0] = l;
      line.rect[2] = r;
    }
  }
  UpdateCursorRect();
  UpdateSelectionRects();
}

// ---- scrolling and size ---------------------------------------------------------------------------

void EvUiEditBox::UpdateScrollRange() {
  if (!m_AutoScrollV || !m_ScrollBar || m_Lines.empty()) return;
  const int32_t visible = m_TextRect.Height();
  const int64_t content = int64_t(m_Lines.back().rect[3]) - m_Lines.front().rect[1] + 1;
  if (content > visible) {
    const int32_t maximum = UiSaturate(content - visible);
    const int32_t pos = std::min(std::max(m_ScrollBar->GetScrollPos(), 0), maximum);
    m_ScrollBar->SetScrollRange(0, maximum, pos, double(visible) / double(content));
  } else {
    m_ScrollBar->SetScrollRange(0, 0, 0, 0.0);
  }
}

void EvUiEditBox::OnScrollBar(EvUiWidget*, SUiEvent*) {
  if (!m_AutoScrollV || m_Lines.empty() || !m_ScrollBar) return;
  ShiftLines(0, int64_t(m_TextRect.top) - m_ScrollBar->GetScrollPos() - m_Lines.front().rect[1], 0);
}

void EvUiEditBox::ScrollToCursor() {
  if (m_AutoSizeV || m_AutoSizeH) return;
  if (m_TextRect.left >= m_CursorRect.right) {
    while (m_TextRect.left >= m_CursorRect.right && m_ScrollX < 0) {
      m_ScrollX += SCROLL_STEP;
      ShiftLines(SCROLL_STEP, 0, 0);
    }
    return;
  }
  if (m_TextRect.right <= m_CursorRect.left) {
    while (m_TextRect.right <= m_CursorRect.left) {
      // A cursor that stays put (a text area narrower than the bar, or a box
      // without input keeping its last cursor) is past what scrolling helps.
      const int32_t before = m_CursorRect.left;
      if (m_ScrollX < INT32_MIN + SCROLL_STEP) break;
      m_ScrollX -= SCROLL_STEP;
      ShiftLines(-SCROLL_STEP, 0, 0);
      if (m_CursorRect.left == before) {
        m_ScrollX += SCROLL_STEP;
        ShiftLines(SCROLL_STEP, 0, 0);
        break;
      }
    }
    return;
  }
  const bool bar = m_AutoScrollV && m_ScrollBar && m_ScrollBar->getVisible();
  if (m_TextRect.top >= m_CursorRect.top) {
    // A bar already at its end cannot move the cursor further.
    while (bar && m_TextRect.top >= m_CursorRect.bottom) {
      const int32_t before = m_ScrollBar->GetScrollPos();
      m_ScrollBar->LineUp(SCROLL_STEP);
      if (m_ScrollBar->GetScrollPos() == before) break;
    }
    return;
  }
  if (m_CursorRect.bottom >= m_TextRect.bottom) {
    while (bar && m_CursorRect.top >= m_TextRect.bottom) {
      const int32_t before = m_ScrollBar->GetScrollPos();
      m_ScrollBar->LineDown(SCROLL_STEP);
      if (m_ScrollBar->GetScrollPos() == before) break;
    }
  }
}

void EvUiEditBox::AutoSize() {
  if ((!m_AutoSizeV && !m_AutoSizeH) || m_Lines.empty()) return;
  SUiRect r = m_rcRect;
  int32_t bottom = m_Lines.front().rect[3], right = m_Lines.front().rect[2];
  for (const SUiRichTextLine& line : m_Lines) {
    bottom = std::max(bottom, line.rect[3]);
    right = std::max(right, line.rect[2]);
  }
  if (m_AutoSizeV) r.bottom = UiAdd(bottom, 1);
  if (m_AutoSizeH) r.right = UiSaturate(int64_t(m_ColSpacing) + right - 1);
  SetRect(r, true, false, false);
}

// ---- cursor and selection --------------------------------------------------------------------------

void EvUiEditBox::UpdateCursorRect() {
  if (!m_EnableInput) return;
  const SUiRichTextLine* line = GetLine(m_CursorPosLine);
  if (line && !line->items.empty()) {
    int32_t sum = 0;
    size_t n = 0;
    for (; n < line->items.size(); ++n) {
      sum += line->items[n].GetLength();
      if (sum >= m_CursorPosChar) break;
    }
    if (n == line->items.size()) n = line->items.size() - 1;
    const SUiRichTextItem& item = line->items[n];
    const int32_t len = item.GetLength();
    int32_t k = len - (sum - m_CursorPosChar);
    k = std::min(std::max(k, 0), len);
    const int64_t x = int64_t(item.rect[0]) + (LayoutIsText(item) ? TextWidth(item, k)
                                                                  : (k > 0 ? int64_t(item.rect[2]) - item.rect[0] + 1 : 0));
    m_CursorRect = SUiRect(UiSaturate(x), item.rect[1], UiSaturate(x + CURSOR_WIDTH - 1),
                           std::min(item.rect[3], m_TextRect.bottom));
  } else {
    const int32_t top = line ? line->rect[1] : m_TextRect.top;
    m_CursorRect = SUiRect(m_TextRect.left, top, UiAdd(m_TextRect.left, CURSOR_WIDTH - 1),
                           std::min(UiAdd(top, FontHeight()), m_TextRect.bottom));
  }
}

void EvUiEditBox::UpdateSelectionRects() {
  for (SUiRichTextLine& line : m_Lines)
    for (SUiRichTextItem& item : line.items) {
      Put(item.selectionRect, SUiRect());
      item.selection[0] = item.selection[1] = 0;
    }
  int32_t sl, sc, el, ec;
  GetSelection(&sl, &sc, &el, &ec);
  if (sl == el && sc == ec) return;
  for (int32_t l = std::max(sl, 0); l <= el && l < GetLineCount(); ++l) {
    SUiRichTextLine& line = m_Lines[size_t(l)];
    const int32_t from = l == sl ? sc : 0;
    const int32_t to = l == el ? ec : line.GetLength();
    int32_t sum = 0;
    for (SUiRichTextItem& item : line.items) {
      const int32_t n = item.GetLength();
      const int32_t a = std::max(from - sum, 0), b = std::min(to - sum, n);
      // The item measures its own selected part (with the password
      // character when the text is hidden).
      if (LayoutIsText(item) && a < b) item.SetSelection(a, b, m_Password ? m_PasswordChar : 0);
      sum += n;
    }
  }
}

// ---- hit tests ----------------------------------------------------------------------------------------

bool EvUiEditBox::HitTest(const SUiPoint& p, int32_t* outLine, int32_t* outOffset, int32_t* outItem, bool* outDb,
                          bool* outLeft) {
  *outLine = *outOffset = *outItem = -1;
  *outDb = *outLeft = false;
  if (!m_TextRect.PtInRect(p)) return false;
  IUiFontManager* fonts = Fonts();
  for (int32_t l = 0; l < GetLineCount(); ++l) {
    const SUiRichTextLine& line = m_Lines[size_t(l)];
    if (p.y < line.rect[1] || p.y > line.rect[3]) continue;
    int32_t offset = 0;
    for (int32_t n = 0; n < line.GetItemCount(); ++n) {
      const SUiRichTextItem& item = line.items[size_t(n)];
      const SUiRect r = R(item.rect);
      *outLine = l;
      *outItem = n;
      if (!r.PtInRect(p)) {
        offset += item.GetLength();
        if (item.link.kind != 0 && item.link.byte) {
          *outOffset = offset;
          return true;
        }
        continue;
      }
      if (LayoutIsText(item)) {
        int32_t index = 0;
        bool db = false, left = false;
        const std::string shown = Shown(item);
        if (!fonts || !fonts->GetCharIndexAtPoint(p, &index, &db, &left, shown.c_str(), r, item.fontSize,
                                                  item.spacing, item.font.c_str()))
          return false;
        *outOffset = offset + index;
        *outDb = !m_Password && db;
        *outLeft = left;
        return true;
      }
      *outOffset = offset;
      *outLeft = p.x < (int64_t(r.left) + r.right + 1) / 2;
      return true;
    }
    *outItem = -1;
    return false;
  }
  return false;
}

bool EvUiEditBox::PlaceCursorAtPoint(const SUiPoint& p) {
  if (m_Lines.empty()) {
    UpdateCursorRect();
    return false;
  }
  const int32_t oldLine = m_CursorPosLine, oldChar = m_CursorPosChar;
  auto place = [&](const SUiPoint& q) {
    int32_t line, offset, item;
    bool db, left;
    if (!HitTest(q, &line, &offset, &item, &db, &left)) return false;
    if (item >= 0 && item < m_Lines[size_t(line)].GetItemCount() && m_Lines[size_t(line)].items[size_t(item)].locked)
      return true;
    const bool text = item >= 0 && item < m_Lines[size_t(line)].GetItemCount() &&
                      LayoutIsText(m_Lines[size_t(line)].items[size_t(item)]);
    m_CursorPosLine = line;
    m_CursorPosChar = left ? offset : offset + (text && db ? 2 : 1);
    return true;
  };
  if (!place(p)) {
    const SUiRichTextLine& first = m_Lines.front();
    const SUiRichTextLine& last = m_Lines.back();
    const SUiRichTextLine* use = nullptr;
    int32_t index = -1;
    if (p.y <= first.rect[1]) {
      use = &first;
      index = 0;
    } else if (p.y >= last.rect[3]) {
      use = &last;
      index = GetLineCount() - 1;
    }
    if (use) {
      if (p.x <= use->rect[0]) {
        m_CursorPosLine = index;
        m_CursorPosChar = 0;
      } else if (p.x >= use->rect[2]) {
        m_CursorPosLine = index;
        m_CursorPosChar = use->GetLength();
      } else {
        place(SUiPoint(p.x, use->rect[1]));
      }
    } else {
      for (int32_t l = 0; l < GetLineCount(); ++l) {
        const SUiRichTextLine& line = m_Lines[size_t(l)];
        if (p.y < line.rect[1] || p.y > line.rect[3]) continue;
        m_CursorPosLine = l;
        m_CursorPosChar = p.x > line.rect[0] ? line.GetLength() : 0;
        break;
      }
    }
  }
  UpdateCursorRect();
  return oldLine != m_CursorPosLine || oldChar != m_CursorPosChar;
}

SUiRichTextItem* EvUiEditBox::GetItemAtPoint(const SUiPoint& p) {
  if (!m_TextRect.PtInRect(p)) return nullptr;
  for (SUiRichTextLine& line : m_Lines) {
    if (p.y < line.rect[1] || p.y > line.rect[3]) continue;
    for (SUiRichTextItem& item : line.items)
      if (R(item.rect).PtInRect(p) || (item.link.kind != 0 && item.link.byte)) return &item;
    return nullptr;
  }
  return nullptr;
}

// ---- per frame ---------------------------------------------------------------------------------------

void EvUiEditBox::Update(uint32_t elapsedMs) {
  if (getVisible()) {
    for (SUiRichTextLine& line : m_Lines) {
      if (!R(line.rect).Intersects(m_TextRect)) continue;
      for (SUiRichTextItem& item : line.items) {
        if (!R(item.rect).Intersects(m_TextRect)) continue;
        if (LayoutIsText(item)) {
          if (!(item.colorSpeed[0] | item.colorSpeed[1] | item.colorSpeed[2] | item.colorSpeed[3])) continue;
          // The fractions of each colour byte are kept in the item's scratch bytes.
          float acc[4];
          std::memcpy(acc, item.layout, sizeof acc);
          for (int b = 0; b < 4; ++b) {
            acc[b] += float(elapsedMs) * float(item.colorSpeed[b]) / 1000.0f;
            const uint32_t whole = uint32_t(acc[b]);
            acc[b] -= float(whole);
            const uint32_t shift = uint32_t(b) * 8;
            const uint32_t v = ((item.color >> shift) + whole) & 0xFF;
            item.color = (item.color & ~(0xFFu << shift)) | (v << shift);
          }
          std::memcpy(item.layout, acc, sizeof acc);
        } else if (item.kind == SUiRichTextItem::SEQUENCE && item.sequence) {
          item.sequence->Update(elapsedMs);
        } else if (item.kind == SUiRichTextItem::MODEL && item.model) {
          item.model->Update(elapsedMs);
        }
      }
    }
  }
  EvUiWidget::Update(elapsedMs);
}

void EvUiEditBox::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

void EvUiEditBox::SetTextColorValue(uint32_t colour) {
  EvUiWidget::SetTextColorValue(colour);
  for (SUiRichTextLine& line : m_Lines)
    for (SUiRichTextItem& item : line.items) item.color = colour;
}

// ---- drawing --------------------------------------------------------------------------------------------

void EvUiEditBox::DrawItemText(const SUiRichTextItem& item, const std::string& text, const SUiRect& rect,
                               uint32_t colour, bool underline, const SUiRect& clip, float alpha, uint32_t align) {
  IUiFontManager* fonts = Fonts();
  if (!fonts || text.empty()) return;
  if (item.shadowColor != 0 && rect.bottom > int64_t(clip.top) + 1) {
    const uint32_t shadow = paint::ScaleAlpha(item.shadowColor, alpha);
    SUiRect s = rect;
    s.Offset(1, 1);
    fonts->DrawText(text.c_str(), s, &shadow, false, align, underline, &clip, item.fontSize, item.font.c_str());
  }
  fonts->DrawText(text.c_str(), rect, &colour, false, align, underline, &clip, item.fontSize, item.font.c_str());
  if (item.centerline)
    if (IUiRenderDevice* device = EvUiGetDesktop().GetRenderDevice()) {
      const int32_t y = int32_t((int64_t(rect.top) + rect.bottom + 1) / 2);
      device->DrawLine(SUiPoint(rect.left, y), SUiPoint(rect.right, y), &colour);
    }
}

void EvUiEditBox::DrawText(float parentAlpha, const SUiRect* parentClip) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  IUiRenderDevice* device = desktop.GetRenderDevice();
  IUiFontManager* fonts = desktop.GetFontManager();
  const float alpha = m_fAlpha * parentAlpha;
  SUiRect clip = m_TextRect;
  if (parentClip) clip.Intersect(*parentClip);
  if (desktop.GetDebug() && fonts && device) {
    char text[128];
    const uint32_t c = DEBUG_COLOR;
    snprintf(text, sizeof text, "cursor = (%d, %d) lineCount = %d", m_CursorPosLine, m_CursorPosChar, GetLineCount());
    fonts->DrawText(text, SUiRect(m_rcRect.left, UiSub(m_rcRect.top, 12), UiAdd(m_rcRect.right, 100), m_rcRect.top),
                    &c, false, 0, false, nullptr, 0, m_strFontName.c_str());
    for (int32_t i = 0; i < GetLineCount(); ++i) {
      const SUiRichTextLine& line = m_Lines[size_t(i)];
      device->DrawRect(R(line.rect), &c);
      snprintf(text, sizeof text, "line %d%s, itemcount=%d", i, line.continuation ? "(wrap)" : "",
               line.GetItemCount());
      fonts->DrawText(text, SUiRect(UiAdd(line.rect[2], 10), line.rect[1], UiAdd(line.rect[2], 1000), line.rect[3]),
                      &c, false, 0, false, nullptr, 0, m_strFontName.c_str());
    }
  }
  const SUiRichTextItem* hovered = GetItemAtPoint(SUiPoint(desktop.GetMouseX(), desktop.GetMouseY()));
  for (int32_t l = 0; l < GetLineCount(); ++l) {
    const SUiRichTextLine& line = m_Lines[size_t(l)];
    if (!R(line.rect).Intersects(clip)) continue;
    for (const SUiRichTextItem& item : line.items) {
      SUiRect r = R(item.rect);
      if (r.IsEmpty() || !r.Intersects(clip)) continue;
      if (LayoutIsText(item)) {
        if (m_EnableInput && device) {
          SUiRect sel = R(item.selectionRect);
          sel.Intersect(clip);
          if (!sel.IsEmpty()) device->FillRect(sel, &m_SelectionColor);
        }
        if (m_Password) {
          DrawItemText(item, Shown(item), r, paint::ScaleAlpha(item.color, alpha), item.underline != 0, clip, alpha,
                       0);
          continue;
        }
        uint32_t colour = item.color;
        bool underline = item.underline != 0;
        if (item.link.kind != 0) {
          const bool isHovered = hovered == &item;
          if (m_PressedLine == l && (isHovered || item.link.byte)) r.Offset(1, 1);
          if (isHovered) {
            colour = desktop.GetLinkHoverColor();
            if (m_HyperLineImage && item.link.byte && device)
              device->DrawImage(m_HyperLineImage,
                                SUiRect(m_TextRect.left, line.rect[1], m_TextRect.right, line.rect[3]), 0x10000,
                                &clip, alpha);
          } else {
            colour = desktop.GetLinkColor();
          }
          underline = desktop.GetLinkUnderline();
        }
        DrawItemText(item, item.text, r, paint::ScaleAlpha(colour, alpha), underline, clip, alpha, 0);
        continue;
      }
      SUiRect in = r;
      in.Intersect(clip);
      const uint32_t placement = r.top < clip.top ? 0x20000 : 0;
      bool shortened = true;
      if (item.kind == SUiRichTextItem::IMAGE && item.image && device) {
        device->DrawImage(item.image, in, placement, &clip, float(item.image->m_dTransparency) * alpha);
      } else if (item.kind == SUiRichTextItem::SEQUENCE && item.sequence && device) {
        IUiImage* frame = item.sequence->GetCurrentImage();
        if (frame && frame != item.sequence)
          device->DrawImage(frame, in, placement, &clip, float(frame->m_dTransparency) * alpha);
        shortened = false;
      } else if (item.kind == SUiRichTextItem::MODEL && item.model && device) {
        device->DrawModel(item.model, in, &clip, float(item.model->m_dTransparency) * alpha);
      }
      if (item.text.empty() || item.text.find('\n') != std::string::npos || !fonts) continue;
      std::string text = item.text;
      const uint32_t colour = paint::ScaleAlpha(item.color, alpha);
      if (!shortened) {
        fonts->DrawText(text.c_str(), r, &colour, false, 0x10000, item.underline != 0, &clip, item.fontSize,
                        item.font.c_str());
        continue;
      }
      if (fonts->GetTextWidth(text.c_str(), -1, item.fontSize, item.font.c_str()) > r.Width()) {
        const int32_t room = r.Width() - fonts->GetTextWidth("...", -1, item.fontSize, item.font.c_str());
        int32_t fit = 0;
        bool db = false, edge = false;
        if (!fonts->GetCharIndexAtWidth(room, &fit, &db, &edge, text.c_str(), item.fontSize, item.spacing,
                                        item.font.c_str()))
          fit = int32_t(text.size());
        text = text.substr(0, size_t(std::max(fit, 0))) + "...";
      }
      DrawItemText(item, text, r, colour, item.underline != 0, clip, alpha, 0x10000);
    }
  }
  if (desktop.GetKeyInputWidget() == this && m_EnableInput && device) {
    const uint32_t now = EvUiNow();
    if (m_BlinkStart == 0) m_BlinkStart = now;
    if (((now - m_BlinkStart) / BLINK_MS) % 2 == 0 && m_CursorRect.top >= clip.top &&
        m_CursorRect.bottom <= clip.bottom && m_CursorRect.Intersects(clip))
      device->FillRect(m_CursorRect, &m_CursorColor);
  }
  EvUiWidget::DrawText(alpha, &clip);
}

}  // namespace ui
