// The edit box's text model and editing: typed keys from a start text and
// cursor to an end text and cursor, double-byte characters kept whole,
// selection by SetSelection and by the mouse, the clipboard, limits, and
// the events it reports.
#include <cstring>

#include "edit_test_support.h"

namespace uitest {
namespace {

struct KeyCase {
  const char* name;
  bool multiLine;
  const char* start;
  int32_t line, offset;  // the cursor before the keys
  const char* keys;
  const char* text;       // getText afterwards
  int32_t endLine, endOffset;
};

// "中" and "文" are two bytes each in GBK.
const KeyCase kKeyCases[] = {
    {"typing into an empty box", false, "", 0, 0, "ab", "ab", 0, 2},
    {"a double-byte character goes in whole", false, "ab", 0, 1, "中", "a中b", 0, 3},
    {"one Backspace removes both bytes", false, "a中b", 0, 3, "<BS>", "ab", 0, 1},
    {"Delete removes both bytes", false, "a中b", 0, 1, "<DEL>", "ab", 0, 1},
    {"Left steps over both bytes", false, "a中b", 0, 4, "<L><L>", "a中b", 0, 1},
    {"Right steps over both bytes", false, "a中b", 0, 1, "<R>", "a中b", 0, 3},
    {"Backspace at a text's end after a double-byte character", false, "ab文", 0, 4, "<BS>", "ab", 0, 2},
    {"Home goes to the line's start", false, "abc", 0, 2, "<H>", "abc", 0, 0},
    {"End goes to the line's end", false, "abc", 0, 1, "<E>", "abc", 0, 3},
    {"Enter in a single-line box inserts nothing", false, "ab", 0, 2, "<CR>", "ab", 0, 2},
    {"Enter in a multi-line box breaks the line", true, "abcd", 0, 2, "<CR>", "ab\ncd", 1, 0},
    {"Enter before a double-byte character", true, "a中", 0, 1, "<CR>x", "a\nx中", 1, 1},
    {"Backspace at a line's start joins the lines", true, "ab\ncd", 1, 0, "<BS>", "abcd", 0, 2},
    {"Delete at a paragraph's end joins the next", true, "ab\ncd", 0, 2, "<DEL>", "abcd", 0, 2},
    {"Left at a line's start goes to the previous end", true, "ab\ncd", 1, 0, "<L>", "ab\ncd", 0, 2},
    {"Right at a line's end goes to the next line", true, "ab\ncd", 0, 2, "<R>", "ab\ncd", 1, 0},
    {"Up keeps the byte offset", true, "a\nabcd", 1, 4, "<U>", "a\nabcd", 0, 4},
    {"Down keeps the byte offset", true, "abcd\nab", 0, 1, "<D>", "abcd\nab", 1, 1},
    {"Left at the very start stays", false, "ab", 0, 0, "<L>", "ab", 0, 0},
    {"Backspace at the very start changes nothing", false, "ab", 0, 0, "<BS>", "ab", 0, 0},
    {"control bytes typed are not stored", false, "ab", 0, 2, "\x1b", "ab", 0, 2},
};

class EditKeyTest : public EditTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditKeyTest, KeysTakeTheStartTextAndCursorToTheEndTextAndCursor) {
  const KeyCase& c = GetParam();
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119), c.multiLine);
  box->SetTextString(c.start);
  box->SetCursor(c.line, c.offset);
  Type(c.keys);
  EXPECT_EQ(box->getText(), c.text);
  EXPECT_EQ(box->GetCursorLine(), c.endLine);
  EXPECT_EQ(box->GetCursorChar(), c.endOffset);
}

INSTANTIATE_TEST_SUITE_P(Table, EditKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(EditTest, SetTextStringKeepsOnlyTheFirstPieceWithoutMultiLineAndAllWithIt) {
  EvUiEditBox* box = Box();
  box->SetTextString("one\ntwo");
  EXPECT_EQ(box->GetLineCount(), 1);
  EXPECT_EQ(box->getText(), "one");
  box->SetMultiLine(true);
  box->SetTextString("one\ntwo");
  EXPECT_EQ(box->GetLineCount(), 2);
  EXPECT_EQ(box->getText(), "one\ntwo");
  EXPECT_EQ(box->GetCursorLine(), 1);
  EXPECT_EQ(box->GetCursorChar(), 3);
  box->SetTextString("");
  ASSERT_EQ(box->GetLineCount(), 1);
  EXPECT_EQ(box->GetLine(0)->GetItemCount(), 1);
  EXPECT_EQ(box->getText(), "");
  EXPECT_EQ(box->GetCursorChar(), 0);
}

TEST_F(EditTest, RemoveLineClampsTheCountAndRefusesALineThatDoesNotExist) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 91, 119), true);
  box->SetTextString("a\nb\nc");
  EXPECT_FALSE(box->RemoveLine(3, 1));
  EXPECT_FALSE(box->RemoveLine(0, 0));
  EXPECT_FALSE(box->RemoveLine(-1, 1));
  EXPECT_TRUE(box->RemoveLine(1, 1));
  EXPECT_EQ(box->getText(), "a\nc");
  // The line after the removed one moves up into its place: 21 + 11 + 3.
  EXPECT_EQ(box->GetLine(1)->rect[1], 35);
  EXPECT_TRUE(box->RemoveLine(0, 5));
  EXPECT_EQ(box->GetLineCount(), 0);
  EXPECT_EQ(box->GetLine(0), nullptr);
}

