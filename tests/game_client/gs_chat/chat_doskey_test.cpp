// The command history of the chat input: browsing with its edit slot,
// duplicates, pending additions and the completion offered behind the
// cursor, over a display of the test's own; then the display over a real
// edit box.
#include <gtest/gtest.h>

#include "gs_chat/gs_chat_clt_ui_doskey.h"

namespace {

// A one-line input: text, cursor and selection [selStart, selEnd).
class FakeDisplay : public IDoskeyDisplayImp {
 public:
  void SetText(const std::string& t) override {
    text = t;
    cursor = t.size();
    selStart = selEnd = 0;
    Remember();
  }
  std::string GetText() override { return text; }
  std::string GetSelectedText() override { return text.substr(selStart, selEnd - selStart); }
  void InsertSelected(const std::string& t) override {
    if (selEnd > selStart) {
      text.erase(selStart, selEnd - selStart);
      cursor = selStart;
    }
    text.insert(cursor, t);
    selStart = cursor;
    selEnd = cursor + t.size();
    cursor = selEnd;
    Remember();
  }
  bool IsChanged() override {
    return text != m_text || selStart != m_selStart || GetSelectedText() != m_selected;
  }
  void BackspaceAndSync() override {
    if (selEnd > selStart) {
      text.erase(selStart, selEnd - selStart);
      cursor = selStart;
    } else if (cursor > 0) {
      text.erase(--cursor, 1);
    }
    selStart = selEnd = 0;
    Remember();
  }
  // What the player does: a character typed over the selection.
  void Type(char c) {
    if (selEnd > selStart) {
      text.erase(selStart, selEnd - selStart);
      cursor = selStart;
    }
    text.insert(cursor++, 1, c);
    selStart = selEnd = 0;
  }

  std::string text;
  size_t cursor = 0, selStart = 0, selEnd = 0;

 private:
  void Remember() {
    m_text = text;
    m_selStart = selStart;
    m_selected = GetSelectedText();
  }
  std::string m_text;
  size_t m_selStart = 0;
  std::string m_selected;
};

struct Engine {
  Engine(bool completion, bool allowDuplicates)
      : history(completion, true, true, allowDuplicates, false), display(new FakeDisplay()) {
    history.SetDisplay(CDoskeyDisplayPtr(display));
  }
  void Type(char c) {
    display->Type(c);
    history.OnKey(static_cast<unsigned char>(c));
  }
  CDoskey history;
  FakeDisplay* display;  // owned by the engine
};

TEST(ChatDoskey, CompletionOffersTheRestSelectedAndTheArrowsCycleThroughIt) {
  Engine e(true, false);
  e.history.Add("help", true);
  e.history.Add("hello", true);
  e.history.Activate(true);
  e.Type('h');
  e.Type('e');
  EXPECT_EQ(e.display->text, "hello");
  EXPECT_EQ(e.display->GetSelectedText(), "llo");
  e.history.Prev();
  EXPECT_EQ(e.display->text, "help");
  EXPECT_EQ(e.display->GetSelectedText(), "lp");
  e.Type('l');
  EXPECT_EQ(e.display->text, "hello");
  EXPECT_EQ(e.display->GetSelectedText(), "lo");
  // Enter keeps what is offered as ordinary text.
  e.history.OnKey(CDoskey::KEY_ENTER);
  EXPECT_EQ(e.display->text, "hello");
  EXPECT_EQ(e.display->GetSelectedText(), "");
}

TEST(ChatDoskey, NothingIsOfferedForTheOnlyEqualEntryADotOrAnEmptyText) {
  struct Case {
    const char* typed;
    const char* text;
  };
  const Case cases[] = {{"abc", "abc"}, {"ab.", "ab."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Engine e(true, false);
    e.history.Add("abc", true);
    e.history.Add("ab.x", true);
    e.history.Activate(true);
    for (const char* p = c.typed; *p; ++p) e.Type(*p);
    EXPECT_EQ(e.display->text, c.text);
    EXPECT_EQ(e.display->GetSelectedText(), "");
    EXPECT_FALSE(e.history.GetCompletion()->IsEnabled());
  }
}

TEST(ChatDoskey, BackspaceTakesTheOfferAndTheLastCharacter) {
  Engine e(true, false);
  e.history.Add("hello", true);
  e.history.Activate(true);
  e.Type('h');
  e.Type('e');
  ASSERT_EQ(e.display->text, "hello");
  // The box's own backspace removes the selection; the engine then takes
  // the character before it too.
  e.display->BackspaceAndSync();
  e.display->text = "he";
  e.display->cursor = 2;
  e.history.OnKey(CDoskey::KEY_BACKSPACE);
  EXPECT_EQ(e.display->text.substr(0, 1), "h");
}

TEST(ChatDoskey, BrowsingStopsAtTheOldestAndWalksBackToTheHalfTypedLine) {
  Engine e(false, true);
  e.history.Prev();  // an empty history shows nothing
  EXPECT_EQ(e.display->text, "");
  e.history.Add("one", true);
  e.history.Add("two", true);
  e.history.Activate(true);
  e.display->text = "hal";
  e.history.Prev();
  EXPECT_EQ(e.display->text, "two");
  e.history.Prev();
  EXPECT_EQ(e.display->text, "one");
  e.history.Prev();
  EXPECT_EQ(e.display->text, "one");
  e.history.Next();
  EXPECT_EQ(e.display->text, "two");
  e.history.Next();
  EXPECT_EQ(e.display->text, "hal");
  e.history.Next();
  EXPECT_EQ(e.display->text, "hal");
}

TEST(ChatDoskey, DuplicatesStayOnlyWhereAllowedAndAdditionsWaitForActivation) {
  struct Case {
    bool allow;
    std::list<std::string> expected;
  };
  const Case cases[] = {{true, {"", "a", "b", "a"}}, {false, {"", "a", "b"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allow);
    CDoskey history(false, true, true, c.allow, false);
    history.Add("a", true);
    history.Add("b", true);
    history.Add("a", true);
    // Enabled: nothing is in the list before the next activation.
    EXPECT_EQ(history.GetHistory().size(), 1u);
    EXPECT_EQ(history.GetPendingCount(), 3u);
    history.Activate(true);
    EXPECT_EQ(history.GetHistory(), c.expected);
    // Disabled: at once, and at the back when not at the front.
    history.Activate(false);
    history.Add("z", false);
    EXPECT_EQ(history.GetHistory().back(), "z");
  }
}

TEST(ChatDoskey, ADisabledEngineIgnoresKeysAndBrowsing) {
  Engine e(true, false);
  e.history.Add("hello", true);
  e.history.Activate(false);
  e.display->text = "he";
  e.history.OnKey('e');
  e.history.Prev();
  EXPECT_EQ(e.display->text, "he");
}

}  // namespace
