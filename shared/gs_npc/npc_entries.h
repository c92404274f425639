// The entries of an NPC's interaction menu: one per service its row's
// function bits name (talk, shop, bank, the item services, life skills,
// skill study, pets, guilds, auction, mail, home stone, school and war),
// each writing its rich-text line for the viewing player. Most lines hold a
// link "ImgString:" or "String:" + a game URL module:command?key=value; a
// menu of one entry that acts alone yields that link as the NPC's direct
// action instead of the dialogue. The task and travel entries
// (shared/gs_task/task_entries.h) live with the task and travel code.
//
// The lines that depend only on message texts are built on first use and
// kept for the run. Failure rule: a line that does not fit the caller's
// buffer writes nothing and answers false (the school and registration
// lines are cut instead); entries that need the NPC row answer false
// without one. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "shared/misc/interactive.h"

class CGameCreature;
class CGameObject;

// Adds one new entry for every bit of the function mask that has one, in
// the menu's fixed order. The answer of the last addition; false for a
// null menu or no bit. A refused entry (its name is taken) is deleted.
bool BuildNpcEntries(uint32_t funcMask, CInteractive* menu);

// The item-service line: the picture "ui_li" and the caption as a link in
// the link font, colour ffff7733.
std::string ItemServiceLine(const char* captionKey, const std::string& link);

#define NPC_ENTRY_CLASS(Class)                                                               \
  class Class : public CInteractive::CEntry {                                                \
   public:                                                                                   \
    Class();                                                                                 \
    bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override; \
    bool IsAutoRun() override;                                                               \
  };
NPC_ENTRY_CLASS(CNpcShopEntry)
NPC_ENTRY_CLASS(CNpcBankEntry)
NPC_ENTRY_CLASS(CItemIdentifyEntry)
NPC_ENTRY_CLASS(CItemSmithingEntry)
NPC_ENTRY_CLASS(CItemSoulStoneEntry)
NPC_ENTRY_CLASS(CItemSoulStoneComposeEntry)
NPC_ENTRY_CLASS(CItemGemmyPickOff)
NPC_ENTRY_CLASS(CBattleFieldEntry)
NPC_ENTRY_CLASS(CItemSFBirthEntry)
NPC_ENTRY_CLASS(CNpcGuildBonusEntry)
NPC_ENTRY_CLASS(CItemEnchantEntry)
NPC_ENTRY_CLASS(CNpcLifeSkillEntry)
NPC_ENTRY_CLASS(CNpcSkillStudyEntry)
NPC_ENTRY_CLASS(CNpcPetEntry)
NPC_ENTRY_CLASS(CNpcGuildEntry)
NPC_ENTRY_CLASS(CNpcGuildBankEntry)
NPC_ENTRY_CLASS(CAuctionEntry)
NPC_ENTRY_CLASS(CMailEntry)
NPC_ENTRY_CLASS(CItemHomeStoneEntry)
NPC_ENTRY_CLASS(CRequestTeacherListEntry)
NPC_ENTRY_CLASS(CGraduateEntry)
NPC_ENTRY_CLASS(CRegisterEquipmentEntry)
NPC_ENTRY_CLASS(CWarEntry)
#undef NPC_ENTRY_CLASS

// The talk line: the NPC row's talk text as it stands, for a player the NPC
// will talk to; the text it wrote last is kept.
class CTalkEntry : public CInteractive::CEntry {
 public:
  CTalkEntry();
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override;
  std::string m_strText;
};

// The entry of an item-service "Func" keyword ("identify", "smithing",
// "soulstone", "soulstonecompose", "gemmypickoff", "sf_birth", "home",
// "enchant"), named by the keyword; null for another word.
CInteractive::CEntry* CreateItemServiceEntry(const std::string& keyword);
