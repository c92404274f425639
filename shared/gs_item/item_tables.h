// The item tables' row readers and their loaders: the templates of
// "item/items.csv" with the overlay "items_desc.csv", the attributes, the
// compose and decompose rules, the smithing levels and their bonuses, the
// egg reward groups and the suits with the overlay "itemsuits_desc.csv".
// Each reader fills one record from one row and answers false for a row
// that breaks the table (the load then fails with its own line); an
// expression that does not compile is no row failure, it is left out.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/gs_item/item_class.h"
#include "shared/misc/game_res_table.h"

class CGameResTableItem : public CGameResTable<CItemClass> {
 public:
  CGameResTableItem() = default;
  ~CGameResTableItem() override;
  bool ReadRow(const EvTableRow& row, CItemClass* record, bool overlay) override;
  // With a store, the record's texts are kept there (and read where they
  // lie); without one, they are copies of their own.
  static bool LoadLine(const EvTableRow& row, CItemClass* record, bool overlay, CTableTextStore* texts = nullptr);

 private:
  // The texts of this table's templates, which live while the table does.
  CTableTextStore m_texts;

  // Asks the caches for the template the overlay's next line names, by its
  // key. The one added after this line's is named as a rule: ReadRow asks
  // for that one instead while the lines follow the templates' order, and
  // m_overlayGuess is the place in the id index of the one asked for last.
  void AskForNextTemplate(const EvTableRow& row);
  size_t m_overlayGuess = 0;
};

class CGameResTableAttribAddtion : public CGameResTable<SAttribAddtion> {
 public:
  bool ReadRow(const EvTableRow& row, SAttribAddtion* record, bool overlay) override;
};

class CGameResTableItemCompose : public CGameResTable<SItemCompose> {
 public:
  bool ReadRow(const EvTableRow& row, SItemCompose* record, bool overlay) override;
};

class CGameResTableItemDecompose : public CGameResTable<SItemDecompose> {
 public:
  bool ReadRow(const EvTableRow& row, SItemDecompose* record, bool overlay) override;
};

class CGameResTableItemSmithing : public CGameResTable<SItemSmithing> {
 public:
  bool ReadRow(const EvTableRow& row, SItemSmithing* record, bool overlay) override;
};

class CGameResTableItemSmith : public CGameResTable<SItemSmithLevel> {
 public:
  bool ReadRow(const EvTableRow& row, SItemSmithLevel* record, bool overlay) override;
};

// ---- egg rewards ----

// One reward group: its rewards in row order, each with the running sum of
// the rates (kept within 0..100) and, for kind 1, its colour chances.
struct SItemEggRewardGroup {
  enum { COLORS = 6 };
  int32_t m_GroupId = 0;
  double m_RateSum = 0;
  std::vector<int32_t> m_Types;
  std::vector<double> m_CumRates;
  std::vector<int32_t> m_Params;
  std::vector<double> m_ColorRates[COLORS];  // colour c at index c - 1
};

// The egg table's records stay empty: its rows add to the groups.
struct SItemEggReward {};

class CItemEggRewardMgr;
class CGameResTableItemEgg : public CGameResTable<SItemEggReward> {
 public:
  explicit CGameResTableItemEgg(CItemEggRewardMgr* manager) : m_pManager(manager) {}
  bool ReadRow(const EvTableRow& row, SItemEggReward* record, bool overlay) override;

 private:
  CItemEggRewardMgr* m_pManager;
};

class CItemEggRewardMgr {
 public:
  CItemEggRewardMgr() = default;
  ~CItemEggRewardMgr() { delete m_pTable; }
  CItemEggRewardMgr(const CItemEggRewardMgr&) = delete;
  CItemEggRewardMgr& operator=(const CItemEggRewardMgr&) = delete;

  // Loads "item/item_eggs.csv" and checks that every group's rates reach 99.
  bool LoadResource();
  // Loads from a path, for the start-up and for tests.
  bool LoadResourceFrom(const char* path);
  const SItemEggRewardGroup* FindGroup(int32_t groupId) const;
  SItemEggRewardGroup& UseGroup(int32_t groupId);
  const std::unordered_map<int32_t, SItemEggRewardGroup>& GetGroups() const { return m_groups; }

 private:
  CGameResTableItemEgg* m_pTable = nullptr;
  std::unordered_map<int32_t, SItemEggRewardGroup> m_groups;
};

// ---- suits ----

struct SItemSuit {
  enum { MIN_ITEMS = 2, MAX_ITEMS = 10, ACTIONS = 11 };
  int32_t ID = 0;
  std::string Icon;
  std::string AppearenceEffect;
  std::string EffectLink;
  std::string AppearenceEffect_Women;
  std::string EffectLink_Women;
  std::vector<int32_t> Items;
  // By the number of pieces worn; entry 0 stays empty.
  std::vector<ItemExpr*> m_Actions[ACTIONS];
  std::string Name;
  std::string m_ActionHints[ACTIONS];
};

class CGameResTableItemSuit : public CGameResTable<SItemSuit> {
 public:
  bool ReadRow(const EvTableRow& row, SItemSuit* record, bool overlay) override;
};

class CItemSuitMgr {
 public:
  CItemSuitMgr() = default;
  ~CItemSuitMgr() { delete m_pTable; }
  CItemSuitMgr(const CItemSuitMgr&) = delete;
  CItemSuitMgr& operator=(const CItemSuitMgr&) = delete;

  // Loads "item/item_suits.csv" with its overlay and points every listed
  // template of the items table at its suit.
  bool LoadResource(CGameResTable<CItemClass>* items);
  const SItemSuit* Find(int32_t id) const { return m_pTable ? m_pTable->Find(id) : nullptr; }
  CGameResTableItemSuit* GetTable() const { return m_pTable; }

 private:
  CGameResTableItemSuit* m_pTable = nullptr;
};
