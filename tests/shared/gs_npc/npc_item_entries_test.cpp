// The item services of an NPC's menu: the eight lines, the six kept from
// their first call, the home stone's NPC id, the menu text they make, lines
// that do not fit, and the keywords that make them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/gs_creature/game_creature.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/interactive.h"
#include "shared/gs_npc/npc_entries.h"

namespace {

// An NPC with or without its row.
class CEntryTestNpc : public CGameCreature {
 public:
  SNpc* GetNpcRes() override { return m_bRow ? &m_row : nullptr; }
  SNpc m_row;
  bool m_bRow = true;
};

struct SService {
  const char* keyword;
  const char* caption;
  const char* link;  // the home stone's id follows it
  bool cached;
};
const SService kServices[] = {
    {"identify", "MSG_IDENTIFY", "ImgString:identify:NA?NA=0", true},
    {"smithing", "MSG_SMITHING", "ImgString:smithing:NA?NA=0", true},
    {"soulstone", "MSG_SOULSTONE", "ImgString:soulstone:NA?NA=0", true},
    {"soulstonecompose", "MSG_SOULSTONE_COMPOSE", "ImgString:soulstonecompose:NA?NA=0", true},
    {"gemmypickoff", "MSG_GEMMYPICKOFF", "ImgString:gemmypickoff:NA?NA=0", true},
    {"sf_birth", "MSG_SF_BIRTH", "ImgString:sf_birth:NA?NA=0", true},
    {"home", "MSG_SETHOME", "ImgString:sethome:home?npc=", false},
    {"enchant", "MSG_ENCHANT", "ImgString:enchant:NA?NA=0", false},
};

// The line as the table and the localisation say it should read now.
std::string Expected(const SService& s, const std::string& id) {
  return std::string("<Line><Items><Item type=\"IMAGE\"><Image File=\"ui_li\"/></Item><Item text=\"") +
         LanFind(s.caption) + "\" font=\"" + LanFind("f_Link") + "\" fontsize=\"" + LanFind("fsize_Link") +
         "\" color=\"#ffff7733\" hlink=\"" + s.link + id + "\" /> </Items></Line>";
}

std::string Build(CInteractive::CEntry* entry, CGameCreature* npc) {
  std::vector<char> buffer(CInteractive::TEXT_BUFFER, '#');
  EXPECT_TRUE(entry->BuildLine(npc, nullptr, buffer.data(), CInteractive::TEXT_BUFFER));
  return buffer.data();
}

// One test holds every first call of the kept lines: they live as long as
// the process does.
TEST(NpcItemEntriesTest, LinesAreWellFormedAndSixKeepTheirFirstText) {
  CEntryTestNpc npc;
  npc.m_row.ID = 731;
  std::vector<std::string> first;
  for (const SService& s : kServices) {
    SCOPED_TRACE(s.keyword);
    std::unique_ptr<CInteractive::CEntry> entry(CreateItemServiceEntry(s.keyword));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_strName, s.keyword);
    EXPECT_EQ(entry->m_bOwned, 1);
    const std::string line = Build(entry.get(), &npc);
    EXPECT_EQ(line, Expected(s, std::string(s.keyword) == "home" ? "731" : ""));
    first.push_back(line);
  }
  // New texts for every key the dictionary does not hold yet.
  const char* keys[] = {"MSG_IDENTIFY", "MSG_SMITHING", "MSG_SOULSTONE", "MSG_SOULSTONE_COMPOSE",
                        "MSG_GEMMYPICKOFF", "MSG_SF_BIRTH", "MSG_SETHOME", "MSG_ENCHANT", "f_Link", "fsize_Link"};
  const char table[] = "STRID,LAN\nzz_entries_seed,x\n";
  ASSERT_TRUE(AddLanguageTableFromMemory("entries.csv", table, static_cast<int>(sizeof table - 1), nullptr));
  bool changed = false;
  for (const char* key : keys) changed |= GetLanDictionary()->Add(key, (std::string("NEW_") + key).c_str());
  for (size_t i = 0; i < sizeof kServices / sizeof kServices[0]; ++i) {
    const SService& s = kServices[i];
    SCOPED_TRACE(s.keyword);
    std::unique_ptr<CInteractive::CEntry> entry(CreateItemServiceEntry(s.keyword));
    const std::string line = Build(entry.get(), &npc);
    if (s.cached) {
      EXPECT_EQ(line, first[i]);
    } else {
      EXPECT_EQ(line, Expected(s, std::string(s.keyword) == "home" ? "731" : ""));
      if (changed) {
        EXPECT_NE(line, first[i]);
      }
    }
  }
}

TEST(NpcItemEntriesTest, AHomeStoneWithoutRowLinksNpcZeroAndUnknownKeywordsMakeNothing) {
  CEntryTestNpc npc;
  npc.m_bRow = false;
  CItemHomeStoneEntry home;
  const std::string line = Build(&home, &npc);
  EXPECT_EQ(line, Expected(kServices[6], "0"));
  EXPECT_EQ(Build(&home, nullptr), Expected(kServices[6], "0"));
  for (const char* word : {"", "shop", "Identify", "sethome"}) EXPECT_EQ(CreateItemServiceEntry(word), nullptr) << word;
}

TEST(NpcItemEntriesTest, ALineThatDoesNotFitWritesNothingAndEndsTheMenusText) {
  CEntryTestNpc npc;
  CItemEnchantEntry enchant;
  const std::string line = Build(&enchant, &npc);
  std::vector<char> exact(line.size() + 1, '#');
  EXPECT_TRUE(enchant.BuildLine(&npc, nullptr, exact.data(), static_cast<int>(exact.size())));
  EXPECT_EQ(std::string(exact.data()), line);
  std::vector<char> small(line.size(), '#');
  EXPECT_FALSE(enchant.BuildLine(&npc, nullptr, small.data(), static_cast<int>(small.size())));
  EXPECT_EQ(small[0], '\0');

  // In a menu: both lines, joined; a buffer too short for the second ends
  // the text after the first and its separator.
  CInteractive menu;
  menu.SetOwner(&npc);
  ASSERT_TRUE(menu.AddEntry(CreateItemServiceEntry("enchant")));
  ASSERT_TRUE(menu.AddEntry(CreateItemServiceEntry("home")));
  std::vector<char> text(CInteractive::TEXT_BUFFER, 0);
  ASSERT_TRUE(menu.BuildText(nullptr, text.data(), CInteractive::TEXT_BUFFER));
  CItemHomeStoneEntry homeEntry;
  const std::string homeLine = Build(&homeEntry, &npc);
  EXPECT_EQ(std::string(text.data()), line + "<br/>" + homeLine);
  std::vector<char> shortText(line.size() + 10, 0);
  ASSERT_TRUE(menu.BuildText(nullptr, shortText.data(), static_cast<int>(shortText.size())));
  EXPECT_EQ(std::string(shortText.data()), line + "<br/>");
  // An NPC whose only entry is a service never opens straight into it: it
  // does not run by itself.
  std::string target;
  CInteractive single;
  ASSERT_TRUE(single.AddEntry(CreateItemServiceEntry("identify")));
  EXPECT_FALSE(single.GetSingleLink(nullptr, target));
}

}  // namespace
