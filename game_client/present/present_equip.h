// Effect descriptors and the equipment looks they give. A helmet, shoulder or
// armour item does not name one model for everybody: its model text is a
// descriptor, a run of bracketed entries "[party;sex;name;link;scale;hide]",
// one per kind of wearer, and the wearer's party and sex pick the entry. The
// parser and the three look-ups here are free functions because the item
// windows and the character selection ask them too; the present creature's
// own equipment operations (Equip, EquipChange, AddEquipEffect,
// SetPartSkinFromItem) live in present_equip.cpp beside them.
//
// Failure rule: the parser never fails on the text itself. Text outside
// brackets is skipped, empty fields are dropped (the later ones move up), an
// entry with fewer fields than its kind reads is skipped, and a "]" with no
// "[" or a "[" never closed ends the descriptor there. Only an unknown kind
// is refused. The look-ups log nothing and answer 0 (or "param error").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CGameCreature;
class CGsItem;
class CItemClass;
class CItemInstance;

// One bracketed entry of a descriptor.
struct SEquipEffectRecord {
  int32_t party = -1;
  int32_t sex = -1;
  std::string name;  // effect (armet, shoulder) or skin (other)
  std::string link;
  float scale = 1.0f;
  bool hideHair = false;
};

// The fields each kind reads: "armet" 6, "shoulder" 5, "other" 3; 0 for any
// other kind name.
int32_t EquipDescriptorFieldCount(const char* kind);
// Appends the records of the text in text order; false (nothing appended)
// for an unknown kind. A null text is empty.
bool ParseEquipDescriptor(const char* text, const char* kind, std::vector<SEquipEffectRecord>& out);
// The first record for exactly that party and sex; null for none.
const SEquipEffectRecord* FindEquipRecord(const std::vector<SEquipEffectRecord>& records, int32_t party,
                                          int32_t sex);

// The name of the record matching a player's party and sex; "param error"
// for an unknown kind or no match, "unknown" for a creature that is not a
// player (or none).
std::string ResolveRoleEffectName(const CGameCreature* creature, const char* kind, const char* descriptor);
// Whether a name ResolveRoleEffectName gave names a file: its two answers
// for no entry ("param error", "unknown") and the empty name do not.
bool IsRoleEffectFileName(const std::string& name);
// 1 with the matching entry's fields copied out; 0 for an empty descriptor,
// a refused parse or no match.
int32_t AddArmetEquipEffect(int32_t party, int32_t sex, const char* descriptor, std::string& effect,
                            std::string& link, float& scale, bool& hideHair);
int32_t AddShoulderEquipEffect(int32_t party, int32_t sex, const char* descriptor, std::string& effect,
                               std::string& link, float& scale);

// The template of an item as the presentation reads it: null for no item,
// no item system, or an id the tables do not know.
const CItemClass* PresentItemClass(const CItemInstance* item);
// The item system, or null (no assertion) when none is started.
CGsItem* PresentItemSystem();

// What a creature rides: the mount item in its own bags and the model its
// template gives at the item's smithing level.
struct SPresentRideItem {
  int32_t itemId = 0;
  int32_t level = 0;
  std::string model;
};
// False when the creature rides no item its bags hold, or the item has no
// template.
bool FindRideItem(CGameCreature* creature, SPresentRideItem* out);
