// The records of the item tables and the holders the item system keeps them
// in: the item template (one row of "item/items.csv" with its texts), the
// item attribute with the random-attribute index by party, item type and
// colour, the compose recipes, the decompose rules and the smithing rows. The
// loaders that fill them from their files come with the item system's
// start-up; here are the records, their starting values and the look-ups the
// item rules make. A look-up of an unknown id answers null; a holder without
// a table answers null for every id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/gs_skill/release_param.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/inline_list.h"
#include "shared/misc/table_text.h"

namespace ev_base {
namespace ev_expr {
class EvExprInst;
}
}  // namespace ev_base
typedef ev_base::ev_expr::EvExprInst ItemExpr;

struct SItemSuit;
class CSkillInstance;
class CItemInstance;

// Item numbers every item rule shares.
enum {
  ITEM_COLOR_COUNT = 7,  // colours (qualities) 0..6
  ITEM_PARTY_ANY = 6,    // a template of party 6 serves every party
  ITEM_BIND_BOUND = 1,
  ITEM_BIND_MAX = 4,
  ITEM_TYPE_WEAPON = 1,
  ITEM_TYPE_SOULFLASH = 19,
  ITEM_TYPE_SOULSTONE = 54,
  ITEM_TYPE_NAMED = 62,  // instances may carry their own name and icon
  ITEM_TYPE_RECIPE = 64,
  ITEM_MODEL_COUNT = 8,  // two sets of a base model and three upgraded looks
};

// True for the equipment types 1 and 4..9.
inline bool IsEquipType(int type) { return type == 1 || (type >= 4 && type <= 9); }

// One item template. The loader reads the base table into its fields but
// the texts of the overlay (the name, the description and the condition
// errors). A template of the item table views its texts where the table
// keeps them (see CTableText); a copy of it has texts of its own.
class CItemClass {
 public:
  // Made with the values Reset gives, every field set once: the loader
  // makes one for each row.
  CItemClass() {}
  // Every field 0 or empty, except the level bound 99, banking, smithing and
  // logging allowed, and the release parameters reset.
  void Reset();
  // The display name: a recipe's hint with its product's name, a soul
  // stone's name with its level, else the name.
  std::string GetName() const;

  int32_t m_ID = 0;
  int32_t m_Type = 0;
  int32_t m_Party = 0;
  int32_t m_WeaponType = 0;
  int32_t m_MinLevel = 0;
  int32_t m_MaxLevel = 99;
  bool m_bCanTrade = false;
  bool m_bCanShop = false;
  bool m_bCanDrop = false;
  bool m_bCanDelete = false;
  bool m_bCanBank = true;
  bool m_bCanSmithing = true;
  bool m_bCountable = false;
  bool m_bTaskItem = false;
  bool m_bSingle = false;
  int16_t m_InitCount = 0;
  int16_t m_MaxCount = 0;
  int32_t m_UseType = 0;
  // From the overlay of texts. They lie with the fields the overlay's
  // checks read and before the release parameters, whose target-condition
  // texts come first: an overlay row, read long after its template, then
  // touches a few neighbouring cache lines instead of lines all over it.
  CTableText m_Name;
  CTableText m_Desc;
  CInlineList<std::string, 3> m_EquipConditionErrors;
  SReleaseParam m_ReleaseParam;
  std::vector<ItemExpr*> m_EquipCondition;
  CTableText m_Icon;
  int32_t m_ModelDiff = 0;
  CTableText m_Models[ITEM_MODEL_COUNT];
  CTableText m_WeaponLink;
  CTableText m_WeaponLink2;
  CTableText m_Weapon1DrawInLink;
  CTableText m_Weapon1DrawInLink2;
  bool m_bBothHand = false;
  int32_t m_iPathNum = 0;
  CTableText m_strInitPath;
  CTableText m_Sound;
  bool m_bConsume = false;
  bool m_bPkDropLock = false;
  bool m_bNeedLog = true;
  int16_t m_MaxHardiness = 0;
  int32_t m_Value = 0;
  int32_t m_CardPoints = 0;
  bool m_bNoDBID = false;
  int32_t m_DecomposeId = 0;
  int32_t m_WorstColor = 0;
  // Short lists, held in the record: a table load would take a block for
  // each of them.
  CInlineList<int32_t, 4> m_DefaultAttrib;
  uint8_t m_DefaultAttribNum = 0;
  int8_t m_AttribDelta = 0;
  CTableText m_InitValue;
  CTableText m_OtherParam;
  CTableText m_OtherParam2;
  CTableText m_OtherParam3;
  int32_t m_GemmyLevel = 0;
  std::vector<int32_t> m_GemmyType;
  CTableTextList m_vstrPathLinks;
  std::vector<ItemExpr*> m_pPickAction;
  std::vector<ItemExpr*> m_pEquipAction;
  ItemExpr* m_pEquipPhyArmor = nullptr;
  ItemExpr* m_pEquipMagicArm = nullptr;
  ItemExpr* m_pEquipDps = nullptr;
  float m_EquipDpsRate = 0;
  ItemExpr* m_pEquipParry = nullptr;
  ItemExpr* m_pEquipDamageAbsorb = nullptr;
  std::vector<ItemExpr*> m_UseCondition;
  bool m_IgnoreClientUseCheck = false;
  int32_t m_DefaultSkill = 0;
  bool m_bCache = false;
  CInlineList<int32_t, 4> m_Skills;
  CInlineList<int32_t, 4> m_KeyItem;
  int32_t m_DropBag = 0;
  // The suit that lists the template, set by the suit table; not owned.
  const SItemSuit* m_pSuit = nullptr;
};