TEST_F(EditTest, SelectionIsClampedAndReadInDocumentOrder) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119), true);
  box->SetTextString("abcd\nef中");
  box->SetSelection(1, 99, 0, 1);
  int32_t sl, sc, el, ec;
  box->GetSelection(&sl, &sc, &el, &ec);
  EXPECT_EQ(sl, 0);
  EXPECT_EQ(sc, 1);
  EXPECT_EQ(el, 1);
  EXPECT_EQ(ec, 4);
  EXPECT_EQ(box->GetSelectedText(), "bcd\nef中");
  box->SetSelection(5, 0, 0, 0);  // a line that does not exist: nothing
  box->GetSelection(&sl, &sc, &el, &ec);
  EXPECT_EQ(ec, 4);
}

TEST_F(EditTest, EachEndOfTheSelectionCanBeStoredAlone) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119), true);
  box->SetTextString("abcd\nefgh");
  box->SetSelectionStart(1, 1);
  box->SetSelectionEnd(0, 2);
  int32_t sl, sc, el, ec;
  box->GetSelection(&sl, &sc, &el, &ec);
  EXPECT_EQ(sl, 0);
  EXPECT_EQ(sc, 2);
  EXPECT_EQ(el, 1);
  EXPECT_EQ(ec, 1);
  EXPECT_EQ(box->GetSelectedText(), "cd\ne");
}

TEST_F(EditTest, TypingOverASelectionReplacesIt) {
  EvUiEditBox* box = Box();
  box->SetTextString("abcd");
  box->SetSelection(0, 1, 0, 3);
  Type("x");
  EXPECT_EQ(box->getText(), "axd");
  EXPECT_EQ(box->GetCursorChar(), 2);
}

TEST_F(EditTest, DeletingASelectionOverFourLinesRemovesTheEmptiedMiddleLines) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 219), true);
  box->SetTextString("ab\ncd\nef\ngh");
  box->SetSelection(0, 1, 3, 1);
  box->DeleteSelection();
  EXPECT_EQ(box->getText(), "a\nh");
  EXPECT_EQ(box->GetLineCount(), 2);
  EXPECT_EQ(box->GetCursorLine(), 0);
  EXPECT_EQ(box->GetCursorChar(), 1);
}

TEST_F(EditTest, TheMouseSelectsFromThePressToWhereItIsDragged) {
  EvUiEditBox* box = Box();
  box->SetTextString("abcdef");
  // Text starts at x 11; byte i covers 11 + 8i .. 11 + 8i + 7; the line is 21 .. 32.
  LDown(11 + 8 + 2, 25);
  EXPECT_EQ(box->GetCursorChar(), 1);
  Move(11 + 8 * 3 + 6, 25);
  LUp(11 + 8 * 3 + 6, 25);
  EXPECT_EQ(box->GetSelectedText(), "bcd");
  EXPECT_EQ(box->GetCursorChar(), 4);
}

TEST_F(EditTest, AClickNeverPlacesTheCursorInsideADoubleByteCharacter) {
  EvUiEditBox* box = Box();
  box->SetTextString("a中b");
  // "中" covers 19 .. 34: its left half goes before it, its right half after.
  LDown(20, 25);
  LUp(20, 25);
  EXPECT_EQ(box->GetCursorChar(), 1);
  LDown(30, 25);
  LUp(30, 25);
  EXPECT_EQ(box->GetCursorChar(), 3);
}

TEST_F(EditTest, CopyAndCutGoThroughTheClipboardButAPasswordBoxCopiesNothing) {
  EvUiEditBox* box = Box();
  box->SetTextString("secret");
  box->SetSelection(0, 0, 0, 3);
  ControlKey('C');
  EXPECT_EQ(m_clipboard, "sec");
  m_clipboard = "old";
  box->m_Password = true;
  ControlKey('C');
  EXPECT_EQ(m_clipboard, "old");
  ControlKey('X');
  EXPECT_EQ(m_clipboard, "sec");
  EXPECT_EQ(box->getText(), "ret");
}

struct PasteCase {
  bool multiLine;
  const char* pasted;
  const char* text;
  bool logged;
};

const PasteCase kPasteCases[] = {
    {false, "ab\r\ncd", "abcd", false},
    {true, "ab\r\ncd", "ab\ncd", false},
    {true, "中\n文", "中\n文", false},
    // A lead byte without its trail byte becomes "?"; control bytes go.
    {false, "a\x81 b\x01\tc\xb0", "a? bc?", true},
    {false, "\xff\x80x", "x", true},
};

