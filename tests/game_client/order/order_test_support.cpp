#include "game_client/order/order_test_support.h"

#include <memory>

EV_OBJECT_IMPLEMENT(CGameSystemOrderCltTest, CGameSystemOrderClt, 0, nullptr)

namespace ordertest {

namespace {
// The systems only point at their templates; these live to the end of the run.
std::vector<std::unique_ptr<COrderBase>>& Kept() {
  static std::vector<std::unique_ptr<COrderBase>> kept;
  return kept;
}
}  // namespace

COrderBase* AddTemplate(CGsOrder* system, int32_t id, int32_t itemId, int32_t level, int32_t type,
                        std::initializer_list<SNode> nodes) {
  COrderBase* base = new COrderBase();
  base->id = id;
  base->itemId = itemId;
  base->level = level;
  base->type = type;
  base->name = "test order";
  base->nodeDistance = 10;
  base->nodeEffect = "eff_point";
  base->effect = "eff_area";
  base->activeEffect = "eff_cursor";
  base->linkEffect = "eff_missile";
  for (const SNode& n : nodes) {
    OrderNode* node = base->NewNode();
    node->key = n.key;
    node->column = n.column;
    node->row = n.row;
    node->linkedKeys = n.links;
    ++base->nodeCount;
  }
  base->BuildLinks();
  Kept().emplace_back(base);
  system->AddTemplate(base);
  return base;
}

}  // namespace ordertest
