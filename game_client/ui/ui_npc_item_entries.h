// The item services an NPC's interaction menu offers: identify, smithing,
// soul stones, soul-stone compose, gem pick-off, soul-flash birth, home
// stone and enchant. Each writes one rich-text line: the small picture
// "ui_li" and the localised caption as a link (font and size from "f_Link"
// and "fsize_Link", colour ffff7733) whose target names the service; the
// dialogue's link handling opens the matching item window.
//
// Six lines never change and are built once, on their first use, for the
// life of the program; the home-stone line names the NPC's resource id and
// the enchant line are built on every call.
//
// Failure rule: a line that does not fit the caller's buffer writes nothing
// and answers false, which ends the menu's text there. Main thread only.
#pragma once

#include <string>

#include "shared/misc/interactive.h"

// The line of a service: caption key and link target.
std::string ItemServiceLine(const char* captionKey, const std::string& link);

#define ITEM_SERVICE_ENTRY(Class)                                                           \
  class Class : public CInteractive::CEntry {                                               \
   public:                                                                                  \
    Class();                                                                                \
    bool BuildLine(CGameCreature* npc, CGameObject* user, char* buffer, int size) override; \
  };
ITEM_SERVICE_ENTRY(CItemIdentifyEntry)
ITEM_SERVICE_ENTRY(CItemSmithingEntry)
ITEM_SERVICE_ENTRY(CItemSoulStoneEntry)
ITEM_SERVICE_ENTRY(CItemSoulStoneComposeEntry)
ITEM_SERVICE_ENTRY(CItemGemmyPickOff)
ITEM_SERVICE_ENTRY(CItemSFBirthEntry)
ITEM_SERVICE_ENTRY(CItemHomeStoneEntry)
ITEM_SERVICE_ENTRY(CItemEnchantEntry)
#undef ITEM_SERVICE_ENTRY

// The entry of a "Func" keyword ("identify", "smithing", "soulstone",
// "soulstonecompose", "gemmypickoff", "sf_birth", "home", "enchant"), owned
// by the menu it is added to and named by the keyword; null for another word.
CInteractive::CEntry* CreateItemServiceEntry(const std::string& keyword);