class EditPasteTest : public EditTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(EditPasteTest, PastedTextKeepsWholeCharactersAndDropsControlBytes) {
  const PasteCase& c = GetParam();
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119), c.multiLine);
  box->SetTextString("");
  m_clipboard = c.pasted;
  ControlKey('V');
  EXPECT_EQ(box->getText(), c.text);
  EXPECT_EQ(HasLine("pastes"), c.logged);
}

INSTANTIATE_TEST_SUITE_P(Table, EditPasteTest, ::testing::ValuesIn(kPasteCases));

TEST_F(EditTest, AMegabytePasteIsRefusedWithALogLineAndTheTextKept) {
  EvUiEditBox* box = Box();
  box->SetTextString("keep");
  m_clipboard.assign(1 << 20, 'x');
  ControlKey('V');
  EXPECT_EQ(box->getText(), "keep");
  EXPECT_TRUE(HasLine("refuses a paste"));
}

TEST_F(EditTest, MaxCharLimitsTypedBytesButNotPastedText) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119));
  box->m_MaxChar = 10;
  box->SetTextString("0123456789");
  Type("x");
  EXPECT_EQ(box->getText(), "0123456789");
  m_clipboard = "ab";
  ControlKey('V');
  EXPECT_EQ(box->getText(), "0123456789ab");
}

TEST_F(EditTest, ADoubleByteCharacterThatDoesNotFitTheLimitIsRefusedWhole) {
  EvUiEditBox* box = Box();
  box->m_MaxChar = 4;
  box->SetTextString("abc");
  Type("中d");
  EXPECT_EQ(box->getText(), "abcd");
}

TEST_F(EditTest, NumberOnlyKeepsTheTextANumber) {
  EvUiEditBox* box = Box();
  box->SetNumberOnly(true);
  box->SetTextString("0");
  Type("05");
  EXPECT_EQ(box->getText(), "5");
  Type("<BS>");
  EXPECT_EQ(box->getText(), "0");
  Type("a中");
  EXPECT_EQ(box->getText(), "0");
}

TEST_F(EditTest, EnterInASingleLineBoxReportsTextChangedThenUpdateText) {
  EvUiEditBox* box = Box();
  box->SetTextString("go");
  Watch(box->m_OnTextChanged, "changed");
  Watch(box->m_OnUpdateText, "update");
  Type("<CR>");
  ASSERT_FALSE(m_events.empty());
  EXPECT_EQ(m_events.back(), "update:L.edt:31");
  EXPECT_EQ(m_events[m_events.size() - 2], "changed:L.edt:39");
}

TEST_F(EditTest, TabFiresOnTabOnlyWithTabEvent) {
  EvUiEditBox* box = Box();
  Watch(box->m_OnTab, "tab");
  Type("\t");
  box->m_TabEvent = false;
  Type("\t");
  ASSERT_EQ(m_events.size(), 1u);
  EXPECT_EQ(m_events[0], "tab:L.edt:38");
  EXPECT_EQ(box->getText(), "");
}

TEST_F(EditTest, ACharacterHookTakesTypedCharactersAndTheTextStays) {
  EvUiEditBox* box = Box();
  box->SetTextString("ab");
  Probe* hook = Watch(box->m_OnCharacterHook, "hook");
  std::vector<int> seen;
  hook->then = [&](EvUiWidget*, SUiEvent* e) { seen.push_back(int(e->Arg1 & 0xFF)); };
  Type("x<BS>");
  EXPECT_EQ(box->getText(), "ab");
  ASSERT_EQ(seen.size(), 3u);  // the character, the Backspace key, the Backspace character
  EXPECT_EQ(seen[0], 'x');
  EXPECT_EQ(seen[1], 8);
  // Delete goes to the hook too and deletes nothing.
  box->SetCursor(0, 0);
  seen.clear();
  Type("<DEL>");
  EXPECT_EQ(box->getText(), "ab");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], 46);
}

TEST_F(EditTest, SelectionChangesAreReportedForKeysAndSetSelection) {
  EvUiEditBox* box = Box();
  box->SetTextString("abc");
  Watch(box->m_OnSelectionChanged, "sel");
  box->SetSelection(0, 0, 0, 2);
  Type("<L>");
  box->SelectAll();
  EXPECT_EQ(m_events.size(), 3u);
  EXPECT_EQ(box->GetSelectedText(), "abc");
}

TEST_F(EditTest, BackspaceStopsAtAPictureAndTypingOverItsSelectionRemovesIt) {
  EvUiEditBox* box = Box();
  box->SetTextString("");
  SUiRichTextItem picture;
  picture.kind = SUiRichTextItem::IMAGE;
  ASSERT_TRUE(box->InsertItem(picture));
  Type("ab<BS><BS><BS>");
  auto pictures = [&]() {
    int n = 0;
    for (const SUiRichTextItem& it : box->GetLine(0)->items) n += it.kind == SUiRichTextItem::IMAGE;
    return n;
  };
  EXPECT_EQ(box->getText(), "");
  EXPECT_EQ(pictures(), 1);
  EXPECT_EQ(box->GetLine(0)->items[0].kind, SUiRichTextItem::IMAGE);
  EXPECT_EQ(box->GetCursorChar(), 1);
  box->SetSelection(0, 0, 0, 1);
  Type("z");
  EXPECT_EQ(box->getText(), "z");
  EXPECT_EQ(pictures(), 0);
  EXPECT_EQ(box->GetCursorChar(), 1);
}

