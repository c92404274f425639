// The soul-flash templates (one CSoulFlashClass per row of
// "creature/soulflash.csv", kept in a CGameResTableSoulFlash) and four rules
// over the soul-stone settings of "creature/soul.lua": the fee for taking
// gems off an item, the nimbus a soul stone costs (also the script function
// "GetSoulMakeStoneNeedNimbus"), the soul stone that carries a gem attribute
// and the soul stones that can be made at a level. A row whose "AttribGrow"
// does not read fails the table's load; a script that fails or a type that
// is not set answers 2147483647 with an ERRO line where the rule says so.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shared/misc/game_res_table.h"

class CItemInstance;

class CSoulFlashClass {
 public:
  enum { LINKS = 6 };
  typedef std::pair<std::string, std::string> SLink;  // attachment points

  int32_t m_ID = 0;
  std::string m_Name;
  int32_t m_ItemResId = 0;
  int32_t m_AttackMode = 0;
  // "AttribGrow", in file order: the attribute ids, and beside each the
  // soul-flash level from which it is gained.
  std::vector<int32_t> m_GrowAttribs;
  std::vector<int32_t> m_GrowValues;
  std::string m_UiModel;
  std::string m_ActiveUiModel;
  float m_UiModelScale = 0;
  std::string m_Model;
  std::string m_ModelUltra[3];
  SLink m_Links[LINKS];
  std::string m_ActiveModel;
  SLink m_ActiveLinks[LINKS];
  std::string m_ActiveHurtEffect;
  float m_ActiveHurtEffectScale = 0;
  std::string m_PracticeEffect;
  std::string m_CrePracticePose;
  SLink m_PracticeLinks[LINKS];
  int32_t m_IllusionModel = 0;
  int32_t m_IllusionDisableModel = 0;
};

class CGameResTableSoulFlash : public CGameResTable<CSoulFlashClass> {
 public:
  bool ReadRow(const EvTableRow& row, CSoulFlashClass* record, bool overlay) override;
};

// The six link pairs of a "Link" cell: entries split at ';', each split at
// '&' into its pair (one part: the pair of it twice); "root" twice where no
// entry is.
void ReadSoulFlashLinks(const char* cell, CSoulFlashClass::SLink (&links)[CSoulFlashClass::LINKS]);

enum : int32_t { SOUL_RULE_REFUSED = 2147483647 };

int32_t GetSoulStonePickOffNeedMoney(int needLevel);
int32_t GetSoulMakeStoneNeedNimbus(int level, int soulStoneType);
// The first soul stone (by type, party list and item id, in their order)
// whose template's default attributes hold the attribute; 0 when none or
// the party lies outside 0..6. The party takes no other part in the search.
int32_t FindSoulStoneByAttrib(int party, int attribId, int* type);
// The party's soul stones of the type whose lower level bound L holds
// L <= level <= L + Soul_MakeStone_LowerLev, in list order.
int ListSoulStoneItems(int level, int party, int soulStoneType, std::vector<int32_t>& out);