// One item attribute: a coloured bonus named by its 16-bit id.
struct SAttribAddtion {
  // The expression columns, from "pPhyArmor" on, in this order.
  enum { EXPR_COUNT = 33 };
  static const char* const kExprColumns[EXPR_COUNT];

  SAttribAddtion() { Reset(); }
  // ValueRate 1.0, every other number 0, lists, text and expressions empty.
  void Reset();
  // How many of the expression columns hold an expression.
  int GetAttribCount() const;

  uint16_t ID;
  double ValueRate;
  int32_t FactorColor;
  std::string Param1;
  std::vector<int32_t> FactorParty;
  std::vector<int32_t> FactorType;
  ItemExpr* m_pExprs[EXPR_COUNT];  // compiled by the loader; not owned
};

// The attribute table and its random-attribute index: one list per party
// 0..6, item type 0..199 and colour 0..6, each in ascending attribute id.
class CItemAttribTable {
 public:
  enum { PARTIES = 7, TYPES = 200, COLORS = 7, INDEX_SIZE = PARTIES * TYPES * COLORS };

  CItemAttribTable() = default;
  ~CItemAttribTable();
  CItemAttribTable(const CItemAttribTable&) = delete;
  CItemAttribTable& operator=(const CItemAttribTable&) = delete;

  // Takes the loaded table (owned from here on) and builds the index from
  // its records' parties, types and colour. Entries outside the index's
  // ranges have no list and are left out.
  void SetTable(CGameResTable<SAttribAddtion>* table);
  CGameResTable<SAttribAddtion>* GetTable() const { return m_pTable; }
  // Loads "item/item_attribs.csv" and builds the index; false (logged)
  // when the file or a row fails, the index then empty.
  bool LoadResource();
  // Only the low 16 bits count; id 0 gives null without a look-up.
  SAttribAddtion* Find(uint32_t id) const;
  // One record of the list of that party, type and colour, each with the same
  // chance (the engine generator); null for a party above 6, a type of 200
  // or more, a colour outside 1..6 or an empty list.
  SAttribAddtion* PickRandom(uint32_t party, uint32_t type, uint32_t colour);
  SAttribAddtion* PickRandomAttrib(uint32_t party, uint32_t type, uint32_t colour) {
    return PickRandom(party, type, colour);
  }
  const std::vector<SAttribAddtion*>& GetIndexList(uint32_t party, uint32_t type, uint32_t colour) const;

 private:
  CGameResTable<SAttribAddtion>* m_pTable = nullptr;
  std::vector<SAttribAddtion*> m_index[INDEX_SIZE];
  std::vector<SAttribAddtion*> m_scratch;  // reused by PickRandom
};

// One compose recipe.
struct SItemCompose {
  int32_t ID = 0;
  std::string Name;
  std::string Desc;
  int32_t Product = 0;
  int32_t NeedSkill = 0;
  int32_t NeedSkillLev = 0;
  std::vector<int32_t> Materials;
  std::vector<int32_t> MaterialNums;
  int32_t AttribId = 0;
  int8_t AttribDelta = 0;
  int32_t GemmyAbility = 0;
  int32_t BindType = 0;
  ItemExpr* CDTime = nullptr;  // compiled by the loader; not owned
};

