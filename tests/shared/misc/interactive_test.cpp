// The NPC interaction menu: names are unique, the text joins the lines with
// "<br/>" as far as the buffer allows, the level byte and the text travel in
// packets, and the single auto-run entry yields its link.
#include "shared/misc/interactive.h"

#include <gtest/gtest.h>

#include <string>

#include "base/core/ev_mem_packet.h"
#include "shared/shared_test_support.h"

namespace {

class InteractiveTest : public gstest::SharedTest {};

class LevelEntry : public CInteractive::CEntry {
 public:
  LevelEntry(const char* name, uint8_t level) : m_level(level) { m_strName = name; }
  bool BuildLine(CGameCreature*, CGameObject*, char* buffer, int size) override {
    if (size < 2) return false;
    buffer[0] = 'L';
    buffer[1] = 0;
    return true;
  }
  uint8_t GetLevel(CGameCreature*, CGameObject*) override { return m_level; }
  bool IsMarked() override { return m_level > 5; }
  uint8_t m_level;
};

std::string Build(CInteractive& menu, int size, bool* ok) {
  std::string buffer(static_cast<size_t>(size), '\x7f');
  *ok = menu.BuildText(nullptr, &buffer[0], size);
  return buffer.c_str();
}

TEST_F(InteractiveTest, EntriesJoinWithASeparatorAsFarAsTheBufferAllows) {
  CInteractive menu;
  ASSERT_TRUE(menu.AddStringEntry("a", "x", false));
  ASSERT_TRUE(menu.AddStringEntry("b", "y", false));
  bool ok = false;
  EXPECT_EQ(Build(menu, 100, &ok), "x<br/>y");
  EXPECT_TRUE(ok);
  CInteractive small;
  small.AddStringEntry("a", "abc", false);
  small.AddStringEntry("b", "def", false);
  EXPECT_EQ(Build(small, 8, &ok), "abc");
  EXPECT_TRUE(ok);
  // Room for the separator but not for the next line: the text stops after
  // the separator, which stays.
  CInteractive cut;
  cut.AddStringEntry("a", "abc", false);
  cut.AddStringEntry("b", "defgh", false);
  cut.AddStringEntry("c", "i", false);
  EXPECT_EQ(Build(cut, 12, &ok), "abc<br/>");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Build(cut, 15, &ok), "abc<br/>defgh");
  EXPECT_TRUE(ok);
  CInteractive none;
  EXPECT_EQ(Build(none, 8, &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(none.GetLevel(nullptr), 0);
}

TEST_F(InteractiveTest, AStringEntryNeedsRoomForItsTextAndItsEnd) {
  struct {
    int size;
    bool fits;
  } cases[] = {{11, true}, {10, false}};
  for (const auto& c : cases) {
    NInteractive::CStringEntry entry("e", "123456789", false);
    char buffer[16] = {0};
    EXPECT_EQ(entry.BuildLine(nullptr, nullptr, buffer, c.size), c.fits) << c.size;
  }
}

TEST_F(InteractiveTest, ADuplicateNameIsRefusedWithOneInfoLine) {
  CInteractive menu;
  EXPECT_TRUE(menu.AddStringEntry("shop", "x", false));
  EXPECT_FALSE(menu.AddStringEntry("shop", "y", false));
  LevelEntry rejected("shop", 1);
  EXPECT_FALSE(menu.AddEntry(&rejected));
  EXPECT_EQ(Count("INFO CInteractive::AddEntry: 名字重复 'shop'\n"), 2) << All();
  EXPECT_TRUE(menu.AppendEntry(new NInteractive::CStringEntry("shop", "z", false)));
  EXPECT_EQ(menu.GetEntryCount(), 2u);
  EXPECT_TRUE(menu.HasEntry("shop"));
  EXPECT_FALSE(menu.HasEntry("Shop"));
}

TEST_F(InteractiveTest, FlagsFollowTheAdditionsButNotTheRemovals) {
  CInteractive menu;
  EXPECT_TRUE(menu.IsEmpty());
  menu.AddStringEntry("only", "line", true);
  EXPECT_TRUE(menu.IsAutoRun());
  EXPECT_FALSE(menu.IsEmpty());
  EXPECT_TRUE(menu.RemoveEntry("only"));
  EXPECT_TRUE(menu.IsEmpty());
  EXPECT_TRUE(menu.IsAutoRun());
  EXPECT_FALSE(menu.RemoveEntry("only"));
  LevelEntry high("high", 7), low("low", 3);
  menu.AddEntry(&low);
  menu.AddEntry(&high);
  EXPECT_TRUE(menu.IsMarked());
  EXPECT_FALSE(menu.IsAutoRun());
  EXPECT_EQ(menu.GetLevel(nullptr), 7);
  menu.Clear();  // not owned: the entries stay with the test
}

TEST_F(InteractiveTest, TheLevelAndTheTextTravelAndSwitchTheMenuToReceived) {
  CInteractive sender;
  LevelEntry entry("e", 4);
  sender.AddEntry(&entry);
  sender.AddStringEntry("s", "line", false);
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  EXPECT_TRUE(sender.Serialize(packet, nullptr, true));
  EXPECT_TRUE(sender.Serialize(packet, nullptr, false));
  packet.BeginRead();
  CInteractive level, text;
  EXPECT_TRUE(level.Serialize(packet, nullptr, true));
  EXPECT_TRUE(text.Serialize(packet, nullptr, false));
  EXPECT_TRUE(level.IsReceived());
  EXPECT_EQ(level.GetLevel(nullptr), 4);
  const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UiRichText>L<br/>line</UiRichText>";
  EXPECT_EQ(text.GetText(), doc);
  bool ok = false;
  EXPECT_EQ(Build(text, 10, &ok), doc.substr(0, 9));
  EXPECT_TRUE(ok);
  sender.RemoveEntry("e");
  CInteractive empty;
  ev_base::EvMemPacket out;
  out.BeginWrite();
  EXPECT_FALSE(empty.Serialize(out, nullptr, false));
}

TEST_F(InteractiveTest, TheAutoLinkIsThePartAfterTheLinkKind) {
  struct {
    const char* line;
    bool ok;
    const char* link;
  } cases[] = {
      {"<Item hlink=\"ImgString:identify:NA?NA=0\"/>", true, "identify:NA?NA=0"},
      {"plain line", false, "plain line"},
      {"<Item hlink=\"nothing here\"/>", false, ""},
      {"<Item hlink=\"unclosed/>", false, ""},
  };
  for (const auto& c : cases) {
    CInteractive menu;
    menu.AddStringEntry("one", c.line, true);
    std::string out = "old";
    EXPECT_EQ(menu.GetAutoLink(nullptr, out), c.ok) << c.line;
    EXPECT_EQ(out, c.link) << c.line;
    // The dialogue's single-link test answers the same.
    std::string single = "old";
    EXPECT_EQ(menu.GetSingleLink(nullptr, single), c.ok) << c.line;
    EXPECT_EQ(single, c.link) << c.line;
  }
  // An entry that does not run by itself is no single link.
  CInteractive manual;
  manual.AddStringEntry("one", "<Item hlink=\"String:a:b\"/>", false);
  std::string link;
  EXPECT_FALSE(manual.GetSingleLink(nullptr, link));
  CInteractive two;
  two.AddStringEntry("a", "<Item hlink=\"String:a:b\"/>", true);
  two.AddStringEntry("b", "x", true);
  std::string out;
  EXPECT_FALSE(two.GetAutoLink(nullptr, out));
}

}  // namespace
