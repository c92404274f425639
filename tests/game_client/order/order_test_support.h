// The client's order system with templates made by the test instead of the
// shipped tables, and what it would have sent kept instead.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "gs_order/gs_order_clt.h"

class CGameSystemOrderCltTest : public CGameSystemOrderClt {
  EV_OBJECT_DECLARE(CGameSystemOrderCltTest)

 public:
  bool InitShared(ev_base::EvIni*) override { return true; }
  // The placing flag as another window would find it mid-placement.
  void SetPlacing(bool on) { m_bPlacing = on; }
  struct SRelease {
    uint8_t mode;
    uint32_t serial;
    EvVector3 facing;
    float scale;
  };
  std::vector<SRelease> releases;

 protected:
  bool SendRelease(uint8_t mode, uint32_t serial, const EvVector3& facing, float scale) override {
    releases.push_back({mode, serial, facing, scale});
    return true;
  }
};

namespace ordertest {

// One node of a test template: its key, its grid cell and the keys it links to.
struct SNode {
  int32_t key, column, row;
  std::vector<int32_t> links;
};

// A template owned by the system: id, item id, least level, type (1 raid).
COrderBase* AddTemplate(CGsOrder* system, int32_t id, int32_t itemId, int32_t level, int32_t type,
                        std::initializer_list<SNode> nodes);

}  // namespace ordertest
