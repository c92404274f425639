// Map orders ("order" in [game system]): formations a player releases with an
// order item. The templates come from "order/orders.csv", each drawing its
// formation in a 15 x 15 grid file under "order/": a filled cell "k(a;b)"
// is node k, linked to nodes a and b; node 1 is the releasing creature's.
// The system answers whether a creature may release an order and runs
// "order/orders.lua". A placed order (COrder) has its own copy of a
// template, lays its nodes out around its leader along the leader's facing,
// lets creatures join free nodes within 20 units and travels in packets.
// The shared class is abstract; the client and server make subclasses.
//
// Failure rule: a missing table, grid file or script, a grid of other than
// 15 rows and a cell without its parentheses fail the load with the lines
// below (the table loader's for a row). A placed order whose layout cannot
// be made refuses the join with a line; a packet naming an unknown template
// is refused. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/ev_event.h"
#include "base/math/evm_vertex.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/game_system.h"

namespace ev_base {
class EvMemPacket;
}
class CGameCreature;
class COrderBase;
class EvLuaBase;

enum { ORDER_GRID_SIZE = 15, ORDER_CELL_MAX = 255 };
// Codes of CGsOrder::CanUseOrder.
enum { ORDER_USE_OK = 0, ORDER_USE_NO_TEMPLATE = 2, ORDER_USE_LEVEL = 3, ORDER_USE_NO_TEAM = 4, ORDER_USE_NOT_RAID = 5 };
// Codes of COrder::Join.
enum { ORDER_JOIN_OK = 0, ORDER_JOIN_FAILED = 1, ORDER_JOIN_NO_NODE = 6 };

struct OrderNode {
  int32_t column = 0;
  int32_t row = 0;
  int32_t key = 0;
  std::vector<int32_t> linkedKeys;
  EvVector3 position{0, 0, 0};
  EvVector3 direction{0, 0, 0};
  uint32_t occupant = 0;
  void* effect = nullptr;  // the client half's
  OrderNode* next = nullptr;
  COrderBase* owner = nullptr;
  std::map<int32_t, void*> objects;

  void* FindObject(int32_t key) const;
  void* SetObject(int32_t key, void* object, bool replace);
  void SetOccupant(CGameCreature* creature, bool pose);
  void Serialize(ev_base::EvMemPacket& packet);
};

struct SOrderLink {
  int32_t first, second, value;
};

class COrderBase {
 public:
  COrderBase() = default;
  virtual ~COrderBase();
  COrderBase(const COrderBase&) = delete;
  COrderBase& operator=(const COrderBase&) = delete;

  OrderNode* FindNode(int32_t key) const;
  OrderNode* NewNode();
  void ClearNodes();
  void BuildLinks();
  COrderBase* Clone() const;
  EvVector3 GetGridOffset(int32_t key) const;
  float GetGridDistance(int32_t key) const;
  OrderNode* FirstNode() const { return m_head.next; }

  int32_t id = 0;
  int32_t itemId = 0;
  int32_t type = 0;  // 1: a raid order
  bool open = false;
  int32_t level = 0;
  std::string name;
  std::string file;
  int32_t duration = 0;
  int32_t createTime = 0;
  bool onTimer = false;
  int32_t nodeDistance = 0;
  std::string script;
  std::string nodeEffect;
  std::string effect;
  std::string activeEffect;
  std::string linkEffect;
  int32_t linkLength = 0;
  std::string sceneEffect;
  std::string linkKind;
  int32_t nodeCount = 0;
  std::vector<SOrderLink> links;

 private:
  OrderNode m_head;  // sentinel
  OrderNode* m_pTail = &m_head;
};

class CGsOrder;
class CGameResTableOrder : public CGameResTable<COrderBase> {
 public:
  explicit CGameResTableOrder(CGsOrder* system) : m_pSystem(system) {}
  bool ReadRow(const EvTableRow& row, COrderBase* record, bool overlay) override;
  // The grid file's nodes into the template; false for a file that does not
  // open, has no "ID" title row, not exactly 15 rows or a cell without "(" and ")".
  static bool ReadGrid(const char* path, COrderBase* record);

 private:
  CGsOrder* m_pSystem;
};

class COrder;

class CGsOrder : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsOrder)

 public:
  CGsOrder() = default;
  ~CGsOrder() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override {}
  void OnTimer(int32_t id) override { (void)id; }
  int32_t Query(int32_t value1, int32_t value2) override {
    (void)value1, (void)value2;
    return -1;
  }
  virtual int32_t CanUseOrder(CGameCreature* creature, int32_t itemId);
  // The shared class keeps no placed orders.
  virtual COrder* FindOrderInstance(int32_t orderId) {
    (void)orderId;
    return nullptr;
  }

  bool LoadResource();
  bool LoadScript();
  COrderBase* FindOrder(int32_t itemId) const;
  COrderBase* FindTemplate(int32_t templateId) const;
  void AddTemplate(COrderBase* order);
  EvLuaBase* GetScript() const { return m_pScript; }
  const std::unordered_map<int32_t, COrderBase*>& GetTemplates() const { return m_templates; }

 private:
  std::unordered_map<int32_t, COrderBase*> m_templates;
  EvLuaBase* m_pScript = nullptr;
};

// The "order" system, found once by name; null when it is not listed.
CGsOrder* GetGsOrder();
void ResetGsOrderCache();
// The process-wide orders table (null before the system loads it).
CGameResTableOrder* GetOrderTable();

// A placed order.
class COrder {
 public:
  enum { REACH_SQ = 400 };

  COrder();
  // Takes the template copy.
  explicit COrder(COrderBase* copy);
  virtual ~COrder();
  COrder(const COrder&) = delete;
  COrder& operator=(const COrder&) = delete;

  int32_t Join(CGameCreature* creature, bool leader, float scale, bool notify);
  void Leave(CGameCreature* creature, bool notify);
  bool Layout(float scale);
  int32_t FindFreeNodeNear(CGameCreature* creature) const;
  bool HasOccupant(uint32_t objectId) const;
  int32_t CountOccupied() const;
  bool IsFull() const;
  EvVector3 GetPosition() const { return m_position; }
  void OnRemove() {}
  bool Serialize(ev_base::EvMemPacket& packet);
  // Reads a body; without a template copy it takes one of the body's template.
  bool SerializeResolving(ev_base::EvMemPacket& packet);

  // The counter's next value (orders made so far + 1); for tests and tools.
  static int32_t PeekNextId();
  static void ResetIdCounter();

  int32_t m_orderId;
  int32_t m_state = 0;
  int32_t m_value1 = 0, m_value2 = 0;
  COrderBase* m_pTemplate = nullptr;  // owned
  int32_t m_spare = 0;
  EvVector3 m_position{0, 0, 0};

 private:
  void SerializeNodes(ev_base::EvMemPacket& packet);
};

extern EvEvent g_evAddCreToOrder;
extern EvEvent g_evRemoveCreFromOrder;
extern EvEvent g_evOrderSuccessed;
extern EvEvent g_evOrderCanceled;
extern EvEvent g_evOrderFinished;
extern EvEvent g_evOrderInView;
extern EvEvent g_evOrderOutView;
extern EvEvent g_evS2CUpdateOrders;
extern EvEvent g_evS2CReleaseOrderResponse;
extern EvEvent g_evC2SRealeaseOrder;
int GetOrderNetEventCount();