TEST_F(EditTest, ALockedItemIsSteppedOverAndRemovedWhole) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119));
  box->SetTextString("a");
  SUiRichTextItem tag;
  tag.text = "[item]";
  tag.locked = 1;
  tag.color = 0xFF00FF00;
  ASSERT_TRUE(box->InsertItem(tag));
  EXPECT_EQ(box->GetCursorChar(), 7);
  Type("<L>");
  EXPECT_EQ(box->GetCursorChar(), 1);
  Type("<R>");
  EXPECT_EQ(box->GetCursorChar(), 7);
  Type("b");
  EXPECT_EQ(box->GetLine(0)->GetItemCount(), 3);  // typed text starts a new item
  Type("<L><BS>");
  EXPECT_EQ(box->getText(), "ab");
}

TEST_F(EditTest, EscapeReleasesTheKeyboardAndFocus) {
  EvUiEditBox* box = Box();
  ASSERT_EQ(D().GetKeyInputWidget(), box);
  D().OnKeyDown(27);
  EXPECT_EQ(D().GetKeyInputWidget(), nullptr);
  EXPECT_EQ(D().GetFocusWidget(), nullptr);
}

TEST_F(EditTest, AStringLinkClickedInTheBoxIsReportedWithItsTarget) {
  EvUiEditBox* box = Box();
  ASSERT_TRUE(box->SetRichTextString(
      "<UiRichText><Line><Items><Item text=\"go\" hlink=\"String:quest7\"/></Items></Line></UiRichText>",
      false));
  std::string target;
  Probe* probe = Watch(box->m_OnHyperLink, "link");
  probe->then = [&](EvUiWidget*, SUiEvent* e) { target = reinterpret_cast<UiRichLink*>(e->Arg1)->text; };
  LDown(13, 25);
  LUp(13, 25);
  EXPECT_EQ(target, "quest7");
}

// The panels' rich-text hook sees each parsed text once, before it is shown:
// what it changes is what the box holds.
int g_hookCalls = 0;
void UpperFirstItem(EvUiRichText* text) {
  ++g_hookCalls;
  if (text && text->GetLineCount() > 0 && !text->GetLine(0)->items.empty())
    text->GetLine(0)->items[0].text = "HOOKED";
}

TEST_F(EditTest, TheRichTextHookRewritesEachTextOnceBeforeItIsShown) {
  EvUiEditBox* box = Box();
  box->m_RichTextHook = &UpperFirstItem;
  g_hookCalls = 0;
  ASSERT_TRUE(box->SetRichTextString(
      "<UiRichText><Line><Items><Item text=\"plain\"/></Items></Line></UiRichText>", false));
  EXPECT_EQ(g_hookCalls, 1);
  EXPECT_EQ(box->getText(), "HOOKED");
  box->m_RichTextHook = nullptr;
}

// A text item split inside it gives two items; the second keeps the first's
// colour, underline and colour speeds; an offset at a line's end splits
// nothing.
TEST_F(EditTest, SplittingATextItemGivesTwoItemsWithTheSameLook) {
  EvUiEditBox* box = Box();
  ASSERT_TRUE(box->SetRichTextString(
      "<UiRichText><Line><Items><Item text=\"abcdef\" color=\"#ff102030\" underline=\"true\"/></Items></Line>"
      "</UiRichText>",
      false));
  ASSERT_EQ(box->GetLine(0)->items.size(), 1u);
  box->GetLine(0)->items[0].colorSpeed[1] = 7;
  ASSERT_TRUE(box->SplitItemAt(0, 2));
  const SUiRichTextLine* line = box->GetLine(0);
  ASSERT_EQ(line->items.size(), 2u);
  EXPECT_EQ(line->items[0].text, "ab");
  EXPECT_EQ(line->items[1].text, "cdef");
  EXPECT_EQ(line->items[1].color, line->items[0].color);
  EXPECT_EQ(line->items[1].underline, line->items[0].underline);
  EXPECT_EQ(line->items[1].colorSpeed[1], 7);
  EXPECT_EQ(box->getText(), "abcdef");
}

// Enter inside a text item that has items after it: the split-off rest of
// the item opens the new line and the later items follow it in their order.
TEST_F(EditTest, EnterInsideAnItemKeepsTheRestOfTheLineInOrder) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119), true);
  ASSERT_TRUE(box->SetRichTextString(
      "<UiRichText><Line><Items><Item text=\"abc\" color=\"#ffff0000\"/><Item text=\"de\" color=\"#ff00ff00\"/>"
      "<Item text=\"fg\"/></Items></Line></UiRichText>",
      false));
  box->SetCursor(0, 1);
  Type("<CR>");
  EXPECT_EQ(box->getText(), "a\nbcdefg");
  ASSERT_EQ(box->GetLineCount(), 2);
  const SUiRichTextLine* next = box->GetLine(1);
  ASSERT_EQ(next->items.size(), 3u);
  EXPECT_EQ(next->items[0].text, "bc");
  EXPECT_EQ(next->items[0].color, 0xFFFF0000u);
  EXPECT_EQ(next->items[1].text, "de");
  EXPECT_EQ(next->items[2].text, "fg");
  EXPECT_EQ(box->GetCursorLine(), 1);
  EXPECT_EQ(box->GetCursorChar(), 0);
}

