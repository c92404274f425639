// The item game system, named "item": it holds the item tables and the
// settings of "item/item.lua" and "creature/soul.lua", answers the item
// rules' clock, and is the factory of every item record: made new from a
// template with its random attribute, deviation and gem holes, read from a
// packet in one of its three forms, or copied. The class is abstract; the
// client lists its own subclass, and tests register theirs with their own
// tables. Its start-up (loading the tables and scripts) fills the holders and
// fields below. Factory failures answer null or false; nothing is logged but
// what the record readers log.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/game_system.h"

namespace ev_base {
class EvDict;
}
class EvLuaBase;
class CGameUser;
class CGameResTableSoulFlash;
class CItemEggRewardMgr;
class CItemSuitMgr;
class CSoulFlashClass;
struct SCreateItem;
class ItemOperator;

// The soul-flash settings of one mode (attack, defence, attack-plus).
struct SSoulFlashModeSetting {
  enum { LEVELS = 128 };
  ev_base::ev_expr::EvExprInst* m_pDamageExpr = nullptr;  // owned by the expression host
  uint32_t m_Bonus[LEVELS] = {};  // bonus attribute id by smithing level
  uint32_t m_CD = 0;
  uint32_t m_Duration = 0;
  uint32_t m_AttackCD = 0;
};

class CGsItem : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsItem)

 public:
  enum { SOUL_FLASH_MODES = 3, MAX_SMITHING_LEVEL = 255 };

  CGsItem();
  ~CGsItem() override;

  // "user_save": the user's item bags, equipment and soul flash go into the
  // inner record; a part that does not save sets the error flag.
  void OnUserSave(CGameUser* user, ev_base::EvDict* inner, bool* error);

  // Loads every item table and both item scripts, stopping at the first
  // fault with its line on the log; what was made stays for Exit.
  bool Init(ev_base::EvIni* ini) override;
  int32_t Query(int32_t value1, int32_t value2) override { return (void)value1, (void)value2, 0; }
  void Update(int32_t elapsed) override { (void)elapsed; }
  // Frees the tables and holders, then the two script states.
  void Exit() override;
  // Makes the items table and loads "item/items.csv" with its overlay.
  bool LoadItemTable();
  // The operator that uses items of a creature's bags (the AI's item use
  // goes through it); the client's system gives its own, none here.
  virtual ItemOperator* GetItemOperator() { return nullptr; }
  // Seconds since 1970 that expiry and lock tests compare with: the engine's
  // wall clock of this tick. The client's system gives its game time.
  virtual uint32_t GetCurrentTime();

  // ---- tables (owned; set by the start-up, or by a test) ----
  void SetItemTable(CGameResTable<CItemClass>* table);
  CGameResTable<CItemClass>* GetItemTable() const { return m_pItemTable; }
  CItemAttribTable* GetAttribTable() const { return m_pAttribTable; }
  CItemComposeTable* GetComposeTable() const { return m_pComposeTable; }
  CItemDecomposeTable* GetDecomposeTable() const { return m_pDecomposeTable; }
  CItemSmithingTable* GetSmithingTable() const { return m_pSmithingTable; }
  CItemEggRewardMgr* GetEggRewardMgr() const { return m_pEggRewardMgr; }
  CItemSuitMgr* GetSuitMgr() const { return m_pSuitMgr; }
  // Each holder is made on first request, empty.
  CItemAttribTable* UseAttribTable();
  CItemComposeTable* UseComposeTable();
  CItemDecomposeTable* UseDecomposeTable();
  CItemSmithingTable* UseSmithingTable();
  // The soul-flash templates; owned from here on.
  void SetSoulFlashTable(CGameResTableSoulFlash* table);
  CGameResTableSoulFlash* GetSoulFlashTable() const { return m_pSoulFlashTable; }
  CSoulFlashClass* FindSoulFlashClass(int32_t id) const;

  // Looked up lately templates answer from the hits below.
  CItemClass* FindItemClass(uint32_t itemId) const {
    const SClassHit& hit = m_classHits[itemId & 0xff];
    if (hit.record && hit.id == itemId) return hit.record;
    return FindItemClassInTable(itemId);
  }
  // The attribute of that id (low 16 bits; 0 gives null).
  SAttribAddtion* FindAttrib(uint32_t id) const;
  const SSoulStoneType* FindSoulStoneType(int32_t kind) const;

  // ---- the factory ----
  CItemInstance* CreateItem(uint16_t itemId, int colour, int bind, uint32_t lifetime);
  CItemInstance* CreateItemWithAttrib(uint16_t itemId, int colour, uint32_t attribId, int bind,
                                      uint32_t lifetime);
  CItemInstance* CreateItemFromStruct(const SCreateItem* create);
  // One create-string clause made into an item; null when it does not read.
  CItemInstance* CreateItemFromString(const char* clause);
  // A whole create string: one record appended per clause (records before
  // a failing clause stay); the flag is 1 unless the header sets "b".
  bool AnalyseCreateString(const char* text, std::vector<SCreateItem>& out, int& flag);
  // The whole create string of the records (header "v=1;s=<count>;b=<flag>;|",
  // then one clause and "|" per record); false for an empty list or at the
  // first record that does not write.
  static bool MakeCreateString(const std::vector<SCreateItem>& records, std::string* out, int flag);
  // The network form (brief clear) or the brief form; null for a null packet,
  // one not in read mode, or a record that does not read.
  CItemInstance* CreateItemFromPacket(ev_base::EvMemPacket* packet, bool brief);
  CItemInstance* CreateItemFromDatabasePacket(ev_base::EvMemPacket* packet);
  // A copy through the database form with a new serial and database id.
  CItemInstance* CloneItem(const CItemInstance* item);
  static void DeleteItem(CItemInstance*& item);
  bool RollAttrib(CItemInstance* item, int colour);
  bool SetAttrib(CItemInstance* item, uint32_t attribId);

  // ---- settings of "item/item.lua" ----
  int32_t m_ItemMaxSmithingLevel;
  int8_t m_ItemColorAttribDeltaRateMax;
  bool m_bSmithingFailMedia;
  // Entry L - 1: the attribute a weapon (Trump) or armour of smithing level L gains.
  std::vector<uint32_t> m_ItemSmithing_PlusAttrib_Trump;
  std::vector<uint32_t> m_ItemSmithing_PlusAttrib_Armor;
  // The list of an item kind: weapons (1) take Trump, armour (4 to 9)
  // Armor; null for any other kind. Wearing and the hint both read it.
  const std::vector<uint32_t>* SmithingBonusList(int32_t itemType) const;
  // ---- settings of "creature/soul.lua" ----
  std::map<int32_t, SSoulStoneType> m_SoulStoneTypes;
  int32_t m_Soul_MakeStone_LowerLev;
  int32_t m_SoulStone_TradeNeedLev;
  int32_t m_Soul_MakeStone_MinLevel;
  int32_t m_SoulStone_OpenLev;
  uint32_t m_SoulFlash_Birth_NeedMoney;
  uint32_t m_SoulFlash_Birth_Seconds;
  uint32_t m_SoulFlash_Practice_NeedMoney;
  uint32_t m_SoulFlash_Practice_Seconds;
  float m_SoulFlash_ExpRate;
  SSoulFlashModeSetting m_SoulFlashModes[SOUL_FLASH_MODES];
  // The two scripts, made by the start-up and destroyed by Exit.
  EvLuaBase* m_pItemScript;
  EvLuaBase* m_pSoulScript;

 private:
  void ApplyAttrib(CItemInstance* item, SAttribAddtion* attrib);
  void DeleteTables();
  bool ReadItemScript();
  bool ReadSoulScript();

  // Templates found lately, by the low byte of their id: a bag list looks
  // up the same few templates hundreds of times. Records are never removed
  // from a table, so a hit stays right until the table is replaced.
  struct SClassHit {
    uint32_t id = 0;
    CItemClass* record = nullptr;
  };
  mutable SClassHit m_classHits[256];
  void ForgetClassHits();
  // The table's answer, kept among the hits.
  CItemClass* FindItemClassInTable(uint32_t itemId) const;
  // GetGsItem no longer answers with the system once it goes.
  static void ForgetFound(const CGsItem* system);

  CGameResTable<CItemClass>* m_pItemTable;
  CItemAttribTable* m_pAttribTable;
  CItemComposeTable* m_pComposeTable;
  CItemDecomposeTable* m_pDecomposeTable;
  CItemSmithingTable* m_pSmithingTable;
  CGameResTableSoulFlash* m_pSoulFlashTable;
  CItemEggRewardMgr* m_pEggRewardMgr;
  CItemSuitMgr* m_pSuitMgr;
};