class CItemComposeTable {
 public:
  CItemComposeTable() = default;
  ~CItemComposeTable() { delete m_pTable; }
  CItemComposeTable(const CItemComposeTable&) = delete;
  CItemComposeTable& operator=(const CItemComposeTable&) = delete;
  void SetTable(CGameResTable<SItemCompose>* table);
  CGameResTable<SItemCompose>* GetTable() const { return m_pTable; }
  // Loads "item/item_compose.csv"; false (logged) when it fails.
  bool LoadResource();
  SItemCompose* Find(int32_t id) const { return m_pTable ? m_pTable->Find(id) : nullptr; }

 private:
  CGameResTable<SItemCompose>* m_pTable = nullptr;
};

// One decompose rule: the products an item of a colour and level range gives.
struct SItemDecompose {
  int32_t ID = 0;
  int32_t Color = 0;
  int32_t MinLevel = 0;
  int32_t MaxLevel = 0;
  std::vector<int32_t> Items;
  std::vector<float> Rates;
};

class CItemDecomposeTable {
 public:
  CItemDecomposeTable() = default;
  ~CItemDecomposeTable() { delete m_pTable; }
  CItemDecomposeTable(const CItemDecomposeTable&) = delete;
  CItemDecomposeTable& operator=(const CItemDecomposeTable&) = delete;
  void SetTable(CGameResTable<SItemDecompose>* table);
  CGameResTable<SItemDecompose>* GetTable() const { return m_pTable; }
  // Loads "item/item_decompose.csv"; false (logged) when it fails.
  bool LoadResource();
  // The highest template level a decompose skill of that level takes.
  static int32_t GetMaxItemLevel(int32_t skillLevel) { return skillLevel * 10; }
  // The first rule, in ascending id, of that colour whose level range holds
  // the item level; null when none.
  SItemDecompose* FindRow(int32_t itemLevel, int32_t colour) const;
  // Appends each product of the item's rule whose rate succeeds. A template
  // of a suit decomposes as colour 4. Nothing for a null skill or item.
  void RollDecomposeProducts(const CSkillInstance* skill, CItemInstance* item,
                             std::vector<int32_t>& out) const;

 private:
  CGameResTable<SItemDecompose>* m_pTable = nullptr;
};

// One smithing level: its rate, costs by item kind and the fall on failure.
struct SItemSmithing {
  int32_t ID = 0;
  int32_t Rate = 0;
  int32_t Gem_Trump = 0, Gem_Armor = 0, Gem_Rider = 0;
  int32_t Fare_Trump = 0, Fare_Armor = 0, Fare_Rider = 0;
  int32_t Falling_Min = 0, Falling_Max = 0;
  int32_t MatRate = 0;
};

// The damage and armour bonus an item of one smithing level carries.
struct SItemSmithLevel {
  int32_t ID = 0;
  float DmgRate = 1.0f;
  int32_t DmgAbs = 0;
  float ArmorRate = 1.0f;
  int32_t ArmorAbs = 0;
  float MagicArmorRate = 1.0f;
  int32_t MagicArmorAbs = 0;
};

// The bonus of each smithing level 0..ItemMaxSmithingLevel: entry 0 is
// neutral, entry L the row of level L of "item/data_itemsmith.csv".
extern std::vector<SItemSmithLevel> ItemSmithLevels;

class CItemSmithingTable {
 public:
  CItemSmithingTable() = default;
  // Also frees the process-wide level-bonus table.
  ~CItemSmithingTable();
  // Loads "item/item_smithing.csv", which must hold every level 1..max, and
  // "item/data_itemsmith.csv" into ItemSmithLevels (sized max + 1 by the
  // caller); false (logged) at the first fault.
  bool LoadResource(int32_t maxLevel);
  CItemSmithingTable(const CItemSmithingTable&) = delete;
  CItemSmithingTable& operator=(const CItemSmithingTable&) = delete;
  void SetTable(CGameResTable<SItemSmithing>* table);
  SItemSmithing* Find(int32_t level) const { return m_pTable ? m_pTable->Find(level) : nullptr; }

 private:
  CGameResTable<SItemSmithing>* m_pTable = nullptr;
};

// One entry of "SoulStoneTypes" of "creature/soul.lua".
struct SSoulStoneType {
  int32_t type = 0;
  double needSoulRate = 0;
  std::vector<int32_t> composeNeedMoney;
  // Party 0..6 -> the soul-stone templates of this type for that party.
  std::vector<std::pair<int32_t, std::vector<int32_t>>> partyItems;
};