// A selection marks, in each text item it covers, the first and last
// selected bytes and the rectangle they span (8 pixels a byte here).
TEST_F(EditTest, TheSelectionMarksEachItemsSelectedPartAndItsRectangle) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119), true);
  ASSERT_TRUE(box->SetRichTextString(
      "<UiRichText><Line><Items><Item text=\"abcd\"/><Item text=\"efgh\"/></Items></Line></UiRichText>", false));
  box->SetSelection(0, 1, 0, 6);
  const SUiRichTextLine* line = box->GetLine(0);
  ASSERT_EQ(line->items.size(), 2u);
  const SUiRichTextItem& a = line->items[0];
  const SUiRichTextItem& b = line->items[1];
  EXPECT_EQ(a.selection[0], 1);
  EXPECT_EQ(a.selection[1], 4);
  EXPECT_EQ(b.selection[0], 0);
  EXPECT_EQ(b.selection[1], 2);
  EXPECT_EQ(a.selectionRect[0], a.rect[0] + 8);
  EXPECT_EQ(a.selectionRect[2], a.rect[0] + 32);
  EXPECT_EQ(a.selectionRect[1], a.rect[1]);
  EXPECT_EQ(a.selectionRect[3], a.rect[3]);
  EXPECT_EQ(b.selectionRect[0], b.rect[0]);
  EXPECT_EQ(b.selectionRect[2], b.rect[0] + 16);
  // A smaller selection clears what the last one marked.
  box->SetSelection(0, 0, 0, 1);
  EXPECT_EQ(line->items[1].selection[1], 0);
  EXPECT_EQ(line->items[1].selectionRect[2], -1);  // the empty rectangle
}

// A text item with a shadow is written twice, the shadow first one pixel
// right and down; a centre line crosses it at (top + bottom + 1) / 2 in
// its colour; with the desktop's debug switch the cursor and the lines are
// described in 0xFF55EEAA.
TEST_F(EditTest, ShadowCentreLineAndDebugTextAreDrawnWhereTheyBelong) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119), true);
  ASSERT_TRUE(box->SetRichTextString(
      "<UiRichText><Line><Items><Item text=\"ab\" color=\"#ff102030\" centerline=\"true\"/></Items></Line>"
      "</UiRichText>",
      false));
  SUiRichTextItem& item = box->GetLine(0)->items[0];
  item.shadowColor = 0xFF000000u;
  const SUiRect r(item.rect[0], item.rect[1], item.rect[2], item.rect[3]);
  std::vector<std::string> texts;
  Font()->log = &texts;
  m_device->lines.clear();
  box->DrawText(1.0f, nullptr);
  ASSERT_GE(texts.size(), 2u);
  SUiRect shadow = r;
  shadow.Offset(1, 1);
  EXPECT_EQ(texts[0].rfind("text normal 'ab' " + TestRenderDevice::Rect(shadow) + " FF000000", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1].rfind("text normal 'ab' " + TestRenderDevice::Rect(r) + " FF102030", 0), 0u) << texts[1];
  const int32_t y = (r.top + r.bottom + 1) / 2;
  ASSERT_EQ(m_device->lines.size(), 1u);
  EXPECT_EQ(m_device->lines[0], "(" + std::to_string(r.left) + "," + std::to_string(y) + ")-(" +
                                    std::to_string(r.right) + "," + std::to_string(y) + ") FF102030");
  texts.clear();
  D().SetDebug(true);
  box->DrawText(1.0f, nullptr);
  D().SetDebug(false);
  Font()->log = nullptr;
  bool cursor = false, line = false;
  for (const std::string& t : texts) {
    cursor = cursor || (t.find("'cursor = (0, 0) lineCount = 1'") != std::string::npos && t.find("FF55EEAA") != std::string::npos);
    line = line || t.find("'line 0, itemcount=1'") != std::string::npos;
  }
  EXPECT_TRUE(cursor);
  EXPECT_TRUE(line);
}