// The system named "item" of the current manager; a failed assertion
// "pGsItem" when none is registered. The answer is kept for that manager
// until the system goes (a manager's systems change only as it starts and
// exits).
CGsItem* GetGsItem();

// Gem holes for a new item with an attribute, by its colour's chances.
void RollGemHoles(CItemInstance* item);

// Splits one "key=value" clause (runs of '=' count as one separator);
// false for fewer than two parts or a clause of 2048 characters or more.
bool AnalyseEqualClause(const char* clause, std::string& key, std::string& value);

// The item script functions ("AddItem", "CheckUserHaveItem", "GetItemCount",
// "GetDefaultSFResId", "GetSoulMakeStoneNeedNimbus" and the smithing-history
// getters and setters),
// published into a script state.
void RegisterItemScriptFunctions(EvLuaBase* script);

// The script functions themselves, by their script names.
int ItemScript_AddItem(int creatureId, int itemId, int colour, int smithLevel, int bind);
int ItemScript_CheckUserHaveItem(int objectId, int itemId);
int ItemScript_GetItemCount(int creatureId, int itemId);
int ItemScript_GetDefaultSFResId(int party);
int ItemScript_GetSoulMakeStoneNeedNimbus(int level, int soulStoneType);
int ItemScript_GetItemSmithingMax(int creatureId, unsigned serial);
int ItemScript_GetItemSmithingFailOnHistory(int creatureId, unsigned serial);
int ItemScript_GetItemSmithingFailScript(int creatureId, unsigned serial);
void ItemScript_SetItemSmithingMax(int creatureId, unsigned serial, int value);
void ItemScript_SetItemSmithingFailOnHistory(int creatureId, unsigned serial, int value);
void ItemScript_SetItemSmithingFailScript(int creatureId, unsigned serial, int value);

class CGameCreature;
// The accessors scripts bind as methods of creatures ("GetLev", "GetHp",
// "GetMp") and of items ("GetDbId", "GetId", "GetIndex").
int32_t ScriptGetLev(const CGameCreature* creature);
int32_t ScriptGetHp(const CGameCreature* creature);
int32_t ScriptGetMp(const CGameCreature* creature);
// The same three of the creature record the NPC script table binds.
struct SCreData;
int32_t ScriptGetLev(const SCreData* data);
int32_t ScriptGetHp(const SCreData* data);
int32_t ScriptGetMp(const SCreData* data);
uint64_t ScriptGetDbId(const CItemInstance* item);
uint32_t ScriptGetId(const CItemInstance* item);
uint16_t ScriptGetIndex(const CItemInstance* item);
