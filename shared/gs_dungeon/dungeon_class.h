// Dungeon definitions: one row of "dungeon/dungeons.csv" each, with the
// spots where actors enter, return and revive, the conditions a creature
// must meet to enter (each with its refusal text) and the definition script
// that runs every dungeon of the kind. The row messages call the file the
// arena table.
//
// Failure rule: a malformed point, a wrong count limit, a script that does
// not run or a row without first-side entry spots fails the row (and so the
// whole load) with its line on the root log; a condition that does not
// compile is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/data/ev_expression.h"
#include "base/math/evm_vertex.h"
#include "shared/misc/game_res_table.h"

class EvLuaBase;

enum { DUNGEON_ENTER_ERRORS = 10 };

class CDungeonClass {
 public:
  CDungeonClass() = default;
  virtual ~CDungeonClass();
  CDungeonClass(const CDungeonClass&) = delete;
  CDungeonClass& operator=(const CDungeonClass&) = delete;

  // Empties every field; with free set the conditions and the script are
  // released, otherwise only forgotten.
  void Reset(bool free);
  std::string GetEnterError(int index) const;
  bool CanEnter(int32_t objectId);

  int32_t m_id = 0;
  std::string m_name;
  bool m_bOpen = false;
  bool m_bShow = false;
  int32_t m_type = 0;
  int32_t m_pvType = 0;
  int32_t m_maxCount = 0;
  int32_t m_joinLimit = 0;
  std::string m_scriptFile;
  int32_t m_sceneId = 0;
  std::vector<EvVector3> m_enterPos1;
  std::vector<int32_t> m_enterValues1;
  std::vector<EvVector3> m_enterPos2;
  std::vector<int32_t> m_enterValues2;
  EvVector3 m_returnPos = EvVector3(0, 0, 0);
  EvVector3 m_revivePos1 = EvVector3(0, 0, 0);
  EvVector3 m_revivePos2 = EvVector3(0, 0, 0);
  int32_t m_countLimit[2] = {0, 0};
  // The least and most actors, each at least 1.
  void GetActorCountLimits(int32_t* minimum, int32_t* maximum) const {
    if (minimum) *minimum = m_countLimit[0] < 1 ? 1 : m_countLimit[0];
    if (maximum) *maximum = m_countLimit[1] < 1 ? 1 : m_countLimit[1];
  }
  std::vector<ev_base::ev_expr::EvExprInst*> m_enterConditions;
  std::vector<std::string> m_enterErrors;
  EvLuaBase* m_pScript = nullptr;  // owned
};

class CGameResTableDungeon : public CGameResTable<CDungeonClass> {
 public:
  bool ReadRow(const EvTableRow& row, CDungeonClass* record, bool overlay) override;
};