// The overlays drawn last by the widget base are clipped like the box's own
// text (its text area within the parent's clip) and fade as a label's do.
TEST_F(EditTest, TheOverlaysAreClippedToTheTextAreaAndFadeAsALabelsDo) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119), true);
  EvUiWidget* label = Child(m_layer, UITYPE_LABEL, "lbl", SUiRect(10, 200, 409, 299));
  for (EvUiWidget* w : {static_cast<EvUiWidget*>(box), label}) {
    w->SetUltraText2Ex("tip", 0, 0, 0xFF405060u, 0);
    w->SetAlpha(0.5f);
  }
  const SUiRect parentClip(0, 0, 200, 100);
  std::vector<std::string> texts;
  Font()->log = &texts;
  box->DrawText(0.5f, &parentClip);
  label->DrawText(0.5f, &parentClip);
  Font()->log = nullptr;
  std::vector<std::string> tips;
  for (const std::string& t : texts)
    if (t.find("'tip'") != std::string::npos) tips.push_back(t);
  ASSERT_EQ(tips.size(), 2u);
  SUiRect clip = box->GetTextRect();
  clip.Intersect(parentClip);
  ASSERT_NE(clip, parentClip);
  const std::string boxTail = " clip " + TestRenderDevice::Rect(clip);
  EXPECT_EQ(tips[0].substr(tips[0].size() - boxTail.size()), boxTail) << tips[0];
  // The same colour as the label's overlay under the same alphas.
  const size_t at = tips[1].find(" wrap ");
  ASSERT_NE(at, std::string::npos);
  const std::string colour = tips[1].substr(at - 8, 8);
  EXPECT_NE(tips[0].find(" " + colour + " wrap "), std::string::npos) << tips[0] << " / " << tips[1];
}

// A copy from another edit box takes its switches, lines, cursor, colours
// and spacing, and leaves MaxChar, NumberOnly, LeftScrollBar and the images.
TEST_F(EditTest, ACopyTakesTheSwitchesAndLinesButNotTheLimitsOrImages) {
  EvUiEditBox* from = Box(SUiRect(10, 20, 409, 119), true);
  EvUiEditBox* to = static_cast<EvUiEditBox*>(Child(m_layer, UITYPE_EDITBOX, "edt2", SUiRect(10, 200, 409, 299)));
  from->SetTextString("xy");
  from->SetCursor(0, 1);
  from->m_EnableInput = false;
  from->m_WordWrap = true;
  from->m_Password = true;
  from->m_TabEvent = true;
  from->m_PasswordChar = '#';
  from->m_ColSpacing = 5;
  from->m_LineSpacing = 4;
  from->m_CursorColor = 0xFF010203u;
  from->m_SelectionColor = 0xFF040506u;
  from->m_MaxChar = 7;
  from->m_NumberOnly = true;
  IUiImage* line = m_images->CreateImage("line.tga");
  ASSERT_NE(line, nullptr);
  from->SetHyperLineImage(line);
  line->Release();
  const int32_t maxChar = to->m_MaxChar;
  ASSERT_TRUE(to->CopyFrom(from));
  EXPECT_EQ(to->getText(), "xy");
  EXPECT_EQ(to->GetCursorChar(), 1);
  EXPECT_FALSE(to->m_EnableInput);
  EXPECT_TRUE(to->m_WordWrap);
  EXPECT_TRUE(to->m_MultiLine);
  EXPECT_TRUE(to->m_Password);
  EXPECT_TRUE(to->m_TabEvent);
  EXPECT_EQ(to->m_PasswordChar, '#');
  EXPECT_EQ(to->m_ColSpacing, 5);
  EXPECT_EQ(to->m_LineSpacing, 4);
  EXPECT_EQ(to->m_CursorColor, 0xFF010203u);
  EXPECT_EQ(to->m_SelectionColor, 0xFF040506u);
  EXPECT_EQ(to->m_MaxChar, maxChar);
  EXPECT_FALSE(to->m_NumberOnly);
  EXPECT_EQ(to->m_HyperLineImage, nullptr);
  // Not from another class.
  EvUiWidget* label = Child(m_layer, UITYPE_LABEL, "lbl", SUiRect(0, 0, 9, 9));
  EXPECT_FALSE(to->CopyFrom(label));
}

// A picture item whose top lies above the clip is drawn with placement
// 0x20000 (0 otherwise), into its rectangle cut by the clip; a caption
// wider than the item is cut to fit before "..." and written left-aligned,
// centred vertically.
TEST_F(EditTest, APictureItemCutAtTheTopTakesItsPlacementAndALongCaptionIsShortened) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119), true);
  ASSERT_TRUE(box->SetRichTextString(
      "<UiRichText><Line><Items><Item type=\"IMAGE\" text=\"abcdefghijklmnop\"><Image File=\"pic.tga\" "
      "Source=\"0,0,40,30\"/></Item></Items></Line></UiRichText>",
      false));
  const SUiRichTextItem& item = box->GetLine(0)->items[0];
  ASSERT_EQ(item.kind, SUiRichTextItem::IMAGE);
  const SUiRect r(item.rect[0], item.rect[1], item.rect[2], item.rect[3]);
  ASSERT_GT(r.Height(), 4);
  std::vector<std::string> texts;
  for (int cut : {0, 2}) {
    const SUiRect clip(0, r.top + cut, 1000, 1000);
    m_device->placements.clear();
    texts.clear();
    Font()->log = &texts;
    box->DrawText(1.0f, &clip);
    Font()->log = nullptr;
    ASSERT_EQ(m_device->placements.size(), 1u) << cut;
    EXPECT_EQ(m_device->placements[0], cut ? 0x20000u : 0u) << cut;
  }
  // 8 pixels a byte: what fits before the dots, then the dots.
  const int32_t fit = (r.Width() - 24) / 8;
  ASSERT_GT(fit, 0);
  const std::string shown = std::string("abcdefghijklmnop").substr(0, size_t(fit)) + "...";
  bool found = false;
  for (const std::string& t : texts)
    found = found || (t.find("'" + shown + "'") != std::string::npos && t.find(" align 10000 ") != std::string::npos);
  EXPECT_TRUE(found) << shown;
}

