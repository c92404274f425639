// The whole client's event table: how many definitions it holds by kind, the
// key commands by name, the one name declared twice, and the network events
// against the loopback server's list.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "base/core/ev_event.h"
#include "gs_npc/gs_creature_clt.h"
#include "gs_school/gs_school_clt.h"
#include "gs_skill/gs_skill_clt.h"

namespace {

// Definitions the test programs add for their own cases; they are not the
// client's.
bool IsTestOnly(const EvEvent* ev) { return std::strcmp(ev->GetName(), "UiWorldTestBadLetter") == 0; }

struct SCensus {
  int entries = 0;
  int network = 0;
  int keyCommands = 0;
  int local = 0;
  std::set<std::string> names;
  std::set<std::string> keyNames;
};

SCensus TakeCensus() {
  SCensus c;
  for (int i = 0; i < EvEvent::GetCount(); ++i) {
    const EvEvent* ev = EvEvent::GetByIndex(i);
    if (!ev || IsTestOnly(ev)) continue;
    ++c.entries;
    c.names.insert(ev->GetName());
    if (ev->IsNetwork())
      ++c.network;
    else if (ev->GetFlags() == ED_KEY_COMMAND) {
      ++c.keyCommands;
      c.keyNames.insert(ev->GetName());
    } else
      ++c.local;
  }
  return c;
}

// The names of the network events in the loopback server's list.
std::set<std::string> LoopbackListNames() {
  std::set<std::string> names;
  std::ifstream in(LOOPBACK_EVENT_LIST);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    names.insert(line.substr(0, line.find('\t')));
  }
  return names;
}

// Names declared by two modules: both declarations, the table holds one of
// them and the other shares its index, format and flags.
struct SSecondDeclaration {
  const EvEvent* first;
  const EvEvent* second;
};
const SSecondDeclaration kSecondDeclarations[] = {{&g_evRefreshSchoolTalk, &g_evCreRefreshSchoolTalk}};

}  // namespace

TEST(EventCensus, TheTableHoldsEveryDefinitionOnceByKind) {
  ASSERT_FALSE(EvEvent::HasDefinitionError()) << EvEvent::GetDefinitionError();
  const SCensus c = TakeCensus();
  EXPECT_EQ(c.entries, static_cast<int>(c.names.size())) << "a name holds two entries";
  EXPECT_EQ(c.entries, 942);
  EXPECT_EQ(c.network, 558);
  EXPECT_EQ(c.keyCommands, 32);
  EXPECT_EQ(c.local, 352);
}

TEST(EventCensus, SecondDeclarationsShareTheEntryOfTheirName) {
  int definitions = TakeCensus().entries;
  for (const SSecondDeclaration& d : kSecondDeclarations) {
    ASSERT_NE(d.first, d.second);
    ASSERT_STREQ(d.first->GetName(), d.second->GetName());
    const EvEvent* entry = EvEvent::Find(d.first->GetName());
    ASSERT_NE(entry, nullptr) << d.first->GetName();
    EXPECT_TRUE(entry == d.first || entry == d.second) << d.first->GetName();
    for (const EvEvent* ev : {d.first, d.second}) {
      EXPECT_EQ(ev->GetIndex(), entry->GetIndex()) << ev->GetName();
      EXPECT_STREQ(ev->GetFormat(), entry->GetFormat()) << ev->GetName();
      EXPECT_EQ(ev->GetFlags(), entry->GetFlags()) << ev->GetName();
    }
    ++definitions;
  }
  EXPECT_EQ(EvEvent::FindKeyCommand("RefreshSchoolTalk"), EvEvent::Find("RefreshSchoolTalk"));
  EXPECT_EQ(definitions, 943);
}

TEST(EventCensus, KeyCommandsAreTheBindableOnes) {
  static const char* const kKeyCommands[] = {
      "Addons shortcut", "AttackTarget", "BeginChat", "CameraFar", "CameraNear", "CameraTurnLeft",
      "CameraTurnRight", "ClearTarget", "FollowTarget", "MainShortcut", "MainShortcutS", "OnlyShowNpc",
      "PetShortcut", "RefreshSchoolTalk", "Shortcut", "SitOrStand", "SnapShot", "TargetNearestEnemy",
      "TargetSelf", "TargetTeammate", "ToggelShortcut", "ToggleAttribute", "ToggleConnection", "ToggleGuild",
      "ToggleItem", "ToggleNpcNearby", "TogglePet", "ToggleSkill", "ToggleSystem", "ToggleTalent",
      "ToggleTask", "ToggleWorldMap"};
  const SCensus c = TakeCensus();
  std::set<std::string> want(std::begin(kKeyCommands), std::end(kKeyCommands));
  EXPECT_EQ(c.keyNames, want);
  for (const char* name : kKeyCommands) EXPECT_NE(EvEvent::FindKeyCommand(name), nullptr) << name;
  // A plain local event is not found as a key command.
  EXPECT_EQ(EvEvent::FindKeyCommand("UserSkillRefresh"), nullptr);
  EXPECT_EQ(EvEvent::FindKeyCommand("TargetCreature"), nullptr);
  // The attack of the skill client is bound to keys like the other commands.
  EXPECT_EQ(g_evAttackTarget.GetFlags(), static_cast<uint32_t>(ED_KEY_COMMAND));
  EXPECT_STREQ(g_evAttackTarget.GetFormat(), "i");
}

TEST(EventCensus, TheNetworkEventsAreTheLoopbackListsNames) {
  const std::set<std::string> listed = LoopbackListNames();
  ASSERT_FALSE(listed.empty()) << LOOPBACK_EVENT_LIST;
  std::set<std::string> network;
  for (int i = 0; i < EvEvent::GetCount(); ++i) {
    const EvEvent* ev = EvEvent::GetByIndex(i);
    if (ev && ev->IsNetwork()) network.insert(ev->GetName());
  }
  EXPECT_EQ(network, listed);
  EXPECT_EQ(network.size(), 558u);
}
