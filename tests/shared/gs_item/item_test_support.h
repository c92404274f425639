// Shared by the item tests: the base started with every root-log line kept,
// the test item system with its world and a fixed clock, a message table of
// the texts the item rules show, a recorder of the item events with all their
// words, and byte builders for hand-made records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/gs_localize.h"
#include "shared/packet_bytes.h"
#include "shared/shared_test_support.h"

namespace itemtest {

class ItemTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    SharedTest::SetUp();
    ASSERT_TRUE(items.Start());
    items.system->m_now = kNow;
    CGsLocalize::SetShowNotFound(false);
    const std::string table =
        "STRID,LAN\nMSG_ITEM_FULL,bags full\nMSG_ITEM_SINGLE,only one\nMSG_ITEM_CANNOT_PUT,no room\n"
        "MSG_ITEM_TYPE_UNKNOWN,unknown kind\nMSG_ITEM_TYPE_1,sword\nMSG_ITEM_TYPE_12,staff\n"
        "MSG_ITEM_TYPE_ERROR,bad kind\nMSG_SSTONE_1,fire stone\nMSG_SSTONE_3,ice stone\n"
        "itemcolor_0,white\nitemcolor_6,pink\nMSG_SSTONE_LEV, lv%d\nMSG_COMPOSING_ITEMHINT,recipe: \n";
    ASSERT_TRUE(AddLanguageTableFromMemory("items.csv", table.data(), static_cast<int>(table.size()), nullptr));
    lines.clear();
  }
  void TearDown() override {
    items.Stop();
    CGsLocalize::GetInstance()->Exit();
    CGsLocalize::DestroyInstance();
    SharedTest::TearDown();
  }
  CItemInstance* Make(uint16_t id, int colour = 0) { return items.system->CreateItem(id, colour, 0, 0); }

  static constexpr uint32_t kNow = 1700000000u;
  SItemTestSystem items;
};

// Records the events it listens to: the name and all eight words.
class CItemEventRecorder : public ev_base::EvObject {
 public:
  template <EvEvent* E>
  void Record(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
              uintptr_t h) {
    names.push_back(E->GetName());
    words.push_back({a, b, c, d, e, f, g, h});
  }
  template <EvEvent* E>
  void Listen() {
    ev_base::EvEventBroadcast::GetGlobal()->Subscribe(E, this, EV_HANDLER(&CItemEventRecorder::Record<E>));
  }
  int32_t Int(size_t index, int word) const { return static_cast<int32_t>(static_cast<uint32_t>(words[index][word])); }
  std::vector<std::string> names;
  std::vector<std::vector<uintptr_t>> words;
};

using gstest::Bytes;
using gstest::LoadForRead;
using gstest::WrittenBits;
using gstest::WrittenBytes;

}  // namespace itemtest