// A model item's caption is cut before "..." and written as a picture's,
// with its shadow one pixel right and down first and its centre line; an
// animated picture's caption is written whole, without a shadow. The
// picture comes into the line as the chat writes its faces.
TEST_F(EditTest, AModelsCaptionIsShortenedWithItsShadowAndASequencesIsWrittenWhole) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119), true);
  const std::string caption = "abcdefghijklmnop";
  ASSERT_TRUE(box->SetRichTextString(
      ("<UiRichText><Line><Items><Item type=\"MODEL\" text=\"" + caption +
          "\" color=\"#ff102030\" shadowColor=\"#ff000000\" centerline=\"true\"><Model file=\"hero.act\" "
          "width=\"40\" height=\"30\"/></Item></Items></Line></UiRichText>")
          .c_str(),
      false));
  EvUiImageSequence* faces = m_images->CreateImageSequence();
  ASSERT_NE(faces, nullptr);
  IUiImage* frame = m_images->CreateImage("face.tga");
  ASSERT_NE(frame, nullptr);
  frame->SetSourceRect(SUiRect(0, 0, 24, 20));
  ASSERT_TRUE(faces->AddFrame(frame, 100));
  frame->Release();
  SUiRichTextLine line;
  SUiRichTextItem face;
  face.kind = SUiRichTextItem::SEQUENCE;
  ASSERT_EQ(face.SetImageSequence(faces), 1);
  faces->Release();
  face.text = caption;
  face.color = 0xFF405060u;
  face.shadowColor = 0xFF000000u;
  line.items.push_back(face);
  ASSERT_TRUE(box->InsertLine(line, -1));
  const SUiRichTextItem& model = box->GetLine(0)->items[0];
  const SUiRichTextItem& sequence = box->GetLine(1)->items[0];
  ASSERT_EQ(model.kind, SUiRichTextItem::MODEL);
  ASSERT_EQ(sequence.kind, SUiRichTextItem::SEQUENCE);
  const SUiRect m(model.rect[0], model.rect[1], model.rect[2], model.rect[3]);
  const SUiRect q(sequence.rect[0], sequence.rect[1], sequence.rect[2], sequence.rect[3]);
  ASSERT_LT(m.Width(), int32_t(caption.size()) * 8);
  ASSERT_LT(q.Width(), int32_t(caption.size()) * 8);
  std::vector<std::string> texts;
  Font()->log = &texts;
  m_device->lines.clear();
  box->DrawText(1.0f, nullptr);
  Font()->log = nullptr;
  // 8 pixels a byte: what fits before the dots, then the dots.
  const std::string shortened = caption.substr(0, size_t((m.Width() - 24) / 8)) + "...";
  SUiRect shadow = m;
  shadow.Offset(1, 1);
  std::vector<std::string> modelTexts, sequenceTexts;
  for (const std::string& t : texts) {
    if (t.find("'" + shortened + "'") != std::string::npos) modelTexts.push_back(t);
    if (t.find("'" + caption + "'") != std::string::npos) sequenceTexts.push_back(t);
  }
  ASSERT_EQ(modelTexts.size(), 2u);
  EXPECT_EQ(modelTexts[0].rfind("text normal '" + shortened + "' " + TestRenderDevice::Rect(shadow) + " FF000000", 0),
            0u)
      << modelTexts[0];
  EXPECT_EQ(modelTexts[1].rfind("text normal '" + shortened + "' " + TestRenderDevice::Rect(m) + " FF102030", 0), 0u)
      << modelTexts[1];
  for (const std::string& t : modelTexts) EXPECT_NE(t.find(" align 10000 "), std::string::npos) << t;
  const int32_t y = (m.top + m.bottom + 1) / 2;
  ASSERT_EQ(m_device->lines.size(), 1u);
  EXPECT_EQ(m_device->lines[0], "(" + std::to_string(m.left) + "," + std::to_string(y) + ")-(" +
                                    std::to_string(m.right) + "," + std::to_string(y) + ") FF102030");
  ASSERT_EQ(sequenceTexts.size(), 1u);
  EXPECT_EQ(sequenceTexts[0].rfind("text normal '" + caption + "' " + TestRenderDevice::Rect(q) + " FF405060", 0), 0u)
      << sequenceTexts[0];
  EXPECT_NE(sequenceTexts[0].find(" align 10000 "), std::string::npos) << sequenceTexts[0];
}

