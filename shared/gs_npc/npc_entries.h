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

// Each entry writes its markup with BuildMarkup and tells with ActsAlone
// whether a menu of it alone is the NPC's direct action; BuildLine and
// IsAutoRun are the menu's names of the same two operations.

// The shop (bit 0x20, no name): the buy line, without colour, linking the NPC's
// table and object ids; built at each call.
class CNpcShopEntry : public CInteractive::CEntry {
 public:
  CNpcShopEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return true; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// The bank (0x100): a shape-A line with a typed text item; kept for the run.
class CNpcBankEntry : public CInteractive::CEntry {
 public:
  CNpcBankEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Identifying items (0x8000); kept for the run.
class CItemIdentifyEntry : public CInteractive::CEntry {
 public:
  CItemIdentifyEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Smithing (0x10000); kept for the run.
class CItemSmithingEntry : public CInteractive::CEntry {
 public:
  CItemSmithingEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Soul stones (0x4000000); kept for the run.
class CItemSoulStoneEntry : public CInteractive::CEntry {
 public:
  CItemSoulStoneEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Composing soul stones (0x2000000); kept for the run.
class CItemSoulStoneComposeEntry : public CInteractive::CEntry {
 public:
  CItemSoulStoneComposeEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Taking gems off (0x20000000); kept for the run.
class CItemGemmyPickOff : public CInteractive::CEntry {
 public:
  CItemGemmyPickOff();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// The battle field (0x40000000): an empty text.
class CBattleFieldEntry : public CInteractive::CEntry {
 public:
  CBattleFieldEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Soul-flash birth (0x8000000); kept for the run.
class CItemSFBirthEntry : public CInteractive::CEntry {
 public:
  CItemSFBirthEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// The guild bonus (0x10000000); kept for the run.
class CNpcGuildBonusEntry : public CInteractive::CEntry {
 public:
  CNpcGuildBonusEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Enchanting (0x20000); built at each call.
class CItemEnchantEntry : public CInteractive::CEntry {
 public:
  CItemEnchantEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Life skills (0x40000): the title, then a link and a cost line per skill of
// the row that has a definition; the level is red for a viewer below it.
class CNpcLifeSkillEntry : public CInteractive::CEntry {
 public:
  CNpcLifeSkillEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Skill study (0x80000): an empty line and the study link, only for a
// viewer of the NPC's party.
class CNpcSkillStudyEntry : public CInteractive::CEntry {
 public:
  CNpcSkillStudyEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Pets (0x80): a shape-B line; acts alone.
class CNpcPetEntry : public CInteractive::CEntry {
 public:
  CNpcPetEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return true; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// The guild (0x100000); kept for the run.
class CNpcGuildEntry : public CInteractive::CEntry {
 public:
  CNpcGuildEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// The guild bank (0x200000); kept for the run.
class CNpcGuildBankEntry : public CInteractive::CEntry {
 public:
  CNpcGuildBankEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// The auction (0x200, no name): a shape-B line; acts alone.
class CAuctionEntry : public CInteractive::CEntry {
 public:
  CAuctionEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return true; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Mail (0x800): a shape-B line; acts alone.
class CMailEntry : public CInteractive::CEntry {
 public:
  CMailEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return true; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// The home stone (0x800000): links the row's id as a signed 16-bit number.
class CItemHomeStoneEntry : public CInteractive::CEntry {
 public:
  CItemHomeStoneEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// The teachers' list (0x1000000): a shape-C line cut to the buffer.
class CRequestTeacherListEntry : public CInteractive::CEntry {
 public:
  CRequestTeacherListEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return true; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Graduation (0x400): a shape-C line cut to the buffer.
class CGraduateEntry : public CInteractive::CEntry {
 public:
  CGraduateEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return true; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// Registering equipment (0x400000, no name): a shape-C line cut to the
// buffer.
class CRegisterEquipmentEntry : public CInteractive::CEntry {
 public:
  CRegisterEquipmentEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return true; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// War (0x2000, no name): a shape-C line.
class CWarEntry : public CInteractive::CEntry {
 public:
  CWarEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return true; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  bool IsAutoRun() override { return ActsAlone(); }
};

// The talk line: the NPC row's talk text as it stands, for a player the NPC
// will talk to; the text it wrote last is kept.
class CTalkEntry : public CInteractive::CEntry {
 public:
  CTalkEntry();
  bool BuildMarkup(CGameCreature* owner, CGameObject* viewer, char* buffer, int size);
  bool ActsAlone() const { return false; }
  bool BuildLine(CGameCreature* owner, CGameObject* viewer, char* buffer, int size) override {
    return BuildMarkup(owner, viewer, buffer, size);
  }
  std::string m_strText;
};

// The entry of an item-service "Func" keyword ("identify", "smithing",
// "soulstone", "soulstonecompose", "gemmypickoff", "sf_birth", "home",
// "enchant"), named by the keyword; null for another word.
CInteractive::CEntry* CreateItemServiceEntry(const std::string& keyword);