// With the desktop's debug switch on, typing copies the box's text into
// the widget "test111", and any other key the selected text into "test222".
TEST_F(EditTest, WithDebugOnTheTextAndTheSelectionAreCopiedToTheTestWidgets) {
  EvUiEditBox* box = Box();
  EvUiLayer* typed = MakeLayer("test111");
  EvUiLayer* selected = MakeLayer("test222");
  D().SetDebug(true);
  Type("abc");
  EXPECT_EQ(typed->getText(), "abc");
  box->SetSelection(0, 1, 0, 3);
  D().OnKeyDown(0x70);  // F1: no key of the box's own
  EXPECT_EQ(selected->getText(), "bc");
  D().SetDebug(false);
  Type("d");
  EXPECT_EQ(typed->getText(), "abc");  // off again: nothing more copied
  typed->Release();
  selected->Release();
}

// The hyper-line image is held by reference: taken when set, given back when
// replaced, and at the box's end.
TEST_F(EditTest, TheHyperLineImageIsHeldByReference) {
  EvUiEditBox* box = Box();
  IUiImage* image = m_images->CreateImage("line.tga");
  ASSERT_NE(image, nullptr);
  const int mine = image->GetRefCount();
  box->SetHyperLineImage(image);
  EXPECT_EQ(image->GetRefCount(), mine + 1);
  box->SetHyperLineImage(image);
  EXPECT_EQ(image->GetRefCount(), mine + 1);
  box->SetHyperLineImage(nullptr);
  EXPECT_EQ(image->GetRefCount(), mine);
  box->SetHyperLineImage(image);
  const uint64_t id = box->GetLiveId();
  D().SetKeyInputWidget(nullptr);  // forgetting a widget leaves the key input alone
  ASSERT_TRUE(D().ForgetWidget(box->getId()));
  D().CollectGarbage();
  ASSERT_EQ(IUiObject::FindLive(id), nullptr);
  EXPECT_EQ(image->GetRefCount(), mine);
  image->Release();
}

// Under the mouse, a picture link's line shows the hyper-line image across
// the text area (placement 0x10000); pressed, the link is written one
// pixel right and down.
TEST_F(EditTest, AHoveredPictureLinkShowsTheHyperLineAndAPressedOneMovesByAPixel) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 409, 119), true);
  ASSERT_TRUE(box->SetRichTextString(
      "<UiRichText><Line><Items><Item text=\"go\" hlink=\"ImgString:quest7\"/></Items></Line></UiRichText>", false));
  IUiImage* line = m_images->CreateImage("line.tga");
  box->SetHyperLineImage(line);
  line->Release();
  const SUiRichTextItem& item = box->GetLine(0)->items[0];
  const SUiRect r(item.rect[0], item.rect[1], item.rect[2], item.rect[3]);
  const SUiRichTextLine* l0 = box->GetLine(0);
  Move(r.left + 2, r.top + 2);
  Calls();
  m_device->placements.clear();
  box->DrawText(1.0f, nullptr);
  const std::vector<std::string> calls = Calls();
  const SUiRect across(box->GetTextRect().left, l0->rect[1], box->GetTextRect().right, l0->rect[3]);
  bool drawn = false;
  for (size_t i = 0; i < calls.size(); ++i)
    drawn = drawn || calls[i] == "image line.tga " + TestRenderDevice::Rect(across);
  EXPECT_TRUE(drawn);
  ASSERT_FALSE(m_device->placements.empty());
  EXPECT_EQ(m_device->placements[0], 0x10000u);
  // Pressed: the text moves by one pixel right and down.
  LDown(r.left + 2, r.top + 2);
  Font()->rects.clear();
  box->DrawText(1.0f, nullptr);
  ASSERT_FALSE(Font()->rects.empty());
  SUiRect moved = r;
  moved.Offset(1, 1);
  EXPECT_EQ(Font()->rects.back(), moved);
  LUp(r.left + 2, r.top + 2);
}

TEST_F(EditTest, TogglePasswordAnswersTheNewState) {
  EvUiEditBox* box = Box();
  // A new box shows its text: the first toggle hides it.
  EXPECT_TRUE(box->TogglePassword());
  EXPECT_FALSE(box->TogglePassword());
  EXPECT_TRUE(box->TogglePassword());
}

TEST_F(EditTest, EditingWithoutLinesOrOnMissingLinesIsHarmless) {
  EvUiEditBox* box = Box();
  box->Clear();
  box->Backspace();
  box->DeleteForward();
  box->DeleteSelection();
  EXPECT_FALSE(box->BreakLine(4, 0));
  EXPECT_FALSE(box->SplitItemAt(3, 1));
  EXPECT_FALSE(box->JoinLineWithPrevious(0));
  box->SetCursor(9, 9);
  EXPECT_EQ(box->getText(), "");
  EXPECT_FALSE(box->SetRichTextString("<broken", false));
  EXPECT_FALSE(box->SetRichTextString(nullptr, false));
  box->SetRichTextFile("missing.xml", false);
  EXPECT_EQ(box->GetLineCount(), 0);
}

}  // namespace
}  // namespace uitest
